// The build preview: its states, rotations, drags, placement rules, collision test and the build
// request it queues (and that the server takes).
#include "Building/BuildingTestSupport.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"
#include "VorlixCommon/renderer/CreationBatches.h"
#include "VorlixCommon/renderer/Visualization.h"
#include "game/Building/Construction.h"
#include "game/Session/GameInstance.h"

namespace {

using namespace buildingtest;

constexpr float kFrame = 0.01f;
const btVector3 kUp(0, 0, 1);

// The preview's batches as the renderer's batch manager takes them: the instances handed over.
class TintedShapes final : public CreationBatches {
public:
    void setVisible(bool visible) override { shown = visible; }
    void addShapeGridData(std::uint32_t, bool, const std::shared_ptr<ShapeGridData>&) override {}
    void removeShapeGridData(std::uint32_t) override {}
    void addGraphicsProxy(std::uint32_t id, std::uint32_t, const CreationInstance& instance) override
    {
        added.emplace_back(id, instance.shape);
    }
    void removeShape(std::uint32_t) override {}
    void setPoseWeight(std::uint32_t, std::uint32_t, float) override {}
    void setUvFrame(std::uint32_t, std::uint32_t) override {}
    void update() override {}

    std::vector<std::pair<std::uint32_t, Uuid>> added;
    bool shown = false;
};

class ConstructionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        body = world.w.s.staticBody(registrytest::at(0, 0, 0), {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
        world.w.frame();
        build.setEventCallback(world.recordEvents());
        select(kBlock);
        onTop = topOf(0);
    }
    void select(const Uuid& uuid)
    {
        ItemData item;
        item.uuid = uuid;
        build.setSelectedItem(item);
    }
    // The top face of the body's row (its blocks merge into the first shape) over cell x.
    RaycastResult topOf(std::int32_t x) const
    {
        const btVector3 point(x * 0.25f + 0.1f, 0.1f, 0.25f);
        return BuildingWorld::hit(PhysicsProxyType::Body, body->getId(), 0, btTransform::getIdentity(), point, kUp);
    }
    // One frame as the player and the client world run it.
    bool frame(std::int32_t create, const RaycastResult& ray)
    {
        const bool sent = build.update(create, ray, kFrame);
        build.onPhysicsStep();
        build.synchronize();
        build.preRender();
        return sent;
    }
    RaycastResult dragTo(const btVector3& target) const { return BuildingWorld::dragTo(onTop, eye, target); }
    Vec3i candidateSize() const { return build.getBuilderVars().m_newShape_l->getCellBox().size; }

    BuildingWorld world;
    std::shared_ptr<StaticBody> body;
    Construction build;
    RaycastResult onTop;
    const btVector3 eye{0.1f, 0.1f, 2.0f};
};

TEST_F(ConstructionTest, AClickOnAFaceBuildsTheBlockThereThroughTheServer)
{
    frame(0, onTop);
    frame(1, onTop);
    EXPECT_EQ(build.getState(), Construction::Dragging);
    EXPECT_EQ(build.getSyncedBuilderVars().placementState, Construction::Free);
    EXPECT_TRUE(build.getSyncedBuilderVars().touchingShapes.count(body->getShape(0)));
    EXPECT_TRUE(frame(3, onTop));
    EXPECT_EQ(build.getState(), Construction::Idle);
    EXPECT_EQ(world.raised, std::vector<int>{1});

    // 146: the id byte, then the 88-byte record reversed as a whole.
    std::vector<std::uint8_t> expected = {146};
    for (std::int32_t v : {1, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0}) appendBigEndian(expected, v);
    expected.insert(expected.end(), {0, 0, 0});  // padding
    for (int i = Uuid::kSize - 1; i >= 0; --i) expected.push_back(kBlock.data()[i]);
    expected.push_back(4);
    appendBigEndian(expected, body->getShape(0)->getId());
    appendBigEndian(expected, body->getId());
    const auto messages = world.drain();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], expected);

    BitStream in(messages[0].data(), messages[0].size());
    std::uint8_t id = 0;
    BuildRecord record;
    ASSERT_TRUE(in.read(id) && readRecord(in, record));
    EXPECT_TRUE(world.w.requests->handleBuildShape(record, kAlice)) << world.w.s.log.dump();
    EXPECT_EQ(world.w.cellsOf(*body), 5);
}

