#pragma once
// The bearing: body B turns freely about side A's joint axis, or at a commanded speed / towards
// a commanded angle while a controller drives it. The game side (controllers, scripts) and the
// physics side never share a value within one phase: the motor command is latched and the
// hinge state published only in synchronize, and a command given from the physics task reaches
// the game side's command at the hand-over.
#include "VorlixCommon/ObjectModel/Joints/Joint.h"

class RotationalJoint : public Joint {
public:
    struct HingeState {
        double angle = 0.0;          // radians, as the hinge reports it (-pi..pi)
        float angularVelocity = 0.0f;  // radians per second
        float appliedImpulse = 0.0f;
    };
    struct MotorState {
        double velocity = 0.0;  // radians per second; in target-angle mode the largest speed
        float maxImpulse = 0.0f;
        bool hasTargetAngle = false;
        double targetAngle = 0.0;  // radians
    };

    explicit RotationalJoint(std::int32_t id) : RotationalJoint(id, Uuid(), 0xFFFFFFFFu) {}
    RotationalJoint(std::int32_t id, const Uuid& shapeUuid, std::uint32_t color) : Joint(id, shapeUuid, color) {}
    ~RotationalJoint() override;

    NetObjTypeId getTypeId() const override { return NetObjTypeId::RotationalJoint; }
    JointType getJointType() const override { return JointType_Bearing; }
    void beforePhysicsStep() override;
    void afterPhysicsStep() override;
    void synchronize() override;
    std::shared_ptr<JointPhysicsProxy> createConstraint() override;
    void setController(const std::shared_ptr<ControllerBase>& controller) override;
    std::uint32_t getColorNormal() const override { return 0xFFFF7F00u; }
    std::uint32_t getColorHighlight() const override { return 0xFFFF9430u; }
    std::int32_t getConnectionInput() const override { return kBearingConnection; }
    bool hasPickShape() const { return !isComplete(); }
    // A bearing hanging free on one side can be aimed at; one holding two parts is hit through them.
    bool hasClientCollision() const override { return hasPickShape(); }
    std::shared_ptr<btCollisionShape> createCollisionShape(btTransform& local) const override;

    // The hinge's present angle read from the constraint; 0 without one.
    float getAngle() const;
    // Written by the driving controller or a script; applied after the next synchronize.
    MotorState& motorState() { return m_motorState; }
    const HingeState& getPublishedHingeState() const { return m_publishedHingeState; }
    const MotorState& getAppliedMotorState() const { return m_appliedMotorState; }
    // From within the physics phase: the command acts in this very step, not after the next
    // synchronize, and is the command from the next hand-over on (over one the session gave in
    // the same ticks).
    void setMotorStateNow(const MotorState& motor)
    {
        m_appliedMotorState = m_tickMotorState = motor;
        m_tickMotorSet = true;
    }
    void handOverTick() override;
    bool isMotorEnabled() const { return m_motorEnabled; }

    // The motor speed of target-angle mode: the shortest way round to the target, at most
    // |velocity| per 40 Hz tick, in radians per second.
    static double targetAngleVelocity(double current, double target, double velocity);
    // Angle change across the +-pi seam taken the short way: the unwrapped angle.
    static double unwrapAngle(double previous, double angle);

private:
    HingeState m_hingeState;
    HingeState m_publishedHingeState;
    bool m_angleReadPending = true;
    bool m_motorEnabled = false;
    MotorState m_motorState;
    MotorState m_appliedMotorState;
    // The physics task's: the command it gave since the last hand-over.
    MotorState m_tickMotorState;
    bool m_tickMotorSet = false;
};
