/*
 * Keeps a box's cell size, mass and half extents in step and borrows its Bullet box from a shared
 * pool. After a resize the old shape stays in use until releaseCollisionShape and
 * createCollisionShape are called in that order.
 */
#include "VorlixCommon/ObjectModel/Shapes/BoxShape.h"

#include <btBulletCollisionCommon.h>

#include "VorlixCommon/Framework/Assert.h"

BoxShape::BoxShape(const Uuid& uuid, std::uint32_t color, const Vec3i& size, float density, bool isBlock)
    : Shape(uuid, color), m_density(density)
{
    m_shapeType = isBlock ? ShapeType_Block : ShapeType_Part;
    m_collisionType = CollisionShapeType::Box;
    setSize(size);
}

std::int64_t BoxShape::setSize(const Vec3i& size)
{
    m_cellBox = CellBox{size, CellFace::All};
    m_mass = static_cast<float>(size.volume()) * kCellVolume * m_density;
    m_halfExtents = glm::vec3(size.x, size.y, size.z) * 0.125f;
    if (m_pCollisionShape)
        m_bCollisionShapeDirty = true;
    return size.volume();
}

btCollisionShape* BoxShape::createCollisionShape()
{
    // A second call asserts, or hands back the held shape without taking another reference.
    if (m_pCollisionShape) {
        VORLIX_ASSERT(m_pCollisionShape == nullptr);
        return m_pCollisionShape;
    }
    m_pCollisionShape = acquireSharedBoxShape(m_cellBox.size);
    m_bCollisionShapeDirty = false;
    return m_pCollisionShape;
}

void BoxShape::releaseCollisionShape()
{
    if (!m_pCollisionShape)
        return;
    releaseSharedBoxShape(static_cast<btBoxShape*>(m_pCollisionShape));
    // Cleared so that a repeated release cannot return the same reference twice.
    m_pCollisionShape = nullptr;
}
