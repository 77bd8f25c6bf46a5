// One cell layer of an explosion tested against the bodies in reach, and the covering of a partly
// blocked layer's free cells with boxes.
#include <algorithm>
#include <cmath>

#include <btBulletCollisionCommon.h>

#include "VorlixCommon/Explosions/Explosion.h"
#include "VorlixCommon/Explosions/ExplosionGrowth.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Shapes/CellBox.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeEntry.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/PhysicsBase.h"

namespace {

// The child indices of the compound's leaves whose bounds meet the query volume.
struct ExplosionSlabProbe : btDbvt::ICollide {
    std::vector<int> indices;
    void Process(const btDbvtNode* leaf) override { indices.push_back(leaf->dataAsInt); }
};

Vec3i floorCell(const btVector3& p)
{
    return {std::int32_t(std::floor(p.x() * 4.0f)), std::int32_t(std::floor(p.y() * 4.0f)),
            std::int32_t(std::floor(p.z() * 4.0f))};
}

// The cast truncates towards zero, so the half is added on the value's own side: 2.5 becomes 3 and
// -2.5 becomes -3.
std::int32_t roundAway(float v)
{
    return static_cast<std::int32_t>(v < 0.0f ? v - 0.5f : v + 0.5f);
}

}  // namespace

// For each body the slab is carried into the compound's space, the bounds tree picks candidate
// children, and testChild decides what each one means. The result is only added to, never reset,
// so findings of an earlier probe would remain in a reused one.
void Explosion::probeSlab(const Vec3i& slabMin, const Vec3i& slabMax, std::int32_t level,
                          const ExplosionBodySet& bodies, ExplosionSlabResult& result)
{
    for (const std::shared_ptr<RigidBody>& body : bodies) {
        const std::shared_ptr<PhysicsBase> physics = getWorldPhysics(body->getWorldId());
        const std::shared_ptr<BodyPhysicsProxy> proxy =
            physics ? physics->getBodyPhysics(static_cast<std::uint32_t>(body->getId())) : nullptr;
        // A body that lost its proxy since the reach test has nothing to meet.
        if (!proxy || proxy->getTickQueryObject() == nullptr || proxy->m_pRaycastCompound == nullptr)
            continue;
        const btDbvt* tree = proxy->m_pRaycastCompound->getDynamicAabbTree();
        if (tree == nullptr || tree->m_root == nullptr)
            continue;
        const btTransform compoundToWorld = proxy->getTickQueryObject()->getWorldTransform();
        // Two spaces are in play: the tree query works in the compound's own space, while cell
        // tests need the body's grid, which is shifted from it by m_localOffset.
        const btTransform gridToWorld = compoundToWorld * proxy->m_localOffset;

        const btTransform worldToCompound = compoundToWorld.inverse();
        const Vec3i c0 = floorCell(worldToCompound * cellSamplePoint(slabMin));
        const Vec3i c1 = floorCell(worldToCompound * cellSamplePoint(slabMax));
        const Vec3i lo = Vec3i::min(c0, c1);
        // The upper bound is exclusive, so a layer one cell thick still has volume. Corners (2, 0,
        // 0) and (2, 3, 3) give lo = (2, 0, 0) and hi = (3, 4, 4), a query box 0.25 thick and 1
        // unit wide on the other two axes.
        const Vec3i hi = lo + (c1 - c0).abs() + Vec3i(1, 1, 1);
        const btDbvtVolume volume = btDbvtVolume::FromMM(btVector3(float(lo.x), float(lo.y), float(lo.z)) * 0.25f,
                                                         btVector3(float(hi.x), float(hi.y), float(hi.z)) * 0.25f);
        ExplosionSlabProbe leaves;
        tree->collideTV(tree->m_root, volume, leaves);
        // The order in which the tree reports leaves depends on its layout; sorting visits the
        // children by index instead.
        std::sort(leaves.indices.begin(), leaves.indices.end());
        for (const int index : leaves.indices) {
            if (index < 0 || index >= body->getShapeCount())
                continue;
            testChild(*body, body->getShapes()[std::size_t(index)], slabMin, slabMax, level, gridToWorld, result);
        }
    }
}