TEST_F(ConstructionTest, APressOnNothingStaysIdleAndABlockedReleaseSendsNothing)
{
    RaycastResult nothing;
    frame(1, nothing);
    EXPECT_EQ(build.getState(), Construction::Idle);
    EXPECT_EQ(build.getPlacementValid(), 0u);

    frame(1, onTop);
    ASSERT_EQ(build.getState(), Construction::Dragging);
    // While dragging the target stays the one pressed on, whatever face the ray crosses.
    RaycastResult side = BuildingWorld::hit(PhysicsProxyType::Body, body->getId(), 0, btTransform::getIdentity(),
                                            {1.0f, 0.1f, 0.1f}, {1, 0, 0});
    frame(2, side);
    EXPECT_EQ(build.getNormalLocal(), Vec3i(0, 0, 1));
    // Looking up, away from the drag plane: blocked, and the release sends nothing.
    frame(2, dragTo({0.1f, 0.1f, 4.0f}));
    EXPECT_EQ(build.getState(), Construction::Blocked);
    // Released while blocked (over a usable face again): idle, nothing sent.
    EXPECT_FALSE(frame(3, onTop));
    EXPECT_EQ(build.getState(), Construction::Idle);
    EXPECT_TRUE(world.events.m_build.empty());
    EXPECT_TRUE(world.raised.empty());
}

TEST_F(ConstructionTest, APlacementThatCollidesIsShownBlockedAndNeverSent)
{
    // Another structure stands in the cell above the aimed block.
    world.w.s.staticBody(registrytest::at(0, 0, 0.25f), {{0, 0, 0}});
    world.w.frame();
    frame(0, onTop);
    frame(1, onTop);
    frame(2, onTop);
    EXPECT_EQ(build.getSyncedBuilderVars().placementState, Construction::Colliding);
    EXPECT_FALSE(frame(3, onTop));
    EXPECT_TRUE(world.events.m_build.empty());

    // Beside it the same block is free.
    frame(0, topOf(2));
    frame(1, topOf(2));
    EXPECT_EQ(build.getSyncedBuilderVars().placementState, Construction::Free);
    EXPECT_TRUE(frame(3, topOf(2)));

    // A quick click whose press frame meets the blocked cell while the free one is shown: the free
    // result was found for the other cell, and nothing is sent.
    world.events.m_build.clear();
    frame(0, topOf(2));
    frame(0, topOf(2));
    ASSERT_EQ(build.getSyncedBuilderVars().placementState, Construction::Free);
    frame(1, onTop);
    EXPECT_FALSE(frame(3, onTop));
    EXPECT_FALSE(frame(0, onTop));
    EXPECT_EQ(build.getState(), Construction::Idle);
    EXPECT_TRUE(world.events.m_build.empty());
}

TEST_F(ConstructionTest, RotationsWrapAroundTwentyFour)
{
    build.rotatePrevious();
    EXPECT_EQ(build.getRotationIndex(), 23);
    build.rotateNext();
    EXPECT_EQ(build.getRotationIndex(), 0);
    for (int i = 0; i < 25; ++i) build.rotateNext();
    EXPECT_EQ(build.getRotationIndex(), 1);
    EXPECT_EQ(world.audio.count("GUI Shape rotate", "playOneShot"), 27u);
}

