// Connections between controllers: both directions, the server's legality checks, the clean-ups
// and the reconciliation of replicated lists.
#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "VorlixCommon/Interactables/LeverController.h"
#include "VorlixCommon/Interactables/LogicController.h"
#include "VorlixCommon/Interactables/SensorController.h"
#include "VorlixCommon/Interactables/TimerController.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"

using namespace controllertest;
using testsupport::AssertMode;
using testsupport::RecordingConsole;
using testsupport::ServerScope;

namespace {

// A kind whose masks a test chooses.
class MaskController : public ControllerBase {
public:
    explicit MaskController(std::uint32_t id) : ControllerBase(id) {}
    NetObjTypeId getTypeId() const override { return NetObjTypeId::LogicController; }
    // Both masks are read afresh at each call, so a test can connect first and change them
    // afterwards.
    std::uint32_t getConnectionOutput() const override { return output; }
    std::uint32_t getConnectionInput() const override { return input; }
    // 255 is the most children the one-byte count in the update record can hold.
    std::int32_t getFreeChildSlots(std::uint32_t type, bool alert) const override
    {
        return freeChildSlots(type, alert, 255, "#{TEST}");
    }
    void setMaxParents(std::uint32_t count) { m_maxParentCount = count; }
    // One byte of link data per child: a tag the writer chooses.
    void writeControllerLinkData(const ControllerPtr& child, BitStream& stream) const override
    {
        // Child 11 gets tag 111. The cast wraps from id 156 on, where 256 becomes 0, so tests that
        // compare tags need small ids.
        stream.write(static_cast<std::uint8_t>(child->getId() + 100));
    }
    // The byte is read before the child is tested. For a null child it must still be consumed, or
    // the next id in the record would start one byte early.
    void readControllerLinkData(const ControllerPtr& child, BitStream& stream) override
    {
        std::uint8_t tag = 0;
        if (stream.read(tag) && child) linkTags[child->getId()] = tag;
    }
    // Both default to 1, so two new controllers share a bit and their link is legal.
    std::uint32_t output = 1;
    std::uint32_t input = 1;
    std::map<std::int32_t, std::uint8_t> linkTags;
};

// Members are built in this order and destroyed in reverse, so the recording console is there
// before the links and until they are gone. Controllers added through links can be found by id
// when a record is read; those from a plain make() cannot, which lets a test hold a server's and a
// client's copy under the same id.
class ControllerConnectionsTest : public ::testing::Test {
protected:
    RecordingConsole log{AssertMode::Record};
    ServerScope server;
    FakeLinks links;
};

}  // namespace

TEST_F(ControllerConnectionsTest, ConnectingKeepsBothSidesAndRefusesTheReverse)
{
    auto a = links.add<LogicController>(1);
    auto b = links.add<LogicController>(2);
    ASSERT_TRUE(a->connectController(b));
    EXPECT_EQ(a->getChildren(), ControllerBase::ControllerList{b});
    EXPECT_EQ(b->getParents(), ControllerBase::ControllerList{a});
    // The reverse link would close a loop of two. A refusal must leave neither side changed, so
    // a's parents are checked too.
    EXPECT_FALSE(b->connectController(a));
    EXPECT_TRUE(a->getParents().empty());
    // Connecting the same pair again is refused, not stored twice.
    EXPECT_FALSE(a->connectController(b));
    EXPECT_EQ(a->getChildren().size(), 1u);

    // Called on the parent only, yet the child's parent list is cleared as well.
    EXPECT_TRUE(a->disconnectController(b));
    EXPECT_TRUE(a->getChildren().empty());
    EXPECT_TRUE(b->getParents().empty());
}

TEST_F(ControllerConnectionsTest, DisconnectingANonChildChangesNothing)
{
    auto a = links.add<LogicController>(1);
    auto b = links.add<LogicController>(2);
    // The revision tells whether a call counted as a change; a refused disconnect must not raise
    // it.
    const std::int32_t revision = a->getRevision();
    EXPECT_FALSE(a->disconnectController(b));
    EXPECT_EQ(a->getRevision(), revision);
}

TEST_F(ControllerConnectionsTest, ATimerTakesOneParent)
{
    auto first = links.add<LogicController>(1);
    auto second = links.add<LogicController>(2);
    auto timer = links.add<TimerController>(3);
    ASSERT_TRUE(first->connectController(timer));
    // The parent limit holds in connectController itself, not only in the question asked on the
    // next line, so a caller that skips the question cannot exceed it.
    EXPECT_FALSE(second->connectController(timer));
    EXPECT_FALSE(second->canConnectController(timer, false));
    EXPECT_TRUE(second->getChildren().empty());
    EXPECT_EQ(timer->getParents(), ControllerBase::ControllerList{first});
}

