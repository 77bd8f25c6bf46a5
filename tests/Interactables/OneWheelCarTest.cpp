// A car of one row of blocks, two boxes standing on it and a single wheel on a bearing at the
// side of its far end, built on a lift as static bodies and let go when the lift is placed
// elsewhere, in a headless server session.
#include <gtest/gtest.h>

#include <cmath>

#include "DriveSessionSupport.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/ObjectModel/Shapes/CylinderShape.h"

using namespace drivetest;

namespace {

const Uuid kTyre = uuidOf(30);

}  // namespace

// Let go from the platform 1.25 m above the ground, the car lands on the wheel's rim and the far
// end of its row: two points, over which the boxes on top tip it. It comes to rest on its side
// (not on its back) with the wheel lying flat, and the bearing still carries the wheel: the
// tyre's axle along the bearing's axis and its centre on it.
TEST(OneWheelCar, LetGoFromTheLiftItRestsOnItsSideWithTheWheelOnItsBearing)
{
    DriveSession s;
    auto lift = s.registry->createLift(kDriverUser, btVector3(0, 0, 0), 5);
    ASSERT_TRUE(lift);
    const btVector3 origin(-0.5f, 0, 1.75f);
    auto chassis = s.registry->createStaticBody(btTransform(btQuaternion::getIdentity(), origin), 0);
    s.registry->attachShapeToBody(s.block({0, 0, 0}, {8, 1, 1}, 2), chassis, true);
    s.registry->attachShapeToBody(s.part({0, -1, 1}, {3, 3, 3}), chassis, true);
    s.registry->attachShapeToBody(s.part({3, -1, 1}, {3, 3, 3}), chassis, true);
    // The bearing on the side face of the row's last cell, the wheel's hub one cell beyond it.
    const Vec3i axis{0, -1, 0};
    const Vec3i bearingCell = Vec3i(7, 0, 0) + axis;
    const Vec3i hub = bearingCell + axis;
    auto wheel = s.registry->createStaticBody(
        btTransform(btQuaternion::getIdentity(), origin + btVector3(hub.x, hub.y, hub.z) * 0.25f), 0);
    auto tyre = std::make_shared<CylinderShape>(kTyre, 0xFF202020u, 5, 1, 0.04f, 1, 250.0f);
    s.registry->attachShapeToBody(s.registry->createChildShape({-2, 0, -2}, {0, 0, 1}, {1, 0, 0}, tyre), wheel, true);
    auto bearing = s.registry->createRotationalJoint(kBearingPart, 0xFF00FF00u);
    s.mount(bearing, chassis, bearingCell, wheel, Vec3i(0, 1, 0), axis);
    lift->addBody(chassis);
    lift->addBody(wheel);
    s.runFrames(10);

    lift->releaseAllBodies();
    lift->destroy();
    s.runFrames(160);
    std::shared_ptr<RigidBody> car, carried;
    for (const auto& body : s.liveBodies()) {
        ASSERT_TRUE(body->isDynamic());
        (body->getShapes().front()->getShape()->getUuid() == kTyre ? carried : car) = body;
    }
    ASSERT_TRUE(car && carried);
    const btRigidBody& rb = *s.registry->getBodyProxy(car->getId())->getRigidBody();
    EXPECT_LT(rb.getLinearVelocity().length(), 0.05f);
    EXPECT_LT(rb.getCenterOfMassPosition().z(), 0.6f);

    const btTransform body = s.transformOf(car);
    const btVector3 up = body.getBasis().getColumn(2);
    EXPECT_LT(std::fabs(up.z()), 0.2f) << "the car's up axis " << up.x() << " " << up.y() << " " << up.z();
    const btTransform frame = body * bearing->getLocalFrameA();
    const btVector3 bearingAxis = frame.getBasis().getColumn(2);
    EXPECT_GT(std::fabs(bearingAxis.z()), 0.98f) << "the wheel does not lie flat";

    const btTransform tyreFrame = s.transformOf(carried) * carried->getShapes().front()->getLocalTransform();
    const btVector3 axle = tyreFrame.getBasis().getColumn(1);
    EXPECT_GT(std::fabs(axle.dot(bearingAxis)), 0.999f)
        << "axle " << axle.x() << " " << axle.y() << " " << axle.z() << ", bearing " << bearingAxis.x() << " "
        << bearingAxis.y() << " " << bearingAxis.z();
    const btVector3 off = tyreFrame.getOrigin() - frame.getOrigin();
    EXPECT_LT((off - bearingAxis * off.dot(bearingAxis)).length(), 0.01f);
}
