// Removal and paint requests: what leaves the body, what the inventory gets back, how bodies are
// tidied, and which colours shapes and joints end up with.
#include <gtest/gtest.h>

#include "Requests/RequestTestSupport.h"

using namespace requesttest;

namespace {

// Asks for one child shape to be removed whole. The region stays at the record's defaults, which
// removeRegion overwrites.
RemoveRecord removeShape(const RigidBody& body, std::int32_t childShapeId)
{
    RemoveRecord r;
    r.targetType = 4;
    r.targetId = body.getId();
    r.childShapeId = childShapeId;
    return r;
}

// Asks for the cells between two corners, high exclusive. Child shape 0 singles out no shape; the
// region alone says what goes.
RemoveRecord removeRegion(const RigidBody& body, const Vec3i& low, const Vec3i& high)
{
    RemoveRecord r = removeShape(body, 0);
    r.regionMin = {low.x, low.y, low.z};
    r.regionMax = {high.x, high.y, high.z};
    return r;
}

// Paints one child shape, or a region if the caller sets the corners afterwards. Colour 0 is not a
// colour but the request to erase.
PaintRecord paint(const RigidBody& body, std::int32_t childShapeId, std::uint32_t color)
{
    PaintRecord r;
    r.targetType = 4;
    r.bodyId = body.getId();
    r.childShapeId = childShapeId;
    r.color = color;
    return r;
}

// A 2 x 2 x 2 block on the terrain, built through a request.
std::shared_ptr<RigidBody> cube(RequestWorld& w)
{
    // EXPECT rather than ASSERT, because a function that returns a value cannot use gtest's fatal
    // checks.
    EXPECT_TRUE(w.requests->handleBuildShape(RequestWorld::block(2, 0, {0, 0, 4}, {2, 2, 2}), kAlice));
    w.frame();
    return w.bodies().at(0);
}

TEST(RemoveRequests, ABlockGivesBackOneItemPerCellWholeOrAsARegion)
{
    for (bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole" : "region");
        RequestWorld w(true);
        // Exactly what a 2 x 2 x 2 block costs, so the inventory is empty after the build and
        // whatever it holds later came from the removal.
        w.give(kAlice, kBlock, 8);
        const auto body = cube(w);
        ASSERT_EQ(w.itemsOf(kAlice, kBlock), 0);
        // The region reaches one cell past the cube on every side and spans 4 x 4 x 4 = 64 cells,
        // yet only the 8 filled ones may be given back.
        const RemoveRecord r = whole ? removeShape(*body, body->getShape(0)->getId())
                                     : removeRegion(*body, {-1, -1, 3}, {3, 3, 7});
        EXPECT_TRUE(w.requests->handleRemoveShape(r, kAlice));
        EXPECT_EQ(w.itemsOf(kAlice, kBlock), 8);
        EXPECT_TRUE(body->wantsDestruction()) << "an emptied body goes";
        EXPECT_EQ(w.soundCount("Destruction - Block destroyed"), 1);
    }
}

TEST(RemoveRequests, AFullInventoryRefusesTheRemovalAndLosesNothing)
{
    RequestWorld w(true);
    w.give(kAlice, kBlock, 8);
    const auto body = cube(w);
    // Filled only after the build has used up the blocks, and with another kind, so no stack is
    // left that could take the returned ones.
    w.fill(kAlice, kOtherBlock);
    const std::int32_t held = w.itemsOf(kAlice, kOtherBlock);
    EXPECT_FALSE(w.requests->handleRemoveShape(removeShape(*body, body->getShape(0)->getId()), kAlice));
    EXPECT_TRUE(w.s.log.contains("no room in the inventory"));
    // The refusal must come before anything is removed: the body keeps its 8 cells and the
    // inventory its old count.
    EXPECT_FALSE(body->wantsDestruction());
    EXPECT_EQ(w.cellsOf(*body), 8);
    EXPECT_EQ(w.itemsOf(kAlice, kOtherBlock), held);
}

TEST(RemoveRequests, CuttingTheMiddleOfAChainSplitsIt)
{
    RequestWorld w;
    ASSERT_TRUE(w.requests->handleBuildShape(RequestWorld::block(2, 0, {0, 0, 4}, {3, 1, 1}), kAlice));
    w.frame();
    const auto body = w.bodies().at(0);
    // Takes the cell at x = 1 out of 0, 1 and 2. The two left over no longer touch.
    EXPECT_TRUE(w.requests->handleRemoveShape(removeRegion(*body, {1, 0, 4}, {2, 1, 5}), kAlice));
    w.frame();
    // Fetched again after the frame, as the split makes a second body. The cells are summed
    // because the order of the two is not fixed.
    const auto bodies = w.bodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(w.cellsOf(*bodies[0]) + w.cellsOf(*bodies[1]), 2);
}

TEST(RemoveRequests, RequestsThatMayNotRemoveChangeNothing)
{
    RequestWorld w;
    const auto body = cube(w);
    const std::int32_t shapeId = body->getShape(0)->getId();
    struct Case {
        const char* what;
        std::uint64_t sender;
        RemoveRecord record;
    };
    // Identical to a valid removal except for the target type, so nothing else can be the cause of
    // the refusal.
    RemoveRecord otherType = removeShape(*body, shapeId);
    otherType.targetType = 7;
    const std::vector<Case> cases = {
        {"out of reach", kFar, removeShape(*body, shapeId)},
        {"no character", kStranger, removeShape(*body, shapeId)},
        {"negative child shape", kAlice, removeShape(*body, -3)},
        {"child shape of another body", kAlice, removeShape(*body, shapeId + 1000)},
        {"region with no block", kAlice, removeRegion(*body, {10, 10, 10}, {12, 12, 12})},
        {"unknown target type", kAlice, otherType},
    };
    // The rows share one body, which works only as long as every request is refused; the cell
    // count after each row catches the first that is not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(w.requests->handleRemoveShape(c.record, c.sender));
        EXPECT_EQ(w.cellsOf(*body), 8);
        EXPECT_FALSE(body->wantsDestruction());
    }
}

