/*
 * Resolves a host name with c-ares while the window message queue keeps running. Each call builds
 * a fresh Lookup, which initialises the library once per process and opens a channel, using the
 * servers from SetNameServers when set. Run starts one getaddrinfo query, then loops until
 * OnResult marks it done. Each pass turns the sockets c-ares wants into events and waits on them
 * together with messages and an optional abort event. It then hands the ready socket, or a
 * time-out, back to c-ares. Results are copied into an ADDRINFOA list.
 */
#include "WinDnsLookup.h"

#include "WinMessages.h"
#include "WinSockInternal.h"
#include "WinSystem.h"
#include "WinWait.h"

#include <algorithm>
#include <ares.h>
#include <netdb.h>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace ws {

namespace {

// A function-local static holding the server list shared by later lookups; empty means the system
// configuration.
std::string& NameServers() {
    static std::string servers;
    return servers;
}

struct Query {
    bool Done = false;
    int Status = ARES_SUCCESS;
    ares_addrinfo* Info = nullptr;
};

// Completion callback. It records the status and keeps info, which the Lookup destructor frees.
void OnResult(void* arg, int status, int, ares_addrinfo* info) {
    auto* q = static_cast<Query*>(arg);
    q->Done = true;
    q->Status = status;
    q->Info = info;
}

// One channel and one event per resolver socket, released on every path.
class Lookup {
public:
    Lookup() {
        // The static runs ares_library_init once per process; if it fails, every later Lookup
        // stays not ready.
        static const bool initialised = ares_library_init(ARES_LIB_INIT_ALL) == ARES_SUCCESS;
        FReady = initialised && ares_init(&FChannel) == ARES_SUCCESS;
        if (FReady && !NameServers().empty())
            FReady = ares_set_servers_ports_csv(FChannel, NameServers().c_str()) == ARES_SUCCESS;
    }
    ~Lookup() {
        for (HANDLE e : FEvents)
            CloseHandle(e);
        if (FChannel) ares_destroy(FChannel); // a pending query ends with EDESTRUCTION
        if (FQuery.Info) ares_freeaddrinfo(FQuery.Info);
    }
    Lookup(const Lookup&) = delete;
    Lookup& operator=(const Lookup&) = delete;

