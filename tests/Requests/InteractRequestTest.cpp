// Wiring, controller actions, lifts and sledgehammer hits, each checked against its sender.
#include <gtest/gtest.h>

#include <cmath>

#include "Requests/RequestTestSupport.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"

using namespace requesttest;

namespace {

// A structure with a button and a light on it.
struct ButtonAndLight {
    // Builds a block two cells long and puts the button and the light on top of its first and
    // second cell. It expects a world without bodies, as it takes the first one found to be its
    // own.
    explicit ButtonAndLight(RequestWorld& w)
    {
        EXPECT_TRUE(w.requests->handleBuildShape(RequestWorld::block(2, 0, {0, 0, 4}, {2, 1, 1}), kAlice));
        body = w.bodies().at(0);
        EXPECT_TRUE(w.requests->handleBuildShape(RequestWorld::part(kButton, body->getId(), {0, 0, 5}), kAlice));
        EXPECT_TRUE(w.requests->handleBuildShape(RequestWorld::part(kLight, body->getId(), {1, 0, 5}), kAlice));
        button = w.findShape(kButton)->getController();
        light = w.findShape(kLight)->getController();
    }
    // The button is the source and the light the target. A test that needs another pairing fills
    // in the record by hand.
    ConnectRecord connect(std::uint8_t flags) const
    {
        return {flags, static_cast<std::uint32_t>(button->getId()), static_cast<std::uint32_t>(light->getId())};
    }
    std::shared_ptr<RigidBody> body;
    std::shared_ptr<ControllerBase> button, light;
};

TEST(ConnectRequests, FlagsConnectDisconnectAndToggle)
{
    RequestWorld w;
    ButtonAndLight c(w);
    ASSERT_TRUE(c.button && c.light);
    // Each step starts from the link the one before it left, so the order matters: 0x31 first
    // removes the link made by 0x11, and the second 0x31 restores it.
    struct Step {
        std::uint8_t flags;
        bool connectedAfter;
    };
    // 0x11 connects, again changes nothing; 0x31 toggles; 0x21 disconnects, again nothing;
    // 0x13 treats the target as a controller; 0x51 and 0x91 are operations no kind has.
    const std::vector<Step> steps = {{0x11, true}, {0x11, true}, {0x31, false}, {0x31, true}, {0x21, false},
                                     {0x21, false}, {0x13, true}, {0x21, false}, {0x51, false}, {0x91, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(int(step.flags));
        // The result is not checked, because the table describes the state of the link afterwards
        // and not whether a request was accepted.
        w.requests->handleConnect(c.connect(step.flags), kAlice);
        EXPECT_EQ(c.button->findController(c.light), step.connectedAfter);
    }
}

TEST(ConnectRequests, OutOfReachUnknownAndUnwirableRequestsAreRefused)
{
    RequestWorld w;
    ButtonAndLight c(w);
    EXPECT_FALSE(w.requests->handleConnect(c.connect(0x11), kFar));
    EXPECT_FALSE(w.requests->handleConnect(c.connect(0x11), kStranger));
    // Checked after both refusals, since a request could be answered with false and still have
    // made the link.
    EXPECT_FALSE(c.button->findController(c.light));
    // A light drives nothing: the server refuses what the types do not allow.
    ConnectRecord reverse{0x11, static_cast<std::uint32_t>(c.light->getId()), static_cast<std::uint32_t>(c.button->getId())};
    EXPECT_FALSE(w.requests->handleConnect(reverse, kAlice));
    EXPECT_FALSE(c.light->findController(c.button));
    ConnectRecord self{0x11, static_cast<std::uint32_t>(c.button->getId()), static_cast<std::uint32_t>(c.button->getId())};
    EXPECT_FALSE(w.requests->handleConnect(self, kAlice));
    // The target is a real light, so the unknown source id is what gets this request refused.
    ConnectRecord unknown{0x11, 99999, static_cast<std::uint32_t>(c.light->getId())};
    EXPECT_FALSE(w.requests->handleConnect(unknown, kAlice));
}

TEST(ControllerActions, TheControllerReadsItsStateAndUnknownIdsReadNothing)
{
    RequestWorld w;
    ButtonAndLight c(w);
    BitStream press;
    press.write(false);  // not released: pressed
    EXPECT_TRUE(w.requests->handleControllerAction(static_cast<std::uint32_t>(c.button->getId()), press, kAlice));
    // The press is expected to show on the button once a frame has run, so the state is read after
    // it.
    w.frame();
    EXPECT_TRUE(c.button->isActive());
    BitStream payload;
    payload.write(false);
    // No controller has this id, so nobody knows how the payload is laid out and its single bit
    // must still be there afterwards.
    EXPECT_FALSE(w.requests->handleControllerAction(424242, payload, kAlice));
    EXPECT_EQ(payload.getNumberOfUnreadBits(), 1u) << "the payload stays unread";
}

// Input states come every tick: a user without a character is logged once, not once per tick,
// and again only after a character took an input in between.
TEST(InputRequests, AUserWithoutACharacterIsLoggedOnceUntilOneTakesItsInput)
{
    RequestWorld w;
    testsupport::RecordingConsole console;
    // Matches on part of the line, because the text goes on after the colon. Each match adds one,
    // as the comparison yields a bool.
    const auto failures = [&] {
        int count = 0;
        for (const std::string& line : console.texts())
            count += line.find("Failed to set input state for user: ") != std::string::npos;
        return count;
    };
    InputStateMessage input;
    // Five refusals in a row must leave a single line in the log.
    for (int tick = 0; tick < 5; ++tick) EXPECT_FALSE(w.requests->setInputState(input, kStranger));
    EXPECT_EQ(failures(), 1);
    EXPECT_TRUE(w.requests->setInputState(input, kAlice));
    EXPECT_EQ(failures(), 1) << "a user with a character is not logged";
    // Lending the stranger a character lets one of its inputs succeed, which makes its next
    // failure worth logging again. Alice's success above does not show this, as she is another
    // user.
    w.senders[kStranger].character = w.senders[kAlice].character;
    EXPECT_TRUE(w.requests->setInputState(input, kStranger));
    // Takes the character away again, so the following input fails like the first five and brings
    // the count to two.
    w.senders[kStranger].character.reset();
    EXPECT_FALSE(w.requests->setInputState(input, kStranger));
    EXPECT_EQ(failures(), 2);
}

TEST(LiftRequests, EachPlayerHasOneLiftAndOnlyTheOwnerActsOnIt)
{
    RequestWorld w;
    PlaceLiftRecord r;
    r.position = {4, 4, 0};
    const auto first = w.requests->handlePlaceLift(r, kAlice);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getOwnerId(), kAlice);
    r.position = {8, 4, 0};
    const auto second = w.requests->handlePlaceLift(r, kAlice);
    ASSERT_TRUE(second);
    // The old lift is marked for destruction rather than gone at once, so the pointer held here
    // can still be asked.
    EXPECT_TRUE(first->wantsDestruction()) << "the old lift goes";
    // The lookup by owner must already give the new lift while the old one is still waiting to be
    // removed.
    EXPECT_EQ(w.s.registry->getLiftByOwner(kAlice), second);
    // Far from the sender, or without a character: no lift.
    EXPECT_FALSE(w.requests->handlePlaceLift(r, kFar));
    EXPECT_FALSE(w.requests->handlePlaceLift(r, kStranger));

    // Another player clears, moves or removes nothing.
    ASSERT_TRUE(w.requests->handleBuildShape(RequestWorld::block(5, second->getId(), {8, 4, 8}), kAlice));
    // A body has to stand on the lift first, or the refused clear below would have nothing to
    // leave untouched.
    ASSERT_EQ(second->getBodies().size(), 1u);
    EXPECT_FALSE(w.requests->handleClearLift(static_cast<std::uint32_t>(second->getId()), kBob));
    EXPECT_EQ(second->getBodies().size(), 1u);
    BitStream up;
    up.write(std::int32_t(1));
    EXPECT_FALSE(w.requests->handleLiftAction(static_cast<std::uint32_t>(second->getId()), up, kBob));
    // The direction is still 0, so Bob's request was refused before it had any effect on the lift.
    EXPECT_EQ(second->getRequestedDirection(), 0);
    // The owner's request gets a stream of its own, so it does not depend on how far the refused
    // call read the first one.
    BitStream up2;
    up2.write(std::int32_t(1));
    EXPECT_TRUE(w.requests->handleLiftAction(static_cast<std::uint32_t>(second->getId()), up2, kAlice));
    EXPECT_TRUE(w.requests->handleClearLift(static_cast<std::uint32_t>(second->getId()), kAlice));
    EXPECT_TRUE(second->getBodies().empty());
    EXPECT_FALSE(second->wantsDestruction()) << "clearing keeps the lift";
}

// The normal is always -x, whatever the direction of the push, so the two can be tested apart. The
// weight and strength are what a client claims.
HitRecord hitOn(const ChildShape& shape, const btVector3& point, const btVector3& direction, float strength = 1.0f)
{
    HitRecord r;
    r.targetType = 4;
    r.targetId = shape.getId();
    r.hitPosition = {point.x(), point.y(), point.z()};
    r.hitNormal = {-1, 0, 0};
    r.pushDirection = {direction.x(), direction.y(), direction.z()};
    r.impactMass = 10.0f;
    r.impulseStrength = strength;
    return r;
}

TEST(HitRequests, TheServersImpulsePushesAlongTheHorizontalOfAUnitDirection)
{
    struct Case {
        const char* what;
        btVector3 direction;
        float strength;
        bool pushes;
        btVector3 along;  // expected push direction (unit)
    };
    // The third case loses its z part and is made a unit vector again, so (0.7, 0.7, -0.2) becomes
    // about (0.707, 0.707, 0). The last two have nothing horizontal left and push nothing, though
    // the hit itself is accepted.
    const std::vector<Case> cases = {
        {"along x alone", {1, 0, 0}, 1.0f, true, {1, 0, 0}},
        {"along y alone", {0, 1, 0}, 1.0f, true, {0, 1, 0}},
        {"downward part dropped", {0.7f, 0.7f, -0.2f}, 1.0f, true, btVector3(0.7f, 0.7f, 0).normalized()},
        {"long vector, huge strength", {50, 0, 0}, 1e9f, true, {1, 0, 0}},
        {"straight down", {0, 0, -1}, 1.0f, false, {0, 0, 0}},
        {"no direction", {0, 0, 0}, 1.0f, false, {0, 0, 0}},
    };
    // Stays zero until the first case that pushes, whose velocity the later ones are then compared
    // with.
    btVector3 reference(0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new world, so the hit mark and the numbers of sounds and effects start
        // from zero.
        RequestWorld w;
        auto body = w.s.dynamicBody(registrytest::at(1, 0, 3), {{0, 0, 0}});
        w.frame();
        btRigidBody& rigid = *body->getBodyProxy()->getRigidBody();
        // The frame before may have let the body fall a little, and that speed would otherwise be
        // counted as part of the push.
        rigid.setLinearVelocity(btVector3(0, 0, 0));
        const btVector3 centre = rigid.getCenterOfMassPosition();
        ASSERT_TRUE(w.requests->handleHit(hitOn(*body->getShape(0), centre, c.direction, c.strength), kAlice));
        const btVector3 v = rigid.getLinearVelocity();
        if (!c.pushes) {
            EXPECT_LT(v.length(), 1e-4f);
            continue;
        }
        // A fatal check, because normalizing a velocity of zero length would give no usable
        // direction.
        ASSERT_GT(v.length(), 1e-3f);
        // The dot product of two unit vectors is 1 when they point the same way, so this tests the
        // direction apart from the size.
        EXPECT_NEAR(v.normalized().dot(c.along), 1.0f, 1e-3f);
        EXPECT_EQ(std::static_pointer_cast<DynamicBody>(body)->m_hitMark, 1);
        // The push has the same size whatever the client claimed.
        if (reference.isZero()) reference = v;
        EXPECT_NEAR(v.length(), reference.length(), 1e-3f);
        EXPECT_EQ(w.soundCount("Collision - Single"), 1);
        EXPECT_EQ(w.effects.size(), 1u);
    }
}

TEST(HitRequests, HitsOffTheShapeOutOfReachOrNotFiniteAreRefused)
{
    RequestWorld w;
    auto body = w.s.dynamicBody(registrytest::at(1, 0, 3), {{0, 0, 0}});
    w.frame();
    const auto& shape = *body->getShape(0);
    btRigidBody& rigid = *body->getBodyProxy()->getRigidBody();
    const btVector3 centre = rigid.getCenterOfMassPosition();
    struct Case {
        const char* what;
        std::uint64_t sender;
        HitRecord record;
    };
    // A valid hit apart from one component, so the NaN is the reason for the refusal.
    HitRecord nan = hitOn(shape, centre, {1, 0, 0});
    nan.pushDirection.x = NAN;
    // Each case breaks one rule and keeps the others. In the first, the shape is one cell of 0.25
    // wide, so a point 1 from its centre lies 0.875 outside its side.
    const std::vector<Case> cases = {
        {"point a metre beside the shape", kAlice, hitOn(shape, centre + btVector3(0, 1, 0), {1, 0, 0})},
        {"out of reach", kFar, hitOn(shape, centre, {1, 0, 0})},
        {"no character", kStranger, hitOn(shape, centre, {1, 0, 0})},
        {"direction not a number", kAlice, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rigid.setLinearVelocity(btVector3(0, 0, 0));
        EXPECT_FALSE(w.requests->handleHit(c.record, c.sender));
        EXPECT_LT(rigid.getLinearVelocity().length(), 1e-4f);
    }
    // Checked once after the loop: nothing clears these lists in between, so a sound or an effect
    // from any of the cases would show here.
    EXPECT_TRUE(w.sounds.empty());
    EXPECT_TRUE(w.effects.empty());
}

TEST(HitRequests, StaticBodiesSoundWithoutMovingAndWeakBlocksLoseTheCellBehindTheFace)
{
    RequestWorld w;
    ASSERT_TRUE(w.requests->handleBuildShape(RequestWorld::block(2, 0, {0, 0, 4}, {3, 1, 1}, kWeakBlock), kAlice));
    ASSERT_TRUE(w.requests->handleBuildShape(RequestWorld::block(2, 0, {0, 2, 4}), kAlice));
    w.frame();
    const auto weak = w.findShape(kWeakBlock);
    const auto strong = w.findShape(kBlock);
    ASSERT_TRUE(weak && strong);
    w.sounds.clear();
    // The left face (x = 0) of the weak block, at the middle of its first cell.
    HitRecord r = hitOn(*weak, btVector3(0.0f, 0.125f, 1.125f), {1, 0, 0});
    EXPECT_TRUE(w.requests->handleHit(r, kAlice));
    // The point is 0, 0.5 and 4.5 cells along the axes, so x lies right on the border between
    // cells -1 and 0. Going inwards against the normal gives cell (0, 0, 4), and the region's
    // upper bound is one past it.
    ASSERT_EQ(w.blockDestructions.size(), 1u);
    EXPECT_EQ(w.blockDestructions[0].regionMin, Vec3i(0, 0, 4));
    EXPECT_EQ(w.blockDestructions[0].regionMax, Vec3i(1, 1, 5));
    EXPECT_EQ(w.blockDestructions[0].childShapeId, weak->getId());
    // A hammer hit of level 1 that carries the swing's direction.
    EXPECT_EQ(w.blockDestructions[0].level, 1);
    EXPECT_EQ(w.blockDestructions[0].source, DestructionSource_Sledgehammer);
    EXPECT_NEAR(w.blockDestructions[0].direction.x(), 1.0f, 1e-5f);
    EXPECT_EQ(w.soundCount("Collision - Single"), 1);
    // Quality level 3 is never destroyed by a hit.
    HitRecord s = hitOn(*strong, btVector3(0.0f, 0.625f, 1.125f), {1, 0, 0});
    EXPECT_TRUE(w.requests->handleHit(s, kAlice));
    // The count is still one from the weak block, so the second hit was accepted without asking
    // for any destruction.
    EXPECT_EQ(w.blockDestructions.size(), 1u);
    EXPECT_TRUE(w.shapeDestructions.empty());
}

TEST(HitRequests, AHarvestableOnlySounds)
{
    RequestWorld w;
    // The record names no target id: for type 8 the hit position is enough.
    HitRecord r;
    r.targetType = 8;
    r.hitPosition = {1, 0, 2};
    EXPECT_TRUE(w.requests->handleHit(r, kAlice));
    ASSERT_EQ(w.sounds.size(), 1u);
    EXPECT_EQ(w.sounds[0].name, "Collision - Single");
    // The whole parameter list is compared, so an added or renamed parameter fails here too.
    EXPECT_EQ(w.sounds[0].parameters, (AudioParameters{{"Material", 7.0f}, {"Size", 0.005f}}));
    EXPECT_TRUE(w.effects.empty());
}

// A hit on a joint counts on the joint's own cells, beside its host block: it sounds and pushes
// like a hit on the block, and a weak host loses no cell for it (the cell behind the joint's face
// is not the host's).
TEST(HitRequests, AHitOnAJointCountsOnTheJointAndCutsNothingFromItsHost)
{
    RequestWorld w;
    ASSERT_TRUE(w.requests->handleBuildShape(RequestWorld::block(2, 0, {0, 0, 4}, {1, 1, 1}, kWeakBlock), kAlice));
    const auto body = w.bodies()[0];
    const auto host = body->getShape(0);
    // The bearing takes the cell above the host: its own position is (0, 0, 5), while
    // jointPosition gives the host's cell (0, 0, 4).
    BuildRecord bearing = RequestWorld::part(kBearing, body->getId(), {0, 0, 5});
    bearing.hostChildShapeId = host->getId();
    bearing.jointPosition = {0, 0, 4};
    ASSERT_TRUE(w.requests->handleBuildShape(bearing, kAlice));
    ASSERT_EQ(w.s.registry->getJointMap().count(), 1u);
    const auto joint = w.s.registry->getJointMap().valueAt(0);
    w.frame();
    w.sounds.clear();
    // The bearing's top face, a cell above the host.
    HitRecord r;
    r.targetType = 7;
    r.targetId = joint->getId();
    // The bearing's cell reaches from 1.25 to 1.5 in height, so this point is on its top face. One
    // cell inwards from there is still the joint and not the host.
    r.hitPosition = {0.125f, 0.125f, 1.5f};
    r.hitNormal = {0, 0, 1};
    r.pushDirection = {1, 0, 0};
    EXPECT_TRUE(w.requests->handleHit(r, kAlice));
    EXPECT_EQ(w.soundCount("Collision - Single"), 1);
    // Low on the bearing's side, within a hit's tolerance of the host's top face.
    r.hitPosition = {0.0f, 0.125f, 1.3f};
    r.hitNormal = {-1, 0, 0};
    EXPECT_TRUE(w.requests->handleHit(r, kAlice));
    EXPECT_EQ(w.soundCount("Collision - Single"), 2);
    // Checked after both hits. The second one, at a height of 1.3, is just 0.05 above the host's
    // top at 1.25, where it could most easily be taken for a hit on the weak block.
    EXPECT_TRUE(w.blockDestructions.empty());
    EXPECT_TRUE(w.shapeDestructions.empty());
    // Beside the joint it misses.
    r.hitPosition = {0.125f, 1.125f, 1.5f};
    // The joint ends at y = 0.25, so a point at 1.125 is 0.875 away from it, too far to count as a
    // hit.
    EXPECT_FALSE(w.requests->handleHit(r, kAlice));
}

}  // namespace
