#pragma once
// One placed block or part inside a body, on the body's integer grid of 0.25-unit cells.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <LinearMath/btTransform.h>

#include "VorlixCommon/ObjectModel/Bodies/NeighbourSet.h"
#include "VorlixCommon/ObjectModel/IntegerGridTransform.h"
#include "VorlixCommon/ObjectModel/NetObj.h"
#include "VorlixCommon/ObjectModel/Shapes/CellBox.h"

class ChildShape;
class ControllerBase;
class Shape;

// ---- Links to the object manager, bodies, joints, controllers and the render registry --------
// The child shape reaches its neighbours only through this interface. Bodies and joints are
// handled through their NetObj base. The object manager installs the implementation
// (g_pChildShapeLinks); without one the child shape still serialises and transforms itself but
// cannot find, attach or register anything.
class ChildShapeLinks {
public:
    virtual ~ChildShapeLinks() = default;

    // Object manager.
    virtual std::shared_ptr<NetObj> getBody(std::int32_t bodyId) = 0;
    // Adds the shape to the body's shape vector and calls ChildShape::onAttached.
    virtual void attachShapeToBody(const std::shared_ptr<ChildShape>& shape, const std::shared_ptr<NetObj>& body,
                                   bool update) = 0;
    // Removes the shape from the body and calls ChildShape::onDetached.
    virtual void detachShapeFromBody(const std::shared_ptr<ChildShape>& shape, const std::shared_ptr<NetObj>& body,
                                     bool update) = 0;
    // Server only: a new child shape with a fresh id, in no body.
    virtual std::shared_ptr<ChildShape> createChildShape(const Vec3i& position, const Vec3i& zAxis,
                                                         const Vec3i& xAxis, const std::shared_ptr<Shape>& shape) = 0;
    // Set while the object manager tears down all its objects.
    virtual bool isClearing() const = 0;

    // Joints.
    virtual std::shared_ptr<ChildShape> getJointChildShapeA(const NetObj& joint) = 0;
    virtual std::shared_ptr<ChildShape> getJointChildShapeB(const NetObj& joint) = 0;
    virtual void setJointWorldId(NetObj& joint, std::uint16_t worldId) = 0;
    // Resets the attachment to zero position and axes with no child shape.
    virtual void resetJointAttachment(NetObj& joint, bool sideA) = 0;
    // Moves the attachment of that side by t; returns its (old, new) grid position.
    virtual std::pair<Vec3i, Vec3i> transformJointAttachment(NetObj& joint, bool sideA, const IntTransform& t) = 0;
    // Server only: the joint lets go of `from` and holds `to` on the same side.
    virtual void replaceJointChildShape(NetObj& joint, const std::shared_ptr<ChildShape>& from,
                                        const std::shared_ptr<ChildShape>& to) = 0;
    // The controller driving the joint disconnects it (nothing when none drives it).
    virtual void disconnectJointFromDriver(NetObj& joint) = 0;
    virtual void destroyJointHostedController(NetObj& joint) = 0;

    // Controllers.
    // Makes the shape the controller's host, or clears the host for an empty shape.
    virtual void setControllerHost(ControllerBase& controller, const std::shared_ptr<ChildShape>& host) = 0;
    // Drops the controller's connection state and every controller linked to it, before it is
    // un-hosted and destroyed.
    virtual void releaseControllerConnections(ControllerBase& controller) = 0;

    // Render registry.
    virtual void addChildShapeRender(std::uint16_t worldId, const std::shared_ptr<ChildShape>& shape) = 0;
    virtual void removeChildShapeRender(std::uint16_t worldId, std::int32_t shapeId) = 0;
    virtual void addJointRender(std::uint16_t worldId, const std::shared_ptr<NetObj>& joint) = 0;
};

extern ChildShapeLinks* g_pChildShapeLinks;

class ChildShape : public NetObj {
public:
    using JointList = std::vector<std::shared_ptr<NetObj>>;
    using JointMap = std::map<Vec3i, JointList>;

    static constexpr std::uint16_t kNoWorld = 0xFFFF;

    // Server: the object manager passes a fresh id.
    ChildShape(const Vec3i& position, const Vec3i& zAxis, const Vec3i& xAxis, const std::shared_ptr<Shape>& shape,
               std::int32_t id);
    // Client: built from a create record, then readCreationData makes the shape definition.
    explicit ChildShape(std::int32_t id);
    ~ChildShape() override;

