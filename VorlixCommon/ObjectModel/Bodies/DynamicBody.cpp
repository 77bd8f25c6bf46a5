/*
 * Carries a moving body's state from the server's simulation to a client's copy, and builds the
 * rigid body behind it. writeTickState packs pose, velocities and a flags byte; readTickState
 * checks them and pushes them into the history, from which applyTickState takes the record of one
 * exact tick. Update states supply the revision that a tick state must match before it is applied.
 * Poses exist in two frames: m_transform is the body frame, while the rigid body uses its
 * centre-of-mass frame, and rebuildPhysics and updateFromPhysics convert between them.
 */
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <vector>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Bodies/ChildShapePhysicsView.h"
#include "VorlixCommon/ObjectModel/RecordLimits.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/PhysicsObjectBuilder.h"
#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Physics/PhysicsBase.h"

namespace {

constexpr std::size_t kMotionBits = 13 * 32;

// Only these two Bullet states count as not awake; a body in WANTS_DEACTIVATION or
// DISABLE_DEACTIVATION is still simulated and so still awake here.
bool isAwake(const btCollisionObject& object)
{
    const int state = object.getActivationState();
    return state != ISLAND_SLEEPING && state != DISABLE_SIMULATION;
}

// The casts fix the width at 32 bits even where btScalar is built as double; kMotionBits depends
// on that.
void writeVector(BitStream& stream, const btVector3& v)
{
    stream.write(float(v.x()));
    stream.write(float(v.y()));
    stream.write(float(v.z()));
}

btVector3 readVector(BitStream& stream)
{
    float x = 0, y = 0, z = 0;
    (void)stream.read(x);
    (void)stream.read(y);
    (void)stream.read(z);
    return btVector3(x, y, z);
}

}  // namespace

// ---- Tick-state history -------------------------------------------------------------------------

void TickStateHistory::push(const TickStateRecord& record)
{
    if (m_count < kSize) ++m_count;
    // m_writeIndex is the slot to fill next, so a full ring loses its oldest record. After eleven
    // pushes it is 1 and newest(0) is slot 0.
    m_records[m_writeIndex] = record;
    m_writeIndex = (m_writeIndex + 1) % kSize;
}

// Walks neighbouring pairs from the newest arrival backwards and takes arrival order for tick
// order. With ticks 30, 20 and 10, target 25 gives record 20 as Between, 35 gives 30 as TooNew,
// and 5 falls out of the loop to give 10 as TooOld. On None the record is left untouched.
TickStateHistory::Lookup TickStateHistory::find(std::uint32_t target, TickStateRecord& record) const
{
    if (m_count == 0) return None;
    // One record forms no pair: the loop below would not run, and its fall-through would answer
    // TooOld for any target.
    if (m_count == 1) {
        record = newest(0);
        if (record.tick == target) return Exact;
        return record.tick < target ? TooNew : TooOld;
    }
    for (int k = 0; k <= m_count - 2; ++k) {
        const TickStateRecord& newer = newest(k);
        const TickStateRecord& older = newest(k + 1);
        if (target > newer.tick) {
            record = newer;
            return TooNew;
        }
        if (target == newer.tick) {
            record = newer;
            return Exact;
        }
        if (target > older.tick) {
            record = older;
            return Between;
        }
        if (target == older.tick) {
            record = older;
            return Exact;
        }
    }
    record = newest(m_count - 1);
    return TooOld;
}

// ---- Motion block -------------------------------------------------------------------------------

void writeBodyMotion(BitStream& stream, const btTransform& transform, const btVector3& linearVelocity,
                     const btVector3& angularVelocity)
{
    const btQuaternion q = quatFromBasis(transform.getBasis());
    stream.write(float(q.x()));
    stream.write(float(q.y()));
    stream.write(float(q.z()));
    stream.write(float(q.w()));
    writeVector(stream, transform.getOrigin());
    writeVector(stream, linearVelocity);
    writeVector(stream, angularVelocity);
}

bool readBodyMotion(BitStream& stream, btTransform& transform, btVector3& linearVelocity, btVector3& angularVelocity)
{
    if (stream.getNumberOfUnreadBits() < kMotionBits) return false;
    float q[4] = {0, 0, 0, 0};
    for (float& value : q) (void)stream.read(value);
    const btVector3 origin = readVector(stream);
    const btVector3 linear = readVector(stream);
    const btVector3 angular = readVector(stream);
    // The values are consumed either way, so a refused motion leaves the stream at the next field.
    for (int i = 0; i < 3; ++i) {
        if (!recordlimits::isWorldCoordinateInRange(origin[i]) || !std::isfinite(linear[i]) ||
            !std::isfinite(angular[i]))
            return false;
    }
    if (!recordlimits::isRotationUsable(q)) return false;
    // The outputs are written only after the last check, so a caller never sees half of a refused
    // motion.
    linearVelocity = linear;
    angularVelocity = angular;
    transform.setBasis(basisFromQuat(btQuaternion(q[0], q[1], q[2], q[3])));
    transform.setOrigin(origin);
    return true;
}

