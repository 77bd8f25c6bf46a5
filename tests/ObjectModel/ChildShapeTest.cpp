/*
 * Checks how a child shape is saved, sent and read back, and how it keeps its body, joints and
 * controller informed. A shape travels as two records: creation data names its kind and has to be
 * read first, then the update state brings body, position, colour and either axes or size. Calls
 * that leave the shape go to recording links, so many tests compare an exact list of events.
 * Expected bytes are spelled out because writer and reader could otherwise change together
 * unnoticed.
 */
#include <gtest/gtest.h>

#include "ChildShapeTestSupport.h"
#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Shapes/BoxShape.h"

using namespace testsupport;

namespace {

std::vector<std::uint8_t> bytesOf(const BitStream& stream)
{
    return {stream.getData(), stream.getData() + stream.getNumberOfBytesUsed()};
}

// Saved records hold a uuid with its last byte first, so this gives the bytes expected from the
// writer and also builds input for the reader.
std::vector<std::uint8_t> reversed(const Uuid& uuid)
{
    return {uuid.bytes().rbegin(), uuid.bytes().rend()};
}

// GoogleTest constructs a new fixture for each test, so events, log lines and registered shapes do
// not carry over.
class ChildShapeTest : public ::testing::Test {
protected:
    ChildShapeWorld world;
};

}  // namespace

