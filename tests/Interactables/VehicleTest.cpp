// A four-wheeled vehicle of blocks, bearings and wheels in a headless server session: an engine
// drives the rear wheels, a driver's seat steers the front wheels on vertical bearings and gives
// the engine its throttle. The seated driver's keys, sent as the seat's client state, make it
// drive forward, turn and stop; parked, it holds still whether its wheels are parts or blocks.
#include <gtest/gtest.h>

#include <cmath>

#include "DriveSessionSupport.h"
#include "VorlixCommon/ObjectModel/Shapes/CylinderShape.h"
#include "VorlixCommon/Interactables/ElectricMotor.h"
#include "VorlixCommon/Interactables/SteeringController.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"

using namespace drivetest;

namespace {

const Uuid kJointPart = uuidOf(20);

// Wheel parts are cylinders; a wheel of blocks is a 5 x 5 cross, an octagon that hops the
// vehicle once per side at speed.
enum class Wheels { Parts, Blocks };

struct Vehicle {
    std::shared_ptr<DynamicBody> chassis;
    std::shared_ptr<SteeringController> seat;
    std::shared_ptr<ElectricMotor> engine;
    std::shared_ptr<Character> driver;
};

class VehicleSession : public DriveSession {
public:
    explicit VehicleSession(Wheels kind = Wheels::Parts) : wheels(kind) {}

    Wheels wheels;

    // A body of the given pieces (cell, size); the first piece carries the body's joints.
    std::shared_ptr<DynamicBody> bodyOf(const btVector3& origin, std::initializer_list<std::pair<Vec3i, Vec3i>> pieces)
    {
        auto body = registry->createDynamicBody(btTransform(btQuaternion::getIdentity(), origin), 0);
        std::uint8_t kind = 2;
        for (const auto& [cell, size] : pieces) registry->attachShapeToBody(block(cell, size, kind++), body, true);
        return body;
    }

    // A joint from `a`'s first piece at cellA to `b`'s first piece at cellB, both sharing the axes.
    template <typename JointKind>
    void join(const std::shared_ptr<JointKind>& joint, const std::shared_ptr<RigidBody>& a, const Vec3i& cellA,
              const std::shared_ptr<RigidBody>& b, const Vec3i& cellB, const Vec3i& axis)
    {
        const auto shapeA = a->getShapes().front();
        const auto shapeB = b->getShapes().front();
        joint->setAttachmentA(cellA, axis, {1, 0, 0}, shapeA);
        shapeA->addJoint(cellA, joint);
        joint->setAttachmentB(cellB, axis, {1, 0, 0}, shapeB);
        shapeB->addJoint(cellB, joint);
    }

    // A wheel in the x-z plane, 5 cells across, its hub at cell (0, 0, 0); a wheel part is as
    // light as the game's, 250 kg per cubic metre.
    std::shared_ptr<DynamicBody> wheel(const btVector3& hub)
    {
        if (wheels == Wheels::Blocks)
            return bodyOf(hub, {{{-1, 0, -2}, {3, 1, 5}}, {{-2, 0, -1}, {1, 1, 3}}, {{2, 0, -1}, {1, 1, 3}}});
        auto body = registry->createDynamicBody(btTransform(btQuaternion::getIdentity(), hub), 0);
        auto tyre = std::make_shared<CylinderShape>(uuidOf(30), 0xFF202020u, 5, 1, 0.04f, 1, 250.0f);
        registry->attachShapeToBody(registry->createChildShape({-2, 0, -2}, {0, 0, 1}, {1, 0, 0}, tyre), body, true);
        return body;
    }

    btVector3 cellAt(const btVector3& origin, const Vec3i& cell) const
    {
        return origin + btVector3(cell.x, cell.y, cell.z) * 0.25f;
    }

