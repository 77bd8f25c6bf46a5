/*
 * Builds a body's compound collision shape from its children and keeps the transforms that queries
 * read in step with its Bullet body. buildCollisionShape records each child; updateChildShapes
 * then merges neighbouring boxes and cylinders into fewer, larger ones. For each frame
 * updateTransforms copies the body's state to the tick query object and carries the interpolated
 * one forward between ticks. beginCorrection starts a blend that fades from the old path to the
 * corrected one. noteWritten belongs with changes made from outside, as it withdraws the mark that
 * a sleeping body is already up to date.
 */
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"

#include <LinearMath/btTransformUtil.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Physics/MyDiscreteDynamicsWorld.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsQueries.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"

namespace {

constexpr float kBlendSeconds = 0.3f;

btTransform integrate(const btTransform& from, const btVector3& linear, const btVector3& angular, float dt)
{
    btTransform out;
    btTransformUtil::integrateTransform(from, linear, angular, dt, out);
    return out;
}

// Rotation slerped from a to b by t, origin lerped the same way.
btTransform blend(const btTransform& a, const btTransform& b, float t)
{
    btTransform out;
    out.setRotation(a.getRotation().slerp(b.getRotation(), t));
    out.setOrigin(a.getOrigin() + (b.getOrigin() - a.getOrigin()) * t);
    return out;
}

void deleteCountedShape(btCollisionShape* shape)
{
    if (!shape) return;
    delete shape;
    countDeallocation();
}

}  // namespace

btCompoundShape* createCompoundShape()
{
    countAllocation();
    return new btCompoundShape(true, 0);
}

BodyPhysicsProxy::BodyPhysicsProxy(std::int32_t bodyId, std::int32_t jointGroup, std::uint16_t worldId)
    : m_bodyId(bodyId), m_jointGroup(jointGroup), m_worldId(worldId)
{
    m_pRaycastCompound = createCompoundShape();
    m_pSimulationCompound = createCompoundShape();
}

BodyPhysicsProxy::~BodyPhysicsProxy()
{
    // A btCompoundShape does not own its children, so they are let go separately: shared boxes are
    // released once per acquire in emitChild, and the cylinders are deleted. Hulls came with the
    // child's collision data and are not deleted here.
    deleteCountedShape(m_pRaycastCompound);
    deleteCountedShape(m_pSimulationCompound);
    for (btBoxShape* box : m_sharedBoxes) releaseSharedBoxShape(box);
    for (btCollisionShape* cylinder : m_ownedCylinders) delete cylinder;
    m_shapeRecords.clear();
}

// Without a body the local offset alone is the answer; the tick and interpolated variants below do
// the same.
btTransform BodyPhysicsProxy::getWorldTransform() const
{
    if (!getRigidBody()) return m_localOffset;
    return getRigidBody()->getWorldTransform() * m_localOffset;
}

btTransform BodyPhysicsProxy::getTickWorldTransform() const
{
    if (!getTickQueryObject()) return m_localOffset;
    return getTickQueryObject()->getWorldTransform() * m_localOffset;
}

btTransform BodyPhysicsProxy::getTickCentreTransform() const
{
    return getTickQueryObject() ? getTickQueryObject()->getWorldTransform() : btTransform::getIdentity();
}

// While a correction is blending, the blended transform takes precedence over the query object,
// which holds the unblended one.
btTransform BodyPhysicsProxy::getInterpolatedWorldTransform() const
{
    if (m_blendFactor > 0.0f) return m_blendedTransform * m_localOffset;
    if (!getInterpolatedQueryObject()) return m_localOffset;
    return getInterpolatedQueryObject()->getWorldTransform() * m_localOffset;
}

