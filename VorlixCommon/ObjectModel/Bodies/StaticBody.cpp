/*
 * Keeps a fixed structure in step with its network and save records, its lift and its Bullet body,
 * and moves other bodies' shapes into it. The lift id ties these together: the update record
 * carries it, and while it is above zero the body is simulated as kinematic and its pose is copied
 * back from physics. Both merges run the same path: the gate in canMerge, a whole-cell offset from
 * gridOffsetOf, then moveShapesFrom. acceptClientMerge only judges a request and moves nothing, so
 * the caller has to start the merge itself.
 */
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/RecordLimits.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"

namespace {

// World id (16), four rotation floats (128) and three origin floats (96) make 240 bits. The reader
// measures a record against this sum, so a field added to the writer must be added here too.
constexpr std::size_t kCreationBits = 16 + 128 + 96;

// World units to cells, half away from zero.
std::int32_t toCells(btScalar v)
{
    // A cell is a quarter of a world unit. The cast below cuts towards zero, so the half is added
    // with the sign of the value: 0.3 gives 1.2, then 1.7, then 1; -0.375 gives -1.5, then -2.0,
    // then -2.
    const btScalar scaled = v * btScalar(4);
    return static_cast<std::int32_t>(scaled >= 0 ? scaled + btScalar(0.5) : scaled - btScalar(0.5));
}

}  // namespace

// ---- Serialisation ------------------------------------------------------------------------------

void StaticBody::writeCreationData(BitStream& stream, bool toDatabase) const
{
    // The base part has to go first, since the reader takes the 16-bit world id before the
    // rotation.
    RigidBody::writeCreationData(stream, toDatabase);
    const btQuaternion q = quatFromBasis(m_transform.getBasis());
    const float rotation[4] = {float(q.x()), float(q.y()), float(q.z()), float(q.w())};
    stream.writeCompound(rotation, 4);
    const btVector3& origin = m_transform.getOrigin();
    stream.write(float(origin.x()));
    stream.write(float(origin.y()));
    stream.write(float(origin.z()));
}

void StaticBody::readCreationData(BitStream& stream, bool)
{
    // Checked as a whole, so a short record changes nothing.
    if (stream.getNumberOfUnreadBits() < kCreationBits) {
        LOG_ERROR_CH(LogFlag::Network, "Incomplete creation data for body ", m_iId);
        return;
    }
    // The length check above covers all the reads down to the origin, which is why their results
    // are dropped.
    std::uint16_t worldId = kNoWorld;
    (void)stream.read(worldId);
    float rotation[4] = {0, 0, 0, 1};
    (void)stream.readCompound(rotation, 4);
    float origin[3] = {0, 0, 0};
    for (float& value : origin) (void)stream.read(value);
    // A NaN in x alone selects the fallback pose: upright, 16 units above the world origin, with
    // the record's rotation ignored. The world id is still taken over. A NaN in y or z does not
    // lead here.
    if (std::isnan(origin[0])) {
        m_uWorldId = worldId;
        m_transform.setIdentity();
        m_transform.setOrigin(btVector3(0, 0, 16));
        return;
    }
    // A place outside every world, or a rotation that gives no basis, is refused as a whole.
    if (!recordlimits::isRotationUsable(rotation) || !recordlimits::isWorldCoordinateInRange(origin[0]) ||
        !recordlimits::isWorldCoordinateInRange(origin[1]) || !recordlimits::isWorldCoordinateInRange(origin[2])) {
        LOG_ERROR_CH(LogFlag::Network, "Creation data for body ", m_iId, " refused: transform out of range (origin ",
                     origin[0], ", ", origin[1], ", ", origin[2], ")");
        return;
    }
    // Members are written only from here on, so a refused record leaves the old world and
    // transform standing together.
    m_uWorldId = worldId;
    m_transform.setBasis(basisFromQuat(btQuaternion(rotation[0], rotation[1], rotation[2], rotation[3])));
    m_transform.setOrigin(btVector3(origin[0], origin[1], origin[2]));
}

void StaticBody::readDestroyData(BitStream&, bool)
{
    // Nothing is read from the stream; the lift's list only has to lose this body. hasLift is
    // asked first because the lift may already be gone.
    if (m_liftId > 0 && g_pRigidBodyLinks && g_pRigidBodyLinks->hasLift(m_liftId))
        g_pRigidBodyLinks->removeBodyFromLift(m_liftId, getSelfAs<RigidBody>());
}

void StaticBody::writeUpdateState(BitStream& stream, bool, bool) const
{
    stream.write(m_liftId);
}