// ---- Serialisation ------------------------------------------------------------------------------

void DynamicBody::writeCreationData(BitStream& stream, bool toDatabase) const
{
    // The base part has to be exactly the 16-bit world id, because readCreationData reads that
    // field itself and does not call the base reader.
    RigidBody::writeCreationData(stream, toDatabase);
    std::shared_ptr<BodyPhysicsProxy> proxy = getBodyProxy();
    if (proxy && proxy->getRigidBody()) {
        const btRigidBody& rb = *proxy->getRigidBody();
        writeBodyMotion(stream, proxy->getWorldTransform(), rb.getLinearVelocity(), rb.getAngularVelocity());
    } else {
        writeBodyMotion(stream, m_transform, btVector3(0, 0, 0), btVector3(0, 0, 0));
    }
}

void DynamicBody::readCreationData(BitStream& stream, bool)
{
    // Checked as a whole, so a short record changes nothing.
    if (stream.getNumberOfUnreadBits() < 16 + kMotionBits) {
        LOG_ERROR_CH(LogFlag::Network, "Incomplete creation data for body ", m_iId);
        return;
    }
    std::uint16_t worldId = kNoWorld;
    (void)stream.read(worldId);
    btTransform transform;
    btVector3 linear, angular;  // not used: the velocities arrive with the tick states
    if (!readBodyMotion(stream, transform, linear, angular)) {
        LOG_ERROR_CH(LogFlag::Network, "Creation data for body ", m_iId, " refused: motion out of range");
        return;
    }
    m_uWorldId = worldId;
    m_transform = transform;
    if (g_pRigidBodyLinks) g_pRigidBodyLinks->setRenderTransform(m_iId, transform);
}

void DynamicBody::writeUpdateState(BitStream& stream, bool toDatabase, bool) const
{
    // applyTickState compares only the low seven bits of this byte with a tick state's flags:
    // revision 200 is sent as 200 here and as 72 there, and 200 & 0x7F is 72 again.
    if (!toDatabase) stream.write(static_cast<std::uint8_t>(m_iRevision & 0xFF));
}

void DynamicBody::readUpdateState(BitStream& stream, bool fromDatabase)
{
    RigidBody::readUpdateState(stream, fromDatabase);
    if (fromDatabase) return;
    std::uint8_t revision = 0;
    if (stream.read(revision))
        m_lastUpdateRevision = revision;
    else
        LOG_ERROR_CH(LogFlag::Network, "Incomplete update state for body ", m_iId);
}

// Sends the rigid body's own transform, not m_transform, because applyTickState hands it straight
// to setCenterOfMassTransform. Without a rigid body, placeholder motion still fills the record, so
// its length stays the same.
void DynamicBody::writeTickState(BitStream& stream) const
{
    VORLIX_ASSERT(getRevision() > 0);
    std::shared_ptr<BodyPhysicsProxy> proxy = getBodyProxy();
    bool awake = true;
    if (proxy && proxy->getRigidBody()) {
        const btRigidBody& rb = *proxy->getRigidBody();
        writeBodyMotion(stream, rb.getWorldTransform(), rb.getLinearVelocity(), rb.getAngularVelocity());
        awake = isAwake(rb);
    } else {
        ::assertFailed("0 && \"Body proxy not found\"", ::logSourceName(__FILE__), __LINE__);
        writeBodyMotion(stream, btTransform::getIdentity(), btVector3(0, 0, 0), btVector3(0, 0, 0));
    }
    stream.write(static_cast<std::uint8_t>((awake ? 0x80 : 0x00) | (m_iRevision & 0x7F)));
}

void DynamicBody::readTickState(std::int32_t tick, BitStream& stream)
{
    if (stream.getNumberOfUnreadBits() < kMotionBits + 8) {
        LOG_ERROR_CH(LogFlag::Network, "Incomplete tick state for body ", m_iId);
        return;
    }
    TickStateRecord record;
    record.tick = static_cast<std::uint32_t>(tick);
    const bool usable = readBodyMotion(stream, record.transform, record.linearVelocity, record.angularVelocity);
    (void)stream.read(record.flags);
    // Tested after the flags byte has been read, so a refused state still leaves the stream behind
    // its whole record.
    if (!usable) {
        LOG_ERROR_CH(LogFlag::Network, "Tick state for body ", m_iId, " refused: motion out of range");
        return;
    }
    m_tickStates.push(record);
}

