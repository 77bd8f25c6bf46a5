// A generated explosion's effect on the world: hit notices to the interactable parts that stopped
// it, and destruction requests for what its boxes caught. Nothing is removed here; the request
// manager carries the requests out in its next tick.
#include <cmath>

#include "VorlixCommon/Explosions/Explosion.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/NetObj.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeEntry.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Requests/RequestManager.h"

namespace {

// A shape the database does not know, or any shape while no shape manager exists, counts as a part
// and not as a block. The caller must have checked getShape() first, because it is dereferenced
// here.
bool isBlockShape(const ChildShape& child)
{
    const ShapeEntry* entry =
        g_vorlixShapeManager ? g_vorlixShapeManager->findShapeEntry(child.getShape()->getUuid()) : nullptr;
    return entry && (entry->m_flags & ShapeFlag_Block);
}

// Floor, not a cast, keeps negative coordinates in the right cell: -0.1 * 4 = -0.4 gives cell -1,
// where truncation would give 0.
Vec3i floorGridCell(const btVector3& p)
{
    return {std::int32_t(std::floor(p.x() * 4.0f)), std::int32_t(std::floor(p.y() * 4.0f)),
            std::int32_t(std::floor(p.z() * 4.0f))};
}

}  // namespace

// Works from two separate results of the growth: m_setBlockingShapes receives the notices, and the
// shapes held by each box become requests. A shape caught by two boxes gets two requests, each
// with its own box's level.
void Explosion::applyExplosion()
{
    if (!m_bGenerated) {
        logErrorAt("Explosion", 241, 0, "Failed to apply an ungenerated explosion");
        return;
    }
    ControllerHit hit;
    hit.position = Vec3f{m_position.x(), m_position.y(), m_position.z()};
    hit.level = m_iLevel;
    // Being a set, it notifies a part once however many layers ran into it. The null test on
    // getShape() must stay ahead of isBlockShape, which dereferences the shape.
    for (const std::shared_ptr<ChildShape>& shape : m_setBlockingShapes) {
        if (!shape->getShape() || isBlockShape(*shape) || !shape->getController())
            continue;
        shape->getController()->onExplosion(hit);
    }

    const bool server = SharedCore::isServer() && g_vorlixRequestManager != nullptr;
    for (const ExplosionBox& box : m_vecBoxes) {
        for (const std::shared_ptr<ChildShape>& shape : box.m_setShapes) {
            const auto body = std::dynamic_pointer_cast<RigidBody>(shape->getParentBody());
            if (!body || !shape->getShape())
                continue;
            if (!isBlockShape(*shape)) {
                ShapeDestructionRequest request;
                request.bodyId = body->getId();
                request.childShapeId = shape->getId();
                // The box's level, not the explosion's: a shape reached after a level step is hit
                // with the reduced strength.
                request.level = explosionRequestLevel(box.m_iLevel);
                request.shapeUuid = shape->getShape()->getUuid();
                const btVector3 centre = (body->getWorldTransform() * shape->getLocalTransform()).getOrigin();
                request.position = centre;
                // A part centred on the blast has no direction to fly in.
                const btVector3 towards = m_position - centre;
                // The unit vector runs from the part's centre to the blast centre; the length test
                // avoids dividing by zero.
                request.direction = towards.length2() > 0.0f ? towards.normalized() : btVector3(0, 0, 0);
                request.source = DestructionSource_Explosion;
                if (server)
                    g_vorlixRequestManager->requestShapeDestruction(request);
                continue;
            }
            const std::shared_ptr<BodyPhysicsProxy> proxy = body->getBodyProxy();
            if (!proxy || proxy->getTickQueryObject() == nullptr)
                continue;
            // The box's whole region in the body's grid; what is cut from it is decided when the
            // request is carried out.
            const btTransform worldToGrid =
                (proxy->getTickQueryObject()->getWorldTransform() * proxy->m_localOffset).inverse();
            // Sampling just inside each corner cell, instead of on its corner, keeps a small
            // rounding error from tipping the floor into the neighbouring cell.
            const Vec3i c0 = floorGridCell(worldToGrid * cellSamplePoint(box.m_min));
            const Vec3i c1 = floorGridCell(worldToGrid * cellSamplePoint(box.m_max));
            BlockRegionRequest request;
            request.bodyId = body->getId();
            request.childShapeId = shape->getId();
            // A rotated body can swap which corner is lower on an axis, so both are reordered.
            // With c0 = (4, 0, 2) and c1 = (1, 3, 2) the region runs from (1, 0, 2) to (5, 4, 3),
            // its maximum exclusive.
            request.regionMin = Vec3i::min(c0, c1);
            request.regionMax = request.regionMin + (c1 - c0).abs() + Vec3i(1, 1, 1);
            request.level = explosionRequestLevel(box.m_iLevel);
            request.shapeUuid = shape->getShape()->getUuid();
            request.position = m_position;
            request.direction = btVector3(0, 0, 0);
            request.source = DestructionSource_Explosion;
            if (server)
                g_vorlixRequestManager->requestBlockRegion(request);
        }
    }
}
