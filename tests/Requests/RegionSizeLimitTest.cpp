// Removal and paint regions span at most 16 cells on each axis, as the tools' rectangles do: a
// larger box from a client is refused with a log line and changes nothing.
#include <gtest/gtest.h>

#include "Requests/RequestTestSupport.h"

using namespace requesttest;

namespace {

TEST(RegionRequests, BoxesOverSixteenCellsOnAnAxisAreRefused)
{
    RequestWorld w;
    // 16 x 2 x 1 = 32 cells, long enough along x to hold the largest region allowed.
    ASSERT_TRUE(w.requests->handleBuildShape(RequestWorld::block(2, 0, {0, 0, 4}, {16, 2, 1}), kAlice));
    w.frame();
    const auto body = w.bodies().at(0);
    struct Case {
        const char* what;
        // The corners may come in either order; high is exclusive once they are sorted, so 0 to 16
        // covers 16 cells.
        Vec3i low, high;
        bool accepted;
        const char* logged;
    };
    // In the int32 row the span along x is 5632 + 2147483648 = 2147489280, which does not fit in
    // 32 bits. A 32-bit difference would turn negative and slip under the limit. The lowest value
    // is written as a subtraction because 2147483648 is not an int literal.
    const Case cases[] = {
        {"17 cells along x", {0, 0, 4}, {17, 1, 5}, false, "refused: region larger than 16 cells on an axis"},
        {"17 cells along z, corners swapped", {0, 0, 21}, {0, 1, 4}, false, "refused: region larger than 16 cells"},
        {"a box spanning the int32 range", {-2147483647 - 1, 0, 4}, {5632, 1, 5}, false, "refused: region"},
        {"16 cells", {0, 0, 4}, {16, 1, 5}, true, nullptr},
    };
    for (const Case& c : cases) {
        w.s.log.clear();
        PaintRecord paint;
        paint.targetType = 4;
        paint.bodyId = body->getId();
        paint.color = 0xFF00FF00u;
        paint.regionMin = {c.low.x, c.low.y, c.low.z};
        paint.regionMax = {c.high.x, c.high.y, c.high.z};
        EXPECT_EQ(w.requests->handlePaintShape(paint, kAlice), c.accepted) << c.what;
        if (c.logged) EXPECT_TRUE(w.s.log.contains(c.logged)) << c.what;
        else EXPECT_FALSE(w.s.log.contains("refused")) << c.what;
    }
    // The accepted paint recolours cells but removes none, so the count is still 32.
    EXPECT_EQ(w.cellsOf(*body), 32);
    for (const Case& c : cases) {
        // The accepted box is left for the end, since removing it here would spoil the count of
        // 32.
        if (c.accepted) continue;
        w.s.log.clear();
        RemoveRecord removal;
        removal.targetType = 4;
        removal.targetId = body->getId();
        removal.regionMin = {c.low.x, c.low.y, c.low.z};
        removal.regionMax = {c.high.x, c.high.y, c.high.z};
        EXPECT_FALSE(w.requests->handleRemoveShape(removal, kAlice)) << c.what;
        EXPECT_TRUE(w.s.log.contains(c.logged)) << c.what;
    }
    EXPECT_EQ(w.cellsOf(*body), 32);
    RemoveRecord removal;
    removal.targetType = 4;
    removal.targetId = body->getId();
    removal.regionMin = {0, 0, 4};
    removal.regionMax = {16, 1, 5};
    EXPECT_TRUE(w.requests->handleRemoveShape(removal, kAlice));
    w.frame();
    std::int32_t cells = 0;
    // The sum runs over the bodies present after the frame, so it holds even if the cut replaced
    // the body: 32 - 16 x 1 x 1 = 16.
    for (const auto& live : w.bodies()) cells += w.cellsOf(*live);
    EXPECT_EQ(cells, 16);
}

}  // namespace
