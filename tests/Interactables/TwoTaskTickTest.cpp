// The world's task and the session's task side by side, each on a thread of its own, over frames
// of two ticks as the game runs them: the world steps (its update calling the registry's movement,
// its ticks the controllers' physics tick and the joints' step work) while the session evaluates
// every controller and plays the scripts' joint calls; the two meet at the tick barriers, where
// the session hands over, and the main thread synchronises once both are done. The same frames
// run three times: with the world's task first in every tick, with the session's first, and both
// at once. A field both tasks touch without a hand-over makes the first two differ in their values,
// whatever the machine's timing; under the thread sanitizer the third is reported as well. Both
// on the server's session and on a client's, which plays back the tick states the server sent.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "DriveSessionSupport.h"
#include "support/JsonText.h"
#include "support/TwoTaskOrder.h"
#include "VorlixCommon/Audio/AudioEventRecorder.h"
#include "VorlixCommon/Interactables/ButtonController.h"
#include "VorlixCommon/Interactables/ChestController.h"
#include "VorlixCommon/Interactables/ElectricMotor.h"
#include "VorlixCommon/Interactables/HornController.h"
#include "VorlixCommon/Interactables/LeverController.h"
#include "VorlixCommon/Interactables/LightController.h"
#include "VorlixCommon/Interactables/LogicController.h"
#include "VorlixCommon/Interactables/ParticlePreviewController.h"
#include "VorlixCommon/Interactables/PetrolMotor.h"
#include "VorlixCommon/Interactables/PistonController.h"
#include "VorlixCommon/Interactables/RadioController.h"
#include "VorlixCommon/Interactables/ScriptController.h"
#include "VorlixCommon/Interactables/SeatController.h"
#include "VorlixCommon/Interactables/SensorController.h"
#include "VorlixCommon/Interactables/SequenceController.h"
#include "VorlixCommon/Interactables/SimpleController.h"
#include "VorlixCommon/Interactables/SpotLightController.h"
#include "VorlixCommon/Interactables/SpringController.h"
#include "VorlixCommon/Interactables/SteeringController.h"
#include "VorlixCommon/Interactables/ThrusterController.h"
#include "VorlixCommon/Interactables/TimerController.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/Interactables/ToneController.h"
#include "VorlixCommon/ObjectModel/Joints/JointScriptLinks.h"
#include "VorlixCommon/ObjectModel/Joints/PistonJoint.h"
#include "VorlixCommon/ObjectModel/Joints/SpringJoint.h"
#include "platform/tasks/TaskLayer.h"

using namespace drivetest;
using twotask::Order;
using twotask::Trace;

namespace {

constexpr int kFrames = 200;

std::shared_ptr<ChildShape> shapeAt(const RigidBody& body, const Vec3i& cell)
{
    for (const auto& shape : body.getShapes())
        if (shape->getPosition() == cell) return shape;
    return nullptr;
}

// Side A in the cell above the base's block at `foot`, side B at `cellB` of the carried body's
// only block, both along +z.
void mountOver(const std::shared_ptr<Joint>& joint, const RigidBody& base, const Vec3i& foot, const RigidBody& carried,
               const Vec3i& cellB)
{
    const auto shapeA = shapeAt(base, foot);
    const auto shapeB = carried.getShapes().front();
    ASSERT_TRUE(shapeA && shapeB);
    const Vec3i cellA{foot.x, foot.y, foot.z + 1};
    joint->setAttachmentA(cellA, {0, 0, 1}, {1, 0, 0}, shapeA);
    shapeA->addJoint(cellA, joint);
    joint->setAttachmentB(cellB, {0, 0, 1}, {1, 0, 0}, shapeB);
    shapeB->addJoint(cellB, joint);
}

// A request the part made of itself (a mode, an edit), sent and taken as a client's would be.
void sendOwnRequest(ControllerBase& controller)
{
    BitStream request;
    controller.writeClientState(request);
    BitStream in = controllertest::readerOf(request);
    controller.readClientState(in);
}

void toggle(LeverController& lever)
{
    BitStream none;
    BitStream in = controllertest::readerOf(none);
    lever.readClientState(in);
}

// One creation holding every kind of joint and controller, all wired as a builder would.
struct EveryPartCreation {
    std::shared_ptr<StaticBody> base;
    std::shared_ptr<RotationalJoint> sequenceBearing;
    std::vector<std::shared_ptr<RotationalJoint>> bearings;
    std::vector<std::shared_ptr<PistonJoint>> pistons;
    std::vector<std::shared_ptr<DynamicBody>> pistonHeads;
    std::shared_ptr<SpringJoint> spring;
    std::shared_ptr<LeverController> lever;
    std::shared_ptr<SteeringController> steering;
    std::vector<std::shared_ptr<SensorController>> sensors;
    std::shared_ptr<Character> driver;

