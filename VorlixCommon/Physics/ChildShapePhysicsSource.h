#pragma once
// What the physics reads of a placed block or part when it builds a body's collision shapes.
// Child shapes implement it; the physics keeps a shared owner per record while a proxy lives.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <string>

#include "VorlixCommon/Framework/Vec3i.h"
#include "VorlixCommon/Physics/CollisionShapes.h"

// The collision values of a child's shape definition.
struct ChildShapeCollision {
    CollisionShapeType kind = CollisionShapeType::Box;
    // The definition's cell size in its own axes.
    Vec3i cellSize{1, 1, 1};
    // Cylinders: the axis in the definition's own frame (0 x, 1 y, 2 z), radius and margin in
    // cells. isCylinder is false when a cylinder kind carries no cylinder values.
    bool isCylinder = false;
    std::int32_t cylinderAxis = 2;
    float cylinderRadius = 0.0f;
    float cylinderMargin = 0.0f;
    // Hulls: the definition's own Bullet shape, or null.
    btCollisionShape* hullShape = nullptr;
};

class ChildShapePhysicsSource {
public:
    virtual ~ChildShapePhysicsSource() = default;

    // False when the child has no shape definition.
    virtual bool getCollision(ChildShapeCollision& collision) const = 0;
    // Grid position in the body's cells.
    virtual Vec3i getGridPosition() const = 0;
    // Rotation of the child in the body frame, built from its two stored axes.
    virtual btMatrix3x3 getRotation() const = 0;
    // The child in the body frame: its rotation, origin at the centre of its shape (world units).
    virtual btTransform getLocalTransform() const = 0;
    // The cell size turned into body axes; components may be negative (the box then extends from
    // the grid position in the negative direction).
    virtual Vec3i getRotatedCellSize() const = 0;
    // Physics material name of the shape's database entry; empty for an unknown uuid.
    virtual std::string getPhysicsMaterialName() const = 0;
};
