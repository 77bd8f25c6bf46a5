#pragma once
// The driver's seat: a seat that also steers. The seated player's movement keys become a
// steering input that turns the bearings wired to the seat, and a drive input that engines read
// as their throttle. The server records the driver's input bits per tick; clients replay them
// from the tick states so every peer turns the wheels with the same input at the same tick.
#include "VorlixCommon/Interactables/SeatController.h"

enum SteeringInput : std::uint8_t {
    SteeringInput_Left = 1,
    SteeringInput_Right = 2,
    SteeringInput_Forward = 4,
    SteeringInput_Backward = 8,
};

class SteeringController : public SeatController {
public:
    // Every driver's seat turns its bearings to this angle at full lock, whatever its wheel does.
    static constexpr double kBearingLock = 0.47123894;  // 27 degrees
    static constexpr double kBearingStep = 0.05;        // radians per physics tick
    static constexpr float kBearingImpulse = 1000.0f;
    static constexpr float kWheelRate = 4.2441f;  // full locks per second
    static constexpr float kTickSeconds = 0.025f;

    explicit SteeringController(std::uint32_t id);

    NetObjTypeId getTypeId() const override { return NetObjTypeId::SteeringController; }
    std::int32_t getTickStatePriority() const override { return 1; }
    std::int32_t getTickStatePriorityBonus(std::uint64_t userId) const override;

    bool loadDefinition(const Json::Value& typeData) override;
    bool onAction(std::int32_t action) override;
    bool onActionRelease(std::int32_t action) override;
    std::int32_t getFreeChildSlots(std::uint32_t connectionType, bool showAlert) const override;
    bool connectJoint(JointPtr joint) override;
    bool disconnectJoint(JointPtr joint) override;
    void disconnectAllJoints() override;
    bool toggleJointReversed(const JointPtr& joint) override;
    bool onJointReverseRequest(const JointPtr& joint) override { return toggleJointReversed(joint); }
    bool isJointReversed(const JointPtr& joint) const override;
    void writeJointLinkData(const JointPtr& joint, BitStream& stream) const override;
    void readJointLinkData(const JointPtr& joint, BitStream& stream) override;
    bool getBoneOffset(const std::string& boneName, Vec3f& offset, bool& freeRotation) const override;

    std::uint32_t getConnectionOutput() const override
    {
        return ConnectionType_Power | ConnectionType_Bearing | ConnectionType_Seated;
    }
    std::uint32_t getColorNormal() const override { return 0xFF00FF80u; }
    std::uint32_t getColorHighlight() const override { return 0xFF68FFB4u; }
    std::int32_t getPoseWeightCount() const override { return 1; }
    float getPoseWeight(std::int32_t) const override { return m_poseWeight; }
    float getPower() const override { return m_driveInput; }

    void onGameTick(std::uint32_t tickCount) override;
    void onPhysicsTick() override;
    void update(float dt) override;
    void postSynchronize(std::uint32_t tickCount) override;

    void writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const override;
    void readUpdateState(BitStream& stream, bool fromDatabase) override;
    void writeTickState(BitStream& stream) const override;
    void readTickState(std::int32_t tick, BitStream& stream) override;
    bool isClientStateDirty() const override;
    void clearClientStateDirty() override;
    // One byte of input bits, bit 7 set when a sit/stand-up request (int32 character id) follows.
    void writeClientState(BitStream& stream) const override;
    // Input bits count only from the user whose character sits here.
    void readClientStateFrom(std::uint64_t senderUserId, BitStream& stream) override;

    std::uint8_t getInputBits() const { return m_inputBits; }
    float getSteerInput() const { return m_steerInput; }
    float getDriveInput() const { return m_driveInput; }
    float getWheelAngle() const { return m_wheelAngle; }
    float getSteerAngle() const { return m_steerAngle; }
    // The point and unit axis (part space, world units) about which the limbs that follow the
    // steering turn; (0, 0, 0) until the game reads them from the part's mesh.
    void setTurnPivot(const Vec3f& pivot) { m_pivot = pivot; }
    void setTurnAxis(const Vec3f& axis) { m_axis = axis; }
    const Vec3f& getTurnPivot() const { return m_pivot; }
    const Vec3f& getTurnAxis() const { return m_axis; }
    // The commanded angle of a driven bearing; 0 for one the seat does not drive.
    double getJointAngle(const JointPtr& joint) const;

private:
    struct SteeringJoint {
        bool reversed = false;
        double angle = 0.0;
    };

    ByteTickStateHistory m_inputHistory;
    std::map<const NetObj*, SteeringJoint> m_joints;
    Vec3f m_pivot;
    Vec3f m_axis;
    float m_steerAngle = 0.7853982f;
    float m_steerInput = 0.0f;
    float m_driveInput = 0.0f;
    float m_wheelAngle = 0.0f;
    float m_poseWeight = 0.5f;
    std::uint8_t m_inputBits = 0;
    std::uint8_t m_inputChanged = 0;
    std::uint8_t m_localInputBits = 0;
    std::uint8_t m_sentInputBits = 0;
};
