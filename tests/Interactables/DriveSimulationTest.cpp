// Drive parts in a server session with the real physics world: an engine turns a bearing, a
// driver's seat steers one, a thruster lifts a body. The session runs the controllers' evaluate
// and physics tick around each fixed tick, as the simulation step does.
#include <gtest/gtest.h>

#include <cmath>

#include <json/reader.h>

#include "DriveSessionSupport.h"
#include "support/JsonText.h"
#include "VorlixCommon/Audio/AudioEventRecorder.h"
#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Effects/EffectManager.h"
#include "VorlixCommon/Interactables/ElectricMotor.h"
#include "VorlixCommon/Interactables/HornController.h"
#include "VorlixCommon/Interactables/LeverController.h"
#include "VorlixCommon/Interactables/LightController.h"
#include "VorlixCommon/Interactables/PetrolMotor.h"
#include "VorlixCommon/Interactables/PistonController.h"
#include "VorlixCommon/Interactables/SequenceController.h"
#include "VorlixCommon/Interactables/SpotLightController.h"
#include "VorlixCommon/Interactables/SteeringController.h"
#include "VorlixCommon/Interactables/ThrusterController.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/Joints/PistonJoint.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"

using namespace drivetest;

namespace {

// A use of a lever: each toggles it on the server.
void toggle(LeverController& lever)
{
    BitStream none;
    BitStream in = controllertest::readerOf(none);
    lever.readClientState(in);
}

}  // namespace


TEST(DriveSimulation, EngineTurnsItsBearingBothWays)
{
    DriveSession s;
    auto base = s.staticBody(at(0, 0, 3), {{0, 0, 0}});
    std::shared_ptr<DynamicBody> wheel;
    auto bearing = s.bearingWithBlock(base, wheel, {0, 0, 3.5f});
    // 180 degrees per second: pi radians per second at full throttle without an input.
    auto engine = s.controller<ElectricMotor>(900, R"({"gears": [{"velocity": 180, "power": 2000}]})");
    ASSERT_TRUE(engine->connectJoint(bearing));

    s.runFrames(60);
    EXPECT_NEAR(s.spin(wheel), -M_PI, 0.1);
    ASSERT_TRUE(engine->toggleJointReversed(bearing));
    s.runFrames(60);
    EXPECT_NEAR(s.spin(wheel), M_PI, 0.1);
    // Disconnected, the engine no longer drives the bearing.
    ASSERT_TRUE(engine->disconnectJoint(bearing));
    EXPECT_EQ(bearing->getController(), nullptr);
}

TEST(DriveSimulation, DriversSeatSteersTheBearingOnlyForItsDriver)
{
    DriveSession s;
    auto base = s.staticBody(at(0, 0, 3), {{0, 0, 0}});
    std::shared_ptr<DynamicBody> hub;
    auto bearing = s.bearingWithBlock(base, hub, {0, 0, 3.5f});
    auto seatBody = s.staticBody(at(5, 0, 3), {{0, 0, 0}});
    auto seat = s.controller<SteeringController>(901, "{}");
    ASSERT_TRUE(seat->connectJoint(bearing));
    auto driver = s.registry->createCharacter(s.worlds->getSessionWorld()->getWorldId(), kDriverUser, "",
                                              btVector3(5, 2, 1));
    auto other = s.registry->createCharacter(s.worlds->getSessionWorld()->getWorldId(), kDriverUser + 1, "",
                                             btVector3(5, -2, 1));
    ASSERT_TRUE(driver && other);

    const auto send = [&](std::uint64_t sender, std::uint8_t bits, std::int32_t request) {
        BitStream out;
        out.write(static_cast<std::uint8_t>(bits | (request > 0 ? 0x80 : 0)));
        if (request > 0) out.write(request);
        BitStream in = controllertest::readerOf(out);
        seat->readClientStateFrom(sender, in);
    };
    // Another user can neither seat the driver's character nor steer.
    send(kDriverUser + 1, SteeringInput_Left, driver->getId());
    EXPECT_FALSE(seat->isActive());
    send(kDriverUser, 0, driver->getId());
    ASSERT_EQ(seat->getSeatedCharacter(), driver);
    send(kDriverUser + 1, SteeringInput_Left, 0);
    EXPECT_EQ(seat->getInputBits(), 0);

    send(kDriverUser, SteeringInput_Left, 0);
    s.runFrames(40);
    // Left turns an unmarked bearing to +27 degrees.
    EXPECT_NEAR(bearing->getAngle(), SteeringController::kBearingLock, 0.05);
    send(kDriverUser, SteeringInput_Right, 0);
    s.runFrames(60);
    EXPECT_NEAR(bearing->getAngle(), -SteeringController::kBearingLock, 0.05);
    // Standing up drops the input: the wheel comes back straight.
    send(kDriverUser, SteeringInput_Right, driver->getId());
    EXPECT_FALSE(seat->isActive());
    EXPECT_EQ(seat->getInputBits(), 0);
    s.runFrames(60);
    EXPECT_NEAR(bearing->getAngle(), 0.0, 0.05);
}

