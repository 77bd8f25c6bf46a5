// The registry's joints: filing, creation, the tick's two constraint passes, joint groups and the
// joints' part of the session's end.
#include <set>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/PistonJoint.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"
#include "VorlixCommon/ObjectModel/Joints/SpringJoint.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/Physics/PhysicsBase.h"

// The do/while (0) makes the macro a single statement, so it can stand in an unbraced if. It
// reports and does nothing more; callers that must stop test the condition again themselves.
#define GOM_ASSERT_TEXT(condition, text) \
    do { if (!(condition)) ::assertFailed(text, ::logSourceName(__FILE__), __LINE__); } while (0)

// Next number for a joint group. updateJointGroups takes a fresh one for every group it rebuilds,
// so a regrouped creation doesn't keep its former number.
std::int32_t g_nextJointGroupId = 1;

// ---- Filing --------------------------------------------------------------------------------------

bool GOMBase::addJoint(const std::shared_ptr<Joint>& joint)
{
    if (!joint) return false;
    // A duplicate id is reported and refused, and the joint already filed stays. A null joint is
    // refused without a report.
    auto it = m_worldJointMap.find(joint->getId());
    GOM_ASSERT_TEXT(!it.found(), "it == m_worldJointMap.end()");
    if (it.found()) return false;
    m_worldJointMap.set(joint->getId(), joint);
    return true;
}

bool GOMBase::removeJoint(const std::shared_ptr<Joint>& joint)
{
    // A null joint and one that isn't filed end the same way: the assertion reports and the result
    // is false.
    const bool bRemoved = joint && m_worldJointMap.remove(joint->getId());
    GOM_ASSERT_TEXT(bRemoved, "bRemoved");
    return bRemoved;
}

std::shared_ptr<Joint> GOMBase::getJoint(std::int32_t id) const
{
    auto it = m_worldJointMap.find(id);
    // A joint marked for destruction is hidden from lookups although it stays in the map until
    // jointRemovalPass takes it out. Until then addJoint still sees its id as used.
    if (!it.found() || it.value()->wantsDestruction()) return nullptr;
    return it.value();
}

std::shared_ptr<JointPhysicsProxy> GOMBase::getJointProxy(std::uint16_t worldId, std::int32_t jointId) const
{
    std::shared_ptr<PhysicsBase> physics = getWorldPhysics(worldId);
    return physics ? physics->getJointPhysics(jointId) : nullptr;
}

// Shared body of the three public creators. The assertion text comes in as an argument so that a
// call on a client is reported with the kind of joint that was asked for.
template <typename Kind>
std::shared_ptr<Kind> GOMBase::createJoint(const Uuid& uuid, std::uint32_t color, const char* clientAssert)
{
    if (!SharedCore::isServer()) {
        ::assertFailed(clientAssert, ::logSourceName(__FILE__), __LINE__);
        return nullptr;
    }
    const std::int32_t id = g_vorlixUniqueIdProvider ? g_vorlixUniqueIdProvider->getNextId(UniqueIdKind::Joint) : 0;
    auto joint = std::make_shared<Kind>(id, uuid, color);
    joint->setSelf(joint);
    addJoint(joint);
    return joint;
}

std::shared_ptr<RotationalJoint> GOMBase::createRotationalJoint(const Uuid& uuid, std::uint32_t color)
{
    return createJoint<RotationalJoint>(uuid, color, "0 && \"Create RotationalJoint on client :o\"");
}

std::shared_ptr<SpringJoint> GOMBase::createSpringJoint(const Uuid& uuid, std::uint32_t color)
{
    return createJoint<SpringJoint>(uuid, color, "0 && \"Create SpringJoint on client :o\"");
}

std::shared_ptr<PistonJoint> GOMBase::createPistonJoint(const Uuid& uuid, std::uint32_t color)
{
    return createJoint<PistonJoint>(uuid, color, "0 && \"Create PistonJoint on client :o\"");
}