TEST_F(ConstructionTest, ADragGrowsTheBlockToSixteenCellsAtMost)
{
    frame(0, onTop);
    frame(1, onTop);
    frame(2, dragTo({0.1f + 20 * 0.25f, 0.1f, 0.25f}));
    EXPECT_EQ(candidateSize(), Vec3i(16, 1, 1));
    EXPECT_EQ(build.getBuilderVars().position, Vec3i(0, 0, 1));
    EXPECT_EQ(build.getRequiredCount(), 16);
    // Backwards the block's position moves by the negative extent.
    frame(2, dragTo({0.1f - 20 * 0.25f, 0.1f, 0.25f}));
    EXPECT_EQ(candidateSize(), Vec3i(16, 1, 1));
    EXPECT_EQ(build.getBuilderVars().position, Vec3i(-15, 0, 1));
    EXPECT_EQ(build.getAdjacentCell(), Vec3i(0, 0, 1));

    // The resize sound starts while dragging, with the cell count over 225.
    const auto sizes = world.audio.calls("Construction - Resize", "setParameter");
    ASSERT_FALSE(sizes.empty());
    EXPECT_FLOAT_EQ(sizes.back().value, 16 * 0.0044444446f);
    EXPECT_GE(world.audio.count("Construction - Resize", "start"), 1u);
    // The release waits for the collision test of the block the last drag made, then sends it.
    frame(3, dragTo({0.1f - 20 * 0.25f, 0.1f, 0.25f}));
    EXPECT_TRUE(world.events.m_build.empty());
    frame(0, dragTo({0.1f - 20 * 0.25f, 0.1f, 0.25f}));
    ASSERT_EQ(world.events.m_build.size(), 1u);
    EXPECT_EQ(world.events.m_build.front().blockSize, (GridVec3{16, 1, 1}));
    EXPECT_EQ(world.events.m_build.front().position, (GridVec3{-15, 0, 1}));
}

TEST_F(ConstructionTest, ABlockGrownWhereItCannotAttachKeepsTheAxesThatStillDo)
{
    // A block of the body stands two cells along y over the aimed one: the full drag overlaps it.
    world.w.s.registry->attachShapeToBody(world.w.s.block({0, 2, 1}), body, true);
    frame(0, onTop);
    frame(1, onTop);
    frame(2, dragTo({0.1f + 5 * 0.25f, 0.1f + 2 * 0.25f, 0.25f}));
    EXPECT_EQ(candidateSize(), Vec3i(6, 1, 1));
    EXPECT_EQ(build.getBuilderVars().position, Vec3i(0, 0, 1));
    EXPECT_EQ(build.getPlacementValid(), 1u);
}

TEST_F(ConstructionTest, InTheItemModeABlockNeedsAnItemPerCell)
{
    const EGameMode mode = g_eGameMode;
    g_eGameMode = static_cast<EGameMode>(Construction::kItemConsumingGameMode);
    std::int32_t held = 3;
    build.setInventoryCount([&] { return held; });
    frame(0, onTop);
    frame(1, onTop);
    frame(2, dragTo({0.35f, 0.35f, 0.25f}));  // 2 x 2 x 1
    ASSERT_EQ(candidateSize(), Vec3i(2, 2, 1));
    frame(2, dragTo({0.35f, 0.35f, 0.25f}));
    EXPECT_EQ(build.testCollision(), Construction::Colliding);
    held = 4;
    frame(2, dragTo({0.35f, 0.35f, 0.25f}));
    EXPECT_EQ(build.testCollision(), Construction::Free);
    g_eGameMode = EGameMode::Creative;
    held = 0;
    frame(2, dragTo({0.35f, 0.35f, 0.25f}));
    EXPECT_EQ(build.testCollision(), Construction::Free);
    g_eGameMode = mode;
}

