/*
 * Collects physics contacts into a ring of fixed-size buffers and works out what each record means
 * for sounds and scripts. contactProcessed filters a contact, takes a slot from
 * g_collisionPairBuffers and fills it, while advance closes the buffer being written and opens the
 * next. On the reading side, findPreviousPair and mergeCollisionPairs match records through
 * collisionPairKey, and classifyCollision holds the contact velocities against fixed thresholds.
 * The buffers must be allocated before the hook records anything.
 */
#include "VorlixCommon/Audio/CollisionContacts.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <map>
#include <tuple>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/PhysicsProxy.h"

CollisionPairBuffers g_collisionPairBuffers;

namespace {

Vec3f contactVec(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}

Vec3f cSub(const Vec3f& a, const Vec3f& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3f cAdd(const Vec3f& a, const Vec3f& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vec3f cScale(const Vec3f& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}

float cDot(const Vec3f& a, const Vec3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float cLength(const Vec3f& a)
{
    return std::sqrt(cDot(a, a));
}

// Velocity of the object's material at a world point; zero for static and kinematic objects.
btVector3 materialVelocityAt(const btCollisionObject* object, const btVector3& point)
{
    const btRigidBody* body = btRigidBody::upcast(object);
    if (body == nullptr || object->isStaticOrKinematicObject()) return btVector3(0, 0, 0);
    // Linear velocity plus spin crossed with the arm from the body's origin: angular velocity (0,
    // 0, 2) with an arm of (1, 0, 0) adds (0, 2, 0).
    return body->getLinearVelocity() + body->getAngularVelocity().cross(point - object->getWorldTransform().getOrigin());
}

// Unlike materialVelocityAt, this keeps a kinematic body's own velocity.
btVector3 linearVelocityOf(const btCollisionObject* object)
{
    const btRigidBody* body = btRigidBody::upcast(object);
    return body != nullptr ? body->getLinearVelocity() : btVector3(0, 0, 0);
}

constexpr float kRestingSpeed2 = 0.00390625f;  // 0.0625 squared

}  // namespace

// --- Buffers --------------------------------------------------------------------------------

void CollisionPairBuffers::allocate()
{
    for (CollisionPairBuffer& buffer : m_buffers) {
        buffer.pairs = std::make_unique<CollisionPair[]>(kCollisionPairsPerBuffer);
        buffer.count = 0;
    }
    // The flag is stored last, with release order, so a thread that sees isAllocated() return true
    // also sees the arrays and the index.
    m_writeIndex.store(0, std::memory_order_release);
    m_allocated.store(true, std::memory_order_release);
}

void CollisionPairBuffers::release()
{
    // The flag falls first so that new hook calls turn back early; one that still gets to
    // reserve() after the reset finds null pairs and gets no slot. The counts stay as they are, so
    // readers must test pairs first.
    m_allocated.store(false, std::memory_order_release);
    m_lock.lock();
    for (CollisionPairBuffer& buffer : m_buffers) buffer.pairs.reset();
    m_lock.unlock();
}

int CollisionPairBuffers::advance()
{
    const int completed = m_writeIndex.load(std::memory_order_acquire);
    // Wraps from 7 to 0. A completed buffer is emptied by the seventh advance after the one that
    // returned it.
    const int next = (completed + 1) % kCollisionPairBufferCount;
    m_lock.lock();
    // Reset before the index moves and under the lock reserve() takes, so no slot is handed out
    // behind the old count.
    m_buffers[static_cast<std::size_t>(next)].count = 0;
    m_writeIndex.store(next, std::memory_order_release);
    m_lock.unlock();
    return completed;
}

CollisionPair* CollisionPairBuffers::reserve()
{
    m_lock.lock();
    CollisionPairBuffer& buffer = m_buffers[static_cast<std::size_t>(m_writeIndex.load(std::memory_order_relaxed))];
    CollisionPair* slot = nullptr;
    // The 129th request in one buffer gets null. A slot is counted here but filled by the caller
    // after the lock is dropped, so the buffer must not be read or freed until that caller is
    // done.
    if (buffer.pairs && buffer.count < kCollisionPairsPerBuffer) slot = &buffer.pairs[static_cast<std::size_t>(buffer.count++)];
    m_lock.unlock();
    return slot;
}

int advanceCollisionPairBuffers()
{
    return g_collisionPairBuffers.advance();
}

// --- The hook -------------------------------------------------------------------------------

namespace collisioncapture {

bool contactProcessed(btManifoldPoint& point, void* object0, void* object1)
{
    const auto* o0 = static_cast<const btCollisionObject*>(object0);
    const auto* o1 = static_cast<const btCollisionObject*>(object1);
    if (o0 == nullptr || o1 == nullptr) return false;
    // Characters' capsules make their own sounds.
    if (o0->getCollisionShape()->getShapeType() == CAPSULE_SHAPE_PROXYTYPE ||
        o1->getCollisionShape()->getShapeType() == CAPSULE_SHAPE_PROXYTYPE)
        return false;
    if (!g_collisionPairBuffers.isAllocated()) return false;
    PhysicsProxy* proxy0 = PhysicsProxy::fromObject(o0);
    PhysicsProxy* proxy1 = PhysicsProxy::fromObject(o1);
    if (proxy0 == nullptr && proxy1 == nullptr) return false;

    const btVector3 point0 = materialVelocityAt(o0, point.m_positionWorldOnA);
    const btVector3 point1 = materialVelocityAt(o1, point.m_positionWorldOnB);
    const btVector3 linear0 = linearVelocityOf(o0);
    const btVector3 linear1 = linearVelocityOf(o1);
    // At rest means that the relative linear speed and both sides' spin speeds at the contact are
    // at most 0.0625. A ball spinning in place on still ground has no relative linear speed but
    // fails a spin test, so it is recorded.
    if ((linear0 - linear1).length2() <= kRestingSpeed2 && (point0 - linear0).length2() <= kRestingSpeed2 &&
        (point1 - linear1).length2() <= kRestingSpeed2)
        return false;

    // Taken only after the filters, since a slot cannot be given back. It may hold a record from
    // an earlier round, hence the reset to defaults before the conditional fields below.
    CollisionPair* pair = g_collisionPairBuffers.reserve();
    if (pair == nullptr) return false;
    *pair = CollisionPair();

    auto* body0 = proxy0 != nullptr && proxy0->getProxyType() == PhysicsProxyType::Body ? static_cast<BodyPhysicsProxy*>(proxy0) : nullptr;
    auto* body1 = proxy1 != nullptr && proxy1->getProxyType() == PhysicsProxyType::Body ? static_cast<BodyPhysicsProxy*>(proxy1) : nullptr;
    // Between two bodies the lower id becomes side A: ids 7 and 3 are swapped, so A is 3. Without
    // this, the same contact reported the other way round would get a different key and would not
    // be matched or merged.
    const bool swapped = body0 == nullptr || (body1 != nullptr && body1->m_bodyId < body0->m_bodyId);
    const btCollisionObject* objectA = swapped ? o1 : o0;
    const btCollisionObject* objectB = swapped ? o0 : o1;
    PhysicsProxy* proxyA = swapped ? proxy1 : proxy0;
    PhysicsProxy* proxyB = swapped ? proxy0 : proxy1;
    BodyPhysicsProxy* bodyA = swapped ? body1 : body0;
    BodyPhysicsProxy* bodyB = swapped ? body0 : body1;
    if (bodyA == nullptr) assertFailed("p0", "ContactProcessedCallback", 102);

    pair->pointA = contactVec(swapped ? point.m_positionWorldOnB : point.m_positionWorldOnA);
    pair->pointB = contactVec(swapped ? point.m_positionWorldOnA : point.m_positionWorldOnB);
    pair->linearVelocityA = contactVec(linearVelocityOf(objectA));
    // linearVelocityOf can return a kinematic body's velocity, so it is cleared here to agree with
    // pointVelocityB.
    pair->linearVelocityB = objectB->isStaticOrKinematicObject() ? Vec3f{} : contactVec(linearVelocityOf(objectB));
    pair->pointVelocityA = contactVec(swapped ? point1 : point0);
    pair->pointVelocityB = contactVec(swapped ? point0 : point1);
    // Bullet's normal points from object 1 toward object 0, so swapping the sides reverses it.
    pair->normal = contactVec(swapped ? -point.m_normalWorldOnB : point.m_normalWorldOnB);
    if (proxyA != nullptr) pair->proxyTypeA = static_cast<std::uint8_t>(proxyA->getProxyType());
    if (proxyB != nullptr) pair->proxyTypeB = static_cast<std::uint8_t>(proxyB->getProxyType());
    if (bodyA != nullptr) {
        pair->idA = bodyA->m_bodyId;
        pair->revisionA = static_cast<std::uint32_t>(bodyA->m_builtRevision);
        pair->childIndexA = swapped ? point.m_index1 : point.m_index0;
        pair->jointGroupA = bodyA->m_jointGroup;
    }
    if (bodyB != nullptr) {
        pair->idB = bodyB->m_bodyId;
        pair->revisionB = static_cast<std::uint32_t>(bodyB->m_builtRevision);
        pair->childIndexB = swapped ? point.m_index0 : point.m_index1;
        pair->jointGroupB = bodyB->m_jointGroup;
    } else if (proxyB != nullptr && proxyB->getProxyType() == PhysicsProxyType::Harvestable) {
        pair->idB = static_cast<HarvestablePhysicsProxy*>(proxyB)->m_harvestableId;
    } else if (proxyB != nullptr && proxyB->getProxyType() == PhysicsProxyType::TerrainAsset) {
        // A borrowed pointer. idB stays -1 here, so this is what tells two terrain assets apart in
        // collisionPairKey.
        pair->terrainAsset = static_cast<TerrainAssetPhysicsProxy*>(proxyB)->m_pProperties.get();
    }
    return false;
}

}  // namespace collisioncapture

// --- Classification -------------------------------------------------------------------------

namespace {

constexpr float kSinFifteen = 0.258819f;
// Records store PhysicsProxyType cast to a byte, so these numbers must stay equal to that enum's
// values.
constexpr std::uint8_t kProxyTerrainSurface = 2;
constexpr std::uint8_t kProxyTerrainAsset = 3;
constexpr std::uint8_t kProxyBody = 4;

// A rolling surface almost stands still at the contact while the body spins: relative 0.2 with
// spin 1 passes, as 0.2 < 0.3.
bool rollingOn(float relative, float spin)
{
    return relative < 0.3f * spin && spin > 0.55f;
}

// The speed test comes first and so also prevents a division by zero. With a unit normal the
// quotient is the sine of the angle to the surface: (3, 0, -0.5) against (0, 0, 1) gives 0.5 /
// 3.04 = 0.16, which slides.
bool slidingBetween(const Vec3f& relativeVelocity, float relative, const Vec3f& normal)
{
    return relative > 2.0f && std::fabs(cDot(normal, relativeVelocity) / relative) < kSinFifteen;
}

// The normal runs from B to A, so B's velocity minus A's is positive along it while they approach.
// A falling at (0, 0, -3) onto a resting B with normal (0, 0, 1) gives 3, above both closing
// limits.
bool impactBetweenBodies(const CollisionPair& p)
{
    const Vec3f relative = cSub(p.pointVelocityA, p.pointVelocityB);
    return cDot(relative, relative) > 0.5235988f && cDot(p.normal, cSub(p.linearVelocityB, p.linearVelocityA)) > 1.0f &&
           cDot(p.normal, cSub(p.pointVelocityB, p.pointVelocityA)) > 2.0f;
}

// B is taken as motionless, so A's own point velocity serves as the relative velocity.
CollisionClass staticContact(const CollisionPair& p)
{
    const float speed = cLength(p.pointVelocityA);
    const float spin = cLength(cSub(p.pointVelocityA, p.linearVelocityA));
    if (rollingOn(speed, spin)) return CollisionClass::Rolling;
    if (slidingBetween(p.pointVelocityA, speed, p.normal)) return CollisionClass::Sliding;
    return CollisionClass::None;
}

}  // namespace

CollisionClass classifyCollision(const CollisionPair& p, const CollisionPair* previous)
{
    if (p.proxyTypeB == kProxyTerrainSurface) {
        const CollisionClass sustained = staticContact(p);
        if (sustained != CollisionClass::None) return sustained;
        const float length = cLength(p.linearVelocityA);
        // A zero velocity keeps a zero direction, which cannot pass the impact test below.
        const Vec3f direction = length > 0.0f ? cScale(p.linearVelocityA, 1.0f / length) : Vec3f{};
        // Needs a steep enough approach as well as speed: (3, 0, -3) against (0, 0, 1) gives 0.707
        // and 3, an impact.
        if (-cDot(direction, p.normal) > 0.3926991f && -cDot(p.pointVelocityA, p.normal) > 2.5f) return CollisionClass::Impact;
        return CollisionClass::None;
    }
    if (p.proxyTypeB == kProxyTerrainAsset) {
        const CollisionClass sustained = staticContact(p);
        if (sustained != CollisionClass::None) return sustained;
        return -cDot(p.pointVelocityA, p.normal) > 2.0f ? CollisionClass::Impact : CollisionClass::None;
    }
    if (p.proxyTypeB != kProxyBody || p.idA == p.idB) return CollisionClass::None;

    const Vec3f relativeVelocity = cSub(p.pointVelocityA, p.pointVelocityB);
    const float relative = cLength(relativeVelocity);
    const bool rolling = rollingOn(relative, cLength(cSub(p.pointVelocityA, p.linearVelocityA))) ||
                         rollingOn(relative, cLength(cSub(p.pointVelocityB, p.linearVelocityB)));
    const bool sliding = slidingBetween(relativeVelocity, relative, p.normal);
    if (p.jointGroupA != p.jointGroupB) {
        if (rolling) return CollisionClass::Rolling;
        if (sliding) return CollisionClass::Sliding;
        return impactBetweenBodies(p) ? CollisionClass::Impact : CollisionClass::None;
    }
    // Parts of one creation touch all the time: only a contact point that moves along the surface
    // rolls or slides.
    if (previous == nullptr) return impactBetweenBodies(p) ? CollisionClass::Impact : CollisionClass::None;
    const Vec3f moved = cScale(cAdd(cSub(p.pointA, previous->pointA), cSub(p.pointB, previous->pointB)), 0.5f);
    const Vec3f normal = cScale(cAdd(p.normal, previous->normal), 0.5f);
    const float movedLength = cLength(moved);
    // A shift under 0.005 passes whatever its direction. Beyond that, at most 5% may lie along the
    // normal: for a shift of 0.1, 0.004 passes and 0.006 does not.
    const bool tangential = movedLength < 0.005f || std::fabs(cDot(moved, normal)) <= 0.05f * movedLength;
    if (rolling && tangential) return CollisionClass::Rolling;
    if (sliding && tangential) return CollisionClass::Sliding;
    return impactBetweenBodies(p) ? CollisionClass::Impact : CollisionClass::None;
}

namespace {

// The tuple's order is also the order of the records that mergeCollisionPairs returns.
auto collisionPairKey(const CollisionPair& p)
{
    return std::make_tuple(p.idA, p.idB, p.childIndexA, p.childIndexB, p.terrainAsset);
}

}  // namespace

const CollisionPair* findPreviousPair(const CollisionPairBuffer& previousBuffer, const CollisionPair& pair)
{
    if (!previousBuffer.pairs) return nullptr;
    // The first match wins when two shapes share several contact points. The result points into
    // the buffer and must not be kept once that buffer is reused or released.
    for (std::int32_t i = 0; i < previousBuffer.count; ++i) {
        const CollisionPair& candidate = previousBuffer.pairs[static_cast<std::size_t>(i)];
        if (collisionPairKey(candidate) == collisionPairKey(pair)) return &candidate;
    }
    return nullptr;
}

void mergeCollisionPairs(std::vector<CollisionPair>& pairs)
{
    // front() is only named inside decltype and never evaluated, so an empty list is fine.
    std::map<decltype(collisionPairKey(pairs.front())), CollisionPair> merged;
    for (const CollisionPair& pair : pairs) {
        // The first record of a key is copied whole, so types, revisions and joint groups come
        // from it; later ones add only their vectors and weight.
        auto [it, inserted] = merged.emplace(collisionPairKey(pair), pair);
        if (inserted) continue;
        CollisionPair& sum = it->second;
        sum.pointA = cAdd(sum.pointA, pair.pointA);
        sum.pointB = cAdd(sum.pointB, pair.pointB);
        sum.linearVelocityA = cAdd(sum.linearVelocityA, pair.linearVelocityA);
        sum.linearVelocityB = cAdd(sum.linearVelocityB, pair.linearVelocityB);
        sum.pointVelocityA = cAdd(sum.pointVelocityA, pair.pointVelocityA);
        sum.pointVelocityB = cAdd(sum.pointVelocityB, pair.pointVelocityB);
        sum.normal = cAdd(sum.normal, pair.normal);
        sum.weight += pair.weight;
    }
    pairs.clear();
    for (auto& [key, pair] : merged) {
        // Point velocities (2, 0, 0) and (4, 0, 0) sum to (6, 0, 0) with weight 2 and average to
        // (3, 0, 0). The weight returns to 1, so the result can be merged again like fresh
        // records.
        if (pair.weight >= 2.0f) {
            const float inverse = 1.0f / pair.weight;
            pair.pointA = cScale(pair.pointA, inverse);
            pair.pointB = cScale(pair.pointB, inverse);
            pair.linearVelocityA = cScale(pair.linearVelocityA, inverse);
            pair.linearVelocityB = cScale(pair.linearVelocityB, inverse);
            pair.pointVelocityA = cScale(pair.pointVelocityA, inverse);
            pair.pointVelocityB = cScale(pair.pointVelocityB, inverse);
            pair.normal = cScale(pair.normal, inverse);
            pair.weight = 1.0f;
        }
        pairs.push_back(pair);
    }
}

bool collisionReachesScripts(const CollisionPair& pair)
{
    if (cLength(cSub(pair.pointVelocityA, pair.pointVelocityB)) < 1.0f) return false;
    return !(pair.proxyTypeA == kProxyBody && pair.proxyTypeB == kProxyBody && pair.jointGroupA == pair.jointGroupB);
}
