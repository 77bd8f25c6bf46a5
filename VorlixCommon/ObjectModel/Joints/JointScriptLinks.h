#pragma once
// The joint table's view of the registry's joints: bearings, springs and pistons found by id,
// their published hinge and drive state, and the motor commands scripts give them.
#include "VorlixCommon/Scripting/LuaObjectTables.h"

class JointScriptLinks : public LuaJointLinks {
public:
    std::shared_ptr<NetObj> getJoint(std::int32_t id) override;
    std::int32_t getJointType(const NetObj& joint) override;
    std::int32_t getShapeAId(const NetObj& joint) override;
    std::int32_t getShapeBId(const NetObj& joint) override;
    std::uint32_t getColor(const NetObj& joint) override;
    double getAngle(const NetObj& bearing) override;
    float getAngularVelocity(const NetObj& bearing) override;
    float getAppliedImpulse(const NetObj& bearing) override;
    float getLength(const NetObj& piston) override;
    std::shared_ptr<ControllerBase> getDrivingController(const NetObj& joint) override;
    std::shared_ptr<ControllerBase> getHostedController(const NetObj& joint) override;
    void setBearingMotor(NetObj& bearing, const BearingMotor& motor) override;
    void setPistonTarget(ControllerBase& piston, float target, float velocity, float maxImpulse) override;
};

// The one instance the registry installs in g_pLuaJointLinks while it exists.
JointScriptLinks& jointScriptLinks();
