#pragma once
// A child shape as the physics reads it while it builds a body's collision shapes. The proxy keeps
// the view (and through it the child shape) alive for as long as the proxy lives.
#include <memory>

#include "VorlixCommon/Physics/ChildShapePhysicsSource.h"

class ChildShape;
class Shape;

// The collision values of a shape definition; false for null.
bool describeShapeCollision(const Shape* shape, ChildShapeCollision& collision);

class ChildShapePhysicsView : public ChildShapePhysicsSource {
public:
    explicit ChildShapePhysicsView(std::shared_ptr<ChildShape> shape) : m_shape(std::move(shape)) {}

    bool getCollision(ChildShapeCollision& collision) const override;
    Vec3i getGridPosition() const override;
    btMatrix3x3 getRotation() const override;
    btTransform getLocalTransform() const override;
    Vec3i getRotatedCellSize() const override;
    std::string getPhysicsMaterialName() const override;

private:
    std::shared_ptr<ChildShape> m_shape;
};