TEST_F(ControllerConnectionsTest, ServerChecksTypesBeforeConnecting)
{
    auto gate = links.add<LogicController>(1);
    auto lever = links.add<LeverController>(2);
    auto sensor = links.add<SensorController>(3);
    auto other = links.add<LogicController>(4);
    EXPECT_FALSE(gate->canConnectController(lever, false));   // logic into a seated-only input
    EXPECT_FALSE(gate->canConnectController(sensor, false));  // a sensor takes no input
    // A controller cannot be its own child.
    EXPECT_FALSE(gate->canConnectController(gate, false));
    // The same pair as the first check, the other way round: what counts is the parent's output
    // against the child's input, so legality has a direction.
    EXPECT_TRUE(lever->canConnectController(gate, false));
    EXPECT_TRUE(gate->canConnectController(other, false));
    ASSERT_TRUE(gate->connectController(other));
    // Once linked, both the reverse and a repeat are answered with no, matching what
    // connectController would do.
    EXPECT_FALSE(other->canConnectController(gate, false));
    EXPECT_FALSE(gate->canConnectController(other, false));

    auto bearing = links.addJoint(7, ConnectionType_Bearing);
    EXPECT_FALSE(gate->canConnectJoint(bearing, false));  // a gate drives no bearing
}

TEST_F(ControllerConnectionsTest, ChildCountNeverPassesWhatOneByteCounts)
{
    HookRecorder hooks;
    auto gate = links.add<LogicController>(1);
    // 300 children are offered, ids 2 to 301. The first 255, ids 2 to 256, are kept and the other
    // 45 are refused.
    for (std::uint32_t id = 2; id < 2 + 300; ++id) gate->connectController(links.add<LogicController>(id));
    EXPECT_EQ(gate->getChildren().size(), 255u);
    auto extra = links.add<LogicController>(1000);
    // Asking without the alert flag reports 0 free slots and shows the player nothing. The same
    // limit met with the flag set, below, raises one alert for 4 seconds.
    EXPECT_EQ(gate->getFreeChildSlots(ConnectionType_Logic, false), 0);
    EXPECT_TRUE(hooks.alerts.empty());
    EXPECT_FALSE(gate->canConnectController(extra, true));
    EXPECT_EQ(hooks.alerts, std::vector<std::string>{"#{ALERT_MAX_CONNECTIONS_LOGIC_GATE}"});
    EXPECT_EQ(hooks.alertSeconds, std::vector<float>{4.0f});

    BitStream out;
    gate->writeUpdateState(out, false, false);
    ASSERT_GT(out.getNumberOfBytesUsed(), 0u);
    // The record starts with the child count. One child more would wrap this byte to 0, and a
    // reader would take the ids that follow for something else.
    EXPECT_EQ(out.getData()[0], 255);
    EXPECT_TRUE(log.asserts.empty());
}

TEST_F(ControllerConnectionsTest, JointCountNeverPassesWhatOneByteCounts)
{
    auto driver = links.add<MaskController>(1);
    driver->output = ConnectionType_Bearing;
    // Ids 10 to 309 are offered and the first 255, up to id 264, are taken. Joint 300 therefore
    // comes too late, and a refused joint must not keep a driver.
    for (std::int32_t id = 10; id < 10 + 300; ++id) driver->connectJoint(links.addJoint(id));
    EXPECT_EQ(driver->getJoints().size(), 255u);
    EXPECT_FALSE(driver->canConnectJoint(links.addJoint(5000), false));
    EXPECT_EQ(links.joints[10]->driver, driver);
    EXPECT_EQ(links.joints[300]->driver, nullptr);
}

// One pair of masks and its outcome. An empty warning means that nothing may be logged at all.
struct IllegalCase {
    std::uint32_t parentOutput;
    std::uint32_t childInput;
    bool kept;
    std::string warning;
};

class IllegalConnectionTest : public ControllerConnectionsTest, public ::testing::WithParamInterface<IllegalCase> {};

