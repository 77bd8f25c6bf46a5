// The sequence's frames, connections, serialised forms and play head. Turning real bearings and
// pistons is proven in a physics world (DriveSimulationTest).
#include <gtest/gtest.h>

#include <cmath>

#include <json/reader.h>

#include "ControllerTestSupport.h"
#include "VorlixCommon/Interactables/LogicController.h"
#include "VorlixCommon/Interactables/PistonController.h"
#include "VorlixCommon/Interactables/SequenceController.h"

using namespace controllertest;
using testsupport::AssertMode;
using testsupport::RecordingConsole;
using testsupport::ServerScope;

namespace {

// The sequence is made by links, so links has to be declared before it, and the console and hooks
// before both, ready to record what building and connecting report. The server scope is left to
// the tests, as some of them end it halfway or do without it.
struct SequenceScene {
    RecordingConsole log{AssertMode::Record};
    HookRecorder hooks;
    FakeLinks links;
    std::shared_ptr<SequenceController> sequence = links.add<SequenceController>(1);

    std::shared_ptr<TestJoint> bearing(std::int32_t id)
    {
        auto joint = links.addJoint(id);
        EXPECT_TRUE(sequence->connectJoint(joint));
        return joint;
    }
    std::shared_ptr<PistonController> piston(std::uint32_t id)
    {
        auto child = links.add<PistonController>(id);
        EXPECT_TRUE(sequence->connectController(child));
        return child;
    }
    // Sends the buffer as a player's edit: requestEdit holds it, writeClientState packs it, and
    // readClientState on the same object checks and applies it. Until that read the sequence keeps
    // its old frames and time, which the truncated request further down relies on.
    void edit(const SequenceEditBuffer& buffer)
    {
        sequence->requestEdit(buffer);
        BitStream out;
        sequence->writeClientState(out);
        BitStream in = readerOf(out);
        sequence->readClientState(in);
    }
};

std::vector<std::int32_t> angles(const SequenceJointColumn& column)
{
    std::vector<std::int32_t> out;
    for (const SequenceFrame& frame : column.m_sequenceFrameList) out.push_back(frame.targetAngle);
    return out;
}

}  // namespace

