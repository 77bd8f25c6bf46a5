// Putting a creation on a lift: where in the creation's grid the platform goes (the anchor), the
// lowest level at which the creation stands free above the lift, and turning the creation's
// bodies into bodies carried by the lift.
#include <algorithm>
#include <cmath>

#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/MyDiscreteDynamicsWorld.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsProxy.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

namespace {
// True when the point lies under the ground. The ground's cells are surfaces, not solids: a box
// wholly below them touches nothing, yet stands in the ground. A ray up from under the ground
// meets the back of a cell's triangles.
bool underGround(PhysicsBase& physics, const btVector3& point)
{
    // Restricts the ray to terrain surfaces, so a creation or another object overhead cannot pass
    // for ground. The base class's own filter still applies.
    struct GroundOnly : btCollisionWorld::ClosestRayResultCallback {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        bool needsCollision(btBroadphaseProxy* proxy) const override
        {
            const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            const PhysicsProxy* owner = object ? PhysicsProxy::fromObject(object) : nullptr;
            return owner && owner->getProxyType() == PhysicsProxyType::TerrainSurface &&
                   ClosestRayResultCallback::needsCollision(proxy);
        }
    };
    const btVector3 to = point + btVector3(0, 0, 2048);
    GroundOnly callback(point, to);
    physics.getDynamicsWorld()->rayTest(point, to, callback);
    return callback.hasHit();
}

// Columns swept up through the creation are 20 cells tall, starting half a cell below it.
constexpr float kSweepStart = -0.125f;
constexpr float kSweepEnd = 4.875f;
// Has to equal the distance from kSweepStart to kSweepEnd in cells (5 units of 0.25), since
// testColumn turns a hit fraction into cells with it.
constexpr float kSweepCells = 20.0f;

// The basis whose columns are the set rotation's east, up x east and up: the creation frame's x
// axis goes east and its z axis up.
btMatrix3x3 placementBasis(std::int32_t rotation)
{
    // These defaults give the identity basis when there is no shape manager.
    Vec3i up(0, 0, 1), east(1, 0, 0);
    if (g_vorlixShapeManager) {
        const std::int32_t set = g_vorlixShapeManager->getRotationSetIndex("PropZ", 0);
        // A negative rotation is raised to 0 first; the cast to unsigned would otherwise make it a
        // huge index.
        g_vorlixShapeManager->getRotationFromSet(set, static_cast<std::uint32_t>(std::max(rotation, 0)), Vec3i(0, 0, 1),
                                                 up, east);
    }
    const btVector3 e(east.x, east.y, east.z), u(up.x, up.y, up.z);
    const btVector3 n = u.cross(e);
    // The constructor takes its values row by row, so the three column vectors are interleaved
    // here.
    return btMatrix3x3(e.x(), n.x(), u.x(), e.y(), n.y(), u.y(), e.z(), n.z(), u.z());
}

// Gives the cell's lower corner, not its middle.
btVector3 cellPoint(const Vec3i& cell)
{
    return btVector3(Lift::kCell * cell.x, Lift::kCell * cell.y, Lift::kCell * cell.z);
}

// Counts what the box at transform penetrates in the world's dynamics world.
std::int32_t countBoxPenetrations(PhysicsBase& physics, const btVector3& halfExtents, const btTransform& transform,
                                  bool includeTerrain, const CollisionObjectSet& ignored)
{
    btBoxShape box(halfExtents);
    btCollisionObject object;
    object.setCollisionShape(&box);
    object.setWorldTransform(transform);
    return physics.countPenetrations(&object, includeTerrain, ignored);
}
}  // namespace

