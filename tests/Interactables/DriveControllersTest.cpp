// The drive parts on their own: engines turning throttle and gear into a bearing command, the
// seats' sit/leave protocol and hotbar, the driver's input, pistons, springs and thrusters reading
// their definitions and requests.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <json/reader.h>

#include "ControllerTestSupport.h"
#include "VorlixCommon/Effects/EffectInstance.h"
#include "VorlixCommon/Effects/EffectManager.h"
#include "VorlixCommon/Interactables/ElectricMotor.h"
#include "VorlixCommon/Interactables/LeverController.h"
#include "VorlixCommon/Interactables/LogicController.h"
#include "VorlixCommon/Interactables/PetrolMotor.h"
#include "VorlixCommon/Interactables/PistonController.h"
#include "VorlixCommon/Interactables/SpotLightController.h"
#include "VorlixCommon/Interactables/SpringController.h"
#include "VorlixCommon/Interactables/SteeringController.h"
#include "VorlixCommon/Interactables/ThrusterController.h"
#include "VorlixCommon/ObjectModel/Joints/PistonJoint.h"
#include "VorlixCommon/ObjectModel/Joints/SpringJoint.h"

using namespace controllertest;
using testsupport::AssertMode;
using testsupport::RecordingConsole;
using testsupport::ServerScope;

namespace {

// A syntax error fails the test with the parser's message but does not stop it; the caller still
// gets a value back.
Json::Value parse(const std::string& text)
{
    Json::Value json;
    std::string errors;
    // newCharReader hands over ownership, hence the unique pointer.
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &json, &errors)) << errors;
    return json;
}

std::string gearList(int count)
{
    std::string text = R"({"gears": [)";
    // The comma goes before every entry but the first, so a count of 0 gives a valid empty list.
    for (int i = 0; i < count; ++i) text += std::string(i ? "," : "") + R"({"velocity": 90, "power": 100})";
    return text + "]}";
}

// Plays a client's request in one step: write, rewind a copy, read. A writer that adds nothing
// sends an empty request, which is how the tests below toggle a lever.
void sendClientState(ControllerBase& controller, const std::function<void(BitStream&)>& write)
{
    BitStream out;
    write(out);
    BitStream in = readerOf(out);
    controller.readClientState(in);
}

// Speed and power double from one gear to the next, so using a neighbouring gear would give a
// clearly different result.
const char* kFourGears =
    R"({"gears": [{"velocity": 90, "power": 100}, {"velocity": 180, "power": 200},
                  {"velocity": 360, "power": 400}, {"velocity": 720, "power": 800}]})";

// One combination of engine kind and driver input, with the velocity and impulse it must produce.
struct DriveCase {
    const char* name;
    bool petrol;
    float throttle;
    float ramp;
    bool inputActive;
    float velocity;
    float impulse;
};

// Gear 1: 180 degrees per second (pi radians), power 200.
const DriveCase kDriveCases[] = {
    {"PetrolFullThrottle", true, 1.0f, 1.0f, true, 74.07407f, 200.0f},
    {"PetrolHalfRampReverse", true, -1.0f, 0.5f, true, -74.07407f, 100.0f},
    {"PetrolIdleSeatHolds", true, 0.0f, 1.0f, false, 0.0f, 400.0f},
    {"ElectricFullThrottle", false, 1.0f, 1.0f, true, float(M_PI), 200.0f},
    {"ElectricHalfRamp", false, 1.0f, 0.5f, true, float(M_PI) / 2, 200.0f},
    {"ElectricIdleSeatHolds", false, 0.0f, 1.0f, false, 0.0f, 400.0f},
};

// The ramp acts differently in the two engines. At half ramp the petrol engine keeps its velocity
// and halves the impulse to 100, while the electric one halves the velocity and keeps the impulse
// at 200. With an idle seat both ask for velocity 0 at twice the gear's power, 400, and so hold
// the bearing.
class EngineDriveTest : public ::testing::TestWithParam<DriveCase> {};

}  // namespace

