/*
 * Grows a loose block by absorbing matching neighbours, and decides where a shape may be placed,
 * sliding it to a nearby cell when the wanted one fails. Merging repeats until nothing fits:
 * collect the neighbours, pick one whose union with the block is again a box, detach it, and let
 * the block take over its cells and joints. The placement search runs a one-position test on
 * scratch shapes, so it leaves the bodies as they are. Extents are half open, [low, high), so two
 * boxes are adjacent on an axis when one's high equals the other's low.
 */
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"

#include <algorithm>
#include <climits>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBodyDetail.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/Shapes/BoxShape.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/PhysicsBase.h"

using namespace rigid_body_detail;

namespace {

// Resizes a detached block to [low, low + size) with identity axes.
void placeMergedBlock(const std::shared_ptr<ChildShape>& block, const Vec3i& low, const Vec3i& size)
{
    Vec3i currentLow, currentHigh;
    // The move is measured from the cells the block covers, not from its position: with a current
    // low of (2,0,0) and a wanted low of (0,0,0) the translation is (-2,0,0).
    cellBoxExtent(block->getCellBox(), block->getPosition(), currentLow, currentHigh);
    // ChildShape::transform moves the attachments of the shape's joints along with it, but a merge
    // moves nothing in the body: the block only grows over cells next to it. The joints are parked
    // on a scratch shape while the block is moved and handed back afterwards.
    std::shared_ptr<ChildShape> parking;
    if (block->getJointCount() > 0) {
        parking = scratchShape(block->getPosition(), block->getZAxis(), block->getXAxis(), block->getShape());
        block->moveJointsTo(parking);
    }
    // A block is unrotated and positioned at its low corner after any transform.
    block->transform(mat4iTranslation(low - currentLow));
    static_cast<BoxShape&>(*block->getShape()).setSize(size);
    // The resize goes through the shape, so the child's cell box has to be refreshed before the
    // next neighbour search reads it.
    block->refreshCellBox();
    if (parking) parking->moveJointsTo(block);
}

}  // namespace

// ---- Block merging ------------------------------------------------------------------------------

std::int32_t RigidBody::findMergeableBlock(Vec3i& size, Vec3i& position, const ShapePtr& shape) const
{
    // Relies on the neighbour set that collectNeighboursOf filled just before. The first fitting
    // neighbour wins, whatever its size; size and position are written only then, and -1 means no
    // partner.
    if (!shape || !shape->isBlock()) return -1;
    Vec3i aLow, aHigh;
    cellBoxExtent(shape->getCellBox(), shape->getPosition(), aLow, aHigh);
    const Shape& own = *shape->getShape();
    for (std::uint32_t n : shape->m_neighbourSet) {
        if (n >= m_shapeVector.size()) continue;
        const ChildShape& candidate = *m_shapeVector[n];
        if (!candidate.isBlock()) continue;
        const Shape& other = *candidate.getShape();
        if (other.getUuid() != own.getUuid() || other.getColor() != own.getColor()) continue;

        Vec3i bLow, bHigh;
        cellBoxExtent(candidate.getCellBox(), candidate.getPosition(), bLow, bHigh);
        Vec3i low = aLow, high = aHigh;
        int equal = 0, adjacent = 0;
        // The union is a box only if the extents match on two axes and meet end to end on the
        // third. Blocks [0,2) and [2,5) in x with equal y and z give low x 0 and size x 5. Blocks
        // that meet only along an edge are adjacent on two axes and are rejected.
        for (int k = 0; k < 3; ++k) {
            if (aLow[k] == bLow[k] && aHigh[k] == bHigh[k]) {
                ++equal;
            } else if (aHigh[k] == bLow[k] || bHigh[k] == aLow[k]) {
                ++adjacent;
                low[k] = std::min(aLow[k], bLow[k]);
                high[k] = std::max(aHigh[k], bHigh[k]);
            } else {
                // Any negative value makes the test for two equal axes fail once the loop is left.
                equal = -10;
                break;
            }
        }
        if (equal == 2 && adjacent == 1) {
            position = low;
            size = high - low;
            return static_cast<std::int32_t>(n);
        }
    }
    return -1;
}

