#pragma once
// A joint links two child shapes (side A, the one it is mounted on, and side B, the one it
// carries) so that their bodies move as a bearing, a spring or a piston allows. Each side is a
// grid cell and two unit axes in the grid of that side's body; the kinds build their Bullet
// constraint from the frames these give. The registry keeps the constraint at the joint's
// revision through the JointPhysicsSource passes: any change that raises the revision replaces
// the constraint on the next tick.
#include <cstdint>
#include <memory>

#include <LinearMath/btTransform.h>

#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/ObjectModel/IntegerGridTransform.h"
#include "VorlixCommon/ObjectModel/NetObj.h"
#include "VorlixCommon/ObjectModel/Shapes/CellBox.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeEntry.h"
#include "VorlixCommon/Physics/JointPhysicsPasses.h"
#include "VorlixCommon/Physics/PhysicsProxy.h"

class AudioEventInterface;
class BodyPhysicsProxy;
class ChildShape;
class ControllerBase;
class RigidBody;
class btCollisionShape;
class btRigidBody;
class btTypedConstraint;

class Joint : public NetObj, public JointPhysicsSource {
public:
    static constexpr std::uint16_t kNoWorld = 0xFFFF;
    // Connection type bit a controller needs to drive a bearing.
    static constexpr std::int32_t kBearingConnection = 4;

    ~Joint() override;

    // ---- NetObj ---------------------------------------------------------------------------------
    NetObjType getNetObjType() const override { return NetObjType::Joint; }
    // Server: raises the revision; on both sides the driving and the hosted controller are
    // marked as well.
    void markChanged() override;
    void destroy() override;
    bool isPersistent() const override;
    // 16 bytes: the part's uuid. Throws InvalidShapeException for a uuid the shape database does
    // not hold (and for a record that ends early).
    void writeCreationData(BitStream& stream, bool toDatabase) const override;
    void readCreationData(BitStream& stream, bool fromDatabase) override;
    void readDestroyData(BitStream& stream, bool fromDatabase) override;
    void onPreUpdate() override;
    // 34 bytes: child shape ids A and B (-1 unset), positions A and B, the axis bytes, colour.
    void writeUpdateState(BitStream& stream, bool toDatabase, bool withCreate) const override;
    void readUpdateState(BitStream& stream, bool fromDatabase) override;

    // ---- Per-tick work (the registry calls these) ----------------------------------------------
    // Physics task, around each fixed step. They write only the kind's tick fields, which the
    // controllers' evaluate and the scripts on the session's task never read.
    virtual void beforePhysicsStep() {}
    virtual void afterPhysicsStep() {}
    // Only the session runs (between the two tick barriers of a frame, and in synchronize before
    // synchronize): what the physics task wrote in the ticks before moves into the fields the
    // session's task reads and writes.
    virtual void handOverTick() {}
    // Main thread, synchronize phase: exchange double-buffered state, then visual state.
    virtual void synchronize() {}
    virtual void updateEffects(float /*dt*/) {}
    virtual bool needsConstraintRebuild() const { return false; }
    virtual JointType getJointType() const = 0;
    // A proxy holding the kind's constraint at the current revision; empty when a body proxy is
    // missing (or the kind cannot be built yet).
    virtual std::shared_ptr<JointPhysicsProxy> createConstraint() = 0;
    // Frame of the joint's visible part relative to body A's grid.
    virtual btTransform getLocalTransform() const { return getLocalFrameA(); }
    // Cells along the joint axis that the joint occupies in body A's grid.
    virtual std::uint32_t getLength() const { return 0; }

    // ---- Client ray-test object -----------------------------------------------------------------
    // A joint has no body a ray could hit; the game gives the ones that ask an object of this
    // shape in its client collision world.
    virtual bool hasClientCollision() const { return false; }
    // The shape follows the joint's state, so it is made again every tick.
    virtual bool isShapeStateDependent() const { return false; }
    // The shape as the joint's state sizes it now; `local` receives its transform relative to
    // body A. Empty when the kind has none.
    virtual std::shared_ptr<btCollisionShape> createCollisionShape(btTransform& local) const;

    // ---- Controllers ----------------------------------------------------------------------------
    virtual void setController(const std::shared_ptr<ControllerBase>& controller);
    const std::shared_ptr<ControllerBase>& getController() const { return m_jointController; }
    // Tells the previous hosted controller it has no host joint any more and the new one its host.
    void setHostedController(const std::shared_ptr<ControllerBase>& controller);
    const std::shared_ptr<ControllerBase>& getHostedController() const { return m_hostedController; }
    // Drops the hosted controller for good: its links are released, it is un-hosted and destroyed.
    void clearHostedController();
    virtual std::uint32_t getColorNormal() const { return 0xFFFFFFFFu; }
    virtual std::uint32_t getColorHighlight() const { return 0xFFFFFFFFu; }
    virtual std::int32_t getConnectionInput() const { return 0; }

