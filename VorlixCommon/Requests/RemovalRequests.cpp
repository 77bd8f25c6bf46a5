// Removing shapes, block regions, joints and lifts. In inventory mode the items go back to the
// sender before anything is removed: a full inventory refuses the removal and loses nothing.
#include <algorithm>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/ObjectModel/RecordLimits.h"
#include "VorlixCommon/ObjectModel/Shapes/CellBox.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/Requests/ClientCommunication.h"

namespace {

// Takes shapes, block regions, joints and lifts out of the world at a player's request. Apart from
// lifts, each removal runs in the same order: check the sender, the right to change the body and
// the reach, work out the items it yields, hand them over with moveItems, and only then change the
// world. itemsOf and regionItems do the counting from the cell boxes, so the amounts are known
// before a cut is made. A lift yields no items and depends on its owner alone.
constexpr std::uint8_t kTargetBody = 4;
constexpr std::uint8_t kTargetLift = 5;

Vec3i toVec(const GridVec3& v) { return Vec3i(v.x, v.y, v.z); }

btVector3 cellPoint(const Vec3i& cell) { return btVector3(float(cell.x), float(cell.y), float(cell.z)) * 0.25f; }

// The cells a shape covers: one per cell for a block, one for a part.
std::int32_t itemsOf(const ChildShape& shape)
{
    if (!shape.isBlock()) return 1;
    Vec3i low, high;
    cellBoxExtent(shape.getCellBox(), shape.getPosition(), low, high);
    // Widening the first factor makes the whole product 64-bit. A box of 2048 cells a side holds
    // 8589934592, far beyond 32 bits, and the clamp then caps it at INT32_MAX; a box of 4 by 2 by
    // 3 gives 24.
    const std::int64_t cells = std::int64_t(high.x - low.x) * (high.y - low.y) * (high.z - low.z);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(cells, 1, INT32_MAX));
}

// The cells of the body's blocks inside the region, per block kind: what a region cut removes.
std::map<Uuid, std::int32_t> regionItems(const RigidBody& body, const Vec3i& regionMin, const Vec3i& regionMax)
{
    std::map<Uuid, std::int32_t> items;
    for (const auto& shape : body.getShapes()) {
        if (!shape->isBlock()) continue;
        Vec3i low, high;
        cellBoxExtent(shape->getCellBox(), shape->getPosition(), low, high);
        std::int64_t cells = 1;
        // Multiplies the overlap on each axis: a block from 0 to 4 and a region from 2 to 10 share
        // 2 cells. Without the max with 0, gaps on two axes would multiply two negative numbers
        // into a positive count.
        for (int i = 0; i < 3; ++i) cells *= std::max(0, std::min(high[i], regionMax[i]) - std::max(low[i], regionMin[i]));
        if (cells > 0) {
            std::int32_t& count = items[shape->getShape()->getUuid()];
            // The sum is formed in 64 bits and capped, so many blocks of one kind cannot wrap the
            // count to a negative number.
            count = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t(count) + cells, INT32_MAX));
        }
    }
    return items;
}

}  // namespace