// The shape must not be in this body while this runs; its neighbour set is only borrowed for the
// search. Absorbed blocks are appended to removed, so the caller still holds them after they leave
// the body.
bool RigidBody::mergeAdjacentBlocks(std::list<ShapePtr>& removed, const ShapePtr& shape)
{
    if (!shape || !shape->isBlock()) return false;
    const std::shared_ptr<RigidBody> self = getSelfAs<RigidBody>();
    bool merged = false;
    // Each merge can make another possible: a unit block at the origin cannot take a 2x1x1 block
    // at (0,1,0), but after absorbing a unit block at (1,0,0) it is 2x1x1 itself and the two join
    // to 2x2x1.
    for (;;) {
        collectNeighboursOf(*shape);
        Vec3i size, position;
        const std::int32_t index = findMergeableBlock(size, position, shape);
        if (index == -1) {
            shape->m_neighbourSet.clear();
            break;
        }
        ShapePtr other = m_shapeVector[index];
        // The grid store keeps the cells: the grown block covers them again.
        detachShapeThroughRegistry(other, self, false);
        placeMergedBlock(shape, position, size);
        other->moveJointsTo(shape);
        removed.push_back(other);
        merged = true;
        // Detaching changed the body's shapes and the block has grown, so the collected indexes
        // are stale and are gathered afresh in the next pass.
        shape->m_neighbourSet.clear();
    }
    return merged;
}

// ---- Placement search ---------------------------------------------------------------------------

bool RigidBody::canPlaceShape(const std::shared_ptr<RigidBody>& body, const ChildShape& shape, const Vec3i& aimedCell,
                              std::int32_t flags, std::int32_t faceAxis, const ShapePtr& target, const JointPtr& joint)
{
    // A touch result of 2 means overlap and 1 means contact, so this requires the shape to cover
    // the aimed cell. Without a target that is the whole test, and the body is not examined.
    const CellBox box = shape.getCellBox();
    const Vec3i& position = shape.getPosition();
    if (cellBoxesTouch(box, position, kUnitCell, aimedCell) != 2) return false;
    if (!target) return true;

    ChildShape::JointList joints = target->getJointsAt(aimedCell);
    // The given joint must end exactly in the aimed cell. It joins the list, so kPlaceNotOnJoints
    // rejects it as well.
    if (joint) {
        joints.push_back(joint);
        JointPlacement placement;
        if (!jointPlacement(*joint, placement)) return false;
        if (cellBoxesTouch(kUnitCell, placement.farEnd(), kUnitCell, aimedCell) != 2) return false;
    } else {
        // Without a given joint, one of nonzero length at the cell blocks the placement. A joint
        // with no known placement counts as length 0 here.
        for (const JointPtr& j : joints) {
            if (j && jointLength(*j) != 0) return false;
        }
    }
    if (!joints.empty() && (flags & kPlaceNotOnJoints)) return false;

    std::int32_t touches = 0;
    if (body) {
        for (const ShapePtr& other : body->m_shapeVector) {
            const int r = cellBoxesTouchOnAxis(box, position, other->getCellBox(), other->getPosition(), faceAxis);
            if (r == 2) return false;
            if (r == 1) ++touches;
        }
    }
    if (touches > 0) return true;
    // With no shape touched along the face axis, joints alone must hold the shape, and every one
    // at the cell needs a nonzero length. Only a call with a given joint can pass here, since
    // otherwise such lengths were refused above.
    if (joints.empty()) return false;
    for (const JointPtr& j : joints) {
        if (!j || jointLength(*j) == 0) return false;
    }
    return true;
}

// Tries the wanted position, then a 7 by 7 square around it in the plane of the face. The position
// is written only on success.
bool RigidBody::findNearestPlacement(const Vec3i& wanted, const Vec3i& zAxis, const Vec3i& xAxis,
                                     const std::shared_ptr<Shape>& shape, const ShapePtr& target,
                                     const std::shared_ptr<RigidBody>& body, const JointPtr& joint,
                                     const Vec3i& aimedCell, std::int32_t flags, std::int32_t faceAxis, Vec3i& position)
{
    if (!shape || faceAxis < 0 || faceAxis > 2) return false;
    if (canPlaceShape(body, *scratchShape(wanted, zAxis, xAxis, shape), aimedCell, flags, faceAxis, target, joint)) {
        position = wanted;
        return true;
    }
    // The two axes across the face: for face axis 2 these are 0 and 1, so the shape slides in x
    // and y and keeps its z.
    const int u = (faceAxis + 1) % 3;
    const int v = (faceAxis + 2) % 3;
    // 19 is more than the largest move considered (3^2 + 3^2), so the first passing position of
    // the smallest squared distance wins.
    std::int32_t best = 19;
    Vec3i bestPosition;
    for (std::int32_t du = -3; du <= 3; ++du) {
        for (std::int32_t dv = -3; dv <= 3; ++dv) {
            Vec3i candidate = wanted;
            candidate[u] += du;
            candidate[v] += dv;
            const std::int32_t d2 = du * du + dv * dv;
            // Skipping equal distances saves tests and settles ties by scan order: if all four
            // one-cell moves fit, the one with du = -1 is kept.
            if (d2 >= best) continue;
            if (canPlaceShape(body, *scratchShape(candidate, zAxis, xAxis, shape), aimedCell, flags, faceAxis, target,
                              joint)) {
                best = d2;
                bestPosition = candidate;
            }
        }
    }
    if (best == 19) return false;
    position = bestPosition;
    return true;
}