TEST(RemoveRequests, LiftsAndJointsGoOnlyForTheirOwnerAndOnlyWhenFree)
{
    RequestWorld w;
    auto lift = w.s.registry->createLift(kAlice, btVector3(0, 0, 0), 0);
    RemoveRecord r;
    r.targetType = 5;
    r.targetId = lift->getId();
    // Bob's attempt comes first because Alice's succeeds and marks the lift for destruction.
    EXPECT_FALSE(w.requests->handleRemoveShape(r, kBob));
    EXPECT_FALSE(lift->wantsDestruction());
    EXPECT_TRUE(w.requests->handleRemoveShape(r, kAlice));
    EXPECT_TRUE(lift->wantsDestruction());

    const auto body = cube(w);
    // The cube fills z 4 and 5. The joint sits in its top cell at z 5 and the bearing stands above
    // it at z 6, so the record carries both positions.
    BuildRecord bearing = RequestWorld::part(kBearing, body->getId(), {0, 0, 6});
    bearing.hostChildShapeId = body->getShape(0)->getId();
    bearing.jointPosition = {0, 0, 5};
    ASSERT_TRUE(w.requests->handleBuildShape(bearing, kAlice));
    // Index 0 is enough, as the bearing made the only joint in this world.
    const auto joint = w.s.registry->getJointMap().valueAt(0);
    EXPECT_TRUE(w.requests->handleRemoveJoint(static_cast<std::uint32_t>(joint->getId()), kAlice));
    EXPECT_TRUE(joint->wantsDestruction());
    // No frame has run since the request, so the host shape must let go of the joint at once and
    // not when the joint is finally deleted.
    EXPECT_TRUE(body->getShape(0)->getJointsAt({0, 0, 5}).empty());
}

TEST(PaintRequests, APartTakesTheColourAndAnEraseRestoresTheDatabaseColour)
{
    RequestWorld w;
    const auto body = cube(w);
    ASSERT_TRUE(w.requests->handleBuildShape(RequestWorld::part(kButton, body->getId(), {0, 0, 6}), kAlice));
    const auto button = w.findShape(kButton);
    w.frame();
    // Taken after the frame, so that the rise checked below comes from the paint alone.
    const std::int32_t revision = button->getRevision();
    EXPECT_TRUE(w.requests->handlePaintShape(paint(*body, button->getId(), 0xFF0000FFu), kAlice));
    EXPECT_EQ(button->getShape()->getColor(), 0xFF0000FFu);
    EXPECT_GT(button->getRevision(), revision);
    w.frame();
    // The same colour again: the sound plays, nothing changes.
    const std::int32_t painted = button->getRevision();
    // Repainting in the same colour is accepted and heard, hence two sounds, but the revision must
    // stay the same.
    EXPECT_TRUE(w.requests->handlePaintShape(paint(*body, button->getId(), 0xFF0000FFu), kAlice));
    EXPECT_EQ(button->getRevision(), painted);
    EXPECT_EQ(w.soundCount("PaintTool - Paint"), 2);
    EXPECT_TRUE(w.requests->handlePaintShape(paint(*body, button->getId(), 0), kAlice));
    EXPECT_EQ(button->getShape()->getColor(), 0xFFFFFFFFu) << "the part's database colour";
    EXPECT_EQ(w.soundCount("PaintTool - Erase"), 1);
}

