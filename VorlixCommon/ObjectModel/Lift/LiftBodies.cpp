// The static bodies a lift carries: taking them on, moving them with the platform, and letting
// them go again as dynamic bodies or destroying them. On a client only the set is kept in step
// with the replicated lift ids.
#include <vector>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/Physics/PhysicsBase.h"

namespace {
// The cast cuts toward zero, so negative values need -0.5: -2.6 becomes -3.1 and then -3, where
// adding 0.5 would give -2.
std::int32_t roundHalfAway(float value)
{
    return static_cast<std::int32_t>(value >= 0.0f ? value + 0.5f : value - 0.5f);
}
}  // namespace

void Lift::addBody(const std::shared_ptr<StaticBody>& body)
{
    if (!body) return;
    // Only the first body sets the anchor, so this test must come before the insert. The platform
    // top is taken into that body's own frame and counted in quarter-unit cells: a local x of 0.74
    // gives 2.96, so cell 3.
    if (m_bodySet_s.empty()) {
        const btVector3 top(kCell * m_position.x, kCell * m_position.y, kCell * m_position.z + kCell * (m_level + 2));
        const btVector3 q = body->getStoredTransform().inverse() * top;
        m_anchor = Vec3i(roundHalfAway(4 * q.x()), roundHalfAway(4 * q.y()), roundHalfAway(4 * q.z()));
    }
    m_bodySet_s.insert(body);
    // A client only keeps the set. The lift id and the controllers are the server's to change.
    if (!SharedCore::isServer()) return;
    body->setLiftId(m_iId);
    body->markChanged();
    for (const auto& shape : body->getShapes()) {
        if (const auto& controller = shape->getController()) controller->deactivate();
    }
}

// Takes the body off the lift but leaves it static, unlike releaseBody.
void Lift::removeBody(const std::shared_ptr<StaticBody>& body)
{
    if (!body) return;
    if (SharedCore::isServer()) {
        body->setLiftId(-1);
        body->markChanged();
    }
    m_bodySet_s.erase(body);
}

std::shared_ptr<RigidBody> Lift::releaseBody(const btVector3& offset, const std::shared_ptr<StaticBody>& body)
{
    std::shared_ptr<RigidBody> result;
    if (!body) return result;
    if (SharedCore::isServer()) {
        body->setLiftId(-1);
        body->markChanged();
        result = makeDynamicFromStatic(body, offset);
        // The static body goes only once its dynamic replacement exists. If none could be made it
        // stays in the world, no longer on the lift.
        if (result) body->destroy();
    }
    // The erase must stay the last use of body: releaseAllBodies passes a reference to the set's
    // own element, which dies here.
    m_bodySet_s.erase(body);
    return result;
}

void Lift::destroyBody(const std::shared_ptr<StaticBody>& body)
{
    if (!body) return;
    if (SharedCore::isServer()) {
        // A copy of the list, because removeShape changes the body's shapes while the loop runs.
        const std::vector<std::shared_ptr<ChildShape>> shapes = body->getShapes();
        for (const auto& shape : shapes) {
            body->removeShape(shape);
            shape->detachAllJoints();
            shape->destroyController();
            if (!shape->wantsDestruction()) shape->destroy();
        }
        if (!body->wantsDestruction()) body->destroy();
    }
    m_bodySet_s.erase(body);
}

// The loop ends because releaseBody erases the body even when no dynamic one was made. A null
// entry would never be erased, and addBody lets none in.
void Lift::releaseAllBodies()
{
    while (!m_bodySet_s.empty()) releaseBody(btVector3(0, 0, 0), *m_bodySet_s.begin());
}

void Lift::destroyAllBodies()
{
    while (!m_bodySet_s.empty()) destroyBody(*m_bodySet_s.begin());
}

bool Lift::isCreationOnLift(const std::shared_ptr<RigidBody>& body) const
{
    if (!body) return false;
    RigidBody::BodySet creation;
    body->getCreationBodies(creation);
    // The 4 x 4 layer is centred on the anchor: anchor x 5 gives corner 3 and covers cells 3 to 6.
    const Vec3i corner(m_anchor.x - 2, m_anchor.y - 2, m_anchor.z);
    for (const auto& member : creation) {
        if (member->overlapsBox(Vec3i(4, 4, 1), corner)) return true;
    }
    return false;
}

void Lift::validateBodies()
{
    // Iterates over a copy, since releaseBody erases from the set and would invalidate the
    // iterator.
    const std::set<std::shared_ptr<StaticBody>> copy = m_bodySet_s;
    for (const auto& body : copy) {
        if (!isCreationOnLift(body)) releaseBody(btVector3(0, 0, 0), body);
    }
}

void Lift::moveBodies(float step)
{
    for (const auto& body : m_bodySet_s) {
        std::shared_ptr<PhysicsBase> physics = getWorldPhysics(body->getWorldId());
        std::shared_ptr<BodyPhysicsProxy> p =
            physics ? physics->getBodyPhysics(static_cast<std::uint32_t>(body->getId())) : nullptr;
        // A body without a rigid body in its world's physics is passed over, and no update is
        // queued for it.
        if (!p || !p->getRigidBody()) continue;
        btRigidBody& rb = *p->getRigidBody();
        if (!rb.isKinematicObject())
            ::assertFailed("p->m_pDynamicsWorldRigidBody->isKinematicObject()", ::logSourceName(__FILE__), __LINE__);
        btVector3& origin = rb.getWorldTransform().getOrigin();
        // The step is in levels: a full step of 0.1625 raises the body by about 0.0406 world
        // units, the platform's 1.625 per second at 40 ticks.
        origin.setZ(origin.z() + step * kCell);
        // On the arriving tick the body still moves by the last step, but its velocity is already
        // zero, so it is not left with a speed while standing still.
        if (m_height == static_cast<float>(m_level)) {
            rb.setLinearVelocity(btVector3(0, 0, 0));
        } else {
            rb.setLinearVelocity(btVector3(0, 0, step > 0 ? kPlatformSpeed : -kPlatformSpeed));
            rb.activate(true);
        }
        if (g_vorlixGOMBase) g_vorlixGOMBase->queueBodyUpdate(body->getId());
    }
}
