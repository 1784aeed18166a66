#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// Sanitizer builds take every block from the global heap, where use-after-free and leaks
// stay visible.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ENGINE_BLOCK_POOL_ENABLED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ENGINE_BLOCK_POOL_ENABLED 0
#endif
#endif
#ifndef ENGINE_BLOCK_POOL_ENABLED
#define ENGINE_BLOCK_POOL_ENABLED 1
#endif

namespace Engine::detail {

// Memory for the pools' slabs, never given back: carved from 2 MiB chunks that the kernel may
// back with huge pages, so that the many thousand objects of a book share a few TLB entries
// instead of missing in it on every new object. Safe to call from any thread.
void* TakeSlabMemory(std::size_t size, std::size_t align);

// Blocks of one size for what is made by the thousand when a book loads (game objects,
// transforms, object tokens): a free-list pop instead of a trip through the heap. Every
// thread has its own free list, so there is no locking; a block freed on another thread
// than the one that took it simply joins that thread's list. Blocks are carved from slabs
// that are kept until exit (see TakeSlabMemory).
template <std::size_t Size, std::size_t Align>
class BlockPool {
public:
    static void* Allocate() {
#if ENGINE_BLOCK_POOL_ENABLED
        Block*& free = freeList_;
        if (!free) free = Grow();
        Block* b = free;
        free = b->next;
        // Freed blocks come back in no useful order, so the next one is rarely in cache: fetch
        // it now, while the caller fills this one, rather than stall on it next time.
        if (free) Prefetch(free);
        return b;
#else
        return ::operator new(sizeof(Block), std::align_val_t{alignof(Block)});
#endif
    }

    static void Free(void* p) noexcept {
        if (!p) return;
#if ENGINE_BLOCK_POOL_ENABLED
        Block* b = static_cast<Block*>(p);
        b->next = freeList_;
        freeList_ = b;
#else
        ::operator delete(p, std::align_val_t{alignof(Block)});
#endif
    }

private:
    union alignas(Align) Block {
        Block* next;
        unsigned char bytes[Size];
    };
    static constexpr std::size_t kPerSlab = 64;
    static constexpr std::size_t kLine = 64;

    static void Prefetch(const Block* b) {
        const auto* bytes = reinterpret_cast<const char*>(b);
        for (std::size_t offset = 0; offset < sizeof(Block); offset += kLine) __builtin_prefetch(bytes + offset, 1);
    }
    struct Slab {
        Block blocks[kPerSlab];
    };

    static Block* Grow() {
        auto* slab = static_cast<Slab*>(TakeSlabMemory(sizeof(Slab), alignof(Slab)));
        for (std::size_t i = 0; i + 1 < kPerSlab; ++i) slab->blocks[i].next = &slab->blocks[i + 1];
        slab->blocks[kPerSlab - 1].next = nullptr;
        return &slab->blocks[0];
    }

    static inline thread_local Block* freeList_ = nullptr;
};

// The pool for objects of type T.
template <class T>
using PoolFor = BlockPool<sizeof(T), alignof(T)>;

// Allocator handing out one object at a time from the BlockPool of its size, for
// std::allocate_shared (larger requests go to the heap). Lists use SizedAllocator below.
template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n == 1) return static_cast<T*>(PoolFor<T>::Allocate());
        return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{alignof(T)}));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n == 1) PoolFor<T>::Free(p);
        else ::operator delete(p, std::align_val_t{alignof(T)});
    }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept { return true; }
};

// std::make_shared with the object and its counts in one pooled block, for what a book makes
// by the thousand (tokens, meshes, materials, actions).
template <class T, class... Args>
std::shared_ptr<T> MakePooled(Args&&... args) {
    return std::allocate_shared<T>(PoolAllocator<T>(), std::forward<Args>(args)...);
}

// Blocks for objects of many classes and sizes: sizes up to kMaxSizedBlock bytes, rounded up
// to 16, come from the pool of their size class, larger ones from the heap. A block must be
// freed with the size it was asked for.
inline constexpr std::size_t kSizedBlockStep = 16;
inline constexpr std::size_t kMaxSizedBlock = 1024;

namespace sized {
template <std::size_t... I>
constexpr auto MakeTable(std::index_sequence<I...>) {
    struct Entry {
        void* (*allocate)();
        void (*free)(void*) noexcept;
    };
    using Table = std::array<Entry, sizeof...(I)>;
    return Table{Entry{&BlockPool<(I + 1) * kSizedBlockStep, kSizedBlockStep>::Allocate,
                       &BlockPool<(I + 1) * kSizedBlockStep, kSizedBlockStep>::Free}...};
}
inline constexpr auto kTable = MakeTable(std::make_index_sequence<kMaxSizedBlock / kSizedBlockStep>());
constexpr std::size_t ClassOf(std::size_t size) { return (size + kSizedBlockStep - 1) / kSizedBlockStep - 1; }
}  // namespace sized

inline void* AllocateSized(std::size_t size) {
    if (!ENGINE_BLOCK_POOL_ENABLED || size == 0 || size > kMaxSizedBlock) return ::operator new(size);
    return sized::kTable[sized::ClassOf(size)].allocate();
}

inline void FreeSized(void* p, std::size_t size) noexcept {
    if (!ENGINE_BLOCK_POOL_ENABLED || size == 0 || size > kMaxSizedBlock) ::operator delete(p);
    else sized::kTable[sized::ClassOf(size)].free(p);
}

// Allocator for the short lists a book makes by the thousand (a node's children, its
// components, an action's relations): buffers up to kMaxSizedBlock bytes come from the
// size-class pools, longer ones from the heap.
template <class T>
struct SizedAllocator {
    static_assert(alignof(T) <= kSizedBlockStep, "pooled blocks are aligned to kSizedBlockStep");
    using value_type = T;
    SizedAllocator() = default;
    template <class U>
    SizedAllocator(const SizedAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(AllocateSized(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { FreeSized(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const SizedAllocator<U>&) const noexcept { return true; }
};

// A vector whose buffer comes from the size-class pools.
template <class T>
using PooledVector = std::vector<T, SizedAllocator<T>>;

}  // namespace Engine::detail
