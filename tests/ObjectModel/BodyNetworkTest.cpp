// Creation, update and tick data of the body kinds, byte for byte, and the tick-state history.
#include <cmath>

#include "BodyTestSupport.h"

using namespace bodytest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The id is written high byte first, so 5 becomes 00 05, and the toDatabase flag makes no
// difference to the bytes. The round trip includes 0xFFFF, the largest value sixteen bits can
// hold.
TEST(BodyNetwork, BaseCreationDataIsTheWorldIdInSixteenBits)
{
    BodyWorld w;
    for (bool toDatabase : {false, true}) {
        auto ghost = w.registry.make<GhostBody>(5);
        BitStream out;
        ghost->writeCreationData(out, toDatabase);
        EXPECT_EQ(out.getNumberOfBitsUsed(), 16u);
        EXPECT_EQ(bytesOf(out), (Bytes{0x00, 0x05}));
    }
    for (std::uint16_t worldId : {std::uint16_t(5), std::uint16_t(0xFFFF)}) {
        BitStream out;
        w.registry.make<GhostBody>(worldId)->writeCreationData(out, false);
        GhostBody copy(99);
        BitStream in(out.getData(), out.getNumberOfBytesUsed());
        EXPECT_TRUE(copy.readWorldId(in));
        EXPECT_EQ(copy.getWorldId(), worldId);
    }
    // Eight bits are too few for the sixteen-bit id: the read must return false and leave the
    // world id at kNoWorld, not a value built from the one byte.
    const std::uint8_t one = 0x07;
    BitStream shortStream(&one, 1);
    GhostBody copy(99);
    EXPECT_FALSE(copy.readWorldId(shortStream));
    EXPECT_EQ(copy.getWorldId(), RigidBody::kNoWorld);
}

// A full record is 2 bytes of world id, 16 of rotation and 12 of origin, 30 in all. The fixed
// bytes pin the layout with an identity rotation, where w alone is not zero; the round trip then
// uses a real turn to show that writer and reader agree.
TEST(BodyNetwork, StaticCreationDataCarriesTheRotationReversedAndTheOrigin)
{
    BodyWorld w;
    auto body = w.registry.make<StaticBody>(5, btTransform(btQuaternion::getIdentity(), btVector3(1, 2, 3)));
    BitStream out;
    body->writeCreationData(out, true);
    const Bytes expected = {0x00, 0x05,
                            0x3F, 0x80, 0x00, 0x00,  // w
                            0x00, 0x00, 0x00, 0x00,  // z
                            0x00, 0x00, 0x00, 0x00,  // y
                            0x00, 0x00, 0x00, 0x00,  // x
                            0x3F, 0x80, 0x00, 0x00,  // 1.0
                            0x40, 0x00, 0x00, 0x00,  // 2.0
                            0x40, 0x40, 0x00, 0x00}; // 3.0
    EXPECT_EQ(bytesOf(out), expected);

    const btTransform turned(btQuaternion(btVector3(0, 1, 0), 0.7f), btVector3(-4, 5.5f, 6));
    auto rotated = w.registry.make<StaticBody>(2, turned);
    BitStream out2;
    rotated->writeCreationData(out2, false);
    StaticBody copy(50);
    BitStream in(out2.getData(), out2.getNumberOfBytesUsed());
    copy.readCreationData(in, false);
    EXPECT_EQ(copy.getWorldId(), 2);
    EXPECT_TRUE((copy.getStoredTransform().getOrigin() - turned.getOrigin()).fuzzyZero());
    // Compared as an angle because a quaternion and its negative describe the same rotation, and
    // with a tolerance because the value passes through floats and a matrix.
    EXPECT_NEAR(copy.getStoredTransform().getRotation().angleShortestPath(turned.getRotation()), 0.0, 1e-4);

    // An origin whose x is not a number puts the body at (0, 0, 16).
    BitStream bad;
    bad.write(std::uint16_t(1));
    const float q[4] = {0, 0, 0, 1};
    bad.writeCompound(q, 4);
    // The rotation before this has unit length and y and z are plain zeros, so this x is the one
    // bad value. It replaces the whole origin, z included. The copy held (-4, 5.5, 6) before, so
    // the result cannot be left over from the earlier read.
    bad.write(std::nanf(""));
    bad.write(0.0f);
    bad.write(0.0f);
    BitStream badIn(bad.getData(), bad.getNumberOfBytesUsed());
    copy.readCreationData(badIn, false);
    EXPECT_EQ(copy.getStoredTransform().getOrigin(), btVector3(0, 0, 16));

    // A short record changes nothing.
    BitStream cut(out2.getData(), 20);
    StaticBody untouched(51);
    untouched.readCreationData(cut, false);
    EXPECT_EQ(untouched.getWorldId(), RigidBody::kNoWorld);
    EXPECT_EQ(untouched.getStoredTransform(), btTransform::getIdentity());
}

