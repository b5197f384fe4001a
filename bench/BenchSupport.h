// Pieces the transfer benchmarks share: a clock for wall time and a stream
// that counts what is written and keeps nothing, so the transfer is measured
// rather than a memory stream's growth.
#pragma once

#include "RtlStream.h"

#include <chrono>
#include <cstdint>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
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