// Tests a small sphere around the point against the tick query object, not the interpolated one.
// -1 means no hit, no query object or no physics world.
std::int32_t BodyPhysicsProxy::findShapeIndexAt(const btVector3& position) const
{
    VORLIX_ASSERT(getTickQueryObject());
    if (!getTickQueryObject()) return -1;
    std::shared_ptr<PhysicsBase> physics = getWorldPhysics(static_cast<std::uint16_t>(m_worldId));
    if (!physics) {
        // A body whose world is gone (or was never known) has nothing to test against.
        LOG_ERROR("No physics for world ", m_worldId, " of body ", m_bodyId);
        return -1;
    }
    btSphereShape sphere(0.125f);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), position));
    VirtualContact contact;
    physics->contactPairTest(&probe, getTickQueryObject(), contact);
    if (!contact.hit) return -1;
    // The pair can be reported in either order, so the index is taken from the side that is not
    // the probe.
    return contact.shape0 == &sphere ? contact.index1 : contact.index0;
}

// The flag is kept even without a rigid body. With one, zero factors stop forces and impulses from
// changing its velocity.
void BodyPhysicsProxy::setFrozen(bool frozen)
{
    m_isFrozen = frozen;
    noteWritten();
    btRigidBody* body = getRigidBody();
    if (!body) return;
    if (frozen) {
        body->setActivationState(ISLAND_SLEEPING);  // kept for disable-deactivation/simulation
        body->setLinearFactor(btVector3(0, 0, 0));
        body->setAngularFactor(btVector3(0, 0, 0));
    } else {
        body->activate(false);
        body->setLinearFactor(btVector3(1, 1, 1));
        body->setAngularFactor(btVector3(1, 1, 1));
    }
}

// Call this for each child before updateChildShapes. Boxes and cylinders are only recorded, to be
// merged there; a hull goes into the simulation compound at once. A child that is null or has no
// collision adds nothing.
void BodyPhysicsProxy::buildCollisionShape(const std::shared_ptr<ChildShapePhysicsSource>& child, const btTransform& bodyToCompound)
{
    ChildShapeRecord record;
    if (!child || !child->getCollision(record.m_collision)) return;
    record.m_childShape = child;
    record.m_materialName = child->getPhysicsMaterialName();
    record.m_kind = record.m_collision.kind;

    const btTransform childToCompound = bodyToCompound * child->getLocalTransform();
    const btMatrix3x3 rotation = child->getRotation();
    const Vec3i position = child->getGridPosition();
    const Vec3i size = child->getRotatedCellSize();
    // A rotated size can be negative on an axis. Position 5 with size -3 gives a minimum of 2 and
    // a size of 3, the cells 2 to 4.
    const Vec3i boxMin = size.addNegativeParts(position);
    const Vec3i boxSize = size.addPositiveParts(position) - boxMin;

    switch (record.m_kind) {
    case CollisionShapeType::Box:
        record.m_cellMin = boxMin;
        record.m_cellSize = boxSize;
        // The child's own rotation is taken out: merged boxes are axis-aligned in the body.
        record.m_transform = btTransform(childToCompound.getBasis() * rotation.inverse(), childToCompound.getOrigin());
        break;
    case CollisionShapeType::Cylinder: {
        const int ownAxis = record.m_collision.cylinderAxis;
        const btVector3 unit = ownAxis == 0 ? btVector3(1, 0, 0) : (ownAxis == 1 ? btVector3(0, 1, 0) : btVector3(0, 0, 1));
        // The cylinder's own axis is turned into the body, and the component of greatest magnitude
        // names the body axis: (0, 0, -1) gives 2.
        const btVector3 along = rotation * unit;
        const float ax = std::fabs(along.x()), ay = std::fabs(along.y()), az = std::fabs(along.z());
        if (ax < ay) {
            record.m_axis = ay < az ? 2 : 1;
        } else {
            record.m_axis = ax < az ? 2 : 0;
        }
        record.m_cellMin = boxMin;
        record.m_cellSize = Vec3i(1, 1, 1);
        record.m_cellSize[record.m_axis] = boxSize[record.m_axis];
        record.m_transform = btTransform(childToCompound.getBasis() * rotation.inverse(), childToCompound.getOrigin());
        break;
    }
    case CollisionShapeType::Hull:
        record.m_cellMin = position;
        record.m_cellSize = record.m_collision.cellSize;
        record.m_transform = childToCompound;
        if (btCollisionShape* hull = record.m_collision.hullShape) {
            m_pSimulationCompound->addChildShape(record.m_transform, hull);
        } else {
            VORLIX_ASSERT(record.m_collision.hullShape);
        }
        break;
    default:
        ::assertFailed("0 && \"Unknown collision shape type\"", __FILE__, __LINE__);
        return;
    }
    m_shapeRecords.push_back(std::move(record));
}