TEST_F(ConstructionTest, PlacementRulesForGroundLiftsAndFaceMountedParts)
{
    auto lift = world.w.s.registry->createLift(kAlice, btVector3(4, 0, 0), 0);
    auto carrying = world.w.s.registry->createLift(kAlice, btVector3(8, 0, 0), 0);
    carrying->addBody(world.w.s.registry->createStaticBody(registrytest::at(8, 0, 1), 0));
    const btTransform world0 = btTransform::getIdentity();
    auto ground = [&](const btVector3& point, const btVector3& normal) {
        return BuildingWorld::hit(PhysicsProxyType::TerrainSurface, 0, -1, world0, point, normal);
    };
    auto onLift = [&](std::int32_t id, std::int32_t part, const btVector3& normal) {
        return BuildingWorld::hit(PhysicsProxyType::Lift, id, part, world0, {4.1f, 0.1f, 0.5f}, normal);
    };
    RaycastResult behind = ground({0.1f, 0.1f, 0}, kUp);
    behind.directionWorld = -behind.directionWorld;  // the ground plane lies behind the eye

    struct Case {
        const char* what;
        Uuid item;
        RaycastResult ray;
        bool placed;
    };
    const Case cases[] = {
        {"a part on the ground", kButton, ground({0.1f, 0.1f, 0}, kUp), true},
        {"a face-mounted part on the ground", kBearing, ground({0.1f, 0.1f, 0}, kUp), false},
        {"a block on the ground", kBlock, ground({0.1f, 0.1f, 0}, kUp), true},
        {"the ground behind the eye", kButton, behind, false},
        {"the top of an empty lift", kButton, onLift(lift->getId(), 1, kUp), true},
        {"the side of a lift", kButton, onLift(lift->getId(), 1, {1, 0, 0}), false},
        {"a lift that carries something", kButton, onLift(carrying->getId(), 1, kUp), false},
        {"a lift part that takes nothing", kBlock, onLift(lift->getId(), 0, kUp), true},
    };
    for (const Case& c : cases) {
        select(c.item);
        frame(0, c.ray);
        EXPECT_EQ(build.getPlacementValid() == 1, c.placed) << c.what;
    }
    // The last case is placed but never tested nor sent: the target is not usable.
    EXPECT_EQ(build.getSyncedBuilderVars().placementState, Construction::NotTested);

    // A part on the ground is placed from a point just inside the surface.
    select(kButton);
    frame(0, ground({0.1f, 0.1f, 0}, kUp));
    EXPECT_EQ(build.getBuilderVars().position, Vec3i(0, 0, 0));
    EXPECT_EQ(build.getAdjacentCell(), Vec3i(0, 0, 0));
}

TEST_F(ConstructionTest, APartMovedByTheAttachSearchIsShownWhereItIsBuilt)
{
    // A block of the body sits where the two-cell part would first land.
    world.w.s.registry->attachShapeToBody(world.w.s.block({1, 0, 1}), body, true);
    select(kLongPart);
    const RaycastResult nearEdge = BuildingWorld::hit(PhysicsProxyType::Body, body->getId(), 0,
                                                      btTransform::getIdentity(), {0.2f, 0.1f, 0.25f}, kUp);
    frame(0, nearEdge);
    ASSERT_EQ(build.getPlacementValid(), 1u);
    EXPECT_EQ(build.getBuilderVars().position, Vec3i(-1, 0, 1));
    const btVector3 centre = build.getBuilderVars().shapeTransform.getOrigin();
    EXPECT_NEAR(centre.x(), 0.0f, 1e-5f);
    EXPECT_NEAR(centre.y(), 0.125f, 1e-5f);
    EXPECT_NEAR(centre.z(), 0.375f, 1e-5f);
}

