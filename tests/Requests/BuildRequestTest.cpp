// Build requests against a real world: where the new shape goes, which records are refused, and
// that items are taken only for a shape that is placed.
#include <gtest/gtest.h>

#include "Requests/RequestTestSupport.h"
#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/ObjectModel/RecordLimits.h"

using namespace requesttest;

namespace {

// The cell (21, -5, 3) splits into the base (16, 0, 0) and the rest (5, -5, 3). Four cells make
// one unit of length, so the body stands at x = 16 / 4 = 4.0 and the block keeps the rest as its
// position in the body.
TEST(BuildRequests, BlockOnTheTerrainGetsAStaticBodyOnTheSixteenCellGrid)
{
    RequestWorld w;
    ASSERT_TRUE(w.requests->handleBuildShape(RequestWorld::block(2, 0, {21, -5, 3}), kAlice));
    const auto bodies = w.bodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_TRUE(bodies[0]->isStatic());
    EXPECT_EQ(bodies[0]->getStoredTransform().getOrigin(), btVector3(4.0f, 0.0f, 0.0f));
    ASSERT_EQ(bodies[0]->getShapeCount(), 1);
    EXPECT_EQ(bodies[0]->getShape(0)->getPosition(), Vec3i(5, -5, 3));
    EXPECT_EQ(bodies[0]->getShape(0)->getShape()->getColor(), kBlockColour) << "the database colour";
    EXPECT_EQ(w.soundCount("Construction - Block placed"), 1);
    EXPECT_EQ(w.soundCount("Collision - Single"), 1);

    // The call returns the base and leaves the rest in its argument. The split is not a floor: -5
    // stays with base 0, where a floor would give base -16 and rest 11. Base and rest always add
    // up to the given cell here, as 16 + 5 = 21 and 16 + 0 = 16.
    Vec3i p(21, -5, 16);
    EXPECT_EQ(ClientCommunication::splitGridPosition(p), Vec3i(16, 0, 16));
    EXPECT_EQ(p, Vec3i(5, -5, 0));
}

TEST(BuildRequests, BlocksBesideAStructureJoinItAndPartsGetTheirController)
{
    RequestWorld w;
    ASSERT_TRUE(w.requests->handleBuildShape(RequestWorld::block(2, 0, {0, 0, 4}), kAlice));
    // A second structure touching the first one face to face becomes part of it.
    ASSERT_TRUE(w.requests->handleBuildShape(RequestWorld::block(2, 0, {0, 1, 4}, {1, 1, 1}, kOtherBlock), kAlice));
    ASSERT_EQ(w.bodies().size(), 1u);
    const auto body = w.bodies()[0];
    ASSERT_TRUE(w.requests->handleBuildShape(RequestWorld::part(kButton, body->getId(), {0, 0, 5}), kAlice))
        << w.s.log.dump();
    // Two blocks and the button. The blocks have different uuids, so they are not equal neighbours
    // that could be merged into one shape.
    EXPECT_EQ(body->getShapeCount(), 3);
    const auto button = w.findShape(kButton);
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->getController());
    EXPECT_EQ(button->getController()->getControllerType(), ControllerType_Button);
    // The controller must also be found in the registry under its own id, and be the same object
    // that the shape holds.
    EXPECT_EQ(w.s.registry->getController(button->getController()->getId()), button->getController());
}