void StaticBody::readUpdateState(BitStream& stream, bool fromDatabase)
{
    RigidBody::readUpdateState(stream, fromDatabase);
    std::int32_t liftId = 0;
    if (!stream.read(liftId)) {
        LOG_ERROR_CH(LogFlag::Network, "Incomplete update state for body ", m_iId);
        return;
    }
    const std::int32_t old = m_liftId;
    m_liftId = liftId;
    // An unchanged id must not touch the lift's list, or each repeated update would take the body
    // off and put it on again.
    if (liftId == old) return;
    const std::shared_ptr<RigidBody> self = getSelfAs<RigidBody>();
    // Leaving the old lift first also covers a move from one lift straight to another: the body
    // must not stay on the old lift's list.
    if (old > 0 && g_pRigidBodyLinks && g_pRigidBodyLinks->hasLift(old)) g_pRigidBodyLinks->removeBodyFromLift(old, self);
    if (liftId > 0) {
        // Set a second time because the removal above may have let the lift reset the id to -1.
        // Going from lift 3 to lift 7, the id is 7, perhaps -1 after leaving 3, and 7 again here.
        m_liftId = liftId;
        // When the lift does not take the body the id becomes 0, which isOnLift reads as standing
        // free, so no body claims a lift that does not list it.
        if (!g_pRigidBodyLinks || !g_pRigidBodyLinks->addBodyToLift(liftId, self)) m_liftId = 0;
    }
}

// ---- Physics ------------------------------------------------------------------------------------

std::shared_ptr<BodyPhysicsProxy> StaticBody::rebuildPhysics(bool merge)
{
    std::shared_ptr<BodyPhysicsProxy> proxy = buildFixedProxy(merge);
    btRigidBody& rb = *proxy->getRigidBody();
    if (isOnLift()) {
        // setCollisionFlags replaces the whole set, so both branches have to name the material
        // callback flag again. Kinematic tells Bullet that the body is moved from outside and that
        // forces do not act on it.
        rb.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
        rb.setLinearVelocity(btVector3(0, 0, 0));
        proxy->m_isKinematic = true;
    } else {
        rb.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    }
    return proxy;
}

void StaticBody::updateFromPhysics(bool)
{
    VORLIX_ASSERT(SharedCore::isServer());
    // Off a lift the body is static and its stored transform already holds, so there is nothing to
    // copy back.
    if (m_shapeVector.empty() || !isOnLift()) return;
    std::shared_ptr<BodyPhysicsProxy> proxy = getBodyProxy();
    // A body put on the lift in this frame (a creation placed or imported onto it) gets its
    // physics at the next tick; until then the pose it was placed at is its pose.
    if (!proxy) return;
    if (proxy->getRigidBody())
        setTransform(proxy->getRigidBody()->getWorldTransform() * proxy->m_localOffset);
    else
        ::assertFailed("0 && \"Proxy not found!\"", ::logSourceName(__FILE__), __LINE__);
}

// ---- Merging ------------------------------------------------------------------------------------

Vec3i StaticBody::gridOffsetOf(const RigidBody& source) const
{
    // Only the origins count; rotation plays no part. Rounding each origin before subtracting can
    // differ from rounding the distance: x at 0.35 and 0.15 both fall in cell 1 and give 0, while
    // their distance of 0.2 would round to 1.
    const btVector3& from = source.getStoredTransform().getOrigin();
    const btVector3& to = m_transform.getOrigin();
    return Vec3i(toCells(from.x()) - toCells(to.x()), toCells(from.y()) - toCells(to.y()),
                 toCells(from.z()) - toCells(to.z()));
}

bool StaticBody::canMerge(const std::shared_ptr<RigidBody>& source) const
{
    // Merging a body into itself would move its last shape out and back in forever.
    if (!source || source.get() == this || !source->isStatic() || source->wantsDestruction() || wantsDestruction() ||
        source->getWorldId() != m_uWorldId) {
        LOG_WARNING_REMOTE("Merge into body ", m_iId, " refused");
        return false;
    }
    return true;
}

void StaticBody::moveShapesFrom(const std::shared_ptr<RigidBody>& source, const IntTransform& move)
{
    const std::shared_ptr<RigidBody> self = getSelfAs<RigidBody>();
    while (source->getShapeCount() > 0) {
        // Held by value, since the detach below takes this entry out of the list it was read from.
        // Working from the back lets the shrinking count end the loop.
        ShapePtr shape = source->getShapes().back();
        const std::int32_t before = source->getShapeCount();
        detachShapeThroughRegistry(shape, source, true);
        if (source->getShapeCount() == before) break;  // the registry refused: stop rather than spin
        // Re-expressed between detach and attach, so the target receives the shape with cells that
        // are already on its own grid.
        shape->transform(move);
        attachShapeThroughRegistry(shape, self, true);
    }
}

bool StaticBody::mergeBody(const std::shared_ptr<RigidBody>& source)
{
    if (!canMerge(source)) return false;
    // The offset comes from both stored origins and is fixed before any shape moves.
    moveShapesFrom(source, mat4iTranslation(gridOffsetOf(*source)));
    if (m_liftId > 0 && g_pRigidBodyLinks && g_pRigidBodyLinks->hasLift(m_liftId))
        g_pRigidBodyLinks->removeBodyFromLift(m_liftId, source);
    // A source that still holds shapes, because the registry refused one, survives with them. True
    // therefore means that the merge was allowed, not that every shape went over.
    if (source->getShapeCount() == 0) source->destroy();
    return true;
}