    explicit EveryPartCreation(DriveSession& s)
    {
        const Vec3i feet[] = {{0, 0, 0},  {16, 0, 0},  {0, 16, 0}, {16, 16, 0}, {0, 32, 0},
                              {16, 32, 0}, {32, 0, 0}, {32, 16, 0}, {32, 32, 0}, {48, 0, 0}};
        base = s.registry->createStaticBody(at(0, 0, 3), 0);
        for (const Vec3i& foot : feet) s.registry->attachShapeToBody(s.block(foot), base, true);
        const auto carriedOver = [&](const Vec3i& foot, float height) {
            return s.dynamicBody(at(foot.x * 0.25f, foot.y * 0.25f, 3.0f + height), {{0, 0, 0}});
        };

        // Seven bearings: a sequence's, two engines', a driver's seat's and one for each of the
        // three other play modes' sequences.
        for (const Vec3i& foot : {feet[0], feet[2], feet[3], feet[4], feet[7], feet[8], feet[9]}) {
            auto bearing = s.registry->createRotationalJoint(kBearingPart, 0xFF00FF00u);
            mountOver(bearing, *base, foot, *carriedOver(foot, 0.5f), {0, 0, -1});
            bearings.push_back(bearing);
        }
        sequenceBearing = bearings[0];
        // Two pistons of eight cells, each hosting its controller; the second carries a thruster.
        std::vector<std::shared_ptr<PistonController>> pistonControllers;
        for (const Vec3i& foot : {feet[1], feet[5]}) {
            auto joint = s.registry->createPistonJoint(uuidOf(21), 0xFFFFFFFFu);
            // The sequence's piston carries a plate three blocks wide, which the sensors below it
            // see come and go as it rises and falls.
            auto head = pistons.empty() ? s.dynamicBody(at(foot.x * 0.25f, foot.y * 0.25f, 3.5f), {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}})
                                        : carriedOver(foot, 0.5f);
            mountOver(joint, *base, foot, *head, {0, 0, 0});
            auto controller = controllertest::make<PistonController>(800 + static_cast<std::uint32_t>(pistons.size()));
            controllerLinks().setJointHostedController(*joint, controller);
            Json::Value definition;
            definition["length"] = 8;
            EXPECT_TRUE(controller->loadDefinition(definition));
            s.registry->addController(controller);
            pistons.push_back(joint);
            pistonHeads.push_back(head);
            pistonControllers.push_back(controller);
        }
        spring = s.registry->createSpringJoint(uuidOf(22), 0xFFFFFFFFu);
        mountOver(spring, *base, feet[6], *carriedOver(feet[6], 0.5f), {0, 0, 0});
        auto springController = controllertest::make<SpringController>(810);
        controllerLinks().setJointHostedController(*spring, springController);
        EXPECT_TRUE(springController->loadDefinition(Json::Value(Json::objectValue)));
        s.registry->addController(springController);