// A one-block craft with a thruster under it and its lever on top: both parts lie on the line
// through the centre of mass, so the thrust lifts it straight up without turning it. (With the
// thrust off that line the craft tumbles within a tenth of a second and bounces on the ground,
// and its climb then tells nothing about the thruster.)
struct ThrusterCraft {
    std::shared_ptr<DynamicBody> body;
    std::shared_ptr<ThrusterController> thruster;
    std::shared_ptr<LeverController> lever;

    ThrusterCraft(DriveSession& s, float force)
    {
        // Set down a hand's breadth above the ground: dropped from higher, the tall and narrow craft
        // lands on one corner of its part and falls over.
        body = s.dynamicBody(at(0, 0, 0.28f), {{0, 0, 0}});
        // The part faces down: the thrust pushes against its outward axis, so it lifts the body.
        // Turned to face down, a part reaches from its position along its own axes (x, -y, -z):
        // from (0, 1, 0) it fills cell (0, 0, -1), right under the block.
        auto shape = std::make_shared<BoxShape>(uuidOf(9), 0xFF0000FFu, Vec3i{1, 1, 1}, 500.0f, false);
        auto part = s.registry->createChildShape({0, 1, 0}, {0, 0, -1}, {1, 0, 0}, shape);
        s.registry->attachShapeToBody(part, body, true);
        const std::string levels = R"({"levels": [{"averageForce": )" + std::to_string(force) + R"(, "forceVariation": 0}]})";
        thruster = s.controller<ThrusterController>(902, levels.c_str());
        part->setController(thruster);
        lever = s.controller<LeverController>(903, "{}");
        // The lever belongs to the same creation: a controller drops connections to other creations.
        s.hostOn(body, {0, 0, 1}, lever);
        EXPECT_TRUE(lever->connectController(thruster));
    }

    btRigidBody& rigidBody(DriveSession& s) const { return *s.registry->getBodyProxy(body->getId())->getRigidBody(); }
    float climb(DriveSession& s) const { return rigidBody(s).getLinearVelocity().z(); }
    float height(DriveSession& s) const { return rigidBody(s).getWorldTransform().getOrigin().z(); }
    float uprightness(DriveSession& s) const { return rigidBody(s).getWorldTransform().getBasis().getColumn(2).z(); }
};

TEST(DriveSimulation, ThrusterLiftsItsBodyOnlyWhileOn)
{
    DriveSession s;
    // About 23 kg: 300 N lifts it against its weight of about 230 N.
    ThrusterCraft craft(s, 300.0f);
    s.runFrames(40);
    const float restingZ = craft.height(s);
    toggle(*craft.lever);
    s.runFrames(40);
    EXPECT_TRUE(craft.thruster->isActive());
    // 300 N against 23.44 kg for 40 ticks of 0.025 s, with the world's low-speed damping, climbs
    // 0.998 m reckoned tick by tick; from rest on the ground it climbs about 0.965 m.
    EXPECT_GT(craft.height(s) - restingZ, 0.9f) << restingZ << " -> " << craft.height(s);
    EXPECT_GT(craft.uprightness(s), 0.99f);

    // Off: only gravity (10 m/s^2) and the body's light damping act on the climb, which falls by
    // a little more than 2.5 m/s in a quarter of a second.
    toggle(*craft.lever);
    s.runFrames(1);
    const float climbAtOff = craft.climb(s);
    EXPECT_GT(climbAtOff, 1.0f);
    s.runFrames(10);
    EXPECT_FALSE(craft.thruster->isActive());
    const float drop = climbAtOff - craft.climb(s);
    EXPECT_GT(drop, 2.45f) << climbAtOff << " -> " << craft.climb(s);
    EXPECT_LT(drop, 2.8f) << climbAtOff << " -> " << craft.climb(s);
}

