/*
 * Picks two bodies with the aim ray, works out on an integer grid of 0.25 unit cells where the
 * first would sit against the second, and queues a weld request for the server. onUse drives the
 * selection: it finds faces and placements through the weldgrid helpers and moves the phase from 0
 * to 1 or 2 and back. synchronize copies that state, onWorldStep tests the copy against the
 * physics world, and the next synchronize hands the result back to onUse. A creation weld is
 * requested only when both the grid check and the physics test have passed.
 */
#include "game/Tools/WeldTool.h"

#include <btBulletCollisionCommon.h>

#include <cmath>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Shapes/CellBox.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsQueries.h"
#include "VorlixCommon/World/WorldManager.h"
#include "game/Building/BuildGrid.h"

namespace weldgrid {

Vec3i transformVec3i(const IntTransform& m, const Vec3i& c) { return m.transformPoint(c); }

// A hit point lies on the border between two cells, where floor alone could fall to either side;
// the half cell against the normal settles it. At x = 0.5 a +x face gives floor(2 - 0.5) = 1, and
// a -x face gives floor(2 + 0.5) = 2.
Vec3i cellBehindFace(const btVector3& pointLocal, const Vec3i& axis)
{
    Vec3i cell;
    for (int i = 0; i < 3; ++i)
        cell[i] = static_cast<std::int32_t>(std::floor(pointLocal[i] * 4.0f - float(axis[i]) * 0.5f));
    return cell;
}

IntTransform faceToFaceRotation(const Vec3i& sourceNormal, const Vec3i& targetNormal, std::int32_t quarterTurns)
{
    // Both normals must be unit axis directions, so the dot product is exactly 1, 0 or -1. At -1
    // the faces are already opposed and the identity stays.
    const std::int32_t d = sourceNormal.x * targetNormal.x + sourceNormal.y * targetNormal.y + sourceNormal.z * targetNormal.z;
    const Vec3i wanted(-targetNormal.x, -targetNormal.y, -targetNormal.z);
    IntTransform turn = mat4iIdentity();
    if (d == 0) {
        // The quarter turn about the axis perpendicular to both normals that brings the source
        // normal onto the opposite of the target normal.
        const Vec3i axis(sourceNormal.y * wanted.z - sourceNormal.z * wanted.y,
                         sourceNormal.z * wanted.x - sourceNormal.x * wanted.z,
                         sourceNormal.x * wanted.y - sourceNormal.y * wanted.x);
        turn = rotatePlacement(axis, 1);
    } else if (d > 0) {
        // Equal normals need a half turn about an axis perpendicular to them: y for a z normal, z
        // for the others.
        turn = rotatePlacement(targetNormal.z != 0 ? Vec3i(0, 1, 0) : Vec3i(0, 0, 1), 2);
    }
    // The quarter turns are applied last and about the target normal, so they spin the source
    // without undoing the alignment of the faces.
    return mat4iMultiply(rotatePlacement(targetNormal, quarterTurns), turn);
}

IntTransform weldPlacement(const Vec3i& sourceNormal, const Vec3i& sourceCell, const Vec3i& targetNormal,
                           const Vec3i& targetCell, std::int32_t quarterTurns)
{
    IntTransform rotation = faceToFaceRotation(sourceNormal, targetNormal, quarterTurns);
    // A shape's cells follow its corner: a unit cell at corner v lands at R v + k, with
    // k = (R (1, 1, 1) - (1, 1, 1)) / 2 (an axis that R reverses moves the cell by one). Taking k
    // back out turns cells as unit cubes about the centre of the picked cell.
    for (int row = 0; row < 3; ++row)
        rotation.m[row][3] = (1 - (rotation.m[row][0] + rotation.m[row][1] + rotation.m[row][2])) / 2;
    // Read from right to left: the picked cell goes to the origin, is turned there, then moves to
    // the target cell. On a reversed axis with source cell 5 and target cell 9, corner 5 becomes
    // 0, then 1, then 10; its size is now -1, so it fills cell 9.
    const Vec3i back(-sourceCell.x, -sourceCell.y, -sourceCell.z);
    return mat4iMultiply(mat4iTranslation(targetCell), mat4iMultiply(rotation, mat4iTranslation(back)));
}

void weldMatrixOf(const IntTransform& placement, float (&matrix)[16])
{
    for (int row = 0; row < 3; ++row) {
        // The indices are swapped because the placement keeps the axis images in its columns,
        // while the request wants them in rows.
        for (int column = 0; column < 3; ++column) matrix[row * 4 + column] = float(placement.m[column][row]);
        matrix[row * 4 + 3] = 0.0f;
        matrix[12 + row] = float(placement.m[row][3]);
    }
    matrix[15] = 1.0f;
}

}  // namespace weldgrid

