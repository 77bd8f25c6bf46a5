// Painting shapes, block regions and joints. Colour 0 erases: the shape takes its database colour.
#include <algorithm>
#include <climits>
#include <list>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/RecordLimits.h"
#include "VorlixCommon/ObjectModel/Shapes/CellBox.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Requests/ClientCommunication.h"

namespace {

// Recolours a single shape, a box of block cells or a joint after checking the sender, the right
// to change the body, and the reach. A whole shape or a joint just gets a new colour, but a box
// has to be cut out: paintBlockRegion replaces each block it overlaps with leftover pieces plus a
// new block in the wanted colour. Boxes are in cells of the body's grid with an exclusive upper
// corner, and cellPoint turns such cells into body space at 0.25 units a cell.
Vec3i toVec(const GridVec3& v) { return Vec3i(v.x, v.y, v.z); }

btVector3 cellPoint(const Vec3i& cell) { return btVector3(float(cell.x), float(cell.y), float(cell.z)) * 0.25f; }

const char* paintSound(std::uint32_t color) { return color != 0 ? "PaintTool - Paint" : "PaintTool - Erase"; }

// A paint box lies within the cells the body's shapes span (a client clips its box to them).
bool regionInsideBody(const RigidBody& body, const Vec3i& regionMin, const Vec3i& regionMax)
{
    if (body.getShapes().empty()) return false;
    // Starting from inverted extremes lets the first shape set both corners. The result is one box
    // round all the shapes, so a region lying in a gap between them still passes.
    Vec3i bodyLow(INT_MAX, INT_MAX, INT_MAX), bodyHigh(INT_MIN, INT_MIN, INT_MIN);
    for (const auto& shape : body.getShapes()) {
        Vec3i low, high;
        cellBoxExtent(shape->getCellBox(), shape->getPosition(), low, high);
        bodyLow = Vec3i::min(bodyLow, low);
        bodyHigh = Vec3i::max(bodyHigh, high);
    }
    for (int i = 0; i < 3; ++i) {
        if (regionMin[i] < bodyLow[i] || regionMax[i] > bodyHigh[i]) return false;
    }
    return true;
}

}  // namespace

// A childShapeId above 0 paints that whole shape and ignores the region, 0 paints the region, and
// a negative one is refused. Nothing is changed until the reach test has passed.
bool ClientCommunication::handlePaintShape(const PaintRecord& record, std::uint64_t senderUserId)
{
    RequestSender sender;
    if (!acceptSender(senderUserId, "Paint request", sender)) return false;
    GOMBase& registry = *m_services.registry;
    const auto body = registry.getBody(record.bodyId);
    if (!body || !mayChangeBody(*body, senderUserId, "Paint request")) return false;

    btVector3 soundPosition(0, 0, 0);
    std::shared_ptr<ChildShape> childShape;
    Vec3i regionMin = toVec(record.regionMin), regionMax = toVec(record.regionMax);
    if (record.childShapeId > 0) {
        childShape = registry.getChildShape(record.childShapeId);
        // Permission was checked for the body in the record, so the shape must belong to that same
        // body.
        if (!childShape || childShape->getParentBody() != body) return false;
        soundPosition = childShape->getLocalTransform().getOrigin();
    } else if (record.childShapeId == 0) {
        if (!recordlimits::isGridPositionInRange(regionMin) || !recordlimits::isGridPositionInRange(regionMax)) {
            LOG_INFO_REMOTE("Paint request from user ", senderUserId, " refused: region out of range");
            return false;
        }
        if (!recordlimits::isRegionSizeInRange(regionMin, regionMax)) {
            LOG_INFO_REMOTE("Paint request from user ", senderUserId, " refused: region larger than ",
                            recordlimits::kMaxRegionCells, " cells on an axis");
            return false;
        }
        // regionInsideBody and paintBlockRegion both need the lower corner first, so corners given
        // in either order are sorted per axis before those calls.
        for (int i = 0; i < 3; ++i) {
            if (regionMin[i] > regionMax[i]) std::swap(regionMin[i], regionMax[i]);
        }
        if (!regionInsideBody(*body, regionMin, regionMax)) {
            LOG_INFO_REMOTE("Paint request from user ", senderUserId, " refused: region outside body ", body->getId());
            return false;
        }
        // The middle of the box, in body space: corners 2 and 6 on an axis give (0.5 + 1.5) / 2 =
        // 1.0. It serves both the reach test and the sound.
        soundPosition = (cellPoint(regionMin) + cellPoint(regionMax)) * 0.5f;
    } else {
        return false;
    }
    if (!withinReach(sender, body->getWorldId(), body->getWorldTransform() * soundPosition, "Paint request"))
        return false;

    if (childShape) {
        Shape& shape = *childShape->getShape();
        const std::uint32_t color = record.color != 0 ? record.color : defaultColorOf(shape.getUuid());
        // A shape that already has the colour is not marked as changed, though the request still
        // succeeds and the sound still plays.
        if (shape.getColor() != color) {
            shape.setColor(color);
            childShape->markChanged();
        }
    } else {
        paintBlockRegion(regionMin, regionMax, record.color, body);
    }
    if (body->getBodyProxy()) playAudio(paintSound(record.color), {}, body->getWorldTransform() * soundPosition, true);
    return true;
}