// ---- Priority -----------------------------------------------------------------------------------

std::int32_t DynamicBody::getTickStatePriorityBonus(std::uint64_t observerUserId) const
{
    btVector3 observer;
    if (!g_pRigidBodyLinks || !g_pRigidBodyLinks->getObserverPosition(observerUserId, observer)) return 0;
    const btVector3 centre = (m_worldAabbMin + m_worldAabbMax) * btScalar(0.5);
    if ((centre - observer).length2() >= btScalar(4096)) return 0;
    std::shared_ptr<BodyPhysicsProxy> proxy = getBodyProxy();
    // On the server m_isFrozen holds the result of the last updateFromPhysics, while isAwake asks
    // Bullet now; the two disagree from the moment of waking until the next updateFromPhysics.
    if (proxy && proxy->getRigidBody() && isAwake(*proxy->getRigidBody()) && proxy->m_isFrozen)
        return 30;
    return 3;
}

// ---- Physics ------------------------------------------------------------------------------------

void DynamicBody::applyTickState(std::int32_t tickOffset)
{
    if (m_tickStates.empty()) return;
    const std::int32_t delay = g_pRigidBodyLinks ? g_pRigidBodyLinks->getTickDelay() : 0;
    // A delay of -6 at tick 500 looks for tick 494. Any lookup other than Exact leaves the body to
    // its own simulation; it is not moved to a neighbouring record.
    const auto target = static_cast<std::uint32_t>(delay + tickOffset);
    TickStateRecord record;
    if (m_tickStates.find(target, record) != TickStateHistory::Exact) return;
    // A state made for another layout of the body would put the wrong shapes at the pose.
    if ((record.flags & 0x7F) != (m_lastUpdateRevision & 0x7F)) return;
    std::shared_ptr<BodyPhysicsProxy> proxy = getBodyProxy();
    if (!proxy || !proxy->getRigidBody()) return;
    // The blend is timed in this process's ticks, as the frame's interpolation counts them; the
    // server's tick number only finds the record (a joined game's count lags the host's).
    proxy->beginCorrection(static_cast<std::uint32_t>(tickOffset) + 1);
    btRigidBody& rb = *proxy->getRigidBody();
    // Velocities go first: Bullet's setCenterOfMassTransform copies the current velocities into
    // the interpolation velocities, and would take the old ones otherwise.
    rb.setLinearVelocity(record.linearVelocity);
    rb.setAngularVelocity(record.angularVelocity);
    rb.setCenterOfMassTransform(record.transform);
    proxy->setFrozen((record.flags & 0x80) == 0);
}

void DynamicBody::updateFromPhysics(bool clearMark)
{
    VORLIX_ASSERT(SharedCore::isServer());
    if (!m_shapeVector.empty()) {
        std::shared_ptr<BodyPhysicsProxy> proxy = getBodyProxy();
        if (proxy && proxy->getRigidBody()) {
            const btRigidBody& rb = *proxy->getRigidBody();
            proxy->m_isFrozen = !isAwake(rb);
            proxy->m_pulledAsleep = rb.getActivationState() == ISLAND_SLEEPING;
            // Undoes the centre-of-mass shift of rebuildPhysics: the rigid body starts at
            // m_transform * principal and m_localOffset is the inverse of principal, so the
            // product is the body frame. Unrotated, with the centre 1 along x, a rigid body at 11
            // gives a body at 10.
            setTransform(rb.getWorldTransform() * proxy->m_localOffset);
        } else {
            ::assertFailed("0 && \"Proxy not found!\"", ::logSourceName(__FILE__), __LINE__);
        }
    }
    if (clearMark) m_hitMark = 0;
}