TEST(SequenceController, EditBufferBecomesAbsoluteAnglesAndSpeeds)
{
    ServerScope server;
    SequenceScene s;
    auto joint = s.bearing(50);
    SequenceEditBuffer buffer;
    buffer.timePerFrame = 0.5f;
    buffer.jointFrames[50] = {10, 0, -10, 0, 0, 0, 0, 0, 0, 0, 0};
    s.edit(buffer);

    const SequenceJointColumn* column = s.sequence->getJointColumn(joint);
    ASSERT_TRUE(column);
    // Bearing values in the buffer are changes, added up frame by frame into absolute angles: 10,
    // then 10 + 0 = 10, then 10 - 10 = 0, and 0 from there on.
    EXPECT_EQ(angles(*column), (std::vector<std::int32_t>{10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The factor 0.0055555557 is 1/180, so this is 10 degrees in radians over 0.5 s, about 0.349
    // per second. The turn back has the same positive speed, and a frame without a change gets a
    // full turn per second.
    const float move = 10.0f * 3.1415927f * 0.0055555557f / 0.5f;
    EXPECT_FLOAT_EQ(column->m_sequenceFrameList[0].speed, move);
    EXPECT_FLOAT_EQ(column->m_sequenceFrameList[1].speed, 6.2831855f);
    EXPECT_FLOAT_EQ(column->m_sequenceFrameList[2].speed, move);
    EXPECT_FLOAT_EQ(column->m_sequenceFrameList[3].speed, 6.2831855f);
    EXPECT_EQ(column->startAngle, 10);
    EXPECT_EQ(column->endAngle, 0);
    EXPECT_EQ(s.sequence->getFrameCount(), 3);
    EXPECT_EQ(s.sequence->getJointFrameDeltas(joint), buffer.jointFrames[50]);
}

TEST(SequenceController, FrameCountEndsAtTheLastChange)
{
    struct Case {
        const char* name;
        std::vector<std::int32_t> joint;    // empty: no joint list
        std::vector<std::int32_t> piston;   // empty: no piston list
        std::int32_t frames;
    };
    // The count is the index of the last change plus one, at least 1, and the longer output
    // decides. Bearing values are changes in themselves, so {5, 5} ends at 2. Piston values are
    // settings compared with the one before, so {0, 3, 3, 0} changes last at index 3 and gives 4.
    const Case cases[] = {
        {"steady piston", {}, {2, 2, 2, 2}, 1},
        {"piston back to the start", {}, {0, 3, 3, 0}, 4},
        {"joint ends before piston", {5, 5}, {0, 0, 0, 1}, 4},
        {"piston ends before joint", {0, 0, 0, 0, 9}, {4}, 5},
        {"nothing moves", {0, 0}, {}, 1},
        // Only the first 11 values count.
        {"long list", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {}, 11},
    };
    for (const Case& c : cases) {
        ServerScope server;
        SequenceScene s;
        auto joint = s.bearing(50);
        auto piston = s.piston(60);
        SequenceEditBuffer buffer;
        if (!c.joint.empty()) buffer.jointFrames[50] = c.joint;
        if (!c.piston.empty()) buffer.controllerFrames[60] = c.piston;
        s.edit(buffer);
        EXPECT_EQ(s.sequence->getFrameCount(), c.frames) << c.name;
        EXPECT_EQ(s.sequence->getJointFrameDeltas(joint).size(), kSequenceFrameCount) << c.name;
        if (!c.piston.empty()) EXPECT_EQ(s.sequence->getControllerFrameSettings(piston)[0], c.piston[0]) << c.name;
    }
}

// A time per frame that would divide by zero, turn the play head round or poison it with NaN
// is refused; the rest of the edit still applies.
TEST(SequenceController, UnusableTimePerFrameKeepsThePresentOne)
{
    // One simple check does not catch all four: NaN fails every ordered comparison, so a test for
    // <= 0 lets it through, and infinity is greater than zero.
    for (float bad : {0.0f, -1.0f, std::nanf(""), INFINITY}) {
        ServerScope server;
        SequenceScene s;
        s.bearing(50);
        SequenceEditBuffer buffer;
        buffer.timePerFrame = bad;
        buffer.playMode = 2;
        buffer.jointFrames[50] = {30, 30};
        s.edit(buffer);
        EXPECT_EQ(s.sequence->getTimePerFrame(), 1.0f) << bad;
        EXPECT_EQ(s.sequence->getPlayMode(), 2) << bad;
        EXPECT_EQ(s.sequence->getFrameCount(), 2) << bad;
    }
}

TEST(SequenceController, TakesAtMostTenOutputsAndOnlyPistons)
{
    ServerScope server;
    SequenceScene s;
    for (int i = 0; i < 7; ++i) s.bearing(50 + i);
    for (int i = 0; i < 3; ++i) s.piston(60 + i);
    // Seven bearings and three pistons share one limit of ten. Asking for either kind when full
    // raises the same alert, hence two entries; asking for a kind the sequence does not take gives
    // 0 without an alert.
    EXPECT_EQ(s.sequence->getFreeChildSlots(ConnectionType_Bearing, true), 0);
    EXPECT_EQ(s.sequence->getFreeChildSlots(ConnectionType_Piston, true), 0);
    EXPECT_EQ(s.hooks.alerts, std::vector<std::string>(2, "#{ALERT_CONTROLLER_MAX_BEARINGS}"));
    EXPECT_EQ(s.sequence->getFreeChildSlots(ConnectionType_Logic, true), 0);

    SequenceScene other;
    // This second sequence has room left, so the refusal comes from the kind of controller and not
    // from the limit.
    auto gate = other.links.add<LogicController>(70);
    EXPECT_FALSE(other.sequence->connectController(gate));
    EXPECT_TRUE(other.sequence->getChildren().empty());
    EXPECT_EQ(other.sequence->getControllerIndex(gate), -1);
}

TEST(SequenceController, ServerClosesTheGapWhenAnOutputLeaves)
{
    ServerScope server;
    SequenceScene s;
    auto first = s.bearing(50);
    auto second = s.piston(60);
    auto third = s.bearing(51);
    // Bearings and pistons share one row of indices in the order of connection. When the piston at
    // 1 leaves, the last bearing moves from 2 to 1, and when the first bearing leaves, it moves to
    // 0. An output that has left answers with -1 or an empty list.
    EXPECT_EQ(s.sequence->getJointIndex(first), 0);
    EXPECT_EQ(s.sequence->getControllerIndex(second), 1);
    EXPECT_EQ(s.sequence->getJointIndex(third), 2);
    ASSERT_TRUE(s.sequence->disconnectController(second));
    EXPECT_EQ(s.sequence->getControllerIndex(second), -1);
    EXPECT_EQ(s.sequence->getJointIndex(first), 0);
    EXPECT_EQ(s.sequence->getJointIndex(third), 1);
    ASSERT_TRUE(s.sequence->disconnectJoint(first));
    EXPECT_EQ(s.sequence->getJointIndex(third), 0);
    EXPECT_TRUE(s.sequence->getJointFrameDeltas(first).empty());
}

TEST(SequenceController, ReversingNeedsTheServerAndAColumn)
{
    SequenceScene s;
    std::shared_ptr<TestJoint> joint;
    {
        ServerScope server;
        joint = s.bearing(50);
        EXPECT_TRUE(s.sequence->toggleJointReversed(joint));
        EXPECT_TRUE(s.sequence->isJointReversed(joint));
        EXPECT_FALSE(s.sequence->toggleJointReversed(s.links.addJoint(99)));
    }
    // The server scope ended with the block above, so the call is refused and the flag set there
    // stays as it was.
    EXPECT_FALSE(s.sequence->toggleJointReversed(joint));
    EXPECT_TRUE(s.sequence->isJointReversed(joint));
}

TEST(SequenceController, PlayHeadMovesWithThePowerAndPicksFrames)
{
    struct Case {
        const char* name;
        std::uint8_t mode;
        std::int32_t frames;
        double time;
        float power;
        bool active;
        double timeAfter;
        std::int32_t target, source, loop;
    };
    // A tick at full power moves the head by 0.025 s, and a frame lasts 1 s here. Three frames
    // make a run of 2 s: 4.525 is two whole runs and 0.525 more, on the way from frame 0 to 1.
    // Below zero the count rounds down: -0.525 is run -1 at 1.475, which backwards leads from
    // frame 2 to 1. A single frame gives a run of no length, so no runs are counted and the source
    // stays -1.
    const Case cases[] = {
        {"forward between frames", 0, 3, 0.5, 1.0f, true, 0.525, 1, 0, 0},
        {"backward between frames", 0, 3, 0.5, -1.0f, false, 0.475, 0, 1, 0},
        {"held at the end", 0, 3, 2.0, 1.0f, true, 2.0, 2, 1, 0},
        {"held at the start", 0, 3, 0.0, -1.0f, false, 0.0, 0, 1, 0},
        {"loop counts whole runs", 2, 3, 4.5, 1.0f, true, 4.525, 1, 0, 2},
        {"loop below zero", 2, 3, -0.5, -1.0f, true, -0.525, 1, 2, -1},
        {"loop waits for an inactive input", 2, 3, 1.0, -1.0f, false, 1.0, 1, 2, 0},
        {"one frame loops nowhere", 2, 1, 3.0, 1.0f, true, 3.025, 0, -1, 0},
        {"held mode keeps its frames", 1, 3, 9.0, 1.0f, true, 4.0, 0, -1, 0},
    };
    for (const Case& c : cases) {
        ServerScope server;
        SequenceScene s;
        s.bearing(50);
        SequenceEditBuffer buffer;
        buffer.playMode = c.mode;
        // A change in every frame puts the last change in the last frame, so the frame count comes
        // out as the case asks.
        buffer.jointFrames[50] = std::vector<std::int32_t>(static_cast<std::size_t>(c.frames), 15);
        if (c.frames == 1) buffer.jointFrames[50] = {0};
        s.edit(buffer);
        ASSERT_EQ(s.sequence->getFrameCount(), c.frames) << c.name;
        s.sequence->setPlayHead(c.time, c.power, c.active);
        s.sequence->updateTiming();
        EXPECT_NEAR(s.sequence->getTime(), c.timeAfter, 1e-6) << c.name;
        EXPECT_EQ(s.sequence->getTargetFrame(), c.target) << c.name;
        EXPECT_EQ(s.sequence->getSourceFrame(), c.source) << c.name;
        EXPECT_EQ(s.sequence->getLoopCount(), c.loop) << c.name;
    }
}

TEST(SequenceController, LogicInputPlaysForwardWhileOnAndBackWhileOff)
{
    ServerScope server;
    SequenceScene s;
    s.bearing(50);
    SequenceEditBuffer buffer;
    buffer.jointFrames[50] = {90, 90, 90};
    s.edit(buffer);
    auto input = make<SwitchStub>(2);
    ASSERT_TRUE(input->connectController(s.sequence));
    input->on = true;
    // 200 ticks of 0.025 s make 5 s, well past the last frame at 2.0 s, where the head has to
    // stop.
    for (int i = 0; i < 200; ++i) s.sequence->evaluate();
    EXPECT_NEAR(s.sequence->getTime(), 2.0, 1e-9);
    EXPECT_EQ(s.sequence->getTargetFrame(), 2);

    input->on = false;
    s.sequence->evaluate();
    EXPECT_NEAR(s.sequence->getTime(), 1.975, 1e-9);
    for (int i = 0; i < 200; ++i) s.sequence->evaluate();
    // The exact comparison shows that the head is held at the start and does not stop at a
    // rounding remainder near it.
    EXPECT_EQ(s.sequence->getTime(), 0.0);
}

TEST(SequenceController, PistonOutputsFollowTheFrames)
{
    ServerScope server;
    SequenceScene s;
    auto piston = s.piston(60);
    SequenceEditBuffer buffer;
    buffer.timePerFrame = 0.5f;
    buffer.controllerFrames[60] = {0, 4, 1};
    s.edit(buffer);
    // The play head counts seconds, not frames: at 0.5 s per frame, 0.6 lies past frame 1 (0.5 s)
    // on the way to frame 2 (1.0 s). Piston settings are absolute, so the output is the 1 given
    // for frame 2.
    s.sequence->setPlayHead(0.6, 1.0f, true);
    s.sequence->updateTiming();
    ASSERT_EQ(s.sequence->getTargetFrame(), 2);
    EXPECT_EQ(s.sequence->getOutputFor(piston), 1);
    // x = 1 - 4 = -3: ((-2) + -3) / -3 * (-3 / 0.5).
    EXPECT_FLOAT_EQ(s.sequence->getOutputValueFor(piston), (-2.0f - 3.0f) / -3.0f * (-3.0f / 0.5f));
    EXPECT_EQ(s.sequence->getOutputFor(s.links.add<PistonController>(61)), 0);
    EXPECT_EQ(s.sequence->getOutputValueFor(s.links.add<PistonController>(62)), 0.0f);
}

TEST(SequenceController, UpdateStateAndLinkDataReadBackToTheSameBytes)
{
    SequenceScene s;
    BitStream written;
    {
        ServerScope server;
        s.bearing(50);
        s.piston(60);
        SequenceEditBuffer buffer;
        buffer.playMode = 2;
        buffer.timePerFrame = 0.75f;
        buffer.jointFrames[50] = {45, -15, 30};
        buffer.controllerFrames[60] = {1, 5, 2, 2};
        s.edit(buffer);
        ASSERT_TRUE(s.sequence->toggleJointReversed(s.links.joints[50]));
        s.sequence->setPlayHead(1.25, 1.0f, true);
        s.sequence->writeUpdateState(written, false, false);
    }
    // The client has its own copies of the outputs under the same ids.
    FakeLinks clientLinks;
    clientLinks.addJoint(50);
    clientLinks.add<PistonController>(60);
    auto client = make<SequenceController>(1);
    BitStream in = readerOf(written);
    // The test does not connect the client's outputs itself: reading does it by looking up the ids
    // 50 and 60, so the copies have to exist before this call. Writing the same bytes again then
    // covers the whole stream, beyond the few values checked one by one below.
    client->readUpdateState(in, false);
    EXPECT_EQ(in.getNumberOfUnreadBits(), 0u);
    EXPECT_TRUE(s.log.asserts.empty());
    BitStream again;
    client->writeUpdateState(again, false, false);
    EXPECT_EQ(bytesOf(again), bytesOf(written));
    EXPECT_EQ(client->getFrameCount(), 3);
    EXPECT_TRUE(client->isJointReversed(clientLinks.joints[50]));
    EXPECT_EQ(client->getJointFrameDeltas(clientLinks.joints[50])[1], -15);
    client->disconnectAllJoints();
    client->disconnectAllControllers();
}

TEST(SequenceController, LinkDataOfAnotherFrameCountIsReadWithoutOverrun)
{
    SequenceScene s;
    auto piston = s.piston(60);
    BitStream data;
    data.write(std::uint8_t(13));
    for (int k = 0; k < 13; ++k) data.write(std::int32_t(k + 1));
    data.write(std::int32_t(7));
    data.write(std::int32_t(3));
    // A marker behind the link data shows whether the reader stops at the right place. If it read
    // 11 values instead of the 13 announced, it would take 12 and 13 for the two numbers that
    // follow, and the index would come out as 13 instead of 3.
    data.write(std::uint16_t(0xBEEF));
    BitStream in = readerOf(data);
    s.sequence->readControllerLinkData(piston, in);
    EXPECT_EQ(s.log.asserts, std::vector<std::string>{"m_sequenceFrameList.size() == frameCount"});
    const auto settings = s.sequence->getControllerFrameSettings(piston);
    // Index k holds k + 1, so the last of the 11 values kept is 11; 12 and 13 are read and
    // dropped.
    EXPECT_EQ(settings.back(), 11);
    EXPECT_EQ(s.sequence->getControllerIndex(piston), 3);
    std::uint16_t after = 0;
    ASSERT_TRUE(in.read(after));
    EXPECT_EQ(after, 0xBEEF);
}

TEST(SequenceController, TickStateCarriesThePlayHeadAndTheBearings)
{
    SequenceScene s;
    BitStream state;
    {
        ServerScope server;
        s.bearing(50);
        s.bearing(51);
        s.sequence->setPlayHead(3.5, 1.0f, true);
        s.sequence->writeTickState(state);
    }
    auto client = s.links.add<SequenceController>(2);
    // The client is connected to bearing 50 but not to 51. The entry for 51 still has to be read
    // to its end, which the check for no unread bits proves.
    ASSERT_TRUE(client->connectJoint(s.links.joints[50]));
    BitStream in = readerOf(state);
    client->readTickState(100, in);
    EXPECT_EQ(client->getTime(), 3.5);
    // One entry per column: time, count, two times id + revolutions + two doubles.
    EXPECT_EQ(state.getNumberOfBitsUsed(), 64u + 8u + 2u * (32u + 32u + 64u + 64u));
    EXPECT_EQ(in.getNumberOfUnreadBits(), 0u);
}

TEST(SequenceController, TruncatedEditRequestIsDropped)
{
    ServerScope server;
    SequenceScene s;
    s.bearing(50);
    SequenceEditBuffer buffer;
    buffer.timePerFrame = 0.25f;
    buffer.jointFrames[50] = {10, 20, 30};
    s.sequence->requestEdit(buffer);
    BitStream out;
    s.sequence->writeClientState(out);
    const auto bytes = bytesOf(out);
    // With its last two bytes cut off, the request is dropped as a whole: neither the time of 0.25
    // nor the three frames are taken. An unusable time in a complete request is different, as
    // there the rest goes in.
    BitStream cut(bytes.data(), bytes.size() - 2);
    s.sequence->readClientState(cut);
    EXPECT_EQ(s.sequence->getTimePerFrame(), 1.0f);
    EXPECT_EQ(s.sequence->getFrameCount(), 1);
}

TEST(SequenceController, ExportedFramesImportToTheSameAngles)
{
    ServerScope server;
    SequenceScene s;
    auto joint = s.bearing(50);
    auto piston = s.piston(60);
    SequenceEditBuffer buffer;
    buffer.playMode = 2;
    buffer.timePerFrame = 0.5f;
    // The window always sends every frame of a column.
    buffer.jointFrames[50] = {90, 0, -45, 30, 0, 0, 0, 0, 0, 0, 0};
    buffer.controllerFrames[60] = {0, 2, 4, 4, 4, 4, 4, 4, 4, 4, 4};
    s.edit(buffer);
    Json::Value saved;
    s.sequence->saveJson(saved);
    ASSERT_EQ(saved["joints"].size(), 1u);
    // Despite its key, the saved value is the change and not the angle reached, which in this
    // frame is 90 + 0 - 45 = 45.
    EXPECT_EQ(saved["joints"][0]["frames"][2]["targetAngle"].asInt(), -45);

    // The import made new objects: the file's ids are mapped onto them.
    auto imported = s.links.add<SequenceController>(2);
    auto newJoint = s.links.addJoint(150);
    auto newPiston = s.links.add<PistonController>(160);
    ASSERT_TRUE(imported->connectJoint(newJoint));
    ASSERT_TRUE(imported->connectController(newPiston));
    // The maps lead from the ids in the file to the new objects, which are connected beforehand so
    // that they have columns to fill. Loading leaves its result pending; the write and read below
    // put it in force.
    imported->loadJsonMapped(saved, {{60, newPiston}}, {{50, newJoint}});
    ASSERT_TRUE(imported->isClientStateDirty());
    BitStream out;
    imported->writeClientState(out);
    BitStream in = readerOf(out);
    imported->readClientState(in);

    EXPECT_EQ(angles(*imported->getJointColumn(newJoint)), angles(*s.sequence->getJointColumn(joint)));
    EXPECT_EQ(imported->getControllerFrameSettings(newPiston), s.sequence->getControllerFrameSettings(piston));
    EXPECT_EQ(imported->getFrameCount(), s.sequence->getFrameCount());
    EXPECT_EQ(imported->getPlayMode(), 2);
    EXPECT_EQ(imported->getTimePerFrame(), 0.5f);
}

TEST(SequenceController, ImportSkipsOutputsItCannotFind)
{
    SequenceScene s;
    Json::Value saved;
    saved["timePerFrame"] = 1.0;
    saved["joints"][0]["id"] = -1;
    saved["joints"][1]["id"] = 9;
    saved["controllers"][0]["id"] = 8;
    // Each bad entry is reported and passed over, so one call gets through all three: the id -1,
    // bearing 9 and controller 8, neither of which is in the empty maps. This needs the scene's
    // console to record asserts and carry on.
    s.sequence->loadJsonMapped(saved, {}, {});
    EXPECT_TRUE(s.log.contains("SequenceController connected to non existing joint"));
    EXPECT_TRUE(s.log.contains("Missing joint!"));
    EXPECT_TRUE(s.log.contains("Missing controller!"));
    EXPECT_EQ(s.log.asserts, (std::vector<std::string>{"id != -1", "map_pair_itr != connections->mapIdToJoint->end()",
                                                        "map_pair_itr != connections->mapIdToController->end()"}));
}