// Turns the recorded boxes and cylinders into shapes of the simulation compound. It grows the
// records in place and adds to the compound, so it runs once, after the last buildCollisionShape.
// boundsMax is exclusive.
void BodyPhysicsProxy::updateChildShapes(const Vec3i& boundsMin, const Vec3i& boundsMax)
{
    // Records grow only toward higher cells, so the lowest must come first. The groups below hold
    // indices into m_shapeRecords, which a later sort would spoil.
    std::sort(m_shapeRecords.begin(), m_shapeRecords.end(),
              [](const ChildShapeRecord& a, const ChildShapeRecord& b) { return a.m_cellMin < b.m_cellMin; });
    m_probeTests = 0;
    m_coverageTests = 0;
    m_aabbMin = boundsMin;
    m_aabbMax = boundsMax;

    Vec3i bucketSize;
    for (int a = 0; a < 3; ++a) {
        const std::int64_t size = std::int64_t(boundsMax[a]) - boundsMin[a];
        // Keeps the bucket size under 32 cells: a length of 31 stays 31, and 100 gives 100 / 4 =
        // 25.
        bucketSize[a] = clampToInt32(size / (size / 32 + 1));
    }
    // A side of length 0 would make the bucket size 0 and divide by it below; in that case no box
    // or cylinder is emitted.
    const bool groupable = std::min({bucketSize.x, bucketSize.y, bucketSize.z}) > 0;

    std::map<GroupKey, Group> groups;
    for (std::size_t i = 0; i < m_shapeRecords.size() && groupable; ++i) {
        const ChildShapeRecord& record = m_shapeRecords[i];
        GroupKey key;
        key.kind = record.m_kind;
        if (record.m_kind == CollisionShapeType::Cylinder) {
            // Cylinders can merge only with the same axis and radius: axis 2 with radius 3 has the
            // key 2003.
            key.number = static_cast<float>(record.m_axis) * 1000.0f + record.m_collision.cylinderRadius;
        }
        for (int a = 0; a < 3; ++a) key.bucket[a] = clampToInt32((std::int64_t(record.m_cellMin[a]) - boundsMin[a]) / bucketSize[a]);
        groups[key].push_back(i);
    }

    for (const auto& [key, group] : groups) {
        Group emitted;
        for (std::size_t index : group) emitChild(index, group, emitted);
    }
}

// Returns false when earlier shapes already cover the child or no shape could be made. Four
// single-cell boxes forming a 2 x 2 square in one group end as one box: the first grows by one in
// x, then in y, and the other three are found covered.
bool BodyPhysicsProxy::emitChild(std::size_t index, const Group& group, Group& emitted)
{
    ChildShapeRecord& record = m_shapeRecords[index];
    if (isCovered(emitted, record.m_cellMin, record.m_cellSize)) return false;
    btVector3 offset(0, 0, 0);
    switch (record.m_kind) {
    case CollisionShapeType::Box: {
        // Each axis is tested with the size already reached on the ones before, so growth in y
        // takes whole rows.
        growRecord(0, index, group, offset);
        growRecord(1, index, group, offset);
        growRecord(2, index, group, offset);
        btBoxShape* box = acquireSharedBoxShape(record.m_cellSize);
        if (!box) return false;
        m_sharedBoxes.push_back(box);
        record.m_transform.setOrigin(record.m_transform.getOrigin() + record.m_transform.getBasis() * offset);
        m_pSimulationCompound->addChildShape(record.m_transform, box);
        // Listed only once the shape is in the compound, or later children would be dropped as
        // covered by a shape that is not there.
        emitted.push_back(index);
        return true;
    }
    case CollisionShapeType::Cylinder: {
        growRecord(record.m_axis, index, group, offset);
        const ChildShapeCollision& definition = record.m_collision;
        if (!definition.isCylinder) return false;
        btCollisionShape* cylinder = createCylinderCollisionShape(
            record.m_axis, definition.cylinderRadius, static_cast<float>(record.m_cellSize[record.m_axis]) * 0.5f, definition.cylinderMargin);
        if (!cylinder) return false;
        m_ownedCylinders.push_back(cylinder);
        record.m_transform.setOrigin(record.m_transform.getOrigin() + record.m_transform.getBasis() * offset);
        m_pSimulationCompound->addChildShape(record.m_transform, cylinder);
        emitted.push_back(index);
        return true;
    }
    case CollisionShapeType::Hull:
        return true;  // added unmerged by buildCollisionShape
    default:
        ::assertFailed("0 && \"Unknown collision shape type\"", __FILE__, __LINE__);
        return false;
    }
}

