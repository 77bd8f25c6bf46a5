/*
 * Boxes are shared through a reference-counted map keyed by cell size, while cylinders are built
 * new on each call. Each acquire must be matched by one release of the same pointer, and a holder
 * must not alter a box, since other holders of that size see the same object.
 */
#include "VorlixCommon/Physics/CollisionShapes.h"

#include <map>

#include <btBulletCollisionCommon.h>

#include "VorlixCommon/Framework/Assert.h"

namespace {

struct SharedBoxShapeEntry {
    std::int32_t refCount = 0;
    btBoxShape* shape = nullptr;
};

// Left allocated at exit: boxes still referenced by then belong to shapes that outlive the
// program's orderly shutdown.
std::map<Vec3i, SharedBoxShapeEntry>& sharedBoxShapes()
{
    // Built on the first call; the pointer is static, so later calls reach the same map.
    static auto* s_sharedBoxShapes = new std::map<Vec3i, SharedBoxShapeEntry>();
    return *s_sharedBoxShapes;
}

}  // namespace

btBoxShape* acquireSharedBoxShape(const Vec3i& size)
{
    auto& cache = sharedBoxShapes();
    auto found = cache.find(size);
    if (found != cache.end()) {
        ++found->second.refCount;
        return found->second.shape;
    }
    // Half of a 0.25 cell is 0.125, so 4 cells give 0.5 - 0.004 = 0.496.
    const btVector3 halfExtents(size.x * 0.125f - kCollisionShrink, size.y * 0.125f - kCollisionShrink,
                                size.z * 0.125f - kCollisionShrink);
    // The box keeps its outer half extents when the margin changes.
    auto* shape = new btBoxShape(halfExtents);
    shape->setMargin(0.04f);
    cache.emplace(size, SharedBoxShapeEntry{1, shape});
    return shape;
}

void releaseSharedBoxShape(btBoxShape* shape)
{
    auto& cache = sharedBoxShapes();
    bool found = false;
    // The map is keyed by size but the caller hands back a pointer, so the entries are searched
    // one by one.
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->second.shape != shape)
            continue;
        found = true;
        if (--it->second.refCount < 1) {
            delete it->second.shape;
            cache.erase(it);
        }
        // Leaving here also keeps the loop from advancing an iterator that erase has just
        // invalidated.
        break;
    }
    VORLIX_ASSERT(found && "Removing non-existing shape!");
}

int sharedBoxShapeRefCount(const Vec3i& size)
{
    const auto& cache = sharedBoxShapes();
    auto found = cache.find(size);
    return found == cache.end() ? 0 : found->second.refCount;
}

btConvexInternalShape* createCylinderCollisionShape(std::int32_t axis, float radius, float halfDepth, float margin)
{
    // Radius 2 gives 0.5 - 0.004 = 0.496.
    const float r = radius * kCellSize - kCollisionShrink;
    const float h = halfDepth * kCellSize - kCollisionShrink;
    btConvexInternalShape* shape = nullptr;
    switch (axis) {
    case 0:
        shape = new btCylinderShapeX(btVector3(h, r, r));
        break;
    case 1:
        shape = new btCylinderShape(btVector3(r, h, r));
        break;
    case 2:
        shape = new btCylinderShapeZ(btVector3(r, r, h));
        break;
    default:
        VORLIX_ASSERT(0 && "Cylinder axis error");
        return nullptr;
    }
    // A margin beyond the half depth would turn the cylinder inside out.
    const float worldMargin = margin * kCellSize;
    // With half depth 0.5, h is 0.121, so a margin of 1 cell (0.25) is cut to 0.121.
    shape->setMargin(worldMargin > h ? h : worldMargin);
    return shape;
}
