#pragma once
// Keeping every joint's constraint in line with the joint: a joint whose revision moved past the
// revision its proxy was built at (or that is being destroyed, or asks for a rebuild) loses its
// proxy in the removal pass, and a complete joint without a proxy gets a new one in the creation
// pass. Dropping the last owner of a proxy deletes its constraint.
#include <cstdint>
#include <functional>
#include <memory>

class btRigidBody;
class btTypedConstraint;
class BodyPhysicsProxy;
class JointPhysicsProxy;
class PhysicsBase;

// What the passes need of a joint.
class JointPhysicsSource {
public:
    virtual ~JointPhysicsSource() = default;
    virtual std::int32_t getJointId() const = 0;
    // -1 while the joint is being destroyed.
    virtual std::int32_t getJointRevision() const = 0;
    // Both child shapes are set.
    virtual bool isComplete() const = 0;
    // The joint's own reason to rebuild besides a new revision.
    virtual bool needsPhysicsRebuild() const = 0;
    // A proxy at the joint's current revision; empty when it cannot be built yet.
    virtual std::shared_ptr<JointPhysicsProxy> buildJointPhysics() = 0;
};

namespace JointPhysicsPasses {

// True when a stale proxy was taken out of the physics.
bool removeStale(JointPhysicsSource& joint, PhysicsBase& physics);
// True when a new proxy was built and added.
bool createMissing(JointPhysicsSource& joint, PhysicsBase& physics);

}  // namespace JointPhysicsPasses

using JointConstraintFactory = std::function<btTypedConstraint*(btRigidBody& bodyA, btRigidBody& bodyB)>;

// The proxy of a joint between two bodies, its constraint made by the factory (counted as a live
// physics object). Without both body proxies and their rigid bodies it reports
// "bodyProxyA && bodyProxyB" and returns empty: the joint is retried in a later creation pass.
std::shared_ptr<JointPhysicsProxy> makeJointPhysicsProxy(std::int32_t jointId, std::int32_t jointRevision,
                                                         const std::shared_ptr<BodyPhysicsProxy>& bodyProxyA,
                                                         const std::shared_ptr<BodyPhysicsProxy>& bodyProxyB,
                                                         const JointConstraintFactory& makeConstraint);
