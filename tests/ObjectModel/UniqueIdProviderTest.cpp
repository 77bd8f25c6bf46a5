/*
 * Takes ids from a provider kind by kind and checks that each kind starts at 1 and moves forward
 * on its own, that takers on several threads get no id twice, and that a global pointer follows
 * the provider's lifetime. Constructing a provider sets that pointer and destroying it clears it,
 * so each test keeps its provider local to itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"

TEST(UniqueIdProvider, EachKindCountsFromOneOnItsOwn)
{
    UniqueIdProvider provider;
    EXPECT_EQ(g_vorlixUniqueIdProvider, &provider);
    EXPECT_EQ(provider.getNextId(UniqueIdKind::Body), 1);
    EXPECT_EQ(provider.getNextId(UniqueIdKind::Body), 2);
    EXPECT_EQ(provider.getNextId(UniqueIdKind::Joint), 1);
    EXPECT_EQ(provider.getNextId(UniqueIdKind::UnitData), 1);

    // Seeding from a save: one past the largest stored id.
    provider.setNextId(UniqueIdKind::Container, 43);
    // The seed is the next id to be given out: the take returns 43 and moves the counter to 44,
    // which peeking shows without using it up.
    EXPECT_EQ(provider.getNextId(UniqueIdKind::Container), 43);
    EXPECT_EQ(provider.peekNextId(UniqueIdKind::Container), 44);
    EXPECT_EQ(provider.peekNextId(UniqueIdKind::Body), 3);

    provider.reset();
    for (int kind = 0; kind < UniqueIdProvider::kKindCount; ++kind)
        EXPECT_EQ(provider.peekNextId(static_cast<UniqueIdKind>(kind)), 1);
}

TEST(UniqueIdProvider, ConcurrentTakersNeverShareAnId)
{
    UniqueIdProvider provider;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 5000;
    // Sized before the threads start, so each thread appends to its own inner vector and the
    // provider is the one thing they contend for.
    std::vector<std::vector<std::int32_t>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) taken[t].push_back(provider.getNextId(UniqueIdKind::ChildShape));
        });
    }
    for (std::thread& thread : threads) thread.join();

    std::vector<std::int32_t> all;
    for (const auto& ids : taken) all.insert(all.end(), ids.begin(), ids.end());
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), size_t(kThreads * kPerThread));
    // Sorted, the 20000 ids must read 1 to 20000, so a repeated id and a skipped one both show up
    // here.
    for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], std::int32_t(i + 1));
}

TEST(UniqueIdProvider, GlobalPointerLivesWithTheProvider)
{
    {
        UniqueIdProvider provider;
        EXPECT_EQ(g_vorlixUniqueIdProvider, &provider);
    }
    EXPECT_EQ(g_vorlixUniqueIdProvider, nullptr);
}
