// The weld tool's grid placement and its requests as the server reads them, and the lift tool's
// aiming, rotation and place-lift request.
#include <gtest/gtest.h>

#include "Network/NetworkTestSupport.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/Physics/PhysicsQueries.h"
#include "VorlixCommon/Requests/ClientCommunication.h"
#include "game/Tools/LiftTool.h"
#include "game/Tools/WeldTool.h"

using nettest::reversedHex;
using nettest::toHex;

namespace {

std::string hex(const std::string& spaced) { return toHex(nettest::fromHex(spaced)); }

// Installs a fresh set of request queues for one test.
class RequestQueues {
public:
    RequestQueues() : m_previous(g_vorlixClient2ServerEvents) { g_vorlixClient2ServerEvents = &queues; }
    ~RequestQueues() { g_vorlixClient2ServerEvents = m_previous; }
    Client2ServerEvents queues;

private:
    Client2ServerEvents* m_previous;
};

Vec3i neg(const Vec3i& v) { return {-v.x, -v.y, -v.z}; }
Vec3i plus(const Vec3i& a, const Vec3i& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// Where the unit cell c lands: its corner moves by the placement, its size by the rotation, and
// the cell covered is the lower corner of the two.
Vec3i landing(const IntTransform& p, const Vec3i& c)
{
    const Vec3i corner = weldgrid::transformVec3i(p, c);
    const Vec3i size = mat4iRotateVector(p, {1, 1, 1});
    return {std::min(corner.x, corner.x + size.x), std::min(corner.y, corner.y + size.y),
            std::min(corner.z, corner.z + size.z)};
}

TEST(WeldPlacement, TheSourceFaceLandsAgainstTheTargetFaceForEveryPairOfFacesAndTurn)
{
    const Vec3i axes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const Vec3i sourceCell(2, -1, 3);
    const Vec3i targetCell(-4, 5, 7);
    for (const Vec3i& sourceNormal : axes) {
        for (const Vec3i& targetNormal : axes) {
            for (std::int32_t turns = 0; turns < 4; ++turns) {
                const IntTransform p = weldgrid::weldPlacement(sourceNormal, sourceCell, targetNormal, targetCell, turns);
                SCOPED_TRACE(::testing::Message() << sourceNormal << " onto " << targetNormal << " turns " << turns);
                // The picked cell goes in front of the target face, the source face looking back
                // at it: the cell beyond the source face is the target's own cell.
                EXPECT_EQ(landing(p, sourceCell), targetCell);
                EXPECT_EQ(mat4iRotateVector(p, sourceNormal), neg(targetNormal));
                EXPECT_EQ(landing(p, plus(sourceCell, sourceNormal)), plus(targetCell, neg(targetNormal)));
                // What the server reads back is the same rigid transform, exactly.
                float matrix[16];
                weldgrid::weldMatrixOf(p, matrix);
                IntTransform read;
                ASSERT_TRUE(ClientCommunication::gridTransformFromMatrix(matrix, read));
                EXPECT_EQ(read, p);
            }
        }
    }
}

TEST(WeldPlacement, TurnsAboutTheTargetNormalAndTurnCellsAsUnitCubes)
{
    // Source face +x, target face +x: a half turn about z, so x and y reverse and the cells of
    // a two-cell row keep their unit-cube footprint.
    const IntTransform half = weldgrid::weldPlacement({1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {5, 0, 0}, 0);
    EXPECT_EQ(landing(half, {0, 0, 0}), Vec3i(5, 0, 0));
    EXPECT_EQ(landing(half, {-1, 0, 0}), Vec3i(6, 0, 0));
    EXPECT_EQ(landing(half, {0, 1, 0}), Vec3i(5, -1, 0));
    EXPECT_EQ(weldgrid::transformVec3i(half, {0, 0, 0}), Vec3i(6, 1, 0)) << "the corner moves with the cube";
    // Facing faces need no turn; a quarter turn about the target normal then moves y onto -x.
    const IntTransform quarter = weldgrid::weldPlacement({0, 0, -1}, {0, 0, 0}, {0, 0, 1}, {0, 0, 1}, 1);
    EXPECT_EQ(landing(quarter, {0, 0, 0}), Vec3i(0, 0, 1));
    EXPECT_EQ(mat4iRotateVector(quarter, {0, 1, 0}), Vec3i(-1, 0, 0));
    EXPECT_EQ(landing(quarter, {0, 1, 0}), Vec3i(-1, 0, 1));
}

TEST(WeldRequests, TheWeldMessagesCarryIdsThenTheMatrixAsTheServerReadsIt)
{
    WeldRequest merge;
    merge.idA = 0x11;
    merge.idB = 0x22;
    BitStream m;
    writeWeld(m, ID_C_MERGE_BODIES, merge);
    EXPECT_EQ(toHex(m), hex("00000011 00000022"));

    WeldRequest weld;
    weld.idA = 7;
    weld.idB = 9;
    weld.jointId = 3;
    weldgrid::weldMatrixOf(mat4iTranslation({1, 2, 3}), weld.matrix);
    const std::string image = "0000803f 00000000 00000000 00000000 00000000 0000803f 00000000 00000000 "
                              "00000000 00000000 0000803f 00000000 0000803f 00000040 00004040 0000803f";
    BitStream shapes;
    writeWeld(shapes, ID_C_WELD_SHAPES, weld);
    EXPECT_EQ(toHex(shapes), hex("00000007 00000009 " + reversedHex(image)));
    BitStream joint;
    writeWeld(joint, ID_C_WELD_JOINT, weld);
    EXPECT_EQ(toHex(joint), hex("00000007 00000009 00000003 " + reversedHex(image)));
}

TEST(WeldTool, PressingOnNothingSendsNothingAndRotationTurnsOnlyWhileWelding)
{
    RequestQueues q;
    WeldTool tool;
    RaycastResult nothing;
    std::int32_t attack = 0;
    for (std::int32_t create : {1, 2, 3}) {
        EXPECT_FALSE(tool.onUse(attack, create, nothing, 0.016f));
        EXPECT_EQ(tool.state().phase, 0);
    }
    EXPECT_TRUE(tool.onToggle(false));
    EXPECT_EQ(tool.rotation(), 0) << "no turn outside a creation weld";
    EXPECT_TRUE(q.queues.m_mergeBodies.empty());
    EXPECT_TRUE(q.queues.m_weldShapes.empty());
    EXPECT_TRUE(q.queues.m_weldJoint.empty());
}

TEST(WeldTool, AStaleCollisionResultNeverCountsAsFree)
{
    WeldTool tool;
    tool.synchronize();
    tool.onWorldStep(0.016f);
    EXPECT_FALSE(tool.placementFree()) << "no test ran: the placement is not free";
}

TEST(LiftTool, AimedPointsRoundToCellsHalfAwayFromZero)
{
    struct Case {
        btVector3 point;
        Vec3i cell;
    };
    for (const Case& c : {Case{{1.13f, -0.13f, 0.2f}, {5, -1, 1}}, Case{{0.125f, -0.125f, 0.0f}, {1, -1, 0}},
                          Case{{-2.0f, 0.1f, 0.37f}, {-8, 0, 1}}}) {
        EXPECT_EQ(LiftTool::gridPositionOf(c.point), c.cell) << c.point.x() << " " << c.point.y() << " " << c.point.z();
    }
}

TEST(LiftTool, RotationWrapsBothWays)
{
    LiftTool tool;
    tool.initialize(nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(tool.onToggle(false));
    EXPECT_EQ(tool.state().rotation, 0);
    tool.onToggle(true);
    EXPECT_EQ(tool.state().rotation, 3);
}

TEST(LiftTool, APressOnFreeTerrainAsksForOneEmptyLiftAndAnAttackClearsEverything)
{
    RequestQueues q;
    LiftTool tool;
    tool.initialize(nullptr);
    RaycastResult terrain;
    terrain.valid = true;
    terrain.type = PhysicsProxyType::TerrainSurface;
    terrain.pointWorld = btVector3(1.13f, -0.13f, 0.2f);
    std::int32_t attack = 0, create = 0;
    EXPECT_FALSE(tool.onUse(attack, create, terrain, 0.016f));
    EXPECT_EQ(tool.state().placementState, 3);
    tool.synchronize();
    tool.onWorldStep(0.016f);
    tool.synchronize();
    ASSERT_EQ(tool.syncedState().placementResult, 1);
    tool.onToggle(false);
    tool.synchronize();

    create = 1;
    EXPECT_TRUE(tool.onUse(attack, create, terrain, 0.016f));
    ASSERT_EQ(q.queues.m_placeLift.size(), 1u);
    BitStream out;
    writeRecord(out, q.queues.m_placeLift.front());
    EXPECT_EQ(toHex(out), reversedHex("05000000 ffffffff 01000000 00000000 01000000 ffffffff 00000000 00000000 00000000"));

    attack = 1;
    create = 0;
    EXPECT_FALSE(tool.onUse(attack, create, terrain, 0.016f));
    EXPECT_EQ(tool.state().placementState, 0);
    EXPECT_TRUE(tool.state().carriedBodies.empty());
    EXPECT_TRUE(tool.state().highlightedBodies.empty());
}

TEST(LiftTool, NothingIsAskedWhileTheSpotIsUntested)
{
    RequestQueues q;
    LiftTool tool;
    tool.initialize(nullptr);
    RaycastResult terrain;
    terrain.valid = true;
    terrain.type = PhysicsProxyType::TerrainSurface;
    std::int32_t attack = 0, create = 1;
    tool.onUse(attack, create, terrain, 0.016f);
    EXPECT_TRUE(q.queues.m_placeLift.empty());
}

}  // namespace
