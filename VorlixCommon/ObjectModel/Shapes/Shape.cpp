/*
 * Holds the collision shape's lifetime rule: releaseCollisionShape deletes it and clears the
 * pointer, which the destructor expects to be null.
 */
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"

#include <btBulletCollisionCommon.h>

#include "VorlixCommon/Framework/Assert.h"

Shape::Shape(const Uuid& uuid, std::uint32_t color) : m_uuid(uuid), m_color(color) {}

Shape::~Shape()
{
    VORLIX_ASSERT(m_pCollisionShape == nullptr);
}

void Shape::releaseCollisionShape()
{
    delete m_pCollisionShape;
    m_pCollisionShape = nullptr;
}
