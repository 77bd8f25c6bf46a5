/*
 * Moves a capsule character through a Bullet world by sweeps and contact correction instead of by
 * the solver. A step runs from updateAction: contacts of the ghost are refreshed and searched for
 * ground, velocities are blended and the capsule is swept up, forward and down, and then the
 * remaining overlap is pushed out. The phases hand each other results through members such as
 * m_verticalVelocity, m_wasOnGround and m_lowestContactDirection, so their order matters. Contacts
 * with movable bodies are gathered during the push-out and given back as one impulse per body at
 * the end.
 */
#include "VorlixCommon/Physics/CharacterController.h"

#include <algorithm>
#include <cmath>

#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/PhysicsProxy.h"

namespace {

// Compared with squared lengths: vectors shorter than about 0.00035 count as zero.
constexpr float kEpsilon = 1.1920929e-07f;
constexpr float kTinySquared = 1.4210855e-14f;
constexpr float kStep = 0.025f;
// Impulses are given for a body of 75 mass units.
constexpr float kInverseCharacterMass = 0.013333334f;
constexpr float kPlatformSpeedLimit = 17.0f;
constexpr float kContactDistance = 0.04f;
// Overlap down to this depth is left alone on walkable ground, and on any surface while airborne.
constexpr float kDeepContact = -0.015f;
constexpr int kNoContactResponse = btCollisionObject::CF_NO_CONTACT_RESPONSE;
constexpr int kCharacterObject = btCollisionObject::CF_CHARACTER_OBJECT;

// The axis indexes the table unchecked, so it must be 0, 1 or 2.
btVector3 upDirection(int axis)
{
    static const btVector3 kAxes[3] = {btVector3(1, 0, 0), btVector3(0, 1, 0), btVector3(0, 0, 1)};
    return kAxes[axis];
}

btVector3 lerpVector(const btVector3& a, const btVector3& b, float t) { return a * (1.0f - t) + b * t; }

// Ignores the ghost itself, objects without contact response, and surfaces facing away from up.
class btKinematicClosestNotMeConvexResultCallback : public btCollisionWorld::ClosestConvexResultCallback {
public:
    btKinematicClosestNotMeConvexResultCallback(btCollisionObject* me, const btVector3& up, btScalar minSlopeDot)
        : ClosestConvexResultCallback(btVector3(0, 0, 0), btVector3(0, 0, 0)), m_me(me), m_up(up), m_minSlopeDot(minSlopeDot)
    {
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        // The returned 1 means "not blocked here". Only the base class call records a hit, so a
        // rejected object leaves the closest hit as it was.
        if (result.m_hitCollisionObject == m_me) return 1;
        if (!result.m_hitCollisionObject->hasContactResponse()) return 1;
        const btVector3 normal = normalInWorldSpace
                                     ? result.m_hitNormalLocal
                                     : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        // The direction given as up is the one a surface must face to block. stepUp passes the
        // downward direction to find ceilings, stepForward the reverse of its move to find
        // surfaces facing the character. It need not be of unit length; the limit then scales with
        // its length.
        if (m_up.dot(normal) < m_minSlopeDot) return 1;
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }

private:
    btCollisionObject* m_me;
    btVector3 m_up;
    btScalar m_minSlopeDot;
};

// Calls visit for each contact point of each pair the ghost is in. Bullet does not fix which side
// of a manifold the ghost is on, so ghostFirst tells the visitor; the normal on B points towards
// A, and visitors negate it when the ghost is A to get a direction from the character into the
// other object.
template <typename Visit>
void forEachContact(btPairCachingGhostObject& ghost, btManifoldArray& manifolds, bool skipWithoutResponse, Visit&& visit)
{
    btBroadphasePairArray& pairs = ghost.getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        // getAllContactManifolds appends, so without this the manifolds of earlier pairs would be
        // visited again.
        manifolds.resize(0);
        btBroadphasePair& pair = pairs[i];
        const auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        if (skipWithoutResponse && !a->hasContactResponse() && !b->hasContactResponse()) continue;
        // A pair has no algorithm until the narrow phase has handled it.
        if (pair.m_algorithm) pair.m_algorithm->getAllContactManifolds(manifolds);
        for (int m = 0; m < manifolds.size(); ++m) {
            btPersistentManifold* manifold = manifolds[m];
            const bool ghostFirst = manifold->getBody0() == &ghost;
            for (int p = 0; p < manifold->getNumContacts(); ++p) visit(*manifold, manifold->getContactPoint(p), ghostFirst);
        }
    }
}

}  // namespace

