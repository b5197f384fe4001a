// Reads a 256 MiB HTTP body over loopback with TclTcpClientConnection.ReadData
// and with curl from the same in-process server, alternating, and prints the
// best throughput of each and their ratio. Then measures what a stalled read
// costs: CPU time, how late window timers run, and how late a time-out fires.
// Usage: bench_transport [MiB] [rounds]
#include "BenchSupport.h"
#include "clSocket.h"
#include "clSocketUtils.h"

#include "RtlStream.h"
#include "WinHeadless.h"
#include "WinMessage.h"
#include "WinMessages.h"
#include "WinSystem.h"
#include "WinWait.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using bench::Clock;
using bench::Seconds;
using bench::SinkStream;

// Serves every connection: with `stallMs` 0 an HTTP response of `bodyBytes`,
// otherwise silence for that long, then the close.
class Server {
public:
    Server(std::int64_t bodyBytes, int stallMs) : FBody(bodyBytes), FStall(stallMs) {
        FFd = bench::ListenLoopback(FPort);
        FThread = std::thread([this] { Run(); });
    }
    ~Server() {
        FStop = true;
        ::shutdown(FFd, SHUT_RDWR);
        FThread.join();
        ::close(FFd);
    }
    int Port() const { return FPort; }

private:
    void Run() {
        std::vector<char> chunk(1 << 20, 'x');
        for (;;) {
            const int c = ::accept(FFd, nullptr, nullptr);
            if (c < 0 || FStop) break;
            char request[4096];
            std::string head;
            while (head.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(c, request, sizeof request, 0);
                if (n <= 0) break;
                head.append(request, static_cast<std::size_t>(n));
            }
            if (FStall) {
                std::this_thread::sleep_for(std::chrono::milliseconds(FStall));
            } else {
                const std::string status =
                    "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(FBody) +
                    "\r\nConnection: close\r\n\r\n";
                ::send(c, status.data(), status.size(), MSG_NOSIGNAL);
                for (std::int64_t left = FBody; left > 0;) {
                    const std::size_t n = static_cast<std::size_t>(
                        std::min<std::int64_t>(left, static_cast<std::int64_t>(chunk.size())));
                    const ssize_t sent = ::send(c, chunk.data(), n, MSG_NOSIGNAL);
                    if (sent <= 0) break;
                    left -= sent;
                }
            }
            ::close(c);
        }
    }

    std::int64_t FBody;
    int FStall;
    int FFd = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

std::unique_ptr<TclTcpClientConnection> Connect(int port, int timeOut) {
    auto c = std::make_unique<TclTcpClientConnection>();
    c->SetNetworkStream(std::make_unique<TclNetworkStream>());
    c->SetTimeOut(timeOut);
    c->Open(u"127.0.0.1", port);
    return c;
}

double OursSeconds(int port, std::int64_t expected) {
    const auto start = Clock::now();
    auto c = Connect(port, 60000);
    c->WriteString(u"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    c->FIsReadUntilClose = true;
    SinkStream sink;
    c->ReadData(&sink);
    const double s = Seconds(start);
    if (sink.FTotal < expected) std::fprintf(stderr, "short read: %lld\n", (long long)sink.FTotal);
    return s;
}

double CurlSeconds(int port) {
    const std::string cmd = "curl -s -o /dev/null http://127.0.0.1:" + std::to_string(port) + "/";
    const auto start = Clock::now();
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "curl failed\n");
    return Seconds(start);
}

double ThreadCpuMs() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// Gaps between the ticks of a 10 ms timer (the shortest a window timer
// runs): how late past its interval each tick was dispatched.
Clock::time_point gLastTick;
std::vector<double> gLateMs;
bool gTicking = false;
void Tick(HWND, UINT, UINT_PTR, DWORD) {
    const auto now = Clock::now();
    if (gTicking)
        gLateMs.push_back(std::chrono::duration<double, std::milli>(now - gLastTick).count() - 10);
    gTicking = true;
    gLastTick = now;
}

template <class F> void TimerLateness(const char* what, F&& wait) {
    gLateMs.clear();
    gTicking = false;
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, Tick);
    wait();
    KillTimer(nullptr, timer);
    std::sort(gLateMs.begin(), gLateMs.end());
    if (gLateMs.empty()) return;
    const auto at = [](double q) {
        return gLateMs[static_cast<std::size_t>(q * (gLateMs.size() - 1))];
    };
    std::printf("10 ms timer %s: %zu ticks, late by median %.2f ms, p95 %.2f ms, worst %.2f ms\n",
                what, gLateMs.size(), at(0.5), at(0.95), gLateMs.back());
}

// A 2 s stalled read (the peer says nothing, then closes): CPU time of this
// thread, and with a 1 ms timer running, the worst gap between its ticks.
void Stalled() {
    Server silent(0, 2000);
    {
        auto c = Connect(silent.Port(), 60000);
        c->WriteString(u"GET / HTTP/1.1\r\n\r\n");
        c->FIsReadUntilClose = true;
        SinkStream sink;
        const double cpu = ThreadCpuMs();
        const auto start = Clock::now();
        c->ReadData(&sink);
        std::printf("stalled read: %.0f ms wall, %.2f ms CPU\n", Seconds(start) * 1000,
                    ThreadCpuMs() - cpu);
    }
    {
        auto c = Connect(silent.Port(), 60000);
        c->WriteString(u"GET / HTTP/1.1\r\n\r\n");
        c->FIsReadUntilClose = true;
        SinkStream sink;
        TimerLateness("during the stalled read", [&] { c->ReadData(&sink); });
    }
    // The same timer while the thread waits on nothing but its messages: the
    // machine's own baseline for the figure above.
    TimerLateness("in a plain 2 s message wait", [] {
        HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        const auto start = Clock::now();
        while (Seconds(start) < 2.0)
            if (MsgWaitForMultipleObjects(1, &never, FALSE, 2000, QS_ALLEVENTS) ==
                WAIT_OBJECT_0 + 1)
                platform::DispatchReadyMessages();
        CloseHandle(never);
    });
    {
        auto c = Connect(silent.Port(), 500);
        c->WriteString(u"GET / HTTP/1.1\r\n\r\n");
        SinkStream sink;
        const auto start = Clock::now();
        try {
            c->ReadData(&sink);
        } catch (const EclSocketError& e) {
            std::printf("time-out of 500 ms raised after %.1f ms (code %d)\n",
                        Seconds(start) * 1000, e.ErrorCode());
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // Windows in memory on the real clock: the figures are about the wait, not a display.
    platform::headless::Options memory;
    memory.FakeClock = false;
    platform::headless::Install(memory);
    const std::int64_t mib = argc > 1 ? std::atoll(argv[1]) : 256;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::int64_t bytes = mib << 20;
    Server server(bytes, 0);
    double ours = 1e9, curl = 1e9;
    for (int i = 0; i < rounds; ++i) {
        ours = std::min(ours, OursSeconds(server.Port(), bytes));
        curl = std::min(curl, CurlSeconds(server.Port()));
    }
    const double mb = static_cast<double>(bytes) / 1e6;
    std::printf("%lld MiB over loopback, best of %d\n", static_cast<long long>(mib), rounds);
    std::printf("ReadData: %8.1f MB/s\n", mb / ours);
    std::printf("curl:     %8.1f MB/s\n", mb / curl);
    std::printf("ratio ReadData/curl: %.2f\n", curl / ours);
    Stalled();
    return 0;
}