TEST_P(IllegalConnectionTest, RemovedByMasksWithBothIdsAndMasks)
{
    const IllegalCase& c = GetParam();
    auto parent = links.add<MaskController>(1);
    auto child = links.add<MaskController>(2);
    parent->output = c.parentOutput;
    child->input = c.childInput;
    // connectController does not compare masks, which is why an illegal pair can be set up here.
    // The masks are checked by canConnectController beforehand and by removeIllegalConnections
    // afterwards.
    ASSERT_TRUE(parent->connectController(child));
    parent->removeIllegalConnections();
    EXPECT_EQ(parent->findController(child), c.kept);
    EXPECT_EQ(child->hasParent(parent), c.kept);
    if (!c.warning.empty()) {
        EXPECT_TRUE(log.contains(c.warning)) << log.dump();
        // Both sides lose the link, but it is reported once.
        EXPECT_EQ(log.count("Removed illegal"), 1);
    } else {
        EXPECT_EQ(log.count("Removed illegal"), 0);
    }
}

// A link stays when the masks share a bit: 3 & 2 is 2, so it is kept. 1 & 8 is 0, and so is 2 & 5,
// although 5 has two bits set, so both are removed.
INSTANTIATE_TEST_SUITE_P(Masks, IllegalConnectionTest,
                         ::testing::Values(IllegalCase{1, 1, true, ""}, IllegalCase{3, 2, true, ""},
                                           IllegalCase{1, 8, false, "Removed illegal connection: 1 (1) -> 2 (8)"},
                                           IllegalCase{2, 5, false, "Removed illegal connection: 1 (2) -> 2 (5)"}));

TEST_F(ControllerConnectionsTest, ChildSideCleanUpNamesTheParentFirst)
{
    auto parent = links.add<MaskController>(1);
    auto child = links.add<MaskController>(2);
    parent->output = 1;
    child->input = 8;
    ASSERT_TRUE(parent->connectController(child));
    // The clean-up runs on the child this time, but the link must also leave the parent's list,
    // and the line still reads from parent to child.
    child->removeIllegalConnections();
    EXPECT_FALSE(parent->findController(child));
    EXPECT_TRUE(log.contains("Removed illegal connection: 1 (1) -> 2 (8)")) << log.dump();
}

TEST_F(ControllerConnectionsTest, JointWithoutASharedBitIsDropped)
{
    auto driver = links.add<MaskController>(1);
    driver->output = ConnectionType_Logic | ConnectionType_Bearing;
    auto bearing = links.addJoint(7, ConnectionType_Bearing);
    // A joint of type 0 shares a bit with no mask, so no driver can keep it. Connecting it still
    // succeeds, as connectJoint leaves the type check to the clean-up.
    auto spring = links.addJoint(8, 0);
    ASSERT_TRUE(driver->connectJoint(bearing));
    ASSERT_TRUE(driver->connectJoint(spring));
    driver->removeIllegalConnections();
    EXPECT_EQ(driver->getJoints(), ControllerBase::JointList{bearing});
    EXPECT_EQ(spring->driver, nullptr);
    EXPECT_TRUE(log.contains("Removed illegal joint connection: 1 (5) -> 8 (0)")) << log.dump();
}

TEST_F(ControllerConnectionsTest, TooManyParentsLoseTheLastOnes)
{
    auto child = links.add<MaskController>(9);
    std::vector<std::shared_ptr<MaskController>> parents;
    for (std::uint32_t id = 1; id <= 3; ++id) {
        parents.push_back(links.add<MaskController>(id));
        ASSERT_TRUE(parents.back()->connectController(child));
    }
    // The limit is lowered only after three parents are linked, since connecting would refuse the
    // second one otherwise. Parents are kept in the order they connected, so 1 stays while 3 and 2
    // go. Their lines carry no masks, because the count was wrong and not the types.
    child->setMaxParents(1);
    child->removeIllegalConnections();
    EXPECT_EQ(child->getParents(), ControllerBase::ControllerList{parents[0]});
    EXPECT_FALSE(parents[2]->findController(child));
    EXPECT_TRUE(log.contains("Removed illegal connection: 3 -> 9")) << log.dump();
    EXPECT_TRUE(log.contains("Removed illegal connection: 2 -> 9")) << log.dump();
}

