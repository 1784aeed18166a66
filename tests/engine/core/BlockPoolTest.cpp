#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/BlockPool.h"

namespace {

using Engine::detail::TakeSlabMemory;

// Slab memory taken from several threads at once, past the end of several chunks and in
// pieces of mixed sizes and alignments: every piece is aligned, none overlaps another, and
// each keeps what was written to it.
TEST(BlockPool, SlabMemoryPiecesAreAlignedAndApart) {
    struct Piece {
        std::uintptr_t at;
        std::size_t size;
        unsigned char fill;
    };
    constexpr int kThreads = 4;
    std::vector<std::vector<Piece>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &taken] {
            for (int i = 0; i < 400; ++i) {
                const std::size_t size = 64 * std::size_t(1 + (i * 7 + t) % 97);  // up to ~6 KiB
                const std::size_t align = std::size_t{8} << ((i + t) % 4);   // 8 to 64
                void* p = TakeSlabMemory(size, align);
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % align, 0u);
                const auto fill = static_cast<unsigned char>(t * 64 + i % 64);
                std::memset(p, fill, size);
                taken[t].push_back({reinterpret_cast<std::uintptr_t>(p), size, fill});
            }
        });
    }
    for (auto& th : threads) th.join();

    std::vector<Piece> all;
    for (const auto& list : taken) all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end(), [](const Piece& a, const Piece& b) { return a.at < b.at; });
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        bytes += all[i].size;
        if (i + 1 < all.size()) {
            EXPECT_LE(all[i].at + all[i].size, all[i + 1].at);
        }
        const auto* p = reinterpret_cast<const unsigned char*>(all[i].at);
        EXPECT_TRUE(std::all_of(p, p + all[i].size, [&](unsigned char c) { return c == all[i].fill; }));
    }
    EXPECT_GT(bytes, std::size_t{4} << 20);  // more than two chunks' worth
}

// A piece larger than a chunk still comes back, aligned and usable.
TEST(BlockPool, SlabMemoryLargerThanAChunk) {
    const std::size_t size = std::size_t{3} << 20;
    auto* p = static_cast<unsigned char*>(TakeSlabMemory(size, 64));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);
    p[0] = 1;
    p[size - 1] = 2;
    EXPECT_EQ(p[0] + p[size - 1], 3);
}

}  // namespace