// Switched off, a thruster leaves its body alone: a craft that came to rest stays resting through
// every tick, not woken and listed as written by its own part.
TEST(DriveSimulation, ASwitchedOffThrusterLeavesItsRestingBodyResting)
{
    DriveSession s;
    ThrusterCraft craft(s, 300.0f);
    s.runFrames(200);
    const auto proxy = s.registry->getBodyProxy(craft.body->getId());
    ASSERT_TRUE(proxy && proxy->sleepsAsUpdated()) << "the craft came to rest";
    int restingTicks = 0, ticks = 0;
    WorldCallbacks callbacks;
    callbacks.preTick = [&](std::uint32_t tick) {
        ControllerCycle::evaluateTick(ControllerCycle::controllersOf(s.registry->getControllerMap()));
        s.registry->applyTick(static_cast<std::int32_t>(tick));
    };
    callbacks.postTick = [&](std::uint32_t tick) {
        s.registry->updateJoints(tick);
        ++ticks;
        if (proxy->sleepsAsUpdated()) ++restingTicks;
        s.commitBetweenTicks(tick);
    };
    s.worlds->getSessionWorld()->setCallbacks(std::move(callbacks));
    s.runFrames(20);
    EXPECT_EQ(ticks, 20);
    EXPECT_EQ(restingTicks, ticks);

    // Switched on, it pushes (and so tells the world) on the first tick.
    toggle(*craft.lever);
    s.runFrames(2);
    EXPECT_LT(restingTicks, ticks);
    EXPECT_GT(craft.climb(s), 0.0f);
}

// One frame may carry several simulation ticks (a slow frame catches up): the thrust acts on
// every tick, so the craft climbs the same whether its ticks come one or two to a frame.
TEST(DriveSimulation, ThrusterPushesOnEveryTickOfAFrame)
{
    const auto climbAfter = [](std::uint32_t ticksPerFrame) {
        DriveSession s;
        ThrusterCraft craft(s, 600.0f);
        s.runFrames(40);
        toggle(*craft.lever);
        s.runFrames(1);
        for (int frame = 0; frame < 20 / static_cast<int>(ticksPerFrame); ++frame) {
            g_physicsTickState.ticksThisFrame = ticksPerFrame;
            g_physicsTickState.tickNumber += ticksPerFrame;
            const float dt = kPhysicsTickSeconds * static_cast<float>(ticksPerFrame);
            g_physicsTickState.frameDeltaTime = dt;
            s.registry->onGameTick(ticksPerFrame);
            s.physics().execute(dt);
            s.physics().updateInterpolation();
            s.registry->synchronize(dt, ticksPerFrame);
        }
        return craft.climb(s);
    };
    const float oneTick = climbAfter(1);
    EXPECT_GT(oneTick, 5.0f);
    EXPECT_NEAR(climbAfter(2), oneTick, 0.05f * oneTick);
}