// The slope limit is the cosine of 60 degrees, 0.5: a surface is walkable when its upward normal
// component is at least that.
CharacterController::CharacterController(std::int32_t characterId, float stepHeight, float gravity, float groundBlend,
                                         float airBlend)
    : m_characterId(characterId),
      m_gravity(gravity),
      m_groundBlend(groundBlend),
      m_airBlend(airBlend),
      m_stepHeight(stepHeight),
      m_maxSlopeCosine(std::cos(1.0471976f))
{
    m_ghostObject = new btPairCachingGhostObject();
    countAllocation();
    m_ghostObject->setWorldTransform(btTransform::getIdentity());
    // Without contact response the solver does not push the ghost; its position comes from this
    // class alone.
    m_ghostObject->setCollisionFlags(kNoContactResponse | kCharacterObject);
    m_rayObject = new btCollisionObject();
    countAllocation();
    m_rayObject->setWorldTransform(btTransform::getIdentity());
}

CharacterController::~CharacterController()
{
    deleteCountedObject(m_ghostObject);
    deleteCountedObject(m_rayObject);
}

// Keeps rotation and velocities. The step start moves along, so the jump in position does not
// appear as distance travelled since that start.
void CharacterController::teleport(const btVector3& position)
{
    btTransform transform = m_ghostObject->getWorldTransform();
    transform.setOrigin(position);
    m_ghostObject->setWorldTransform(transform);
    m_stepStartPosition = position;
}

// The shapes stay the caller's: the destructor deletes the two collision objects, not these. The
// capsule must derive from btConvexInternalShape, and stepForward resizes it for a moment, which
// any other user of the same shape would see.
void CharacterController::setShapes(btConvexShape* capsule, btCollisionShape* rayCapsule)
{
    m_ghostObject->setCollisionShape(capsule);
    m_convexShape = capsule;
    m_rayObject->setCollisionShape(rayCapsule);
    m_rayShape = rayCapsule;
}

// The flag lasts until stepDown next hits a surface; until then an airborne character gets no
// extra downward reach.
void CharacterController::jump()
{
    m_verticalVelocity = m_jumpSpeed;
    m_wasJumping = true;
}

void CharacterController::resetGround()
{
    m_groundObject = nullptr;
    m_groundIndex = -1;
}

// For a capsule this is half the straight part, without the round cap, so the "feet" in
// updateGroundContact are the centre of the lower cap. Other shapes give 0, which puts the feet at
// the origin.
float CharacterController::halfHeight() const
{
    if (!m_convexShape || m_convexShape->getShapeType() != CAPSULE_SHAPE_PROXYTYPE) return 0.0f;
    return static_cast<const btCapsuleShape*>(m_convexShape)->getHalfHeight();
}

void CharacterController::setGhostOrigin(const btVector3& pos)
{
    btTransform transform = m_ghostObject->getWorldTransform();
    transform.setOrigin(pos);
    m_ghostObject->setWorldTransform(transform);
}

// Does nothing while disabled or before a capsule is set. The time step must be above zero,
// because resolvePenetrations divides by it.
void CharacterController::updateAction(btCollisionWorld* world, btScalar dt)
{
    if (!m_enabled || !m_convexShape) return;
    m_stepStartPosition = m_ghostObject->getWorldTransform().getOrigin();
    btVector3 pos = m_stepStartPosition;
    updateGroundContact(world);
    moveStep(pos, dt);
    resolvePenetrations(pos, dt);
}