// Expects sorted corners. The work is done in two passes: the overlapping blocks are gathered
// first, because detaching blocks changes the body whose shapes are being walked, and the new
// shapes are attached only after every block has been handled.
void ClientCommunication::paintBlockRegion(const Vec3i& regionMin, const Vec3i& regionMax, std::uint32_t color,
                                           const std::shared_ptr<RigidBody>& body)
{
    GOMBase& registry = *m_services.registry;
    const CellBox region{regionMax - regionMin, CellFace::All};
    std::vector<std::shared_ptr<ChildShape>> hit;
    for (const auto& shape : body->getShapes()) {
        if (shape->isBlock() && cellBoxesTouch(shape->getCellBox(), shape->getPosition(), region, regionMin) == 2)
            hit.push_back(shape);
    }
    std::vector<std::shared_ptr<ChildShape>> added;
    for (const auto& block : hit) {
        const Uuid uuid = block->getShape()->getUuid();
        const std::uint32_t paint = color != 0 ? color : defaultColorOf(uuid);
        std::list<std::shared_ptr<ChildShape>> pieces;
        Vec3i inLow, inHigh;
        // The leftovers come back in pieces, and inLow and inHigh bound the part to recolour. The
        // new block is placed at inLow with size inHigh - inLow, so corners 2 and 5 on an axis
        // give a length of 3.
        block->removeBlockRegion(regionMin, regionMax, pieces, inLow, inHigh);
        std::shared_ptr<Shape> cutShape =
            m_services.shapes != nullptr ? m_services.shapes->createBlockShape(uuid, paint, inHigh - inLow) : nullptr;
        if (!cutShape) {
            // The block kind left the database: the pieces are dropped and the block stays whole.
            for (const auto& piece : pieces) registry.removeChildShape(piece);
            continue;
        }
        // createBlockShape reads colour 0 as the database colour; an erase of an unknown kind is 0.
        cutShape->setColor(paint);
        const auto cut = registry.createChildShape(inLow, {0, 0, 1}, {1, 0, 0}, cutShape);
        registry.detachShapeFromBody(block, body, true);
        // Joints standing on the painted cells stay on them.
        if (cut && block->getJointCount() > 0) block->moveJointsTo(cut);
        // This must follow moveJointsTo, or the joints that should carry over to the painted block
        // would already be off the old one.
        block->detachAllJoints();
        block->destroy();
        added.insert(added.end(), pieces.begin(), pieces.end());
        if (cut) added.push_back(cut);
    }
    for (const auto& piece : added) registry.attachShapeToBody(piece, body, true);
}

bool ClientCommunication::handlePaintJoint(const JointPaintRecord& record, std::uint64_t senderUserId)
{
    RequestSender sender;
    if (!acceptSender(senderUserId, "Paint joint request", sender)) return false;
    GOMBase& registry = *m_services.registry;
    const auto joint = registry.getJoint(static_cast<std::int32_t>(record.jointId));
    if (!joint) return false;
    const auto bodyA = joint->getBodyA();
    if (!bodyA || !mayChangeBody(*bodyA, senderUserId, "Paint joint request")) return false;
    // The lower corner of the joint's first cell, in the space of body A: cell (4, 0, 2) gives
    // (1.0, 0, 0.5).
    const btVector3 soundPosition = cellPoint(joint->getPositionA());
    if (!withinReach(sender, bodyA->getWorldId(), bodyA->getWorldTransform() * soundPosition, "Paint joint request"))
        return false;
    // Colour 0 is resolved through the joint's own shape uuid, while the sound below still looks
    // at the raw record colour to tell an erase from a paint.
    const std::uint32_t color = record.color != 0 ? record.color : defaultColorOf(joint->getShapeUuid());
    if (joint->getColor() != color) {
        joint->setColor(color);
        joint->markChanged();
    }
    if (bodyA->getBodyProxy()) playAudio(paintSound(record.color), {}, bodyA->getWorldTransform() * soundPosition, true);
    return true;
}
