// The importer's count of cell boxes that share cells: volume overlaps count, touching does not,
// across bucket edges and for boxes too large for buckets, and never past the asked limit.
#include <gtest/gtest.h>

#include <vector>

#include "VorlixCommon/Creations/CellOverlapIndex.h"

namespace {

struct Box {
    Vec3i low;
    Vec3i high;
};

TEST(CellOverlapIndex, CountsEarlierBoxesSharingCells)
{
    struct Case {
        const char* what;
        std::vector<Box> earlier;
        Box added;
        std::size_t overlaps;
    };
    const std::vector<Case> cases = {
        {"the same cell", {{{0, 0, 0}, {1, 1, 1}}}, {{0, 0, 0}, {1, 1, 1}}, 1},
        {"face to face", {{{0, 0, 0}, {1, 1, 1}}}, {{1, 0, 0}, {2, 1, 1}}, 0},
        {"across a bucket edge below zero", {{{-9, -1, -1}, {-7, 0, 0}}}, {{-8, -1, -1}, {-6, 0, 0}}, 1},
        {"just past a negative bucket edge", {{{-9, 0, 0}, {-8, 1, 1}}}, {{-8, 0, 0}, {-7, 1, 1}}, 0},
        {"a long bar through many buckets", {{{0, 0, 0}, {1, 1, 1}}, {{40, 0, 0}, {41, 1, 1}}},
         {{-20, 0, 0}, {60, 1, 1}}, 2},
        {"a box too large for buckets against small ones",
         {{{100, 100, 100}, {101, 101, 101}}, {{-300, 5, 5}, {-299, 6, 6}}, {{0, 0, 500}, {1, 1, 501}}},
         {{-500, -500, -500}, {500, 500, 500}}, 2},
        {"a small box inside an earlier huge one", {{{-500, -500, -500}, {500, 500, 500}}, {{3, 3, 3}, {4, 4, 4}}},
         {{3, 3, 3}, {5, 5, 5}}, 2},
        {"an empty box", {{{0, 0, 0}, {4, 4, 4}}}, {{1, 1, 1}, {1, 2, 2}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CellOverlapIndex index;
        for (const Box& box : c.earlier) index.add(box.low, box.high, 1000);
        EXPECT_EQ(index.add(c.added.low, c.added.high, 1000), c.overlaps);
        EXPECT_FALSE(index.exhausted());
    }
}

TEST(CellOverlapIndex, APileStopsCountingAtTheLimit)
{
    // Boxes around the origin lie in eight buckets each.
    CellOverlapIndex index;
    for (int i = 0; i < 100; ++i) index.add({-1, -1, -1}, {1, 1, 1}, 1000);
    EXPECT_EQ(index.add({-1, -1, -1}, {1, 1, 1}, 7), 7u);
    EXPECT_EQ(index.add({-1, -1, -1}, {1, 1, 1}, 1000), 101u) << "each earlier box counted once";
}

}  // namespace