void CharacterController::updateGroundContact(btCollisionWorld* world)
{
    m_onGround = false;
    m_lowestContactDirection.setZero();
    // Brings the ghost's contacts up to date for its present position. resolvePenetrations reads
    // the same manifolds after the move without another dispatch.
    world->getDispatcher()->dispatchAllCollisionPairs(m_ghostObject->getOverlappingPairCache(), world->getDispatchInfo(),
                                                     world->getDispatcher());
    float minDistance = kContactDistance;
    const btVector3 feet = m_ghostObject->getWorldTransform().getOrigin() - upDirection(m_upAxis) * halfHeight();
    forEachContact(*m_ghostObject, m_manifoldArray, true,
                   [&](btPersistentManifold& manifold, const btManifoldPoint& point, bool ghostFirst) {
                       const float distance = point.getDistance();
                       if (!(distance < kContactDistance)) return;
                       const btVector3 n = point.m_normalWorldOnB * (ghostFirst ? -1.0f : 1.0f);
                       if (distance < minDistance) {
                           minDistance = distance;
                           const btCollisionObject* other = ghostFirst ? manifold.getBody1() : manifold.getBody0();
                           const btRigidBody* body = btRigidBody::upcast(other);
                           if (n[m_upAxis] <= -m_maxSlopeCosine && body) {
                               // Velocity of the body at the feet, spin included: a platform
                               // turning at 1 radian per second about z, with the feet 2 units
                               // along x from its origin, carries the character at 2 along y.
                               const btVector3 r = feet - body->getWorldTransform().getOrigin();
                               m_groundVelocity = body->getLinearVelocity() + body->getAngularVelocity().cross(r);
                               m_groundObject = other;
                               m_groundIndex = ghostFirst ? point.m_index1 : point.m_index0;
                               m_groundPoint = ghostFirst ? point.getPositionWorldOnB() : point.getPositionWorldOnA();
                               m_onGround = true;
                           }
                       }
                       // Starts from zero, so only directions pointing below horizontal are taken,
                       // and the steepest downward one wins. moveStep reads it to slow uphill
                       // walking.
                       if (n[m_upAxis] < m_lowestContactDirection[m_upAxis]) m_lowestContactDirection = n;
                   });
}

void CharacterController::moveStep(btVector3& pos, float dt)
{
    // Taken once before anything moves; stepDown and resolvePenetrations rely on this value for
    // the rest of the step.
    m_wasOnGround = isStandingOnGround();

    if (m_pendingImpulse.length2() > 0.0f) {
        btVector3 change = m_pendingImpulse * kInverseCharacterMass;
        // The limit applies to the whole change before it is split into vertical (z) and
        // horizontal parts. An impulse of 150 upwards adds 2 to the vertical velocity.
        if (change.length() > m_maxSpeed) change = change.normalized() * m_maxSpeed;
        m_verticalVelocity += change.z();
        m_velocity += btVector3(change.x(), change.y(), 0.0f);
        m_pendingImpulse.setZero();
    }

    float v = m_verticalVelocity - m_gravity * dt;
    // Makes the braking independent of step length: a step of 0.025 gives 0.1, removing a tenth of
    // the speed above m_fallSpeed, so 60 against a limit of 50 becomes 59.
    const float soften = 1.0f - std::pow(0.9f, 40.0f * dt);
    if (v > 0.0f && v > m_fallSpeed) {
        v += soften * (m_fallSpeed - v);
        v = std::min(v, m_maxSpeed);
    }
    if (v < 0.0f && v < -m_fallSpeed) {
        v += soften * (-m_fallSpeed - v);
        v = std::max(v, -m_maxSpeed);
    }
    m_verticalVelocity = v;
    m_verticalOffset = v * dt;

    if (m_lowestContactDirection[m_upAxis] < -m_maxSlopeCosine && m_targetVelocity.length2() > kEpsilon) {
        // The contact direction points into the slope, so a positive product means walking uphill.
        // Straight up a 30 degree slope it is 0.5 and the target speed is halved. The member
        // itself is scaled, and stepDown and applyPushes read the reduced value.
        const float d = m_targetVelocity.normalized().dot(m_lowestContactDirection);
        if (d > 0.0f) m_targetVelocity *= 1.0f - d;
    }

    // The share of the old velocity kept per step: 0.9 keeps nine tenths and takes one tenth of
    // the target. It is not scaled by the time step.
    const float keep = m_wasOnGround ? m_groundBlend : m_airBlend;
    m_velocity = m_velocity * keep + m_targetVelocity * (1.0f - keep);

    const float platformSpeed = m_groundVelocity.length();
    // In the air the last platform's velocity still carries the character, and only the part above
    // the limit fades. At 34 a step takes away 2.5 percent, leaving 33.15.
    if (!m_wasOnGround && platformSpeed > kPlatformSpeedLimit) {
        m_groundVelocity -= (m_groundVelocity - m_groundVelocity * (kPlatformSpeedLimit / platformSpeed)) * kStep *
                            (platformSpeed * (1.0f / kPlatformSpeedLimit));
    }

    // Raising first lets the forward sweep pass over low obstacles, and the last sweep sets the
    // character down again. The sweeps take their positions as arguments, so the ghost is placed
    // only once, afterwards.
    stepUp(pos);
    stepForward(pos, (m_velocity + m_groundVelocity) * dt);
    stepDown(pos, dt);
    setGhostOrigin(pos);
}

