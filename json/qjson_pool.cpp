#include "qjson_pool.h"

#include <algorithm>
#include <new>

namespace {
constexpr std::size_t kChunkSize = 64 * 1024;
}

void TQBlockPool::NewChunk() {
    // The array of released blocks grows first, to hold every block carved
    // so far, so that Free never needs memory. It doubles, so that a large
    // first document does not copy it once per chunk.
    const std::size_t blocks = kChunkSize / FBlockSize;
    if (FCapacity < FCarved + blocks) {
        const std::size_t capacity = std::max(FCapacity * 2, FCarved + blocks);
        void** list = static_cast<void**>(::operator new(capacity * sizeof(void*)));
        std::copy(FFree, FFree + FCount, list);
        ::operator delete(FFree);
        FFree = list;
        FCapacity = capacity;
    }
    FCarved += blocks;
    // Chunks stay for the life of the process (see the header).
    FNext = static_cast<char*>(::operator new(kChunkSize));
    FEnd = FNext + blocks * FBlockSize;
}