// Extends the record along one axis as far as the group covers the strip beyond it. Steps widen
// while strips succeed and halve after a failure. With room for 10 and 7 covered cells the steps
// are 1, 4, 5 (fails), 2, 1 (fails), a growth of 7. Only cells the group already covers are taken
// in, so the covered space stays the same.
void BodyPhysicsProxy::growRecord(int axis, std::size_t index, const Group& group, btVector3& offset)
{
    ChildShapeRecord& record = m_shapeRecords[index];
    std::int32_t remaining = clampToInt32(std::int64_t(m_aabbMax[axis]) - record.m_cellSize[axis] - record.m_cellMin[axis]);
    if (remaining <= 0) return;
    std::int32_t step = 1;
    std::int32_t state = 0;
    while (remaining > 0) {
        Vec3i probeMin = record.m_cellMin;
        probeMin[axis] = Vec3i::add(record.m_cellMin[axis], record.m_cellSize[axis]);
        Vec3i probeSize = record.m_cellSize;
        probeSize[axis] = step;
        ++m_probeTests;
        if (isCovered(group, probeMin, probeSize)) {
            record.m_cellSize[axis] += step;
            remaining -= step;
            offset[axis] += static_cast<float>(step) * 0.125f;  // half of `step` cells of 0.25
            const std::int32_t half = (remaining + 1) / 2;
            if (state == 0) {
                step = std::min(half, 4);
                state = 1;
            } else if (state == 1) {
                step = remaining;
                state = 2;
            } else {
                step = half;
                ++state;
            }
        } else {
            // The failed strip lacks at least one layer, so at most step - 1 more can fit. A
            // failure at step 1 leaves 0 and ends the loop.
            remaining = step - 1;
            step = step / 2;
            state = -1;
        }
    }
}

// Tells whether the records together fill the box, even if none does alone. An empty list or a
// side of 0 or less gives false.
bool BodyPhysicsProxy::isCovered(const Group& records, const Vec3i& boxMin, const Vec3i& boxSize)
{
    if (records.empty()) return false;
    if (boxSize.x <= 0 || boxSize.y <= 0 || boxSize.z <= 0) return false;
    const Vec3i boxMax = boxMin + boxSize;
    const auto overlap = [&](const ChildShapeRecord& other, Vec3i& lo, Vec3i& hi) {
        lo = Vec3i::max(boxMin, other.m_cellMin);
        hi = Vec3i::min(boxMax, other.m_cellMin + other.m_cellSize);
        return lo.x < hi.x && lo.y < hi.y && lo.z < hi.z;
    };
    // Boxes the records cannot fill whatever their layout are refused before any cell is marked.
    const std::int64_t volume = (boxMax - boxMin).volume();
    // Cells may be counted twice here, so reaching the volume proves nothing yet: two records on
    // the same cell of a two-cell box add up to 2 and still leave one open.
    std::int64_t reachable = 0;
    for (std::size_t j : records) {
        Vec3i lo, hi;
        if (overlap(m_shapeRecords[j], lo, hi)) reachable += (hi - lo).volume();
        if (reachable >= volume) break;
    }
    if (reachable < volume) {
        m_coverageTests += static_cast<std::int32_t>(records.size());
        return false;
    }
    const Vec3i size = boxMax - boxMin;
    std::vector<bool> covered(static_cast<std::size_t>(volume), false);
    std::int64_t left = volume;
    for (std::size_t j : records) {
        ++m_coverageTests;
        const ChildShapeRecord& other = m_shapeRecords[j];
        Vec3i lo, hi;
        if (!overlap(other, lo, hi)) continue;
        for (std::int32_t x = lo.x; x < hi.x; ++x) {
            for (std::int32_t y = lo.y; y < hi.y; ++y) {
                for (std::int32_t z = lo.z; z < hi.z; ++z) {
                    // Cells are numbered with z running fastest: in a 2 x 3 x 4 box the cell (1,
                    // 2, 3) is (1 * 3 + 2) * 4 + 3 = 23, the last.
                    const std::size_t cell = (static_cast<std::size_t>(x - boxMin.x) * std::size_t(size.y) + std::size_t(y - boxMin.y)) *
                                                 std::size_t(size.z) +
                                             std::size_t(z - boxMin.z);
                    if (!covered[cell]) {
                        covered[cell] = true;
                        --left;
                    }
                }
            }
        }
        if (left <= 0) return true;
    }
    return false;
}

