#pragma once
// Plays a short timeline of up to 11 frames on the bearings and pistons wired to it: per bearing
// an angle change per frame, per piston an extension setting per frame. One parent runs the
// timeline forward or backward. The frames are edited as a buffer of changes that only the server
// turns into absolute angles and speeds (applyEditBuffer); every side then plays the same frames.
#include <array>
#include <map>
#include <vector>

#include "VorlixCommon/Interactables/ControllerBase.h"

class AudioEventInterface;
class RotationalJoint;

struct SequenceFrame {
    std::int32_t targetAngle = 0;  // degrees, summed over the changes up to this frame
    float speed = 0.0f;            // radians per second of the move into this frame
};

constexpr std::size_t kSequenceFrameCount = 11;

struct SequenceJointColumn {
    std::weak_ptr<NetObj> joint;
    std::array<SequenceFrame, kSequenceFrameCount> m_sequenceFrameList{};
    std::int32_t startAngle = 0;
    std::int32_t endAngle = 0;
    std::int32_t index = 0;
    bool reverse = false;
    // Hinge unwrapping and the motor's set-point, all in radians.
    std::int32_t revolutions = 0;
    double accumulatedAngle = 0.0;
    double setPoint = 0.0;
    // Computed by evaluate, published to the physics step by postSynchronize.
    double pendingTarget = 0.0;
    double target = 0.0;
    double pendingSpeed = 0.0;
    double speed = 0.0;
    std::shared_ptr<AudioEventInterface> sound;
};

struct SequenceControllerColumn {
    std::weak_ptr<ControllerBase> controller;
    std::array<std::int32_t, kSequenceFrameCount> m_sequenceFrameList{};
    std::int32_t firstSetting = 0;
    std::int32_t index = -1;  // -1: not placed in the window's column order yet
};

// The frames as the settings window and creation files express them: per bearing the change in
// degrees from the previous frame (the first from 0), per piston the setting of each frame.
struct SequenceEditBuffer {
    std::uint8_t playMode = 0;
    float timePerFrame = 1.0f;
    std::map<std::int32_t, std::vector<std::int32_t>> jointFrames;
    std::map<std::int32_t, std::vector<std::int32_t>> controllerFrames;
};

class SequenceController : public ControllerBase {
public:
    using JointIdMap = std::map<std::int32_t, JointPtr>;
    using ControllerIdMap = std::map<std::int32_t, ControllerPtr>;

    static constexpr std::int32_t kMaxOutputs = 10;
    static constexpr float kTickSeconds = 0.025f;
    static constexpr float kMaxBearingImpulse = 4000.0f;

    explicit SequenceController(std::uint32_t id);
    ~SequenceController() override;

    NetObjTypeId getTypeId() const override { return NetObjTypeId::SequenceController; }
    std::int32_t getTickStatePriority() const override { return 1; }
    std::uint32_t getColorNormal() const override { return 0xFFD00068u; }
    std::uint32_t getColorHighlight() const override { return 0xFFFF0986u; }
    std::uint32_t getConnectionOutput() const override { return ConnectionType_Bearing | ConnectionType_Piston; }
    std::uint32_t getConnectionInput() const override { return ConnectionType_Logic | ConnectionType_Power; }
    bool onInteract(const std::shared_ptr<NetObj>& character) override;

    // ---- Connections (at most 10 outputs of both kinds together) --------------------------------
    std::int32_t getFreeChildSlots(std::uint32_t connectionType, bool showAlert) const override;
    // Only pistons are taken.
    bool connectController(ControllerPtr child) override;
    bool disconnectController(ControllerPtr child) override;
    bool connectJoint(JointPtr joint) override;
    bool disconnectJoint(JointPtr joint) override;
    void disconnectAllJoints() override;
    bool toggleJointReversed(const JointPtr& joint) override;
    bool onJointReverseRequest(const JointPtr& joint) override { return toggleJointReversed(joint); }
    bool isJointReversed(const JointPtr& joint) const override;

