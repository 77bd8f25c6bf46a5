/*
 * Answers the scripts' questions about joints and passes their motor commands on. Bearing and
 * piston readings come from the copies that synchronize makes, so they trail the physics task
 * instead of touching the live constraint. Commands go into the session's motor or drive state and
 * reach the constraint after a later synchronize. A joint of the wrong kind reads as zero, or the
 * command to it is dropped.
 */
#include "VorlixCommon/ObjectModel/Joints/JointScriptLinks.h"

#include <cmath>

#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/PistonJoint.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"

namespace {

// Every object the joint table hands over came from getJoint, so it is a joint.
const Joint& asJoint(const NetObj& object) { return static_cast<const Joint&>(object); }
// Checks the kind where asJoint does not: a spring or a piston gives null here, and each caller
// has to handle that.
const RotationalJoint* asBearing(const NetObj& object) { return dynamic_cast<const RotationalJoint*>(&object); }

std::int32_t shapeId(const std::shared_ptr<ChildShape>& shape) { return shape ? shape->getId() : -1; }

// A script that names no force (-1) gets the piston controller's default one.
constexpr float kDefaultPistonForce = 100000.0f;

}  // namespace

JointScriptLinks& jointScriptLinks()
{
    static JointScriptLinks links;
    return links;
}

std::shared_ptr<NetObj> JointScriptLinks::getJoint(std::int32_t id)
{
    return g_vorlixGOMBase ? g_vorlixGOMBase->getJoint(id) : nullptr;
}

std::int32_t JointScriptLinks::getJointType(const NetObj& joint) { return asJoint(joint).getJointType(); }
std::int32_t JointScriptLinks::getShapeAId(const NetObj& joint) { return shapeId(asJoint(joint).getChildShapeA()); }
std::int32_t JointScriptLinks::getShapeBId(const NetObj& joint) { return shapeId(asJoint(joint).getChildShapeB()); }
std::uint32_t JointScriptLinks::getColor(const NetObj& joint) { return asJoint(joint).getColor(); }

double JointScriptLinks::getAngle(const NetObj& bearing)
{
    const RotationalJoint* joint = asBearing(bearing);
    return joint ? joint->getPublishedHingeState().angle : 0.0;
}

float JointScriptLinks::getAngularVelocity(const NetObj& bearing)
{
    const RotationalJoint* joint = asBearing(bearing);
    return joint ? joint->getPublishedHingeState().angularVelocity : 0.0f;
}

float JointScriptLinks::getAppliedImpulse(const NetObj& bearing)
{
    const RotationalJoint* joint = asBearing(bearing);
    return joint ? joint->getPublishedHingeState().appliedImpulse : 0.0f;
}

float JointScriptLinks::getLength(const NetObj& piston)
{
    // The value is in cells. PistonJoint::beforePhysicsStep measured it, then handOverTick and
    // synchronize carried it into the synced state.
    const auto* joint = dynamic_cast<const PistonJoint*>(&piston);
    return joint ? joint->getSyncedDriveState().measuredLength : 0.0f;
}

std::shared_ptr<ControllerBase> JointScriptLinks::getDrivingController(const NetObj& joint)
{
    return asJoint(joint).getController();
}

std::shared_ptr<ControllerBase> JointScriptLinks::getHostedController(const NetObj& joint)
{
    return asJoint(joint).getHostedController();
}

void JointScriptLinks::setBearingMotor(NetObj& bearing, const BearingMotor& motor)
{
    auto* joint = dynamic_cast<RotationalJoint*>(&bearing);
    if (!joint) return;
    RotationalJoint::MotorState& state = joint->motorState();
    // A second command before the next synchronize simply replaces the first, since nothing is
    // queued.
    state.velocity = motor.velocity;
    state.maxImpulse = motor.maxImpulse;
    state.hasTargetAngle = motor.targetAngleMode;
    state.targetAngle = motor.targetAngle;
}

void JointScriptLinks::setPistonTarget(ControllerBase& piston, float target, float velocity, float maxImpulse)
{
    // A controller without a host joint ends here too, because dynamic_cast turns a null pointer
    // into null.
    auto* joint = dynamic_cast<PistonJoint*>(piston.getHostJoint().get());
    if (!joint) return;
    PistonJoint::DriveState& drive = joint->driveState();
    drive.targetLength = target;
    // The sign carries no meaning for a piston: the direction comes from the target length minus
    // the current one.
    drive.speed = std::fabs(velocity);
    // Only exactly -1 selects the default; -500 becomes 500, and 0 leaves the motor without force.
    drive.maxForce = maxImpulse == -1.0f ? kDefaultPistonForce : std::fabs(maxImpulse);
}
