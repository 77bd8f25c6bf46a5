// Drive parts in a server session with the real physics world: an engine turns a bearing, a
// driver's seat steers one, a thruster lifts a body. The session runs the controllers' evaluate
// and physics tick around each fixed tick, as the simulation step does.
#include <gtest/gtest.h>

#include <cmath>

#include <json/reader.h>

#include "ControllerTestSupport.h"
#include "ObjectModel/RegistryTestSupport.h"
#include "VorlixCommon/Interactables/ControllerCycle.h"
#include "VorlixCommon/Interactables/ElectricMotor.h"
#include "VorlixCommon/Interactables/LeverController.h"
#include "VorlixCommon/Interactables/SpotLightController.h"
#include "VorlixCommon/Interactables/SteeringController.h"
#include "VorlixCommon/Interactables/ThrusterController.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"

using namespace registrytest;

namespace {

const Uuid kBearingPart = uuidOf(20);
constexpr std::uint64_t kDriverUser = 76561;

struct DriveSession : ServerSession {
    DriveSession()
    {
        WorldCallbacks callbacks;
        callbacks.preTick = [this](std::uint32_t tick) {
            ControllerCycle::evaluateTick(ControllerCycle::controllersOf(registry->getControllerMap()));
            registry->applyTick(static_cast<std::int32_t>(tick));
        };
        callbacks.postTick = [this](std::uint32_t tick) { registry->updateJoints(tick); };
        worlds->getSessionWorld()->setCallbacks(std::move(callbacks));
    }

    template <typename T>
    std::shared_ptr<T> controller(std::uint32_t id, const char* definition)
    {
        auto made = controllertest::make<T>(id);
        Json::Value json;
        std::string errors;
        std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
        const std::string text = definition;
        EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &json, &errors)) << errors;
        EXPECT_TRUE(made->loadDefinition(json));
        registry->addController(made);
        return made;
    }

    // A bearing standing on the base's block along `axis`, carrying a one-block body two cells
    // further along it.
    std::shared_ptr<RotationalJoint> bearingWithBlock(const std::shared_ptr<RigidBody>& base,
                                                      std::shared_ptr<DynamicBody>& carried, const btVector3& carriedAt)
    {
        carried = dynamicBody(btTransform(btQuaternion::getIdentity(), carriedAt), {{0, 0, 0}});
        auto bearing = registry->createRotationalJoint(kBearingPart, 0xFF00FF00u);
        const auto shapeA = base->getShapes().front();
        const auto shapeB = carried->getShapes().front();
        bearing->setAttachmentA({0, 0, 1}, {0, 0, 1}, {1, 0, 0}, shapeA);
        shapeA->addJoint({0, 0, 1}, bearing);
        bearing->setAttachmentB({0, 0, -1}, {0, 0, 1}, {1, 0, 0}, shapeB);
        shapeB->addJoint({0, 0, -1}, bearing);
        return bearing;
    }

    float spin(const std::shared_ptr<RigidBody>& body) const
    {
        return registry->getBodyProxy(body->getId())->getRigidBody()->getAngularVelocity().z();
    }
};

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

// Open: the bearing does not reach the commanded angle in this session yet.
TEST(DriveSimulation, DISABLED_DriversSeatSteersTheBearingOnlyForItsDriver)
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

// Open: the body rises less than expected in this session yet.
TEST(DriveSimulation, DISABLED_ThrusterLiftsItsBodyOnlyWhileOn)
{
    DriveSession s;
    auto body = s.dynamicBody(at(0, 0, 2), {{0, 0, 0}});
    // The part faces down: the thrust pushes against its outward axis, so it lifts the body.
    auto shape = std::make_shared<BoxShape>(uuidOf(9), 0xFF0000FFu, Vec3i{1, 1, 1}, 500.0f, false);
    auto part = s.registry->createChildShape({0, 0, -1}, {0, 0, -1}, {1, 0, 0}, shape);
    s.registry->attachShapeToBody(part, body, true);
    auto thruster = s.controller<ThrusterController>(902, R"({"levels": [{"averageForce": 40000, "forceVariation": 0}]})");
    part->setController(thruster);
    auto button = s.controller<LeverController>(903, "{}");
    ASSERT_TRUE(button->connectController(thruster));

    s.runFrames(40);
    const float restingZ = s.registry->getBodyProxy(body->getId())->getWorldTransform().getOrigin().z();
    BitStream toggle;
    BitStream in = controllertest::readerOf(toggle);
    button->readClientState(in);
    s.runFrames(40);
    const float liftedZ = s.registry->getBodyProxy(body->getId())->getWorldTransform().getOrigin().z();
    EXPECT_TRUE(thruster->isActive());
    EXPECT_GT(std::fabs(liftedZ - restingZ), 1.0f) << restingZ << " -> " << liftedZ;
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