TEST_F(ControllerConnectionsTest, ConnectionsOutsideTheHostGroupAreClearedSilently)
{
    auto bodyA = std::make_shared<StaticBody>(100, 0, btTransform::getIdentity());
    auto bodyB = std::make_shared<StaticBody>(101, 0, btTransform::getIdentity());
    // Each controller sits on a joint, and the joint's bodyA supplies the group. With both bodies
    // in group 5 the link is allowed.
    bodyA->setJointGroupId(5);
    bodyB->setJointGroupId(5);
    auto hostA = links.addJoint(50);
    auto hostB = links.addJoint(51);
    hostA->bodyA = bodyA;
    hostB->bodyA = bodyB;
    auto lever = links.add<LeverController>(1);
    auto gate = links.add<LogicController>(2);
    links.setJointHostedController(*hostA, lever);
    links.setJointHostedController(*hostB, gate);
    ASSERT_TRUE(lever->connectController(gate));

    lever->updateJointGroup();
    gate->updateJointGroup();
    EXPECT_TRUE(lever->findController(gate));

    // Moving the body alone changes nothing yet. The lever's own group is still 5 and the gate has
    // not refreshed its own, so the link survives the lever's update and falls at the gate's.
    bodyB->setJointGroupId(6);
    lever->updateJointGroup();
    EXPECT_TRUE(lever->findController(gate));
    gate->updateJointGroup();
    EXPECT_FALSE(lever->findController(gate));
    EXPECT_TRUE(gate->getParents().empty());
    // Leaving the group is an ordinary event, so no warning is logged, unlike the mask clean-up.
    EXPECT_EQ(log.count("Removed illegal"), 0);
}

TEST_F(ControllerConnectionsTest, UpdateStateFrameForTwoChildrenAndAJoint)
{
    auto driver = links.add<MaskController>(1);
    driver->output = ConnectionType_Logic | ConnectionType_Bearing;
    ASSERT_TRUE(driver->connectController(links.add<MaskController>(11)));
    ASSERT_TRUE(driver->connectController(links.add<MaskController>(12)));
    ASSERT_TRUE(driver->connectJoint(links.addJoint(7)));
    BitStream out;
    driver->writeUpdateState(out, false, false);
    // The count 2, then for each child its id in four bytes, high byte first, and its link byte:
    // 11 with 111, 12 with 112. After them come the joint count 1 and the joint id 7, which makes
    // 16 bytes.
    const std::vector<std::uint8_t> expected{2, 0, 0, 0, 11, 111, 0, 0, 0, 12, 112, 1, 0, 0, 0, 7};
    EXPECT_EQ(bytesOf(out), expected);
}

TEST_F(ControllerConnectionsTest, ClientReconcilesTheListedChildren)
{
    // The server's copies are kept out of links, so ids 1 to 4 lead to the client's objects when
    // the record is read.
    auto server = make<LogicController>(1);
    auto serverChildB = make<LogicController>(2);
    auto serverChildC = make<LogicController>(3);
    auto serverChildD = make<LogicController>(4);
    ASSERT_TRUE(server->connectController(serverChildB));
    ASSERT_TRUE(server->connectController(serverChildC));
    ASSERT_TRUE(server->requestMode(LogicMode_Or) == LogicMode_Or);

    auto client = links.add<LogicController>(1);
    auto b = links.add<LogicController>(2);
    auto c = links.add<LogicController>(3);
    auto d = links.add<LogicController>(4);
    {
        BitStream out;
        server->writeUpdateState(out, false, false);
        BitStream in = readerOf(out);
        client->readUpdateState(in, false);
    }
    EXPECT_EQ(client->getChildren(), (ControllerBase::ControllerList{b, c}));

    // The second record lists 3 and 4. The client has to drop 2, which is no longer listed, keep 3
    // and add 4, with the parent lists of b and d following.
    server->disconnectController(serverChildB);
    server->connectController(serverChildD);
    BitStream out;
    server->writeUpdateState(out, false, false);
    BitStream in = readerOf(out);
    client->readUpdateState(in, false);
    EXPECT_EQ(client->getChildren(), (ControllerBase::ControllerList{c, d}));
    EXPECT_TRUE(b->getParents().empty());
    EXPECT_EQ(d->getParents(), ControllerBase::ControllerList{client});
    // Leftover bits would mean that reader and writer disagree about the record's layout.
    EXPECT_EQ(in.getNumberOfUnreadBits(), 0u);
}

