/*
 * Turns a cylinder's diameter and depth in cells into mass, cell box and half extents at
 * construction, then builds the Bullet shape from the stored radius, half depth, margin and axis
 * when it is first asked for.
 */
#include "VorlixCommon/ObjectModel/Shapes/CylinderShape.h"

#include <btBulletCollisionCommon.h>

#include "VorlixCommon/Framework/Assert.h"

CylinderShape::CylinderShape(const Uuid& uuid, std::uint32_t color, std::int32_t diameter, std::int32_t depth,
                             float margin, std::int32_t axis, float density)
    : Shape(uuid, color)
    , m_radius(static_cast<float>(diameter) * 0.5f)
    , m_halfDepth(static_cast<float>(depth) * 0.5f)
    , m_margin(margin)
    , m_axis(axis)
{
    m_shapeType = ShapeType_Shaped;
    m_collisionType = CollisionShapeType::Cylinder;
    // Diameter 4, depth 2 and density 500 give 3.1416 * 2 * 2 * 2 = 25.13 cells, times 0.015625 is
    // 0.3927 cubic world units, so a mass of about 196.
    m_mass = 3.1415927f * m_radius * m_radius * static_cast<float>(depth) * kCellVolume * density;
    const float radius = m_radius * kCellSize;
    const float halfDepth = m_halfDepth * kCellSize;
    switch (axis) {
    case 0:
        m_cellBox.size = Vec3i(depth, diameter, diameter);
        m_halfExtents = glm::vec3(halfDepth, radius, radius);
        break;
    case 1:
        m_cellBox.size = Vec3i(diameter, depth, diameter);
        m_halfExtents = glm::vec3(radius, halfDepth, radius);
        break;
    case 2:
        m_cellBox.size = Vec3i(diameter, diameter, depth);
        m_halfExtents = glm::vec3(radius, radius, halfDepth);
        break;
    default:
        break;
    }
}

btCollisionShape* CylinderShape::createCollisionShape()
{
    // A second call before releaseCollisionShape trips the assertion. Where execution goes on
    // after it, the existing shape is returned, because overwriting the pointer would leak it.
    if (m_pCollisionShape) {
        VORLIX_ASSERT(m_pCollisionShape == nullptr);
        return m_pCollisionShape;
    }
    m_pCollisionShape = createCylinderCollisionShape(m_axis, m_radius, m_halfDepth, m_margin);
    return m_pCollisionShape;
}