// A saved record carries the full uuid, while a network record has a two-byte id, high byte first.
// In this world the block has id 0 and the part id 1.
TEST_F(ChildShapeTest, CreationDataTravelsAsUuidOrNetworkIdAndRebuildsTheShape)
{
    struct Case {
        bool block;
        bool toDatabase;
        std::vector<std::uint8_t> bytes;
        NetObjTypeId typeId;
    };
    const std::vector<Case> cases = {
        {true, true, reversed(world.blockUuid), NetObjTypeId::BlockChildShape},
        {false, true, reversed(world.partUuid), NetObjTypeId::PartChildShape},
        {true, false, {0x00, 0x00}, NetObjTypeId::BlockChildShape},
        {false, false, {0x00, 0x01}, NetObjTypeId::PartChildShape},
    };
    for (const Case& c : cases) {
        auto source = c.block ? world.makeBlock({0, 0, 0}, {4, 1, 2}) : world.makePart({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
        BitStream out;
        source->writeCreationData(out, c.toDatabase);
        EXPECT_EQ(bytesOf(out), c.bytes) << "block " << c.block << " save " << c.toDatabase;

        BitStream in(out.getData(), out.getNumberOfBytesUsed());
        ChildShape copy(9);
        copy.readCreationData(in, c.toDatabase);
        // Stops the test here on failure, since the lines below dereference the shape.
        ASSERT_TRUE(copy.getShape());
        EXPECT_EQ(copy.getShape()->getUuid(), source->getShape()->getUuid());
        EXPECT_EQ(copy.getTypeId(), c.typeId);
        // A block starts as one cell; its size arrives with the update state.
        if (c.block) EXPECT_EQ(copy.getShape()->getCellBox().size, Vec3i(1, 1, 1));
        else EXPECT_EQ(copy.getShape()->getCellBox().size, Vec3i(2, 1, 3));
    }
    EXPECT_TRUE(world.log.asserts.empty());
}

// Two shapes are registered, so ids 0 and 1 are valid and 2 is the first one refused. Each bad
// record must throw, leave the shape null and log the reason.
TEST_F(ChildShapeTest, UnknownShapeInCreationDataThrowsAndIsLogged)
{
    struct Case {
        const char* name;
        bool fromDatabase;
        std::vector<std::uint8_t> bytes;
        std::string logged;
    };
    const Uuid unknown = testUuid(7);
    const std::vector<Case> cases = {
        {"network id at the domain count", false, {0x00, 0x02}, "Can not find shape {network id 2}."},
        {"network id far out of range", false, {0xFF, 0xF0}, "Can not find shape {network id 65520}."},
        {"the invalid network id", false, {0xFF, 0xFF}, "Can not find shape {network id 65535}."},
        {"network record ends early", false, {0x00}, "Can not find shape {record ends early}."},
        {"uuid not in the database", true, reversed(unknown), "Can not find shape {" + unknown.toString() + "}."},
        {"save record ends early", true, {0x01, 0x02, 0x03}, "Can not find shape {record ends early}."},
    };
    for (const Case& c : cases) {
        // The log is emptied for each case, so a message from an earlier case cannot satisfy the
        // checks of a later one.
        world.log.clear();
        BitStream in(c.bytes.data(), c.bytes.size());
        ChildShape copy(9);
        EXPECT_THROW(copy.readCreationData(in, c.fromDatabase), InvalidShapeException) << c.name;
        EXPECT_FALSE(copy.getShape()) << c.name;
        ASSERT_FALSE(world.log.lines().empty()) << c.name;
        EXPECT_TRUE(world.log.contains("ChildShape:")) << c.name;
        EXPECT_TRUE(world.log.contains(c.logged)) << c.name;
        EXPECT_TRUE(world.log.contains("EXCEPTION: InvalidShapeException thrown")) << c.name;
    }
    // An out-of-range id is refused before any lookup, so the map's own range check never fires.
    EXPECT_TRUE(world.log.asserts.empty());
}

TEST_F(ChildShapeTest, UnregisteredShapeIsWrittenAsAnIdEveryReaderRefuses)
{
    // Id 0 would be read as the first registered shape.
    auto shape = std::make_shared<BoxShape>(testUuid(9), 0u, Vec3i(1, 1, 1), 500.0f, false);
    // The shape is built by hand and never registered, so the writer finds no id for its uuid. It
    // reports that once and writes 0xFFFF, an id the reader rejects.
    auto part = std::make_shared<ChildShape>(Vec3i{}, Vec3i{0, 0, 1}, Vec3i{1, 0, 0}, shape, 3);
    BitStream out;
    part->writeCreationData(out, false);
    EXPECT_EQ(bytesOf(out), (std::vector<std::uint8_t>{0xFF, 0xFF}));
    EXPECT_EQ(world.log.asserts, (std::vector<std::string>{"it != m_arrMapUuidToUint16[eDomain].end()"}));
}

TEST_F(ChildShapeTest, PartUpdateStateLayoutAndReadBack)
{
    ServerScope server;
    auto body = std::make_shared<FakeBody>(0x01020304);
    // The reader finds the body by its id through the links, so the body must be entered here for
    // the copy to be attached.
    world.links.bodies[body->getId()] = body;
    auto part = world.makePart({1, -2, 3}, {0, 0, -1}, {0, 1, 0});
    part->onAttached(body, 0, RecordingLinks::kWorldId);

    BitStream out;
    part->writeUpdateState(out, false, true);
    // The record is 4 + 12 + 4 + 1 = 21 bytes with the high byte of each number first. The y of -2
    // appears in two's complement as FF FF FF FE, and distinct values in each field would expose a
    // swapped order.
    const std::vector<std::uint8_t> expected = {
        0x01, 0x02, 0x03, 0x04,                                                   // body id
        0x00, 0x00, 0x00, 0x03, 0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x01,  // position z, y, x
        0xFF, 0x00, 0x00, 0xFF,                                                   // colour
        0x16,                                                                     // axes
    };
    EXPECT_EQ(bytesOf(out), expected);

    BitStream in(out.getData(), out.getNumberOfBytesUsed());
    auto copy = std::make_shared<ChildShape>(2);
    copy->setSelf(copy);
    BitStream creation;
    part->writeCreationData(creation, false);
    // Creation data comes first because it gives the copy its shape, and the update state then
    // sets the colour on that shape.
    copy->readCreationData(creation, false);
    copy->readUpdateState(in, false);

    EXPECT_EQ(in.getNumberOfUnreadBits(), 0u);
    EXPECT_EQ(copy->getPosition(), Vec3i(1, -2, 3));
    EXPECT_EQ(copy->getZAxis(), Vec3i(0, 0, -1));
    EXPECT_EQ(copy->getXAxis(), Vec3i(0, 1, 0));
    EXPECT_EQ(copy->getShape()->getColor(), 0xFF0000FFu);
    EXPECT_EQ(copy->getParentBody(), body);
    // Reading the record counts as a single change, although it sets several fields and attaches
    // the shape.
    EXPECT_EQ(copy->getRevision(), 1);
    unlink(part);
    unlink(copy);
}

TEST_F(ChildShapeTest, BlockUpdateStateCarriesTheSizeAndResetsTheAxes)
{
    ServerScope server;
    auto oldBody = std::make_shared<FakeBody>(5);
    auto newBody = std::make_shared<FakeBody>(6);
    world.links.bodies = {{5, oldBody}, {6, newBody}};
    auto block = world.makeBlock({0, 0, 0}, {4, 1, 2});
    // Calling onAttached directly bypasses the links and records no event, so the list checked
    // below holds just the moves of the copy.
    block->onAttached(newBody, 0, RecordingLinks::kWorldId);
    BitStream out;
    block->writeUpdateState(out, true, false);
    // 4 + 12 + 4 + 12: the size takes the axis byte's place.
    EXPECT_EQ(out.getNumberOfBitsUsed(), 32u * 8u);

    auto copy = std::make_shared<ChildShape>(1);
    copy->setSelf(copy);
    BitStream creation;
    block->writeCreationData(creation, true);
    copy->readCreationData(creation, true);
    // The copy starts on body 5 while the record names body 6. It has to leave the old body before
    // it joins the new one, as the order of events confirms.
    copy->onAttached(oldBody, 0, RecordingLinks::kWorldId);
    BitStream in(out.getData(), out.getNumberOfBytesUsed());
    copy->readUpdateState(in, true);

    // After the creation data the block was a single cell, so this size can only have come from
    // the update state.
    EXPECT_EQ(copy->getShape()->getCellBox().size, Vec3i(4, 1, 2));
    EXPECT_EQ(copy->getZAxis(), Vec3i(0, 0, 1));
    EXPECT_EQ(copy->getXAxis(), Vec3i(1, 0, 0));
    EXPECT_EQ(world.links.events, (std::vector<std::string>{"detach 1 from 5", "attach 1 to 6"}));
    unlink(block);
    unlink(copy);
}

TEST_F(ChildShapeTest, BadUpdateRecordsLeaveTheShapeAsItWasOrDetached)
{
    auto part = world.makePart({7, 7, 7}, {0, 0, 1}, {1, 0, 0});
    // Ends inside the colour: nothing changes, nothing is counted.
    const std::vector<std::uint8_t> truncated = {0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0xAA};
    BitStream in(truncated.data(), truncated.size());
    part->readUpdateState(in, false);
    EXPECT_EQ(part->getPosition(), Vec3i(7, 7, 7));
    EXPECT_EQ(part->getRevision(), 0);
    EXPECT_TRUE(world.log.contains("Incomplete update state for child shape 2"));

    // A body id nobody knows: the update is applied and counted, the shape stays detached.
    std::vector<std::uint8_t> unknownBody = truncated;
    // Cutting to 16 bytes drops the partial colour. Four colour bytes and the axis byte then
    // complete the record at 21, with body id 5 still unknown to the links.
    unknownBody.resize(16);
    unknownBody.insert(unknownBody.end(), {0, 0, 0, 0, 0x16});
    BitStream in2(unknownBody.data(), unknownBody.size());
    part->readUpdateState(in2, false);
    EXPECT_EQ(part->getPosition(), Vec3i(1, 1, 1));
    EXPECT_EQ(part->getParentBody(), nullptr);
    EXPECT_EQ(part->getRevision(), 1);
}

TEST_F(ChildShapeTest, AxisByteRoundTripsEveryOrientation)
{
    const std::vector<Vec3i> axes = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    // Pins one packed value. A round trip alone would still pass if the packing and unpacking
    // changed together, although bytes written earlier would then be misread.
    EXPECT_EQ(packChildShapeAxes({0, 0, -1}, {0, 1, 0}), 0x16);
    for (const Vec3i& z : axes) {
        for (const Vec3i& x : axes) {
            // An orientation needs perpendicular axes, so only 24 of the 36 pairs are packed.
            if (z.dot(x) != 0) continue;
            Vec3i z2, x2;
            unpackChildShapeAxes(packChildShapeAxes(z, x), z2, x2);
            EXPECT_EQ(z2, z);
            EXPECT_EQ(x2, x);
        }
    }
}

TEST_F(ChildShapeTest, LocalTransformIsCentredOnTheOccupiedCells)
{
    // The 2 x 1 x 3 part turned so that local x runs along +Y and local z along +Z.
    auto part = world.makePart({4, 0, 0}, {0, 0, 1}, {0, 1, 0});
    const btTransform t = part->getLocalTransform();
    EXPECT_EQ(t.getBasis() * btVector3(1, 0, 0), btVector3(0, 1, 0));
    EXPECT_EQ(t.getBasis() * btVector3(0, 1, 0), btVector3(-1, 0, 0));
    // Corner (1, 0, 0) plus the turned half extents (0.25, 0.125, 0.375) -> (-0.125, 0.25, 0.375).
    EXPECT_EQ(t.getOrigin(), btVector3(0.875f, 0.25f, 0.375f));
    const CellBox box = part->getCellBox();
    EXPECT_EQ(box.size, Vec3i(-1, 2, 3));
}

TEST_F(ChildShapeTest, OnlyPartsLeaveTheRenderRegistryWhenDestroyed)
{
    ServerScope server;
    auto block = world.makeBlock({0, 0, 0}, {1, 1, 1}, 11);
    auto part = world.makePart({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 12);
    block->destroy();
    part->destroy();
    // Both shapes are destroyed, but only the part's id shows up. The block is still marked for
    // destruction like any other object.
    EXPECT_EQ(world.links.events, (std::vector<std::string>{"render remove 12"}));
    EXPECT_TRUE(block->wantsDestruction());
}

TEST_F(ChildShapeTest, MarkChangedReachesTheParentBody)
{
    ServerScope server;
    auto body = std::make_shared<FakeBody>(5);
    auto part = world.makePart({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    part->onAttached(body, 0, 3);
    // The change is counted once on the shape and once on its body, so watching the body's
    // revision is enough to notice it.
    part->markChanged();
    EXPECT_EQ(part->getRevision(), 1);
    EXPECT_EQ(body->getRevision(), 1);
    unlink(part);
}

TEST_F(ChildShapeTest, JointsAreKeptByPositionAndDetachedByTheirOwner)
{
    ServerScope server;
    auto body = std::make_shared<FakeBody>(5);
    auto a = world.makePart({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1);
    auto b = world.makePart({0, 0, 4}, {0, 0, 1}, {1, 0, 0}, 2);
    a->onAttached(body, 0, 3);
    b->onAttached(body, 1, 3);
    auto joint = std::make_shared<FakeJoint>(40);
    joint->a = a;
    joint->b = b;
    // The joint is entered on each shape under a cell of its own. It takes its world id from the
    // attached shape, and although both ends add it, only one render event results.
    a->addJoint({0, 0, 3}, joint);
    b->addJoint({0, 0, 4}, joint);
    EXPECT_EQ(joint->worldId, 3);
    EXPECT_EQ(world.links.events, (std::vector<std::string>{"joint render 40"}));

    std::set<std::shared_ptr<NetObj>> collected;
    // With true, only joints whose end A is this shape are collected. Since b is the other end it
    // adds nothing, while false includes the joint.
    b->collectJoints(collected, true);
    EXPECT_TRUE(collected.empty());
    b->collectJoints(collected, false);
    EXPECT_EQ(collected.size(), 1u);

    // Detaching from the owning side frees both ends and destroys the joint on the server.
    a->detachJoints({0, 0, 3});
    EXPECT_EQ(a->getJointCount(), 0u);
    EXPECT_EQ(b->getJointCount(), 0u);
    EXPECT_TRUE(joint->disconnectedFromDriver);
    EXPECT_TRUE(joint->hostedControllerDestroyed);
    EXPECT_TRUE(joint->wantsDestruction());
    EXPECT_FALSE(joint->a);
    EXPECT_FALSE(joint->b);

    // Earlier reports are dropped so that the comparison sees this call alone. Detaching at a cell
    // without joints gives one report and destroys nothing.
    world.log.asserts.clear();
    a->detachJoints({9, 9, 9});
    EXPECT_EQ(world.log.asserts, (std::vector<std::string>{"!joints.empty()"}));
    unlink(a);
    unlink(b);
}

// Block axes are not sent in the update state, so a block has to express a turn through its
// position and size and go back to the default axes.
TEST_F(ChildShapeTest, TransformNormalisesABlockAndRekeysItsJoints)
{
    ServerScope server;
    auto body = std::make_shared<FakeBody>(5);
    auto block = world.makeBlock({1, 0, 0}, {2, 1, 3});
    block->onAttached(body, 0, 3);
    auto joint = std::make_shared<FakeJoint>(40);
    joint->a = block;
    joint->posA = {1, 0, 2};
    block->addJoint({1, 0, 2}, joint);

    // A quarter turn about Z: x runs along +Y, so the block now extends towards -X.
    block->transform(rotatePlacement({0, 0, 1}, 1));
    EXPECT_EQ(block->getPosition(), Vec3i(-1, 1, 0));
    EXPECT_EQ(block->getZAxis(), Vec3i(0, 0, 1));
    EXPECT_EQ(block->getXAxis(), Vec3i(1, 0, 0));
    EXPECT_EQ(block->getShape()->getCellBox().size, Vec3i(1, 2, 3));
    // The joint's cell is turned as a point, (1, 0, 2) to (0, 1, 2). The block's key and the
    // position held by the joint must change together, or a later lookup would miss the joint.
    EXPECT_EQ(block->getJointsAt({0, 1, 2}).size(), 1u);
    EXPECT_EQ(joint->posA, Vec3i(0, 1, 2));
    unlink(block);
}

TEST_F(ChildShapeTest, ControllerHostingGoesThroughTheLinks)
{
    ServerScope server;
    auto part = world.makePart({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 12);
    struct Controller : public ControllerBase {
        Controller() : ControllerBase(77) {}
        NetObjTypeId getTypeId() const override { return NetObjTypeId::LogicController; }
    };
    auto controller = std::make_shared<Controller>();
    part->setController(controller);
    part->destroyController();
    EXPECT_EQ(part->getController(), nullptr);
    EXPECT_TRUE(controller->wantsDestruction());
    // The order matters: connections are released while the controller still has its host, and
    // only then is the host taken away.
    EXPECT_EQ(world.links.events, (std::vector<std::string>{"host 12", "release controller", "unhost"}));
}
