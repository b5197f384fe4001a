// A pool of equal-sized blocks for the nodes of JSON documents and their
// short child lists. A document is made of many small nodes that are created
// and released together, which the general heap handles poorly; the pool
// hands out blocks carved from large chunks and keeps released blocks in a
// free list for reuse.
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
        if (FFree) {
            void* p = FFree;
            FFree = *static_cast<void**>(p);
            // Released blocks have usually left the cache; fetching the next
            // one now spares the next call a wait for its link.
            __builtin_prefetch(FFree, 1);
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
        *static_cast<void**>(p) = FFree;
        FFree = p;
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
    void* FFree = nullptr;
    char* FNext = nullptr;
    char* FEnd = nullptr;

private:
    static TQBlockPool& ForSize(std::size_t ABytes) {
        if (ABytes <= 16) return ForThread<16>();
        if (ABytes <= 32) return ForThread<32>();
        if (ABytes <= 64) return ForThread<64>();
        return ForThread<128>();
    }
    void NewChunk();
};