// A lift is passed on at once, and any other target type but a body is refused. As with painting,
// a childShapeId above 0 means one shape, 0 means the region and a negative one is refused.
bool ClientCommunication::handleRemoveShape(const RemoveRecord& record, std::uint64_t senderUserId)
{
    if (record.targetType == kTargetLift) return removeLift(static_cast<std::uint32_t>(record.targetId), senderUserId);
    if (record.targetType != kTargetBody) return false;
    RequestSender sender;
    if (!acceptSender(senderUserId, "Remove request", sender)) return false;
    GOMBase& registry = *m_services.registry;
    const auto body = registry.getBody(record.targetId);
    if (!body || !mayChangeBody(*body, senderUserId, "Remove request")) return false;

    std::map<Uuid, std::int32_t> items;
    std::shared_ptr<ChildShape> childShape;
    Vec3i regionMin = toVec(record.regionMin), regionMax = toVec(record.regionMax);
    // regionItems takes overlaps as upper minus lower corner, so unsorted corners would count as
    // no cells at all.
    for (int i = 0; i < 3; ++i) {
        if (regionMin[i] > regionMax[i]) std::swap(regionMin[i], regionMax[i]);
    }
    btVector3 soundPosition(0, 0, 0);
    if (record.childShapeId > 0) {
        childShape = registry.getChildShape(record.childShapeId);
        if (!childShape || childShape->getParentBody() != body) return false;
        soundPosition = childShape->getLocalTransform().getOrigin();
        items[childShape->getShape()->getUuid()] = itemsOf(*childShape);
    } else if (record.childShapeId == 0) {
        if (!recordlimits::isGridPositionInRange(regionMin) || !recordlimits::isGridPositionInRange(regionMax)) {
            LOG_INFO_REMOTE("Remove request from user ", senderUserId, " refused: region out of range");
            return false;
        }
        if (!recordlimits::isRegionSizeInRange(regionMin, regionMax)) {
            LOG_INFO_REMOTE("Remove request from user ", senderUserId, " refused: region larger than ",
                            recordlimits::kMaxRegionCells, " cells on an axis");
            return false;
        }
        soundPosition = (cellPoint(regionMin) + cellPoint(regionMax)) * 0.5f;
        items = regionItems(*body, regionMin, regionMax);
        // Parts are not counted by regionItems, so a region that touches no block cells ends here,
        // even if it holds parts.
        if (items.empty()) return false;
    } else {
        return false;
    }
    if (!withinReach(sender, body->getWorldId(), body->getWorldTransform() * soundPosition, "Remove request"))
        return false;
    // The last check that can refuse. It must stay after the others, because once the items are
    // handed over a refusal would leave the player with both the items and the shape.
    if (!moveItems(sender, items, true)) {
        LOG_INFO_REMOTE("Remove request from user ", senderUserId, " refused: no room in the inventory");
        return false;
    }

    bool removed = false;
    if (childShape) {
        removed = registry.destroyChildShape(childShape->getId(), body);
    } else {
        std::map<Uuid, std::int32_t> counted;
        // counted is not read afterwards: the items were already worked out and handed over above.
        removed = registry.removeBlockRegion(regionMin, regionMax, counted, body);
    }
    if (body->getBodyProxy()) playAudio("Destruction - Block destroyed", {}, body->getWorldTransform() * soundPosition, true);
    tidyBody(body, removed);
    return removed;
}

bool ClientCommunication::removeLift(std::uint32_t liftId, std::uint64_t senderUserId)
{
    const auto lift = m_services.registry->getLift(static_cast<std::int32_t>(liftId));
    if (!lift) return false;
    if (lift->getOwnerId() != senderUserId) {
        LOG_INFO_REMOTE("Remove lift request from user ", senderUserId, " refused: lift ", liftId, " belongs to user ",
                lift->getOwnerId());
        return false;
    }
    lift->releaseAllBodies();
    // A lift already due for destruction is not destroyed a second time. Its bodies are released
    // first in either case.
    if (!lift->wantsDestruction()) lift->destroy();
    return true;
}

// Works through the joint's A side: body A decides permission, reach and sound, and host A is the
// shape the joint is taken off.
bool ClientCommunication::handleRemoveJoint(std::uint32_t jointId, std::uint64_t senderUserId)
{
    RequestSender sender;
    if (!acceptSender(senderUserId, "Remove joint request", sender)) return false;
    GOMBase& registry = *m_services.registry;
    const auto joint = registry.getJoint(static_cast<std::int32_t>(jointId));
    if (!joint) return false;
    const auto bodyA = joint->getBodyA();
    const auto hostA = joint->getChildShapeA();
    if (!bodyA || !hostA || !mayChangeBody(*bodyA, senderUserId, "Remove joint request")) return false;
    // A bearing that holds two bodies together stays; springs and pistons may go.
    if (joint->getJointType() == JointType_Bearing && joint->getChildShapeB()) return false;
    const btVector3 soundPosition = cellPoint(joint->getPositionA());
    if (!withinReach(sender, bodyA->getWorldId(), bodyA->getWorldTransform() * soundPosition, "Remove joint request"))
        return false;
    // A joint yields one item of its own kind, whatever its length.
    if (!moveItems(sender, {{joint->getShapeUuid(), 1}}, true)) {
        LOG_INFO_REMOTE("Remove joint request from user ", senderUserId, " refused: no room in the inventory");
        return false;
    }
    // The host finds what to detach by the cell of the joint, not by its id.
    hostA->detachJoints(joint->getPositionA());
    // isStatic() is what makes the cast to StaticBody valid. The lift looks at its bodies again
    // only after the joint is off, so it judges the changed body.
    if (bodyA->isStatic() && bodyA->isOnLift()) {
        if (const auto lift = registry.getLift(std::static_pointer_cast<StaticBody>(bodyA)->getLiftId()))
            lift->validateBodies();
    }
    if (bodyA->getBodyProxy())
        playAudio("Destruction - Block destroyed", {}, bodyA->getWorldTransform() * soundPosition, true);
    return true;
}
