// A pool of equal-sized blocks for the nodes of JSON documents and their
// short child lists. A document is made of many small nodes that are created
// and released together, which the general heap handles poorly; the pool
// hands out blocks carved from large chunks and keeps the addresses of
// released blocks in an array for reuse (eight bytes per carved block).
//
// Each thread has its own pool, so no locking is needed. A block may be freed
// on another thread than the one that made it: it then joins that thread's
// free list. Chunks are never returned to the system; a process keeps the
// peak number of nodes it had alive.
//
// Under AddressSanitizer the pool passes every request to the general heap,
// so that use after release is still caught.
#pragma once

#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define QJSON_POOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QJSON_POOL_BYPASS 1
#endif
#endif

class TQBlockPool {
public:
    // Inline: a parse takes and a release gives back one block per node.
    void* Alloc() {
#ifdef QJSON_POOL_BYPASS
        return ::operator new(FBlockSize);
#else
        if (FCount) {
            // Released blocks have usually left the cache. Their addresses
            // lie in an array, not in the blocks, so no block is read to
            // find the next one, and the blocks of the next few calls are
            // fetched ahead.
            void* p = FFree[--FCount];
            if (FCount >= kAhead) __builtin_prefetch(FFree[FCount - kAhead], 1);
            return p;
        }
        if (FSpill) {
            void* p = FSpill;
            FSpill = *static_cast<void**>(p);
            return p;
        }
        if (FNext == FEnd) NewChunk();
        void* p = FNext;
        FNext += FBlockSize;
        return p;
#endif
    }
    void Free(void* p) noexcept {
#ifdef QJSON_POOL_BYPASS
        ::operator delete(p);
#else
        if (!p) return;
        if (FCount < FCapacity) {
            FFree[FCount++] = p;
        } else {
            // Only blocks made by another thread overflow the array, which
            // holds as many addresses as this pool has carved blocks.
            *static_cast<void**>(p) = FSpill;
            FSpill = p;
        }
#endif
    }

    // Blocks of any size: up to kMaxPooledBytes from the calling thread's
    // pool of the next size class (16, 32, 64 or 128 bytes), larger ones
    // from the general heap. FreeBytes takes the size given to AllocBytes.
    static constexpr std::size_t kMaxPooledBytes = 128;
    static void* AllocBytes(std::size_t ABytes) {
        if (ABytes > kMaxPooledBytes) return ::operator new(ABytes);
        return ForSize(ABytes).Alloc();
    }
    static void FreeBytes(void* p, std::size_t ABytes) noexcept {
        if (ABytes > kMaxPooledBytes)
            ::operator delete(p);
        else
            ForSize(ABytes).Free(p);
    }

    // The calling thread's pool for blocks of BlockSize bytes.
    template <std::size_t BlockSize> static TQBlockPool& ForThread() {
        // Trivially destructible on purpose: nodes alive at thread exit may
        // still be released later.
        static thread_local TQBlockPool pool{BlockSize};
        return pool;
    }

    std::size_t FBlockSize;
    // The released blocks, the latest last, with room for every block of
    // this pool's chunks; blocks beyond that are linked through themselves.
    void** FFree = nullptr;
    std::size_t FCount = 0;
    std::size_t FCapacity = 0;
    std::size_t FCarved = 0;
    void* FSpill = nullptr;
    char* FNext = nullptr;
    char* FEnd = nullptr;

private:
    static constexpr std::size_t kAhead = 4;
    static TQBlockPool& ForSize(std::size_t ABytes) {
        if (ABytes <= 16) return ForThread<16>();
        if (ABytes <= 32) return ForThread<32>();
        if (ABytes <= 64) return ForThread<64>();
        return ForThread<128>();
    }
    void NewChunk();
};
