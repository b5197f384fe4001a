/*
 * Implements a Winsock-style socket API over POSIX sockets. Each socket it creates or accepts gets
 * an entry in a process-wide map keyed by descriptor, holding a generation number and the
 * WSAEventSelect state. Any descriptor not in the map is refused with WSAENOTSOCK. Addresses and
 * family numbers are renumbered between the two conventions, and failures go into a per-thread
 * last error. WSAEventSelect ties a socket to an event through platform::EventSelectDescriptor,
 * with the readiness chosen by PollBits. WSAEnumNetworkEvents polls once without waiting, turns
 * readiness into FD_ bits and re-arms the event. recv and send reset the flags so that each event
 * is reported once until its matching call.
 */
#include "WinSock.h"

#include "WinSockInternal.h"
#include "WinWait.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>

namespace ws {

namespace {

// Per-thread, so one thread's failure never overwrites the error another thread is about to read.
thread_local int tLastError = 0;

// What the layer remembers of each socket it created: the generation, and
// the Windows-style event state that decides which readiness to poll for.
struct SocketState {
    // Unique per socket created or accepted. Descriptor numbers are reused after close, so this
    // tells a new socket apart from an old one on the same number.
    std::uint64_t Generation = 0;
    // Null when no event is selected; WSAEventSelect with a zero mask and WSACloseEvent both clear
    // it.
    HANDLE Event = nullptr;
    long Mask = 0;
    bool Connecting = false;   // connect returned would-block; FD_CONNECT pending
    bool ReadReported = false; // FD_READ reported, no recv since
    bool WriteArmed = false;   // FD_WRITE may be reported
    bool CloseReported = false;
};

std::unordered_map<int, SocketState>& Sockets() {
    static std::unordered_map<int, SocketState> sockets;
    return sockets;
}

// Starts at 1, so 0 can mean "no such socket" in SocketGeneration.
std::uint64_t gNextGeneration = 1;

SocketState* Find(SOCKET s) {
    auto it = Sockets().find(s);
    return it == Sockets().end() ? nullptr : &it->second;
}

// Reads errno as it stands, so callers that make other calls after the failing one save and
// restore errno first.
int FailErrno() {
    tLastError = WsaFromErrno(errno);
    return SOCKET_ERROR;
}

int FailWsa(int code) {
    tLastError = code;
    return SOCKET_ERROR;
}

// The readiness that can turn into the next reportable event. POLLOUT is
// asked only while FD_WRITE (or FD_CONNECT) may be reported: it is nearly
// always set, and asking for it otherwise would make every wait return at
// once. POLLIN is dropped while a reported FD_READ waits for its recv.
unsigned PollBits(const SocketState& st) {
    unsigned bits = 0;
    // While a non-blocking connect is pending, only writability is watched, since that is how its
    // completion shows. Nothing is watched if FD_CONNECT was not requested.
    if (st.Connecting) return (st.Mask & FD_CONNECT) ? platform::WaitWritable : 0;
    if ((st.Mask & FD_READ) && !st.ReadReported && !st.CloseReported)
        bits |= platform::WaitReadable;
    if ((st.Mask & FD_WRITE) && st.WriteArmed && !st.CloseReported) bits |= platform::WaitWritable;
    if ((st.Mask & FD_CLOSE) && !st.CloseReported) bits |= platform::WaitPeerClosed;
    return bits;
}

void Rebind(SOCKET s, const SocketState& st) {
    // A zero mask binds the event to the descriptor with no readiness bits.
    if (st.Event) platform::EventSelectDescriptor(st.Event, s, st.Mask ? PollBits(st) : 0);
}

int ToNativeFamily(int family) {
    if (family == AF_INET_) return AF_INET;
    if (family == AF_INET6_) return AF_INET6;
    if (family == AF_UNSPEC_) return AF_UNSPEC;
    // -1 marks a family this layer does not translate; callers turn it into WSAEAFNOSUPPORT or
    // WSAEFAULT.
    return -1;
}

int FromNativeFamily(int family) {
    if (family == AF_INET) return AF_INET_;
    if (family == AF_INET6) return AF_INET6_;
    // Families other than IPv4 and IPv6 pass through unchanged.
    return family;
}

// Winsock and Linux lay out sockaddr_in and sockaddr_in6 identically apart
// from the family number, so conversion copies and renumbers.
bool ToNative(const SOCKADDR* addr, int length, sockaddr_storage& out, socklen_t& outLength) {
    // The length must cover at least the two-byte family field and fit in sockaddr_storage; the
    // caller's length is kept as the native length.
    if (!addr || length < 2 || static_cast<std::size_t>(length) > sizeof out) return false;
    std::memset(&out, 0, sizeof out);
    std::memcpy(&out, addr, static_cast<std::size_t>(length));
    const int family = ToNativeFamily(addr->sa_family);
    if (family < 0) return false;
    out.ss_family = static_cast<sa_family_t>(family);
    outLength = static_cast<socklen_t>(length);
    return true;
}

void FromNative(const sockaddr* addr, socklen_t length, SOCKADDR* out, int* outLength) {
    // Copies no more than the caller's buffer holds and renumbers the family only if its field was
    // copied. The full native length is reported back, so a 28-byte IPv6 address into a 16-byte
    // buffer copies 16 bytes and sets *outLength to 28.
    const std::size_t n = std::min<std::size_t>(length, static_cast<std::size_t>(*outLength));
    std::memcpy(out, addr, n);
    if (n >= 2) out->sa_family = static_cast<std::uint16_t>(FromNativeFamily(addr->sa_family));
    *outLength = static_cast<int>(length);
}

// The socket's pending error as a Winsock number, 0 for none; reading it
// also clears it.
int TakePendingError(SOCKET s) {
    int err = 0;
    socklen_t len = sizeof err;
    ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len);
    // If getsockopt fails, err stays 0 and no error is reported.
    return err ? WsaFromErrno(err) : 0;
}

} // namespace