TEST(PaintRequests, ARegionInsideABlockBecomesItsOwnBlock)
{
    RequestWorld w;
    ASSERT_TRUE(w.requests->handleBuildShape(RequestWorld::block(2, 0, {0, 0, 4}, {3, 3, 3}), kAlice));
    w.frame();
    const auto body = w.bodies().at(0);
    // A part standing on the block stays with the body.
    ASSERT_TRUE(w.requests->handleBuildShape(RequestWorld::part(kButton, body->getId(), {1, 1, 7}), kAlice));
    const auto button = w.findShape(kButton);
    // The button on top keeps this from being a plain block: recolouring rebuilds the block around
    // the painted cell, and the button must not be cut loose meanwhile.
    PaintRecord r = paint(*body, 0, 0xFF00FF00u);
    // The centre cell of the 3 x 3 x 3 block, which occupies z 4 to 6.
    r.regionMin = {1, 1, 5};
    r.regionMax = {2, 2, 6};
    EXPECT_TRUE(w.requests->handlePaintShape(r, kAlice));
    // Checked before and after the frame, because the body is tidied in between and either step
    // could move the button elsewhere.
    EXPECT_EQ(button->getParentBody(), body);
    w.frame();
    EXPECT_EQ(button->getParentBody(), body);
    ASSERT_EQ(w.bodies().size(), 1u);
    // 27 block cells and one for the button: painting neither loses nor doubles a cell.
    EXPECT_EQ(w.cellsOf(*body), 28);
    int painted = 0;
    // The pieces are told apart by colour. Exactly one may be green, one cell large and at the
    // centre; how the rest is divided is left open.
    for (const auto& shape : body->getShapes()) {
        if (shape == button) continue;
        if (shape->getShape()->getColor() == 0xFF00FF00u) {
            ++painted;
            EXPECT_EQ(shape->getPosition(), Vec3i(1, 1, 5));
            EXPECT_EQ(shape->getCellBox().size, Vec3i(1, 1, 1));
        } else {
            EXPECT_EQ(shape->getShape()->getColor(), kBlockColour);
        }
    }
    EXPECT_EQ(painted, 1);
    EXPECT_GT(body->getShapeCount(), 1);
}

TEST(PaintRequests, OutOfReachAndStrangersPaintNothing)
{
    RequestWorld w;
    const auto body = cube(w);
    const std::int32_t shapeId = body->getShape(0)->getId();
    EXPECT_FALSE(w.requests->handlePaintShape(paint(*body, shapeId, 0xFF0000FFu), kFar));
    EXPECT_FALSE(w.requests->handlePaintShape(paint(*body, shapeId, 0xFF0000FFu), kStranger));
    EXPECT_EQ(body->getShape(0)->getShape()->getColor(), kBlockColour);
    // A refused paint must be silent as well.
    EXPECT_EQ(w.soundCount("PaintTool - Paint"), 0);
}

TEST(PaintRequests, JointsTakeTheirColourAndEraseToTheirPartsColour)
{
    RequestWorld w;
    const auto body = cube(w);
    BuildRecord piston = RequestWorld::part(kPiston, body->getId(), {0, 0, 6});
    // Names the block that carries the joint; the joint position below is a cell of that block.
    piston.hostChildShapeId = body->getShape(0)->getId();
    piston.jointPosition = {0, 0, 5};
    ASSERT_TRUE(w.requests->handleBuildShape(piston, kAlice));
    const auto joint = w.s.registry->getJointMap().valueAt(0);
    // Joints are painted through a record of their own, which holds just the joint's id and the
    // colour.
    JointPaintRecord r{static_cast<std::uint32_t>(joint->getId()), 0xFF123456u};
    EXPECT_TRUE(w.requests->handlePaintJoint(r, kAlice));
    EXPECT_EQ(joint->getColor(), 0xFF123456u);
    r.color = 0;
    EXPECT_TRUE(w.requests->handlePaintJoint(r, kAlice));
    EXPECT_EQ(joint->getColor(), 0xFFFFFFFFu);
}

}  // namespace

namespace {

TEST(PaintRequests, PaintedPiecesStayJoinedToThePartsOnThem)
{
    RequestWorld w;
    ASSERT_TRUE(w.requests->handleBuildShape(RequestWorld::block(2, 0, {0, 0, 4}, {4, 1, 1}), kAlice));
    const auto body = w.bodies().at(0);
    ASSERT_TRUE(w.requests->handleBuildShape(RequestWorld::part(kButton, body->getId(), {0, 0, 5}), kAlice));
    ASSERT_TRUE(w.requests->handleBuildShape(RequestWorld::part(kLight, body->getId(), {3, 0, 5}), kAlice));
    w.frame();
    PaintRecord r = paint(*body, 0, 0xFF00FF00u);
    // Paints the cells at x 1 and 2, leaving one unpainted cell at each end: the button stands on
    // the first and the light on the last.
    r.regionMin = {1, 0, 4};
    r.regionMax = {3, 1, 5};
    ASSERT_TRUE(w.requests->handlePaintShape(r, kAlice));
    w.frame();
    // Removing the light makes the body check what still hangs together. Pieces not joined across
    // the colour borders would now fall apart.
    ASSERT_TRUE(w.requests->handleRemoveShape(removeShape(*body, w.findShape(kLight)->getId()), kAlice));
    w.frame();
    // The structure floats, so it falls as one dynamic body now.
    ASSERT_EQ(w.bodies().size(), 1u);
    // Compared with the body now in the world and not with the one built above, which may have
    // been replaced.
    EXPECT_EQ(w.findShape(kButton)->getParentBody(), w.bodies()[0]);
    // Four block cells and the button.
    EXPECT_EQ(w.cellsOf(*w.bodies()[0]), 5);
}

}  // namespace