// A child ends in one of three ways: ignored (the owner's shape or an empty entry), collected as
// destructible without stopping the layer, or recorded as an obstacle together with the cells it
// fills.
void Explosion::testChild(const RigidBody& body, const std::shared_ptr<ChildShape>& child, const Vec3i& slabMin,
                          const Vec3i& slabMax, std::int32_t level, const btTransform& gridToWorld,
                          ExplosionSlabResult& result)
{
    if (!child || !child->getShape() || child->getId() == m_iOwnerShapeId)
        return;
    const ShapeEntry* entry =
        g_vorlixShapeManager ? g_vorlixShapeManager->findShapeEntry(child->getShape()->getUuid()) : nullptr;
    // Quality level 0 marks a shape that no level destroys, and a shape without an entry also
    // blocks. Quality 3 gives way to level 5 but stops level 2.
    if (entry && entry->m_qualityLevel != 0 && entry->m_qualityLevel <= level) {
        result.shapes.insert(child);
        return;
    }
    // Set before any cell is worked out, because the tree compares bounds only. A block may
    // therefore leave blocked true and still add no cell to blockedCells.
    result.blocked = true;
    m_setBlockingShapes.insert(child);

    const CellBox box = child->getCellBox();
    if (entry && (entry->m_flags & ShapeFlag_Block)) {
        // The slab cells whose sample point lies in this block's own cells. Every indestructible
        // block that fills a slab cell is met by the tree query, so together they mark the cells
        // any indestructible block of the body fills.
        Vec3i low, high;
        cellBoxExtent(box, child->getPosition(), low, high);
        const btTransform worldToGrid = gridToWorld.inverse();
        for (std::int32_t x = slabMin.x; x <= slabMax.x; ++x)
            for (std::int32_t y = slabMin.y; y <= slabMax.y; ++y)
                for (std::int32_t z = slabMin.z; z <= slabMax.z; ++z) {
                    const Vec3i cell(x, y, z);
                    const Vec3i local = floorCell(worldToGrid * cellSamplePoint(cell));
                    if (local.x >= low.x && local.x < high.x && local.y >= low.y && local.y < high.y &&
                        local.z >= low.z && local.z < high.z)
                        result.blockedCells.insert(cell);
                }
        return;
    }
    // A part (or a shape the database lacks): the corners of its cells, in explosion cells.
    const btTransform bodyToWorld = body.getWorldTransform();
    // Size components can be negative, in which case the box extends downwards from its position:
    // position 5 with size -2 covers cells 3 and 4.
    const Vec3i& position = child->getPosition();
    const Vec3i& s = box.size;
    for (std::int32_t x = position.x + std::min(s.x, 0); x < position.x + std::max(s.x, 0); ++x)
        for (std::int32_t y = position.y + std::min(s.y, 0); y < position.y + std::max(s.y, 0); ++y)
            for (std::int32_t z = position.z + std::min(s.z, 0); z < position.z + std::max(s.z, 0); ++z) {
                // Inverts the cell-to-world mapping by taking the distance from the centre times
                // 4. A rotated body's corners fall between cells, so they go to the nearest: 0.6
                // units is 2.4 and becomes cell 2. Nothing clips them to the slab, so blockedCells
                // can hold cells outside it.
                const btVector3 offset =
                    (bodyToWorld * (btVector3(float(x), float(y), float(z)) * 0.25f) - m_position) * 4.0f;
                result.blockedCells.insert(Vec3i(roundAway(offset.x()), roundAway(offset.y()), roundAway(offset.z())));
            }
}

// Take a layer at x = 0 with y and z in 0..1 and (0, 1, 1) blocked. Seed (0, 0, 0) grows along y
// to (0, 1, 0) and cannot grow along z. The next seed, (0, 0, 1), grows down z over the first
// seed, which was still in the set. Two boxes cover the three free cells and overlap at (0, 0, 0).
std::vector<ExplosionMergeBox> mergePoints(const Vec3i& slabMin, const Vec3i& slabMax, ExplosionCellSet& freeCells)
{
    std::vector<ExplosionMergeBox> boxes;
    for (auto it = freeCells.begin(); it != freeCells.end(); ++it) {
        const Vec3i seed = *it;
        ExplosionMergeBox box;
        box.m_min = seed;
        box.m_max = seed;
        box.m_setOpenPositive = ExplosionAxisSet::all();
        box.m_setOpenNegative = ExplosionAxisSet::all();
        growExplosionBox(
            box, slabMin, slabMax,
            [&](int axis, bool positive) { return tryMergeAxis(box, axis, positive, freeCells); },
            [](int, bool) {});
        boxes.push_back(box);
        // The seed stays; the cells absorbed after it are gone, so find the seed's successor
        // again.
        it = freeCells.find(seed);
    }
    return boxes;
}

// Does not check the slab's limits itself; growExplosionBox closes a face at its limit before
// calling it.
bool tryMergeAxis(ExplosionMergeBox& box, int axis, bool positive, ExplosionCellSet& freeCells)
{
    Vec3i layerMin = box.m_min;
    Vec3i layerMax = box.m_max;
    const std::int32_t layer = positive ? box.m_max[axis] + 1 : box.m_min[axis] - 1;
    layerMin[axis] = layer;
    layerMax[axis] = layer;
    // The whole layer is checked before anything is erased, so a refused layer leaves both the box
    // and freeCells unchanged.
    for (std::int32_t x = layerMin.x; x <= layerMax.x; ++x)
        for (std::int32_t y = layerMin.y; y <= layerMax.y; ++y)
            for (std::int32_t z = layerMin.z; z <= layerMax.z; ++z)
                if (!freeCells.count(Vec3i(x, y, z)))
                    return false;
    for (std::int32_t x = layerMin.x; x <= layerMax.x; ++x)
        for (std::int32_t y = layerMin.y; y <= layerMax.y; ++y)
            for (std::int32_t z = layerMin.z; z <= layerMax.z; ++z)
                freeCells.erase(Vec3i(x, y, z));
    if (positive)
        box.m_max[axis] = layer;
    else
        box.m_min[axis] = layer;
    return true;
}