    DnsLookupStatus Run(const char* name, int family, HANDLE abortEvent, DWORD timeoutMs,
                        int* error, ADDRINFOA** result);

private:
    // Events are created on demand and kept for the Lookup's lifetime, so a slot reuses its event
    // on every pass. Slots follow the order of the sockets wanted in the current pass.
    HANDLE EventFor(std::size_t slot) {
        while (FEvents.size() <= slot)
            FEvents.push_back(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        return FEvents[slot];
    }

    ares_channel FChannel = nullptr;
    bool FReady = false;
    Query FQuery;
    std::vector<HANDLE> FEvents;
};

DnsLookupStatus Lookup::Run(const char* name, int family, HANDLE abortEvent, DWORD timeoutMs,
                            int* error, ADDRINFOA** result) {
    *error = 0;
    *result = nullptr;
    // A channel that failed to open or configure is reported as WSANO_RECOVERY, with status Done.
    if (!FReady) {
        *error = WSANO_RECOVERY;
        return DnsLookupStatus::Done;
    }
    ares_addrinfo_hints hints{};
    // AF_INET_ and AF_INET6_ are this layer's family numbers and are mapped to the host's; any
    // other value asks for both families.
    hints.ai_family = family == AF_INET_ ? AF_INET : family == AF_INET6_ ? AF_INET6 : AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM; // one entry per address, not one per socket type
    hints.ai_flags = ARES_AI_NOSORT; // keep the server's order
    ares_getaddrinfo(FChannel, name, nullptr, &hints, OnResult, &FQuery);

    const unsigned long long start = GetTickCount64();
    while (!FQuery.Done) {
        ares_socket_t sockets[ARES_GETSOCK_MAXNUM];
        const int bits = ares_getsock(FChannel, sockets, ARES_GETSOCK_MAXNUM);
        std::vector<HANDLE> handles;
        std::vector<ares_socket_t> fds;
        for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
            unsigned want = 0;
            if (ARES_GETSOCK_READABLE(bits, i)) want |= platform::WaitReadable;
            if (ARES_GETSOCK_WRITABLE(bits, i)) want |= platform::WaitWritable;
            if (!want) continue;
            HANDLE e = EventFor(fds.size());
            platform::EventSelectDescriptor(e, sockets[i], want);
            handles.push_back(e);
            fds.push_back(sockets[i]);
        }
        // socketCount marks where the socket events end in handles, so the abort event, when
        // present, sits at index socketCount.
        const DWORD socketCount = static_cast<DWORD>(handles.size());
        if (abortEvent) handles.push_back(abortEvent);

        DWORD limit = INFINITE;
        if (timeoutMs != INFINITE) {
            const unsigned long long elapsed = GetTickCount64() - start;
            // The caller's time limit runs from the start of the whole lookup, not from each pass.
            if (elapsed >= timeoutMs) return DnsLookupStatus::TimedOut;
            limit = static_cast<DWORD>(timeoutMs - elapsed);
        }
        timeval next{};
        if (ares_timeout(FChannel, nullptr, &next)) {
            const DWORD resolverMs = static_cast<DWORD>(next.tv_sec * 1000 + next.tv_usec / 1000);
            // The wait ends no later than the resolver's next time-out. Dividing tv_usec by 1000
            // truncates, so 1 ms is added: 2.5 ms waits 3.
            limit = std::min(limit, resolverMs + 1);
        }
        const DWORD count = static_cast<DWORD>(handles.size());
        // Wakes on a socket event, the abort event or any queued message; WAIT_OBJECT_0 + count
        // means messages arrived.
        const DWORD r =
            MsgWaitForMultipleObjects(count, handles.data(), FALSE, limit, QS_ALLEVENTS);
        if (r == WAIT_FAILED) {
            *error = WSANO_RECOVERY;
            return DnsLookupStatus::Done;
        }
        if (r == WAIT_OBJECT_0 + count) {
            // The quit stays posted, so waiting on would wake at once, again
            // and again, until the resolver gave up.
            if (platform::DispatchReadyMessages()) return DnsLookupStatus::QuitRequested;
        } else if (r == WAIT_TIMEOUT) {
            ares_process_fd(FChannel, ARES_SOCKET_BAD, ARES_SOCKET_BAD); // resolver time-outs
        } else if (r - WAIT_OBJECT_0 >= socketCount) {
            // Any result whose index is not a socket slot, including the abort event, ends the
            // lookup as Aborted.
            return DnsLookupStatus::Aborted;
        } else {
            const std::size_t i = r - WAIT_OBJECT_0;
            const unsigned ready = platform::EventDescriptorReady(handles[i]);
            // Error and hang-up are handed to c-ares as readable, so it services that socket.
            const bool readable =
                ready & (platform::WaitReadable | platform::WaitError | platform::WaitHangup);
            const bool writable = ready & platform::WaitWritable;
            ares_process_fd(FChannel, readable ? fds[i] : ARES_SOCKET_BAD,
                            writable ? fds[i] : ARES_SOCKET_BAD);
        }
        // Every event is detached after each pass, because the next pass may want different
        // sockets in different slots.
        for (HANDLE e : FEvents)
            platform::EventSelectDescriptor(e, -1, 0);
    }
    if (FQuery.Status != ARES_SUCCESS) {
        *error = WsaFromDnsStatus(FQuery.Status);
        return DnsLookupStatus::Done;
    }
    ADDRINFOA** tail = result;
    // Each node becomes an ADDRINFOA appended through tail, which keeps the resolver's order;
    // nodes that NewAddrInfo cannot convert are skipped.
    for (ares_addrinfo_node* n = FQuery.Info ? FQuery.Info->nodes : nullptr; n; n = n->ai_next) {
        ADDRINFOA* entry = internal::NewAddrInfo(n->ai_addr, n->ai_addrlen);
        if (!entry) continue;
        *tail = entry;
        tail = &entry->ai_next;
    }
    // A successful query with no usable address reports WSANO_DATA.
    if (!*result) *error = WSANO_DATA;
    return DnsLookupStatus::Done;
}

} // namespace

// The Lookup lives only for this call. Its destructor closes the events, destroys the channel and
// frees the results on every return path.
DnsLookupStatus LookupHost(const char* name, int family, HANDLE abortEvent, DWORD timeoutMs,
                           int* error, ADDRINFOA** result) {
    Lookup lookup;
    return lookup.Run(name, family, abortEvent, timeoutMs, error, result);
}

bool SetNameServers(const char* servers) {
    // A null pointer clears the override. The value is read only when the next Lookup is built.
    // The function always returns true.
    NameServers() = servers ? servers : "";
    return true;
}

} // namespace ws
