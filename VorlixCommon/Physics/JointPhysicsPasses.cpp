/*
 * Replaces a joint's proxy in two steps: removeStale takes the outdated one out of the physics,
 * then createMissing builds and adds its successor. The removal has to come first, because
 * createMissing leaves a joint alone while any proxy is registered under its id, however old.
 * makeJointPhysicsProxy assembles a proxy from two bodies and a constraint factory.
 */
#include "VorlixCommon/Physics/JointPhysicsPasses.h"

#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Physics/PhysicsBase.h"

namespace JointPhysicsPasses {

bool removeStale(JointPhysicsSource& joint, PhysicsBase& physics)
{
    VORLIX_ASSERT(joint.getJointRevision() != 0);
    std::shared_ptr<JointPhysicsProxy> proxy = physics.getJointPhysics(joint.getJointId());
    if (!proxy) return false;
    const std::int32_t revision = joint.getJointRevision();
    // The -1 needs its own test because it compares below a normal revision: a proxy built at 3
    // goes when the joint reaches 4 or -1, but stays at 3 unless a rebuild is asked for.
    if (!(proxy->m_revision < revision || revision == -1 || joint.needsPhysicsRebuild())) return false;
    physics.removeJointPhysics(proxy);
    return true;
}

bool createMissing(JointPhysicsSource& joint, PhysicsBase& physics)
{
    VORLIX_ASSERT(joint.getJointRevision() != 0);
    // Without the -1 test, a joint being destroyed would get a new proxy right after losing its
    // old one.
    if (joint.getJointRevision() == -1 || !joint.isComplete()) return false;
    if (physics.getJointPhysics(joint.getJointId())) return false;
    std::shared_ptr<JointPhysicsProxy> proxy = joint.buildJointPhysics();
    if (!proxy) return false;
    physics.addJointPhysics(proxy);
    return true;
}

}  // namespace JointPhysicsPasses

std::shared_ptr<JointPhysicsProxy> makeJointPhysicsProxy(std::int32_t jointId, std::int32_t jointRevision,
                                                         const std::shared_ptr<BodyPhysicsProxy>& bodyProxyA,
                                                         const std::shared_ptr<BodyPhysicsProxy>& bodyProxyB,
                                                         const JointConstraintFactory& makeConstraint)
{
    const bool ready = bodyProxyA && bodyProxyB && bodyProxyA->getRigidBody() &&
                       bodyProxyB->getRigidBody() && makeConstraint;
    if (!ready) {
        ::assertFailed("bodyProxyA && bodyProxyB", ::logSourceName(__FILE__), __LINE__);
        return nullptr;
    }
    btTypedConstraint* constraint =
        makeConstraint(*bodyProxyA->getRigidBody(), *bodyProxyB->getRigidBody());
    if (!constraint) return nullptr;
    // Counted only once the factory has delivered, so a null constraint leaves the counter
    // untouched.
    countAllocation();
    auto proxy = std::make_shared<JointPhysicsProxy>(jointId);
    proxy->m_revision = jointRevision;
    proxy->m_constraint = constraint;
    return proxy;
}
