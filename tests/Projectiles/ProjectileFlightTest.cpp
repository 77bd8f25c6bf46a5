// Flight through a real world: sweeps against bodies of blocks, hits, life time and what a hit
// does to the body it strikes.
#include <gtest/gtest.h>

#include "Projectiles/ProjectileTestSupport.h"
#include "VorlixCommon/Projectiles/ProjectileHitMath.h"

using namespace projectiletest;
using registrytest::at;

namespace {

// Cells of a wall one cell thick at grid x, spanning y and z (inclusive ranges).
std::vector<Vec3i> wallCells(int x, int yFrom, int yTo, int zFrom, int zTo)
{
    // Both ends of each range are included: -4..4 by 196..204 gives 9 * 9 = 81 cells. A cell is
    // 0.25 units wide, so grid x 18 puts the near face at 4.5.
    std::vector<Vec3i> cells;
    for (int z = zFrom; z <= zTo; ++z) {
        for (int y = yFrom; y <= yTo; ++y) cells.push_back({x, y, z});
    }
    return cells;
}

// Attaches one single-cell block per entry and returns the body with its own type, static or
// dynamic. Kind 1 is a block the pellet can break, kind 2 one it cannot.
template <typename Body>
std::shared_ptr<Body> buildWall(ProjectileWorld& world, std::shared_ptr<Body> body, const std::vector<Vec3i>& cells,
                                std::uint8_t kind = 1)
{
    for (const Vec3i& cell : cells) world.session.registry->attachShapeToBody(world.session.block(cell, {1, 1, 1}, kind), body, true);
    return body;
}

// Fires without visual starts, which affect drawing and not the flight. A positive offset delays
// the launch by that many ticks.
void fireAt(ProjectileWorld& world, const btVector3& from, const btVector3& velocity, std::int32_t tickOffset = 0)
{
    world.manager->fire("pellet", ProjectileOwnerKind_Player, 1, from, velocity, kNoPoint, kNoPoint, tickOffset);
}

TEST(ProjectilePath, TheBallisticPathFallsTenUnitsPerSecondSquared)
{
    // After one second the drop is half of 10 * 1 * 1, so z is -5 while x has moved by the full
    // 10.
    EXPECT_EQ(projectilePathPosition(btVector3(0, 0, 0), btVector3(10, 0, 0), 1.0f), btVector3(10, 0, -5));
    ProjectileInstance instance;
    // The spawn lies 16 ticks before the counter wraps and the current tick is 24. Unsigned
    // subtraction still gives 40 ticks, which is one second at 40 ticks per second.
    instance.spawnTick = 0xFFFFFFF0u;
    EXPECT_FLOAT_EQ(projectileFlightTime(instance, 40 - 16), 1.0f);
}

TEST(ProjectileFlight, AProjectileThatHitsNothingIsErasedFourHundredOneTicksAfterItsSpawn)
{
    ProjectileWorld world;
    world.session.runFrames(1);
    // High enough to meet nothing: in ten seconds of flight the projectile falls 500 units, to
    // about z = 4500.
    fireAt(world, btVector3(0, 0, 5000), btVector3(1, 0, 0));
    const std::uint32_t spawn = g_physicsTickState.tickNumber;
    while (g_physicsTickState.tickNumber < spawn + 400) world.runFrame();
    // Tick spawn + 400 is the last one it lives through; the step after it erases the projectile.
    EXPECT_EQ(world.manager->getCurrentWorld()->getInstanceCount(), 1u);
    world.runFrame();
    EXPECT_EQ(g_physicsTickState.tickNumber, spawn + 401);
    EXPECT_EQ(world.manager->getCurrentWorld()->getInstanceCount(), 0u);
    // Running out of life time is not a hit and makes no hit effect.
    EXPECT_TRUE(world.services->particles.empty());
}

// A wall of breakable blocks, 9 by 9 cells, reaching from y = -1 to 1.25 and from z = 49 to 51.25.
// A pellet fired along x from near y = 0 and z = 50 meets it well inside the edges.
class WallHit : public ::testing::Test {
protected:
    WallHit()
    {
        // A static wall whose face is at x = 4.5, around z = 50.
        wall = buildWall(world, world.session.registry->createStaticBody(at(0, 0, 0), 0), wallCells(18, -4, 4, 196, 204));
        world.session.runFrames(1);
    }
    // Declared before the wall pointer, so the fixture lets go of the wall before the world is
    // destroyed.
    ProjectileWorld world;
    std::shared_ptr<StaticBody> wall;
};

TEST_F(WallHit, AHitHalfWayThroughTheFourthTickHasAHitTimeOfPointZeroEightSevenFive)
{
    // The sphere (radius 0.125) touches the face at x = 4.375: 0.0875 s at 50 units per second.
    fireAt(world, btVector3(0, 0.125f, 50.1f), btVector3(50, 0, 0));
    // A tick lasts 0.025 s. Three ticks reach t = 0.075, short of the contact at 0.0875; the
    // fourth covers 0.075 to 0.1 and finds it.
    for (int i = 0; i < 3; ++i) world.runFrame();
    EXPECT_TRUE(world.services->particles.empty());
    world.runFrame();
    const auto instances = world.manager->getCurrentWorld()->copyInstances();
    // The projectile stays in the list for the step in which it hits, so its hit data can still be
    // read here.
    ASSERT_EQ(instances.size(), 1u);
    EXPECT_TRUE(instances[0].hasHit);
    EXPECT_NEAR(instances[0].hitTime, 0.0875f, 1e-4f);
    EXPECT_EQ(instances[0].hitKind, ProjectileHitKind_Shape);
    ASSERT_EQ(world.services->particles.size(), 1u);
    EXPECT_EQ(world.services->particles[0].name, "Pellet - Hit");
    // The collision box sits a hair inside the cells (its margin).
    EXPECT_NEAR(world.services->particles[0].position.x(), 4.5f, 0.01f);
    // Erased in the next step; the hit is not processed again.
    world.runFrame();
    EXPECT_EQ(world.manager->getCurrentWorld()->getInstanceCount(), 0u);
    EXPECT_EQ(world.services->particles.size(), 1u);
}

TEST_F(WallHit, AHitInTheFirstInstantOfTheSpawnTickIsProcessedOnce)
{
    // Fired from inside the sphere's reach of the face: the sweep hits at fraction 0, so the hit
    // time is 0.
    fireAt(world, btVector3(4.45f, 0.125f, 50.1f), btVector3(50, 0, 0));
    world.runFrame();
    auto instances = world.manager->getCurrentWorld()->copyInstances();
    ASSERT_EQ(instances.size(), 1u);
    ASSERT_TRUE(instances[0].hasHit);
    // Zero is a valid hit time, so hasHit and not the time has to tell whether there was a hit.
    ASSERT_EQ(instances[0].hitTime, 0.0f);
    // Several more steps, in case the same hit were processed again; the counts below must stay at
    // one.
    for (int i = 0; i < 5; ++i) world.runFrame();
    EXPECT_EQ(world.manager->getCurrentWorld()->getInstanceCount(), 0u);
    EXPECT_EQ(world.services->particles.size(), 1u);
    EXPECT_EQ(world.services->blockRequests.size(), 1u);
}

TEST_F(WallHit, ATickOffsetHoldsTheProjectileBackThenItFliesAsIfLaunchedThen)
{
    fireAt(world, btVector3(0, 0.125f, 50.1f), btVector3(50, 0, 0), 10);
    // Ten ticks of waiting and three of flight pass without a hit. The fourteenth frame is the
    // fourth tick of flight, the same one as without an offset.
    for (int i = 0; i < 13; ++i) world.runFrame();
    EXPECT_TRUE(world.services->particles.empty());
    world.runFrame();
    EXPECT_EQ(world.services->particles.size(), 1u);
}

TEST_F(WallHit, TheServerQueuesTheCellThatWasHitWithItsMaterialsSoundsAndEffect)
{
    fireAt(world, btVector3(0, 0.125f, 50.1f), btVector3(50, 0, 0));
    for (int i = 0; i < 4; ++i) world.runFrame();
    ASSERT_EQ(world.services->blockRequests.size(), 1u);
    const BlockDestructionRequest& request = world.services->blockRequests[0];
    EXPECT_EQ(request.bodyId, wall->getId());
    // The maximum is exclusive, so this region is one single cell. The pellet has dropped about
    // 0.04 by the time of the hit, to z = 50.06, which lies in cell 200 (50.0 to 50.25).
    EXPECT_EQ(request.regionMin, (Vec3i{18, 0, 200}));
    EXPECT_EQ(request.regionMax, (Vec3i{19, 1, 201}));
    EXPECT_EQ(request.level, 1);
    EXPECT_EQ(request.force, 0);
    EXPECT_EQ(request.source, 1);
    EXPECT_EQ(request.shapeUuid, kBreakableBlock);
    // The position is the centre of the cell, 18.5 * 0.25 = 4.625, not the point of contact at
    // 4.5.
    EXPECT_NEAR(request.position.x(), 4.625f, 1e-4f);
    EXPECT_NEAR(request.position.z(), 50.125f, 1e-4f);
    // The flight direction, not the hit normal.
    EXPECT_NEAR(request.direction.x(), 1.0f, 1e-3f);  // bent a little by gravity
    EXPECT_TRUE(world.services->shapeRequests.empty());

    // The projectile's own hit sound carries its audio mass as "Size" (7680 / 76800).
    // The wood block's destroy sound follows, flagged.
    ASSERT_EQ(world.services->sounds.size(), 2u);
    EXPECT_EQ(world.services->sounds[0].name, "Collision - HitPlastic");
    EXPECT_EQ(world.services->sounds[0].flag, false);
    EXPECT_NEAR(world.services->sounds[0].parameters.at("Size"), 0.1f, 1e-6f);
    // Gravity adds about 0.9 units per second downwards by then, which changes the speed by less
    // than 0.01.
    EXPECT_NEAR(world.services->sounds[0].parameters.at("Velocity"), 50.0f, 0.2f);
    EXPECT_EQ(world.services->sounds[1].name, "Collision - DestroyWood");
    EXPECT_EQ(world.services->sounds[1].flag, true);
    // The block's material chooses the effect, which carries the block's colour.
    ASSERT_EQ(world.services->effects.size(), 1u);
    EXPECT_EQ(world.services->effects[0].name, "Projectile - HitWood");
    EXPECT_FLOAT_EQ(world.services->effects[0].parameters.at("Material").value, 2.0f);
    EXPECT_TRUE(world.services->effects[0].parameters.at("Color").isColor);
    EXPECT_EQ(world.services->effects[0].parameters.at("Color").color, 0xFFFFFFFFu);

    // Without an audio device nothing is played; the rest happens all the same.
    world.services->audio = false;
    // The sounds of the first shot are removed, so the check below sees the second shot alone. The
    // block requests are not cleared and therefore count both.
    world.services->sounds.clear();
    fireAt(world, btVector3(0, 0.125f, 50.1f), btVector3(50, 0, 0));
    // The service records the first request without carrying it out, so the wall still stands and
    // the second shot hits it after the same four ticks.
    for (int i = 0; i < 4; ++i) world.runFrame();
    EXPECT_TRUE(world.services->sounds.empty());
    EXPECT_EQ(world.services->blockRequests.size(), 2u);
}

TEST_F(WallHit, AClientMakesTheSameEffectsButAsksForNoDestruction)
{
    fireAt(world, btVector3(0, 0.125f, 50.1f), btVector3(50, 0, 0));
    NetObjManager* server = g_vorlixNetObjManager;
    // Without this global pointer the process counts as a client. The shot is fired before the
    // switch, so just its flight and its hit run on the client side.
    g_vorlixNetObjManager = nullptr;
    for (int i = 0; i < 4; ++i) {
        world.session.runFrames(1);
        world.manager->update(0);
    }
    // Put back before the fixture is torn down, so the session ends in the state it was set up in.
    g_vorlixNetObjManager = server;
    EXPECT_EQ(world.services->particles.size(), 1u);
    EXPECT_EQ(world.services->effects.size(), 1u);
    EXPECT_TRUE(world.services->blockRequests.empty());
}

TEST(ProjectileHits, ABlockTheProjectileMayNotBreakIsLeftAlone)
{
    ProjectileWorld world;
    buildWall(world, world.session.registry->createStaticBody(at(0, 0, 0), 0), wallCells(18, -4, 4, 196, 204), 2);
    world.session.runFrames(1);
    fireAt(world, btVector3(0, 0.125f, 50.1f), btVector3(50, 0, 0));
    for (int i = 0; i < 4; ++i) world.runFrame();
    // The particle shows that the wall was hit, so the empty request list below does not come from
    // a miss.
    EXPECT_EQ(world.services->particles.size(), 1u);
    EXPECT_TRUE(world.services->blockRequests.empty());
}

TEST(ProjectileHits, APartIsQueuedAsAWholeShape)
{
    ProjectileWorld world;
    auto body = world.session.registry->createStaticBody(at(0, 0, 0), 0);
    // The part covers y from -0.5 to 0.5 and z from 49.5 to 50.5, with its face at x = 4.5 like
    // the block walls, so the same shot hits it on the fourth tick.
    auto part = world.session.part({18, -2, 198}, {1, 4, 4});
    world.session.registry->attachShapeToBody(part, body, true);
    world.session.runFrames(1);
    fireAt(world, btVector3(0, 0.125f, 50.1f), btVector3(50, 0, 0));
    for (int i = 0; i < 4; ++i) world.runFrame();
    ASSERT_EQ(world.services->shapeRequests.size(), 1u);
    const ShapeDestructionRequest& request = world.services->shapeRequests[0];
    EXPECT_EQ(request.bodyId, body->getId());
    // A part has no cell to pick, so the request names the shape by its id.
    EXPECT_EQ(request.childShapeId, part->getId());
    EXPECT_EQ(request.level, 1);
    EXPECT_EQ(request.source, 1);
    // This is the point of contact on the face, where a block request gives the centre of the
    // cell.
    EXPECT_NEAR(request.position.x(), 4.5f, 0.01f);
    EXPECT_TRUE(world.services->blockRequests.empty());
}

TEST(ProjectileHits, AShotAtABlockWallPushesTheBodyAndQueuesItsDestruction)
{
    ProjectileWorld world;
    // A dynamic wall a unit thick standing on the ground, its face at x = 5.
    auto wall = buildWall(world, world.session.registry->createDynamicBody(at(5, 0, 0), 0), [] {
        std::vector<Vec3i> cells;
        // Four layers of 5 by 6 cells make 120 blocks, 1 unit thick and 1.5 high.
        for (int x = 0; x < 4; ++x) {
            for (const Vec3i& cell : wallCells(x, -2, 2, 0, 5)) cells.push_back(cell);
        }
        return cells;
    }());
    // One second for the wall to come to rest, so that its own settling is not taken for the push
    // of the shot.
    world.session.runFrames(40);
    fireAt(world, btVector3(0, 0.125f, 1.0f), btVector3(50, 0, 0));
    // Contact is at x = 5 - 0.125 = 4.875, which takes 0.0975 s and so falls into the fourth tick.
    for (int i = 0; i < 3; ++i) world.runFrame();
    EXPECT_TRUE(world.services->blockRequests.empty());
    // Taken before the step with the hit, so the difference at the end covers the push however it
    // is spread over the next steps.
    const float before = wall->getBodyProxy()->getRigidBody()->getLinearVelocity().x();
    world.runFrame();
    ASSERT_EQ(world.services->blockRequests.size(), 1u);
    EXPECT_EQ(world.services->blockRequests[0].bodyId, wall->getId());
    // The cell is counted in the body's own grid, whose origin lies at x = 5, so the struck face
    // belongs to x cell 0. A height of about 0.95 is cell 3 (0.75 to 1.0).
    EXPECT_EQ(world.services->blockRequests[0].regionMin, (Vec3i{0, 0, 3}));
    // The push is applied with the next physics step: mass 2 * 50 units per second on about
    // 940 mass units.
    world.session.runFrames(1);
    // The estimate is 100 / 940, about 0.11 units per second; half of that is asked for, which
    // leaves room for friction on the ground.
    EXPECT_GT(wall->getBodyProxy()->getRigidBody()->getLinearVelocity().x() - before, 0.05f);
}

TEST(ProjectileHits, AShapeFiredProjectileStartsInTheShapesFrameAndLeavesItUnhit)
{
    // Fired by a lone block from its own centre: the sweep leaves the firing block without
    // hitting it and flies on.
    ProjectileWorld world;
    // A single block of the unbreakable kind. Its centre is at (0.125, 0.125, 50.125), the launch
    // point expected below.
    auto body = buildWall(world, world.session.registry->createStaticBody(at(0, 0, 0), 0), {{0, 0, 200}}, 2);
    world.session.runFrames(1);
    const std::int32_t shapeId = body->getShape(0)->getId();
    // For a shape owner the owner id is the shape's id and the position is relative to the shape,
    // so all zeros mean its centre.
    world.manager->fire("pellet", ProjectileOwnerKind_Shape, static_cast<std::uint32_t>(shapeId), btVector3(0, 0, 0),
                        btVector3(50, 0, 0), kNoPoint, kNoPoint, 0);
    for (int i = 0; i < 3; ++i) world.runFrame();
    EXPECT_TRUE(world.services->particles.empty());
    const auto instances = world.manager->getCurrentWorld()->copyInstances();
    ASSERT_EQ(instances.size(), 1u);
    // Turned into world values at the first tick: the shape's centre.
    EXPECT_NEAR(instances[0].position.x(), 0.125f, 1e-4f);
    // The stored position remains the launch point: after three ticks at 50 units per second the
    // pellet itself is far from x = 0.125. The path is computed from this point and the flight
    // time.
    EXPECT_NEAR(instances[0].position.z(), 50.125f, 1e-4f);
}

// The normal points out of the struck surface, so in a head-on hit it is opposite to the travel
// direction.
struct PushCase {
    const char* what;
    btVector3 normal;
    btVector3 travel;
    float friction;
    btVector3 expected;
};

class ProjectilePushTest : public ::testing::TestWithParam<PushCase> {};

TEST_P(ProjectilePushTest, ThePushFollowsTheSurfaceAndTheFriction)
{
    const btVector3 push = projectileHitPush(GetParam().normal, GetParam().travel, GetParam().friction);
    EXPECT_NEAR(push.x(), GetParam().expected.x(), 1e-3f) << GetParam().what;
    EXPECT_NEAR(push.y(), GetParam().expected.y(), 1e-3f) << GetParam().what;
    EXPECT_NEAR(push.z(), GetParam().expected.z(), 1e-3f) << GetParam().what;
}

// The part of the travel that goes into the surface is passed on in full, whatever the friction.
// The part along the surface is scaled by the friction: a grazing hit with 0.25 gives 0.25. A push
// straight down onto a top face is dropped, while one upward from below is kept.
INSTANTIATE_TEST_SUITE_P(
    Hits, ProjectilePushTest,
    ::testing::Values(PushCase{"head-on, any friction", {-1, 0, 0}, {1, 0, 0}, 0.9f, {1, 0, 0}},
                      PushCase{"head-on without friction", {-1, 0, 0}, {1, 0, 0}, 0.0f, {1, 0, 0}},
                      PushCase{"grazing", {0, -1, 0}, {1, 0, 0}, 0.25f, {0.25f, 0, 0}},
                      PushCase{"straight down onto the top", {0, 0, 1}, {0, 0, -1}, 0.5f, {0, 0, 0}},
                      PushCase{"upward from below", {0, 0, -1}, {0, 0, 1}, 0.5f, {0, 0, 1}}));

TEST(ProjectileHitCell, AHitLandsHalfACellBackAlongTheNormal)
{
    struct Case {
        btTransform frame;
        btVector3 point, normal;
        Vec3i cell;
        btVector3 position;
    };
    const btTransform turned(btQuaternion(btVector3(0, 0, 1), SIMD_HALF_PI), btVector3(10, 0, 0));
    const std::vector<Case> cases{
        {btTransform::getIdentity(), {0.25f, 0.1f, 0.1f}, {1, 0, 0}, {0, 0, 0}, {0.125f, 0.125f, 0.125f}},
        {btTransform::getIdentity(), {0.0f, 0.1f, 0.1f}, {-1, 0, 0}, {0, 0, 0}, {0.125f, 0.125f, 0.125f}},
        {btTransform::getIdentity(), {0.1f, 0.1f, -0.5f}, {0, 0, -1}, {0, 0, -2}, {0.125f, 0.125f, -0.375f}},
        // Body turned a quarter about z at x = 10: world +y is the body's -x.
        {turned, {10.1f, 0.0f, 0.1f}, {0, -1, 0}, {0, -1, 0}, {10.375f, 0.125f, 0.125f}},
    };
    for (const Case& c : cases) {
        Vec3i cell;
        btVector3 position;
        projectileHitCell(c.frame, c.point, c.normal, cell, position);
        EXPECT_EQ(cell, c.cell);
        EXPECT_NEAR(position.distance(c.position), 0.0f, 1e-4f);
    }
}

}  // namespace
