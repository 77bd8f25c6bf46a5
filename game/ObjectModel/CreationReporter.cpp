/*
 * Compares the registry's bodies, joints and controllers with the records kept from the previous
 * pass and sends CreationManager only the differences. For each kind, a first loop withdraws
 * records whose object the registry no longer holds alive, and a second walks the registry for
 * objects to report. The records own shared pointers and keep the world id last reported, so a
 * removal can still name the right world after the object has left or moved. Joints are checked
 * against the body records, which is why updateBodies has to run first.
 */
#include "game/ObjectModel/CreationReporter.h"

#include <vector>

#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/World/ShapeGridData.h"
#include "VorlixCommon/renderer/CreationManager.h"
#include "VorlixCommon/renderer/TransformManager.h"

namespace {

// A null pointer counts as not live, so registry values and shape entries can be passed in
// unchecked.
template <class Object>
bool isLive(const std::shared_ptr<Object>& object)
{
    return object && !object->wantsDestruction();
}

}  // namespace

void CreationReporter::update(const GOMBase& registry, CreationManager& creations, TransformManager* transforms)
{
    updateBodies(registry, creations);
    updateJoints(registry, creations);
    updateControllers(registry, creations);
    // Without a transform manager the objects are still reported; only the poses are left out.
    if (transforms != nullptr)
        writeSlots(*transforms);
}

void CreationReporter::updateBodies(const GOMBase& registry, CreationManager& creations)
{
    const auto& bodies = registry.getBodyMap();
    // Bodies that left the registry, died or changed world leave the renderer first, so that a
    // body coming back under the same id starts afresh.
    for (auto it = m_bodies.begin(); it != m_bodies.end();) {
        auto found = bodies.find(it->first);
        // The pointer is compared as well as the id, because another object may have taken the
        // same id since the last pass. A body that moves from world 1 to world 2 fails the last
        // test: it is withdrawn from world 1 here and added to world 2 by the loop below, within
        // the same update.
        const bool stays = found.found() && found.value() == it->second.body && isLive(it->second.body) &&
                           it->second.body->getWorldId() == it->second.worldId;
        if (stays) {
            ++it;
            continue;
        }
        // The withdrawal reads the record's world id and shapes, so it has to come before the
        // erase.
        withdrawBody(it->second, creations);
        it = m_bodies.erase(it);
    }
    for (std::uint32_t i = 0; i < bodies.count(); ++i) {
        const std::shared_ptr<RigidBody>& body = bodies.valueAt(i);
        if (!isLive(body) || body->isGhost())
            continue;
        // try_emplace leaves an existing record untouched, and its second result separates a first
        // report from a possible change. A new record skips the revision test, so a body whose
        // revision equals the default 0 still gets its shapes reported.
        auto [it, added] = m_bodies.try_emplace(body->getId());
        ReportedBody& reported = it->second;
        if (added) {
            reported.body = body;
            reported.worldId = body->getWorldId();
            // The body gets its grid data before addBody receives it; data that already exists is
            // kept.
            if (!body->getShapeGridData())
                body->setShapeGridData(std::make_shared<ShapeGridData>());
            creations.addBody(reported.worldId, body);
        } else if (reported.revision == body->getRevision() && !shapesChanged(reported)) {
            continue;
        }
        reported.revision = body->getRevision();
        updateShapes(reported, creations);
    }
}

// Equal counts are not enough: if one of three shapes was replaced, both sides still hold three,
// but the new shape's id has no record. With equal counts and every id found, no recorded shape
// can have gone, so the records need no loop of their own.
bool CreationReporter::shapesChanged(const ReportedBody& reported)
{
    const auto& shapes = reported.body->getShapes();
    if (shapes.size() != reported.shapes.size())
        return true;
    for (const RigidBody::ShapePtr& shape : shapes) {
        // updateShapes records neither null shapes nor those awaiting destruction, so a body that
        // holds one keeps being compared on each update until it is gone.
        if (!shape)
            return true;
        auto found = reported.shapes.find(shape->getId());
        if (found == reported.shapes.end() || found->second.revision != shape->getRevision())
            return true;
    }
    return false;
}

// Builds the full set of current shapes, then compares it with the recorded set in both
// directions. A recoloured shape appears in both with different looks, so it is removed by the
// first loop and added by the second; a new shape is only added, and a vanished one only removed.
void CreationReporter::updateShapes(ReportedBody& reported, CreationManager& creations)
{
    const std::shared_ptr<RigidBody>& body = reported.body;
    std::unordered_map<std::int32_t, ReportedShape> current;
    for (const RigidBody::ShapePtr& shape : body->getShapes()) {
        // A shape left out here looks the same as a deleted one to the loops below, so if it was
        // reported before, it is withdrawn.
        if (!isLive(shape) || !shape->getShape())
            continue;
        ReportedShape entry;
        entry.shape = shape;
        entry.block = shape->isBlock();
        entry.revision = shape->getRevision();
        entry.look = {shape->getPosition(), shape->getZAxis(), shape->getXAxis(), shape->getCellBox().size,
                      shape->getShape()->getColor()};
        current.emplace(shape->getId(), std::move(entry));
    }
    // Gone or changed shapes leave before the new looks arrive; a block's cells are cleared by the
    // look it had, which is what the grid still holds.
    for (auto& [id, old] : reported.shapes) {
        auto now = current.find(id);
        // The revision is left out on purpose: it can move without the look changing, and then
        // nothing is sent. The block flag is compared because it decides which pair of renderer
        // calls the shape goes through.
        if (now != current.end() && now->second.look == old.look && now->second.block == old.block)
            continue;
        if (old.block)
            creations.queueBlockRemoval({old.shape, body});
        else
            creations.removeChildShape(reported.worldId, static_cast<std::uint32_t>(id));
    }
    for (auto& [id, entry] : current) {
        auto before = reported.shapes.find(id);
        if (before != reported.shapes.end() && before->second.look == entry.look && before->second.block == entry.block)
            continue;
        if (entry.block)
            creations.queueBlockAddition({entry.shape, body});
        else
            creations.addChildShape(reported.worldId, entry.shape);
    }
    // Also stores the new revisions of shapes whose look did not change; otherwise shapesChanged
    // would report them again on every update.
    reported.shapes = std::move(current);
}