// Sweeps a platform-sized box up through the creation, dx and dy cells from centre, and reports
// the cell where it first meets a body. result is written on a miss too, then 20 cells above
// centre, so callers must look at the return value.
bool Lift::testColumn(const std::list<std::shared_ptr<BodyPhysicsProxy>>& proxies, std::int32_t dx, std::int32_t dy,
                      const Vec3i& centre, Vec3i& result)
{
    // The platform-sized probe, kept for the process; every caller runs on the main thread.
    static btBoxShape s_probe(btVector3(0.5f, 0.5f, 0.125f));
    // The probe is 0.25 high, so it starts with its top level with the creation's lowest layer.
    const btTransform from(btQuaternion::getIdentity(), btVector3(kCell * dx, kCell * dy, kSweepStart));
    const btTransform to(btQuaternion::getIdentity(), btVector3(kCell * dx, kCell * dy, kSweepEnd));
    const btTransform bodyFrame(btQuaternion::getIdentity(), -cellPoint(centre));

    float best = 1.0f;
    bool hit = false;
    for (const auto& proxy : proxies) {
        if (!proxy || !proxy->getRigidBody()) continue;
        btRigidBody* rb = proxy->getRigidBody();
        // Places the body's shape in the creation's grid with the centre cell's corner at the
        // origin. The body's current world transform plays no part, so the creation may be
        // anywhere.
        const btTransform placed = bodyFrame * proxy->m_localOffset.inverse();
        btCollisionWorld::ClosestConvexResultCallback callback(from.getOrigin(), to.getOrigin());
        callback.m_closestHitFraction = 1.0f;
        btCollisionObjectWrapper wrapper(nullptr, rb->getCollisionShape(), rb, placed, -1, -1);
        btCollisionWorld::objectQuerySingleInternal(&s_probe, from, to, &wrapper, callback, 0.04f);
        if (callback.m_closestHitFraction < 1.0f) {
            hit = true;
            best = std::min(best, callback.m_closestHitFraction);
        }
    }
    // The nearest hit over all bodies counts, cut to whole cells: a fraction of 0.11 gives 2.2, so
    // the anchor lies 2 cells above centre.z.
    result = Vec3i(centre.x + dx, centre.y + dy, centre.z + static_cast<std::int32_t>(best * kSweepCells));
    return hit;
}

// Looks for the anchor at the middle of the footprint first and then in growing squares around it,
// so the first hit is a column near the middle. This matters for creations with a hole or gap
// there.
Vec3i Lift::computePlacementBox(const std::list<std::shared_ptr<BodyPhysicsProxy>>& proxies, const Vec3i& min,
                                const Vec3i& max)
{
    const std::int32_t sx = max.x - min.x;
    const std::int32_t sy = max.y - min.y;
    // Odd sizes round down: with min.x = 0 and a width of 5 the middle column is 2.
    const Vec3i c(min.x + sx / 2, min.y + sy / 2, min.z);
    Vec3i result;
    if (testColumn(proxies, 0, 0, c, result)) return result;
    const std::int32_t hx = (sx + 1) / 2;
    const std::int32_t hy = (sy + 1) / 2;
    const std::int32_t reach = std::max(hx, hy);
    for (std::int32_t r = 1; r < reach; ++r) {
        for (std::int32_t i = 0; i < std::min(hx, r); ++i) {
            // Mirrors i about the point between cells 0 and 1: 0 and 1 swap, 2 becomes -1. For r =
            // 3 and hx of at least 3 this loop covers x from -1 to 2 on the rows y = 2 and y = -1.
            const std::int32_t b = 1 - i;
            for (const auto& [dx, dy] : {std::pair{i, r - 1}, {b, r - 1}, {i, 2 - r}, {b, 2 - r}}) {
                if (testColumn(proxies, dx, dy, c, result)) return result;
            }
        }
        // Covers the sides between those rows: for r = 3 and hy of at least 3, y = 0 and 1 at x =
        // 2 and x = -1.
        for (std::int32_t j = 0; j < std::min(hy, r) - 1; ++j) {
            const std::int32_t b = 1 - j;
            for (const auto& [dx, dy] : {std::pair{r - 1, j}, {2 - r, j}, {r - 1, b}, {2 - r, b}}) {
                if (testColumn(proxies, dx, dy, c, result)) return result;
            }
        }
    }
    // With no hit in any column this is the last one tried, 20 cells above min.z.
    return result;
}

