/*
 * Answers the physics' questions about one child shape by asking the shape on each call, so the
 * view caches nothing. The collision values come from the shape definition through
 * describeShapeCollision; position, rotation and size come from the placed child.
 */
#include "VorlixCommon/ObjectModel/Bodies/ChildShapePhysicsView.h"

#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Shapes/CylinderShape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"

bool describeShapeCollision(const Shape* shape, ChildShapeCollision& collision)
{
    if (!shape) return false;
    collision.kind = shape->getCollisionType();
    collision.cellSize = shape->getCellBox().size;
    // For any other shape the cylinder fields keep what the caller passed in, so start from a
    // fresh ChildShapeCollision.
    if (const auto* cylinder = dynamic_cast<const CylinderShape*>(shape)) {
        collision.isCylinder = true;
        collision.cylinderAxis = cylinder->m_axis;
        collision.cylinderRadius = cylinder->m_radius;
        collision.cylinderMargin = cylinder->m_margin;
    }
    if (collision.kind == CollisionShapeType::Hull) collision.hullShape = shape->getCollisionShape();
    return true;
}

bool ChildShapePhysicsView::getCollision(ChildShapeCollision& collision) const
{
    return describeShapeCollision(m_shape->getShape().get(), collision);
}

Vec3i ChildShapePhysicsView::getGridPosition() const
{
    return m_shape->getPosition();
}

btMatrix3x3 ChildShapePhysicsView::getRotation() const
{
    return m_shape->getLocalTransform().getBasis();
}

btTransform ChildShapePhysicsView::getLocalTransform() const
{
    return m_shape->getLocalTransform();
}

Vec3i ChildShapePhysicsView::getRotatedCellSize() const
{
    return m_shape->getCellBox().size;
}

std::string ChildShapePhysicsView::getPhysicsMaterialName() const
{
    // The name is empty when there is no shape manager or the child has no shape definition.
    if (!g_vorlixShapeManager || !m_shape->getShape()) return {};
    return g_vorlixShapeManager->getPhysicsMaterial(*m_shape->getShape());
}
