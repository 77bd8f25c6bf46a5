#pragma once
// The physics proxy of one body: its rigid body, its two query objects, the raycast compound
// (one child per child shape, in shape-vector order) and the simulation compound of merged
// boxes and cylinders; the transforms it gives out between ticks and while a network
// correction is blended in.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "VorlixCommon/Physics/ChildShapePhysicsSource.h"
#include "VorlixCommon/Physics/PhysicsProxy.h"

// One child shape as the merging pass sees it. Cell boxes are in the body's cells: from
// m_cellMin (included) to m_cellMin + m_cellSize (excluded) on each axis.
struct ChildShapeRecord {
    std::shared_ptr<ChildShapePhysicsSource> m_childShape;
    CollisionShapeType m_kind = CollisionShapeType::Box;
    std::string m_materialName;
    Vec3i m_cellMin;
    Vec3i m_cellSize{1, 1, 1};
    btTransform m_transform = btTransform::getIdentity();
    std::int32_t m_axis = 0;  // cylinders: body axis along the cylinder, 0 x, 1 y, 2 z
    ChildShapeCollision m_collision;
};

// The transform a query object's broadphase box was last made from.
struct QueryBoxSource {
    // True, and the transform taken, when the object stands elsewhere (or was never boxed here).
    bool moved(const btCollisionObject& object)
    {
        const btTransform& now = object.getWorldTransform();
        if (m_valid && now == m_transform) return false;
        m_transform = now;
        m_valid = true;
        return true;
    }
    btTransform m_transform = btTransform::getIdentity();
    bool m_valid = false;
};

// A new empty compound shape with its bounding-volume tree, counted in both allocation
// counters. Whoever deletes it lowers the live counter.
btCompoundShape* createCompoundShape();

class PhysicsBase;

class BodyPhysicsProxy : public PhysicsProxy {
public:
    BodyPhysicsProxy(std::int32_t bodyId, std::int32_t jointGroup, std::uint16_t worldId);
    ~BodyPhysicsProxy() override;

    PhysicsProxyType getProxyType() const override { return PhysicsProxyType::Body; }

    // Live simulation transform of the body frame.
    btTransform getWorldTransform() const;
    // The body frame at the last simulated tick.
    btTransform getTickWorldTransform() const;
    // The simulated body's own frame (its origin the centre of mass) at the last simulated tick;
    // unlike the live transform it never changes while a world steps.
    btTransform getTickCentreTransform() const;
    // What the current frame shows: the blended transform while a correction blends in.
    btTransform getInterpolatedWorldTransform() const;

    // Index in the body's shape vector of the child shape touching a 0.125 sphere at a world
    // position, or -1.
    std::int32_t findShapeIndexAt(const btVector3& position) const;

    // Frozen, the body sleeps where it was put (a received state puts it there first): the
    // per-tick passes look at it again.
    void setFrozen(bool frozen);
    // The one call for whoever changes the body from outside a step in any way (places it, sets
    // its velocity, pushes it, wakes it, changes its shape, flags or mass), asleep or awake: the
    // world's steps look at it again if it was resting, and the interpolation pass and the pull
    // take it for moved though it sleeps. A write without it leaves the body shown, pulled and
    // simulated as it was.
    void noteWritten();

    // Adds the record of one child shape (and a hull's shape to the simulation compound).
    void buildCollisionShape(const std::shared_ptr<ChildShapePhysicsSource>& child, const btTransform& bodyToCompound);
    // Merges the records into boxes and cylinders of the simulation compound; once per proxy.
    void updateChildShapes(const Vec3i& boundsMin, const Vec3i& boundsMax);