// The session's task evaluates the controllers while the world's task steps them, and within a
// tick either may finish first. A thruster pushes once on every tick whichever order the two take,
// frame by frame.
TEST(DriveSimulation, ThrusterPushesOnEveryTickWhicheverTaskRunsFirst)
{
    const auto climbAfter = [](std::uint32_t ticksPerFrame, bool (*worldFirst)(int frame)) {
        DriveSession s;
        ThrusterCraft craft(s, 600.0f);
        s.runFrames(40);
        toggle(*craft.lever);
        s.runFrames(1);
        int frame = 0;
        const auto controllers = [&] { return ControllerCycle::controllersOf(s.registry->getControllerMap()); };
        WorldCallbacks callbacks;
        callbacks.preTick = [&](std::uint32_t tick) {
            if (!worldFirst(frame)) ControllerCycle::evaluateTick(controllers());
            s.registry->applyTick(static_cast<std::int32_t>(tick));
        };
        callbacks.postTick = [&](std::uint32_t tick) {
            s.registry->updateJoints(tick);
            if (worldFirst(frame)) ControllerCycle::evaluateTick(controllers());
            s.commitBetweenTicks(tick);
        };
        s.worlds->getSessionWorld()->setCallbacks(std::move(callbacks));
        for (; frame < 20 / static_cast<int>(ticksPerFrame); ++frame) {
            g_physicsTickState.ticksThisFrame = ticksPerFrame;
            g_physicsTickState.tickNumber += ticksPerFrame;
            const float dt = kPhysicsTickSeconds * static_cast<float>(ticksPerFrame);
            g_physicsTickState.frameDeltaTime = dt;
            s.registry->onGameTick(ticksPerFrame);
            s.physics().execute(dt);
            s.physics().updateInterpolation();
            s.registry->synchronize(dt, ticksPerFrame);
        }
        return craft.climb(s);
    };
    const float evaluateFirst = climbAfter(1, [](int) { return false; });
    EXPECT_GT(evaluateFirst, 5.0f);
    const struct {
        const char* order;
        std::uint32_t ticksPerFrame;
        bool (*worldFirst)(int frame);
    } cases[] = {
        {"world first", 1, [](int) { return true; }},
        {"world first every other frame", 1, [](int frame) { return frame % 2 == 0; }},
        {"world first every third frame", 1, [](int frame) { return frame % 3 == 1; }},
        {"two ticks, world first", 2, [](int) { return true; }},
        {"two ticks, world first every other frame", 2, [](int frame) { return frame % 2 == 1; }},
    };
    for (const auto& c : cases) EXPECT_NEAR(climbAfter(c.ticksPerFrame, c.worldFirst), evaluateFirst, 0.05f * evaluateFirst) << c.order;
}

// A craft moving along all three axes and turning, its proxy made and its tick copy taken.
void setMoving(DriveSession& s, const ThrusterCraft& craft)
{
    // The body's proxy is made by the first frame.
    s.runFrames(1);
    btRigidBody& rigid = craft.rigidBody(s);
    rigid.setLinearVelocity(btVector3(1, 2, 3));
    rigid.setAngularVelocity(btVector3(0, 0, 2));
    s.registry->getBodyProxy(craft.body->getId())->noteWritten();
    s.runFrames(1);
}

// Mid-step: the simulated body has gone 3 units along x, turned a quarter about x and stopped.
void moveMidStep(DriveSession& s, const ThrusterCraft& craft)
{
    btRigidBody& rigid = craft.rigidBody(s);
    btTransform moved = rigid.getWorldTransform();
    moved.setOrigin(moved.getOrigin() + btVector3(3, 0, 0));
    moved.setRotation(btQuaternion(btVector3(1, 0, 0), SIMD_HALF_PI) * moved.getRotation());
    rigid.setWorldTransform(moved);
    rigid.setLinearVelocity(btVector3(0, 0, 0));
    rigid.setAngularVelocity(btVector3(5, 0, 0));
    s.registry->getBodyProxy(craft.body->getId())->noteWritten();
}

// Parts place their sounds from evaluate, on the session's task, while the world's task steps the
// body: they get the last tick's frame and velocities, never what the simulated body holds mid-step.
TEST(DriveSimulation, SoundAttributesAreTheLastTicksWhileTheBodyMoves)
{
    DriveSession s;
    ThrusterCraft craft(s, 600.0f);
    setMoving(s, craft);
    struct Attributes {
        Vec3f position, velocity, axisA{0, 1, 0}, axisB{0, 0, 1};
    };
    const auto attributes = [&] {
        Attributes a;
        craft.thruster->getAudioAttributes(a.position, a.velocity, a.axisA, a.axisB);
        return a;
    };
    const auto expectNear = [](const Vec3f& got, const Vec3f& want, const char* what) {
        EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
        EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
        EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
    };
    const Attributes tick = attributes();
    // The tick's copy holds the body's motion.
    EXPECT_GT(std::hypot(tick.velocity.x, tick.velocity.y, tick.velocity.z), 1.0f);

    moveMidStep(s, craft);
    const Attributes midStep = attributes();
    expectNear(midStep.position, tick.position, "position");
    expectNear(midStep.velocity, tick.velocity, "velocity");
    expectNear(midStep.axisA, tick.axisA, "first axis");
    expectNear(midStep.axisB, tick.axisB, "second axis");

    // The next tick's copy has the move.
    s.runFrames(1);
    EXPECT_GT(attributes().position.x - tick.position.x, 2.5f);
}

