/*
 * Joins creation A to creation B by rewriting A's shapes into the grid of B's body. A check that
 * changes nothing runs first and refuses overlaps or a lack of contact. The joints that will
 * bridge the two sides are gathered next, while both still stand in their old grids. Then the
 * shapes move, either straight into body B or into new bodies at B's transform, emptied bodies are
 * destroyed, and the gathered joints are connected last, at their new cells.
 */
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"

#include <algorithm>
#include <climits>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBodyDetail.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/Shapes/BoxShape.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/PhysicsBase.h"

using namespace rigid_body_detail;

// ---- Welding ------------------------------------------------------------------------------------

bool RigidBody::canWeld(const IntTransform& t, const BodySet& creationB, const BodySet& creationA,
                        const JointPtr& joint, std::vector<WeldContact>& contacts)
{
    // The transform t takes A's grid to B's, and all boxes are compared in B's grid. Contacts are
    // appended as they are found, so after a refusal the list may hold a partial result. The
    // bodies of B are compared without conversion, which treats a creation's bodies as sharing one
    // grid.
    std::size_t found = 0;
    JointPlacement given;
    const bool haveGiven = joint && jointPlacement(*joint, given);
    const CellBox givenBox = haveGiven ? mapCellBox(given.cellBox, t) : CellBox{};
    const Vec3i givenPos = haveGiven ? t.transformPoint(given.position) : Vec3i{};

    for (const auto& a : creationA) {
        for (const auto& b : creationB) {
            const auto record = [&](const CellBox& first, const CellBox& second, const Vec3i& firstPos,
                                    const Vec3i& secondPos, bool jointContact) {
                // Each contact carries the transform of the B body, whose grid the boxes are in,
                // but names the A body.
                contacts.push_back(WeldContact{first, second, firstPos, secondPos, b->m_transform, jointContact, a});
                ++found;
            };
            for (const ShapePtr& sa : a->m_shapeVector) {
                const CellBox saBox = mapCellBox(sa->getCellBox(), t);
                const Vec3i saPos = t.transformPoint(sa->getPosition());
                // sa's joints mapped once per shape.
                std::vector<std::pair<CellBox, Vec3i>> saJoints;
                for (const auto& [key, list] : sa->getJointMap()) {
                    for (const JointPtr& ja : list) {
                        JointPlacement p;
                        if (ja && jointPlacement(*ja, p))
                            saJoints.emplace_back(mapCellBox(p.cellBox, t), t.transformPoint(p.position));
                    }
                }
                for (const ShapePtr& sb : b->m_shapeVector) {
                    const CellBox sbBox = sb->getCellBox();
                    const Vec3i& sbPos = sb->getPosition();
                    // The given joint is mapped by t like A's shapes. This test repeats for every
                    // shape of A, so one contact can be recorded several times and the list size
                    // is not a count of distinct contacts.
                    if (haveGiven) {
                        const int r = cellBoxesTouch(givenBox, givenPos, sbBox, sbPos);
                        if (r == 2) return false;
                        if (r == 1) record(givenBox, sbBox, givenPos, sbPos, true);
                    }
                    for (const auto& [key, list] : sb->getJointMap()) {
                        for (const JointPtr& jb : list) {
                            JointPlacement p;
                            if (!jb || !jointPlacement(*jb, p)) continue;
                            const int r = cellBoxesTouch(p.cellBox, p.position, saBox, saPos);
                            if (r == 2) return false;
                            if (r == 1) record(p.cellBox, saBox, p.position, saPos, true);
                            // Joints may not meet joints.
                            for (const auto& [jaBox, jaPos] : saJoints) {
                                if (cellBoxesTouch(p.cellBox, p.position, jaBox, jaPos) != 0) return false;
                            }
                        }
                    }
                    // Shapes may meet but not overlap: a result of 2 ends the whole check,
                    // whatever contacts were found before.
                    const int r = cellBoxesTouch(sbBox, sbPos, saBox, saPos);
                    if (r == 2) return false;
                    if (r == 1) record(sbBox, saBox, sbPos, saPos, false);
                }
            }
        }
    }
    return found > 0;
}

// Taking the last shape leaves the indexes of the remaining ones valid. The local pointer keeps
// the shape alive between detach and attach.
void RigidBody::moveAllShapes(const std::shared_ptr<RigidBody>& from, const std::shared_ptr<RigidBody>& to)
{
    if (!from || !to || from == to) return;
    while (!from->m_shapeVector.empty()) {
        ShapePtr shape = from->m_shapeVector.back();
        const std::size_t before = from->m_shapeVector.size();
        detachShapeThroughRegistry(shape, from, true);
        if (from->m_shapeVector.size() == before) break;  // the registry refused: stop rather than spin
        attachShapeThroughRegistry(shape, to, true);
    }
}