    // Once per frame, in the synchronized update.
    void updateTransforms(std::uint32_t tick, std::uint32_t ticksThisFrame, float sinceLastTick, float frameDelta);
    // True while the body sleeps, blends nothing in and stands as it stood at an update with a
    // tick: updateTransforms would write its query objects exactly as they are.
    bool restsAsUpdated() const;
    // As restsAsUpdated for a dynamic body, read from its sleep alone: a dynamic body that sleeps
    // is moved only by a step that wakes it or by whoever places it, and each of those ends the
    // rest (setFrozen, beginCorrection, noteWritten, a new proxy). It reads the proxy and
    // the body's activation state, not the transforms and velocities of every sleeping body.
    bool sleepsAsUpdated() const;
    // Starts (or restarts) the blend towards a correction for `tick`; call before the corrected
    // state is written into the rigid body.
    void beginCorrection(std::uint32_t tick);

    std::int32_t m_bodyId = 0;
    std::int32_t m_jointGroup = 0;
    std::uint32_t m_worldId = 0;
    std::int32_t m_builtRevision = 0;
    btCompoundShape* m_pRaycastCompound = nullptr;
    btCompoundShape* m_pSimulationCompound = nullptr;
    btTransform m_localOffset = btTransform::getIdentity();
    bool m_isDynamic = false;
    bool m_isKinematic = false;
    bool m_isFrozen = false;
    // The physics the proxy is added to (set and cleared by it): told when the body is placed.
    PhysicsBase* m_owner = nullptr;
    // The physics whose list of bodies the interpolation pass or the pull must look at holds the
    // proxy, or null.
    PhysicsBase* m_listedUnshown = nullptr;
    PhysicsBase* m_listedUnpulled = nullptr;
    PhysicsBase* m_listedFixed = nullptr;
    // The server's last pull into the body found it asleep; cleared by anything that places it.
    bool m_pulledAsleep = false;
    // The last update with a tick found the body asleep with nothing to blend, and nothing has
    // placed it since.
    bool m_restingShown = false;
    std::int32_t m_probeTests = 0;
    std::int32_t m_coverageTests = 0;
    std::vector<ChildShapeRecord> m_shapeRecords;
    Vec3i m_aabbMin;
    Vec3i m_aabbMax;
    btTransform m_correctionTransform = btTransform::getIdentity();
    btTransform m_blendedTransform = btTransform::getIdentity();
    float m_blendTimeLeft = 0.0f;
    std::uint32_t m_blendTick = 0;
    float m_blendFactor = 0.0f;
    btVector3 m_tickLinearVelocity{0, 0, 0};
    btVector3 m_tickAngularVelocity{0, 0, 0};
    QueryBoxSource m_tickBoxFrom;
    QueryBoxSource m_interpolatedBoxFrom;

private:
    struct GroupKey {
        float number = 0.0f;
        Vec3i bucket;
        std::string name;
        CollisionShapeType kind = CollisionShapeType::Box;
        bool operator<(const GroupKey& o) const
        {
            return std::tie(kind, name, bucket, number) < std::tie(o.kind, o.name, o.bucket, o.number);
        }
    };
    using Group = std::vector<std::size_t>;

    bool emitChild(std::size_t index, const Group& group, Group& emitted);
    void growRecord(int axis, std::size_t index, const Group& group, btVector3& offset);
    bool isCovered(const Group& records, const Vec3i& boxMin, const Vec3i& boxSize);

    // The rigid body's state at the last update that found it asleep with nothing to blend; the
    // query objects were written from it.
    struct RestingState {
        btTransform world = btTransform::getIdentity();
        btTransform interpolation = btTransform::getIdentity();
        btVector3 linearVelocity{0, 0, 0};
        btVector3 angularVelocity{0, 0, 0};
        bool valid = false;
    };
    RestingState m_resting;

    // Merged children of the simulation compound that this proxy releases.
    std::vector<btBoxShape*> m_sharedBoxes;
    std::vector<btCollisionShape*> m_ownedCylinders;
};

// BodyPhysicsProxy::noteWritten for code that holds only a body. Bodies without a proxy never
// rest and are in no pass's list: for them it does nothing.
void noteBodyWritten(const btCollisionObject* object);