    Vehicle build()
    {
        Vehicle v;
        const btVector3 origin(0, 0, 2);
        // A 12 x 6 plate with a rear axle beam hanging two cells below it.
        v.chassis = bodyOf(origin, {{{0, 0, 0}, {12, 6, 1}}, {{1, 0, -2}, {1, 6, 2}}});
        v.engine = controller<ElectricMotor>(920, R"({"gears": [{"velocity": 360, "power": 3000}]})");
        v.seat = controller<SteeringController>(921, "{}");
        EXPECT_TRUE(v.seat->connectController(v.engine));

        // Rear wheels on the beam's ends, driven by the engine; the right one turns the other way
        // round its outward axis, so it is reversed.
        for (int side : {-1, 1}) {
            const int y = side < 0 ? -1 : 6;
            const Vec3i outward{0, side, 0};
            auto hub = wheel(cellAt(origin, {1, y + side, -2}));
            auto bearing = registry->createRotationalJoint(kJointPart, 0xFF00FF00u);
            join(bearing, v.chassis, {1, y, -2}, hub, {0, -side, 0}, outward);
            EXPECT_TRUE(v.engine->connectJoint(bearing));
            if (side > 0) EXPECT_TRUE(v.engine->toggleJointReversed(bearing));
        }
        // Front wheels on knuckles that turn on vertical bearings under the plate.
        for (int side : {-1, 1}) {
            const int y = side < 0 ? 0 : 5;
            auto knuckle = bodyOf(cellAt(origin, {10, y, -2}), {{{0, side < 0 ? -1 : 0, 0}, {1, 2, 1}}});
            auto steer = registry->createRotationalJoint(kJointPart, 0xFF00FF00u);
            join(steer, v.chassis, {10, y, -1}, knuckle, {0, 0, 1}, {0, 0, -1});
            EXPECT_TRUE(v.seat->connectJoint(steer));
            auto hub = wheel(cellAt(origin, {10, y + 3 * side, -2}));
            auto axle = registry->createRotationalJoint(kJointPart, 0xFF00FF00u);
            join(axle, knuckle, {0, 2 * side, 0}, hub, {0, -side, 0}, {0, side, 0});
        }
        v.driver = registry->createCharacter(worlds->getSessionWorld()->getWorldId(), kDriverUser, "",
                                             btVector3(0, -6, 1));
        return v;
    }

    // The car a player builds on a lift from top and side faces only: a row of 16 blocks, the
    // engine (3 x 2 x 2) on its first cells, the driver's seat (3 x 3 x 3) on cells 9-11 and a
    // block on its 7th cell for the rear axle; neither part gives a density, so each weighs what
    // blocks of its box do. What a bearing carries takes the bearing's own cell, so all four hubs
    // are level with the blocks on the row's top. The front knuckle, on an upright bearing on the
    // last cell, is three cells wide: front wheels flush against the row hit its last cells as
    // soon as they steer.
    Vehicle buildPlayersCar(const char* gears)
    {
        Vehicle v;
        const btVector3 origin(0, 0, 0.5f);
        v.chassis = bodyOf(origin, {{{0, 0, 0}, {16, 1, 1}}, {{6, 0, 1}, {1, 1, 1}}});
        v.engine = controller<ElectricMotor>(930, gears);
        v.seat = controller<SteeringController>(931, "{}");
        hostOn(v.chassis, {0, 0, 1}, v.engine, {3, 2, 2});
        hostOn(v.chassis, {9, -1, 1}, v.seat, {3, 3, 3});
        EXPECT_TRUE(v.seat->connectController(v.engine));

        for (int side : {-1, 1}) {
            auto hub = wheel(cellAt(origin, {6, side, 1}));
            auto bearing = registry->createRotationalJoint(kJointPart, 0xFF00FF00u);
            join(bearing, v.chassis, {6, side, 1}, hub, {0, 0, 0}, {0, side, 0});
            EXPECT_TRUE(v.engine->connectJoint(bearing));
            if (side > 0) EXPECT_TRUE(v.engine->toggleJointReversed(bearing));
        }
        auto knuckle = bodyOf(cellAt(origin, {15, 0, 1}), {{{0, -1, 0}, {1, 3, 1}}});
        auto steer = registry->createRotationalJoint(kJointPart, 0xFF00FF00u);
        join(steer, v.chassis, {15, 0, 1}, knuckle, {0, 0, 0}, {0, 0, 1});
        EXPECT_TRUE(v.seat->connectJoint(steer));
        for (int side : {-1, 1}) {
            auto hub = wheel(cellAt(origin, {15, 2 * side, 1}));
            auto axle = registry->createRotationalJoint(kJointPart, 0xFF00FF00u);
            join(axle, knuckle, {0, 2 * side, 0}, hub, {0, 0, 0}, {0, side, 0});
        }
        v.driver = registry->createCharacter(worlds->getSessionWorld()->getWorldId(), kDriverUser, "",
                                             btVector3(0, -6, 1));
        return v;
    }