std::shared_ptr<ControllerBase> GOMBase::createControllerForJoint(const Uuid& uuid, const std::shared_ptr<Joint>& joint)
{
    // Without a shape manager, a joint or a controller from the manager the result is null and
    // nothing has been changed. Otherwise the controller gets its host joint before the registry
    // takes it in.
    if (!g_vorlixShapeManager || !joint) return nullptr;
    std::shared_ptr<ControllerBase> controller = g_vorlixShapeManager->createController(uuid);
    if (!controller) return nullptr;
    joint->setHostedController(controller);
    addController(controller);
    return controller;
}

// ---- Constraint passes ---------------------------------------------------------------------------

void GOMBase::removeJointPhysics(const std::shared_ptr<Joint>& joint)
{
    GOM_ASSERT_TEXT(joint->getRevision() != 0, "joint->getRevision() != 0");
    // Looks in the world stored in the joint itself, while addJointPhysics goes by the world of
    // body A. Removal therefore works for a joint that no longer has a body.
    if (std::shared_ptr<PhysicsBase> physics = getWorldPhysics(joint->getWorldId()))
        JointPhysicsPasses::removeStale(*joint, *physics);
}

void GOMBase::addJointPhysics(const std::shared_ptr<Joint>& joint)
{
    GOM_ASSERT_TEXT(joint->getRevision() != 0, "joint->getRevision() != 0");
    std::shared_ptr<RigidBody> bodyA = joint->getBodyA();
    // Without body A there is no world to build in, so the joint is left without a constraint for
    // now.
    if (!bodyA) return;
    if (std::shared_ptr<PhysicsBase> physics = getWorldPhysics(bodyA->getWorldId()))
        JointPhysicsPasses::createMissing(*joint, *physics);
}

// First of the two passes: stale constraints go, the server reports the joints, and those marked
// for destruction leave the registry.
void GOMBase::jointRemovalPass()
{
    std::vector<std::shared_ptr<Joint>> dead;
    for (std::uint32_t i = 0; i < m_worldJointMap.count(); ++i) {
        const std::shared_ptr<Joint> joint = m_worldJointMap.valueAt(i);
        removeJointPhysics(joint);
        if (SharedCore::isServer()) reportObject(joint);
        // Dead joints are gathered and removed after the loop, because removing one here would
        // change the map while it is being walked by index.
        if (joint->wantsDestruction()) dead.push_back(joint);
    }
    for (const auto& joint : dead) {
        // The hosted controller is released and destroyed first, while its host joint is still
        // filed.
        joint->clearHostedController();
        removeJoint(joint);
    }
}

// Second pass: builds what is missing for joints whose body A exists and is not a ghost. A joint
// skipped here is looked at again the next time the pass runs.
void GOMBase::jointCreationPass()
{
    for (std::uint32_t i = 0; i < m_worldJointMap.count(); ++i) {
        const std::shared_ptr<Joint> joint = m_worldJointMap.valueAt(i);
        std::shared_ptr<RigidBody> bodyA = joint->getBodyA();
        // A joint mounted on one side only is normal while a creation is being built.
        if (!bodyA) continue;
        if (!bodyA->isGhost()) addJointPhysics(joint);
    }
}

// Takes down all joints at the session's end. For each one the constraint goes first, then the
// controllers, then the attachments; the world id and the links are needed for the earlier steps.
void GOMBase::cleanUpJoints()
{
    for (std::uint32_t i = 0; i < m_worldJointMap.count(); ++i) {
        const std::shared_ptr<Joint> joint = m_worldJointMap.valueAt(i);
        if (std::shared_ptr<JointPhysicsProxy> proxy = getJointProxy(joint->getWorldId(), joint->getId())) {
            if (std::shared_ptr<PhysicsBase> physics = getWorldPhysics(joint->getWorldId())) physics->removeJointPhysics(proxy);
        }
        if (joint->getController()) joint->getController()->disconnectJoint(joint);
        joint->clearHostedController();
        // Both sides must be empty before the last reference goes, since the joint's destructor
        // asserts that it holds no child shape.
        joint->resetAttachment(true);
        joint->resetAttachment(false);
        // Joint::destroy asserts that it has not been called before, so joints already marked are
        // passed over.
        if (!joint->wantsDestruction()) joint->destroy();
    }
    m_worldJointMap.clear();
}

