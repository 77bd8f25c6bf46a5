// The logic gate: its six functions over the parents' outputs and its state channels.
#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "VorlixCommon/Interactables/LeverController.h"
#include "VorlixCommon/Interactables/LogicController.h"

using namespace controllertest;
using testsupport::AssertMode;
using testsupport::RecordingConsole;
using testsupport::ServerScope;

namespace {

// Checks how a logic gate turns its parents' outputs into its own, and how mode and state travel
// through client requests, update state, tick state and JSON. A test picks the function with
// setMode(), which sends one byte through readClientState() as a client would. After that,
// evaluate() works out the result and commit() makes it visible, in that order. Levers serve as
// parents because their state can be loaded directly, and the fixtures hold a ServerScope
// throughout.
void setMode(LogicController& gate, std::uint8_t mode)
{
    BitStream request;
    request.write(mode);
    BitStream in = readerOf(request);
    gate.readClientState(in);
}

struct GateCase {
    std::uint8_t mode;
    std::vector<bool> parents;
    bool output;
};

class LogicGateTruthTest : public ::testing::TestWithParam<GateCase> {
protected:
    RecordingConsole log{AssertMode::Record};
    ServerScope server;
    FakeLinks links;
};

}  // namespace

TEST_P(LogicGateTruthTest, OutputAfterEvaluateAndCommit)
{
    const GateCase& c = GetParam();
    // Id 100 leaves the ids from 1 upward free for the levers.
    auto gate = links.add<LogicController>(100);
    setMode(*gate, c.mode);
    std::uint32_t id = 1;
    for (bool on : c.parents) {
        auto lever = links.add<LeverController>(id++);
        Json::Value state;
        state["active"] = on;
        // Loading sets the lever at once, so it needs no commit before the gate reads it.
        lever->loadJson(state, 4, false);
        // The lever connects to the gate as its child, which makes the lever one of the gate's
        // parents.
        ASSERT_TRUE(lever->connectController(gate));
    }
    gate->evaluate();
    // Because the old output stays visible until the commit, gates that feed each other can all
    // evaluate against the same earlier values.
    EXPECT_FALSE(gate->isActive()) << "the output waits for the commit";
    gate->commit();
    EXPECT_EQ(gate->isActive(), c.output);
    EXPECT_EQ(gate->getPower(), c.output ? 1.0f : 0.0f);
    // Frames 0 to 5 show the modes switched off and 6 to 11 the same modes switched on: Nor is
    // mode 4, so an active Nor gate uses frame 10.
    EXPECT_EQ(gate->getUvFrameIndex(), c.mode + (c.output ? 6 : 0));
}

// Without parents, Nand, Nor and Xnor cannot simply negate their counterparts, as that would give
// true. Three true parents make Xor true because it tests for an odd number, not for exactly one.
INSTANTIATE_TEST_SUITE_P(
    Modes, LogicGateTruthTest,
    ::testing::Values(
        // No parents: false in every mode.
        GateCase{LogicMode_And, {}, false}, GateCase{LogicMode_Or, {}, false}, GateCase{LogicMode_Xor, {}, false},
        GateCase{LogicMode_Nand, {}, false}, GateCase{LogicMode_Nor, {}, false}, GateCase{LogicMode_Xnor, {}, false},
        GateCase{LogicMode_And, {true}, true}, GateCase{LogicMode_And, {true, false}, false},
        GateCase{LogicMode_And, {true, true, true}, true}, GateCase{LogicMode_Or, {false, false}, false},
        GateCase{LogicMode_Or, {false, true}, true}, GateCase{LogicMode_Xor, {true, true, true}, true},
        GateCase{LogicMode_Xor, {true, true}, false}, GateCase{LogicMode_Xor, {false, true}, true},
        GateCase{LogicMode_Nand, {true, true}, false}, GateCase{LogicMode_Nand, {true, false}, true},
        GateCase{LogicMode_Nor, {false, false}, true}, GateCase{LogicMode_Nor, {true, false}, false},
        GateCase{LogicMode_Xnor, {true, true}, true}, GateCase{LogicMode_Xnor, {true, false}, false}));

class LogicControllerTest : public ::testing::Test {
protected:
    RecordingConsole log{AssertMode::Record};
    ServerScope server;
    FakeLinks links;
};

TEST_F(LogicControllerTest, ModeFromAClientIsClampedToTheSixFunctions)
{
    auto gate = links.add<LogicController>(1);
    // Read before the request, so the test can show that a mode change raises the revision.
    const std::int32_t revision = gate->getRevision();
    setMode(*gate, 200);
    // The value is clamped, not wrapped: 200 becomes the last mode, 5, where a remainder by 6
    // would give 2.
    EXPECT_EQ(gate->getMode(), LogicMode_Xnor);
    EXPECT_GT(gate->getRevision(), revision);
    gate->evaluate();
    gate->commit();
    EXPECT_LT(gate->getUvFrameIndex(), 12);
}