// The motion is 13 floats: four for the rotation and three each for origin, linear and angular
// velocity. With the world id that makes 16 + 13 * 32 = 432 bits. Reading also reports the body's
// id, 60 here, to the registry's render transforms.
TEST(BodyNetwork, DynamicCreationDataIsWorldIdAndMotionAndFeedsTheRenderSlot)
{
    BodyWorld w;
    const btTransform placed(btQuaternion(btVector3(1, 1, 0).normalized(), 1.1f), btVector3(3, -2, 7));
    auto body = w.registry.make<DynamicBody>(4, placed);
    BitStream out;
    body->writeCreationData(out, false);
    EXPECT_EQ(out.getNumberOfBitsUsed(), 432u);

    DynamicBody copy(60);
    BitStream in(out.getData(), out.getNumberOfBytesUsed());
    copy.readCreationData(in, false);
    EXPECT_EQ(copy.getWorldId(), 4);
    EXPECT_TRUE((copy.getStoredTransform().getOrigin() - placed.getOrigin()).fuzzyZero());
    EXPECT_NEAR(copy.getStoredTransform().getRotation().angleShortestPath(placed.getRotation()), 0.0, 1e-4);
    EXPECT_EQ(w.registry.renderTransforms, (std::vector<std::int32_t>{60}));
}

TEST(BodyNetwork, MotionReadAcceptsAQuaternionOfAnyLength)
{
    BitStream out;
    for (float v : {0.0f, 0.0f, 2.0f, 2.0f}) out.write(v);  // 90 degrees about z, length 2*sqrt(2)
    for (int i = 0; i < 9; ++i) out.write(0.0f);
    BitStream in(out.getData(), out.getNumberOfBytesUsed());
    btTransform t;
    btVector3 lin, ang;
    ASSERT_TRUE(readBodyMotion(in, t, lin, ang));
    // The result must match the unit quaternion (0, 0, 0.707, 0.707), which turns +x onto +y. The
    // nine zeros written after the rotation fill the origin and both velocities.
    EXPECT_TRUE((t.getBasis() * btVector3(1, 0, 0) - btVector3(0, 1, 0)).fuzzyZero());
}

TEST(BodyNetwork, DynamicUpdateAndTickStateBytes)
{
    BodyWorld w;
    auto body = w.registry.make<DynamicBody>(1);
    body->addShape(w.block({0, 0, 0}));
    while (body->getRevision() < 130) body->markChanged();

    BitStream update;
    body->writeUpdateState(update, false, false);
    EXPECT_EQ(bytesOf(update), (Bytes{130}));
    BitStream saved;
    body->writeUpdateState(saved, true, false);
    EXPECT_EQ(saved.getNumberOfBitsUsed(), 0u);

    // Without a proxy the state is reported and written as the identity of an awake body.
    BitStream tick;
    body->writeTickState(tick);
    // 13 motion floats and one byte of flags: 416 + 8 = 424 bits. The tick number is not among
    // them, which is why readTickState gets 1234 as an argument.
    EXPECT_EQ(tick.getNumberOfBitsUsed(), 424u);
    EXPECT_EQ(bytesOf(tick).back(), 0x82);
    EXPECT_EQ(w.log.asserts, (std::vector<std::string>{"0 && \"Body proxy not found\""}));

    DynamicBody copy(70);
    BitStream updateIn(update.getData(), update.getNumberOfBytesUsed());
    testsupport::RecordingConsole clientLog{testsupport::AssertMode::Record};
    {
        // A client reading an update state: the body has a shape, so only the revision moves.
        copy.addShape(w.block({0, 0, 0}));
    }
    copy.readUpdateState(updateIn, false);
    EXPECT_EQ(copy.getLastUpdateRevision(), 130);
    BitStream tickIn(tick.getData(), tick.getNumberOfBytesUsed());
    copy.readTickState(1234, tickIn);
    ASSERT_EQ(copy.getTickStates().getCount(), 1);
    EXPECT_EQ(copy.getTickStates().newest(0).tick, 1234u);
    EXPECT_EQ(copy.getTickStates().newest(0).flags, 0x82);
    auto s = copy.getShapes().back();
    copy.removeShape(s);
}

// A body without shapes is handled differently on each side: the server marks it for destruction,
// while a client logs an assert and keeps it. The final comparison expects exactly one assert, so
// the server's pass must not have logged anything.
TEST(BodyNetwork, EmptyBodyIsDestroyedOnTheServerAndReportedOnAClient)
{
    BodyWorld w;
    auto body = w.registry.make<StaticBody>();
    BitStream in;
    body->readUpdateState(in, true);
    EXPECT_TRUE(body->wantsDestruction());

    g_vorlixNetObjManager = nullptr;  // the scope restores the server at the end
    DynamicBody client(80);
    BitStream clientIn;
    client.readUpdateState(clientIn, false);
    EXPECT_FALSE(client.wantsDestruction());
    EXPECT_EQ(w.log.asserts, (std::vector<std::string>{"0 && \"Received empty RigidBody from server!\""}));
}

