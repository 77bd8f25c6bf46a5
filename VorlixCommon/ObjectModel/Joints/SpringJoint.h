#pragma once
// The suspension: body B rides a spring standing out of body A along side A's joint axis. It can
// be pressed from its full length down to one cell and never stretches further; it does not turn
// or slide sideways. The hosted spring controller writes length and stiffness (with the rebuild
// flag when either changes).
#include "VorlixCommon/ObjectModel/Joints/Joint.h"

class SpringJoint : public Joint {
public:
    explicit SpringJoint(std::int32_t id) : SpringJoint(id, Uuid(), 0xFFFFFFFFu) {}
    // Makes the "Suspension" sound through the spring sound hook (silent while it gives none).
    SpringJoint(std::int32_t id, const Uuid& shapeUuid, std::uint32_t color);
    ~SpringJoint() override;

    NetObjTypeId getTypeId() const override { return NetObjTypeId::SpringJoint; }
    JointType getJointType() const override { return JointType_Spring; }
    void updateEffects(float dt) override;
    bool needsConstraintRebuild() const override { return m_rebuildConstraint; }
    std::shared_ptr<JointPhysicsProxy> createConstraint() override;
    bool hasClientCollision() const override { return true; }
    bool isShapeStateDependent() const override { return true; }
    std::shared_ptr<btCollisionShape> createCollisionShape(btTransform& local) const override
    {
        return createAxisCollisionShape(local);
    }
    // Frame A moved along its z to the middle of the spring at full length.
    btTransform getLocalTransform() const override;
    std::uint32_t getLength() const override { return m_uSpringLength; }

    // 0 fully extended .. 1 fully compressed; 0 while incomplete.
    virtual float getCompression() const { return isComplete() ? m_compression : 0.0f; }
    // One cell beyond full length, in world units: the spring always pushes outwards.
    virtual float getRestLength() const { return float(double(m_uSpringLength) + 1.0) * 0.25f; }

    // The spring controller's writes; a changed value asks for a new constraint.
    void setSpringLength(std::uint32_t length);
    void setStiffness(float stiffness);
    float getStiffness() const { return m_stiffness; }

    const std::shared_ptr<AudioEventInterface>& getAudioEvent() const { return m_audioEvent; }

    // Compression from the distance of the attachment points along the axis. A spring of one
    // cell has no travel: it reads 0 (nothing to divide by).
    static float compressionAt(float distance, std::uint32_t length);

private:
    std::uint32_t m_uSpringLength = 1;
    float m_stiffness = 0.0f;
    float m_compression = 0.0f;
    std::shared_ptr<AudioEventInterface> m_audioEvent;
    bool m_rebuildConstraint = false;
};
