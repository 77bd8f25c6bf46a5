/*
 * Checks the growable Map, which keeps its entries in index order and remembers where the last
 * lookup hit. The tests fill a map, remove or shrink, then look the keys up again, so that a moved
 * entry, an outdated remembered index or a lost value shows up as a wrong answer. The allocation
 * counters and the assert hook are shared by the whole process, so the counters are compared with
 * values read beforehand and the hook is put back.
 */
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Map.h"
#include "VorlixCommon/Framework/Uuid.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(EngineMap, GrowsToTheNextPowerOfTwo)
{
    Map<std::uint32_t, std::string> map(1);
    std::vector<std::uint32_t> capacities;
    for (std::uint32_t id = 1; id <= 5; ++id) {
        map.set(id, std::to_string(id));
        capacities.push_back(map.capacity());
    }
    // Only a set that finds the map full grows it: id 2 takes it from 1 to 2, id 3 to 4, id 4
    // still fits, id 5 takes it to 8.
    EXPECT_EQ(capacities, (std::vector<std::uint32_t>{1, 2, 4, 4, 8}));
    for (std::uint32_t id = 1; id <= 5; ++id) EXPECT_EQ(map.find(id).value(), std::to_string(id));
}

TEST(EngineMap, RemoveMovesTheLastEntryIntoTheHoleAndReleasesTheValue)
{
    Map<Uuid, std::shared_ptr<int>> map(4);
    const Uuid a = Uuid::generateRandom(), b = Uuid::generateRandom(), c = Uuid::generateRandom();
    auto held = std::make_shared<int>(1);
    map.set(a, held);
    map.set(b, std::make_shared<int>(2));
    map.set(c, std::make_shared<int>(3));

    EXPECT_TRUE(map.find(a).found());  // last hit now points at index 0
    EXPECT_TRUE(map.remove(a));
    // A copy left in the vacated slot would keep this count at 2.
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(map.count(), 2u);
    // The entries were a, b, c. Entry c moves from index 2 to 0, so indexes and order do not
    // survive a remove.
    EXPECT_EQ(map.keyAt(0), c);
    EXPECT_EQ(*map.valueAt(0), 3);
    EXPECT_FALSE(map.find(a).found());
    // A miss reports the count as its index, one past the last entry.
    EXPECT_EQ(map.find(a).index, map.count());
    EXPECT_FALSE(map.remove(a));
}

// Shrinking keeps every entry and its value, and cuts the arrays only well below their capacity.
TEST(EngineMap, ShrinkKeepsTheEntriesAndCutsOnlyAMostlyEmptyMap)
{
    struct Case {
        std::uint32_t kept;
        std::uint32_t capacity;
    };
    // A thousand entries need capacity 1024. With 256 left, exactly a quarter, nothing is cut;
    // with 255 the arrays go down to 256.
    for (const Case& c : {Case{0, 1}, Case{100, 128}, Case{256, 1024}, Case{255, 256}}) {
        Map<std::uint32_t, std::string> map(1);
        for (std::uint32_t id = 0; id < 1000; ++id) map.set(id, std::to_string(id));
        for (std::uint32_t id = c.kept; id < 1000; ++id) map.remove(id);
        map.shrink();
        EXPECT_EQ(map.capacity(), c.capacity) << c.kept << " kept";
        ASSERT_EQ(map.count(), c.kept);
        for (std::uint32_t id = 0; id < 1000; ++id) {
            EXPECT_EQ(map.find(id).found(), id < c.kept) << id;
            if (id < c.kept) EXPECT_EQ(map.find(id).value(), std::to_string(id));
        }
        map.set(5000, "after");
        EXPECT_EQ(map.find(5000).value(), "after");
    }
}

TEST(EngineMap, StaleLastHitIsRecheckedAfterRemoval)
{
    Map<std::uint32_t, int> map;
    map.set(10, 1);
    map.set(20, 2);
    EXPECT_EQ(map.find(20).index, 1u);
    map.remove(20);
    EXPECT_FALSE(map.find(20).found());
    map.set(30, 3);  // reuses index 1
    // The lookup of 20 had remembered index 1, which now holds 30, so the key there must be
    // compared again.
    EXPECT_FALSE(map.find(20).found());
    EXPECT_EQ(map.find(30).value(), 3);
}

TEST(EngineMap, FindOrInsertSetAndClear)
{
    Map<std::uint32_t, int> map;
    // A newly inserted value starts at zero: 0 + 5 + 5 gives the 10 below.
    map.findOrInsert(7) += 5;
    map.findOrInsert(7) += 5;
    map.set(8, 1);
    map.set(8, 2);
    EXPECT_EQ(map.count(), 2u);
    EXPECT_EQ(map.find(7).value(), 10);
    EXPECT_EQ(map.find(8).value(), 2);
    const std::uint32_t capacity = map.capacity();
    map.clear();
    EXPECT_EQ(map.count(), 0u);
    EXPECT_EQ(map.capacity(), capacity);
    EXPECT_FALSE(map.find(7).found());
}

TEST(EngineMap, NegativeCapacityAssertsAndCountsTwoAllocationsPerMap)
{
    std::vector<std::string> asserts;
    const auto savedHook = assertHook;
    assertHook = [&](const char* expression, const char*, int) { asserts.push_back(expression); };
    const int made = g_allocationsMade;
    const int live = g_allocationsLive;
    {
        Map<std::uint32_t, int> map(-5);
        EXPECT_EQ(map.capacity(), 0u);
        // Even a map of capacity 0 makes its two allocations.
        EXPECT_EQ(g_allocationsMade, made + 2);
        EXPECT_EQ(g_allocationsLive, live + 2);
        map.set(1, 1);
        EXPECT_EQ(map.capacity(), 1u);
        // Growth replaces both arrays and frees the old ones, so the live number stays the same.
        EXPECT_EQ(g_allocationsLive, live + 2);
    }
    EXPECT_EQ(g_allocationsLive, live);
    // The hook refers to the local vector, so it must be gone before the test returns.
    assertHook = savedHook;
    EXPECT_EQ(asserts, std::vector<std::string>{"newSize >= 0"});
}

}  // namespace
