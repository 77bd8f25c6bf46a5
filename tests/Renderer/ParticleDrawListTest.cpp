/*
 * Checks the order in which a ParticleDrawList gives back its entries after a sort, and how a full
 * or reset list behaves. A table of small lists states the rules: lower depth first, except that
 * order keys decide within one group, and complete ties keep the order of adding. A pseudo-random
 * full list is then compared with std::stable_sort.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "VorlixCommon/renderer/ParticleDrawList.h"

namespace {

struct Entry {
    std::uint32_t item;
    std::uint32_t group;
    std::int32_t order;
    double depth;
};

struct SortCase {
    const char* name;
    std::vector<Entry> entries;
    std::vector<std::uint32_t> expectedItems;
};

class ParticleSort : public ::testing::TestWithParam<SortCase> {};

TEST_P(ParticleSort, PutsEntriesInDrawingOrder)
{
    rend::ParticleDrawList list(16);
    for (const Entry& entry : GetParam().entries)
        ASSERT_TRUE(list.add({entry.item, entry.group, entry.order, 0, entry.depth}));
    list.sort();
    std::vector<std::uint32_t> items;
    for (std::uint32_t i = 0; i < list.count(); ++i)
        items.push_back(list[i].item);
    EXPECT_EQ(items, GetParam().expectedItems);
}

// In OrderKeysWinInOneGroup item 2 comes first because its key 1 is below key 2, though its depth
// 9.0 is the greater. In the next row the entries are in groups 5 and 6, so the keys don't count
// and depth 0.5 goes first.
INSTANTIATE_TEST_SUITE_P(
    Table, ParticleSort,
    ::testing::Values(
        SortCase{"ByDepthWithoutOrderKeys", {{30, 0, 0, 3.0}, {10, 0, 0, 1.0}, {20, 0, 0, 2.0}}, {10, 20, 30}},
        SortCase{"ByDepthAcrossSignsAndScales",
                 {{1, 0, 0, -0.5}, {2, 0, 0, -300.25}, {3, 0, 0, 0.0}, {4, 0, 0, 1e-6}, {5, 0, 0, -1e-6},
                  {6, 0, 0, 4096.5}, {7, 0, 0, -2.0}, {8, 0, 0, -1e300}, {9, 0, 0, 65536.0}},
                 {8, 2, 7, 1, 5, 3, 4, 6, 9}},
        SortCase{"OrderKeysWinInOneGroup", {{1, 5, 2, 0.5}, {2, 5, 1, 9.0}}, {2, 1}},
        SortCase{"DifferentGroupsByDepth", {{1, 5, 1, 9.0}, {2, 6, 2, 0.5}}, {2, 1}},
        SortCase{"EqualOrderKeysByDepth", {{1, 5, 3, 9.0}, {2, 5, 3, 0.5}}, {2, 1}},
        SortCase{"EqualEntriesKeepTheirOrder", {{1, 5, 3, 2.0}, {2, 5, 3, 2.0}, {3, 5, 3, 2.0}, {4, 0, 0, 1.0}}, {4, 1, 2, 3}},
        SortCase{"Empty", {}, {}}),
    [](const ::testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

// A full list of depths as the engine makes them (floats, many alike): ascending, equal depths in
// the order they were added.
TEST(ParticleDrawList, AFullListSortsByDepthKeepingTheOrderOfEqualDepths)
{
    constexpr std::uint32_t kCount = 65536;
    rend::ParticleDrawList list(kCount);
    std::vector<rend::ParticleDrawEntry> expected;
    std::uint32_t state = 12345;
    for (std::uint32_t i = 0; i < kCount; ++i) {
        // Unsigned arithmetic wraps, so the sequence is the same on every run. The top 12 bits
        // give 0 to 4095, shifted to -2048 to 2047 and scaled by one of two factors: at most 8192
        // depths for 65536 entries, which makes ties certain.
        state = state * 1664525u + 1013904223u;
        const float depth = float(int(state >> 20) - 2048) * (i % 3 == 0 ? 0.25f : 3.75f);
        expected.push_back({i, 0, 0, 0, double(depth)});
        ASSERT_TRUE(list.add(expected.back()));
    }
    list.sort();
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.depth < b.depth; });
    // Each item is its index of adding, so a swap between two equal depths is caught as well.
    for (std::uint32_t i = 0; i < kCount; ++i)
        ASSERT_EQ(list[i].item, expected[i].item) << "at " << i;
}

TEST(ParticleDrawList, FullListRefusesAndResetClearsTheKeyedMode)
{
    rend::ParticleDrawList list(2);
    EXPECT_TRUE(list.add({1, 0, 0, 0, 1.0}));
    // A single nonzero order key switches customOrder on, even in group 0.
    EXPECT_TRUE(list.add({2, 0, 7, 0, 1.0}));
    EXPECT_FALSE(list.add({3, 0, 0, 0, 1.0}));
    EXPECT_EQ(list.count(), 2u);
    EXPECT_TRUE(list.customOrder());
    list.reset();
    EXPECT_EQ(list.count(), 0u);
    EXPECT_FALSE(list.customOrder());
}

}  // namespace
