#include "FaultServer.h"
#include "PeerProcess.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// `port` goes in as the wanted port, with 0 letting the kernel pick, and comes back as the port
// actually bound.
int ListenLoopback(int backlog, int& port, bool ipv6 = false) {
    const int wanted = port;
    const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket");
    sockaddr_storage storage{};
    socklen_t len;
    if (ipv6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_loopback;
        a->sin6_port = htons(static_cast<std::uint16_t>(wanted));
        len = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&storage);
        a->sin_family = AF_INET;
        a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a->sin_port = htons(static_cast<std::uint16_t>(wanted));
        len = sizeof *a;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), len) != 0 || ::listen(fd, backlog) != 0)
        throw std::runtime_error("bind/listen");
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &len);
    port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                      : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    return fd;
}

// Loops because send may take fewer bytes than offered, and stops quietly on an error.
// MSG_NOSIGNAL makes a client that has gone an error return instead of a SIGPIPE that would kill
// the test binary.
void SendAll(int fd, const char* data, std::size_t size) {
    while (size) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

// Listening starts before the thread does, so Port() is valid on return and an early connect is
// queued.
FaultServer::FaultServer(std::vector<Step> steps, int backlog, bool ipv6, int port, int acceptMs)
    : FPort(port), FAcceptMs(acceptMs) {
    FListen = ListenLoopback(backlog, FPort, ipv6);
    FThread = std::thread([this, steps = std::move(steps)]() mutable { Run(std::move(steps)); });
}

FaultServer::~FaultServer() {
    // A peer no client came to stops waiting now; a script under way ends.
    ::shutdown(FListen, SHUT_RDWR);
    Join();
    if (FListen >= 0) ::close(FListen);
}

void FaultServer::Join() {
    if (FThread.joinable()) FThread.join();
}

// The script thread writes FReceived without a guard, so read it only after Join.
std::string FaultServer::Received() const {
    return FReceived;
}

void FaultServer::Run(std::vector<Step> steps) {
    // Give up when no client comes, so a failing test cannot hang the suite.
    pollfd p{FListen, POLLIN, 0};
    if (::poll(&p, 1, FAcceptMs) <= 0) return;
    const int fd = ::accept(FListen, nullptr, nullptr);
    if (fd < 0) return;
    // The close after the last step is what lets a Reset step turn into a reset.
    for (Step& step : steps) {
        step(fd, FReceived);
    }
    ::close(fd);
}

FaultServer::Step FaultServer::Send(std::string bytes) {
    return [bytes](int fd, std::string&) { SendAll(fd, bytes.data(), bytes.size()); };
}

// TCP_NODELAY stops small writes from being coalesced, so each byte leaves as its own segment,
// delayMs apart.
FaultServer::Step FaultServer::SendSegments(std::string bytes, int delayMs) {
    return [bytes, delayMs](int fd, std::string&) {
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        for (char c : bytes) {
            SendAll(fd, &c, 1);
            Sleep(delayMs);
        }
    };
}

FaultServer::Step FaultServer::Stall(int ms) {
    return [ms](int, std::string&) { Sleep(ms); };
}

// `count` is the size `received` must reach, not a number of new bytes: holding 120 bytes,
// Receive(127) reads at most 7 more. It stops early on an error or a close.
FaultServer::Step FaultServer::Receive(std::size_t count) {
    return [count](int fd, std::string& received) {
        char buffer[65536];
        while (received.size() < count) {
            const ssize_t n =
                ::recv(fd, buffer, std::min(sizeof buffer, count - received.size()), 0);
            if (n <= 0) return;
            received.append(buffer, static_cast<std::size_t>(n));
        }
    };
}

FaultServer::Step FaultServer::HalfClose() {
    return [](int fd, std::string&) { ::shutdown(fd, SHUT_WR); };
}

// Linger on with a zero time-out makes the later close send a reset instead of a normal close.
FaultServer::Step FaultServer::Reset() {
    return [](int fd, std::string&) {
        linger l{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    };
}

// With backlog 0, each non-blocking connect either completes within 200 ms or stays pending once
// the queue is full. The first pending one ends the loop, and it is already held in FClients.
FullBacklog::FullBacklog() {
    FListen = ListenLoopback(0, FPort);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(FPort));
    // Connect until one handshake no longer completes: the queue is full.
    for (int i = 0; i < 64; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        FClients.push_back(fd);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 200) == 0) return;
    }
    throw std::runtime_error("the listen backlog never filled");
}

FullBacklog::~FullBacklog() {
    for (int fd : FClients)
        ::close(fd);
    ::close(FListen);
}

int ClosedPort() {
    int port = 0;
    const int fd = ListenLoopback(1, port);
    ::close(fd);
    return port;
}

// Reads one byte at a time so that nothing past the blank line is consumed. Only the bytes of this
// step count: if `received` already ends in a blank line from an earlier head, four new bytes are
// still needed.
FaultServer::Step FaultServer::ReceiveHead() {
    return [](int fd, std::string& received) {
        const std::size_t start = received.size();
        char c = 0;
        while (received.size() - start < 4 || received.compare(received.size() - 4, 4, "\r\n\r\n"))
            if (::recv(fd, &c, 1, 0) == 1)
                received += c;
            else
                return;
    };
}

// A readable socket whose recv returns 0 is an orderly close; data, an error or 10 s of silence
// note nothing.
FaultServer::Step FaultServer::NoteClose() {
    return [](int fd, std::string& received) {
        pollfd p{fd, POLLIN, 0};
        char c = 0;
        if (::poll(&p, 1, 10000) == 1 && ::recv(fd, &c, 1, 0) == 0) received += "<closed>";
    };
}

// Connection i is accepted only after connection i-1 was closed, and its steps fill FReceived[i].
// The thread stops at the first connection not made within 10 s.
SequentialPeer::SequentialPeer(std::vector<std::vector<FaultServer::Step>> AConnections)
    : FReceived(AConnections.size()) {
    FListen = BindLoopback(SOCK_STREAM, FPort);
    ::listen(FListen, 4);
    FThread = std::thread([this, connections = std::move(AConnections)]() mutable {
        for (std::size_t i = 0; i < connections.size(); ++i) {
            pollfd p{FListen, POLLIN, 0};
            if (::poll(&p, 1, 10000) != 1) return;
            const int fd = ::accept(FListen, nullptr, nullptr);
            if (fd < 0) return;
            for (FaultServer::Step& step : connections[i])
                step(fd, FReceived[i]);
            ::close(fd);
        }
    });
}

SequentialPeer::~SequentialPeer() {
    ::shutdown(FListen, SHUT_RDWR);
    Join();
    ::close(FListen);
}

void SequentialPeer::Join() {
    if (FThread.joinable()) FThread.join();
}
