#pragma once
// The collision shape definition a placed block or part owns: what the rest of the object model
// knows about its geometry and mass, and the Bullet collision shape it makes on demand.
#include <cstdint>

#include <glm/vec3.hpp>

#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/ObjectModel/NetObj.h"
#include "VorlixCommon/ObjectModel/Shapes/CellBox.h"
#include "VorlixCommon/Physics/CollisionShapes.h"

class btCollisionShape;

// Only ShapeType_Block is ever tested; box parts carry 0, cylinder and hull parts 1.
enum ShapeType : std::uint32_t {
    ShapeType_Part = 0,
    ShapeType_Shaped = 1,
    ShapeType_Block = 2,
};


// Lengths are in cells unless they say world units.
class Shape : public Aligned16Base {
public:
    Shape(const Uuid& uuid, std::uint32_t color);
    // Reports when the collision shape was not released first, and then leaks it on purpose: a
    // box's shape may still be shared through the box cache.
    virtual ~Shape();
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;

    // Kept empty in every kind; its slot sits before the collision shape operations.
    virtual void onReserved() {}
    virtual btCollisionShape* createCollisionShape() = 0;
    virtual void releaseCollisionShape();
    virtual bool isCollisionShapeDirty() const { return false; }

    const Uuid& getUuid() const { return m_uuid; }
    std::uint32_t getColor() const { return m_color; }
    void setColor(std::uint32_t color) { m_color = color; }
    float getMass() const { return m_mass; }
    // World units.
    const glm::vec3& getHalfExtents() const { return m_halfExtents; }
    const CellBox& getCellBox() const { return m_cellBox; }
    void setCellBoxFaces(std::uint8_t faces) { m_cellBox.faces = faces & CellFace::All; }
    ShapeType getShapeType() const { return m_shapeType; }
    CollisionShapeType getCollisionType() const { return m_collisionType; }
    btCollisionShape* getCollisionShape() const { return m_pCollisionShape; }

    Uuid m_uuid;
    std::uint32_t m_color = 0;
    float m_mass = 1.0f;
    glm::vec3 m_halfExtents{0.0f};
    CellBox m_cellBox;
    ShapeType m_shapeType = ShapeType_Part;
    CollisionShapeType m_collisionType = CollisionShapeType::Box;

protected:
    btCollisionShape* m_pCollisionShape = nullptr;
};

// One cell holds 0.25^3 cubic world units.
constexpr float kCellVolume = 0.015625f;
