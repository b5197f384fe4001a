// Host name lookup that runs inside the window wait: the resolver's sockets
// are polled together with the window messages, which are dispatched while
// the lookup is under way, and an abort event ends it at once, as does a
// quit request met among the messages (it stays posted for the caller's loop).
#pragma once

#include "WinSock.h"

namespace ws {

enum class DnsLookupStatus { Done, Aborted, TimedOut, QuitRequested };

// Resolves `name` to addresses of `family` (AF_UNSPEC_, AF_INET_ or
// AF_INET6_), in the order the resolver gives them. On Done, `*error` is 0 and
// `*result` holds the list (release it with freeaddrinfo), or `*error` is the
// Winsock number of the failure (11001..11004). `abortEvent` may be null.
DnsLookupStatus LookupHost(const char* name, int family, HANDLE abortEvent, DWORD timeoutMs,
                           int* error, ADDRINFOA** result);

// Name servers to ask instead of the system's ("127.0.0.1:5353,[::1]:53");
// empty text returns to the system's configuration.
bool SetNameServers(const char* servers);

} // namespace ws