TEST_F(ConstructionTest, TheBuildRequestNamesTheOneJointAtTheAimedCellAndNoneWhenThereAreSeveral)
{
    const std::shared_ptr<ChildShape> host = body->getShape(0);
    auto mount = [&](const Vec3i& cell) {
        auto joint = world.w.s.registry->createRotationalJoint(kBearing, 0xFFFFFFFFu);
        joint->setAttachmentA(cell, {0, 0, 1}, {1, 0, 0}, host);
        host->addJoint(cell, joint);
        return joint;
    };
    const auto bearing = mount({0, 0, 1});
    frame(0, onTop);
    ASSERT_EQ(build.getPlacementValid(), 1u);
    ASSERT_TRUE(build.sendBuildRequest());
    ASSERT_EQ(world.events.m_build.size(), 1u);
    EXPECT_EQ(world.events.m_build.front().targetType, 7);
    EXPECT_EQ(world.events.m_build.front().targetId, bearing->getId());
    EXPECT_EQ(world.raised, std::vector<int>{2});

    // A shape on a plain face names no joint.
    world.events.m_build.clear();
    frame(0, topOf(2));
    ASSERT_TRUE(build.sendBuildRequest());
    EXPECT_EQ(world.events.m_build.front().targetType, 4);

    // Two joints at one cell cannot be told apart: an error, and nothing is sent.
    world.events.m_build.clear();
    mount({0, 0, 1});
    frame(0, onTop);
    EXPECT_FALSE(build.sendBuildRequest());
    EXPECT_TRUE(world.events.m_build.empty());
    EXPECT_TRUE(world.w.s.log.contains("2 joints at the aimed cell"));
}

TEST_F(ConstructionTest, AFreeJointTakesABuildOnlyOnTheFaceAlongItsAxis)
{
    const std::shared_ptr<ChildShape> host = body->getShape(0);
    auto joint = world.w.s.registry->createRotationalJoint(kBearing, 0xFFFFFFFFu);
    joint->setAttachmentA({0, 0, 1}, {0, 0, 1}, {1, 0, 0}, host);
    host->addJoint({0, 0, 1}, joint);
    auto onJoint = [&](const btVector3& normal) {
        return BuildingWorld::hit(PhysicsProxyType::Joint, joint->getId(), -1, btTransform::getIdentity(),
                                  {0.1f, 0.1f, 0.5f}, normal);
    };
    frame(0, onJoint(kUp));
    EXPECT_EQ(build.getBuilderVars().kind, 7);
    EXPECT_EQ(build.getBuilderVars().targetId, body->getId());
    EXPECT_EQ(build.getBuilderVars().jointId, joint->getId());
    frame(0, onJoint({1, 0, 0}));
    EXPECT_EQ(build.getBuilderVars().kind, 1);

    // Both ends attached: no target at all.
    auto other = world.w.s.staticBody(registrytest::at(0, 0, 1), {{0, 0, 0}});
    joint->setAttachmentB({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, other->getShape(0));
    frame(0, onJoint(kUp));
    EXPECT_EQ(build.getBuilderVars().kind, 1);
}

TEST_F(ConstructionTest, OnlyTouchedPartsAreTintedNeverTheBlocksOfTheGrid)
{
    // A part stands on cell 1 of the row; a block on cell 0 touches it and the row below.
    const auto part = world.w.s.part({1, 0, 1}, {1, 1, 1});
    world.w.s.registry->attachShapeToBody(part, body, true);
    world.w.frame();
    TintedShapes* tinted = nullptr;
    Visualization preview;
    preview.init(nullptr, [&tinted]() -> std::unique_ptr<CreationBatches> {
        auto batches = std::make_unique<TintedShapes>();
        tinted = batches.get();
        return batches;
    });
    ASSERT_NE(tinted, nullptr);

    frame(0, onTop);
    frame(0, onTop);
    const auto& touching = build.getSyncedBuilderVars().touchingShapes;
    ASSERT_TRUE(touching.count(body->getShape(0)));
    ASSERT_TRUE(touching.count(part));
    // Blocks have no renderable of their own: asking the batches for one only logs an error.
    ASSERT_EQ(tinted->added.size(), 1u);
    EXPECT_EQ(tinted->added[0].first, static_cast<std::uint32_t>(part->getId()));
    EXPECT_EQ(tinted->added[0].second, part->getShape()->getUuid());
    EXPECT_TRUE(tinted->shown);
}

}  // namespace
