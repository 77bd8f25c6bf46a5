#pragma once
// The piston: body B slides along side A's joint axis between one cell and the full length,
// without turning, pushed by a powered linear motor towards the commanded length. The hosted
// piston controller writes the full length; the driving side writes the drive command, applied
// after the next synchronize. The length the physics task measures reaches the drive state at
// the hand-over.
#include "VorlixCommon/ObjectModel/Joints/Joint.h"

class PistonJoint : public Joint {
public:
    // Lengths in cells, speed in cells per second.
    struct DriveState {
        float maxForce = 100000.0f;
        float targetLength = 1.0f;
        float speed = 1.0f;
        float measuredLength = 1.0f;
    };
    // Below this full length a piston has no travel: it builds no constraint.
    static constexpr std::uint32_t kMinimumLength = 2;

    explicit PistonJoint(std::int32_t id) : PistonJoint(id, Uuid(), 0xFFFFFFFFu) {}
    // Makes the "Piston" sound through the piston sound hook (silent while it gives none).
    PistonJoint(std::int32_t id, const Uuid& shapeUuid, std::uint32_t color);
    ~PistonJoint() override;

    NetObjTypeId getTypeId() const override { return NetObjTypeId::PistonJoint; }
    JointType getJointType() const override { return JointType_Piston; }
    void beforePhysicsStep() override;
    void handOverTick() override { m_driveState.measuredLength = m_tickMeasuredLength; }
    void synchronize() override { m_syncedDriveState = m_driveState; }
    void updateEffects(float dt) override;
    bool needsConstraintRebuild() const override { return m_rebuildConstraint; }
    std::shared_ptr<JointPhysicsProxy> createConstraint() override;
    bool hasClientCollision() const override { return true; }
    bool isShapeStateDependent() const override { return true; }
    std::shared_ptr<btCollisionShape> createCollisionShape(btTransform& local) const override
    {
        return createAxisCollisionShape(local);
    }
    // The cell the piston body itself occupies.
    std::uint32_t getLength() const override { return 1; }
    void setController(const std::shared_ptr<ControllerBase>& controller) override;

    void setPistonLength(std::uint32_t length);
    std::uint32_t getPistonLength() const { return m_length; }
    // The session's task's: the command, and the length measured up to the last hand-over.
    DriveState& driveState() { return m_driveState; }
    const DriveState& getSyncedDriveState() const { return m_syncedDriveState; }
    // 0 retracted .. 1 fully extended; 0 while incomplete.
    float getExtension() const { return isComplete() ? m_extension : 0.0f; }

    const std::shared_ptr<AudioEventInterface>& getAudioEvent() const { return m_audioEvent; }

    // Motor velocity in world units per second for an error in cells at a speed in cells per
    // second: full speed, slowing within two thirds of a cell of the target; 0 within 0.01 cells.
    static float driveVelocity(float errorCells, float speedCells);
    // Extension from the distance of the attachment points; 0 for a piston without travel.
    static float extensionAt(float distance, std::uint32_t length);

private:
    // Sound while the piston travels towards its target; a piston at rest is silent.
    void updateSound(float distance, float previous, float rate);

    float m_extension = 0.0f;
    std::shared_ptr<AudioEventInterface> m_audioEvent;
    bool m_rebuildConstraint = false;
    std::uint32_t m_length = 0;
    DriveState m_driveState;
    DriveState m_syncedDriveState;
    // The physics task's: the length its last tick measured.
    float m_tickMeasuredLength = 1.0f;
};
