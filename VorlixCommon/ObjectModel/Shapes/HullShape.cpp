/*
 * Scales normalised hull points to cells and pulls them inwards at construction, then hands them
 * to Bullet in world units, building the shape once and returning the same one until it is
 * released.
 */
#include "VorlixCommon/ObjectModel/Shapes/HullShape.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

HullShape::HullShape(const Uuid& uuid, std::uint32_t color, const Vec3i& bounds, float margin,
                     const std::vector<glm::vec3>& points, float density)
    : Shape(uuid, color), m_margin(margin)
{
    m_shapeType = ShapeType_Shaped;
    m_collisionType = CollisionShapeType::Hull;
    m_cellBox.size = bounds;
    // The points play no part in the mass: a hull counts as three quarters of its bounds. Bounds 2
    // x 2 x 2 at density 500 give 8 * 0.015625 * 500 * 0.75 = 46.875.
    m_mass = static_cast<float>(bounds.volume()) * kCellVolume * density * 0.75f;
    m_halfExtents = glm::vec3(bounds.x, bounds.y, bounds.z) * 0.125f;

    const glm::vec3 half = glm::vec3(bounds.x, bounds.y, bounds.z) * 0.5f;
    m_points.reserve(points.size());
    for (const glm::vec3& p : points) {
        glm::vec3 q = p * half;
        for (int i = 0; i < 3; ++i) {
            const float limit = half[i] - kCollisionShrink;
            // With bounds of 2 cells and margin 0.16, a point at 1 moves to 1 - kCollisionShrink -
            // 0.16.
            if (q[i] + margin > limit)
                q[i] = limit - margin;
            else if (q[i] - margin < -limit)
                q[i] = margin - limit;
        }
        m_points.push_back(q);
    }
}

btCollisionShape* HullShape::createCollisionShape()
{
    if (m_pCollisionShape)
        return m_pCollisionShape;
    auto* hull = new btConvexHullShape(nullptr, 0, 16);
    hull->setMargin(m_margin * kCellSize);
    for (const glm::vec3& p : m_points)
        hull->addPoint(btVector3(p.x, p.y, p.z) * kCellSize, false);
    // Points are added without updating the bounding box, so it is computed once here, after the
    // margin it includes has been set.
    hull->recalcLocalAabb();
    m_pCollisionShape = hull;
    return m_pCollisionShape;
}
