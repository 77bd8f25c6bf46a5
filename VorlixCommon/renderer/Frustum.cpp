/*
 * Takes the six planes of a view volume from a view and projection matrix, then culls boxes by
 * testing their corners against them. build must run first, because the zero planes of a new
 * object accept every box.
 */
#include "VorlixCommon/renderer/Frustum.h"

#include <glm/geometric.hpp>

namespace rend {

void Frustum::build(const glm::mat4& view, const glm::mat4& projection)
{
    const glm::mat4 combined = projection * view;
    // Row j of the combined matrix gives clip coordinate j of a point.
    auto row = [&](int j) { return glm::vec4(combined[0][j], combined[1][j], combined[2][j], combined[3][j]); };
    const glm::vec4 k0 = row(0), k1 = row(1), k2 = row(2), k3 = row(3);
    m_planes[Right] = k3 - k0;
    m_planes[Left] = k3 + k0;
    m_planes[Top] = k3 - k1;
    m_planes[Bottom] = k3 + k1;
    m_planes[Far] = k3 - k2;
    m_planes[Near] = k2;
    for (glm::vec4& plane : m_planes) {
        const float length = glm::length(glm::vec3(plane));
        // Unit normals turn plane values into distances; a zero normal is left undivided.
        if (length > 0.0f)
            plane /= length;
    }
}

bool Frustum::intersectsBox(const Box& box) const
{
    for (const glm::vec4& plane : m_planes) {
        bool anyInside = false;
        for (int corner = 0; corner < 8 && !anyInside; ++corner) {
            // Bits 0, 1 and 2 pick x, y and z: corner 5 is (maximum.x, minimum.y, maximum.z).
            const glm::vec3 point((corner & 1) ? box.maximum.x : box.minimum.x,
                                  (corner & 2) ? box.maximum.y : box.minimum.y,
                                  (corner & 4) ? box.maximum.z : box.minimum.z);
            anyInside = glm::dot(glm::vec3(plane), point) + plane.w >= 0.0f;
        }
        if (!anyInside)
            return false;
    }
    return true;
}

}  // namespace rend