// Nothing is changed until canWeld has passed, so every false return leaves both creations as they
// were. Body B stays in place and keeps its own shapes.
bool RigidBody::weldCreation(const ShapePtr& shapeA, const IntTransform& t, const ShapePtr& shapeB,
                             const JointPtr& joint)
{
    if (!shapeA || !shapeB) {
        VORLIX_ASSERT_REMOTE(false);
        return false;
    }
    const std::shared_ptr<RigidBody> bodyA = asBody(shapeA->getParentBody());
    const std::shared_ptr<RigidBody> bodyB = asBody(shapeB->getParentBody());
    if (!bodyA || !bodyB || !g_pRigidBodyLinks) {
        VORLIX_ASSERT_REMOTE(false);
        return false;
    }
    BodySet creationA, creationB;
    bodyA->getCreationBodies(creationA);
    bodyB->getCreationBodies(creationB);
    // A creation welded onto itself would hand body A's shapes to a body that is then destroyed.
    for (const auto& body : creationA) {
        if (creationB.count(body)) {
            LOG_WARNING_REMOTE("Weld refused: body ", body->getId(), " is in both creations");
            return false;
        }
    }
    std::vector<WeldContact> contacts;
    if (!canWeld(t, creationB, creationA, joint, contacts)) return false;

    // Stays -1 unless body B is static and on a lift the registry knows. This later decides
    // whether new bodies are static and join that lift, or are dynamic.
    std::int32_t liftId = -1;
    if (bodyB->isStatic()) {
        const std::int32_t id = static_cast<const StaticBody&>(*bodyB).getLiftId();
        if (id > 0 && g_pRigidBodyLinks->hasLift(id)) liftId = id;
    }
    const btTransform transformB = bodyB->getSimulationTransform();
    const IntTransform inverse = mat4iInverse(t);

    // Gathered before any shape moves, because t and its inverse relate the two old grids. A's
    // shapes are tried in B's grid and B's shapes in A's. The scratch copies leave the real shapes
    // untouched, and only shapes that meet a joint are kept.
    std::vector<std::pair<ShapePtr, JointSet>> keptA, keptB;
    for (const auto& a : creationA) {
        for (const ShapePtr& s : a->m_shapeVector) {
            auto temp = scratchShape(t.transformPoint(s->getPosition()), mat4iRotateVector(t, s->getZAxis()),
                                     mat4iRotateVector(t, s->getXAxis()), s->getShape());
            JointSet joints = findTouchingJoints(temp, bodyB, false);
            if (!joints.empty()) keptA.emplace_back(s, std::move(joints));
        }
    }
    for (const auto& b : creationB) {
        for (const ShapePtr& s : b->m_shapeVector) {
            auto temp = scratchShape(inverse.transformPoint(s->getPosition()), mat4iRotateVector(inverse, s->getZAxis()),
                                     mat4iRotateVector(inverse, s->getXAxis()), s->getShape());
            JointSet joints = findTouchingJoints(temp, bodyA, true);
            if (!joints.empty()) keptB.emplace_back(s, std::move(joints));
        }
    }
    const bool withJoints = !keptA.empty() || !keptB.empty();

    for (const auto& b : creationA) {
        // With no joint to bridge the sides, body A dissolves into body B. Otherwise it gets a new
        // body like the rest of its creation, so that the joints link two separate bodies.
        if (!withJoints && b == bodyA) {
            while (!b->m_shapeVector.empty()) {
                ShapePtr s = b->m_shapeVector.back();
                const std::size_t before = b->m_shapeVector.size();
                detachShapeThroughRegistry(s, b, true);
                if (b->m_shapeVector.size() == before) break;
                // Transformed between detach and attach, so body B receives the shape already in
                // its own grid: if t shifts by (4,0,0), a shape at (1,0,0) arrives at (5,0,0).
                s->transform(t);
                attachShapeThroughRegistry(s, bodyB, true);
            }
        } else {
            VORLIX_ASSERT(b->getShapeCount() > 0);
            std::shared_ptr<RigidBody> created;
            // The shapes are about to be expressed in B's grid, so the new body has to start at
            // B's transform for them to line up with B in the world.
            if (liftId > 0)
                created = g_pRigidBodyLinks->createStaticBody(b->m_uWorldId, transformB);
            else
                created = g_pRigidBodyLinks->createDynamicBody(b->m_uWorldId, transformB);
            VORLIX_ASSERT(created);
            if (!created) continue;  // keep b with its shapes, unmoved, rather than lose them
            for (const ShapePtr& s : std::vector<ShapePtr>(b->m_shapeVector)) s->transform(t);
            moveAllShapes(b, created);
            if (liftId > 0) {
                // The rebuild does not add the proxy to the physics world, so that is done here,
                // after the shapes have arrived, since the proxy is built from the current shapes.
                std::shared_ptr<BodyPhysicsProxy> proxy = created->rebuildPhysics(true);
                if (std::shared_ptr<PhysicsBase> physics = getWorldPhysics(created->m_uWorldId); physics && proxy)
                    physics->addBodyPhysics(proxy);
                g_pRigidBodyLinks->addBodyToLift(liftId, created);
            }
        }
        // A body that kept shapes, because no new body was made or a detach was refused, must
        // survive. The creationA set still holds a reference, so destroying one inside the loop is
        // possible.
        if (b->m_shapeVector.empty()) b->destroy();
    }

    const auto connect = [](const std::vector<std::pair<ShapePtr, JointSet>>& kept) {
        for (const auto& [shape, joints] : kept) {
            for (const JointPtr& j : joints) {
                // The placement is read only now, after the move, so the cell is in the final
                // grid. A joint at (0,0,2) with axis (0,0,1) and length 3 ends at (0,0,5).
                JointPlacement p;
                if (!jointPlacement(*j, p)) continue;
                const Vec3i farEnd = p.farEnd();
                // The link has two halves: the joint records the shape as its side B, and the
                // shape files the joint under the same cell.
                g_pRigidBodyLinks->attachJointChildShapeB(*j, shape, farEnd);
                shape->addJoint(farEnd, j);
            }
        }
    };
    connect(keptA);
    connect(keptB);
    return true;
}