SOCKET socket(int family, int type, int protocol) {
    const int nativeFamily = ToNativeFamily(family);
    if (nativeFamily < 0) return FailWsa(WSAEAFNOSUPPORT);
    // Every socket is made non-blocking, which the event-select model depends on, and is closed on
    // exec.
    const int fd = ::socket(nativeFamily, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    if (fd < 0) return FailErrno();
    SocketState st;
    st.Generation = gNextGeneration++;
    Sockets()[fd] = st;
    return fd;
}

int closesocket(SOCKET s) {
    SocketState* st = Find(s);
    if (!st) return FailWsa(WSAENOTSOCK);
    // The event is detached before close, so it stops watching a descriptor number that may soon
    // be reused.
    if (st->Event) platform::EventSelectDescriptor(st->Event, -1, 0);
    Sockets().erase(s);
    return ::close(s) == 0 ? 0 : FailErrno();
}

int shutdown(SOCKET s, int how) {
    if (!Find(s)) return FailWsa(WSAENOTSOCK);
    // SD_BOTH maps to SHUT_RDWR and 1 to SHUT_WR; any other value shuts down reading.
    const int native = how == SD_BOTH ? SHUT_RDWR : how == 1 ? SHUT_WR : SHUT_RD;
    return ::shutdown(s, native) == 0 ? 0 : FailErrno();
}

int connect(SOCKET s, const SOCKADDR* addr, int length) {
    SocketState* st = Find(s);
    if (!st) return FailWsa(WSAENOTSOCK);
    sockaddr_storage native;
    socklen_t nativeLength;
    if (!ToNative(addr, length, native, nativeLength)) return FailWsa(WSAEFAULT);
    // An immediate connect can send at once, so FD_WRITE is armed.
    if (::connect(s, reinterpret_cast<sockaddr*>(&native), nativeLength) == 0) {
        st->WriteArmed = true;
        Rebind(s, *st);
        return 0;
    }
    // errno is saved because Rebind may change it before FailErrno reads it.
    const int err = errno;
    if (err == EINPROGRESS) {
        st->Connecting = true;
        Rebind(s, *st);
    }
    errno = err;
    return FailErrno();
}

int bind(SOCKET s, const SOCKADDR* addr, int length) {
    if (!Find(s)) return FailWsa(WSAENOTSOCK);
    sockaddr_storage native;
    socklen_t nativeLength;
    if (!ToNative(addr, length, native, nativeLength)) return FailWsa(WSAEFAULT);
    return ::bind(s, reinterpret_cast<sockaddr*>(&native), nativeLength) == 0 ? 0 : FailErrno();
}

int listen(SOCKET s, int backlog) {
    if (!Find(s)) return FailWsa(WSAENOTSOCK);
    return ::listen(s, backlog) == 0 ? 0 : FailErrno();
}

int getsockname(SOCKET s, SOCKADDR* addr, int* length) {
    if (!Find(s)) return FailWsa(WSAENOTSOCK);
    // *length is both the caller's buffer size on entry and the address length on return.
    if (!addr || !length || *length < 0) return FailWsa(WSAEFAULT);
    sockaddr_storage native;
    socklen_t nativeLength = sizeof native;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&native), &nativeLength) != 0)
        return FailErrno();
    FromNative(reinterpret_cast<sockaddr*>(&native), nativeLength, addr, length);
    return 0;
}