        // The parts stand in a row beside the joints.
        lever = place<LeverController>(s, "{}");
        auto sequence = place<SequenceController>(s, "{}");
        auto looping = place<SequenceController>(s, "{}");
        auto playModeOne = place<SequenceController>(s, "{}");
        auto playModeThree = place<SequenceController>(s, "{}");
        auto electric = place<ElectricMotor>(s, R"({"gears": [{"velocity": 90, "power": 2000}]})");
        auto petrol = place<PetrolMotor>(s, R"({"gears": [{"velocity": 60, "power": 1000}]})");
        steering = place<SteeringController>(s, "{}");
        auto logic = place<LogicController>(s, "{}");
        auto timer = place<TimerController>(s, "{}");
        auto sensor = place<SensorController>(s, "{}");
        // A sensor in each mode under the sequence's plate, looking up: it sees the plate only
        // while the piston is short.
        const char* sensorModes[] = {R"({"range": 4, "buttonMode": true})", R"({"range": 4, "buttonMode": false})",
                                     R"({"range": 4, "buttonMode": true, "colorMode": true, "color": "FFFFFF"})",
                                     R"({"range": 4, "buttonMode": false, "colorMode": true, "color": "FFFFFF"})"};
        for (std::int32_t i = 0; i < 4; ++i) {
            auto under = s.controller<SensorController>(m_nextId++, "{}");
            s.hostOn(base, {feet[1].x + 1 + i, feet[1].y, 1}, under);
            under->loadJson(testsupport::parseJsonText(sensorModes[i]), 0, false);
            sendOwnRequest(*under);
            sensors.push_back(under);
        }
        // A logic gate in each mode, all fed by the lever and the timer.
        std::vector<std::shared_ptr<LogicController>> gates;
        for (std::uint8_t mode = 0; mode < kLogicModeCount; ++mode) {
            auto gate = place<LogicController>(s, "{}");
            gate->requestMode(mode);
            sendOwnRequest(*gate);
            gates.push_back(gate);
        }
        auto horn = place<HornController>(s, "{}");
        auto button = place<ButtonController>(s, "{}");
        auto tone = place<ToneController>(s, R"({"audio": [{"event": "Tone A"}]})");
        auto light = place<LightController>(s, "{}");
        auto spotLight = place<SpotLightController>(s, "{}");
        auto simple = place<SimpleController>(s, "{}");
        place<RadioController>(s, "{}");
        place<ParticlePreviewController>(s, "{}");
        place<ChestController>(s, "{}");
        place<SeatController>(s, "{}");
        // A scripted part without its script: the scripts' calls are played by the session below.
        auto scripted = controllertest::make<ScriptController>(m_nextId++);
        s.hostOn(base, {m_nextCell, -8, 1}, scripted);
        s.registry->addController(scripted);

        // The thruster sits on the second piston's head, pushing it down with its side force
        // circling. Each thruster draws its wobble's speed and phase at random; this one is given
        // fixed ones, as a peer's creation data gives them, so every run pushes alike.
        auto thruster = s.controller<ThrusterController>(m_nextId++, R"({"levels": [{"averageForce": 300, "forceVariation": 60}]})");
        s.hostOn(pistonHeads[1], {0, 0, 1}, thruster);
        BitStream wobble;
        thruster->ControllerBase::writeCreationData(wobble, false);
        wobble.write(ThrusterController::kMinCycleSpeed);
        wobble.write(1.0f);
        BitStream wobbleIn = controllertest::readerOf(wobble);
        thruster->readCreationData(wobbleIn, false);

