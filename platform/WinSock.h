// Sockets in the shape of Winsock: non-blocking stream sockets whose
// readiness is reported as network events (FD_READ, FD_WRITE, FD_CLOSE,
// FD_CONNECT) on an event object, so a socket enters the same wait as the
// window messages. Errors are Winsock numbers (WSAGetLastError), taken from
// the one errno table in WinSockError.h.
//
// Address structures keep the Winsock layout and family numbers (2 for IPv4,
// 23 for IPv6); the layer converts them at the system boundary. Everything
// lives in namespace ws so that it never meets the system's own names.
#pragma once

#include "WinSockError.h"
#include "WinTypes.h"

#include <cstddef>
#include <cstdint>

namespace ws {

using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

inline constexpr int AF_UNSPEC_ = 0;
inline constexpr int AF_INET_ = 2;
inline constexpr int AF_INET6_ = 23;
inline constexpr int SOCK_STREAM_ = 1;
inline constexpr int SOCK_DGRAM_ = 2;
inline constexpr int IPPROTO_TCP_ = 6;
inline constexpr int IPPROTO_UDP_ = 17;
inline constexpr int SOL_SOCKET_ = 0xFFFF;
inline constexpr int SO_BROADCAST_ = 0x0020;
inline constexpr long FIONBIO_ = static_cast<long>(0x8004667Eu);
inline constexpr int SD_BOTH = 2;
inline constexpr int AI_NUMERICHOST_ = 4;

// Network events (the FD_* bits and their error-slot indexes).
inline constexpr long FD_READ = 0x01;
inline constexpr long FD_WRITE = 0x02;
inline constexpr long FD_CONNECT = 0x10;
inline constexpr long FD_CLOSE = 0x20;
inline constexpr int FD_READ_BIT = 0;
inline constexpr int FD_WRITE_BIT = 1;
inline constexpr int FD_CONNECT_BIT = 4;
inline constexpr int FD_CLOSE_BIT = 5;
inline constexpr int FD_MAX_EVENTS = 10;

struct WSANETWORKEVENTS {
    long lNetworkEvents = 0;
    int iErrorCode[FD_MAX_EVENTS] = {};
};

// Socket addresses, byte for byte as Winsock lays them out; port and address
// are in network byte order.
struct SOCKADDR {
    std::uint16_t sa_family;
    char sa_data[14];
};
struct SOCKADDR_IN {
    std::uint16_t sin_family;
    std::uint16_t sin_port;
    std::uint8_t sin_addr[4];
    char sin_zero[8];
};
struct SOCKADDR_IN6 {
    std::uint16_t sin6_family;
    std::uint16_t sin6_port;
    std::uint32_t sin6_flowinfo;
    std::uint8_t sin6_addr[16];
    std::uint32_t sin6_scope_id;
};
struct SOCKADDR_STORAGE {
    std::uint16_t ss_family;
    char ss_data[126];
};

struct ADDRINFOA {
    int ai_flags = 0;
    int ai_family = 0;
    int ai_socktype = 0;
    int ai_protocol = 0;
    std::size_t ai_addrlen = 0;
    char* ai_canonname = nullptr;
    SOCKADDR* ai_addr = nullptr;
    ADDRINFOA* ai_next = nullptr;
};

// Socket calls. Every socket is created non-blocking and close-on-exec, and no
// send ever raises SIGPIPE. Failures return SOCKET_ERROR (or INVALID_SOCKET)
// and set WSAGetLastError.
SOCKET socket(int family, int type, int protocol);
int closesocket(SOCKET s);
int shutdown(SOCKET s, int how);
int connect(SOCKET s, const SOCKADDR* addr, int length);
int bind(SOCKET s, const SOCKADDR* addr, int length);
int listen(SOCKET s, int backlog);
int getsockname(SOCKET s, SOCKADDR* addr, int* length);
// The accepted socket is non-blocking and close-on-exec like every other.
SOCKET accept(SOCKET s, SOCKADDR* addr, int* length);
int recv(SOCKET s, char* buffer, int length, int flags);
int send(SOCKET s, const char* buffer, int length, int flags);
int recvfrom(SOCKET s, char* buffer, int length, int flags, SOCKADDR* from, int* fromLength);
int sendto(SOCKET s, const char* buffer, int length, int flags, const SOCKADDR* to, int toLength);
// SOL_SOCKET_ / SO_BROADCAST_ only.
int setsockopt(SOCKET s, int level, int option, const char* value, int length);
// FIONBIO_ only.
int ioctlsocket(SOCKET s, long command, unsigned long* argument);

int WSAGetLastError();
void WSASetLastError(int code);

// Event objects for sockets (manual-reset events of the wait).
HANDLE WSACreateEvent();
BOOL WSACloseEvent(HANDLE event);
BOOL WSASetEvent(HANDLE event);
BOOL WSAResetEvent(HANDLE event);

// Associates the socket with `event` for the events of `mask` (0 removes the
// association). As on Windows, FD_WRITE is reported once when the socket can
// first send and again only after a send would have blocked; FD_READ is not
// reported again until recv is called; FD_CLOSE and FD_CONNECT are reported
// once. The descriptor is therefore polled only for what can be reported
// next, and a loop that ignores an event does not spin on it.
int WSAEventSelect(SOCKET s, HANDLE event, long mask);
// The events that are ready now, with their error codes.
int WSAEnumNetworkEvents(SOCKET s, HANDLE event, WSANETWORKEVENTS* events);

// Each socket the layer creates gets a new generation number; 0 for a handle
// that is not an open socket of this layer. A caller that waited (and so may
// have let a nested operation close its socket and another one reuse the
// descriptor number) compares it with the one it saw at creation.
std::uint64_t SocketGeneration(SOCKET s);

// Name and address services. getaddrinfo returns a Winsock result (0 or one
// of 11001..11004); the list is released with freeaddrinfo.
int getaddrinfo(const char* node, const char* service, const ADDRINFOA* hints, ADDRINFOA** result);
void freeaddrinfo(ADDRINFOA* list);
// The dotted text of an IPv4 address / the parse of dotted text into one;
// INADDR_NONE (all bits set) on failure.
inline constexpr std::uint32_t INADDR_NONE_ = 0xFFFFFFFFu;
std::uint32_t inet_addr(const char* text); // network byte order in memory
int gethostname(char* name, int length);

} // namespace ws
