#include "engine/core/BlockPool.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace Engine::detail {

namespace {

constexpr std::size_t kChunk = std::size_t{2} << 20;

// Chunks are linked through their first bytes, so they stay reachable until exit.
struct ChunkHeader {
    ChunkHeader* next;
};

struct SlabChunks {
    std::mutex lock;
    ChunkHeader* chunks = nullptr;
    std::uintptr_t next = 0;
    std::uintptr_t end = 0;
};

SlabChunks& Chunks() {
    static SlabChunks* chunks = new SlabChunks;  // outlives every pool user at exit
    return *chunks;
}

std::uintptr_t AlignUp(std::uintptr_t at, std::size_t align) { return (at + align - 1) & ~(std::uintptr_t{align} - 1); }

// A new chunk of `bytes` (a multiple of kChunk), linked in; returns where its free space starts.
std::uintptr_t NewChunk(SlabChunks& c, std::size_t bytes) {
    void* chunk = std::aligned_alloc(kChunk, bytes);
    if (!chunk) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    madvise(chunk, bytes, MADV_HUGEPAGE);  // a hint: without huge pages all works the same
#endif
    auto* header = static_cast<ChunkHeader*>(chunk);
    header->next = c.chunks;
    c.chunks = header;
    return reinterpret_cast<std::uintptr_t>(chunk) + sizeof(ChunkHeader);
}

}  // namespace

void* TakeSlabMemory(std::size_t size, std::size_t align) {
    SlabChunks& c = Chunks();
    std::lock_guard<std::mutex> hold(c.lock);
    const std::size_t worst = sizeof(ChunkHeader) + align + size;
    if (worst > kChunk) {
        // A chunk of its own, the current one left as it is.
        const std::uintptr_t start = NewChunk(c, (worst + kChunk - 1) / kChunk * kChunk);
        return reinterpret_cast<void*>(AlignUp(start, align));
    }
    std::uintptr_t at = AlignUp(c.next, align);
    if (c.next == 0 || at + size > c.end) {
        c.next = NewChunk(c, kChunk);
        c.end = c.next - sizeof(ChunkHeader) + kChunk;
        at = AlignUp(c.next, align);
    }
    c.next = at + size;
    return reinterpret_cast<void*>(at);
}

}  // namespace Engine::detail