    void drive(Vehicle& v, std::uint8_t keys, std::int32_t request = 0)
    {
        BitStream out;
        out.write(static_cast<std::uint8_t>(keys | (request ? 0x80 : 0)));
        if (request) out.write(request);
        BitStream in = controllertest::readerOf(out);
        v.seat->readClientStateFrom(kDriverUser, in);
    }

    btVector3 position(const Vehicle& v) const { return transformOf(v.chassis).getOrigin(); }
    // Heading of the chassis's x axis in the ground plane, radians.
    float heading(const Vehicle& v) const
    {
        const btVector3 x = transformOf(v.chassis).getBasis().getColumn(0);
        return std::atan2(x.y(), x.x());
    }
    // The z of the chassis's up axis: 1 upright, 0 on its side.
    float upright(const Vehicle& v) const { return transformOf(v.chassis).getBasis().getColumn(2).z(); }
    float speed(const Vehicle& v) const
    {
        return registry->getBodyProxy(v.chassis->getId())->getRigidBody()->getLinearVelocity().length();
    }
};

float angleBetween(float a, float b)
{
    return std::remainder(a - b, 2.0f * static_cast<float>(M_PI));
}

}  // namespace

// It drives on wheel parts: wheels of blocks roll as octagons that lift the vehicle eight times a
// turn, and at speed every landing knocks its heading a little further off.
TEST(Vehicle, DrivesForwardTurnsAndStopsUnderItsDriver)
{
    VehicleSession s;
    Vehicle v = s.build();
    ASSERT_TRUE(v.driver);
    s.drive(v, 0, v.driver->getId());
    ASSERT_EQ(v.seat->getSeatedCharacter(), v.driver);
    s.runFrames(80);
    const btVector3 parked = s.position(v);
    const float parkedHeading = s.heading(v);
    EXPECT_LT(s.speed(v), 0.1f);

    // Forward: it rolls along its own length and keeps its heading.
    s.drive(v, SteeringInput_Forward);
    s.runFrames(120);
    const btVector3 forward = s.position(v) - parked;
    EXPECT_GT(std::fabs(forward.x()), 2.0f) << forward.x() << " " << forward.y();
    EXPECT_LT(std::fabs(forward.y()), 0.5f * std::fabs(forward.x()));
    EXPECT_LT(std::fabs(angleBetween(s.heading(v), parkedHeading)), 0.1f);

    // Forward and left, then forward and right: the heading turns one way, then the other.
    const float straight = s.heading(v);
    s.drive(v, SteeringInput_Forward | SteeringInput_Left);
    s.runFrames(120);
    const float afterLeft = angleBetween(s.heading(v), straight);
    EXPECT_GT(std::fabs(afterLeft), 0.3f) << afterLeft;
    // The wheels first swing back through straight to the other lock.
    s.drive(v, SteeringInput_Forward | SteeringInput_Right);
    s.runFrames(180);
    const float afterRight = angleBetween(s.heading(v), straight) - afterLeft;
    EXPECT_GT(std::fabs(afterRight), 0.3f) << afterRight;
    EXPECT_LT(afterLeft * afterRight, 0.0f);

    // Keys released: the engine brakes its wheels and the vehicle comes to rest.
    s.drive(v, 0);
    s.runFrames(120);
    EXPECT_LT(s.speed(v), 0.2f);
    const btVector3 stopped = s.position(v);
    s.runFrames(40);
    EXPECT_LT((s.position(v) - stopped).length(), 0.1f);
}