CharacterController::SweepHit CharacterController::sweep(const btVector3& from, const btVector3& to,
                                                         const btVector3& up, float minSlopeDot, bool clearBit16)
{
    btKinematicClosestNotMeConvexResultCallback callback(m_ghostObject, up, minSlopeDot);
    const btBroadphaseProxy* handle = m_ghostObject->getBroadphaseHandle();
    callback.m_collisionFilterGroup = handle ? handle->m_collisionFilterGroup : 1;
    callback.m_collisionFilterMask = handle ? handle->m_collisionFilterMask : -1;
    // 16 is Bullet's sensor trigger group; with it cleared, area triggers do not block the sweep.
    if (clearBit16) callback.m_collisionFilterMask &= ~16;
    // The ghost's own sweep tests only objects already in its overlap list, not the whole world.
    // The capsule is swept unrotated, whatever the ghost's rotation.
    m_ghostObject->convexSweepTest(m_convexShape, btTransform(btQuaternion::getIdentity(), from),
                                   btTransform(btQuaternion::getIdentity(), to), callback, 0.0f);
    SweepHit hit;
    if (callback.hasHit() && callback.m_closestHitFraction < 1.0f) {
        hit.hit = true;
        hit.fraction = callback.m_closestHitFraction;
        hit.normal = callback.m_hitNormalWorld;
    }
    return hit;
}

void CharacterController::stepUp(btVector3& pos)
{
    const btVector3 up = upDirection(m_upAxis);
    // Upward motion is added here and falling is left to stepDown, which takes the step height
    // back. With a step height of 0.3 and a rise of 0.1 the capsule goes up 0.4 and down 0.3,
    // leaving 0.1.
    const btVector3 target = pos + up * (m_stepHeight + std::max(m_verticalOffset, 0.0f));
    // A ceiling cancels the whole raise, not just the blocked part, and ends a jump.
    if (sweep(pos, target, -up, 0.05f, true).hit) {
        m_verticalVelocity = 0.0f;
        m_verticalOffset = 0.0f;
        return;
    }
    m_currentStepOffset = m_stepHeight;
    pos = target;
}

