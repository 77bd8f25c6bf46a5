#pragma once
// One rigid piece of a creation: the child shapes that move together, their touching relation,
// the body's stored transform, bounds and mass. The common base of the static, dynamic and ghost
// body kinds, which add the physics behaviour.
//
// Invariants: m_shapeVector[i]->getCurrentIdx() == i for every i (indexes are dense), and every
// neighbour set holds current indexes of this body, symmetrically.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include <LinearMath/btTransform.h>

#include "VorlixCommon/Framework/QuaternionMath.h"
#include "VorlixCommon/ObjectModel/Bodies/Aabb.h"
#include "VorlixCommon/ObjectModel/Bodies/FlatHashMap.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBodyLinks.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/NetObj.h"

class BodyPhysicsProxy;
class btCollisionShape;
class PhysicsBase;
// The body's store of occupied grid cells belongs to the terrain subsystem; the registry makes it
// and enters the cells of attached shapes. Bodies only hand the pointer on.
class ShapeGridData;

class RigidBody : public NetObj {
public:
    using ShapePtr = std::shared_ptr<ChildShape>;
    using JointPtr = std::shared_ptr<NetObj>;
    using JointSet = std::set<JointPtr>;
    using BodySet = std::set<std::shared_ptr<RigidBody>>;
    // Called once per body of a creation: the body, and the joint it was reached through (empty
    // for the start body).
    using JointGraphVisitor = void (*)(const std::shared_ptr<RigidBody>& body, const JointPtr& joint, void* context);

    static constexpr std::uint16_t kNoWorld = 0xFFFF;

    ~RigidBody() override;

    NetObjType getNetObjType() const override { return NetObjType::Body; }
    void destroy() override;
    bool isPersistent() const override { return true; }
    std::int32_t getTickStatePriority() const override { return 0; }
    std::int32_t getTickStatePriorityBonus(std::uint64_t) const override { return 0; }
    // Network and save form are the same: the world id as a big-endian uint16.
    void writeCreationData(BitStream& stream, bool toDatabase) const override;
    // A record that ends early leaves the world id as it was (and logs).
    void readCreationData(BitStream& stream, bool fromDatabase) override;
    // Reads nothing; an empty body is destroyed on the server and reported on a client.
    void readUpdateState(BitStream& stream, bool fromDatabase) override;

    virtual bool isStatic() const { return false; }
    virtual bool isDynamic() const { return false; }
    virtual bool isGhost() const { return false; }
    virtual bool isOnLift() const { return false; }
    // Builds a new proxy for the current shapes and stored transform; it is neither added to the
    // world's physics nor does it touch the old proxy. merge asks for the merged simulation compound.
    virtual std::shared_ptr<BodyPhysicsProxy> rebuildPhysics(bool merge) = 0;
    // Server: pulls the simulated pose into the stored transform.
    virtual void updateFromPhysics(bool clearMark) { (void)clearMark; }
    virtual void setTransform(const btTransform& transform) { m_transform = transform; }

    // False (world id unchanged) when fewer than 16 bits remain.
    bool readWorldId(BitStream& stream);

    // ---- Shapes ---------------------------------------------------------------------------------
    void addShape(const ShapePtr& shape);
    void removeShape(const ShapePtr& shape);
    ShapePtr getShape(std::int32_t index) const;
    std::int32_t getShapeCount() const { return static_cast<std::int32_t>(m_shapeVector.size()); }
    const std::vector<ShapePtr>& getShapes() const { return m_shapeVector; }
    std::uint16_t getWorldId() const { return m_uWorldId; }
    float getMass() const { return m_mass; }
    std::shared_ptr<ShapeGridData> getShapeGridData() const { return m_shapeGridData; }
    void setShapeGridData(std::shared_ptr<ShapeGridData> data) { m_shapeGridData = std::move(data); }
    std::int32_t getJointGroupId() const { return m_jointGroupId; }
    void setJointGroupId(std::int32_t id) { m_jointGroupId = id; }
    const btTransform& getStoredTransform() const { return m_transform; }

