#pragma once
// Parts whose collision definition is a cylinder along one of the three axes.
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"

class CylinderShape : public Shape {
public:
    // Diameter and depth in cells; axis 0 x, 1 y, 2 z. Any other axis leaves the cell box and
    // the half extents at zero.
    CylinderShape(const Uuid& uuid, std::uint32_t color, std::int32_t diameter, std::int32_t depth, float margin,
                  std::int32_t axis, float density);

    btCollisionShape* createCollisionShape() override;

    float m_radius = 0.0f;
    float m_halfDepth = 0.0f;
    float m_margin = 0.0f;
    std::int32_t m_axis = 0;
};
