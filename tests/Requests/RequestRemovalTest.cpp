// The request manager cutting and removing in a real server session: quality levels against the
// hit's level, a body cut in two ends the tick as two bodies, an emptied body goes.
#include <gtest/gtest.h>

#include "Requests/RequestTestSupport.h"
#include "VorlixCommon/Requests/RequestManager.h"
#include "VorlixCommon/Requests/SessionRequestServices.h"

using namespace requesttest;

namespace {

struct CutCase {
    const char* name;
    Uuid uuid;  // kWeakBlock has quality level 1, kBlock the default 3
    Vec3i size;
    std::uint8_t level;
    std::size_t bodiesAfter;
    std::int32_t cellsAfter;
};

class SessionCuts : public ::testing::TestWithParam<CutCase> {};

TEST_P(SessionCuts, FollowTheQualityLevelAndSplitWhatFallsApart)
{
    const CutCase& c = GetParam();
    RequestWorld w;
    ASSERT_TRUE(w.requests->handleBuildShape(RequestWorld::block(2, 0, {0, 0, 4}, c.size, c.uuid), kAlice));
    w.frame();
    ASSERT_EQ(w.bodies().size(), 1u);
    const auto body = w.bodies().at(0);
    const auto hit = body->getShape(0);

    RequestManager manager(std::make_shared<SessionRequestServices>());
    BlockRegionRequest request;
    request.bodyId = body->getId();
    request.childShapeId = hit->getId();
    request.regionMin = {1, 0, 4};
    request.regionMax = {2, 1, 5};
    request.level = c.level;
    request.shapeUuid = c.uuid;
    request.source = DestructionSource_Sledgehammer;
    request.direction = btVector3(0, 0, -1);
    manager.requestBlockRegion(request);
    manager.onGameTick(1);
    w.frame();

    const auto bodies = w.bodies();
    ASSERT_EQ(bodies.size(), c.bodiesAfter);
    std::int32_t cells = 0;
    for (const auto& b : bodies)
        cells += w.cellsOf(*b);
    EXPECT_EQ(cells, c.cellsAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SessionCuts,
    ::testing::Values(CutCase{"WeakChainSplits", kWeakBlock, {3, 1, 1}, 1, 2, 2},
                      CutCase{"StrongChainHolds", kBlock, {3, 1, 1}, 1, 1, 3},
                      CutCase{"StrongChainAtItsLevel", kBlock, {3, 1, 1}, 3, 2, 2},
                      CutCase{"EndCellLeavesOneBody", kWeakBlock, {2, 1, 1}, 1, 1, 1},
                      CutCase{"LevelZeroCutsNothing", kWeakBlock, {3, 1, 1}, 0, 1, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SessionRemoval, AnEmptiedBodyGoesAndAScriptRemovalForcesAPart)
{
    RequestWorld w;
    ASSERT_TRUE(w.requests->handleBuildShape(RequestWorld::block(2, 0, {0, 0, 4}, {1, 1, 1}, kBlock), kAlice));
    w.frame();
    const auto body = w.bodies().at(0);
    RequestManager manager(std::make_shared<SessionRequestServices>());
    ShapeDestructionRequest request;
    request.bodyId = body->getId();
    request.childShapeId = body->getShape(0)->getId();
    request.force = 1;
    manager.requestShapeDestruction(request);
    manager.onGameTick(1);
    EXPECT_TRUE(body->wantsDestruction());
    w.frame();
    EXPECT_TRUE(w.bodies().empty());
}

}  // namespace