TEST(BuildRequests, RecordsOutsideWhatAWorldHoldsAreRefused)
{
    // The log field is a fragment of the expected message. It ties each record to the check that
    // refuses it, which the false result alone would not show.
    struct Case {
        const char* what;
        std::uint64_t sender;
        BuildRecord record;
        const char* log;
    };
    // Starts each record from a block that can be placed on the terrain and changes one thing, so
    // the refusal comes from that change.
    auto with = [](auto change) {
        BuildRecord r = RequestWorld::block(2, 0, {0, 0, 4});
        change(r);
        return r;
    };
    const std::int32_t max = recordlimits::kMaxGridExtent;
    // The sizes and positions of max + 1 lie one step past the limit. In the case with three sides
    // of max each side is still allowed, and only their product is too large, hence the different
    // message. The position x = 200 is within the world but 50 units away from the origin, beyond
    // the player's reach.
    const std::vector<Case> cases = {
        {"zero size", kAlice, with([](BuildRecord& r) { r.blockSize = {0, 1, 1}; }), "block size"},
        {"negative size", kAlice, with([](BuildRecord& r) { r.blockSize = {2, -3, 4}; }), "block size"},
        {"size over the world", kAlice, with([&](BuildRecord& r) { r.blockSize = {1, max + 1, 1}; }), "block size"},
        {"cells past int32", kAlice, with([&](BuildRecord& r) { r.blockSize = {max, max, max}; }), "too large"},
        {"parallel axes", kAlice, with([](BuildRecord& r) { r.xAxis = {0, 0, -1}; }), "axes"},
        {"axis not unit", kAlice, with([](BuildRecord& r) { r.xAxis = {2, 0, 0}; }), "axes"},
        {"axis not on the grid", kAlice, with([](BuildRecord& r) { r.zAxis = {0, 1, 1}; }), "axes"},
        {"position out of range", kAlice, with([&](BuildRecord& r) { r.position = {max + 1, 0, 0}; }), "out of range"},
        {"out of reach", kAlice, with([](BuildRecord& r) { r.position = {200, 0, 4}; }), "out of reach"},
        {"no character", kStranger, with([](BuildRecord&) {}), "no character"},
        {"unknown sender", 0x999, with([](BuildRecord&) {}), "no client record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case keeps the log, the bodies and the sounds of one refusal out of
        // the checks of the next.
        RequestWorld w;
        EXPECT_FALSE(w.requests->handleBuildShape(c.record, c.sender));
        EXPECT_TRUE(w.bodies().empty());
        EXPECT_TRUE(w.s.log.contains(c.log)) << w.s.log.dump();
        EXPECT_TRUE(w.sounds.empty());
    }
}

TEST(BuildRequests, TargetsThatCannotTakeTheShapeBuildNothing)
{
    RequestWorld w;
    // A target type that names nothing buildable, a body that does not exist, a bearing on the
    // ground.
    EXPECT_FALSE(w.requests->handleBuildShape(RequestWorld::block(9, 0, {0, 0, 4}), kAlice));
    EXPECT_FALSE(w.requests->handleBuildShape(RequestWorld::block(4, 4711, {0, 0, 4}), kAlice));
    BuildRecord bearing = RequestWorld::part(kBearing, 0, {0, 0, 4});
    // Target type 2 is the one used for terrain placements in these tests. A bearing aimed there
    // has no host shape to sit on.
    bearing.targetType = 2;
    EXPECT_FALSE(w.requests->handleBuildShape(bearing, kAlice));
    EXPECT_TRUE(w.s.log.contains("Could not create shape with uuid: " + kBearing.toString()));
    EXPECT_TRUE(w.bodies().empty());
    // An unknown uuid is not answered with false like the other bad targets but with an exception,
    // which a caller of handleBuildShape has to expect.
    EXPECT_THROW(w.requests->handleBuildShape(RequestWorld::block(2, 0, {0, 0, 4}, {1, 1, 1}, kUnknown), kAlice),
                 InvalidShapeException);
}

TEST(BuildRequests, APlacementIntoAnotherBodyIsRefused)
{
    RequestWorld w;
    auto other = w.s.dynamicBody(registrytest::at(0, 0, 1), {{0, 0, 0}});
    w.frame();
    // The new block's cell (0, 0, 4) is the dynamic body's cell at z = 1 m.
    EXPECT_FALSE(w.requests->handleBuildShape(RequestWorld::block(2, 0, {0, 0, 4}), kAlice));
    EXPECT_TRUE(w.s.log.contains("failed due to collision"));
    EXPECT_EQ(w.bodies().size(), 1u);
    // The same block four cells higher is accepted, so the refusal above came from the shared cell
    // and not from the record itself.
    EXPECT_TRUE(w.requests->handleBuildShape(RequestWorld::block(2, 0, {0, 0, 8}), kAlice));
}

TEST(BuildRequests, InventoryModeTakesTheItemsOnlyForAPlacedShape)
{
    RequestWorld w(true);
    w.give(kAlice, kBlock, 30);
    // 2 x 3 x 4 cells cost 24.
    ASSERT_TRUE(w.requests->handleBuildShape(RequestWorld::block(2, 0, {0, 0, 4}, {2, 3, 4}), kAlice));
    // 30 items less the 24 cells of the block leave 6.
    EXPECT_EQ(w.itemsOf(kAlice, kBlock), 6);
    w.frame();
    // A colliding placement keeps the items.
    EXPECT_FALSE(w.requests->handleBuildShape(RequestWorld::block(2, 0, {0, 0, 4}), kAlice));
    EXPECT_EQ(w.itemsOf(kAlice, kBlock), 6);
    // Too few items: nothing built, nothing taken.
    EXPECT_FALSE(w.requests->handleBuildShape(RequestWorld::block(2, 0, {8, 0, 4}, {7, 1, 1}), kAlice));
    EXPECT_EQ(w.itemsOf(kAlice, kBlock), 6);
    EXPECT_EQ(w.bodies().size(), 1u);
    // Six cells cost exactly the 6 items left, so a stock that is just enough is accepted and ends
    // at 0. The position is that of the refused block of seven cells, which shows that the items,
    // not the place, stopped that one.
    EXPECT_TRUE(w.requests->handleBuildShape(RequestWorld::block(2, 0, {8, 0, 4}, {6, 1, 1}), kAlice));
    EXPECT_EQ(w.itemsOf(kAlice, kBlock), 0);
}

TEST(BuildRequests, JointPartsSitOnTheirHostShape)
{
    RequestWorld w;
    ASSERT_TRUE(w.requests->handleBuildShape(RequestWorld::block(2, 0, {0, 0, 4}), kAlice));
    const auto body = w.bodies()[0];
    const auto host = body->getShape(0);
    BuildRecord bearing = RequestWorld::part(kBearing, body->getId(), {0, 0, 5});
    // A joint part needs its host named beside the body it is aimed at. The host becomes side A of
    // the joint, and jointPosition becomes the position on that side, under which the host lists
    // the joint.
    bearing.hostChildShapeId = host->getId();
    bearing.jointPosition = {0, 0, 4};
    ASSERT_TRUE(w.requests->handleBuildShape(bearing, kAlice));
    ASSERT_EQ(w.s.registry->getJointMap().count(), 1u);
    const auto joint = w.s.registry->getJointMap().valueAt(0);
    EXPECT_EQ(joint->getChildShapeA(), host);
    EXPECT_EQ(joint->getPositionA(), Vec3i(0, 0, 4));
    EXPECT_EQ(host->getJointsAt({0, 0, 4}).size(), 1u);
    // A host of another body than the one aimed at is refused.
    auto other = w.s.staticBody(registrytest::at(0, 0, 0), {{0, 2, 4}});
    // Only the host changes; the record still aims at the first body. The two no longer belong
    // together, so the joint count stays at 1.
    bearing.hostChildShapeId = other->getShape(0)->getId();
    EXPECT_FALSE(w.requests->handleBuildShape(bearing, kAlice));
    EXPECT_EQ(w.s.registry->getJointMap().count(), 1u);
}

TEST(BuildRequests, OnlyTheOwnerBuildsOnALift)
{
    RequestWorld w;
    auto lift = w.s.registry->createLift(kBob, btVector3(0, 0, 0), 0);
    ASSERT_TRUE(lift);
    EXPECT_FALSE(w.requests->handleBuildShape(RequestWorld::block(5, lift->getId(), {0, 0, 8}), kAlice));
    EXPECT_TRUE(w.s.log.contains("belongs to another player"));
    // The same record that was refused for Alice succeeds for Bob, so the sender is the only
    // difference.
    EXPECT_TRUE(w.requests->handleBuildShape(RequestWorld::block(5, lift->getId(), {0, 0, 8}), kBob));
    EXPECT_EQ(lift->getBodies().size(), 1u);
    // A lift that already carries something takes no second body.
    EXPECT_FALSE(w.requests->handleBuildShape(RequestWorld::block(5, lift->getId(), {0, 4, 8}), kBob));
}

TEST(BuildRequests, ABlockAgainstAJointsFreeEndBecomesABodyItCarries)
{
    struct Case {
        const char* what;
        Uuid joint;
        Vec3i blockCell;  // the joint stands on the host's top face, in cell (0, 0, 5)
        Vec3i endCell;
        const char* sound;
    };
    // A bearing's free end lies in the cell the joint was placed in, so the block goes to z = 5. A
    // piston's free end is one cell further out, so there the block goes to z = 6.
    const std::vector<Case> cases = {
        {"bearing", kBearing, {0, 0, 5}, {0, 0, 5}, "Construction - Block attached to joint"},
        {"piston", kPiston, {0, 0, 6}, {0, 0, 6}, "Construction - Block placed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RequestWorld w;
        ASSERT_TRUE(w.requests->handleBuildShape(RequestWorld::block(2, 0, {0, 0, 4}), kAlice));
        const auto body = w.bodies()[0];
        BuildRecord part = RequestWorld::part(c.joint, body->getId(), {0, 0, 5});
        part.hostChildShapeId = body->getShape(0)->getId();
        part.jointPosition = {0, 0, 5};
        ASSERT_TRUE(w.requests->handleBuildShape(part, kAlice));
        const auto joint = w.s.registry->getJointMap().valueAt(0);
        w.frame();
        // Placing the host block has already played sounds. Left in the list, they would be
        // counted with those of the block under test, and the piston case would find its placing
        // sound twice.
        w.sounds.clear();

        // Aimed at the joint itself, as the build tool does when it looks at one.
        ASSERT_TRUE(w.requests->handleBuildShape(RequestWorld::block(7, joint->getId(), c.blockCell), kAlice))
            << w.s.log.dump();
        const auto carried = joint->getChildShapeB();
        ASSERT_TRUE(carried);
        const auto carrier = std::dynamic_pointer_cast<RigidBody>(carried->getParentBody());
        ASSERT_TRUE(carrier);
        // The carried block must not join the static host body: it gets a dynamic body of its own,
        // linked to the host only through side B of the joint.
        EXPECT_NE(carrier, body);
        EXPECT_TRUE(carrier->isDynamic());
        EXPECT_EQ(joint->getPositionB(), c.endCell);
        EXPECT_EQ(carried->getJointsAt(c.endCell).size(), 1u);
        EXPECT_EQ(body->getShapeCount(), 1) << "the host's body is left as it was";
        EXPECT_EQ(w.soundCount(c.sound), 1);
        EXPECT_EQ(w.soundCount("Collision - Single"), 1);

        // The end is taken now: a second block there is an ordinary placement that collides.
        EXPECT_FALSE(w.requests->handleBuildShape(RequestWorld::block(7, joint->getId(), c.blockCell), kAlice));
    }
}

TEST(BuildRequests, ABlockAimedAtAJointThatItDoesNotMeetIsRefusedWithoutTakingItems)
{
    RequestWorld w(true);
    w.give(kAlice, kBlock, 5);
    ASSERT_TRUE(w.requests->handleBuildShape(RequestWorld::block(2, 0, {0, 0, 4}), kAlice));
    const auto body = w.bodies()[0];
    BuildRecord part = RequestWorld::part(kBearing, body->getId(), {0, 0, 5});
    part.hostChildShapeId = body->getShape(0)->getId();
    part.jointPosition = {0, 0, 5};
    ASSERT_TRUE(w.requests->handleBuildShape(part, kAlice));
    const auto joint = w.s.registry->getJointMap().valueAt(0);
    // The block's cell is three cells beside the bearing's free end at (0, 0, 5), so it cannot be
    // attached there. Aiming at a joint does not fall back to a free placement.
    EXPECT_FALSE(w.requests->handleBuildShape(RequestWorld::block(7, joint->getId(), {3, 0, 5}), kAlice));
    // Of the 5 blocks given only the host block was paid for, so 4 remain after the refusal.
    EXPECT_EQ(w.itemsOf(kAlice, kBlock), 4);
    EXPECT_FALSE(joint->getChildShapeB());
    EXPECT_EQ(w.bodies().size(), 1u);
}

}  // namespace