    std::int32_t getJointIndex(const JointPtr& joint) const;
    std::int32_t getControllerIndex(const ControllerPtr& controller) const;
    // Per frame the change from the previous frame; empty without a column.
    std::vector<std::int32_t> getJointFrameDeltas(const JointPtr& joint) const;
    std::vector<std::int32_t> getControllerFrameSettings(const ControllerPtr& controller) const;
    const SequenceJointColumn* getJointColumn(const JointPtr& joint) const;

    // ---- Editing ----------------------------------------------------------------------------------
    // Server: turns the buffer into frames; only the first 11 values of a list count.
    void applyEditBuffer(const SequenceEditBuffer& buffer);
    // Client: the window's edit, sent to the server as the client state.
    void requestEdit(const SequenceEditBuffer& buffer);
    const SequenceEditBuffer& getEditBuffer() const { return m_editBuffer; }

    // ---- Playback ---------------------------------------------------------------------------------
    void evaluate() override;
    void onPhysicsTick() override;
    void postSynchronize(std::uint32_t tickCount) override;
    void updateJointTargets() override;
    // The child's setting at the target frame.
    std::int32_t getOutputFor(const ControllerPtr& child) const override;
    // The child's speed toward it.
    float getOutputValueFor(const ControllerPtr& child) const override;
    void updateTiming();
    void updateBearingSounds();
    void drivePistons();

    std::uint8_t getPlayMode() const { return m_playMode; }
    float getTimePerFrame() const { return m_timePerFrame; }
    std::int32_t getFrameCount() const { return m_frameCount; }
    double getTime() const { return m_time; }
    std::int32_t getSourceFrame() const { return m_sourceFrame; }
    std::int32_t getTargetFrame() const { return m_targetFrame; }
    std::int32_t getLoopCount() const { return m_loopCount; }
    // Sets the play head and input directly (windows and tests); the next evaluate reads the
    // parent again when there is one.
    void setPlayHead(double time, float power, bool parentActive);

    // ---- State channels ---------------------------------------------------------------------------
    void writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const override;
    void readUpdateState(BitStream& stream, bool fromDatabase) override;
    void writeControllerLinkData(const ControllerPtr& child, BitStream& stream) const override;
    void readControllerLinkData(const ControllerPtr& child, BitStream& stream) override;
    void writeJointLinkData(const JointPtr& joint, BitStream& stream) const override;
    void readJointLinkData(const JointPtr& joint, BitStream& stream) override;
    void writeTickState(BitStream& stream) const override;
    void readTickState(std::int32_t tick, BitStream& stream) override;
    bool isClientStateDirty() const override { return m_clientStateDirty; }
    void clearClientStateDirty() override { m_clientStateDirty = false; }
    void writeClientState(BitStream& stream) const override;
    // Server: a request that ends early is dropped whole.
    void readClientState(BitStream& stream) override;
    void saveJson(Json::Value& object) const override;
    // Ids in the file name the objects now connected to this sequence.
    void loadJson(const Json::Value& object, std::int32_t version, bool fromImport) override;
    // A creation import: saved ids are mapped to the objects the import made.
    void loadJsonMapped(const Json::Value& object, const ControllerIdMap& mapIdToController,
                        const JointIdMap& mapIdToJoint);

private:
    SequenceJointColumn* jointColumn(const NetObj* joint);
    SequenceJointColumn& ensureJointColumn(const JointPtr& joint);
    void removeJointColumn(const NetObj* joint);
    // Server: every column placed after `removedIndex` moves one place forward.
    void closeIndexGap(std::int32_t removedIndex);
    std::int32_t outputCount() const;
    bool isOnLift() const;
    RotationalJoint* bearingOf(const SequenceJointColumn& column) const;

    std::uint8_t m_playMode = 0;
    float m_timePerFrame = 1.0f;
    float m_power = 0.0f;
    bool m_parentActive = false;
    std::int32_t m_frameCount = 1;
    double m_time = 0.0;
    std::int32_t m_sourceFrame = -1;
    std::int32_t m_targetFrame = 0;
    std::int32_t m_loopCount = 0;
    SequenceEditBuffer m_editBuffer;
    bool m_clientStateDirty = false;
    // Keyed by the connected object's address, as the columns are ordered.
    std::map<const NetObj*, SequenceJointColumn> m_jointColumns;
    std::map<const NetObj*, SequenceControllerColumn> m_controllerColumns;
};
