/*
 * Wraps the caller's height array in a Bullet terrain shape and enters it in a collision world as
 * one object. Shape, object and world pointer are set and cleared together, so attach can begin
 * with detach and start from nothing.
 */
#include "TileEditorCommon/GroundHeightField.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

namespace tilebuilder {

GroundHeightField::GroundHeightField() = default;

GroundHeightField::~GroundHeightField() { detach(); }

void GroundHeightField::attach(btCollisionWorld* world, float* heights, int quadsX, int quadsY)
{
    detach();
    if (world == nullptr || heights == nullptr) return;
    // Bullet centres the shape on the middle of the height range, so the symmetric limits keep
    // height 0 at z 0 and the shift below needs no z part.
    m_shape = std::make_unique<btHeightfieldTerrainShape>(quadsX + 1, quadsY + 1, heights, 1.0f, -1024.0f, 1024.0f, 2,
                                                          PHY_FLOAT, false);
    m_shape->setLocalScaling(btVector3(2, 2, 1));
    m_object = std::make_unique<btCollisionObject>();
    m_object->setCollisionShape(m_shape.get());
    m_object->setCollisionFlags(m_object->getCollisionFlags() | btCollisionObject::CF_DISABLE_VISUALIZE_OBJECT);
    // The shape is centred on its origin: shift it so that vertex (0, 0) lies at the world's.
    btTransform transform;
    transform.setIdentity();
    // Vertices lie 2 apart, so half the extent equals the quad count: 32 quads span -32 to 32
    // locally and 0 to 64 once shifted.
    transform.setOrigin(btVector3(float(quadsX), float(quadsY), 0));
    m_object->setWorldTransform(transform);
    world->addCollisionObject(m_object.get(), 1, -1);
    m_pWorld = world;
}

void GroundHeightField::detach()
{
    // The world points to the object and the object to the shape, so they are let go in that
    // order.
    if (m_object && m_pWorld != nullptr) m_pWorld->removeCollisionObject(m_object.get());
    m_object.reset();
    m_shape.reset();
    m_pWorld = nullptr;
}

}  // namespace tilebuilder