// ---- Joint groups --------------------------------------------------------------------------------

const std::vector<std::int32_t>& GOMBase::getJointGroupBodyIds(std::int32_t groupId) const
{
    // The function returns a reference, so an unknown group needs an empty list that outlives the
    // call.
    static const std::vector<std::int32_t> kNone;
    auto it = m_jointGroupMap.find(groupId);
    return it.found() ? it.value().m_bodyIds : kNone;
}

// Finds the bodies whose physics lags behind their revision, turns loose static bodies dynamic on
// the server, refreshes bounds, and then numbers the affected creations anew. Bodies outside those
// creations keep their group number.
void GOMBase::updateJointGroups(bool isServer)
{
    std::set<std::shared_ptr<RigidBody>> makeDynamic;
    std::set<std::shared_ptr<RigidBody>> dirty;
    // On the server a changed body pulls in all members of its old group. If a creation has just
    // split, the part that did not change itself is then regrouped too, instead of sharing the old
    // number with the other half.
    const auto markDirty = [&](const std::shared_ptr<RigidBody>& body) {
        dirty.insert(body);
        if (!isServer) return;
        for (const auto& shape : body->getShapes()) shape->markJointsChanged();
        for (std::int32_t id : getJointGroupBodyIds(body->getJointGroupId())) {
            if (std::shared_ptr<RigidBody> member = getBody(id)) dirty.insert(member);
        }
    };

    for (std::uint32_t i = 0; i < m_worldBodyMap.count(); ++i) {
        const std::shared_ptr<RigidBody> body = m_worldBodyMap.valueAt(i);
        if (body->isGhost()) continue;
        // A static body that sits on no lift is due to become dynamic. It is only noted here: the
        // conversion removes the body from m_worldBodyMap, which this loop is walking.
        if (isServer && body->isStatic() && static_cast<StaticBody&>(*body).getLiftId() == 0) {
            makeDynamic.insert(body);
            continue;
        }
        std::shared_ptr<PhysicsBase> physics = getWorldPhysics(body->getWorldId());
        std::shared_ptr<BodyPhysicsProxy> proxy =
            physics ? physics->getBodyPhysics(static_cast<std::uint32_t>(body->getId())) : nullptr;
        // A proxy built at revision 3 is stale once the body is at 4. A body with no proxy counts
        // as stale as soon as its revision is above 0.
        const bool stale = proxy ? proxy->m_builtRevision != body->getRevision() : body->getRevision() > 0;
        if (stale) markDirty(body);
    }

    for (const auto& body : makeDynamic) {
        std::shared_ptr<DynamicBody> dynamic = makeDynamicFromStatic(body, btVector3(0, 0, 0));
        // If no dynamic body could be made, the static one stays in the registry untouched.
        if (!dynamic) continue;
        // The old body is marked and reported before it leaves the registry, and its replacement
        // joins the dirty set so that it gets bounds and a group below.
        body->destroy();
        reportObject(body);
        removeBody(body);
        dirty.insert(dynamic);
        for (const auto& shape : dynamic->getShapes()) shape->markJointsChanged();
    }

    for (const auto& body : dirty) {
        body->updateLocalAabb();
        body->updateWorldAabb(nullptr);
    }

    // Each round takes one dirty body, collects its whole creation and gives that a single new
    // number. With A and B joined and C apart, two rounds run: A and B share one number and C gets
    // another.
    while (!dirty.empty()) {
        const std::shared_ptr<RigidBody> first = *dirty.begin();
        RigidBody::BodySet group;
        first->getCreationBodies(group);
        // Inserting the start body guarantees that it is erased from dirty below; without that the
        // loop could run forever if the collected set left it out.
        group.insert(first);
        const std::int32_t groupId = g_nextJointGroupId++;
        for (const auto& member : group) {
            member->setJointGroupId(groupId);
            // The physics proxy carries a copy of the group number, so both are changed together.
            // Members that were not dirty are renumbered as well, and erasing them does nothing.
            if (std::shared_ptr<BodyPhysicsProxy> proxy = getBodyProxy(member->getId())) proxy->m_jointGroup = groupId;
            dirty.erase(member);
        }
    }
}
