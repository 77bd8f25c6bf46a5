#pragma once
// The Bullet shapes of body collision: the kinds a child shape may have, the box cache shared by
// all bodies and the cylinder maker.
#include <cstdint>

#include "VorlixCommon/Framework/Vec3i.h"

class btBoxShape;
class btConvexInternalShape;

enum class CollisionShapeType : std::uint32_t {
    Box = 1,
    Cylinder = 2,
    Hull = 3,
};

// One cell is 0.25 world units on a side.
constexpr float kCellSize = 0.25f;
// Bullet shapes are this many world units smaller than their cells on every side, so blocks that
// share a face do not rest in contact.
constexpr float kCollisionShrink = 0.004f;

// Process-wide cache of Bullet boxes by cell size: a box of one size exists once, however many
// blocks use it. Not thread-safe: used from the thread that rebuilds body physics only.
btBoxShape* acquireSharedBoxShape(const Vec3i& size);
// Gives one reference back; the box is deleted with its last reference.
void releaseSharedBoxShape(btBoxShape* shape);
// References held on the cached box of that size; 0 when there is none.
int sharedBoxShapeRefCount(const Vec3i& size);

// A new Bullet cylinder along axis 0 (x), 1 (y) or 2 (z), owned by the caller; null for any other
// axis. Radius, half depth and margin are in cells.
btConvexInternalShape* createCylinderCollisionShape(std::int32_t axis, float radius, float halfDepth, float margin);
