#pragma once
// The six-plane view volume used to cull axis-aligned boxes.
//
// Matrices are glm's column-major mat4: the flat array has the translation in elements 12-14, and
// projection * view takes a world point to clip space (clip depth 0 to 1). A point q is inside a
// plane (a, b, c, d) when a q.x + b q.y + c q.z + d >= 0.
#include <array>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

namespace rend {

struct Box {
    glm::vec3 minimum{0.0f};
    glm::vec3 maximum{0.0f};
};

class Frustum {
public:
    enum Plane { Right, Left, Top, Bottom, Far, Near, PlaneCount };

    // Planes of the view followed by the projection. With the reversed depth of this renderer,
    // clip z = w lies at the camera's near distance and z = 0 at its far one, so the planes named
    // Far and Near bound the volume on the opposite sides; the volume itself is the same.
    void build(const glm::mat4& view, const glm::mat4& projection);
    // False only when the whole box lies outside one plane; conservative near the volume's corners.
    bool intersectsBox(const Box& box) const;

    const glm::vec4& plane(int index) const { return m_planes[index]; }

private:
    std::array<glm::vec4, PlaneCount> m_planes{};
};

}  // namespace rend