TEST_P(EngineDriveTest, ThrottleAndGearBecomeTheBearingCommand)
{
    const DriveCase& c = GetParam();
    std::shared_ptr<MotorController> engine;
    if (c.petrol)
        engine = make<PetrolMotor>(1);
    else
        engine = make<ElectricMotor>(1);
    ASSERT_TRUE(engine->loadDefinition(parse(kFourGears)));
    // Gear 1 is the second entry of the list, 180 degrees per second at power 200.
    sendClientState(*engine, [](BitStream& s) { s.write(std::uint8_t(1)); });
    engine->setDrive(c.throttle, c.ramp, c.inputActive);
    EXPECT_NEAR(engine->getPendingVelocity(), c.velocity, 1e-4);
    EXPECT_NEAR(engine->getPendingImpulse(), c.impulse, 1e-3);
    // The bearings see the values only after the synchronize step.
    EXPECT_EQ(engine->getAppliedImpulse(), 0.0f);
    engine->postSynchronize(1);
    EXPECT_NEAR(engine->getAppliedImpulse(), c.impulse, 1e-3);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, EngineDriveTest, ::testing::ValuesIn(kDriveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Here the engine gets its input through evaluate, from the connected seat, where the test above
// calls setDrive directly.
TEST(EngineController, RampFollowsTheDriversThrottle)
{
    RecordingConsole log{AssertMode::Record};
    FakeLinks links;
    auto seat = links.add<SteeringController>(1);
    auto engine = links.add<PetrolMotor>(2);
    ASSERT_TRUE(engine->loadDefinition(parse(kFourGears)));
    ASSERT_TRUE(seat->connectController(engine));
    // An empty driver's seat: the ramp climbs to 1 in 40 ticks and the engine holds at twice power.
    for (int i = 0; i < 40; ++i) engine->evaluate();
    EXPECT_NEAR(engine->getRamp(), 1.0f, 1e-5);
    EXPECT_FLOAT_EQ(engine->getPendingVelocity(), 0.0f);
    // The gear is read back from the engine instead of being assumed, since connecting a seat can
    // change it.
    EXPECT_NEAR(engine->getPendingImpulse(), 2.0f * engine->getGears()[engine->getGear()].power, 1e-3);
}

TEST(EngineController, GearNumbersAreClampedAndEmptyListsNeverIndexed)
{
    RecordingConsole log{AssertMode::Record};
    {
        // The scope ends with this block, so the engines below it run without the server role.
        ServerScope scope;
        auto engine = make<PetrolMotor>(1);
        ASSERT_TRUE(engine->loadDefinition(parse(kFourGears)));
        // The list has four gears, so 9 is cut to index 3. The last gear also gives the full pose
        // weight.
        sendClientState(*engine, [](BitStream& s) { s.write(std::uint8_t(9)); });
        EXPECT_EQ(engine->getGear(), 3);
        EXPECT_FLOAT_EQ(engine->getPoseWeight(0), 1.0f);
    }
    // A save naming a gear beyond the list asks for the last one.
    auto loaded = make<ElectricMotor>(1);
    ASSERT_TRUE(loaded->loadDefinition(parse(kFourGears)));
    Json::Value save;
    save["gear"] = 200;
    // Loading does not settle the gear by itself here. It leaves a pending request, and the 200 is
    // already cut to 3 in the byte that is written.
    loaded->loadJson(save, 0, false);
    ASSERT_TRUE(loaded->isClientStateDirty());
    BitStream request;
    loaded->writeClientState(request);
    EXPECT_EQ(bytesOf(request), std::vector<std::uint8_t>{3});

    // No gears at all: the engine idles, whatever gear it is told.
    for (auto engine : {std::shared_ptr<MotorController>(make<PetrolMotor>(2)),
                        std::shared_ptr<MotorController>(make<ElectricMotor>(3))}) {
        // An empty list is a valid definition, so every later use of the gear has to cope with
        // there being no entry.
        ASSERT_TRUE(engine->loadDefinition(parse(R"({"gears": []})")));
        sendClientState(*engine, [](BitStream& s) { s.write(std::uint8_t(7)); });
        // There is no last index to cut to, so the gear falls back to 0.
        EXPECT_EQ(engine->getGear(), 0);
        engine->setDrive(1.0f, 1.0f, true);
        EXPECT_EQ(engine->getPendingImpulse(), 0.0f);
        // Evaluating reads the gear list as well, so it is run once to show that it gets by
        // without an entry.
        engine->evaluate();
        EXPECT_EQ(engine->getPoseWeight(0), 0.0f);
    }
}

TEST(EngineController, GearListLengthLimit)
{
    RecordingConsole log{AssertMode::Record};
    // The 255 in the message is an exclusive limit: 254 gears load and 255 are refused.
    EXPECT_TRUE(make<PetrolMotor>(1)->loadDefinition(parse(gearList(254))));
    EXPECT_FALSE(make<PetrolMotor>(2)->loadDefinition(parse(gearList(255))));
    EXPECT_TRUE(log.contains("Gear list max size: 255")) << log.dump();
}

TEST(EngineController, DriversSeatPutsANeutralEngineInFirstGear)
{
    RecordingConsole log{AssertMode::Record};
    ServerScope scope;
    FakeLinks links;
    auto seat = links.add<SteeringController>(1);
    auto neutral = links.add<PetrolMotor>(2);
    auto third = links.add<PetrolMotor>(3);
    auto lever = links.add<LeverController>(4);
    auto byLever = links.add<PetrolMotor>(5);
    // The list holds copies of the shared pointers, which still point to the same three engines.
    for (auto& e : {neutral, third, byLever}) ASSERT_TRUE(e->loadDefinition(parse(kFourGears)));
    // The gear is chosen before the seat is connected, so the test can tell whether the connection
    // overwrites it.
    sendClientState(*third, [](BitStream& s) { s.write(std::uint8_t(3)); });
    ASSERT_TRUE(seat->connectController(neutral));
    ASSERT_TRUE(seat->connectController(third));
    ASSERT_TRUE(lever->connectController(byLever));
    // The seat moves an engine from gear 0 to gear 1 and leaves gear 3 alone. A lever as parent
    // changes nothing.
    EXPECT_EQ(neutral->getGear(), 1);
    EXPECT_EQ(third->getGear(), 3);
    EXPECT_EQ(byLever->getGear(), 0);
}

TEST(EngineController, BearingLimitAndReverseFlags)
{
    RecordingConsole log{AssertMode::Record};
    ServerScope scope;
    FakeLinks links;
    HookRecorder hooks;
    auto engine = links.add<PetrolMotor>(1);
    for (int i = 0; i < 5; ++i) {
        auto joint = links.addJoint(100 + i);
        // The check is made before the joint is added, so on the fifth pass it still counts four.
        ASSERT_TRUE(engine->canConnectJoint(joint, true));
        ASSERT_TRUE(engine->connectJoint(joint));
    }
    EXPECT_FALSE(engine->canConnectJoint(links.addJoint(200), true));
    // The list has a single alert, so the five accepted bearings raised none.
    EXPECT_EQ(hooks.alerts, std::vector<std::string>{"#{ALERT_ENGINE_MAX_BEARINGS}"});
    // The middle joint is used so that a flag stored for the wrong neighbour would show.
    const auto joint = engine->getJoints()[2];
    EXPECT_FALSE(engine->isJointReversed(joint));
    // The request flips the flag of a connected joint and reports success. For a joint the engine
    // does not hold, the toggle below returns false.
    EXPECT_TRUE(engine->onJointReverseRequest(joint));
    EXPECT_TRUE(engine->isJointReversed(joint));
    EXPECT_FALSE(engine->toggleJointReversed(links.addJoint(201)));
    // The flag travels with the joint link.
    BitStream state;
    engine->writeUpdateState(state, false, false);
    // The receiver is made outside the links, because adding another controller with id 1 would
    // replace the sender in the map.
    auto client = make<PetrolMotor>(1);
    BitStream in = readerOf(state);
    client->readUpdateState(in, false);
    EXPECT_TRUE(client->isJointReversed(joint));
    // The flag belongs to a single joint, so the neighbour arrives without it.
    EXPECT_FALSE(client->isJointReversed(engine->getJoints()[1]));
}

TEST(SeatController, HotbarFollowsTheSeatedConnections)
{
    RecordingConsole log{AssertMode::Record};
    FakeLinks links;
    auto seat = links.add<SeatController>(1);
    std::vector<std::shared_ptr<LeverController>> levers;
    for (int i = 0; i < 3; ++i) {
        levers.push_back(links.add<LeverController>(10 + i));
        ASSERT_TRUE(seat->connectController(levers.back()));
    }
    // Removing the middle lever closes the gap: the third moves from index 2 to 1, and the removed
    // one answers -1.
    ASSERT_TRUE(seat->disconnectController(levers[1]));
    EXPECT_EQ(seat->getSeatedIndex(levers[2]), 1);
    EXPECT_EQ(seat->getSeatedIndex(levers[1]), -1);
    // Hotbar keys beyond the connections are consumed and do nothing.
    EXPECT_TRUE(seat->onAction(SeatAction_Item0 + 5));
    EXPECT_TRUE(seat->onActionRelease(SeatAction_Item9));
    // A plain seat takes no steering keys. False leaves the key to whoever asks next, and the exit
    // key is passed on in the same way.
    EXPECT_FALSE(seat->onAction(SeatAction_Left));
    EXPECT_FALSE(seat->onAction(SeatAction_Exit));
    EXPECT_TRUE(seat->onAction(SeatAction_Attack));
    // An empty seat is saved free and its request channel is idle.
    EXPECT_FALSE(seat->isClientStateDirty());
    BitStream save;
    seat->writeUpdateState(save, true, false);
    // While nobody sits, the last byte of the save is 0xFF.
    EXPECT_EQ(bytesOf(save).back(), 0xFF);
}

TEST(SeatController, BonesFromTheDefinition)
{
    auto seat = make<SteeringController>(1);
    ASSERT_TRUE(seat->loadDefinition(parse(R"({"bones": [
        {"offset": {"x": 1, "y": 1, "z": 1}},
        {"name": "hand", "offset": {"x": 4, "y": 0, "z": 0}, "freeRotation": true},
        {"name": "hand", "offset": {"x": 0, "y": 8, "z": 0}, "steers": true}],
        "ragdollFile": "seat.rag", "steerAngle": 90})")));
    // The values are set to something no bone has, so it shows whether a lookup wrote to them.
    Vec3f offset{9, 9, 9};
    bool freeRotation = true;
    // A lookup that finds nothing returns false and leaves the outputs untouched.
    EXPECT_FALSE(seat->getBoneOffset("", offset, freeRotation));
    EXPECT_EQ(offset.x, 9.0f);
    // Two bones share the name and the later one wins. Its offset of 8 cells becomes 8 * 0.25 = 2,
    // and its absent freeRotation overwrites the preset true with false.
    ASSERT_TRUE(seat->getBoneOffset("hand", offset, freeRotation));
    EXPECT_FLOAT_EQ(offset.y, 2.0f);
    EXPECT_FALSE(freeRotation);
    EXPECT_EQ(seat->getRagdollFile(), "seat.rag");
    // The definition gives degrees and the getter radians. Without an entry the angle is 45
    // degrees.
    EXPECT_NEAR(seat->getSteerAngle(), M_PI / 2, 1e-6);
    auto plain = make<SteeringController>(2);
    ASSERT_TRUE(plain->loadDefinition(parse("{}")));
    EXPECT_NEAR(plain->getSteerAngle(), M_PI / 4, 1e-6);
}

TEST(SteeringController, KeysBecomeSteerAndDriveInputs)
{
    auto seat = make<SteeringController>(1);
    struct Row {
        // Keys held together in this row. Opposite keys cancel out: left and right give a steer of
        // 0, as forward and backward do for the drive.
        std::vector<std::int32_t> held;
        float steer;
        float drive;
    };
    const Row rows[] = {
        {{}, 0, 0},
        {{SeatAction_Left}, -1, 0},
        {{SeatAction_Right, SeatAction_Forward}, 1, 1},
        {{SeatAction_Left, SeatAction_Right, SeatAction_Backward}, 0, -1},
        {{SeatAction_Forward, SeatAction_Backward}, 0, 0},
    };
    for (const Row& row : rows) {
        for (std::int32_t action : row.held) EXPECT_TRUE(seat->onAction(action));
        // The row without keys changes nothing, so it is not required to have a request waiting.
        ASSERT_TRUE(seat->isClientStateDirty() || row.held.empty());
        BitStream request;
        seat->writeClientState(request);
        seat->clearClientStateDirty();
        // The client's byte comes back to it as the tick state the server records.
        const std::uint8_t bits = bytesOf(request).front();
        BitStream tick;
        tick.write(bits);
        BitStream in = readerOf(tick);
        // onGameTick asks the global links for the playback tick, so they must exist before it is
        // called.
        FakeLinks links;
        // Every row uses tick 5 again, so the state received last has to be the one that answers.
        seat->readTickState(5, in);
        links.playbackTick = 5;
        seat->onGameTick(1);
        EXPECT_EQ(seat->getSteerInput(), row.steer);
        EXPECT_EQ(seat->getDriveInput(), row.drive);
        EXPECT_EQ(seat->getPower(), row.drive);
        // Releasing the keys clears their bits, as the next row starts from the same seat.
        for (std::int32_t action : row.held) EXPECT_TRUE(seat->onActionRelease(action));
    }
}

TEST(SteeringController, WheelReachesFullLockInTenTicks)
{
    auto seat = make<SteeringController>(1);
    BitStream tick;
    tick.write(std::uint8_t(SteeringInput_Right));
    BitStream in = readerOf(tick);
    FakeLinks links;
    seat->readTickState(1, in);
    links.playbackTick = 1;
    // One game tick takes over the input, and the physics ticks below then turn the wheel towards
    // it.
    seat->onGameTick(1);
    for (int i = 0; i < 9; ++i) seat->onPhysicsTick();
    // Nine steps must still be short of the lock and the tenth must be there within 0.01. The five
    // further steps check that the wheel settles exactly on the lock and does not overshoot.
    EXPECT_LT(seat->getWheelAngle(), seat->getSteerAngle());
    seat->onPhysicsTick();
    EXPECT_NEAR(seat->getWheelAngle(), seat->getSteerAngle(), 0.01);
    for (int i = 0; i < 5; ++i) seat->onPhysicsTick();
    EXPECT_FLOAT_EQ(seat->getWheelAngle(), seat->getSteerAngle());
}

TEST(SteeringController, BearingAnglesStepTowardsTheLockBySide)
{
    RecordingConsole log{AssertMode::Record};
    FakeLinks links;
    auto seat = links.add<SteeringController>(1);
    auto plain = links.addJoint(10);
    auto reversed = links.addJoint(11);
    {
        // Connecting and reversing happen in the server role. The scope then ends, and the rest of
        // the test runs as a client.
        ServerScope scope;
        ASSERT_TRUE(seat->connectJoint(plain));
        ASSERT_TRUE(seat->connectJoint(reversed));
        ASSERT_TRUE(seat->toggleJointReversed(reversed));
        // Nobody sits: keys sent to the server count as none.
        sendClientState(*seat, [](BitStream& s) { s.write(std::uint8_t(SteeringInput_Left)); });
        // Keys sent for an empty seat are dropped. Below, the same keys arrive as recorded tick
        // state, which is taken without asking who sits there.
        EXPECT_EQ(seat->getInputBits(), 0);
    }
    // Outside the server scope the toggle is refused, even for a connected joint.
    EXPECT_FALSE(seat->toggleJointReversed(plain));
    BitStream tick;
    tick.write(std::uint8_t(SteeringInput_Left));
    BitStream in = readerOf(tick);
    seat->readTickState(3, in);
    links.playbackTick = 3;
    seat->onGameTick(1);
    seat->onPhysicsTick();
    // One physics tick moves a bearing by 0.05. Left counts as positive, and a reversed joint
    // takes the same step with the opposite sign.
    EXPECT_NEAR(seat->getJointAngle(plain), 0.05, 1e-9);
    EXPECT_NEAR(seat->getJointAngle(reversed), -0.05, 1e-9);
    for (int i = 0; i < 20; ++i) seat->onPhysicsTick();
    // Twenty-one steps could carry a bearing to 1.05, so it has to be held at the lock on the way.
    EXPECT_NEAR(seat->getJointAngle(plain), SteeringController::kBearingLock, 1e-9);
    EXPECT_NEAR(seat->getJointAngle(reversed), -SteeringController::kBearingLock, 1e-9);
    // The angles and flags travel with the joint links.
    BitStream state;
    seat->writeUpdateState(state, false, false);
    auto client = make<SteeringController>(1);
    BitStream read = readerOf(state);
    client->readUpdateState(read, false);
    EXPECT_TRUE(client->isJointReversed(reversed));
    EXPECT_NEAR(client->getJointAngle(plain), SteeringController::kBearingLock, 1e-9);
    // The held keys are part of the update state too, so a client joining later starts with the
    // same input.
    EXPECT_EQ(client->getInputBits(), SteeringInput_Left);
}

TEST(PistonController, DefinitionRangeAndDrive)
{
    RecordingConsole log{AssertMode::Record};
    struct Row {
        const char* definition;
        // Expected range and number of speed levels. The range ends one below the length: length 2
        // cuts the default of 2 to 1, and for length 16 a defaultRange of 0 comes out as 15. An
        // absent level list gives one level, and an empty entry still counts as a level.
        std::uint8_t range;
        std::size_t levels;
    };
    const Row rows[] = {
        {R"({"length": 2})", 1, 1},
        {R"({"length": 16, "speedLevels": [{"speed": 1}, {"speed": 2}, {}]})", 2, 3},
        {R"({"length": 16, "defaultRange": 0})", 15, 1},
    };
    for (const Row& row : rows) {
        auto joint = std::make_shared<PistonJoint>(50);
        auto piston = make<PistonController>(1);
        // The joint must be attached first, because loading the definition needs it.
        piston->_setHostJoint(joint);
        ASSERT_TRUE(piston->loadDefinition(parse(row.definition))) << row.definition;
        EXPECT_EQ(piston->getRange(), row.range) << row.definition;
        EXPECT_EQ(piston->getSpeedLevels().size(), row.levels);
        piston->_setHostJoint(nullptr);
    }
    auto joint = std::make_shared<PistonJoint>(51);
    auto piston = make<PistonController>(2);
    piston->_setHostJoint(joint);
    ASSERT_TRUE(piston->loadDefinition(parse(R"({"length": 8})")));
    // The speed is taken without its sign, so -3 becomes 3, and the negative force is replaced by
    // the default.
    piston->driveJoint(5.0f, -3.0f, -1.0f);
    EXPECT_EQ(joint->driveState().speed, 3.0f);
    EXPECT_EQ(joint->driveState().maxForce, PistonController::kDefaultForce);
    EXPECT_TRUE(piston->isExtending());
    // Within the band it keeps extending until the target falls 0.125 below the length.
    joint->driveState().measuredLength = 5.0f;
    piston->driveJoint(4.9f, 1.0f, 10.0f);
    EXPECT_TRUE(piston->isExtending());
    piston->driveJoint(4.8f, 1.0f, 10.0f);
    EXPECT_FALSE(piston->isExtending());
    piston->driveJoint(5.1f, 1.0f, 10.0f);
    EXPECT_FALSE(piston->isExtending());
    piston->_setHostJoint(nullptr);
    // Without its joint the definition is refused.
    EXPECT_FALSE(make<PistonController>(3)->loadDefinition(parse("{}")));
}

TEST(PistonController, LogicParentExtendsToTheRange)
{
    RecordingConsole log{AssertMode::Record};
    ServerScope scope;
    FakeLinks links;
    auto joint = std::make_shared<PistonJoint>(50);
    auto lever = links.add<LeverController>(1);
    auto piston = links.add<PistonController>(2);
    piston->_setHostJoint(joint);
    ASSERT_TRUE(piston->loadDefinition(parse(R"({"length": 16, "speedLevels": [{"speed": 3}]})")));
    ASSERT_TRUE(lever->connectController(piston));
    // An empty request toggles the lever. The piston sees the new state in its next evaluate, with
    // no commit in between.
    sendClientState(*lever, [](BitStream&) {});
    piston->evaluate();
    // The definition names no range, so the default of 2 applies and gives a target of 4. With the
    // lever off the target goes back to 1.
    EXPECT_FLOAT_EQ(joint->driveState().targetLength, 4.0f);
    EXPECT_FLOAT_EQ(joint->driveState().speed, 5.0f);
    sendClientState(*lever, [](BitStream&) {});
    piston->evaluate();
    EXPECT_FLOAT_EQ(joint->driveState().targetLength, 1.0f);
    // The request holds the range and then the speed level, one byte each. Range 6 fits, while
    // level 200 is cut to 0 because the definition has a single level.
    sendClientState(*piston, [](BitStream& s) {
        s.write(std::uint8_t(6));
        s.write(std::uint8_t(200));
    });
    EXPECT_EQ(piston->getRange(), 6);
    EXPECT_EQ(piston->getSpeedLevel(), 0);
    piston->_setHostJoint(nullptr);
}

TEST(SpringController, StiffnessLevelsReachTheJoint)
{
    RecordingConsole log{AssertMode::Record};
    ServerScope scope;
    auto joint = std::make_shared<SpringJoint>(60);
    auto spring = make<SpringController>(1);
    spring->_setHostJoint(joint);
    const std::string levels = R"("stiffnessLevels": [{"stiffness": 5000}, {"stiffness": 10000}])";
    ASSERT_TRUE(spring->loadDefinition(parse("{" + levels + R"(, "defaultStiffnessLevel": 1})")));
    // Loading passes the stiffness on to the joint at once. Level 1 is the second entry, 10000.
    EXPECT_EQ(joint->getStiffness(), 10000.0f);
    EXPECT_EQ(joint->getLength(), 2u);
    // No assertion so far, so the one counted below belongs to the second definition.
    EXPECT_TRUE(log.asserts.empty());
    ASSERT_TRUE(spring->loadDefinition(parse("{" + levels + R"(, "defaultStiffnessLevel": 5})")));
    // A default level past the end raises one assertion, which this console records instead of
    // stopping, and loading carries on with the last level, 1.
    EXPECT_EQ(log.asserts.size(), 1u);
    EXPECT_EQ(spring->getStiffnessLevel(), 1);
    sendClientState(*spring, [](BitStream& s) { s.write(std::uint8_t(0)); });
    EXPECT_EQ(joint->getStiffness(), 5000.0f);
    // A request past the end is cut to the last level in the same way, here from 9 to 1.
    sendClientState(*spring, [](BitStream& s) { s.write(std::uint8_t(9)); });
    EXPECT_EQ(joint->getStiffness(), 10000.0f);
    ASSERT_TRUE(spring->loadDefinition(parse("{}")));
    EXPECT_EQ(joint->getStiffness(), SpringController::kDefaultStiffness);
    spring->_setHostJoint(nullptr);
}

TEST(ThrusterController, BadDefinitionsGetOneDefaultLevel)
{
    RecordingConsole log{AssertMode::Record};
    std::string tooMany = R"({"levels": [)";
    // Builds 255 empty levels, which is one of the definitions that gets refused.
    for (int i = 0; i < 255; ++i) tooMany += std::string(i ? "," : "") + "{}";
    tooMany += "]}";
    struct Row {
        std::string definition;
        std::size_t levels;
        std::uint8_t level;
        float power;
        // Whether loading must report an error. The rows that fall back to one default level do;
        // the well-formed ones must stay silent.
        bool logged;
    };
    const Row rows[] = {
        {R"({"levels": [{"averageForce": 9000}]})", 1, 0, 0.0f, false},
        {R"({"levels": [{}, {}, {}, {}]})", 4, 2, 2.0f / 3.0f, false},
        {R"({"levels": []})", 1, 0, 0.0f, true},
        {"{}", 1, 0, 0.0f, true},
        {tooMany, 1, 0, 0.0f, true},
    };
    for (const Row& row : rows) {
        // The console is shared by the rows, so it is emptied to count the errors of this row
        // alone.
        log.clear();
        auto thruster = make<ThrusterController>(1);
        // Loading succeeds even for a bad definition, so the part still works, with one default
        // level.
        EXPECT_NO_THROW(EXPECT_TRUE(thruster->loadDefinition(parse(row.definition))));
        EXPECT_EQ(thruster->getLevels().size(), row.levels) << row.definition;
        EXPECT_EQ(thruster->getLevel(), row.level);
        // The power is the level's share of the highest index: level 2 of four gives 2 / 3. A
        // single level has no such range and gives 0.
        EXPECT_FLOAT_EQ(thruster->getLevelPower(), row.power);
        EXPECT_EQ(log.errorCount() > 0, row.logged) << row.definition;
        EXPECT_GE(thruster->getCycleSpeed(), ThrusterController::kMinCycleSpeed);
        EXPECT_LE(thruster->getCycleSpeed(), ThrusterController::kMaxCycleSpeed);
    }
    auto single = make<ThrusterController>(2);
    ASSERT_TRUE(single->loadDefinition(parse(R"({"levels": [{"averageForce": 9000}]})")));
    // The variation is absent from the definition and takes its default of 200, while the given
    // average is kept.
    EXPECT_EQ(single->getLevels()[0].forceVariation, 200.0f);
    EXPECT_EQ(single->getAverageForce(), 9000.0f);
}

TEST(LightController, ShinesWithItsInputOrAlways)
{
    RecordingConsole log{AssertMode::Record};
    ServerScope scope;
    FakeLinks links;
    // This light gets no parent, while the one below is connected to the lever; the test compares
    // the two.
    auto free = links.add<SpotLightController>(1);
    auto driven = links.add<SpotLightController>(2);
    auto lever = links.add<LeverController>(3);
    ASSERT_TRUE(free->loadDefinition(parse("{}")));
    EXPECT_EQ(free->getLuminance(), 50);
    // The luminance is a percentage, so the default of 50 reaches the effect as 0.5.
    EXPECT_FLOAT_EQ(free->getEffectLuminance(), 0.5f);
    ASSERT_TRUE(lever->connectController(driven));
    free->evaluate();
    driven->evaluate();
    // A light with no parent shines by itself. Once it has a parent it follows that, and the lever
    // starts off.
    EXPECT_TRUE(free->isShining());
    EXPECT_FALSE(driven->isShining());
    sendClientState(*lever, [](BitStream&) {});
    driven->evaluate();
    EXPECT_TRUE(driven->isShining());
    EXPECT_FLOAT_EQ(driven->getPoseWeight(0), 1.0f);
    sendClientState(*driven, [](BitStream& s) { s.write(std::uint8_t(80)); });
    EXPECT_FLOAT_EQ(driven->getEffectLuminance(), 0.8f);
    sendClientState(*driven, [](BitStream& s) { s.write(std::uint8_t(255)); });
    EXPECT_FLOAT_EQ(driven->getEffectLuminance(), 1.0f) << "a percentage past 100 is taken as 100";

    Json::Value saved;
    saved["coneAngle"] = 45;
    saved["luminance"] = 30;
    // The two saved values take different ways: the cone angle applies at once and is saved again
    // as 45, while the luminance becomes a pending request of one byte, 30.
    free->loadJson(saved, 0, false);
    Json::Value again;
    free->saveJson(again);
    EXPECT_EQ(again["coneAngle"].asUInt(), 45u);
    ASSERT_TRUE(free->isClientStateDirty());
    BitStream request;
    free->writeClientState(request);
    EXPECT_EQ(bytesOf(request), std::vector<std::uint8_t>{30});
}

// A switched-on light adds its effect's light to the frame in the part's paint colour and with
// its luminance; switched off, the frame has no light from it.
TEST(LightController, ItsEffectShinesWhileTheLightIsOn)
{
    RecordingConsole log{AssertMode::Record};
    ServerScope scope;
    // Declared before the links, so the effects outlive the lights that use them.
    EffectManager effects;
    // The set has to be known before a definition names it, as the light looks up its effect while
    // loading.
    effects.addEffectSets(parse(R"({"Glow": {"parameterList": {"coneAngle": 60, "coneFade": 0.5},
                                             "effectList": [{"type": "spotLight"}]}})"));
    FakeLinks links;
    auto light = links.add<SpotLightController>(1);
    auto plain = links.add<SpotLightController>(2);
    auto lever = links.add<LeverController>(3);
    ASSERT_TRUE(light->loadDefinition(parse(R"({"defaultLuminance": 80, "effect": "Glow"})")));
    ASSERT_TRUE(plain->loadDefinition(parse("{}")));
    ASSERT_NE(light->getEffect(), nullptr);
    EXPECT_EQ(plain->getEffect(), nullptr);
    ASSERT_TRUE(lever->connectController(light));
    // One call plays a whole frame. The effect manager runs two rounds of synchronize and
    // preRender, so a change made by evaluate has passed through both steps before the lights are
    // read.
    auto frame = [&] {
        light->evaluate();
        plain->evaluate();
        effects.synchronize();
        effects.preRender(0.1f);
        effects.synchronize();
        effects.preRender(0.1f);
        return EffectInstance::frameLights();
    };
    // The second light has no parent and so shines, but it has no effect and adds nothing to the
    // frame.
    EXPECT_TRUE(frame().empty()) << "the lever is off";

    // Painted red: the update state carries the colour to the effect.
    BitStream state;
    light->writeUpdateState(state, false, true);
    // The bytes are patched by position from the end, which works only if the stream ends on a
    // full byte.
    ASSERT_EQ(state.getNumberOfBitsUsed() % 8, 0u);
    std::vector<std::uint8_t> bytes = bytesOf(state);
    // The colour takes the four bytes before the last one, set here to FF 00 00 FF. That pattern
    // reads the same in both directions, so the check of getColor does not depend on the byte
    // order.
    bytes[bytes.size() - 5] = 0xFF;
    bytes[bytes.size() - 4] = 0x00;
    bytes[bytes.size() - 3] = 0x00;
    bytes[bytes.size() - 2] = 0xFF;
    BitStream painted(bytes.data(), bytes.size());
    light->readUpdateState(painted, false);
    EXPECT_EQ(light->getColor(), 0xFF0000FFu);

    sendClientState(*lever, [](BitStream&) {});
    const std::vector<EffectLight> lit = frame();
    // The one light comes from the connected lamp, whose lever is now on.
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_TRUE(lit[0].spot);
    EXPECT_GT(lit[0].colour.r, 0.5f);
    EXPECT_FLOAT_EQ(lit[0].colour.g, 0.0f);
    // The red channel is halfway between the luminance and the full colour, (0.8 + 1.0) * 0.5 =
    // 0.9, while green stays 0.
    EXPECT_FLOAT_EQ(lit[0].colour.r, (0.8f + 1.0f) * 0.5f) << "luminance 80 gives 0.8";
    EXPECT_GT(lit[0].radius, 0.0f);

    // The second toggle switches the lever off again, and the effect has to leave the frame with
    // it.
    sendClientState(*lever, [](BitStream&) {});
    EXPECT_TRUE(frame().empty()) << "switched off";
}