SOCKET accept(SOCKET s, SOCKADDR* addr, int* length) {
    if (!Find(s)) return FailWsa(WSAENOTSOCK);
    sockaddr_storage native;
    socklen_t nativeLength = sizeof native;
    const int fd = ::accept4(s, reinterpret_cast<sockaddr*>(&native), &nativeLength,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return FailErrno();
    SocketState st;
    // The accepted socket starts with fresh state: no event, no mask, nothing inherited from the
    // listener.
    st.Generation = gNextGeneration++;
    Sockets()[fd] = st;
    if (addr && length)
        FromNative(reinterpret_cast<sockaddr*>(&native), nativeLength, addr, length);
    return fd;
}

int recvfrom(SOCKET s, char* buffer, int length, int flags, SOCKADDR* from, int* fromLength) {
    SocketState* st = Find(s);
    if (!st) return FailWsa(WSAENOTSOCK);
    // Clearing the flag before reading lets POLLIN be watched again, so later data raises a new
    // FD_READ even if this read fails.
    if (st->ReadReported) {
        st->ReadReported = false;
        Rebind(s, *st);
    }
    sockaddr_storage native;
    socklen_t nativeLength = sizeof native;
    const ssize_t n = ::recvfrom(s, buffer, static_cast<std::size_t>(length), flags,
                                 reinterpret_cast<sockaddr*>(&native), &nativeLength);
    if (n < 0) return FailErrno();
    if (from && fromLength)
        FromNative(reinterpret_cast<sockaddr*>(&native), nativeLength, from, fromLength);
    return static_cast<int>(n);
}

int sendto(SOCKET s, const char* buffer, int length, int flags, const SOCKADDR* to, int toLength) {
    if (!Find(s)) return FailWsa(WSAENOTSOCK);
    sockaddr_storage native;
    socklen_t nativeLength;
    if (!ToNative(to, toLength, native, nativeLength)) return FailWsa(WSAEFAULT);
    // MSG_NOSIGNAL makes sending to a closed peer fail with EPIPE instead of raising SIGPIPE. A
    // missing destination fails with WSAEFAULT.
    const ssize_t n = ::sendto(s, buffer, static_cast<std::size_t>(length), flags | MSG_NOSIGNAL,
                               reinterpret_cast<sockaddr*>(&native), nativeLength);
    return n < 0 ? FailErrno() : static_cast<int>(n);
}

int setsockopt(SOCKET s, int level, int option, const char* value, int length) {
    if (!Find(s)) return FailWsa(WSAENOTSOCK);
    // Only SO_BROADCAST at socket level is supported.
    if (level != SOL_SOCKET_ || option != SO_BROADCAST_) return FailWsa(WSAENOPROTOOPT);
    return ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, value, static_cast<socklen_t>(length)) == 0
               ? 0
               : FailErrno();
}

int ioctlsocket(SOCKET s, long command, unsigned long* argument) {
    if (!Find(s)) return FailWsa(WSAENOTSOCK);
    if (command != FIONBIO_ || !argument) return FailWsa(WSAEINVAL);
    const int flags = ::fcntl(s, F_GETFL);
    const int wanted = *argument ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    // A nonzero argument sets non-blocking and zero clears it. If F_GETFL fails, the short-circuit
    // reports its errno without calling F_SETFL.
    return flags >= 0 && ::fcntl(s, F_SETFL, wanted) == 0 ? 0 : FailErrno();
}

int recv(SOCKET s, char* buffer, int length, int flags) {
    SocketState* st = Find(s);
    if (!st) return FailWsa(WSAENOTSOCK);
    if (st->ReadReported) {
        st->ReadReported = false;
        Rebind(s, *st);
    }
    const ssize_t n = ::recv(s, buffer, static_cast<std::size_t>(length), flags);
    return n < 0 ? FailErrno() : static_cast<int>(n);
}

