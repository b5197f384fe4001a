/*
 * Translates system failure codes into Winsock numbers: errno values through one table,
 * getaddrinfo results through a second, and name-server statuses through a switch. WsaErrorText
 * does the lookup in reverse, from a Winsock number to a system code whose text it can show. The
 * order of entries therefore decides which text a shared Winsock number gets.
 */
#include "WinSockError.h"

#include "PlatformError.h"

#include <ares.h>
#include <cerrno>
#include <netdb.h>

namespace ws {

namespace {

struct ErrnoEntry {
    int Errno;
    int Wsa;
};

// The one table. Where several errno values mean one Winsock condition, the
// first entry of that Winsock number gives its text.
constexpr ErrnoEntry kErrnoTable[] = {
    {EINTR, WSAEINTR},
    {EBADF, WSAENOTSOCK}, // a handle that is no (longer an) open socket
    {ENOTSOCK, WSAENOTSOCK},
    {EACCES, WSAEACCES},
    {EPERM, WSAEACCES},
    {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {ENFILE, WSAEMFILE},
    {EWOULDBLOCK, WSAEWOULDBLOCK},
    {EINPROGRESS, WSAEWOULDBLOCK}, // a non-blocking connect under way
    {EALREADY, WSAEALREADY},
    {EDESTADDRREQ, WSAEDESTADDRREQ},
    {EMSGSIZE, WSAEMSGSIZE},
    {EPROTOTYPE, WSAEPROTOTYPE},
    {ENOPROTOOPT, WSAENOPROTOOPT},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
    {EOPNOTSUPP, WSAEOPNOTSUPP},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    {EPIPE, WSAECONNRESET}, // writing to a connection the peer dropped
    {ENOBUFS, WSAENOBUFS},
    {ENOMEM, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {EHOSTDOWN, WSAEHOSTDOWN},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
};

struct ResolverEntry {
    int Eai;
    int Wsa;
};

constexpr ResolverEntry kResolverTable[] = {
    {EAI_NONAME, WSAHOST_NOT_FOUND},  {EAI_NODATA, WSANO_DATA},
    {EAI_ADDRFAMILY, WSANO_DATA},     {EAI_AGAIN, WSATRY_AGAIN},
    {EAI_FAIL, WSANO_RECOVERY},       {EAI_MEMORY, WSAENOBUFS},
    {EAI_FAMILY, WSAEAFNOSUPPORT},    {EAI_SOCKTYPE, WSAEPROTONOSUPPORT},
    {EAI_SERVICE, WSAHOST_NOT_FOUND}, {EAI_BADFLAGS, WSAEINVAL},
};

// Cuts surrounding blanks and line breaks and caps the result at 256 characters; all-blank text
// gives an empty string.
std::string Trim(std::string text) {
    const char* space = " \t\r\n";
    const auto b = text.find_first_not_of(space);
    if (b == std::string::npos) return {};
    text = text.substr(b, text.find_last_not_of(space) - b + 1);
    if (text.size() > 256) text.resize(256);
    return text;
}

} // namespace

// Linear search. A value with no entry comes back unchanged, so the caller can get a raw errno
// number instead of a Winsock one.
int WsaFromErrno(int err) {
    for (const ErrnoEntry& e : kErrnoTable)
        if (e.Errno == err) return e.Wsa;
    return err;
}

int WsaFromResolver(int eai) {
    if (eai == 0) return 0;
    for (const ResolverEntry& e : kResolverTable)
        if (e.Eai == eai) return e.Wsa;
    // Any EAI value missing from the table is reported as the unrecoverable failure.
    return WSANO_RECOVERY;
}

int WsaFromDnsStatus(int status) {
    switch (status) {
    case ARES_SUCCESS:
        return 0;
    case ARES_ENOTFOUND:
    case ARES_ENONAME:
        return WSAHOST_NOT_FOUND;
    case ARES_ENODATA:
        return WSANO_DATA;
    // Server failure, timeout and refusal all map to try-again.
    case ARES_ESERVFAIL:
    case ARES_ETIMEOUT:
    case ARES_ECONNREFUSED:
        return WSATRY_AGAIN;
    case ARES_ENOMEM:
        return WSAENOBUFS;
    default:
        return WSANO_RECOVERY;
    }
}

std::string WsaErrorText(int code) {
    // The bound on code keeps lower numbers out of this loop. WSAENOBUFS (10055) also appears here
    // for EAI_MEMORY, but because it is below 11001 its text comes from ENOBUFS in the errno
    // table. WSAHOST_NOT_FOUND takes its text from EAI_NONAME, its first match.
    for (const ResolverEntry& e : kResolverTable)
        if (e.Wsa == code && code >= WSAHOST_NOT_FOUND) return Trim(gai_strerror(e.Eai));
    for (const ErrnoEntry& e : kErrnoTable)
        if (e.Wsa == code) return Trim(PlatformErrorText(e.Errno));
    // A code found in neither table, such as an errno passed through by WsaFromErrno, goes to the
    // system text lookup as it is.
    return Trim(PlatformErrorText(code));
}

} // namespace ws
