#pragma once
// Blocks of any size and parts whose collision definition is a box.
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"

class BoxShape : public Shape {
public:
    BoxShape(const Uuid& uuid, std::uint32_t color, const Vec3i& size, float density, bool isBlock);

    // Takes a reference on the shared box of the current size.
    btCollisionShape* createCollisionShape() override;
    void releaseCollisionShape() override;
    bool isCollisionShapeDirty() const override { return m_bCollisionShapeDirty; }

    // Resizes in cells and returns the cell count; an existing collision shape becomes dirty.
    std::int64_t setSize(const Vec3i& size);
    float getDensity() const { return m_density; }

    bool m_bCollisionShapeDirty = true;
    float m_density = 0.0f;
};