    // ---- Transforms -----------------------------------------------------------------------------
    // Each falls back to the stored transform while the body has no proxy in its world.
    btTransform getSimulationTransform() const;
    btTransform getWorldTransform() const;
    btTransform getInterpolatedTransform() const;
    // The body's proxy in the physics of its world, or empty.
    std::shared_ptr<BodyPhysicsProxy> getBodyProxy() const;

    // ---- Neighbourhood and bounds ---------------------------------------------------------------
    static bool shapesTouch(const ChildShape& a, const ChildShape& b);
    void linkNeighbours(std::int32_t index);
    // Files a shape of this body again under the cells it covers now (after it moved).
    void reindexShape(const ChildShape& shape);
    // Fills the neighbour set of a shape that is not in this body; the body's sets stay as they are.
    void collectNeighboursOf(ChildShape& shape) const;
    void updateLocalAabb();
    void getLocalAabb(Vec3i& min, Vec3i& max) const;
    void updateWorldAabb(const std::shared_ptr<BodyPhysicsProxy>& proxy);
    Aabb getWorldAabb() const;
    // True when some shape overlaps the box in volume; touching does not count.
    bool overlapsBox(const Vec3i& size, const Vec3i& position) const;
    static JointSet findTouchingJoints(const ShapePtr& shape, const std::shared_ptr<RigidBody>& body, bool allBodies);

    // ---- Joint graph ----------------------------------------------------------------------------
    static void visitJointGraph(JointGraphVisitor visitor, void* context, const std::shared_ptr<RigidBody>& start);
    void getCreationBodies(BodySet& bodies) const;
    // With skipBSide, a joint is taken only from the shape that is its child shape A.
    void collectJoints(JointSet& joints, bool skipBSide) const;

    // ---- Split ----------------------------------------------------------------------------------
    std::int32_t computeShapeGroups();
    const std::map<std::int32_t, std::set<std::int32_t>>& getShapeGroups() const { return m_shapeGroups; }
    bool detachLastShapeGroup(std::list<ShapePtr>& removed);

    // ---- Block merging (server) -----------------------------------------------------------------
    bool mergeAdjacentBlocks(std::list<ShapePtr>& removed, const ShapePtr& shape);
    std::int32_t findMergeableBlock(Vec3i& size, Vec3i& position, const ShapePtr& shape) const;

    // ---- Welding (server) -----------------------------------------------------------------------
    struct WeldContact {
        CellBox firstBox;
        CellBox secondBox;
        Vec3i firstPosition;
        Vec3i secondPosition;
        btTransform bodyTransform = btTransform::getIdentity();
        bool jointContact = false;
        std::shared_ptr<RigidBody> body;
    };
    static bool canWeld(const IntTransform& t, const BodySet& creationB, const BodySet& creationA, const JointPtr& joint,
                        std::vector<WeldContact>& contacts);
    static bool weldCreation(const ShapePtr& shapeA, const IntTransform& t, const ShapePtr& shapeB, const JointPtr& joint);
    // Last index first, through the registry's detach and attach (grid store updated).
    static void moveAllShapes(const std::shared_ptr<RigidBody>& from, const std::shared_ptr<RigidBody>& to);

    // ---- Placement search -----------------------------------------------------------------------
    // Flag: the aimed cell may not hold joints.
    static constexpr std::int32_t kPlaceNotOnJoints = 0x10;
    static bool canPlaceShape(const std::shared_ptr<RigidBody>& body, const ChildShape& shape, const Vec3i& aimedCell,
                              std::int32_t flags, std::int32_t faceAxis, const ShapePtr& target, const JointPtr& joint);
    static bool findNearestPlacement(const Vec3i& wanted, const Vec3i& zAxis, const Vec3i& xAxis,
                                     const std::shared_ptr<Shape>& shape, const ShapePtr& target,
                                     const std::shared_ptr<RigidBody>& body, const JointPtr& joint, const Vec3i& aimedCell,
                                     std::int32_t flags, std::int32_t faceAxis, Vec3i& position);

protected:
    // Client copies: world id and the rest come from the replication record.
    explicit RigidBody(std::int32_t id);
    // Server: made by the registry in a world at a transform.
    RigidBody(std::int32_t id, std::uint16_t worldId, const btTransform& transform);