TEST(BodyNetwork, StaticUpdateStateKeepsTheLiftListsInStep)
{
    BodyWorld w;
    // Naming the key creates an empty list, which makes 3 a known lift. No such entry exists for 7
    // below.
    w.registry.lifts[3];
    auto body = w.registry.make<StaticBody>();
    body->addShape(w.block({0, 0, 0}));
    EXPECT_EQ(body->getLiftId(), -1);
    EXPECT_FALSE(body->isOnLift());

    // Sends the lift id through a real stream, so each call goes the way of a received update.
    // Repeating 3 must not list the body twice, 0 must take it off the list again, and the unknown
    // 7 must leave the id at 0.
    const auto apply = [&](std::int32_t liftId) {
        BitStream out;
        out.write(liftId);
        BitStream in(out.getData(), out.getNumberOfBytesUsed());
        body->readUpdateState(in, false);
    };
    apply(3);
    EXPECT_TRUE(body->isOnLift());
    EXPECT_EQ(w.registry.lifts[3], (std::vector<std::int32_t>{body->getId()}));
    apply(3);
    EXPECT_EQ(w.registry.lifts[3].size(), 1u);
    apply(0);
    EXPECT_TRUE(w.registry.lifts[3].empty());
    EXPECT_FALSE(body->isOnLift());
    apply(7);  // unknown lift
    EXPECT_EQ(body->getLiftId(), 0);

    BitStream out;
    body->setLiftId(5);
    // With this flag set the static body writes its lift id in four bytes, high byte first,
    // whereas the dynamic body above writes nothing.
    body->writeUpdateState(out, true, false);
    EXPECT_EQ(bytesOf(out), (Bytes{0, 0, 0, 5}));
}

// A lookup outside the stored range still hands back the nearest end: 112 gives the newest record,
// 109, and 90 gives the oldest, 100. Between two records it returns the older one, so 102 finds
// 100 out of 100 and 104.
TEST(TickStateHistory, LookupFollowsTheCaseTable)
{
    TickStateHistory full;
    for (std::uint32_t t = 100; t <= 109; ++t) full.push(TickStateRecord{t});
    TickStateHistory two;
    two.push(TickStateRecord{100});
    two.push(TickStateRecord{104});
    TickStateHistory one;
    one.push(TickStateRecord{50});

    struct Case {
        const TickStateHistory* history;
        std::uint32_t target;
        TickStateHistory::Lookup code;
        std::uint32_t tick;
    };
    const std::vector<Case> cases = {
        {&full, 105, TickStateHistory::Exact, 105},  {&full, 112, TickStateHistory::TooNew, 109},
        {&full, 90, TickStateHistory::TooOld, 100},  {&full, 100, TickStateHistory::Exact, 100},
        {&two, 102, TickStateHistory::Between, 100}, {&one, 50, TickStateHistory::Exact, 50},
        {&one, 51, TickStateHistory::TooNew, 50},    {&one, 49, TickStateHistory::TooOld, 50},
    };
    for (const Case& c : cases) {
        TickStateRecord found;
        EXPECT_EQ(c.history->find(c.target, found), c.code) << c.target;
        EXPECT_EQ(found.tick, c.tick) << c.target;
    }
    TickStateRecord none;
    EXPECT_EQ(TickStateHistory().find(1, none), TickStateHistory::None);

    // This push has to follow the loop, because the cases point at full itself and expect 100 to
    // be its oldest record. Afterwards the ten records are 101 to 110, so a search for 100 falls
    // off the old end and gets 101.
    full.push(TickStateRecord{110});  // the eleventh overwrites the oldest
    TickStateRecord found;
    EXPECT_EQ(full.find(100, found), TickStateHistory::TooOld);
    EXPECT_EQ(found.tick, 101u);
}

TEST(BodyNetwork, PriorityBonusByObserverDistance)
{
    BodyWorld w;
    auto body = w.registry.make<DynamicBody>();
    body->addShape(w.block({0, 0, 0}));
    // The local box has to be computed first, as the world box is derived from it. One observer
    // stands 63 units from the centre and gets the bonus of 3; the other stands at exactly 64 and
    // gets none. Both distances are exact in floats, so rounding cannot blur the limit.
    body->updateLocalAabb();
    body->updateWorldAabb(nullptr);  // centre (0.125, 0.125, 0.125)
    const btVector3 centre(0.125f, 0.125f, 0.125f);
    w.registry.observers[1] = centre + btVector3(63, 0, 0);
    w.registry.observers[2] = centre + btVector3(64, 0, 0);
    EXPECT_EQ(body->getTickStatePriority(), 2);
    EXPECT_EQ(body->getTickStatePriorityBonus(1), 3);
    EXPECT_EQ(body->getTickStatePriorityBonus(2), 0);
    EXPECT_EQ(body->getTickStatePriorityBonus(3), 0);  // no character
}

}  // namespace
