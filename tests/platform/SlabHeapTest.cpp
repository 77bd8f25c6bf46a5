/*
 * Pins down how SlabHeap maps sizes to block classes, lays out and reuses blocks, and behaves once
 * its reservation is used up. Requests are rounded up to a class size, each class draws on slabs
 * of its own, and released blocks are handed out again before new ones. The last test runs
 * allocate and release from several threads on one heap and looks for blocks given out twice.
 */
#include "platform/memory/SlabHeap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <utility>
#include <vector>

using platform::memory::SlabHeap;

namespace {

constexpr std::size_t kTestReserve = 64 * SlabHeap::kSlabBytes;

std::uintptr_t addressOf(const void* block) { return reinterpret_cast<std::uintptr_t>(block); }

}  // namespace

TEST(SlabHeap, SizesFallInTheSmallestClassThatHoldsThem)
{
    // Pairs of requested size and expected block size. Zero still gets a 16-byte block, and 1000
    // rounds up to 1008, which is 63 * 16. Past 1024 the step is coarser: 1025 already needs 1280,
    // and 1281 needs 1536.
    const std::pair<std::size_t, std::size_t> cases[] = {
        {0, 16}, {1, 16}, {16, 16}, {17, 32}, {1000, 1008}, {1024, 1024},
        {1025, 1280}, {1280, 1280}, {1281, 1536}, {9216, 9216},
    };
    for (const auto& [size, blockBytes] : cases) {
        const int sizeClass = SlabHeap::classOf(size);
        ASSERT_GE(sizeClass, 0) << size;
        EXPECT_EQ(SlabHeap::classSize(sizeClass), blockBytes) << size;
    }
    EXPECT_EQ(SlabHeap::classOf(9217), -1);
}

TEST(SlabHeap, BlocksOfOneSizeLieOneAfterAnotherAndFreedOnesComeBackFirst)
{
    SlabHeap heap(kTestReserve);
    ASSERT_TRUE(heap.usable());
    std::vector<void*> blocks;
    for (int i = 0; i < 100; ++i) {
        // Other sizes asked for in between do not come between them.
        blocks.push_back(heap.allocate(40, 16));
        ASSERT_NE(heap.allocate(200, 8), nullptr);
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        ASSERT_NE(blocks[i], nullptr);
        EXPECT_EQ(addressOf(blocks[i]) % SlabHeap::kAlignment, 0u);
        EXPECT_TRUE(heap.owns(blocks[i]));
        // The 200-byte requests made in between must not widen the gap: 40 rounds up to 48, so
        // neighbours lie exactly 48 bytes apart, in ascending order.
        if (i > 0) EXPECT_EQ(addressOf(blocks[i]) - addressOf(blocks[i - 1]), 48u) << i;
    }
    // Usage counts whole blocks, not requested bytes: 100 * 48 + 100 * 208 = 25600.
    EXPECT_EQ(heap.bytesInUse(), 100u * 48 + 100u * 208);

    heap.release(blocks[10]);
    heap.release(blocks[20]);
    EXPECT_EQ(heap.bytesInUse(), 98u * 48 + 100u * 208);
    // Reuse is last in, first out: 33 also rounds up to 48, so it gets the block released last.
    // Once both freed blocks are gone, the third request continues right behind the highest block.
    EXPECT_EQ(heap.allocate(33, 16), blocks[20]);
    EXPECT_EQ(heap.allocate(48, 4), blocks[10]);
    EXPECT_EQ(heap.allocate(48, 16), static_cast<char*>(blocks.back()) + 48);

    int onTheStack = 0;
    std::vector<char> elsewhere(64);
    EXPECT_FALSE(heap.owns(&onTheStack));
    EXPECT_FALSE(heap.owns(elsewhere.data()));
}

TEST(SlabHeap, RefusesWhatItDoesNotServeAndStopsAtItsReservation)
{
    SlabHeap heap(2 * SlabHeap::kSlabBytes);
    ASSERT_TRUE(heap.usable());
    EXPECT_EQ(heap.allocate(64, 32), nullptr);
    EXPECT_EQ(heap.allocate(SlabHeap::kLargestBlock + 1, 16), nullptr);
    // Refused requests take no slab, and neither does constructing the heap.
    EXPECT_EQ(heap.bytesReserved(), 0u);

    // Two classes take the two slabs; a third class finds none, while the first two still serve.
    void* small = heap.allocate(16, 16);
    void* large = heap.allocate(SlabHeap::kLargestBlock, 16);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(heap.bytesReserved(), 2 * SlabHeap::kSlabBytes);
    EXPECT_EQ(heap.allocate(100, 16), nullptr);
    // A failed search for a slab must leave nothing behind that a repeated request could mistake
    // for a block.
    EXPECT_EQ(heap.allocate(100, 16), nullptr);
    EXPECT_NE(heap.allocate(16, 16), nullptr);
    std::memset(large, 0xab, SlabHeap::kLargestBlock);
    heap.release(large);
    EXPECT_EQ(heap.allocate(SlabHeap::kLargestBlock, 16), large);
    EXPECT_EQ(heap.bytesReserved(), 2 * SlabHeap::kSlabBytes);

    // One byte short of a slab leaves no room for even one, so the heap is unusable but must still
    // answer calls.
    SlabHeap empty(SlabHeap::kSlabBytes - 1);
    EXPECT_FALSE(empty.usable());
    EXPECT_EQ(empty.allocate(16, 16), nullptr);
    EXPECT_FALSE(empty.owns(small));
}

TEST(SlabHeap, ThreadsNeverShareABlock)
{
    SlabHeap heap(std::size_t(1) << 30);
    ASSERT_TRUE(heap.usable());
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    // Each thread writes only its own element, so no lock is needed; the main thread reads them
    // after the joins.
    std::vector<int> faults(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&heap, &faults, t] {
            std::mt19937 random(std::uint32_t(t + 1));
            std::vector<std::pair<unsigned char*, std::size_t>> live;
            // Each thread fills its blocks with its own mark and finds it intact when it frees
            // them: a block handed to two threads at once shows the other's mark.
            const auto check = [&](const std::pair<unsigned char*, std::size_t>& block) {
                for (std::size_t i = 0; i < block.second; ++i) {
                    if (block.first[i] != t + 1) {
                        ++faults[std::size_t(t)];
                        break;
                    }
                }
            };
            for (int round = 0; round < kRounds; ++round) {
                // Caps a thread at 65 live blocks of at most 608 bytes, about 158 KB over four
                // threads. That is tiny beside the 1 GiB reservation, so a null block counts as a
                // fault.
                if (live.size() > 64 || (!live.empty() && random() % 3 == 0)) {
                    const std::size_t at = random() % live.size();
                    check(live[at]);
                    heap.release(live[at].first);
                    live[at] = live.back();
                    live.pop_back();
                } else {
                    const std::size_t size = 1 + random() % 600;
                    auto* block = static_cast<unsigned char*>(heap.allocate(size, 16));
                    if (!block) {
                        ++faults[std::size_t(t)];
                        continue;
                    }
                    std::memset(block, t + 1, size);
                    live.emplace_back(block, size);
                }
            }
            for (const auto& block : live) {
                check(block);
                heap.release(block.first);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[std::size_t(t)], 0) << "thread " << t;
    EXPECT_EQ(heap.bytesInUse(), 0u);
}
