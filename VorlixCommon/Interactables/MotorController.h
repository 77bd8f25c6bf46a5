#pragma once
// Common base of the two engine kinds; it has no network type of its own. An engine turns the
// bearings wired to it: each simulation tick the throttle of its input (a driver's seat, or full
// throttle without one) and the selected gear become a target angular velocity and a largest
// motor impulse, published at the synchronize step and written into every bearing's motor.
#include <map>
#include <vector>

#include "VorlixCommon/Interactables/ControllerBase.h"

class AudioEventInterface;

class MotorController : public ControllerBase {
public:
    struct Gear {
        float velocity = 0.0f;  // radians per second
        float power = 0.0f;     // largest motor impulse
    };
    // An engine drives at most this many bearings.
    static constexpr std::int32_t kMaxBearings = 5;
    static constexpr float kRampStep = 0.025f;

    explicit MotorController(std::uint32_t id);
    ~MotorController() override;

    // "gears" (degrees per second and power per entry); false for 255 entries or more.
    bool loadDefinition(const Json::Value& typeData) override;
    void evaluate() override;
    void postSynchronize(std::uint32_t tickCount) override;
    void updateJointTargets() override;
    // Wiring a driver's seat to an engine in neutral (gear 0) puts it in gear 1.
    bool addParent(ControllerPtr parent) override;
    bool onInteract(const std::shared_ptr<NetObj>& character) override;
    std::int32_t getFreeChildSlots(std::uint32_t connectionType, bool showAlert) const override;
    bool connectJoint(JointPtr joint) override;
    bool disconnectJoint(JointPtr joint) override;
    void disconnectAllJoints() override;
    bool toggleJointReversed(const JointPtr& joint) override;
    bool onJointReverseRequest(const JointPtr& joint) override { return toggleJointReversed(joint); }
    bool isJointReversed(const JointPtr& joint) const override;
    void writeJointLinkData(const JointPtr& joint, BitStream& stream) const override;
    void readJointLinkData(const JointPtr& joint, BitStream& stream) override;

    std::uint32_t getConnectionOutput() const override { return ConnectionType_Bearing; }
    std::uint32_t getConnectionInput() const override { return ConnectionType_Logic | ConnectionType_Power; }
    std::uint32_t getColorNormal() const override { return 0xFF0080FFu; }
    std::uint32_t getColorHighlight() const override { return 0xFF3A9FFFu; }
    std::int32_t getPoseWeightCount() const override { return 1; }
    float getPoseWeight(std::int32_t index) const override;

    void writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const override;
    void readUpdateState(BitStream& stream, bool fromDatabase) override;
    bool isClientStateDirty() const override { return m_clientGearDirty != 0; }
    void clearClientStateDirty() override { m_clientGearDirty = 0; }
    void writeClientState(BitStream& stream) const override;
    void readClientState(BitStream& stream) override;
    void saveJson(Json::Value& object) const override;
    void loadJson(const Json::Value& object, std::int32_t version, bool fromImport) override;

    // Computes the pending target velocity and impulse of the selected gear.
    virtual void setDrive(float throttle, float ramp, bool inputActive) = 0;
    // Runs each tick after setDrive, only while both the engine and the brake sound exist.
    virtual void updateSound(float dt) = 0;

    // The engine window's gear pick, carried to the server by the client state.
    void requestGear(std::uint8_t gear);
    std::uint8_t getGear() const { return m_gear; }
    const std::vector<Gear>& getGears() const { return m_gears; }
    float getRamp() const { return m_ramp; }
    float getPendingVelocity() const { return m_pendingVelocity; }
    float getPendingImpulse() const { return m_pendingImpulse; }
    float getAppliedVelocity() const { return m_appliedVelocity; }
    float getAppliedImpulse() const { return m_appliedImpulse; }
    float getThrottle() const { return m_throttle; }
    float getEngineSpeed() const { return m_engineSpeed; }
    const std::shared_ptr<AudioEventInterface>& getEngineSound() const { return m_engineSound; }
    const std::shared_ptr<AudioEventInterface>& getBrakeSound() const { return m_brakeSound; }

protected:
    // The average signed speed and applied impulse over the driven bearings, each counted with
    // the engine's sense of rotation (a reversed bearing turns the other way). Returns how many
    // joints the engine drives.
    std::size_t averageBearingMotion(float& speed, float& impulse) const;
    bool isHostOnLift() const;
    // Both sounds at the engine, facing the fixed forward (0, 1, 0) and up (0, 0, 1).
    void placeSounds() const;
    // The engine sound's load parameter: the impulse share of the gear's power under throttle,
    // mapped from -1..1 to 0..1.
    float loadParameter(float impulse) const;

    // The selected gear; null when the definition gave none.
    const Gear* selectedGear() const;
    // A gear number from a client, the network or a save, clamped to the last gear.
    std::uint8_t clampGear(std::uint32_t gear) const;

    float m_ramp = 0.0f;
    std::vector<Gear> m_gears;
    float m_pendingVelocity = 0.0f;
    float m_pendingImpulse = 0.0f;
    float m_appliedVelocity = 0.0f;
    float m_appliedImpulse = 0.0f;
    std::uint8_t m_gear = 0;
    // Bearing link flags, keyed by joint identity: true drives the bearing the other way round.
    std::map<const NetObj*, bool> m_reversed;
    std::uint8_t m_clientGear = 0;
    std::uint8_t m_clientGearDirty = 0;
    float m_throttle = 0.0f;
    bool m_inputActive = false;
    float m_engineSpeed = 0.0f;
    std::shared_ptr<AudioEventInterface> m_engineSound;
    std::shared_ptr<AudioEventInterface> m_brakeSound;
};