    NetObjType getNetObjType() const override { return NetObjType::Shape; }
    NetObjTypeId getTypeId() const override;
    void markChanged() override;
    void destroy() override;
    bool isPersistent() const override;
    // Save form: the shape uuid. Network form: its 16-bit id in the shape domain.
    void writeCreationData(BitStream& stream, bool toDatabase) const override;
    // Throws InvalidShapeException when the shape cannot be made (unknown uuid or network id,
    // or a record that ends early); the object must then be dropped.
    void readCreationData(BitStream& stream, bool fromDatabase) override;
    void readDestroyData(BitStream& stream, bool fromDatabase) override;
    void writeUpdateState(BitStream& stream, bool toDatabase, bool withCreate) const override;
    void readUpdateState(BitStream& stream, bool fromDatabase) override;

    const std::shared_ptr<Shape>& getShape() const { return m_shape; }
    std::shared_ptr<NetObj> getParentBody() const { return m_parentBody; }
    const std::shared_ptr<ControllerBase>& getController() const { return m_controller; }
    const Vec3i& getPosition() const { return m_position; }
    const Vec3i& getZAxis() const { return m_zAxis; }
    const Vec3i& getXAxis() const { return m_xAxis; }
    std::uint16_t getWorldId() const { return m_uWorldId; }
    std::int32_t getCurrentIdx() const { return m_currentIdx; }
    bool isBlock() const;

    // Called by the object manager when it adds the shape to a body or removes it.
    void onAttached(const std::shared_ptr<NetObj>& body, std::int32_t index, std::uint16_t worldId);
    void onDetached();

    // The shape's frame in its body: basis columns x, y = z x x, z; origin at the centre of the
    // occupied cells, in world units.
    btTransform getLocalTransform() const;
    // The definition's cell box turned onto this shape's axes. Kept turned while the shape
    // stays put; a definition resized behind the shape's back is turned afresh.
    CellBox getCellBox() const;
    // Turns the definition's cell box again; whoever resizes the definition calls it.
    void refreshCellBox();

    void setController(std::shared_ptr<ControllerBase> controller);
    void destroyController();

    // Joints keyed by the grid position of their attachment; an entry exists only while its
    // list is not empty.
    void addJoint(const Vec3i& position, const std::shared_ptr<NetObj>& joint);
    JointList getJointsAt(const Vec3i& position) const;
    void removeJoint(const std::shared_ptr<NetObj>& joint);
    void detachJoints(const Vec3i& position);
    void detachAllJoints();
    void collectJoints(std::set<std::shared_ptr<NetObj>>& joints, bool skipWhereOtherEnd) const;
    void markJointsChanged();
    void moveJointsTo(const std::shared_ptr<ChildShape>& target);
    std::size_t getJointCount() const { return m_posJointMap.size(); }
    const JointMap& getJointMap() const { return m_posJointMap; }

    // Server only: moves the shape (and the attachments of its joints) by t. A block is
    // normalised afterwards: unrotated, positioned at its minimum corner.
    void transform(const IntTransform& t);

    // Server only, blocks only. Re-creates the parts of this block outside the region
    // [hMin, hMax) as up to six unrotated block pieces appended to `pieces` (x-lower, x-upper,
    // y-lower, y-upper, z-lower, z-upper), hands each the joints in its part, and reports the
    // block's range inside the region. The block itself is left as it is; the caller replaces
    // it by the pieces. Returns the number of pieces.
    std::int32_t removeBlockRegion(const Vec3i& hMin, const Vec3i& hMax, std::list<std::shared_ptr<ChildShape>>& pieces,
                                   Vec3i& inLow, Vec3i& inHigh);

    // The touching child shapes of the same body, kept by the body.
    NeighbourSet m_neighbourSet;

private:
    std::shared_ptr<ChildShape> self() const { return getSelfAs<ChildShape>(); }
    void moveJointEntriesTo(const std::shared_ptr<ChildShape>& piece, int axis, std::int32_t bound, bool below);

    Vec3i m_position;
    Vec3i m_zAxis;
    Vec3i m_xAxis;
    std::shared_ptr<Shape> m_shape;
    // The definition's cell box as last turned, and the result.
    CellBox m_sourceCellBox;
    CellBox m_cellBox;
    std::uint16_t m_uWorldId = kNoWorld;
    std::int32_t m_currentIdx = -1;
    std::shared_ptr<NetObj> m_parentBody;
    std::shared_ptr<ControllerBase> m_controller;
    JointMap m_posJointMap;
};

// The axis byte of a part's update state: high nibble toAxis(zAxis) + 4, low nibble
// toAxis(xAxis) + 4.
std::uint8_t packChildShapeAxes(const Vec3i& zAxis, const Vec3i& xAxis);
// Axes whose nibble is not a valid code are left as they are.
void unpackChildShapeAxes(std::uint8_t axes, Vec3i& zAxis, Vec3i& xAxis);