// Only shapes that are not blocks are withdrawn one by one; for blocks nothing is queued here, and
// removeBody follows. The record itself stays, and the caller has to drop it.
void CreationReporter::withdrawBody(ReportedBody& reported, CreationManager& creations)
{
    for (const auto& [id, shape] : reported.shapes) {
        if (!shape.block)
            creations.removeChildShape(reported.worldId, static_cast<std::uint32_t>(id));
    }
    creations.removeBody(reported.worldId, reported.body);
}

void CreationReporter::updateJoints(const GOMBase& registry, CreationManager& creations)
{
    const auto& joints = registry.getJointMap();
    for (auto it = m_joints.begin(); it != m_joints.end();) {
        auto found = joints.find(it->first);
        // The world is not tested here, because a joint's world is taken from body A; the loop
        // below handles a change of it.
        if (found.found() && found.value() == it->second.joint && isLive(it->second.joint)) {
            ++it;
            continue;
        }
        creations.removeJoint(it->second.worldId, static_cast<std::uint32_t>(it->first));
        it = m_joints.erase(it);
    }
    for (std::uint32_t i = 0; i < joints.count(); ++i) {
        const std::shared_ptr<Joint>& joint = joints.valueAt(i);
        if (!isLive(joint))
            continue;
        // A joint is drawn on body A; until it has one there is nothing to follow.
        const std::shared_ptr<RigidBody> bodyA = joint->getBodyA();
        // Skipped joints get no record, so they are tried again on each update until body A has
        // been reported.
        if (!bodyA || !m_bodies.contains(bodyA->getId()))
            continue;
        auto [it, added] = m_joints.try_emplace(joint->getId());
        ReportedJoint& reported = it->second;
        if (!added && reported.revision == joint->getRevision() && reported.bodyAId == bodyA->getId() &&
            reported.worldId == bodyA->getWorldId())
            continue;
        // The removal must use the old world id, before the record is overwritten below. If body A
        // goes from world 1 to 2, the joint is removed from 1 and added to 2; a new revision or
        // another body A in the same world leads to addJoint alone.
        if (!added && reported.worldId != bodyA->getWorldId())
            creations.removeJoint(reported.worldId, static_cast<std::uint32_t>(joint->getId()));
        reported.joint = joint;
        reported.worldId = bodyA->getWorldId();
        reported.revision = joint->getRevision();
        reported.bodyAId = bodyA->getId();
        creations.addJoint(reported.worldId, joint);
    }
}

void CreationReporter::updateControllers(const GOMBase& registry, CreationManager& creations)
{
    const auto& controllers = registry.getControllerMap();
    for (auto it = m_controllers.begin(); it != m_controllers.end();) {
        auto found = controllers.find(it->first);
        if (found.found() && found.value() == it->second.controller && isLive(it->second.controller) &&
            it->second.controller->getWorldId() == it->second.worldId) {
            ++it;
            continue;
        }
        creations.removeController(it->second.worldId, static_cast<std::uint32_t>(it->first));
        it = m_controllers.erase(it);
    }
    for (std::uint32_t i = 0; i < controllers.count(); ++i) {
        const std::shared_ptr<ControllerBase>& controller = controllers.valueAt(i);
        if (!isLive(controller) || controller->getHostType() == ControllerHostType_None)
            continue;
        auto [it, added] = m_controllers.try_emplace(controller->getId());
        // A controller is reported once per world and has no revision to compare. A change of
        // world has already erased its record in the loop above, so it arrives here as new.
        if (!added)
            continue;
        it->second = {controller, controller->getWorldId()};
        creations.addController(it->second.worldId, controller);
    }
}

void CreationReporter::writeSlots(TransformManager& transforms) const
{
    for (const auto& [id, reported] : m_bodies) {
        const auto key = static_cast<std::uint32_t>(id);
        std::uint32_t slot = 0;
        // A body without a slot is passed over and looked up again on the next update.
        if (!transforms.findSlot(key, slot))
            continue;
        glm::mat4 matrix;
        // getOpenGLMatrix writes 16 floats column by column, which is how glm::mat4 lays them out,
        // so the matrix can be filled through its first element.
        reported.body->getInterpolatedTransform().getOpenGLMatrix(&matrix[0][0]);
        transforms.setTransform(slot, matrix);
    }
}

// Joints and controllers are withdrawn before the bodies. With a null manager only the records are
// dropped, which still releases the shared pointers; the next update then reports everything as
// new.
void CreationReporter::clear(CreationManager* creations)
{
    if (creations != nullptr) {
        for (const auto& [id, joint] : m_joints)
            creations->removeJoint(joint.worldId, static_cast<std::uint32_t>(id));
        for (const auto& [id, controller] : m_controllers)
            creations->removeController(controller.worldId, static_cast<std::uint32_t>(id));
        for (auto& [id, body] : m_bodies)
            withdrawBody(body, *creations);
    }
    m_joints.clear();
    m_controllers.clear();
    m_bodies.clear();
}