        EXPECT_TRUE(lever->connectController(sequence));
        EXPECT_TRUE(lever->connectController(looping));
        EXPECT_TRUE(lever->connectController(playModeOne));
        EXPECT_TRUE(lever->connectController(playModeThree));
        EXPECT_TRUE(lever->connectController(logic));
        EXPECT_TRUE(lever->connectController(thruster));
        EXPECT_TRUE(lever->connectController(light));
        EXPECT_TRUE(lever->connectController(spotLight));
        EXPECT_TRUE(lever->connectController(simple));
        EXPECT_TRUE(logic->connectController(timer));
        EXPECT_TRUE(timer->connectController(pistonControllers[1]));
        EXPECT_TRUE(sensor->connectController(horn));
        for (const auto& gate : gates) {
            EXPECT_TRUE(lever->connectController(gate));
            EXPECT_TRUE(sensors[1]->connectController(gate));
        }
        // Engines with a parent: the lever switches the electric one, the driver's seat throttles
        // the petrol one.
        EXPECT_TRUE(lever->connectController(electric));
        EXPECT_TRUE(steering->connectController(petrol));
        EXPECT_TRUE(button->connectController(tone));
        EXPECT_TRUE(sequence->connectJoint(bearings[0]));
        EXPECT_TRUE(sequence->connectController(pistonControllers[0]));
        EXPECT_TRUE(electric->connectJoint(bearings[1]));
        EXPECT_TRUE(petrol->connectJoint(bearings[2]));
        EXPECT_TRUE(steering->connectJoint(bearings[3]));

        SequenceEditBuffer frames;
        frames.timePerFrame = 0.25f;
        frames.jointFrames[bearings[0]->getId()] = {0, 45, 90};
        frames.controllerFrames[pistonControllers[0]->getId()] = {0, 3, 6};
        sequence->requestEdit(frames);
        sendOwnRequest(*sequence);
        EXPECT_EQ(sequence->getFrameCount(), 3);
        // The second sequence loops its bearing round while the lever is on.
        EXPECT_TRUE(looping->connectJoint(bearings[4]));
        SequenceEditBuffer loop;
        loop.playMode = 2;
        loop.timePerFrame = 0.25f;
        loop.jointFrames[bearings[4]->getId()] = {0, 120, 240};
        looping->requestEdit(loop);
        sendOwnRequest(*looping);
        EXPECT_EQ(looping->getPlayMode(), 2);
        // And one sequence in each of the two other play modes, each with a bearing of its own:
        // these keep the play head in bounds and hold their frames, so their bearings are held
        // at their first frame's angle, which they turn to first, on the world's task.
        const std::pair<std::shared_ptr<SequenceController>, std::uint8_t> otherModes[] = {{playModeOne, 1}, {playModeThree, 3}};
        for (std::size_t i = 0; i < 2; ++i) {
            const auto& [played, mode] = otherModes[i];
            EXPECT_TRUE(played->connectJoint(bearings[5 + i]));
            SequenceEditBuffer edit;
            edit.playMode = mode;
            edit.timePerFrame = 0.25f;
            edit.jointFrames[bearings[5 + i]->getId()] = {60, 90, 150};
            played->requestEdit(edit);
            sendOwnRequest(*played);
            EXPECT_EQ(played->getPlayMode(), mode);
        }

        // The driver sits in the seat.
        driver = s.registry->createCharacter(s.worlds->getSessionWorld()->getWorldId(), kDriverUser, "", btVector3(2, -2, 4));
        EXPECT_TRUE(driver);
        if (driver) steer(static_cast<std::uint8_t>(0), driver->getId());
        EXPECT_EQ(steering->getSeatedCharacter(), driver);
    }

    // The seated driver's keys, as the seat receives them from the driver's client.
    void steer(std::uint8_t bits, std::int32_t request = 0)
    {
        BitStream out;
        out.write(static_cast<std::uint8_t>(bits | (request > 0 ? 0x80 : 0)));
        if (request > 0) out.write(request);
        BitStream in = controllertest::readerOf(out);
        steering->readClientStateFrom(kDriverUser, in);
    }

    template <typename T>
    std::shared_ptr<T> place(DriveSession& s, const char* definition)
    {
        auto controller = s.controller<T>(m_nextId++, definition);
        s.hostOn(base, {m_nextCell, -8, 1}, controller);
        m_nextCell += 2;
        return controller;
    }

    ~EveryPartCreation()
    {
        for (const auto& piston : pistons) controllerLinks().setJointHostedController(*piston, nullptr);
        controllerLinks().setJointHostedController(*spring, nullptr);
    }

private:
    std::int32_t m_nextCell = 0;
    std::uint32_t m_nextId = 820;
};