// An effect attached to a part follows it in the main thread's pre-render, which runs while the
// worlds step: it is placed where the part was at the last tick, never where the simulated body is
// mid-step.
TEST(DriveSimulation, AttachedEffectsFollowTheLastTicksFrameWhileTheBodyMoves)
{
    DriveSession s;
    ThrusterCraft craft(s, 600.0f);
    EffectManager effects;
    effects.addEffectSets(testsupport::parseJsonText(R"({"Glow": {"effectList": [{"type": "spotLight"}]}})"));
    setMoving(s, craft);
    const auto instance = effects.playHostedEffect(hashName64("Glow"), {}, static_cast<std::int32_t>(craft.thruster->getId()),
                                                   Vec3f{}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(instance, nullptr);
    const auto frame = [&] {
        effects.synchronize();
        effects.preRender(0.0f);
        return instance->renderPosition();
    };
    const auto expectAt = [](const glm::vec3& got, const Vec3f& want, const char* what) {
        EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
        EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
        EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
    };
    Vec3f part, velocity, axisA, axisB;
    craft.thruster->getAudioAttributes(part, velocity, axisA, axisB);
    expectAt(frame(), part, "at the tick");

    moveMidStep(s, craft);
    expectAt(frame(), part, "mid-step");

    s.runFrames(1);
    EXPECT_GT(frame().x - part.x, 2.5f) << "the next tick's copy has the move";
}

// A sequence places each bearing's sound from evaluate too: from the tick's copy of body A's frame,
// never the simulated body the world's task may be stepping.
TEST(DriveSimulation, SequenceBearingSoundsArePlacedFromTheLastTicksFrame)
{
    AudioEventRecorder audio;
    DriveSession s;
    auto base = s.dynamicBody(at(0, 0, 0.02f), {{0, 0, 0}, {1, 0, 0}});
    std::shared_ptr<DynamicBody> hub;
    auto bearing = s.bearingWithBlock(base, hub, {0, 0, 0.52f});
    auto sequence = s.controller<SequenceController>(906, "{}");
    s.hostOn(base, {1, 0, 1}, sequence);
    ASSERT_TRUE(sequence->connectJoint(bearing));
    s.runFrames(2);
    const auto placed = [&] {
        const auto calls = audio.calls("SequenceController", "set3DAttributes");
        return calls.empty() ? Vec3f{-100.0f, 0.0f, 0.0f} : calls.back().position;
    };
    sequence->updateBearingSounds();
    const Vec3f tick = placed();
    EXPECT_NEAR(tick.x, 0.125f, 0.05f);

    // Mid-step: the simulated base has gone 3 units along x.
    const auto proxy = s.registry->getBodyProxy(base->getId());
    btRigidBody& rigid = *proxy->getRigidBody();
    btTransform moved = rigid.getWorldTransform();
    moved.setOrigin(moved.getOrigin() + btVector3(3, 0, 0));
    rigid.setWorldTransform(moved);
    proxy->noteWritten();
    sequence->updateBearingSounds();
    EXPECT_NEAR(placed().x, tick.x, 1e-4f);
    EXPECT_NEAR(placed().z, tick.z, 1e-4f);

    // The next tick's copy has the move.
    s.runFrames(1);
    sequence->updateBearingSounds();
    EXPECT_GT(placed().x - tick.x, 2.5f);
}

TEST(DriveSimulation, LightTakesItsPartsPaint)
{
    DriveSession s;
    auto body = s.staticBody(at(0, 0, 3), {{0, 0, 0}});
    // Paint bytes red 0xff, green 0x80, blue 0, alpha 0xff.
    auto part = s.block({0, 0, 1}, {1, 1, 1}, 9, 0xFF0080FFu);
    s.registry->attachShapeToBody(part, body, true);
    auto light = s.controller<SpotLightController>(904, "{}");
    part->setController(light);
    light->markChanged();
    EXPECT_EQ(light->getColor(), 0xFF8000FFu);
    Json::Value saved;
    light->saveJson(saved);
    EXPECT_EQ(saved["color"].asString(), "ff8000");
}

TEST(DriveSimulation, SequencePlaysItsFramesOnAPistonAndABearing)
{
    DriveSession s;
    // One creation: the bearing, the piston, the sequence and its lever all sit on one base, as
    // controllers only keep connections within their creation.
    auto base = s.staticBody(at(0, 0, 3), {{0, 0, 0}, {16, 0, 0}});
    std::shared_ptr<DynamicBody> hub;
    auto bearing = s.bearingWithBlock(base, hub, {0, 0, 3.5f});
    auto head = s.dynamicBody(at(4, 0, 3.5f), {{0, 0, 0}});
    auto pistonJoint = s.registry->createPistonJoint(uuidOf(21), 0xFFFFFFFFu);
    const auto pistonFoot = base->getShapes().back();
    pistonJoint->setAttachmentA({16, 0, 1}, {0, 0, 1}, {1, 0, 0}, pistonFoot);
    pistonFoot->addJoint({16, 0, 1}, pistonJoint);
    pistonJoint->setAttachmentB({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, head->getShapes().front());
    head->getShapes().front()->addJoint({0, 0, 0}, pistonJoint);
    auto piston = controllertest::make<PistonController>(905);
    controllerLinks().setJointHostedController(*pistonJoint, piston);
    Json::Value definition;
    definition["length"] = 8;
    ASSERT_TRUE(piston->loadDefinition(definition));
    s.registry->addController(piston);

    auto sequence = s.controller<SequenceController>(906, "{}");
    s.hostOn(base, {8, 0, 1}, sequence);
    ASSERT_TRUE(sequence->connectJoint(bearing));
    ASSERT_TRUE(sequence->connectController(piston));
    auto lever = s.controller<LeverController>(907, "{}");
    s.hostOn(base, {9, 0, 1}, lever);
    ASSERT_TRUE(lever->connectController(sequence));
    SequenceEditBuffer frames;
    frames.timePerFrame = 0.5f;
    frames.jointFrames[bearing->getId()] = {0, 45, 45};
    frames.controllerFrames[piston->getId()] = {0, 2, 4};
    sequence->requestEdit(frames);
    BitStream edit;
    sequence->writeClientState(edit);
    BitStream in = controllertest::readerOf(edit);
    sequence->readClientState(in);
    ASSERT_EQ(sequence->getFrameCount(), 3);

    // Head height for a piston length in cells: the head rests one cell past the length.
    const auto headAt = [&](float length) { return 3.0f + 0.25f * (length + 1.0f); };
    s.runFrames(20);
    EXPECT_NEAR(bearing->getAngle(), 0.0, 0.05);
    EXPECT_NEAR(s.transformOf(head).getOrigin().z(), headAt(1), 0.05);

    // On: the play head runs to the last frame, 90 degrees on the bearing and length 5.
    toggle(*lever);
    s.runFrames(100);
    EXPECT_EQ(sequence->getTargetFrame(), 2);
    EXPECT_NEAR(bearing->getAngle(), -M_PI / 2, 0.05);
    EXPECT_NEAR(s.transformOf(head).getOrigin().z(), headAt(5), 0.05);

    // Off: it plays back to the first frame.
    toggle(*lever);
    s.runFrames(100);
    EXPECT_EQ(sequence->getTargetFrame(), 0);
    EXPECT_NEAR(bearing->getAngle(), 0.0, 0.05);
    EXPECT_NEAR(s.transformOf(head).getOrigin().z(), headAt(1), 0.05);
    controllerLinks().setJointHostedController(*pistonJoint, nullptr);
}

TEST(DriveSimulation, EngineSoundFollowsItsBearingsAndGear)
{
    struct Case {
        const char* name;
        std::uint8_t gear;
        float share;  // the gear's share of the sound's range above 0.1
    };
    // A petrol engine with nothing to turn spins its bearing as fast as the physics lets a body
    // turn: the sound climbs toward the gear's share and never above it.
    const Case cases[] = {{"lowest of four gears", 0, 0.225f}, {"highest of four gears", 3, 0.9f}};
    for (const Case& c : cases) {
        AudioEventRecorder audio;
        DriveSession s;
        auto base = s.staticBody(at(0, 0, 3), {{0, 0, 0}});
        std::shared_ptr<DynamicBody> wheel;
        auto bearing = s.bearingWithBlock(base, wheel, {0, 0, 3.5f});
        auto engine = s.controller<PetrolMotor>(
            900, R"({"gears": [{"velocity": 90, "power": 400}, {"velocity": 180, "power": 400},
                               {"velocity": 270, "power": 400}, {"velocity": 360, "power": 400}]})");
        BitStream gear;
        gear.write(c.gear);
        BitStream in = controllertest::readerOf(gear);
        engine->readClientState(in);
        ASSERT_TRUE(engine->connectJoint(bearing));
        s.runFrames(120);
        ASSERT_EQ(audio.count("GasEngine", "start"), 1u) << c.name;
        const auto sound = audio.instances("GasEngine").at(0);
        EXPECT_TRUE(sound->isPlaying()) << c.name;
        EXPECT_GT(sound->getParameter("rpm"), 0.1f + 0.5f * c.share) << c.name;
        EXPECT_LE(sound->getParameter("rpm"), 0.1f + c.share + 1e-5f) << c.name;
        EXPECT_GE(sound->getParameter("load"), 0.0f) << c.name;
        EXPECT_LE(sound->getParameter("load"), 1.0f) << c.name;
        // Without bearings it has nothing to drive and falls silent; "rpm" is heard as the
        // average of its last five values.
        ASSERT_TRUE(engine->disconnectJoint(bearing));
        s.runFrames(5);
        EXPECT_FALSE(sound->isPlaying()) << c.name;
        EXPECT_EQ(sound->getParameter("rpm"), 0.0f) << c.name;
    }
}

