#pragma once
// Baking a placement into collision geometry: rotation, uniform scale and the slope shear go
// into the hull points, so every placement's body sits at its position with an identity basis.
#include <cstdint>

#include <LinearMath/btMatrix3x3.h>
#include <LinearMath/btQuaternion.h>
#include <LinearMath/btVector3.h>

class btCollisionShape;
class btConvexHullShape;

namespace TerrainPhysicsUtil {

// Ground whose normal has a z at or above this (about the cosine of one degree) counts as flat.
constexpr float kFlatGroundNormalZ = 0.999848f;

// The rotation and shear normal a kind with these slope flags gets on ground with normal n.
struct SlopedPlacement {
    btQuaternion rotation;
    btVector3 shearNormal;
};
SlopedPlacement adaptToSlope(std::uint32_t flags, const btQuaternion& rotation, const btVector3& groundNormal);

// The tilt that turns up (0, 0, 1) onto the unit normal n.
btQuaternion slopeTilt(const btVector3& groundNormal);

// A new counted shape for a convex hull or a compound of hulls; null for any other shape type.
// The caller owns the result and a compound's children (release with releaseInstanceShape).
btCollisionShape* createInstanceShape(const btCollisionShape* templateShape, const btMatrix3x3& basis, float scale,
                                      const btVector3& shearNormal);
// Every point p of the hull becomes B (s p), then, when n.z < 1, drops by (n.x x + n.y y) / n.z.
btConvexHullShape* createInstanceHull(const btConvexHullShape& hull, const btMatrix3x3& basis, float scale,
                                      const btVector3& shearNormal);
// Deletes a shape from createInstanceShape or the collision mesh loader, children first (counted).
void releaseInstanceShape(btCollisionShape* shape);

}  // namespace TerrainPhysicsUtil
