// The build preview's placement rules: where a block, dragged out or not, or a part lands on the
// target the preview took from the look ray, and the collision test of the synced candidate.
#include <algorithm>

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBodyDetail.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/Physics.h"
#include "game/Building/BuildGrid.h"
#include "game/Building/Construction.h"
#include "game/Session/GameInstance.h"

namespace {

// Scales a cell count to the "size" parameter of the resize sound: 45 cells give about 0.2, 225
// cells about 1.
constexpr float kResizeSoundPerCell = 0.0044444446f;

// Blocks are placed, attached and tested on these fixed axes whatever the rotation index says. For
// a block, the turned axes in the builder vars only choose the plane it is dragged in.
const Vec3i kBlockZAxis{0, 0, 1};
const Vec3i kBlockXAxis{1, 0, 0};

// Takes the transform from a scratch shape, the same way testCollision does, so the ghost and the
// tested shape agree for the same position, axes and shape.
btTransform placedFrame(const Vec3i& position, const Vec3i& zAxis, const Vec3i& xAxis, const std::shared_ptr<Shape>& shape)
{
    return rigid_body_detail::scratchShape(position, zAxis, xAxis, shape)->getLocalTransform();
}

// Where the ray meets the plane through point with the normal; false behind the origin or along
// the plane.
bool meetPlane(const Construction::LocalRay& ray, const btVector3& point, const btVector3& normal, btVector3& hit)
{
    // A near-zero direction has no usable length to divide by in normalized().
    if (ray.direction.fuzzyZero()) return false;
    const btVector3 d = ray.direction.normalized();
    const float facing = normal.dot(d);
    if (facing == 0.0f) return false;
    // With a unit direction, t is a distance along the ray. From 4 above the plane, looking
    // straight down on an upward normal, it is -4 / -1 = 4.
    const float t = (point - ray.origin).dot(normal) / facing;
    // Written as a negated comparison so that a NaN is rejected along with hits behind the origin.
    if (!(t >= 0.0f)) return false;
    hit = ray.origin + d * t;
    return true;
}

}  // namespace

bool Construction::isLiftTargetBlocked() const
{
    // Targets other than a lift are not judged here, and a lift whose id no longer resolves counts
    // as not blocked.
    if (m_builderVars.kind != 5 || g_vorlixGOMBase == nullptr) return false;
    const std::shared_ptr<Lift> lift = g_vorlixGOMBase->getLift(m_builderVars.targetId);
    // A lift takes a build only on its top face and only while nothing stands on it.
    return lift && (!lift->getBodies().empty() || m_normalLocal_l.z != 1);
}

// Tries a block extent on a scratch shape and leaves m_newShape_l as it is, so placeBlock can
// probe several extents before it settles on one.
bool Construction::canAttachBlock(const std::shared_ptr<RigidBody>& body, const Vec3i& position, const Vec3i& size,
                                  const Vec3i& aimedCell, const std::shared_ptr<ChildShape>& target,
                                  const std::shared_ptr<Joint>& joint) const
{
    if (g_vorlixShapeManager == nullptr || !m_builderVars.m_newShape_l) return false;
    const std::shared_ptr<Shape> shape =
        g_vorlixShapeManager->createBlockShape(m_builderVars.m_newShape_l->getUuid(), 0, size);
    if (!shape) return false;
    const auto candidate = rigid_body_detail::scratchShape(position, kBlockZAxis, kBlockXAxis, shape);
    return RigidBody::canPlaceShape(body, *candidate, aimedCell, static_cast<std::int32_t>(m_uShapeFlags),
                                    dominantAxisIndex(m_normalLocal_l), target, joint);
}

void Construction::setBlockSize(const Vec3i& size)
{
    if (g_vorlixShapeManager == nullptr || !m_builderVars.m_newShape_l) return;
    // Called on each resize and again after the axis fallback, so an unchanged extent keeps the
    // shape it has.
    if (m_builderVars.m_newShape_l->getCellBox().size == size) return;
    // If no shape can be made for the extent, the previous one stays, so m_newShape_l does not
    // become null here.
    if (auto shape = g_vorlixShapeManager->createBlockShape(m_builderVars.m_newShape_l->getUuid(), 0, size))
        m_builderVars.m_newShape_l = std::move(shape);
}

