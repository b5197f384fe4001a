// Pieces the benchmarks share: a clock for wall time, the median of repeated
// runs, a field of /proc/<pid>/status, a loopback listener for in-process
// servers, and a stream that counts what is written and keeps nothing, so the
// transfer is measured rather than a memory stream's growth.
#pragma once

#include "RtlStream.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A number field of /proc/<pid>/status ("self" for this process), such as
// "VmRSS" or "VmHWM" in KiB.
inline long StatusField(const std::string& pid, const std::string& field) {
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
    return 0;
}

// A listening socket on 127.0.0.1 at a port the system picks; Port receives it.
inline int ListenLoopback(int& Port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    Port = ntohs(a.sin_port);
    return fd;
}

class SinkStream : public TStream {
public:
    std::int64_t Read(void*, std::int64_t) override { return 0; }
    std::int64_t Write(const void*, std::int64_t count) override {
        FTotal += count;
        return count;
    }
    std::int64_t Seek(std::int64_t, TSeekOrigin) override { return FTotal; }
    std::int64_t FTotal = 0;
};

} // namespace bench