// The player's car on the electric engine's gears as the game ships them (the seat picks the
// second, 360 deg/s, about 3.9 m/s at the wheels). It turns from a standstill, the way a narrow
// car is driven round a corner.
TEST(Vehicle, ThePlayersCarDrivesAndTurnsOnItsFourWheels)
{
    VehicleSession s;
    Vehicle v = s.buildPlayersCar(R"({"gears": [{"velocity": 120, "power": 3000}, {"velocity": 360, "power": 2000}]})");
    s.drive(v, 0, v.driver->getId());
    ASSERT_EQ(v.seat->getSeatedCharacter(), v.driver);
    float lowest = 1.0f;
    const auto run = [&](int frames) {
        for (int frame = 0; frame < frames; ++frame) {
            s.runFrames(1);
            lowest = std::min(lowest, s.upright(v));
        }
    };
    run(80);
    const btVector3 parked = s.position(v);
    const float parkedHeading = s.heading(v);
    EXPECT_LT(s.speed(v), 0.1f);

    // Forward for 4 s: it rolls front first along the row and keeps its heading.
    s.drive(v, SteeringInput_Forward);
    run(160);
    const btVector3 forward = s.position(v) - parked;
    EXPECT_GT(forward.x(), 2.0f) << forward.x() << " " << forward.y();
    EXPECT_LT(std::fabs(forward.y()), 0.5f * forward.x());
    EXPECT_LT(std::fabs(angleBetween(s.heading(v), parkedHeading)), 0.1f);

    s.drive(v, 0);
    run(120);
    EXPECT_LT(s.speed(v), 0.2f);
    const btVector3 stopped = s.position(v);
    run(40);
    EXPECT_LT((s.position(v) - stopped).length(), 0.1f);

    // From a standstill, forward and left turns it left; stopped again, forward and right turns
    // it right.
    float before = s.heading(v);
    s.drive(v, SteeringInput_Forward | SteeringInput_Left);
    run(160);
    const float afterLeft = angleBetween(s.heading(v), before);
    EXPECT_GT(afterLeft, 0.5f) << afterLeft;
    s.drive(v, 0);
    run(120);
    before = s.heading(v);
    s.drive(v, SteeringInput_Forward | SteeringInput_Right);
    run(160);
    const float afterRight = angleBetween(s.heading(v), before);
    EXPECT_LT(afterRight, -0.5f) << afterRight;
    EXPECT_GT(lowest, 0.8f) << lowest;
}

class ParkedVehicle : public ::testing::TestWithParam<Wheels> {};

// Parked with its driver in the seat and no keys, the engine holds the rear wheels and the seat
// holds the front ones straight: after it settled, nothing of it moves. Flat wheel faces on the
// ground and the wheels' loops through the chassis once made it shake at 0.1-0.3 m/s for good.
TEST_P(ParkedVehicle, HoldsStill)
{
    VehicleSession s(GetParam());
    Vehicle v = s.build();
    s.drive(v, 0, v.driver->getId());
    s.runFrames(80);
    const btVector3 settled = s.position(v);
    float fastest = 0.0f;
    for (int frame = 0; frame < 120; ++frame) {
        s.runFrames(1);
        fastest = std::max(fastest, s.speed(v));
    }
    EXPECT_LT(fastest, 0.02f);
    EXPECT_LT((s.position(v) - settled).length(), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Wheels, ParkedVehicle, ::testing::Values(Wheels::Parts, Wheels::Blocks),
                         [](const ::testing::TestParamInfo<Wheels>& info) {
                             return info.param == Wheels::Parts ? "WheelParts" : "BlockWheels";
                         });
