#include "VorlixCommon/ObjectModel/Bodies/ChildShapePhysicsView.h"

#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"

const Shape* ChildShapePhysicsView::getShapeDefinition() const
{
    return m_shape->getShape().get();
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

CellBox ChildShapePhysicsView::getRotatedCellBox() const
{
    return m_shape->getCellBox();
}

std::string ChildShapePhysicsView::getPhysicsMaterialName() const
{
    if (!g_vorlixShapeManager || !m_shape->getShape()) return {};
    return g_vorlixShapeManager->getPhysicsMaterial(*m_shape->getShape());
}