TEST_F(LogicControllerTest, UpdateStateByteCarriesActiveAndMode)
{
    auto gate = links.add<LogicController>(1);
    // The idle lever is needed: Nor over one false parent is true, but a gate with no parents
    // stays off.
    ASSERT_TRUE(links.add<LeverController>(9)->connectController(gate));
    setMode(*gate, LogicMode_Nor);
    gate->evaluate();
    gate->commit();
    ASSERT_TRUE(gate->isActive());
    BitStream out;
    gate->writeUpdateState(out, false, false);
    // In the last byte the top bit is the active flag and the low bits are the mode: 0x80 plus 4
    // for Nor gives 0x84.
    EXPECT_EQ(bytesOf(out), (std::vector<std::uint8_t>{0, 0, 0x84}));

    BitStream in;
    // The loop variable's type makes each value go in as one byte. 0x05 has the top bit clear, so
    // it reads back as Xnor and inactive.
    for (std::uint8_t b : {0, 0, 0x05}) in.write(b);
    auto client = make<LogicController>(2);
    client->readUpdateState(in, false);
    EXPECT_EQ(client->getMode(), LogicMode_Xnor);
    EXPECT_FALSE(client->isActive());
}

TEST_F(LogicControllerTest, TickStateBonusWhileChangedAndDeactivation)
{
    auto gate = links.add<LogicController>(1);
    ASSERT_TRUE(links.add<LeverController>(9)->connectController(gate));
    setMode(*gate, LogicMode_Nor);
    gate->evaluate();
    gate->commit();
    EXPECT_EQ(gate->getTickStatePriorityBonus(0), 20);
    // An argument of 0 keeps the change pending, and with it the bonus of 20; only the call with 1
    // clears it.
    gate->postSynchronize(0);
    EXPECT_EQ(gate->getTickStatePriorityBonus(0), 20);
    gate->postSynchronize(1);
    EXPECT_EQ(gate->getTickStatePriorityBonus(0), 0);

    // Deactivation works at once, without a commit, and counts as a change. It keeps the mode and
    // the parent, so the next evaluate and commit switch the gate on again.
    gate->deactivate();
    EXPECT_FALSE(gate->isActive());
    EXPECT_EQ(gate->getTickStatePriorityBonus(0), 20);
    gate->evaluate();
    gate->commit();
    EXPECT_TRUE(gate->isActive());
}

TEST_F(LogicControllerTest, JsonRequestsTheStoredMode)
{
    auto gate = links.add<LogicController>(1);
    Json::Value stored;
    stored["mode"] = 3;
    stored["active"] = true;
    gate->loadJson(stored, 4, true);
    EXPECT_TRUE(gate->isActive());
    // The two stored values take different routes: active is applied directly, while the mode goes
    // out as a client request carrying the byte 3.
    EXPECT_TRUE(gate->isClientStateDirty());
    BitStream request;
    gate->writeClientState(request);
    EXPECT_EQ(bytesOf(request), std::vector<std::uint8_t>{3});

    Json::Value saved;
    gate->saveJson(saved);
    EXPECT_EQ(saved["active"].asBool(), true);

    auto bare = links.add<LogicController>(2);
    // With both keys absent, the gate loads as inactive and requests mode 0.
    bare->loadJson(Json::Value(Json::objectValue), 4, true);
    EXPECT_FALSE(bare->isActive());
    BitStream bareRequest;
    bare->writeClientState(bareRequest);
    EXPECT_EQ(bytesOf(bareRequest), std::vector<std::uint8_t>{0});
}

TEST_F(LogicControllerTest, InteractOpensTheWindowAndAlertsWhenFull)
{
    // Has to exist before onInteract(), since it records the window which that call opens.
    HookRecorder hooks;
    auto gate = links.add<LogicController>(1);
    EXPECT_TRUE(gate->onInteract(nullptr));
    EXPECT_EQ(hooks.opened, ControllerBase::ControllerList{gate});
    // A gate offers no slots for power connections, and asking for them raises no alert. For logic
    // connections all 255 slots are still free.
    EXPECT_EQ(gate->getFreeChildSlots(ConnectionType_Power, true), 0);
    EXPECT_TRUE(hooks.alerts.empty());
    EXPECT_EQ(gate->getFreeChildSlots(ConnectionType_Logic, true), 255);
}