    // The proxy of a kind's rebuild starts from these: one raycast-compound child and one
    // collision record per shape, at bodyToCompound times the shape's local transform.
    void addShapesToProxy(BodyPhysicsProxy& proxy, const btTransform& bodyToCompound) const;
    // merge: merged boxes over the body's cell bounds; otherwise the raycast compound's children.
    void finishSimulationCompound(BodyPhysicsProxy& proxy, bool merge);
    // The proxy of a body that the simulation does not move: shapes in the body frame, mass 0,
    // friction 3.1, no restitution. The kind sets its collision flags.
    std::shared_ptr<BodyPhysicsProxy> buildFixedProxy(bool merge);

    std::uint16_t m_uWorldId = kNoWorld;
    btTransform m_transform = btTransform::getIdentity();
    float m_mass = 0.0f;
    std::map<std::int32_t, std::set<std::int32_t>> m_shapeGroups;
    std::vector<ShapePtr> m_shapeVector;
    std::shared_ptr<ShapeGridData> m_shapeGridData;
    Vec3i m_localAabbMin;
    Vec3i m_localAabbMax;
    btVector3 m_worldAabbMin{0, 0, 0};
    btVector3 m_worldAabbMax{0, 0, 0};
    std::int32_t m_jointGroupId = 0;

private:
    // Shapes are filed by the cells they cover, so the neighbours of a shape are found by looking
    // at the cells just outside its faces. Shapes too large to file cell by cell are kept apart
    // and tested against every newcomer.
    static constexpr std::int64_t kMaxIndexedCells = 4096;
    struct IndexedExtent {
        Vec3i low;
        Vec3i high;
        bool large = false;
    };
    // Both take the shape at that index of m_shapeVector.
    void indexShape(std::int32_t index);
    void unindexShape(std::int32_t index);
    // Calls visit(candidate) for every shape of the body that may touch the box [low, high).
    template <typename Visit>
    void forEachCandidateNear(const Vec3i& low, const Vec3i& high, Visit&& visit) const;
    void collectTouching(const ChildShape& shape, NeighbourSet& touching) const;

    void eraseShapeAt(std::int32_t index);
    // Labels every shape with its group (1, 2, ... numbered in the order of their lowest shape
    // index) and returns the number of groups.
    std::int32_t labelShapeGroups(std::vector<std::int32_t>& labels) const;

    FlatHashMap<Vec3i, const ChildShape*> m_cellShapes;
    // The extent each shape was filed under, by shape index like m_shapeVector: a shape that has
    // moved is taken out of the cells it covered before.
    std::vector<IndexedExtent> m_indexedExtents;
    std::set<const ChildShape*> m_largeShapes;
    // After a split pass: how many groups the shapes left behind form, 0 when unknown. A whole
    // group leaving does not change how the others connect, so the pass that ends a split need
    // not walk the body again; any other change of the shapes makes the count unknown.
    std::int32_t m_groupsAfterSplit = 0;
};

// The registry's detach and attach (ChildShapeLinks) when it is installed, else the body's own
// removeShape and addShape. updateStore: the registry updates the body's grid store.
void detachShapeThroughRegistry(const std::shared_ptr<ChildShape>& shape, const std::shared_ptr<RigidBody>& body,
                                bool updateStore);
void attachShapeThroughRegistry(const std::shared_ptr<ChildShape>& shape, const std::shared_ptr<RigidBody>& body,
                                bool updateStore);
// The shape's Bullet shape: made when missing, re-made when dirty.
btCollisionShape* acquireCollisionShape(Shape& shape);
