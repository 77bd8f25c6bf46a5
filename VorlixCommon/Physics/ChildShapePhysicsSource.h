#pragma once
// What the physics reads of a placed block or part when it builds a body's collision shapes.
// Child shapes implement it; the physics keeps a shared owner per record while a proxy lives.
#include <btBulletDynamicsCommon.h>

#include <string>

#include "VorlixCommon/ObjectModel/Shapes/Shape.h"

class ChildShapePhysicsSource {
public:
    virtual ~ChildShapePhysicsSource() = default;

    // The collision shape definition (kind, cell box, cylinder values, a hull's Bullet shape).
    virtual const Shape* getShapeDefinition() const = 0;
    // Grid position in the body's cells.
    virtual Vec3i getGridPosition() const = 0;
    // Rotation of the child in the body frame, built from its two stored axes.
    virtual btMatrix3x3 getRotation() const = 0;
    // The child in the body frame: its rotation, origin at the centre of its shape (world units).
    virtual btTransform getLocalTransform() const = 0;
    // The cell box turned into body axes; components may be negative (the box then extends from
    // the grid position in the negative direction).
    virtual CellBox getRotatedCellBox() const = 0;
    // Physics material name of the shape's database entry; empty for an unknown uuid.
    virtual std::string getPhysicsMaterialName() const = 0;
};