namespace {

Vec3i toWeldAxis(const btVector3& normal) { return closestAxisDirection(normal); }

bool isZeroWeldAxis(const Vec3i& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// A null body gives an empty set, so callers can pass whatever is hovered without testing it
// first.
std::set<std::shared_ptr<RigidBody>> weldCreationOf(const std::shared_ptr<RigidBody>& body)
{
    RigidBody::BodySet bodies;
    if (body) body->getCreationBodies(bodies);
    return {bodies.begin(), bodies.end()};
}

// Null also when the shape's parent is not a RigidBody, so one test by the caller covers both
// cases.
std::shared_ptr<RigidBody> weldParentBody(const std::shared_ptr<ChildShape>& shape)
{
    return shape ? std::dynamic_pointer_cast<RigidBody>(shape->getParentBody()) : nullptr;
}

// Whether the source creation, moved by the placement into the target body's frame, would
// penetrate anything but itself. Boxes are 1/32 unit smaller than the cells on each side, so
// faces that only touch are free.
bool weldPlacementPenetrates(const WeldState& s)
{
    if (g_vorlixGOMBase == nullptr || g_vorlixWorldManager == nullptr) return false;
    const auto target = g_vorlixGOMBase->getBody(s.targetBodyId);
    if (!target || target->wantsDestruction()) return false;
    PhysicsBase* physics = g_vorlixWorldManager->getWorldPhysics(target->getWorldId());
    if (physics == nullptr) return false;
    // The source creation still stands at its old place while its future place is tested. Without
    // this set, a weld to a nearby target could be refused because of the source's own collision
    // objects.
    CollisionObjectSet ignored;
    for (const auto& body : s.sourceBodies) {
        if (const auto proxy = body->getBodyProxy()) {
            if (proxy->getRigidBody() != nullptr) ignored.insert(proxy->getRigidBody());
            if (proxy->getTickQueryObject() != nullptr) ignored.insert(proxy->getTickQueryObject());
            if (proxy->getInterpolatedQueryObject() != nullptr) ignored.insert(proxy->getInterpolatedQueryObject());
        }
    }
    const btTransform frame = target->getSimulationTransform();
    for (const auto& body : s.sourceBodies) {
        for (const auto& shape : body->getShapes()) {
            CellBox box = shape->getCellBox();
            const Vec3i corner = weldgrid::transformVec3i(s.placement, shape->getPosition());
            // The rotated size is negative along a reversed axis. The half extent therefore takes
            // the absolute value, while the centre needs the sign: corner 10 with size -1 gives
            // 9.5 cells, or 2.375 units.
            const Vec3i size = mat4iRotateVector(s.placement, box.size);
            btVector3 half, centre;
            for (int i = 0; i < 3; ++i) {
                half[i] = std::fabs(float(size[i])) * 0.125f - 0.03125f;
                centre[i] = (float(corner[i]) + float(size[i]) * 0.5f) * 0.25f;
            }
            btBoxShape test(half);
            btCollisionObject object;
            object.setCollisionShape(&test);
            // The box is axis aligned in the target's grid, so its own rotation is the identity
            // and the target frame supplies the rest.
            object.setWorldTransform(frame * btTransform(btMatrix3x3::getIdentity(), centre));
            if (physics->countPenetrations(&object, true, ignored) > 0) return true;
        }
    }
    return false;
}

}  // namespace

WeldTool::WeldTool() = default;
WeldTool::~WeldTool() = default;

void WeldTool::initialize(const std::shared_ptr<Tool>& tool) { ClientToolBase::initialize(tool); }

void WeldTool::destroy()
{
    preRenderUnequipped(0.0f);
    resetSelection(false);
}

void WeldTool::update(float dt)
{
    updateFpAnimations(dt);
    updateTpAnimations(dt);
}

// m_state is copied before the check for a destroyed first body, so a reset made here reaches the
// readers of the copy one synchronize later.
void WeldTool::synchronize()
{
    ClientToolBase::synchronize();
    m_syncedState = m_state;
    m_syncedPlacementFree = m_placementFree;
    if (m_syncedState.firstBody && m_syncedState.firstBody->wantsDestruction()) resetSelection(true);
}

void WeldTool::preRenderUnequipped(float) {}

void WeldTool::onWorldStep(float)
{
    const WeldState& s = m_syncedState;
    // A stale result must never let a release through: without a test the placement is not free.
    if (!s.sourceFaceValid || s.invalid || s.phase != 2 || s.targetBodyId <= 0) {
        m_placementFree = false;
        return;
    }
    // weldPlacementPenetrates also answers false when it finds no target, which would read as a
    // free place here, so a missing target is ruled out first.
    if (g_vorlixGOMBase == nullptr || !g_vorlixGOMBase->getBody(s.targetBodyId)) {
        m_placementFree = false;
        return;
    }
    m_placementFree = !weldPlacementPenetrates(s);
}

void WeldTool::onEquip()
{
    ClientToolBase::onEquip();
    resetSelection(false);
}

bool WeldTool::onToggle(bool reverse)
{
    // Adding 3 modulo 4 is one step back without going negative: 0 becomes 3. The new rotation
    // takes effect when onUse next computes the placement, and resetSelection leaves it alone, so
    // it carries over to the next weld.
    if (m_state.phase == 2) m_rotation = (m_rotation + (reverse ? 3 : 1)) % 4;
    return true;
}

// backToIdle is for cancelled selections. Callers that have just sent an end state pass false, so
// that \"idle\" does not follow it. The source normal, source cell and placement keep their last
// values.
void WeldTool::resetSelection(bool backToIdle)
{
    if (backToIdle) sendToolState("idle");
    m_state.phase = 0;
    m_state.hoveredBody.reset();
    m_state.firstBody.reset();
    m_state.validSecondBody.reset();
    m_state.invalidSecondBody.reset();
    m_state.sourceBodies.clear();
    m_state.targetBodies.clear();
    m_state.targetBodyId = 0;
    m_state.placementValid = false;
    m_state.dirty = false;
    m_state.invalid = false;
    m_state.sourceFaceValid = false;
    m_sourceShape.reset();
    m_sourceJoint.reset();
}

void WeldTool::reportError()
{
    // A failure during a running selection just cancels it; the \"error\" state is kept for a
    // failed first pick. onUse counts the cooldown down by dt, so repeated failures send it at
    // most once per kErrorCooldown.
    if (m_state.phase != 0) {
        resetSelection(true);
        return;
    }
    if (m_errorCooldown < 0.0f) {
        sendToolState("error");
        m_errorCooldown = kErrorCooldown;
    }
    resetSelection(false);
}

void WeldTool::addSparkPosition(const btVector3& worldPosition) { m_sparkPositions.push_back(worldPosition); }

void WeldTool::spawnSparks() { m_sparkPositions.clear(); }

// Compares each shape of a with each shape of b. One overlapping pair refuses the weld whatever
// else touches, and the spark positions gathered so far are dropped with it.
bool WeldTool::canLiftWeld(const std::shared_ptr<RigidBody>& a, const std::shared_ptr<RigidBody>& b)
{
    m_sparkPositions.clear();
    if (!a || !b || !a->isStatic() || !b->isStatic()) return false;
    // Already joined: a joint of b with a on either side.
    RigidBody::JointSet joints;
    b->collectJoints(joints, false);
    for (const auto& object : joints) {
        const auto joint = std::dynamic_pointer_cast<Joint>(object);
        if (joint && (joint->getBodyA() == a || joint->getBodyB() == a)) return false;
    }
    // The cast relies on the isStatic test above. Adding delta brings the shape positions of b
    // into the grid of a, so the boxes can be compared as integers.
    const Vec3i delta = static_cast<const StaticBody&>(*a).gridOffsetOf(*b);
    bool touched = false;
    const btTransform frameA = a->getWorldTransform();
    for (const auto& sa : a->getShapes()) {
        for (const auto& sb : b->getShapes()) {
            const CellBox boxB = sb->getCellBox();
            const Vec3i pb = sb->getPosition() + delta;
            const int contact = cellBoxesTouch(sa->getCellBox(), sa->getPosition(), boxB, pb);
            if (contact == 2) {
                m_sparkPositions.clear();
                return false;
            }
            if (contact == 1) {
                touched = true;
                btVector3 centre;
                // Middle of the touching shape of b, in the frame of a: position 4 with size 2
                // gives 5 cells, or 1.25 units.
                for (int i = 0; i < 3; ++i) centre[i] = (float(pb[i]) + float(boxB.size[i]) * 0.5f) * 0.25f;
                addSparkPosition(frameA(centre));
            }
        }
    }
    if (!touched) m_sparkPositions.clear();
    return touched;
}

bool WeldTool::selectSourceFace(const btVector3& point, const Vec3i& axis, const std::shared_ptr<ChildShape>& shape)
{
    const CellBox box = shape->getCellBox();
    const std::int32_t axisIndex = axis.x != 0 ? 0 : axis.y != 0 ? 1 : 2;
    // Two bits per axis, positive side first: +x is 1, -x is 2, +y is 4, and so on up to -z with
    // 32. A face whose bit is missing cannot be picked, and the earlier selection then stays
    // untouched.
    const std::uint8_t faceBit = static_cast<std::uint8_t>(1u << (axisIndex * 2 + (axis[axisIndex] < 0 ? 1 : 0)));
    if ((box.faces & faceBit) == 0) return false;
    Vec3i cell = weldgrid::cellBehindFace(point, axis);
    const Vec3i corner = shape->getPosition();
    for (int i = 0; i < 3; ++i) {
        // Keeps the cell inside the shape when the hit point lies slightly outside it. Sizes may
        // be negative: corner 4 with size 3 allows 4 to 6, corner 10 with size -1 allows just 9.
        const std::int32_t lo = corner[i] + std::min(box.size[i], 0);
        const std::int32_t hi = corner[i] + std::max(box.size[i], 0) - 1;
        cell[i] = std::max(lo, std::min(hi, cell[i]));
    }
    m_state.sourceNormal = axis;
    m_state.sourceCell = cell;
    m_sourceShape = shape;
    return true;
}

bool WeldTool::computePlacement(const Vec3i& axis, const btVector3& point, const std::shared_ptr<RigidBody>& targetBody,
                                const std::shared_ptr<Joint>& joint)
{
    const Vec3i behind = weldgrid::cellBehindFace(point, axis);
    // One step along the normal leads from the target's own cell to the free one in front of its
    // face, where the picked source cell will land.
    const Vec3i targetCell(behind.x + axis.x, behind.y + axis.y, behind.z + axis.z);
    // Placement and target id are stored before any check can fail, so that a refused placement
    // can still be previewed with the invalid look.
    m_state.placement =
        weldgrid::weldPlacement(m_state.sourceNormal, m_state.sourceCell, axis, targetCell, m_rotation);
    m_state.targetBodyId = targetBody->getId();
    // A request has room for one joint id, so a joint face cannot be set against another joint
    // face.
    if (joint && m_sourceJoint) return false;
    m_sparkPositions.clear();
    const auto sourceBody = weldParentBody(m_sourceShape);
    if (!sourceBody) return false;
    RigidBody::BodySet source, target;
    sourceBody->getCreationBodies(source);
    targetBody->getCreationBodies(target);
    std::vector<RigidBody::WeldContact> contacts;
    const bool valid = RigidBody::canWeld(m_state.placement, target, source, m_sourceJoint, contacts);
    for (const auto& contact : contacts) {
        if (contact.body != sourceBody) continue;
        btVector3 centre;
        for (int i = 0; i < 3; ++i)
            centre[i] = (float(contact.secondPosition[i]) + float(contact.secondBox.size[i]) * 0.5f) * 0.25f;
        addSparkPosition(contact.bodyTransform(centre));
    }
    return valid;
}

bool WeldTool::onUse(std::int32_t& attackState, std::int32_t& createState, const RaycastResult& aim, float dt)
{
    // These flags describe a single call and are worked out afresh each time; the phase and the
    // selected bodies persist between calls.
    m_state.placementValid = false;
    m_state.dirty = false;
    m_state.invalid = false;
    if (attackState != 0) {
        m_state.invalid = true;
        // Sends \"idle\" only if there was a selection to cancel.
        resetSelection(m_state.phase != 0);
        return false;
    }
    m_errorCooldown -= dt;

    std::shared_ptr<ChildShape> hoveredShape;
    std::shared_ptr<RigidBody> hoveredBody;
    std::shared_ptr<Joint> hoveredJoint;
    Vec3i axis;
    if (aim.valid && g_vorlixGOMBase != nullptr) {
        axis = toWeldAxis(aim.normalLocal);
        if (isZeroWeldAxis(axis)) return false;
        if (aim.type == PhysicsProxyType::Joint) {
            const auto joint = g_vorlixGOMBase->getJoint(aim.id);
            if (joint && !joint->wantsDestruction()) {
                // A joint is represented by its A side: body and shape come from there, and the
                // joint itself is remembered separately.
                hoveredJoint = joint;
                hoveredBody = joint->getBodyA();
                hoveredShape = joint->getChildShapeA();
            }
        } else if (aim.type == PhysicsProxyType::Body) {
            hoveredBody = g_vorlixGOMBase->getBody(aim.id);
            // aim.extra is the index of the hit shape. If it is out of range the body stays
            // hovered without a shape, and no source face can be picked from it.
            if (hoveredBody && aim.extra >= 0 && std::size_t(aim.extra) < hoveredBody->getShapes().size())
                hoveredShape = hoveredBody->getShapes()[std::size_t(aim.extra)];
            // A joint already occupies the cell in front of this face, so nothing can be set
            // there.
            if (hoveredShape && !hoveredShape->getJointsAt(adjacentGridCell(aim.pointLocal, toVector(axis))).empty())
                return false;
        }
    }

    // Case 1: the second body.
    if (hoveredBody != m_state.hoveredBody) {
        m_state.hoveredBody = hoveredBody;
        m_state.validSecondBody.reset();
        m_state.invalidSecondBody.reset();
        // The lift check runs over all shape pairs, so it is made when the hovered body changes
        // and its answer is kept in validSecondBody or invalidSecondBody.
        if (m_state.phase == 1 && hoveredBody && hoveredBody != m_state.firstBody && m_state.firstBody &&
            m_state.firstBody->isOnLift() && hoveredBody->isOnLift()) {
            if (canLiftWeld(m_state.firstBody, hoveredBody))
                m_state.validSecondBody = hoveredBody;
            else
                m_state.invalidSecondBody = hoveredBody;
        }
        m_state.dirty = true;
    }

    if (m_state.phase == 0) {
        // Until the first press the source follows the aim: creation, face and joint are picked
        // again on each call, and the press merely freezes them.
        if (hoveredShape && hoveredBody && hoveredBody->isDynamic()) {
            m_state.sourceBodies = weldCreationOf(hoveredBody);
            bool anyStatic = false;
            // A creation with even one static body is refused as a source.
            for (const auto& body : m_state.sourceBodies) anyStatic = anyStatic || body->isStatic();
            if (anyStatic) {
                m_state.sourceBodies.clear();
                m_state.invalid = true;
            } else if (selectSourceFace(aim.pointLocal, axis, hoveredShape)) {
                m_sourceJoint = hoveredJoint;
                m_state.sourceFaceValid = true;
            } else {
                m_state.invalid = true;
            }
        } else if (hoveredBody && !hoveredBody->isDynamic()) {
            // A static body on a lift is left valid, since it can start a lift weld.
            if (hoveredBody->isStatic() && !hoveredBody->isOnLift()) m_state.invalid = true;
        } else {
            m_state.invalid = true;
        }
        m_state.touchingShapes.clear();
    } else if (m_state.phase == 2) {
        bool shared = false;
        const auto targetCreation = weldCreationOf(hoveredBody);
        // A creation cannot be welded to itself. Aiming at it, or at nothing, leaves
        // placementValid false while the last placement and target stay, so the preview remains
        // where it was.
        for (const auto& body : targetCreation) shared = shared || m_state.sourceBodies.count(body) > 0;
        if (hoveredBody && !shared) {
            m_state.targetBodies = targetCreation;
            m_state.placementValid = computePlacement(axis, aim.pointLocal, hoveredBody, hoveredJoint);
        } else {
            if (shared) m_state.targetBodies.clear();
            m_state.invalid = false;
            m_state.touchingShapes.clear();
        }
    } else {
        m_state.touchingShapes.clear();
    }

    bool answer = false;
    if (createState == 1) {
        if (!hoveredBody) {
            reportError();
            return false;
        }
        answer = true;
        if (!m_state.firstBody) m_state.firstBody = hoveredBody;
        // The lift is tested first, so a body on a lift starts a lift weld even if it would also
        // qualify as a creation source.
        if (m_state.firstBody->isOnLift()) {
            m_state.phase = 1;
            sendToolState("begin1");
        } else if (m_state.phase == 0 && hoveredBody->isDynamic() && !m_state.sourceBodies.empty() && !m_state.invalid) {
            m_state.phase = 2;
            sendToolState("begin2");
        } else if (m_state.phase != 2) {
            reportError();
        }
    } else if (createState == 3) {
        if (m_state.phase == 2) {
            // If either check fails, the release is ignored and the selection goes on. This also
            // lets the release of the first press pass: it normally still aims at the source
            // creation, which gives no valid placement.
            if (m_state.placementValid && m_syncedPlacementFree) {
                const auto sourceBody = weldParentBody(m_sourceShape);
                if (!sourceBody || !hoveredShape) {
                    reportError();
                } else {
                    WeldRequest request;
                    // The server carries the creation of the first shape into the second's grid.
                    request.idA = static_cast<std::uint32_t>(m_sourceShape->getId());
                    request.idB = static_cast<std::uint32_t>(hoveredShape->getId());
                    weldgrid::weldMatrixOf(m_state.placement, request.matrix);
                    // The joint message is for a joint on the source side. A joint on the target
                    // side goes out as a plain shape weld with the joint's shape A.
                    const bool viaJoint = !hoveredJoint && m_sourceJoint;
                    if (viaJoint) request.jointId = static_cast<std::uint32_t>(m_sourceJoint->getId());
                    if (g_vorlixClient2ServerEvents != nullptr)
                        (viaJoint ? g_vorlixClient2ServerEvents->m_weldJoint : g_vorlixClient2ServerEvents->m_weldShapes)
                            .push_back(request);
                    sendToolState("end2");
                    spawnSparks();
                    resetSelection(false);
                }
            }
        } else if (m_state.phase == 1) {
            // validSecondBody is cleared whenever the hovered body changes, so if set it is the
            // hovered body. Unlike in phase 2, a release anywhere else cancels the selection.
            if (hoveredBody && m_state.firstBody && hoveredBody != m_state.firstBody && hoveredBody->isStatic() &&
                m_state.firstBody->isStatic() && m_state.validSecondBody) {
                WeldRequest request;
                // These are body ids, while the creation weld above fills the same fields with
                // shape ids.
                request.idA = static_cast<std::uint32_t>(m_state.firstBody->getId());
                request.idB = static_cast<std::uint32_t>(hoveredBody->getId());
                if (g_vorlixClient2ServerEvents != nullptr) g_vorlixClient2ServerEvents->m_mergeBodies.push_back(request);
                sendToolState("end1");
                spawnSparks();
                resetSelection(false);
            } else {
                resetSelection(true);
            }
        }
    }
    return answer;
}