int send(SOCKET s, const char* buffer, int length, int flags) {
    SocketState* st = Find(s);
    if (!st) return FailWsa(WSAENOTSOCK);
    const ssize_t n = ::send(s, buffer, static_cast<std::size_t>(length), flags | MSG_NOSIGNAL);
    if (n < 0) {
        // errno is kept across Rebind so the would-block error reaches the caller unchanged.
        const int err = errno;
        if (err == EAGAIN && !st->WriteArmed) {
            // Only a send that would block makes FD_WRITE reportable again.
            st->WriteArmed = true;
            Rebind(s, *st);
        }
        errno = err;
        return FailErrno();
    }
    return static_cast<int>(n);
}

int WSAGetLastError() {
    return tLastError;
}
void WSASetLastError(int code) {
    tLastError = code;
}

HANDLE WSACreateEvent() {
    // Manual-reset and initially non-signalled; WSAEnumNetworkEvents resets it each time it reads
    // events.
    HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!h) tLastError = WSAENOBUFS;
    return h;
}

BOOL WSACloseEvent(HANDLE event) {
    // Every socket still naming this event forgets it, so no later Rebind uses the closed handle;
    // their masks stay as they were.
    for (auto& [fd, st] : Sockets())
        if (st.Event == event) st.Event = nullptr;
    return CloseHandle(event);
}

BOOL WSASetEvent(HANDLE event) {
    return SetEvent(event);
}
BOOL WSAResetEvent(HANDLE event) {
    return ResetEvent(event);
}

int WSAEventSelect(SOCKET s, HANDLE event, long mask) {
    SocketState* st = Find(s);
    if (!st) return FailWsa(WSAENOTSOCK);
    // Moving a socket to a different event detaches the old one first.
    if (st->Event && st->Event != event) platform::EventSelectDescriptor(st->Event, -1, 0);
    st->Event = mask ? event : nullptr;
    st->Mask = mask;
    if (!mask) {
        // A zero mask detaches the descriptor from the event that was passed in.
        platform::EventSelectDescriptor(event, -1, 0);
        return 0;
    }
    // A socket that is connected can send: Windows reports FD_WRITE once.
    if (!st->Connecting) st->WriteArmed = true;
    Rebind(s, *st);
    return 0;
}

int WSAEnumNetworkEvents(SOCKET s, HANDLE event, WSANETWORKEVENTS* events) {
    SocketState* st = Find(s);
    if (!st) return FailWsa(WSAENOTSOCK);
    if (!events) return FailWsa(WSAEFAULT);
    *events = WSANETWORKEVENTS{};
    // Resetting before polling means readiness that appears after the poll signals the event again
    // through the rebind.
    if (event) ResetEvent(event);
    pollfd p{s, 0, 0};
    const unsigned bits = PollBits(*st);
    if (bits & platform::WaitReadable) p.events |= POLLIN;
    if (bits & platform::WaitWritable) p.events |= POLLOUT;
    if (bits & platform::WaitPeerClosed) p.events |= POLLRDHUP;
    // A zero timeout makes this a check, never a wait, and only the readiness PollBits wants is
    // asked for.
    if (::poll(&p, 1, 0) < 0) return FailErrno();
    const short r = p.revents;

    if (st->Connecting) {
        // Completion shows as writability, an error or a hangup; the error comes from SO_ERROR. A
        // successful connect arms FD_WRITE, and the early return keeps other events for the next
        // call.
        if (r & (POLLOUT | POLLERR | POLLHUP)) {
            const int err = TakePendingError(s);
            st->Connecting = false;
            events->lNetworkEvents |= FD_CONNECT;
            events->iErrorCode[FD_CONNECT_BIT] = err;
            if (!err) st->WriteArmed = true;
        }
        Rebind(s, *st);
        return 0;
    }

    int available = 0;
    // FD_READ needs FIONREAD to show at least one byte, so readable with zero bytes counts as end
    // of stream below.
    if (r & POLLIN) ::ioctl(s, FIONREAD, &available);
    if ((st->Mask & FD_READ) && !st->ReadReported && available > 0) {
        st->ReadReported = true;
        events->lNetworkEvents |= FD_READ;
    }
    if ((st->Mask & FD_WRITE) && st->WriteArmed && (r & POLLOUT) && !(r & POLLERR)) {
        st->WriteArmed = false;
        events->lNetworkEvents |= FD_WRITE;
    }
    // Readable with nothing to read is the end of the stream, too.
    const bool ended = (r & (POLLRDHUP | POLLHUP | POLLERR)) || ((r & POLLIN) && available == 0);
    if ((st->Mask & FD_CLOSE) && !st->CloseReported && ended) {
        st->CloseReported = true;
        events->lNetworkEvents |= FD_CLOSE;
        events->iErrorCode[FD_CLOSE_BIT] = TakePendingError(s);
    }
    Rebind(s, *st);
    return 0;
}