void CharacterController::stepForward(btVector3& pos, const btVector3& move)
{
    if (move.length2() < kEpsilon) return;
    btVector3 target = pos + move;

    // A slightly wider and shorter capsule for the horizontal sweeps, so that the floor under
    // the character does not stop them.
    btVector3 grow(0.02f, 0.02f, 0.02f);
    grow[m_upAxis] = -0.02f;
    auto* convex = static_cast<btConvexInternalShape*>(m_convexShape);
    const btVector3 dimensions = convex->getImplicitShapeDimensions();
    // The shape itself is changed, so every path from here must reach the restoring call at the
    // end. A return in between would leave the capsule widened, and the next step would widen it
    // further.
    convex->setImplicitShapeDimensions(dimensions + grow);

    const SweepHit first = sweep(pos, target, pos - target, 0.0001f, true);
    if (!first.hit) {
        pos = target;
    } else {
        // Stops a thousandth of the move short of the surface: a hit at 0.5 gives 0.499. Hits
        // nearer than that still advance by a thousandth.
        pos = lerpVector(pos, target, first.fraction > 0.001f ? first.fraction - 0.001f : 0.001f);
        btVector3 rest = target - pos;
        btVector3 n = first.normal;
        n[m_upAxis] = 0.0f;
        // Slides along the wall: with a normal of (-1, 0, 0) a rest of (0.1, 0.2, 0) becomes (0,
        // 0.2, 0). Flattening the normal first keeps the slide from climbing or sinking.
        rest -= n * n.dot(rest);
        if (rest.length2() > kEpsilon) {
            const btVector3 target2 = pos + rest;
            // The slide is swept once; whatever a second obstacle blocks is dropped for this step.
            const SweepHit second = sweep(pos, target2, pos - target2, 0.0001f, false);
            pos = second.hit ? lerpVector(pos, target2, second.fraction > 0.001f ? second.fraction - 0.001f : 0.001f) : target2;
        }
    }
    convex->setImplicitShapeDimensions(dimensions);
}

void CharacterController::stepDown(btVector3& pos, float dt)
{
    const btVector3 up = upDirection(m_upAxis);
    float down = (m_verticalVelocity < 0.0f ? -m_verticalVelocity : 0.0f) * dt;
    if (down > 0.0f && (m_wasOnGround || !m_wasJumping)) {
        // Reaches further down by half the intended walking distance, so that walking downhill
        // keeps contact with the slope instead of leaving it at each step. The cap below holds the
        // fall to m_fallSpeed.
        down += m_targetVelocity.length() * dt * 0.5f;
        down = std::min(down, m_fallSpeed * dt);
    }
    const btVector3 drop = up * (m_currentStepOffset + down);
    if (drop.length2() < kTinySquared) return;
    const btVector3 target = pos - drop;
    const SweepHit hit = sweep(pos, target, up, 0.05f, true);
    if (!hit.hit) {
        pos = target;
        // Counts steps in a row without walkable ground, whether falling free or touching a steep
        // surface; landing on a walkable one resets it.
        ++m_steepContactCount;
        return;
    }
    pos = lerpVector(pos, target, hit.fraction);
    m_wasJumping = false;
    const btVector3& n = hit.normal;
    if (n[m_upAxis] < m_maxSlopeCosine)
        ++m_steepContactCount;
    else
        m_steepContactCount = 0;
    const auto projectOnPlane = [&] {
        m_velocity -= n * n.dot(m_velocity);
        m_velocity[m_upAxis] = 0.0f;
    };
    // Until the limit is reached even a steep surface holds the character like a floor, so brief
    // contact with an edge does not start a slide.
    if (m_steepContactCount < m_steepContactLimit) {
        if (m_verticalVelocity <= 0.0f) {
            m_verticalVelocity = 0.0f;
            m_verticalOffset = 0.0f;
        } else {
            projectOnPlane();
        }
    } else if (m_verticalVelocity < 0.0f) {
        const btVector3 g = up * m_verticalVelocity;
        // Turns the fall into motion along the slope and keeps its horizontal part: falling at 10
        // onto a normal of (0.96, 0, 0.28) adds about 2.69 along x, away from the slope.
        btVector3 slide = g - n * n.dot(g);
        slide[m_upAxis] = 0.0f;
        m_velocity += slide;
    } else {
        projectOnPlane();
    }
}