// Withdraws the marks of an up-to-date sleeping body, then tells the owner and its world. The
// marks go even when there is no owner.
void BodyPhysicsProxy::noteWritten()
{
    m_pulledAsleep = false;
    m_restingShown = false;
    if (!m_owner) return;
    m_owner->listUnsettled(*this);
    if (MyDiscreteDynamicsWorld* world = m_owner->getDynamicsWorld()) world->noteWritten(getRigidBody());
}

// The quick test: it relies on m_restingShown, which noteWritten clears, whereas restsAsUpdated
// compares the stored state itself.
bool BodyPhysicsProxy::sleepsAsUpdated() const
{
    const btRigidBody* body = getRigidBody();
    return m_restingShown && body && !body->isActive();
}

bool BodyPhysicsProxy::restsAsUpdated() const
{
    if (!m_resting.valid || m_blendTick != 0 || m_blendFactor > 0.0f) return false;
    const btRigidBody* body = getRigidBody();
    // Anything that places a sleeping body (a received state, a lift) writes these fields.
    return body && !body->isActive() && body->getWorldTransform() == m_resting.world &&
           body->getInterpolationWorldTransform() == m_resting.interpolation &&
           body->getLinearVelocity() == m_resting.linearVelocity && body->getAngularVelocity() == m_resting.angularVelocity;
}

