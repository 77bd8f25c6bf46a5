#pragma once
// Collision shapes from OBJ files: one convex hull per object or group, several in a compound.
#include <string>

class btCollisionShape;

namespace CollisionMeshLoader {

// A btConvexHullShape for one shape, a btCompoundShape of hulls at the identity for several, null
// for none. The caller owns the result and, for a compound, its children. `error` is written only
// when the file cannot be parsed. Material libraries are never opened.
btCollisionShape* loadCollisionShapeFromObj(const std::string& path, std::string& error);
// Deletes a shape from the loader together with a compound's children (counted).
void releaseCollisionShape(btCollisionShape* shape);

}  // namespace CollisionMeshLoader