// Tests the creation's bounding box, not its shapes, at each level from the bottom up and takes
// the first that is free. The lift's own column must then be free up to that level. level is
// written even when the result is false.
bool Lift::placeCreation(const CollisionObjectSet& ignored, const Vec3i& min, const Vec3i& max, std::int32_t rotation,
                         const Vec3i& liftCell, const Vec3i& anchor, std::int32_t& level, std::uint16_t worldId)
{
    level = 0;
    std::shared_ptr<PhysicsBase> physics = getWorldPhysics(worldId);
    if (!physics) return false;
    // Each side is drawn in by 1/32 unit, so that a box merely touching its neighbours does not
    // count as penetrating. A 4-cell side gives 0.46875 instead of 0.5.
    const btVector3 half(0.125f * (max.x - min.x) - 0.03125f, 0.125f * (max.y - min.y) - 0.03125f,
                         0.125f * (max.z - min.z) - 0.03125f);
    const btVector3 centre(0.125f * (min.x + max.x), 0.125f * (min.y + max.y), 0.125f * (min.z + max.z));
    const btMatrix3x3 basis = placementBasis(rotation);
    // From the anchor to the box's centre, still in the creation's frame; the rotation below
    // therefore turns the box about the anchor.
    const btVector3 p = centre - cellPoint(anchor);

    std::int32_t found = -1;
    for (std::int32_t i = 0; i < kMaxLevel; ++i) {
        // The base and the platform take one cell each, hence the 2. placementTransform uses the
        // same sum, so the height tested is the height used.
        const btVector3 top = cellPoint(Vec3i(liftCell.x, liftCell.y, liftCell.z + 2 + i));
        const btVector3 middle = top + basis * p;
        // Half the vertical extent of the rotated box: each half extent weighted by how far its
        // axis leans towards up. For an unrotated box it is just half.z().
        const btScalar reach = btFabs(basis[2][0]) * half.x() + btFabs(basis[2][1]) * half.y() + btFabs(basis[2][2]) * half.z();
        // Goes on instead of giving up, because a higher level may clear the ground.
        if (underGround(*physics, middle - btVector3(0, 0, reach))) continue;
        if (countBoxPenetrations(*physics, half, btTransform(basis, middle), true, ignored) == 0) {
            found = i;
            break;
        }
    }
    if (found < 0) return false;
    level = found;
    // At level 3 the box is 5 cells high, from the underside of the base to the top of the
    // platform. Terrain is left out, so the ground beneath the lift does not block it.
    const float halfHeight = 0.125f * static_cast<float>(level + 2);
    const btTransform column(btQuaternion::getIdentity(), cellPoint(liftCell) + btVector3(0, 0, halfHeight));
    return countBoxPenetrations(*physics, btVector3(0.5f, 0.5f, halfHeight), column, false, ignored) == 0;
}

// Maps the anchor's corner exactly onto the platform's top, whatever the rotation. It uses the
// target level, not the current height, so position and level must be set first.
btTransform Lift::placementTransform(std::int32_t rotation, const Vec3i& anchor) const
{
    const btMatrix3x3 basis = placementBasis(rotation);
    const btVector3 top = cellPoint(Vec3i(m_position.x, m_position.y, m_position.z + m_level + 2));
    return btTransform(basis, top - basis * cellPoint(anchor));
}

// Replaces each body with a static copy carried by the lift and marks the original for
// destruction.
void Lift::placeBodies(const std::set<std::shared_ptr<RigidBody>>& bodies, std::int32_t rotation, const Vec3i& anchor)
{
    const btTransform t = placementTransform(rotation, anchor);
    for (const auto& body : bodies) {
        std::shared_ptr<StaticBody> s = makeStaticFromBody(body, t);
        // A body without a static copy is skipped whole and is not destroyed.
        if (!s) continue;
        if (body->isGhost() && g_vorlixGOMBase) {
            // A ghost creation's interactable parts join the session only now.
            for (const auto& shape : s->getShapes()) {
                if (const auto& controller = shape->getController()) g_vorlixGOMBase->addController(controller);
            }
        }
        addBody(s);
        // The copy is made and attached before the original goes. The test is needed because
        // NetObj::destroy asserts that the object is not already marked.
        if (!body->wantsDestruction()) body->destroy();
    }
    m_anchor = anchor;
}

// Unlike placeBodies this keeps the bodies themselves and always uses rotation 0. A body that is
// not a StaticBody is moved but not added to the lift.
void Lift::attachBodies(const std::list<std::shared_ptr<RigidBody>>& bodies, const Vec3i& anchor)
{
    const btTransform t = placementTransform(0, anchor);
    for (const auto& body : bodies) {
        body->setTransform(t);
        if (auto s = std::dynamic_pointer_cast<StaticBody>(body)) addBody(s);
    }
    m_anchor = anchor;
}