bool StaticBody::mergeCreation(const std::shared_ptr<RigidBody>& source)
{
    if (!canMerge(source)) return false;
    const Vec3i delta = gridOffsetOf(*source);
    const IntTransform move = mat4iTranslation(delta);
    // Collected before the shapes leave source, while it is still joined to its neighbours.
    BodySet bodies;
    source->getCreationBodies(bodies);
    moveShapesFrom(source, move);

    // Undoes the cell move in each body's local frame, so nothing shifts in the world. With a
    // delta of 3 in x, a shape at cell 2 goes to cell 5 and the body by -0.75: 5 * 0.25 - 0.75 =
    // 0.5, the same place as 2 * 0.25.
    const btTransform shift(btMatrix3x3::getIdentity(),
                            btVector3(btScalar(-delta.x), btScalar(-delta.y), btScalar(-delta.z)) * btScalar(0.25));
    for (const std::shared_ptr<RigidBody>& body : bodies) {
        if (body->getId() == source->getId()) {
            if (body->getShapeCount() == 0) body->destroy();
            continue;
        }
        // This body may itself be joined to source; its shapes are on the right grid already and
        // must not be moved.
        if (body.get() == this) continue;
        for (const ShapePtr& shape : std::vector<ShapePtr>(body->getShapes())) shape->transform(move);
        VORLIX_ASSERT(body->getShapeCount() > 0);
        std::shared_ptr<DynamicBody> created =
            g_pRigidBodyLinks ? g_pRigidBodyLinks->createDynamicBody(source->getWorldId(),
                                                                      body->getSimulationTransform() * shift)
                              : nullptr;
        if (!created) continue;  // keep the body and its shapes rather than lose them
        RigidBody::moveAllShapes(body, created);
        if (body->getShapeCount() == 0) body->destroy();
    }
    return true;
}

bool StaticBody::acceptClientMerge(const std::shared_ptr<NetObj>& targetObject, const std::shared_ptr<NetObj>& sourceObject,
                                   const btVector3& senderPosition, float reach)
{
    const auto target = std::dynamic_pointer_cast<StaticBody>(targetObject);
    const auto source = std::dynamic_pointer_cast<StaticBody>(sourceObject);
    const char* refusal = nullptr;
    // The first matching reason wins, and the order matters: the later tests use both pointers,
    // which the earlier ones have shown to be set. Lift ids are compared only if one body is on a
    // lift, because 0 and -1 both mean none.
    if (!targetObject || !sourceObject)
        refusal = "unknown body";
    else if (targetObject == sourceObject)
        refusal = "same body twice";
    else if (!target || !source)
        refusal = "not a static body";
    else if (target->wantsDestruction() || source->wantsDestruction())
        refusal = "body is being destroyed";
    else if (target->getWorldId() != source->getWorldId())
        refusal = "bodies in different worlds";
    else if ((target->isOnLift() || source->isOnLift()) && target->getLiftId() != source->getLiftId())
        refusal = "bodies on different lifts";
    if (!refusal) {
        // The same offset that the merge would apply, so contact is judged where the shapes would
        // end up. Pairs are tried until one touches; 200 shapes against 300 can take 60000 tests,
        // hence the cheap refusals first.
        const Vec3i delta = target->gridOffsetOf(*source);
        bool touching = false;
        for (const ShapePtr& s : source->getShapes()) {
            for (const ShapePtr& t : target->getShapes()) {
                if (cellBoxesTouch(s->getCellBox(), s->getPosition() + delta, t->getCellBox(), t->getPosition()) == 1) {
                    touching = true;
                    break;
                }
            }
            if (touching) break;
        }
        if (!touching) refusal = "bodies do not touch";
    }
    if (!refusal) {
        // The boxes are brought up to date first, local before world, because the reach is
        // measured to the world box.
        source->updateLocalAabb();
        source->updateWorldAabb(nullptr);
        const Aabb box = source->getWorldAabb();
        // Clamping the sender's position to the box gives its nearest point. With the box from 10
        // to 12 in x and the sender at 7, that is 10, a distance of 3; a sender inside the box has
        // distance 0.
        btVector3 nearest = senderPosition;
        nearest.setMax(box.min);
        nearest.setMin(box.max);
        if ((nearest - senderPosition).length() > reach) refusal = "out of reach";
    }
    if (refusal) {
        LOG_WARNING_REMOTE("Merge request refused (", refusal, "): target ",
                           targetObject ? targetObject->getId() : 0, ", source ", sourceObject ? sourceObject->getId() : 0);
        return false;
    }
    return true;
}

std::shared_ptr<StaticBody> makeStaticFromBody(const std::shared_ptr<RigidBody>& body, const btTransform& transform)
{
    if (!body || !(body->isDynamic() || body->isGhost()) || body->wantsDestruction() || !g_pRigidBodyLinks) return nullptr;
    std::shared_ptr<StaticBody> created = g_pRigidBodyLinks->createStaticBody(body->getWorldId(), transform);
    // The shapes change owner but body itself is not destroyed here; that is left to the caller.
    if (created) RigidBody::moveAllShapes(body, created);
    return created;
}