// Works in two passes: a temporary compound in the body frame yields the centre of mass and
// inertia, then each collected shape is added again, shifted so that the centre of mass lies at
// the rigid body's origin. Needs at least one shape.
std::shared_ptr<BodyPhysicsProxy> DynamicBody::rebuildPhysics(bool merge)
{
    VORLIX_ASSERT(m_shapeVector.size() > 0);
    const std::size_t shapeCount = m_shapeVector.size();

    // The mass array counts as one allocation of the program's counters.
    std::vector<btScalar> masses(shapeCount, btScalar(0));
    countAllocation();
    btScalar totalMass = 0;
    btCompoundShape tempCompound(true, 0);

    auto proxy = std::make_shared<BodyPhysicsProxy>(m_iId, m_jointGroupId, m_uWorldId);
    std::vector<ShapePtr> children;
    for (std::size_t i = 0; i < shapeCount; ++i) {
        VORLIX_ASSERT(shapeCount == m_shapeVector.size());
        if (i >= m_shapeVector.size()) break;
        const ShapePtr& child = m_shapeVector[i];
        if (!child->getShape()) continue;
        btCollisionShape* collision = acquireCollisionShape(*child->getShape());
        if (!collision) continue;
        tempCompound.addChildShape(child->getLocalTransform(), collision);
        // Indexed by children.size(), not i, because Bullet pairs masses with compound children by
        // index. If the second of three shapes is skipped, the third gets index 1 in masses,
        // tempCompound and children alike. The child must be pushed last, or the index would be
        // off by one.
        masses[children.size()] = child->getShape()->getMass();
        totalMass += masses[children.size()];
        children.push_back(child);
    }

    btTransform principal = btTransform::getIdentity();
    btVector3 inertia(0, 0, 0);
    // Skipped for an empty compound, where Bullet would divide by a total mass of zero; principal
    // then stays the identity and inertia zero.
    if (tempCompound.getNumChildShapes() > 0) tempCompound.calculatePrincipalAxisTransform(masses.data(), principal, inertia);
    const btTransform toPrincipal = principal.inverse();
    proxy->m_localOffset = toPrincipal;
    countDeallocation();

    VORLIX_ASSERT(m_shapeVector.size() == static_cast<std::size_t>(tempCompound.getNumChildShapes()));
    for (int i = 0; i < tempCompound.getNumChildShapes(); ++i) {
        proxy->m_pRaycastCompound->addChildShape(toPrincipal * tempCompound.getChildTransform(i),
                                                 tempCompound.getChildShape(i));
        proxy->buildCollisionShape(std::make_shared<ChildShapePhysicsView>(children[i]), toPrincipal);
    }
    finishSimulationCompound(*proxy, merge);

    PhysicsObjectDescription description;
    description.shape = proxy->m_pSimulationCompound;
    description.queryShape = proxy->m_pRaycastCompound;
    description.mass = totalMass;
    description.inertia = inertia;
    // Moving the start pose by principal balances the toPrincipal shift of the children, so every
    // shape stays where m_transform puts it.
    description.startTransform = m_transform * principal;
    description.friction = btScalar(3.1);
    description.damping.linear = btScalar(0.2);
    description.damping.angular = btScalar(0.3);
    description.damping.angularSleepingThreshold = btScalar(0.5);
    description.damping.additional = true;
    description.damping.additionalFactor = btScalar(0.96);
    description.damping.additionalLinearThresholdSqr = btScalar(1.0);
    description.damping.additionalAngularThresholdSqr = btScalar(1.0);
    description.bodyFlags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    buildPhysicsObjects(*proxy, description);
    btRigidBody* rb = proxy->getRigidBody();
    proxy->m_isDynamic = true;
    proxy->m_builtRevision = m_iRevision;

    // A lone wheel rolls along its axis only.
    btCollisionShape* lone = children.size() == 1 ? children[0]->getShape()->getCollisionShape() : nullptr;
    // shapeCount is tested too, because a body of several shapes with one usable child also has a
    // single entry in children.
    if (shapeCount == 1 && lone && lone->getShapeType() == CYLINDER_SHAPE_PROXYTYPE && children[0]->getJointCount() > 0) {
        rb->setAnisotropicFriction(lone->getAnisotropicRollingFrictionDirection(),
                                   btCollisionObject::CF_ANISOTROPIC_ROLLING_FRICTION);
        // Bullet's solver leaves out contact points farther apart than this, so a wheel reacts
        // only when touching or penetrating, other bodies up to 0.02 units ahead.
        rb->setContactProcessingThreshold(0);
    } else {
        rb->setContactProcessingThreshold(btScalar(0.02));
    }
    return proxy;
}

std::shared_ptr<DynamicBody> makeDynamicFromStatic(const std::shared_ptr<RigidBody>& body, const btVector3& offset)
{
    if (!body || !body->isStatic() || body->wantsDestruction() || !g_pRigidBodyLinks) return nullptr;
    btTransform transform = body->getStoredTransform();
    transform.setOrigin(transform.getOrigin() + offset);
    std::shared_ptr<DynamicBody> created = g_pRigidBodyLinks->createDynamicBody(body->getWorldId(), transform);
    // Shapes move only once the new body exists, so if creation fails the static body keeps them
    // all.
    if (created) RigidBody::moveAllShapes(body, created);
    return created;
}