// Brings the query objects and the blend up to date for one frame. The resting state is dropped
// first and stored anew only for a sleeping, unblended body in a frame with a tick, as the tick
// query object is written only in such frames.
void BodyPhysicsProxy::updateTransforms(std::uint32_t tick, std::uint32_t ticksThisFrame, float sinceLastTick, float frameDelta)
{
    btRigidBody* body = getRigidBody();
    m_resting.valid = false;
    m_restingShown = false;
    if (!body) return;
    // What follows writes the query objects from these alone while the body sleeps unblended.
    if (ticksThisFrame != 0 && !body->isActive() && m_blendTick == 0 && m_blendFactor <= 0.0f) {
        m_resting.world = body->getWorldTransform();
        m_resting.interpolation = body->getInterpolationWorldTransform();
        m_resting.linearVelocity = body->getLinearVelocity();
        m_resting.angularVelocity = body->getAngularVelocity();
        m_resting.valid = true;
        m_restingShown = true;
    }
    if (ticksThisFrame != 0) {
        if (getTickQueryObject()) getTickQueryObject()->setWorldTransform(body->getWorldTransform());
        m_tickLinearVelocity = body->getLinearVelocity();
        m_tickAngularVelocity = body->getAngularVelocity();
    }
    // A blend tick of 0 means no blend is running. With 0.3 s left and a frame of 0.1 s, 0.2 s
    // remain and the factor becomes 0.67.
    if (m_blendTick != 0) {
        if (m_blendTimeLeft > frameDelta) {
            m_blendTimeLeft -= frameDelta;
        } else {
            m_blendTimeLeft = 0.0f;
            m_blendTick = 0;
        }
        m_blendFactor = m_blendTimeLeft / kBlendSeconds;
    }
    if (!getInterpolatedQueryObject()) return;
    if (!m_isDynamic && !m_isKinematic) {
        getInterpolatedQueryObject()->setWorldTransform(body->getWorldTransform());
        return;
    }
    // A sleeping body stands where it came to rest: nothing to carry forward between ticks.
    if (!body->isActive() && m_blendFactor <= 0.0f) {
        getInterpolatedQueryObject()->setWorldTransform(body->getInterpolationWorldTransform());
        return;
    }
    // Time to carry the interpolation state forward: sinceLastTick for one tick in the frame, one
    // tick more for two, and one tick less, possibly negative, for none.
    const float t = (static_cast<float>(ticksThisFrame) * kPhysicsTickSeconds + sinceLastTick) - kPhysicsTickSeconds;
    const btTransform shown = integrate(body->getInterpolationWorldTransform(), body->getInterpolationLinearVelocity(),
                                        body->getInterpolationAngularVelocity(), t);
    getInterpolatedQueryObject()->setWorldTransform(shown);
    if (m_blendFactor > 0.0f) {
        // Ticks since the old path was last brought forward. A correction stamped after this
        // frame's first tick waits for the next frame: the old path never runs backwards, and a
        // stamp from another tick count cannot wind it forward by billions of ticks.
        const auto d = static_cast<std::int32_t>(tick - m_blendTick - ticksThisFrame);
        // With tick 100, blend tick 95 and 2 ticks this frame, d is 3 and the old path then stands
        // at tick 98. The rest of the way is covered by t below.
        if (d > 0) {
            m_correctionTransform = integrate(m_correctionTransform, body->getLinearVelocity(), body->getAngularVelocity(),
                                              static_cast<float>(d) * kPhysicsTickSeconds);
            m_blendTick = tick - ticksThisFrame;
        }
        const btTransform oldPath = integrate(m_correctionTransform, body->getInterpolationLinearVelocity(),
                                              body->getInterpolationAngularVelocity(), t);
        m_blendedTransform = blend(shown, oldPath, m_blendFactor);
    }
}

// Takes the body's state at the call as the old path, so it must run before the corrected state is
// written. The tick must not be 0, which stands for no blend.
void BodyPhysicsProxy::beginCorrection(std::uint32_t tick)
{
    btRigidBody* body = getRigidBody();
    if (!body) return;
    noteWritten();
    const btTransform ahead = integrate(body->getWorldTransform(), body->getLinearVelocity(), body->getAngularVelocity(), 0.1f);
    // Weight of the running blend's carried path. Kept as the established rule: the blend factor
    // less the frame time.
    const float carried = m_blendFactor - static_cast<float>(g_physicsTickState.frameDeltaTime);
    // A blend still running is not cut off: with a factor of 0.5 and a frame of 0.02 s, the new
    // path is 48 percent the running one and 52 percent the body's present one.
    if (m_blendTick != 0 && carried > 0.0f) {
        const auto d = static_cast<std::int32_t>(tick - m_blendTick);
        const btTransform running = d <= 0 ? m_correctionTransform
                                           : integrate(m_correctionTransform, body->getLinearVelocity(), body->getAngularVelocity(),
                                                       static_cast<float>(d) * kPhysicsTickSeconds);
        m_correctionTransform = blend(ahead, running, carried);
    } else {
        m_correctionTransform = ahead;
    }
    m_blendTimeLeft = kBlendSeconds;
    m_blendTick = tick;
}

// For callers that hold only the Bullet object. The type is checked before the cast; an object
// without a proxy or with another kind is ignored.
void noteBodyWritten(const btCollisionObject* object)
{
    PhysicsProxy* proxy = PhysicsProxy::fromObject(object);
    if (proxy && proxy->getProxyType() == PhysicsProxyType::Body) static_cast<BodyPhysicsProxy*>(proxy)->noteWritten();
}