void Construction::playResizeSound(const Vec3i& position, const Vec3i& size)
{
    if (!m_resizeSound) return;
    const std::int64_t cells = size.volume();
    m_resizeSound->setParameter("size", float(cells) * kResizeSoundPerCell);
    const btVector3 at = m_builderVarsSync.bodyTransform.getOrigin() +
                         (toVector(position) + toVector(size) * 0.5f) * buildgrid::kCellSize;
    m_resizeSound->set3DAttributes({at.x(), at.y(), at.z()}, {}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    // The parameter and position are updated on each call, but a new sound starts only during a
    // drag and for more than one cell, so shrinking back to a single cell is silent.
    if (cells > 1 && m_iState == Dragging) m_resizeSound->start();
}

// Spans a box between two cells: the one at the stored aim point and the one where the current ray
// meets the drag plane. On a body or joint the box must also attach there; on the ground or a lift
// it is accepted at once and left to the collision test.
bool Construction::placeBlock(const LocalRay& localRay, Vec3i& position, Vec3i& adjacentCell)
{
    BuilderVars& vars = m_builderVars;
    const std::shared_ptr<RigidBody> body = targetBody();
    const btVector3 n = toVector(m_normalLocal_l);
    // Without a body the point is pushed just inside the ground, so the block rests on it.
    const btVector3 offset = body ? btVector3(0, 0, 0) : n * kGroundInset;
    const Vec3i start = adjacentGridCell(m_pointLocal + offset, n);
    // adjacentCell stays at this start cell, while position moves to the low corner of the box
    // when the drag runs in a negative direction.
    position = adjacentCell = start;

    // The drag plane holds the press point; its normal is the rotation's y axis.
    btVector3 onPlane;
    // With z (0,0,1) and x (1,0,0) the cross product is (0,1,0), so the drag runs in x and z.
    // Turning the preview picks another plane.
    if (!meetPlane(localRay, m_pointLocal, toVector(vars.m_zAxis_l.cross(vars.xAxis)), onPlane)) {
        m_iState = Blocked;
        return false;
    }
    const Vec3i end = adjacentGridCell(onPlane + offset, n);
    Vec3i size;
    for (int i = 0; i < 3; ++i) {
        // Both end cells count, and a negative drag moves the corner instead of giving a negative
        // size. Start 5 and end 2 give delta -3, position 2 and size 4; equal cells give size 1.
        // The clamp bounds each axis at kMaxDragCells + 1 cells.
        const std::int32_t delta = std::clamp(Vec3i::sub(end[i], start[i]), -buildgrid::kMaxDragCells,
                                              buildgrid::kMaxDragCells);
        if (delta < 0) position[i] += delta;
        size[i] = (delta < 0 ? -delta : delta) + 1;
    }

    // Has to be read before setBlockSize replaces the shape, because the axis fallback below
    // starts from this extent.
    const Vec3i previousSize = vars.m_newShape_l->getCellBox().size;
    const Vec3i previousPosition = vars.position;
    const bool resized = size != previousSize;
    if (resized) {
        setBlockSize(size);
        playResizeSound(position, size);
    }
    // Comes after the resize because the frame is computed from the shape now held.
    vars.shapeTransform = placedFrame(position, kBlockZAxis, kBlockXAxis, vars.m_newShape_l);
    if (!body) return true;

    std::shared_ptr<Joint> joint;
    if (vars.kind == 7 && g_vorlixGOMBase != nullptr) joint = g_vorlixGOMBase->getJoint(vars.jointId);
    const std::shared_ptr<ChildShape> target =
        g_vorlixGOMBase != nullptr ? g_vorlixGOMBase->getChildShape(m_iTargetShapeId) : nullptr;
    if (!target) return false;
    bool ok = canAttachBlock(body, position, size, start, target, joint);
    if (!ok && resized) {
        // Grown where it cannot attach: it takes the new extent one axis at a time, x, y, z, and
        // keeps only the axes on which it still attaches.
        Vec3i grownSize = previousSize, grownPosition = previousPosition;
        bool anyPassed = false;
        for (int axis = 0; axis < 3; ++axis) {
            // Size and position of an axis change together, since a negative drag alters both.
            // Going from 1x1x1 to a refused 3x1x2, x passes as 3x1x1, y repeats that box and
            // passes, z is the refused box again and fails, so 3x1x1 remains. Earlier axes win
            // when two cannot grow together.
            Vec3i trialSize = grownSize, trialPosition = grownPosition;
            trialSize[axis] = size[axis];
            trialPosition[axis] = position[axis];
            if (canAttachBlock(body, trialPosition, trialSize, start, target, joint)) {
                grownSize = trialSize;
                grownPosition = trialPosition;
                anyPassed = true;
            }
        }
        // When no axis passed, the box is still the previous one, which may remain valid, so it is
        // tested once more before the placement is refused.
        ok = anyPassed || canAttachBlock(body, grownPosition, grownSize, start, target, joint);
        position = grownPosition;
        // The shape already has the full refused extent from the first resize, so it is set back
        // to what was kept, and the frame is then rebuilt to match.
        setBlockSize(grownSize);
        vars.shapeTransform = placedFrame(position, kBlockZAxis, kBlockXAxis, vars.m_newShape_l);
    }
    return ok;
}

// On a body or joint, slides the part over the aimed face with the ray, then lets the
// nearest-placement search settle its position. Ground and lift hits go to placeOnGround, and
// other kinds give no placement.
bool Construction::placePart(const LocalRay& localRay, Vec3i& position, Vec3i& adjacentCell)
{
    BuilderVars& vars = m_builderVars;
    if (vars.kind == 2 || vars.kind == 3 || vars.kind == 5) return placeOnGround(localRay, position, adjacentCell);
    if (vars.kind != 4 && vars.kind != 7) return false;
    const btVector3 n = toVector(m_normalLocal_l);
    btVector3 onFace;
    if (!meetPlane(localRay, m_pointLocal, n, onFace)) return false;
    // Only a first guess from the point under the ray. adjacentCell comes from the stored aim
    // point instead, so it stays put while the part slides.
    position = calculatePlacementPosition(n, onFace, vars.m_newShape_l->getCellBox(), vars.m_zAxis_l, vars.xAxis);
    adjacentCell = adjacentGridCell(m_pointLocal, n);

    if (g_vorlixGOMBase == nullptr) return false;
    const std::shared_ptr<ChildShape> target = g_vorlixGOMBase->getChildShape(m_iTargetShapeId);
    if (!target) return false;
    const std::shared_ptr<RigidBody> body = rigid_body_detail::asBody(target->getParentBody());
    const std::shared_ptr<Joint> joint = vars.kind == 7 ? g_vorlixGOMBase->getJoint(vars.jointId) : nullptr;
    Vec3i found;
    // On failure position keeps the unfitted guess and shapeTransform is left as it was, so
    // callers must go by the return value.
    if (!RigidBody::findNearestPlacement(position, vars.m_zAxis_l, vars.xAxis, vars.m_newShape_l, target, body, joint,
                                         adjacentCell, static_cast<std::int32_t>(m_uShapeFlags),
                                         dominantAxisIndex(m_normalLocal_l), found))
        return false;
    position = found;
    // The ghost stands where the part is tested and built: at the position the search found.
    vars.shapeTransform = placedFrame(position, vars.m_zAxis_l, vars.xAxis, vars.m_newShape_l);
    return true;
}

// Handles lifts as well as the ground. There is nothing to attach to, so the search runs with no
// target, body or joint.
bool Construction::placeOnGround(const LocalRay& localRay, Vec3i& position, Vec3i& adjacentCell)
{
    BuilderVars& vars = m_builderVars;
    // Face-mounted parts need a face to sit on.
    if ((m_uShapeFlags & kFaceMountedFlag) != 0) return false;
    const btVector3 n = toVector(m_normalLocal_l);
    btVector3 onFace;
    if (!meetPlane(localRay, m_pointLocal, n, onFace)) return false;
    // The inset is negative, so this goes against the normal: on a surface at height 0 facing up,
    // the point ends at -0.094.
    const btVector3 inside = onFace + n * kGroundInset;
    position = calculatePlacementPosition(n, inside, vars.m_newShape_l->getCellBox(), vars.m_zAxis_l, vars.xAxis);
    adjacentCell = adjacentGridCell(m_pointLocal + n * kGroundInset, n);
    Vec3i found;
    if (!RigidBody::findNearestPlacement(position, vars.m_zAxis_l, vars.xAxis, vars.m_newShape_l, nullptr, nullptr,
                                         nullptr, adjacentCell, static_cast<std::int32_t>(m_uShapeFlags),
                                         dominantAxisIndex(m_normalLocal_l), found))
        return false;
    position = found;
    vars.shapeTransform = placedFrame(position, vars.m_zAxis_l, vars.xAxis, vars.m_newShape_l);
    return true;
}

// Judges the synced candidate, not the one being worked out, and writes only the body transform to
// the working vars. NotTested means no verdict could be reached, which is different from Free.
std::int32_t Construction::testCollision()
{
    const BuilderVars& synced = m_builderVarsSync;
    if (!synced.m_newShape_l) return NotTested;
    const bool block = synced.m_newShape_l->getShapeType() == ShapeType_Block;
    if (static_cast<std::int32_t>(g_eGameMode) == kItemConsumingGameMode) {
        // A block costs one item per cell, a part one item. A 3x1x2 block needs 6, so with 5 in
        // the slot it is reported as Colliding before any physics query.
        const std::int64_t needed = block ? synced.m_newShape_l->getCellBox().size.volume() : 1;
        if (synced.inventoryCount < needed) return Colliding;
    }
    switch (synced.kind) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 7: break;
    default: return NotTested;
    }
    std::shared_ptr<RigidBody> body;
    if ((synced.kind == 4 || synced.kind == 7) && g_vorlixGOMBase != nullptr) {
        body = g_vorlixGOMBase->getBody(synced.targetId);
        if (synced.kind == 7) {
            // For a joint the frame is that of its body A; if the joint is gone, the body found by
            // target id is kept.
            if (const std::shared_ptr<Joint> joint = g_vorlixGOMBase->getJoint(synced.jointId))
                body = joint->getBodyA();
        }
    }
    const std::shared_ptr<BodyPhysicsProxy> proxy =
        body && g_vorlixGOMBase != nullptr ? g_vorlixGOMBase->getBodyProxy(body->getId()) : nullptr;
    // Without a proxy, as on the ground or a lift, the identity makes the candidate's local
    // transform its world transform.
    m_builderVars.bodyTransform = proxy ? proxy->getInterpolatedWorldTransform() : btTransform::getIdentity();

    Physics* physics = g_vorlixPhysics;
    if (physics == nullptr || physics->m_pBase == nullptr) return NotTested;
    const Vec3i z = block ? kBlockZAxis : synced.m_zAxis_l;
    const Vec3i x = block ? kBlockXAxis : synced.xAxis;
    const auto candidate = rigid_body_detail::scratchShape(synced.position, z, x, synced.m_newShape_l);
    btCollisionShape* collisionShape = acquireCollisionShape(*synced.m_newShape_l);
    if (collisionShape == nullptr) {
        assertFailed("pCollisionShape", "Construction", __LINE__);
        return NotTested;
    }
    btCollisionObject object;
    object.setCollisionShape(collisionShape);
    // The candidate's transform is relative to the body, so the body's world transform must be the
    // left factor.
    object.setWorldTransform(m_builderVars.bodyTransform * candidate->getLocalTransform());
    // As the server tests it: the ground may hold a structure, a moving body must stay clear of it,
    // and so must a shape built onto a joint's free end, which becomes a body that moves (on a
    // lift it is held still).
    const bool onJoint = synced.kind == 7 && body && !body->isOnLift();
    const bool includeTerrain = body && (body->isDynamic() || onJoint);
    return physics->countPenetrations(&object, includeTerrain, {}) != 0 ? Colliding : Free;
}