// The server's session runs the creation; a client's plays back the tick states the server sent.
enum class Side { Server, Client };
// Every controller's tick state after each of the server's frames, in the registry's order.
using TickStates = std::vector<std::vector<BitStream>>;

// On the server, records each frame's tick states; on a client, plays them back.
Trace runFrames(Order order, Side side, TickStates& tickStates)
{
    AudioEventRecorder audio;
    DriveSession s;
    EveryPartCreation creation(s);
    EXPECT_FALSE(::testing::Test::HasFailure());
    s.runFrames(5);

    // What the world's task measured of each piston at each tick of the run, and what the
    // session's task saw of it at the end of its evaluate of that tick.
    struct Lengths {
        std::array<float, 2> measured{};
        std::array<float, 2> seen{};
    };
    std::vector<Lengths> lengths(kFrames * 2);
    // The run's ticks before this frame's first.
    std::size_t ticksBefore = 0;
    std::array<double, 2> seenAngle{};
    // What the script read of the sequence's bearing's turning speed and push in each tick.
    std::array<float, 2> seenSpin{}, seenImpulse{};
    int frame = 0;
    twotask::TickOrder turns(order);
    WorldCallbacks callbacks;
    callbacks.update = [&](float dt) {
        turns.worldUpdate();
        s.registry->updateMovement(dt);
    };
    callbacks.preTick = [&](std::uint32_t tick) {
        turns.worldPreTick(tick);
        for (std::size_t p = 0; p < creation.pistons.size(); ++p)
            lengths[ticksBefore + tick].measured[p] = creation.pistons[p]->getCurrentLength(false) * 4.0f;
        s.registry->applyTick(static_cast<std::int32_t>(tick));
    };
    callbacks.postTick = [&](std::uint32_t tick) {
        s.registry->updateJoints(tick);
        turns.worldPostTick(tick);
    };
    callbacks.postUpdate = [&](float, std::uint32_t) { turns.worldPostUpdate(); };
    s.worlds->getSessionWorld()->setCallbacks(std::move(callbacks));

    JointScriptLinks& scripts = jointScriptLinks();
    const auto sessionTick = [&](std::uint32_t tick) {
        turns.sessionTickBegins(tick);
        ControllerCycle::evaluateTick(ControllerCycle::controllersOf(s.registry->getControllerMap()));
        // A script's fixed update reading the joints and commanding the sequence's bearing.
        for (const auto& piston : creation.pistons) (void)scripts.getLength(*piston);
        seenAngle[tick] = scripts.getAngle(*creation.sequenceBearing);
        seenSpin[tick] = scripts.getAngularVelocity(*creation.sequenceBearing);
        seenImpulse[tick] = scripts.getAppliedImpulse(*creation.sequenceBearing);
        scripts.setBearingMotor(*creation.sequenceBearing, {0.5, 10.0f, false, 0.0});
        for (std::size_t p = 0; p < creation.pistons.size(); ++p)
            lengths[ticksBefore + tick].seen[p] = creation.pistons[p]->driveState().measuredLength;
        turns.sessionTickEnds(tick);
    };

    Trace trace;
    const auto controllers = ControllerCycle::controllersOf(s.registry->getControllerMap());
    for (const auto& controller : controllers) {
        trace.names.push_back("controller " + std::to_string(controller->getId()) + " output");
        trace.names.push_back("controller " + std::to_string(controller->getId()) + " power");
        trace.names.push_back("controller " + std::to_string(controller->getId()) + " tick state");
    }
    std::vector<std::shared_ptr<RigidBody>> bodies;
    for (const auto& joint : creation.bearings) bodies.push_back(joint->getBodyB());
    for (const auto& head : creation.pistonHeads) bodies.push_back(head);
    bodies.push_back(creation.spring->getBodyB());
    for (std::size_t b = 0; b < bodies.size(); ++b)
        for (const char* axis : {"x", "y", "z", "turn x", "turn y", "turn z", "turn w"})
            trace.names.push_back("body " + std::to_string(b) + " " + axis);
    for (std::size_t p = 0; p < creation.pistons.size(); ++p) trace.names.push_back("piston " + std::to_string(p) + " length");
    for (std::size_t b = 0; b < creation.bearings.size(); ++b) trace.names.push_back("bearing " + std::to_string(b) + " angle");
    trace.names.push_back("bearing angle the script saw in tick 0");
    trace.names.push_back("bearing angle the script saw in tick 1");
    for (const char* seen : {"turning speed", "applied impulse"})
        for (const char* tick : {" in tick 0", " in tick 1"})
            trace.names.push_back(std::string("bearing ") + seen + " the script saw" + tick);

    // A client's session: no network object manager of the server's in this process.
    struct ClientScope {
        NetObjManager* server = nullptr;
        explicit ClientScope(bool client) : server(client ? g_vorlixNetObjManager : nullptr)
        {
            if (client) g_vorlixNetObjManager = nullptr;
        }
        ~ClientScope()
        {
            if (server) g_vorlixNetObjManager = server;
        }
    } clientScope(side == Side::Client);
    if (side == Side::Server) tickStates.clear();

    float highestHead = 0.0f;
    std::vector<int> sensorChanges(creation.sensors.size(), 0);
    platform::tasks::ChoreGroup tasks;
    for (; frame < kFrames; ++frame) {
        turns.frame = frame;
        if (side == Side::Server) {
            // The lever runs the sequence forward and back, and switches the thruster, the timer
            // and the electric engine; the driver steers left, then right, and throttles between.
            if (frame % 50 == 0) toggle(*creation.lever);
            if (frame % 40 == 10)
                creation.steer(static_cast<std::uint8_t>(frame % 80 == 10 ? SteeringInput_Left | SteeringInput_Forward : SteeringInput_Right));
        }
        // Every fifth frame runs one tick, as the game's frames do when they come faster than the
        // ticks: no barrier then stands between the world's tick and the session's.
        const std::uint32_t ticks = frame % 5 == 4 ? 1 : 2;
        std::vector<bool> sensorsBefore;
        for (const auto& sensor : creation.sensors) sensorsBefore.push_back(sensor->isActive());
        g_physicsTickState.ticksThisFrame = ticks;
        g_physicsTickState.tickNumber += ticks;
        if (side == Side::Client) {
            // The server's states of this frame's two ticks arrive before it.
            for (std::size_t i = 0; i < controllers.size(); ++i) {
                BitStream in = controllertest::readerOf(tickStates[frame][i]);
                controllers[i]->readTickState(static_cast<std::int32_t>(g_physicsTickState.tickNumber), in);
            }
        }
        const float dt = ticks * kPhysicsTickSeconds;
        g_physicsTickState.frameDeltaTime = dt;
        s.registry->onGameTick(ticks);
        s.registry->synchronizedUpdate(dt);
        g_tickDoneBarrier.setThreshold(2);
        g_tickResumeBarrier.setThreshold(2);
        tasks.run([&] { s.physics().execute(dt); });
        tasks.run([&] {
            for (std::uint32_t tick = 0; tick < ticks; ++tick) {
                sessionTick(tick);
                if (tick + 1 < ticks) {
                    g_tickDoneBarrier.wait();
                    s.registry->handOverBetweenTicks();
                    g_tickResumeBarrier.wait();
                }
            }
        });
        tasks.wait();
        s.physics().updateInterpolation();
        s.registry->synchronize(dt, ticks);
        ticksBefore += ticks;
        for (std::size_t i = 0; i < creation.sensors.size(); ++i)
            sensorChanges[i] += creation.sensors[i]->isActive() != sensorsBefore[i] ? 1 : 0;
        highestHead = std::max(highestHead, s.transformOf(creation.pistonHeads[0]).getOrigin().z());

        std::vector<double> values;
        for (const auto& controller : controllers) {
            values.push_back(controller->isActive() ? 1.0 : 0.0);
            values.push_back(controller->getPower());
            // The state the server sends of the tick (a thruster's wobble, a lever's or a gate's
            // output), folded into one number.
            BitStream state;
            controller->writeTickState(state);
            std::uint32_t folded = 2166136261u;
            for (std::size_t i = 0; i < state.getNumberOfBytesUsed(); ++i) folded = (folded ^ state.getData()[i]) * 16777619u;
            values.push_back(folded);
        }
        for (const auto& body : bodies) {
            const btTransform frameOf = s.registry->getBodyProxy(body->getId())->getTickWorldTransform();
            const btQuaternion turn = frameOf.getRotation();
            for (double v : {frameOf.getOrigin().x(), frameOf.getOrigin().y(), frameOf.getOrigin().z(), turn.x(), turn.y(),
                             turn.z(), turn.w()})
                values.push_back(v);
        }
        for (const auto& piston : creation.pistons) values.push_back(piston->getCurrentLength(false));
        for (const auto& bearing : creation.bearings) values.push_back(bearing->getAngle());
        values.push_back(seenAngle[0]);
        values.push_back(seenAngle[1]);
        for (const auto* seen : {&seenSpin, &seenImpulse})
            for (float v : *seen) values.push_back(v);
        trace.frames.push_back(std::move(values));
        if (side == Side::Server) {
            tickStates.emplace_back();
            for (const auto& controller : controllers) controller->writeTickState(tickStates.back().emplace_back());
        }
    }
    g_tickDoneBarrier.setThreshold(1);
    g_tickResumeBarrier.setThreshold(1);

    // The session's task sees, through a whole tick, the length the tick before measured: the
    // first tick of a frame, from the hand-over in synchronize; the second, from the one at the
    // barrier.
    int moving = 0, wrong = 0;
    for (std::size_t t = 1; t < ticksBefore; ++t) {
        for (std::size_t p = 0; p < creation.pistons.size(); ++p) {
            if (lengths[t].measured[p] != lengths[t - 1].measured[p]) ++moving;
            if (lengths[t].seen[p] != lengths[t - 1].measured[p]) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0) << "ticks whose session saw another length than the tick before measured";
    if (side == Side::Server) {
        EXPECT_GT(moving, 40) << "the pistons moved";
        // The sequence extended its piston from one cell to six and back: the head rose a metre.
        EXPECT_GT(highestHead, 3.5f + 1.0f);
    }
    // Every sensor saw the plate come and go (on a client, in the server's states).
    for (std::size_t i = 0; i < sensorChanges.size(); ++i) EXPECT_GE(sensorChanges[i], 2) << "sensor " << i;
    EXPECT_EQ(s.log.errorCount(), 0) << s.log.dump();
    EXPECT_TRUE(s.log.asserts.empty()) << s.log.asserts.front();
    return trace;
}

}  // namespace

class TwoTaskTick : public ::testing::TestWithParam<Side> {};

TEST_P(TwoTaskTick, EveryPartRunsOnTheWorldsAndTheSessionsTaskSideBySide)
{
    // A client plays back what the server's run with the world's task first sent.
    TickStates tickStates;
    if (GetParam() == Side::Client) runFrames(Order::WorldFirst, Side::Server, tickStates);
    ASSERT_FALSE(HasFailure());
    const Trace worldFirst = runFrames(Order::WorldFirst, GetParam(), tickStates);
    const Trace sessionFirst = runFrames(Order::SessionFirst, GetParam(), tickStates);
    const Trace both = runFrames(Order::Both, GetParam(), tickStates);
    ASSERT_FALSE(HasFailure());
    // Each order leaves every value as the others do: the first frame and value that differ.
    twotask::expectSameRuns(worldFirst, {{"the session's task first", &sessionFirst}, {"both at once", &both}});
}

INSTANTIATE_TEST_SUITE_P(Sessions, TwoTaskTick, ::testing::Values(Side::Server, Side::Client),
                         [](const auto& info) { return info.param == Side::Server ? "Server" : "Client"; });
