// The shape's neighbour set against a standard set under random inserts and erases, with values
// drawn from ranges small enough to stay inside the shape and large enough to move to the heap
// and back, and copies taken along the way.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "VorlixCommon/ObjectModel/Bodies/NeighbourSet.h"

namespace {

std::vector<std::uint32_t> contents(const NeighbourSet& set) { return {set.begin(), set.end()}; }
std::vector<std::uint32_t> contents(const std::set<std::uint32_t>& set) { return {set.begin(), set.end()}; }

class NeighbourSetTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(NeighbourSetTest, AgreesWithStandardSet)
{
    NeighbourSet set;
    std::set<std::uint32_t> reference;
    std::mt19937 random(GetParam());
    std::uniform_int_distribution<std::uint32_t> value(0, GetParam());
    std::uniform_int_distribution<int> action(0, 9);
    for (int step = 0; step < 5000; ++step) {
        const std::uint32_t v = value(random);
        const int what = action(random);
        if (what < 5) {
            ASSERT_EQ(set.insert(v), reference.insert(v).second) << "step " << step;
        } else if (what < 8) {
            ASSERT_EQ(set.erase(v), reference.erase(v) == 1) << "step " << step;
        } else if (what < 9) {
            ASSERT_EQ(set.contains(v), reference.count(v) == 1) << "step " << step;
        } else {
            // A copy holds the same values and is independent of the original.
            NeighbourSet copy = set;
            ASSERT_EQ(contents(copy), contents(reference)) << "step " << step;
            copy.insert(GetParam() + 1);
            ASSERT_FALSE(set.contains(GetParam() + 1));
            set = copy;
            set.erase(GetParam() + 1);
        }
        ASSERT_EQ(contents(set), contents(reference)) << "step " << step;
        ASSERT_EQ(set.size(), reference.size());
        if (step % 997 == 0) {
            set.clear();
            reference.clear();
            ASSERT_TRUE(set.empty());
        }
    }
}

// 3: never past the values kept inside; 9: crossing that boundary often; 200: mostly on the heap.
INSTANTIATE_TEST_SUITE_P(ValueRanges, NeighbourSetTest, ::testing::Values(3u, 9u, 200u));

}  // namespace
