#include "qjson_pool.h"

#include <new>

namespace {
constexpr std::size_t kChunkSize = 64 * 1024;
}

void TQBlockPool::NewChunk() {
    // Chunks stay for the life of the process (see the header).
    FNext = static_cast<char*>(::operator new(kChunkSize));
    FEnd = FNext + (kChunkSize / FBlockSize) * FBlockSize;
}