std::uint64_t SocketGeneration(SOCKET s) {
    const SocketState* st = Find(s);
    // 0 means the descriptor is not a socket of this layer.
    return st ? st->Generation : 0;
}

int getaddrinfo(const char* node, const char* service, const ADDRINFOA* hints, ADDRINFOA** result) {
    // Resolver errors are returned directly and are not stored as the last error.
    if (!result) return WSAEFAULT;
    *result = nullptr;
    addrinfo nativeHints{};
    if (hints) {
        // Only AI_NUMERICHOST is carried over, and any socket type other than stream becomes 0,
        // then stream below, so results are always stream addresses.
        nativeHints.ai_flags = hints->ai_flags & AI_NUMERICHOST_ ? AI_NUMERICHOST : 0;
        nativeHints.ai_family = ToNativeFamily(hints->ai_family);
        if (nativeHints.ai_family < 0) return WSAEAFNOSUPPORT;
        nativeHints.ai_socktype = hints->ai_socktype == SOCK_STREAM_ ? SOCK_STREAM : 0;
        nativeHints.ai_protocol = hints->ai_protocol;
    }
    // Without a socket type every address comes back once per type.
    if (!nativeHints.ai_socktype) nativeHints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int rc = ::getaddrinfo(node, service, &nativeHints, &list);
    if (rc != 0) return WsaFromResolver(rc);
    // tail points at the link to fill next, so entries keep the resolver's order; unsupported
    // families are skipped.
    ADDRINFOA** tail = result;
    for (addrinfo* a = list; a; a = a->ai_next) {
        ADDRINFOA* entry = internal::NewAddrInfo(a->ai_addr, a->ai_addrlen);
        if (!entry) continue;
        *tail = entry;
        tail = &entry->ai_next;
    }
    ::freeaddrinfo(list);
    return 0;
}

// Only IPv4 and IPv6 addresses get an entry, always marked as TCP stream. The address goes into
// its own SOCKADDR_STORAGE, which freeaddrinfo deletes with the same type.
ADDRINFOA* internal::NewAddrInfo(const void* nativeAddress, std::size_t length) {
    const auto* native = static_cast<const sockaddr*>(nativeAddress);
    if (native->sa_family != AF_INET && native->sa_family != AF_INET6) return nullptr;
    auto* entry = new ADDRINFOA;
    entry->ai_family = FromNativeFamily(native->sa_family);
    entry->ai_socktype = SOCK_STREAM_;
    entry->ai_protocol = IPPROTO_TCP_;
    entry->ai_addrlen = length;
    entry->ai_addr = reinterpret_cast<SOCKADDR*>(new SOCKADDR_STORAGE{});
    int outLength = sizeof(SOCKADDR_STORAGE);
    FromNative(native, static_cast<socklen_t>(length), entry->ai_addr, &outLength);
    return entry;
}

void freeaddrinfo(ADDRINFOA* list) {
    while (list) {
        ADDRINFOA* next = list->ai_next;
        // Deleted as the type it was allocated with in NewAddrInfo.
        delete reinterpret_cast<SOCKADDR_STORAGE*>(list->ai_addr);
        delete list;
        list = next;
    }
}

std::uint32_t inet_addr(const char* text) {
    // INADDR_NONE_ for null or unparsable text; otherwise the address in network byte order, as
    // inet_aton stores it.
    if (!text) return INADDR_NONE_;
    in_addr a;
    // inet_aton accepts the same classic forms (a, a.b, a.b.c, octal, hex).
    if (::inet_aton(text, &a) == 0) return INADDR_NONE_;
    return a.s_addr;
}

int gethostname(char* name, int length) {
    return ::gethostname(name, static_cast<std::size_t>(length)) == 0 ? 0 : FailErrno();
}

} // namespace ws
