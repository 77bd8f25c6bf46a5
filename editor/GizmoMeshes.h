#pragma once
// The gizmo's handle meshes: per handle (0-2 move X, Y, Z; 3-5 rotate; 6-8 scale) the triangles
// of its visible mesh, drawn as outlines, and of its thicker pick mesh, which the mouse ray is
// tested against. Both are in the gizmo's unit space (arrows reach 1 along their axis).
#include <array>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "VorlixCommon/renderer/Transform.h"

namespace ordwright {

class GizmoMeshes {
public:
    // Nine floats per triangle.
    using Triangles = std::vector<float>;

    // Reads "move tool", "rotationtool" and "scaletool" (".fbx", and "_col.fbx" for picking) from
    // the folder; their three parts are the handles move Z, X, Y; rotate Y, X, Z; scale Z, X, Y.
    // False, with an error line, when a file is missing or has fewer than three parts.
    bool load(const std::string& folder);
    bool isLoaded() const { return m_bLoaded; }

    const Triangles& visible(int handle) const { return m_visible.at(static_cast<std::size_t>(handle)); }
    const Triangles& pickable(int handle) const { return m_pick.at(static_cast<std::size_t>(handle)); }

    // The handle of the tool (7 translate, 8 rotate, 9 scale) whose pick mesh the ray meets
    // first, and where in the world; -1 with `grab` untouched when none. Triangle edges count as
    // misses, and a handle's first hit triangle in stored order is its hit. With a view matrix
    // the rings count only on the half that faces the camera (the half the shader draws): a hit
    // on the far half is passed over and the walk goes on to the ring's next triangle.
    int pick(int tool, const Transform& gizmo, const glm::vec3& origin, const glm::vec3& direction,
             glm::vec3& grab, const glm::mat4* frontHalfView = nullptr) const;
    // Whether a world point lies nearer the camera than the gizmo centre, in view depth.
    static bool inFrontHalf(const glm::mat4& view, const glm::vec3& centre, const glm::vec3& point);

private:
    std::array<Triangles, 9> m_visible;
    std::array<Triangles, 9> m_pick;
    bool m_bLoaded = false;
};

}  // namespace ordwright
