#pragma once
// The handles that move, turn and scale the tile editor's selection: three arrows, three rings and
// three scale handles, each a list of collision triangles in the gizmo's own space. The gizmo sits
// on the selected object at a size that stays the same on screen; a ray through the cursor finds
// the handle of the current mode under it.
//
// Handles: 0-2 move along X, Y, Z; 3-5 turn about them; 6-8 scale; the axis is the handle mod 3.
#include <array>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "VorlixCommon/renderer/Transform.h"

namespace tilebuilder {

class TransformGizmo {
public:
    static constexpr int kHandleCount = 9;

    // Builds the nine triangle lists.
    void initialize();
    // On the object, turned with it when local, scaled to 0.2 of its distance from the camera.
    void place(const Transform& object, bool local, const glm::vec3& cameraPosition);
    // The handle of `mode` (0 move, 1 rotate, 2 scale; others have none) that the ray meets at the
    // smallest ray parameter, and where; outputs untouched on a miss. Rings count only on their
    // half in front of the gizmo's centre, as `view` sees it.
    bool pick(int mode, const glm::mat4& view, const glm::vec3& origin, const glm::vec3& direction,
              glm::vec3& hitPoint, int& handle) const;
    // The handle under the ray is drawn highlighted; -1 when none.
    void updateHover(int mode, const glm::mat4& view, const glm::vec3& origin, const glm::vec3& direction);

    // Moller-Trumbore with strict bounds: a ray through an edge or a corner misses, and so does
    // one parallel to the triangle. The sign of t is not tested.
    static bool intersectTriangle(const glm::vec3& origin, const glm::vec3& direction, const glm::vec3& a,
                                  const glm::vec3& b, const glm::vec3& c, float& t);

    const Transform& transform() const { return m_transform; }
    int hoveredHandle() const { return m_hovered; }
    // Nine floats per triangle (three corners), in the gizmo's space.
    std::vector<float>& triangles(int handle) { return m_triangles[std::size_t(handle)]; }

private:
    Transform m_transform;
    std::array<std::vector<float>, kHandleCount> m_triangles;
    int m_hovered = -1;
};

}  // namespace tilebuilder