TEST(DriveSimulation, ElectricEngineSoundsWhileItDrives)
{
    AudioEventRecorder audio;
    DriveSession s;
    auto base = s.staticBody(at(0, 0, 3), {{0, 0, 0}});
    std::shared_ptr<DynamicBody> wheel;
    auto bearing = s.bearingWithBlock(base, wheel, {0, 0, 3.5f});
    auto engine = s.controller<ElectricMotor>(900, R"({"gears": [{"velocity": 180, "power": 2000}]})");
    ASSERT_TRUE(engine->connectJoint(bearing));
    s.runFrames(60);
    const auto sound = audio.instances("ElectricEngine").at(0);
    EXPECT_TRUE(sound->isPlaying());
    // The bearing turns at the gear's speed: the whole share of the only gear.
    EXPECT_NEAR(sound->getParameter("rpm"), 1.0f, 0.05f);
    ASSERT_TRUE(engine->disconnectJoint(bearing));
    s.runFrames(1);
    EXPECT_FALSE(sound->isPlaying());
    ASSERT_EQ(audio.count("ElectricEngine", "stop"), 1u);
    EXPECT_EQ(audio.calls("ElectricEngine", "stop")[0].value, 0.0f);
    EXPECT_EQ(sound->getParameter("load"), 0.5f);
}

TEST(DriveSimulation, LightsAndHornsSwitchWithTheirInputs)
{
    AudioEventRecorder audio;
    DriveSession s;
    auto body = s.staticBody(at(0, 0, 3), {{0, 0, 0}});
    auto lever = s.controller<LeverController>(910, "{}");
    auto light = s.controller<LightController>(911, "{}");
    auto horn = s.controller<HornController>(912, "{}");
    ASSERT_TRUE(lever->connectController(light));
    ASSERT_TRUE(lever->connectController(horn));
    const auto sound = audio.instances("Horn").at(0);
    for (bool on : {true, false, true}) {
        toggle(*lever);
        s.runFrames(2);
        EXPECT_EQ(light->isShining(), on);
        EXPECT_EQ(sound->isPlaying(), on);
    }
    EXPECT_EQ(audio.count("Horn", "start"), 2u);
    EXPECT_EQ(audio.count("Horn", "stop"), 1u);
}
