// The build grid's value functions and the block-face selection that removal and painting drag.
#include "Building/BuildingTestSupport.h"
#include "game/Building/BuildGrid.h"

namespace {

using namespace buildingtest;

// Equal magnitudes go to the lower axis, so a diagonal normal resolves the same way on each call.
TEST(BuildGrid, AxisPicksFollowTheLargestComponentWithTiesToTheLowerAxis)
{
    struct Case {
        btVector3 v;
        Vec3i expected;
    };
    // The zero vector and (-1, -1, -1) both expect +x, while (-0.5, 0.5, 0) expects -x. Code that
    // simply takes the sign of the largest component would fail the second case.
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}},          {{-1, -1, -1}, {1, 0, 0}},   {{-0.5f, 0.5f, 0}, {-1, 0, 0}},
        {{0.2f, -0.9f, 0.1f}, {0, -1, 0}}, {{0.1f, 0.2f, 0.95f}, {0, 0, 1}}, {{0, 0, -3}, {0, 0, -1}},
    };
    for (const Case& c : cases) EXPECT_EQ(closestAxisDirection(c.v), c.expected) << c.v.x() << " " << c.v.y() << " " << c.v.z();
    // Magnitudes are compared, not signed values: 2 and -2 tie and give axis 0, 3 and -3 tie and
    // give axis 1.
    EXPECT_EQ(dominantAxisIndex(Vec3i(2, -2, 1)), 0);
    EXPECT_EQ(dominantAxisIndex(Vec3i(1, 3, -3)), 1);
    EXPECT_EQ(dominantAxisIndex(Vec3i(1, -3, 4)), 2);
}

TEST(BuildGrid, TheAdjacentCellLiesJustOutsideTheHitFace)
{
    // Points are in metres and cells are 0.25 wide. A hit lies exactly on a cell boundary, so the
    // normal has to decide the side: z = 0.25 facing up gives cell 1, z = 0 facing down gives cell
    // -1. Flooring alone would return the hit cell itself for a negative normal.
    EXPECT_EQ(adjacentGridCell({0.1f, 0.1f, 0.25f}, {0, 0, 1}), Vec3i(0, 0, 1));
    EXPECT_EQ(adjacentGridCell({0.1f, 0.1f, 0.0f}, {0, 0, -1}), Vec3i(0, 0, -1));
    EXPECT_EQ(adjacentGridCell({-0.25f, 0.6f, 0.1f}, {-1, 0, 0}), Vec3i(-2, 2, 0));
    // Halves move away from zero on both sides; floor(x + 0.5) would turn -0.5 into 0.
    EXPECT_EQ(roundHalfAway(-0.5f), -1);
    EXPECT_EQ(roundHalfAway(0.5f), 1);
    EXPECT_EQ(roundHalfAway(-0.49f), 0);
}

TEST(BuildGrid, PartsLandAgainstTheFaceCoveringTheAimedCell)
{
    struct Case {
        const char* what;
        btVector3 normal, point;
        Vec3i size, zAxis, xAxis, expected;
    };
    const Case cases[] = {
        {"unit part on a top face", {0, 0, 1}, {0.1f, 0.1f, 0.25f}, {1, 1, 1}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}},
        {"unit part under a bottom face", {0, 0, -1}, {0.1f, 0.1f, 0}, {1, 1, 1}, {0, 0, 1}, {1, 0, 0}, {0, 0, -1}},
        {"even sizes centre on the nearest grid line", {0, 0, 1}, {0.3f, 0.3f, 0.25f}, {2, 2, 1}, {0, 0, 1}, {1, 0, 0},
         {0, 0, 1}},
        {"a tall part grows away from a top face", {0, 0, 1}, {0.1f, 0.1f, 0.25f}, {1, 1, 2}, {0, 0, 1}, {1, 0, 0},
         {0, 0, 1}},
        {"a tall part grows away from a bottom face", {0, 0, -1}, {0.1f, 0.1f, 0}, {1, 1, 2}, {0, 0, 1}, {1, 0, 0},
         {0, 0, -2}},
        // Turned upside down the box extends below its position: [1, 3) on z from position 3.
        {"an upside-down tall part", {0, 0, 1}, {0.1f, 0.1f, 0.25f}, {1, 1, 2}, {0, 0, -1}, {1, 0, 0}, {0, 1, 3}},
    };
    for (const Case& c : cases) {
        const CellBox box{c.size, CellFace::All};
        EXPECT_EQ(calculatePlacementPosition(c.normal, c.point, box, c.zAxis, c.xAxis), c.expected) << c.what;
    }
}

class BlockFaceSelectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        body = world.w.s.staticBody(registrytest::at(0, 0, 0), {{0, 0, 0}, {1, 0, 0}});
        // Attached after the blocks, so it is the body's last shape; the refusal test finds it by
        // that index.
        auto part = world.w.s.part({0, 1, 0}, {1, 1, 1});
        world.w.s.registry->attachShapeToBody(part, body, true);
        press = BuildingWorld::hit(PhysicsProxyType::Body, body->getId(), 0, btTransform::getIdentity(),
                                   {0.1f, 0.1f, 0.25f}, {0, 0, 1});
    }
    // Declared before the body pointer, so it is destroyed after that pointer is released.
    BuildingWorld world;
    std::shared_ptr<StaticBody> body;
    RaycastResult press;
    const btVector3 eye{0.1f, 0.1f, 2.0f};
};

TEST_F(BlockFaceSelectionTest, OnlyABlockOfALiveBodyBeginsASelection)
{
    BlockFaceSelection selection;
    RaycastResult onPart = press;
    onPart.extra = body->getShapeCount() - 1;
    EXPECT_FALSE(selection.begin(onPart));
    EXPECT_EQ(selection.bodyId, -1);
    RaycastResult ground = press;
    // The body id stays valid here; the target type alone must cause the refusal.
    ground.type = PhysicsProxyType::TerrainSurface;
    EXPECT_FALSE(selection.begin(ground));

    ASSERT_TRUE(selection.begin(press));
    EXPECT_EQ(selection.bodyId, body->getId());
    EXPECT_EQ(selection.active, 1u);
    EXPECT_EQ(selection.faceNormal, Vec3i(0, 0, 1));
    EXPECT_EQ(selection.startCell, Vec3i(0, 0, 0));
    EXPECT_EQ(selection.endCell, Vec3i(0, 0, 0));
}

TEST_F(BlockFaceSelectionTest, ADragSpansAtMostSixteenCellsEachWay)
{
    BlockFaceSelection selection;
    ASSERT_TRUE(selection.begin(press));
    const btTransform identity = btTransform::getIdentity();
    // x = 5.1 falls in cell 20 and is held at 15, which makes 16 cells with the start cell
    // counted. y = 0.6 falls in cell 2, within the limit.
    ASSERT_TRUE(selection.update(BuildingWorld::dragTo(press, eye, {0.1f + 20 * 0.25f, 0.1f + 2 * 0.25f, 0.25f}), identity));
    EXPECT_EQ(selection.endCell, Vec3i(15, 2, 0));
    EXPECT_EQ(selection.size(), Vec3i(16, 3, 1));
    // The span is measured from the start cell, not from the previous end, so y returns to 0 and x
    // is held at -15.
    ASSERT_TRUE(selection.update(BuildingWorld::dragTo(press, eye, {0.1f - 20 * 0.25f, 0.1f, 0.25f}), identity));
    EXPECT_EQ(selection.endCell, Vec3i(-15, 0, 0));
    EXPECT_EQ(selection.minimumCorner(), Vec3i(-15, 0, 0));

    // A ray that meets the face plane behind the eye changes nothing.
    RaycastResult away = BuildingWorld::dragTo(press, eye, {0.1f, 0.1f, 3.0f});
    // The eye is at z = 2 and the face plane at z = 0.25, so a ray towards z = 3 leads away from
    // it. The last accepted end cell has to survive the refusal.
    EXPECT_FALSE(selection.update(away, identity));
    EXPECT_EQ(selection.endCell, Vec3i(-15, 0, 0));
}

}  // namespace