TEST_F(ControllerConnectionsTest, UnknownChildIsSkippedAndTheRecordStaysAligned)
{
    auto server = make<LogicController>(1);
    ASSERT_TRUE(server->connectController(make<LogicController>(2)));
    ASSERT_TRUE(server->connectController(make<LogicController>(3)));
    BitStream request;
    // Sets a mode other than the one used above, which then travels in the same record as the
    // children.
    request.write(std::uint8_t(LogicMode_Xnor));
    server->readClientState(request);

    auto client = links.add<LogicController>(1);
    // Only 3 exists on the client; 2 is listed in the record but cannot be found.
    auto known = links.add<LogicController>(3);
    BitStream out;
    server->writeUpdateState(out, false, false);
    BitStream in = readerOf(out);
    client->readUpdateState(in, false);
    // The missing child raises one recorded assert and reading goes on. Child 3 and the mode come
    // out right, so the skipped entry did not shift what follows it.
    EXPECT_EQ(log.asserts, std::vector<std::string>{"cont != nullptr"});
    EXPECT_EQ(client->getChildren(), ControllerBase::ControllerList{known});
    EXPECT_EQ(client->getMode(), LogicMode_Xnor);
}

TEST_F(ControllerConnectionsTest, ClientRemovalLeavesNoLinks)
{
    // The removed controller stands in the middle of a chain, 1 to 2 to 3, and drives joint 7, so
    // it has a link of each kind to lose.
    auto parent = links.add<LogicController>(1);
    auto removed = links.add<MaskController>(2);
    removed->output = ConnectionType_Logic | ConnectionType_Bearing;
    auto child = links.add<LogicController>(3);
    auto joint = links.addJoint(7);
    ASSERT_TRUE(parent->connectController(removed));
    ASSERT_TRUE(removed->connectController(child));
    ASSERT_TRUE(removed->connectJoint(joint));

    // The stream is empty: the clean-up works from the links the object already holds, not from
    // data in the record.
    BitStream none;
    removed->readDestroyData(none, false);
    removed->destroy();
    EXPECT_TRUE(parent->getChildren().empty());
    EXPECT_TRUE(child->getParents().empty());
    EXPECT_EQ(joint->driver, nullptr);
    EXPECT_TRUE(removed->getChildren().empty());
    EXPECT_TRUE(removed->getParents().empty());
    EXPECT_TRUE(removed->getJoints().empty());
    // Asks for at least one removal of id 2 from the render side; more than one is accepted.
    EXPECT_NE(std::count(links.removedFromRender.begin(), links.removedFromRender.end(), 2), 0);
}

TEST_F(ControllerConnectionsTest, ServerReleaseDropsEveryLink)
{
    auto parentA = links.add<LogicController>(1);
    auto parentB = links.add<LogicController>(2);
    auto removed = links.add<LogicController>(3);
    auto child = links.add<LogicController>(4);
    ASSERT_TRUE(parentA->connectController(removed));
    // Two parents, because a walk over a list that shrinks as links are dropped could skip the
    // second.
    ASSERT_TRUE(parentB->connectController(removed));
    ASSERT_TRUE(removed->connectController(child));
    removed->releaseConnections();
    EXPECT_TRUE(parentA->getChildren().empty());
    EXPECT_TRUE(parentB->getChildren().empty());
    EXPECT_TRUE(child->getParents().empty());
    EXPECT_TRUE(removed->getParents().empty());
}

TEST_F(ControllerConnectionsTest, UnknownChildsLinkDataIsReadPast)
{
    auto server = make<MaskController>(1);
    server->output = ConnectionType_Logic | ConnectionType_Bearing;
    // Each listed child is followed by its link byte, so the unknown child 2 brings tag 102. If
    // that byte stayed unread, it would be taken for the first byte of the next id, and child 3
    // and the joint would be lost.
    ASSERT_TRUE(server->connectController(make<MaskController>(2)));
    ASSERT_TRUE(server->connectController(make<MaskController>(3)));
    ASSERT_TRUE(server->connectJoint(links.addJoint(7)));

    auto client = links.add<MaskController>(1);
    client->output = server->output;
    auto known = links.add<MaskController>(3);
    BitStream out;
    server->writeUpdateState(out, false, false);
    BitStream in = readerOf(out);
    client->readUpdateState(in, false);
    EXPECT_EQ(client->getChildren(), ControllerBase::ControllerList{known});
    // Only the known child's tag is stored, 3 + 100; the 102 was read and dropped.
    EXPECT_EQ(client->linkTags, (std::map<std::int32_t, std::uint8_t>{{3, 103}}));
    EXPECT_EQ(client->getJoints(), ControllerBase::JointList{links.joints[7]});
    EXPECT_EQ(in.getNumberOfUnreadBits(), 0u);
}
