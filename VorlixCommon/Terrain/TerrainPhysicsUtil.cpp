/*
 * Turns a shared template shape and one placement's rotation, scale and ground normal into
 * collision geometry of its own. adaptToSlope decides whether the ground tilts the rotation,
 * shears the points or does neither, and its result supplies the basis and shear normal that
 * createInstanceShape takes. That function copies a hull, or each hull of a compound, through
 * createInstanceHull. The shapes are counted and owned by the caller, and releaseInstanceShape
 * gives them back.
 */
#include "VorlixCommon/Terrain/TerrainPhysicsUtil.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Resources/CollisionMeshLoader.h"
#include "VorlixCommon/Terrain/TerrainAssetTypes.h"

std::uint32_t terrainAssetSlopeFlags(const std::string& slope)
{
    if (slope == "skew") return TerrainAssetFlag_SlopeSkew;
    if (slope == "rotate") return TerrainAssetFlag_SlopeRotate;
    return 0;
}

TerrainAssetPhysicsDef::TerrainAssetPhysicsDef()
{
    countAllocation();
}

TerrainAssetPhysicsDef::~TerrainAssetPhysicsDef()
{
    // The definition owns its template shape. Its copy operations are deleted, so no second
    // definition releases the same one.
    TerrainPhysicsUtil::releaseInstanceShape(m_pShape);
    countDeallocation();
}

namespace TerrainPhysicsUtil {

btQuaternion slopeTilt(const btVector3& n)
{
    // This is up x n, the horizontal axis that turns up towards n. For n = (0.6, 0, 0.8) it
    // normalises to (0, 1, 0), the angle is about 36.9 degrees and the quaternion about (0, 0.316,
    // 0, 0.949).
    btVector3 axis(-n.y(), n.x(), 0);
    const btScalar length = axis.length();
    // A vertical normal leaves no axis to normalise, and dividing by its zero length would give
    // NaNs.
    if (length <= btScalar(0)) return btQuaternion::getIdentity();
    axis /= length;
    // Rounding can push z slightly past 1, where acos returns NaN.
    const btScalar angle = std::acos(std::clamp(n.z(), btScalar(-1), btScalar(1)));
    const btScalar s = std::sin(angle * btScalar(0.5));
    return btQuaternion(axis.x() * s, axis.y() * s, axis.z() * s, std::cos(angle * btScalar(0.5)));
}

SlopedPlacement adaptToSlope(std::uint32_t flags, const btQuaternion& rotation, const btVector3& groundNormal)
{
    const btVector3 up(0, 0, 1);
    const bool sloped = groundNormal.z() < kFlatGroundNormalZ;
    if (sloped && (flags & TerrainAssetFlag_SlopeSkew)) return {rotation, groundNormal};
    // The product applies the placement's own rotation first and the tilt second, in world axes.
    // The shear normal stays up, so the slope is not applied twice.
    if (sloped && (flags & TerrainAssetFlag_SlopeRotate)) return {slopeTilt(groundNormal) * rotation, up};
    return {rotation, up};
}

btConvexHullShape* createInstanceHull(const btConvexHullShape& hull, const btMatrix3x3& basis, float scale,
                                      const btVector3& n)
{
    countAllocation();
    auto* out = new btConvexHullShape(nullptr, 0, 16);
    // The unscaled points leave out the template's local scaling; size comes from scale alone.
    const btVector3* points = hull.getUnscaledPoints();
    for (int i = 0; i < hull.getNumPoints(); ++i) {
        btVector3 v = basis * (points[i] * btScalar(scale));
        // The base follows the plane through the origin with normal n; vertical lines stay vertical.
        if (n.z() < btScalar(1)) v.setZ(v.z() - (n.y() * v.y() + n.x() * v.x()) / n.z());
        // Passing false puts off the bounding box, which is computed once after the last point.
        out->addPoint(v, false);
    }
    out->recalcLocalAabb();
    return out;
}

btCollisionShape* createInstanceShape(const btCollisionShape* templateShape, const btMatrix3x3& basis, float scale,
                                      const btVector3& shearNormal)
{
    if (!templateShape) return nullptr;
    if (templateShape->getShapeType() == CONVEX_HULL_SHAPE_PROXYTYPE)
        return createInstanceHull(*static_cast<const btConvexHullShape*>(templateShape), basis, scale, shearNormal);
    if (templateShape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return nullptr;
    const auto* source = static_cast<const btCompoundShape*>(templateShape);
    btCompoundShape* compound = createCompoundShape();
    for (int i = 0; i < source->getNumChildShapes(); ++i) {
        // Only the child's points are copied, not its transform, so an offset child would lose its
        // place.
        VORLIX_ASSERT(source->getChildTransform(i) == btTransform::getIdentity());
        const btCollisionShape* child = source->getChildShape(i);
        // The collision mesh loader makes hull children only; anything else is left out rather
        // than read as a hull.
        if (child->getShapeType() != CONVEX_HULL_SHAPE_PROXYTYPE) continue;
        compound->addChildShape(btTransform::getIdentity(),
                                createInstanceHull(*static_cast<const btConvexHullShape*>(child), basis, scale, shearNormal));
    }
    return compound;
}

void releaseInstanceShape(btCollisionShape* shape)
{
    CollisionMeshLoader::releaseCollisionShape(shape);
}

}  // namespace TerrainPhysicsUtil