    // ---- Attachment -----------------------------------------------------------------------------
    std::shared_ptr<RigidBody> getBodyA() const;
    std::shared_ptr<RigidBody> getBodyB() const;
    std::int32_t getBodyAId() const;
    bool isComplete() const override;
    btTransform getLocalFrameA() const { return localFrame(m_positionA, m_zAxisA, m_xAxisA); }
    btTransform getLocalFrameB() const { return localFrame(m_positionB, m_zAxisB, m_xAxisB); }
    void setAttachmentA(const Vec3i& position, const Vec3i& zAxis, const Vec3i& xAxis,
                        const std::shared_ptr<ChildShape>& childShape);
    void setAttachmentB(const Vec3i& position, const Vec3i& zAxis, const Vec3i& xAxis,
                        const std::shared_ptr<ChildShape>& childShape);
    void setChildShapeB(const std::shared_ptr<ChildShape>& childShape) { m_childShapeB = childShape; }
    // Resets one side to the zero attachment without a child shape.
    void resetAttachment(bool sideA);
    // Server: a side holding `from` holds `to` instead.
    void replaceChildShape(const std::shared_ptr<ChildShape>& from, const std::shared_ptr<ChildShape>& to);
    std::shared_ptr<ChildShape> getOtherChildShape(const std::shared_ptr<ChildShape>& shape) const;
    const std::shared_ptr<ChildShape>& getChildShapeA() const { return m_childShapeA; }
    const std::shared_ptr<ChildShape>& getChildShapeB() const { return m_childShapeB; }
    // The joint's footprint in body A's grid, and its position.
    void getCellBox(CellBox& cellBox, Vec3i& position) const;
    // Moves one side with its child shape; returns the side's (old, new) position.
    std::pair<Vec3i, Vec3i> transformAttachment(bool sideA, const IntTransform& t);
    // World distance between the two attachment cells along side A's joint axis; 0 without both
    // body proxies.
    float getCurrentLength(bool interpolated) const;

    const Uuid& getShapeUuid() const { return m_shapeUuid; }
    std::uint32_t getColor() const { return m_color; }
    void setColor(std::uint32_t color) { m_color = color; }
    std::uint16_t getWorldId() const { return m_uWorldId; }
    void setWorldId(std::uint16_t worldId) { m_uWorldId = worldId; }
    const Vec3i& getPositionA() const { return m_positionA; }
    const Vec3i& getPositionB() const { return m_positionB; }
    const Vec3i& getZAxisA() const { return m_zAxisA; }
    const Vec3i& getXAxisA() const { return m_xAxisA; }
    const Vec3i& getZAxisB() const { return m_zAxisB; }
    const Vec3i& getXAxisB() const { return m_xAxisB; }

    // The constraint registered for this joint in its world's physics, if any.
    std::shared_ptr<JointPhysicsProxy> getPhysicsProxy() const;

    // ---- JointPhysicsSource ---------------------------------------------------------------------
    std::int32_t getJointId() const override { return getId(); }
    std::int32_t getJointRevision() const override { return getRevision(); }
    bool needsPhysicsRebuild() const override { return needsConstraintRebuild(); }
    std::shared_ptr<JointPhysicsProxy> buildJointPhysics() override { return createConstraint(); }

    // The frame of one side: columns x, z × x, z; origin at the centre of the cell.
    static btTransform localFrame(const Vec3i& position, const Vec3i& zAxis, const Vec3i& xAxis);
    // The centre of a grid cell in world units.
    static btVector3 cellCentre(const Vec3i& position);

protected:
    Joint(std::int32_t id, const Uuid& shapeUuid, std::uint32_t color);

    using ConstraintMaker = std::function<btTypedConstraint*(btRigidBody& bodyA, btRigidBody& bodyB,
                                                             const btTransform& frameInA, const btTransform& frameInB)>;
    // The framing every kind shares: both frames taken into their rigid bodies' space, the
    // constraint made and counted. Empty (after "bodyProxyA && bodyProxyB") without both bodies.
    std::shared_ptr<JointPhysicsProxy> buildConstraint(const btTransform& frameA, const btTransform& frameB,
                                                       const ConstraintMaker& make) const;
    // A rod along side A's joint axis from A's cell to where side B sits now (one cell while
    // there is no side B to measure against).
    std::shared_ptr<btCollisionShape> createAxisCollisionShape(btTransform& local) const;
    std::shared_ptr<BodyPhysicsProxy> getBodyProxyA() const;
    std::shared_ptr<BodyPhysicsProxy> getBodyProxyB() const;
    // Places a joint's sound between the two attachment cells as the frame shows them, moving
    // with half the difference of the cells' live velocities (A's minus B's). Needs both body
    // proxies; without them the sound keeps its place.
    void placeSound(AudioEventInterface& sound) const;
    std::shared_ptr<Joint> self() const { return getSelfAs<Joint>(); }

    std::uint16_t m_uWorldId = kNoWorld;
    Uuid m_shapeUuid;
    std::uint32_t m_color = 0xFFFFFFFFu;
    std::shared_ptr<ChildShape> m_childShapeA;
    std::shared_ptr<ChildShape> m_childShapeB;
    Vec3i m_positionA;
    Vec3i m_positionB;
    Vec3i m_zAxisA;
    Vec3i m_zAxisB;
    Vec3i m_xAxisA;
    Vec3i m_xAxisB;
    std::shared_ptr<ControllerBase> m_jointController;
    std::shared_ptr<ControllerBase> m_hostedController;
};

// z axes byte / x axes byte of the update state: low nibble side A, high nibble side B, each the
// axis code + 4.
std::uint8_t packJointAxes(const Vec3i& axisA, const Vec3i& axisB);
void unpackJointAxes(std::uint8_t packed, Vec3i& axisA, Vec3i& axisB);