void CharacterController::resolvePenetrations(btVector3& pos, float dt)
{
    std::int32_t count = 0;
    btVector3 sum(0, 0, 0);
    bool liftContact = false;
    forEachContact(*m_ghostObject, m_manifoldArray, false,
                   [&](btPersistentManifold& manifold, const btManifoldPoint& point, bool ghostFirst) {
                       // Sensor volumes (area triggers) overlap a character without pushing it.
                       const btCollisionObject* touched = ghostFirst ? manifold.getBody1() : manifold.getBody0();
                       const btBroadphaseProxy* handle = touched->getBroadphaseHandle();
                       if (handle && (handle->m_collisionFilterGroup & btBroadphaseProxy::SensorTrigger)) return;
                       if (const PhysicsProxy* proxy = PhysicsProxy::fromObject(manifold.getBody0())) {
                           if (proxy->getProxyType() == PhysicsProxyType::Lift &&
                               static_cast<const LiftPhysicsProxy*>(proxy)->m_liftPart != 0)
                               liftContact = true;
                       }
                       const float d = point.getDistance();
                       if (!(d < 0.0f)) return;
                       const btVector3 n = point.m_normalWorldOnB * (ghostFirst ? -1.0f : 1.0f);
                       // Deep overlap is corrected in any direction. Shallow overlap is corrected
                       // only when the character stood on the ground and the surface is not
                       // walkable floor, so resting on a floor does not lift it each step.
                       if (!(d < kDeepContact || (m_wasOnGround && n[m_upAxis] > -m_maxSlopeCosine))) return;
                       auto* other = const_cast<btCollisionObject*>(ghostFirst ? manifold.getBody1() : manifold.getBody0());
                       if (!other->isStaticObject() && other != m_groundObject)
                           recordPush(other, n, ghostFirst ? point.getPositionWorldOnB() : point.getPositionWorldOnA(), -d);
                       ++count;
                       // The direction points into the other object and d is negative, so the sum
                       // points out of the overlap.
                       sum += n * d;
                   });
    if (count > 0) {
        // A lone contact with a lift part shifts neither position nor velocity. Otherwise the
        // average is used: two contacts 0.02 deep in the same wall move the character 0.02, not
        // 0.04.
        if (!(count == 1 && liftContact)) {
            pos += sum / float(count);
            setGhostOrigin(pos);
            m_velocity += sum * m_groundBlend / (float(count) * dt);
        }
        // Hands any vertical part over to the vertical velocity, leaving m_velocity horizontal for
        // the next blend.
        m_verticalVelocity += m_velocity[m_upAxis];
        m_velocity[m_upAxis] = 0.0f;
    }
    applyPushes();
}

// Sums contacts per body, so a body touched at several points gets one impulse. Objects that are
// not rigid bodies, and kinematic ones, are left out.
void CharacterController::recordPush(btCollisionObject* object, const btVector3& normal, const btVector3& point,
                                     float depth)
{
    btRigidBody* body = btRigidBody::upcast(object);
    if (!body || body->isKinematicObject()) return;
    PushRecord& record = m_pushes[body];
    record.normalSum += normal;
    record.pointSum += point;
    record.depthSum += depth;
    record.count += 1;
}

void CharacterController::applyPushes()
{
    for (auto& [body, record] : m_pushes) {
        // Normals that cancel out, as when a body presses from both sides, give no direction to
        // push in and could not be normalized.
        if (body == m_groundObject || record.normalSum.length2() < kTinySquared) continue;
        const btVector3 centre = record.pointSum / float(record.count);
        const btVector3 r = centre - body->getWorldTransform().getOrigin();
        const btVector3 own(m_targetVelocity.x(), m_targetVelocity.y(), m_verticalVelocity);
        const btVector3 rel = own - (body->getLinearVelocity() + body->getAngularVelocity().cross(r));
        const float inverseMass = body->getInvMass();
        // The body's mass plus one, at most 150: mass 10 gives 11, mass 400 gives 150. A zero
        // inverse mass also gives 150 and avoids the division.
        const float k = std::clamp(inverseMass > 0.0f ? 1.0f / inverseMass + 1.0f : 150.0f, 0.0f, 150.0f);
        // Pushes along the average contact direction with the full relative speed, whatever its
        // own direction: mass 10 at a relative speed of 2 gets an impulse of 22.
        body->applyImpulse(record.normalSum.normalized() * rel.length() * k, r);
        body->activate();
        // The impulse changes the body outside its own simulation, so its proxy must be told, or a
        // resting body would go on being treated as unmoved.
        noteBodyWritten(body);
    }
    // Records last one step; kept longer, they would repeat old pushes and hold pointers to bodies
    // that may be gone.
    m_pushes.clear();
}
