// The removal preview: hold timings on parts, joints and lifts, block rectangles, the requests it
// queues (and that the server takes), its events and its resize sound.
#include "Building/BuildingTestSupport.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"
#include "game/Building/Destruction.h"

namespace {

using namespace buildingtest;

// The step given to each update, so a loop of 30 held frames stands for 0.3 s of holding.
constexpr float kFrame = 0.01f;
constexpr int kStarted = 3, kAbandoned = 4, kDone = 5;

// Each test gets a fresh world: a static row of three blocks along x with a part standing on each
// end block, and ready-made hits on the first block and on both parts. Tests drive the removal one
// frame at a time and read what it raised and queued.
class DestructionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        body = world.w.s.staticBody(registrytest::at(0, 0, 0), {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
        part = world.w.s.part({0, 0, 1}, {1, 1, 1});
        otherPart = world.w.s.part({2, 0, 1}, {1, 1, 1});
        world.w.s.registry->attachShapeToBody(part, body, true);
        world.w.s.registry->attachShapeToBody(otherPart, body, true);
        world.w.frame();
        removal.setEventCallback(world.recordEvents());
        // Cells are 0.25 m, so z 0.25 is the top of the first block and z 0.5 the top of the part
        // on it.
        onBlock = BuildingWorld::hit(PhysicsProxyType::Body, body->getId(), 0, btTransform::getIdentity(),
                                     {0.1f, 0.1f, 0.25f}, {0, 0, 1});
        onPart = BuildingWorld::hit(PhysicsProxyType::Body, body->getId(), part->getCurrentIdx(),
                                    btTransform::getIdentity(), {0.1f, 0.1f, 0.5f}, {0, 0, 1});
        // Only the shape index differs from the first part's hit. The point stays over the first
        // part, so a change of target shows through the index alone.
        onOtherPart = onPart;
        onOtherPart.extra = otherPart->getCurrentIdx();
    }
    // One frame as the player runs it: the simulation tick, then the synchronize phase.
    bool frame(std::int32_t attack, const RaycastResult& ray, std::int32_t create = 0)
    {
        // Attack runs 1 pressed, 2 held, 3 released, 0 up. The update gets pointers to this call's
        // own copies, so nothing it writes there reaches the next frame.
        const bool took = removal.update(&attack, &create, ray, kFrame);
        removal.synchronize();
        removal.preRender();
        return took;
    }
    // Press, hold for the frames, release, and one frame up.
    void holdAndRelease(const RaycastResult& ray, int heldFrames)
    {
        frame(1, ray);
        for (int i = 0; i < heldFrames; ++i) frame(2, ray);
        frame(3, ray);
        frame(0, ray);
    }

    // Declared first and so destroyed last: the removal, whose callback the world supplied, and
    // the shared pointers go before it.
    BuildingWorld world;
    std::shared_ptr<StaticBody> body;
    std::shared_ptr<ChildShape> part, otherPart;
    Destruction removal;
    RaycastResult onBlock, onPart, onOtherPart;
};

TEST_F(DestructionTest, APartGoesOnlyAfterMoreThanTheHoldTime)
{
    struct Case {
        int heldFrames;
        std::vector<int> events;
        std::size_t requests;
    };
    // 0.3 s then release: started and abandoned, nothing sent. 0.36 s: started, sent, done.
    const Case cases[] = {{30, {kStarted, kAbandoned}, 0}, {37, {kStarted, kDone}, 1}};
    // The raised events are cleared for each case, the queued requests are not. The counts hold
    // because the first case sends nothing; a sending case placed before another would add to the
    // next one's count.
    for (const Case& c : cases) {
        world.raised.clear();
        holdAndRelease(onPart, c.heldFrames);
        EXPECT_EQ(world.raised, c.events) << c.heldFrames;
        ASSERT_EQ(world.events.m_remove.size(), c.requests) << c.heldFrames;
    }
    // The hit named the part by its index in the body, while the request carries the part's id.
    // The region stays zero when a single shape is removed.
    const RemoveRecord& sent = world.events.m_remove.front();
    EXPECT_EQ(sent.targetId, body->getId());
    EXPECT_EQ(sent.childShapeId, part->getId());
    EXPECT_EQ(sent.targetType, 4);
    EXPECT_EQ(sent.regionMin, GridVec3{});
    EXPECT_EQ(sent.regionMax, GridVec3{});
    EXPECT_EQ(world.deliver(), 1);
    EXPECT_TRUE(part->wantsDestruction() || !part->getParentBody());
}

TEST_F(DestructionTest, TheHoldRestartsOnAnotherPartAndBothButtonsCancel)
{
    frame(1, onPart);
    // 30 frames on one part and 30 on the other make 0.6 s, well past one hold, yet nothing is
    // sent: time on the first part does not count for the second. Ten more frames bring the second
    // to 0.4 s and its request goes out.
    for (int i = 0; i < 30; ++i) frame(2, onPart);
    for (int i = 0; i < 30; ++i) frame(2, onOtherPart);
    EXPECT_TRUE(world.events.m_remove.empty());
    for (int i = 0; i < 10; ++i) frame(2, onOtherPart);
    ASSERT_EQ(world.events.m_remove.size(), 1u);
    EXPECT_EQ(world.events.m_remove.front().childShapeId, otherPart->getId());
    frame(0, onOtherPart);

    world.events.m_remove.clear();
    world.raised.clear();
    frame(1, onPart);
    for (int i = 0; i < 10; ++i) frame(2, onPart);
    // Create pressed while attacking: the removal stops at once and does not come back.
    EXPECT_FALSE(frame(2, onPart, 1));
    EXPECT_EQ(removal.getInputState(), 0);
    // Attack stays at 2 for 0.4 s, long enough to remove a part, but without a new press no hold
    // begins.
    for (int i = 0; i < 40; ++i) frame(2, onPart);
    EXPECT_TRUE(world.events.m_remove.empty());
    // The one event is from the hold before the cancel. Cancelling with create raises no abandoned
    // event, unlike letting go early.
    EXPECT_EQ(world.raised, std::vector<int>{kStarted});
}

TEST_F(DestructionTest, ABlockIsNotHeldAwayButItsRectangleGoesOnRelease)
{
    frame(1, onBlock);
    const btVector3 eye(0.1f, 0.1f, 2.0f);
    // Dragged 20 cells along x: the rectangle stops at 16.
    const RaycastResult dragged = BuildingWorld::dragTo(onBlock, eye, {0.1f + 20 * 0.25f, 0.1f, 0.25f});
    // 40 frames would be enough to remove a part. On a block they send nothing and raise nothing;
    // both events come with the release.
    for (int i = 0; i < 40; ++i) EXPECT_TRUE(frame(2, dragged));
    EXPECT_EQ(removal.getSelection().size(), Vec3i(16, 1, 1));
    EXPECT_TRUE(world.raised.empty());
    EXPECT_TRUE(frame(3, dragged));
    EXPECT_EQ(world.raised, (std::vector<int>{kStarted, kDone}));
    ASSERT_EQ(world.events.m_remove.size(), 1u);
    const RemoveRecord& sent = world.events.m_remove.front();
    EXPECT_EQ(sent.targetId, body->getId());
    EXPECT_EQ(sent.childShapeId, 0);
    EXPECT_EQ(sent.regionMin, (GridVec3{0, 0, 0}));
    EXPECT_EQ(sent.regionMax, (GridVec3{16, 1, 1}));  // exclusive
    EXPECT_EQ(removal.getSelection().bodyId, -1);

    // The server takes the region: the three blocks in it go, the parts above stay.
    EXPECT_EQ(world.deliver(), 1);
    // The region reaches far past the three blocks, and its empty cells do no harm. Its upper z of
    // 1 is exclusive, so the parts in layer 1 lie outside it.
    for (const auto& live : world.w.bodies())
        for (const auto& shape : live->getShapes()) EXPECT_FALSE(shape->isBlock());
}

TEST_F(DestructionTest, ARectangleWhoseRayLeavesTheFaceIsDroppedWithoutARequest)
{
    frame(1, onBlock);
    frame(2, BuildingWorld::dragTo(onBlock, {0.1f, 0.1f, 2.0f}, {0.6f, 0.1f, 0.25f}));
    EXPECT_EQ(removal.getSelection().active, 1u);
    // Looking up, away from the face plane.
    RaycastResult away = BuildingWorld::dragTo(onBlock, {0.1f, 0.1f, 2.0f}, {0.1f, 0.1f, 4.0f});
    // The ray climbs from z 2 to z 4 and never meets the face at z 0.25, so the selection is
    // dropped and the later release has nothing to send.
    frame(2, away);
    EXPECT_EQ(removal.getSelection().bodyId, -1);
    frame(3, away);
    EXPECT_TRUE(world.events.m_remove.empty());
}

TEST_F(DestructionTest, JointsAndLiftsAreHeldAwayTheLiftWithoutEvents)
{
    auto joint = world.w.s.registry->createRotationalJoint(kBearing, 0xFFFFFFFFu);
    // The joint stands on the row's top at cell (1, 0, 1). It is told its block and the block is
    // told of it, both with the same cell.
    joint->setAttachmentA({1, 0, 1}, {0, 0, 1}, {1, 0, 0}, body->getShape(0));
    body->getShape(0)->addJoint({1, 0, 1}, joint);
    const RaycastResult onJoint = BuildingWorld::hit(PhysicsProxyType::Joint, joint->getId(), -1,
                                                     btTransform::getIdentity(), {0.3f, 0.1f, 0.5f}, {0, 0, 1});
    frame(1, onJoint);
    // Stops at the first request, with 50 frames as the limit, so this test does not pin the exact
    // hold time.
    for (int i = 0; i < 50 && world.events.m_removeJoint.empty(); ++i) frame(2, onJoint);
    frame(0, onJoint);
    ASSERT_EQ(world.events.m_removeJoint.size(), 1u);
    EXPECT_EQ(world.events.m_removeJoint.front(), static_cast<std::uint32_t>(joint->getId()));
    // A removed joint raises the start but no done event, unlike a part.
    EXPECT_EQ(world.raised, std::vector<int>{kStarted});

    world.raised.clear();
    auto lift = world.w.s.registry->createLift(kAlice, btVector3(4, 0, 0), 0);
    RaycastResult onLift =
        BuildingWorld::hit(PhysicsProxyType::Lift, lift->getId(), 1, btTransform::getIdentity(), {4, 0, 0.5f}, {0, 0, 1});
    frame(1, onLift);
    for (int i = 0; i < 50 && world.events.m_remove.empty(); ++i) frame(2, onLift);
    frame(0, onLift);
    // The joint's request went to its own queue, so the single entry here is the lift's.
    ASSERT_EQ(world.events.m_remove.size(), 1u);
    EXPECT_EQ(world.events.m_remove.front().targetId, lift->getId());
    EXPECT_EQ(world.events.m_remove.front().targetType, 5);
    EXPECT_TRUE(world.raised.empty());
}

TEST_F(DestructionTest, TheResizeSoundStartsOnlyWhenTheCellCountChanges)
{
    frame(1, onBlock);
    const btVector3 eye(0.1f, 0.1f, 2.0f);
    // From x 0.1 in cell 0 to x 0.6 in cell 2: three cells. Five frames on the same rectangle give
    // one start and one parameter, which is scaled by the cell count.
    const RaycastResult threeCells = BuildingWorld::dragTo(onBlock, eye, {0.6f, 0.1f, 0.25f});
    for (int i = 0; i < 5; ++i) frame(2, threeCells);
    EXPECT_EQ(world.audio.count("Destruction - Resize", "start"), 1u);
    const auto sizes = world.audio.calls("Destruction - Resize", "setParameter");
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_FLOAT_EQ(sizes.front().value, 3 * 0.0044444446f);
    // y 0.35 lies in the second cell, so the rectangle grows from 3 to 6 cells and the sound
    // starts again.
    frame(2, BuildingWorld::dragTo(onBlock, eye, {0.6f, 0.35f, 0.25f}));
    EXPECT_EQ(world.audio.count("Destruction - Resize", "start"), 2u);
}

TEST_F(DestructionTest, RemovalRequestsKeepTheirWireForm)
{
    // 147: the id byte, then the 36-byte record reversed as a whole.
    frame(1, onBlock);
    // Released straight after the press, with no held frame between: the rectangle of 3 by 2 by 1
    // cells comes from the release frame's own ray.
    frame(3, BuildingWorld::dragTo(onBlock, {0.1f, 0.1f, 2.0f}, {0.6f, 0.35f, 0.25f}));
    auto joint = world.w.s.registry->createRotationalJoint(kBearing, 0xFFFFFFFFu);
    world.events.m_removeJoint.push_back(static_cast<std::uint32_t>(joint->getId()));

    // Reversing the whole record puts its last field first and turns each number big-endian, which
    // is why the upper corner leads and the target id ends the message.
    std::vector<std::uint8_t> region = {147};
    for (std::int32_t v : {1, 2, 3, 0, 0, 0}) appendBigEndian(region, v);  // upper, lower: z, y, x
    region.insert(region.end(), {0, 0, 0, 4});                             // padding, kind
    appendBigEndian(region, 0);                                            // no single shape
    appendBigEndian(region, body->getId());
    // A joint's removal is just its id byte and the joint id, five bytes in all.
    std::vector<std::uint8_t> jointRemoval = {150};
    appendBigEndian(jointRemoval, joint->getId());

    const auto messages = world.drain();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], region);
    EXPECT_EQ(messages[1], jointRemoval);
}

}  // namespace
