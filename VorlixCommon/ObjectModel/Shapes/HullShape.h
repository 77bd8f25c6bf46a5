#pragma once
// Parts whose collision definition is a convex hull of points inside their cell bounds.
#include <vector>

#include "VorlixCommon/ObjectModel/Shapes/Shape.h"

class HullShape : public Shape {
public:
    // Points are given normalised to the half size (-1..1 spans the bounds); they are scaled to
    // cells and pulled inwards so that, grown by the margin, they stay inside the bounds.
    HullShape(const Uuid& uuid, std::uint32_t color, const Vec3i& bounds, float margin,
              const std::vector<glm::vec3>& points, float density);

    btCollisionShape* createCollisionShape() override;

    float m_margin = 0.0f;
    // Cells, in the order given.
    std::vector<glm::vec3> m_points;
};
