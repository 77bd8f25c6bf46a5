#pragma once
// The gizmo as the frame renderer draws it: one renderable per tool (move, rotate, scale), each a
// sub-mesh per handle from the tool's mesh, shaded by the editor shader in the tool pass, which
// the frame draws last over a depth buffer of its own. Only the current tool's renderable is
// visible. The shader picks its variant from the sub-mesh's defines: "SELECTED" for the handle
// under the mouse, "DISCARD_BEHIND_CENTER" on the rings so only their camera-facing half shows.
// Each handle's colour (red X, green Y, blue Z) reaches the shader in its draw constants.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "VorlixCommon/renderer/Transform.h"

class MeshResource;
class ShaderResource;
class TextureResource;

namespace rend {
class PipelineState;
class Renderable;
class RenderableProcessor;
}  // namespace rend

namespace ordwright {

class GizmoRenderables {
public:
    static constexpr std::uint32_t kToolPass = 0x4000000;
    static constexpr const char* kShaderFile = "editor";
    static constexpr const char* kNames[3] = {"Translation", "Rotation", "Scaling"};

    GizmoRenderables();
    ~GizmoRenderables();
    GizmoRenderables(const GizmoRenderables&) = delete;
    GizmoRenderables& operator=(const GizmoRenderables&) = delete;

    // Meshes of move, rotate and scale, their three parts in the handle order of the files; a
    // null mesh, or one with fewer parts, leaves its handles without geometry (not drawn).
    void build(const std::array<MeshResource*, 3>& meshes, TextureResource* texture, ShaderResource* shader);
    // The rotate renderable's fourth sub-mesh: a unit circle in the gizmo's XY plane as 64 line
    // segments ("PointBuffer"). Needs the GL device.
    void buildRingOutline();
    static std::vector<float> ringOutlineVertices();
    void addTo(rend::RenderableProcessor& processor);
    void remove();
    // Shows the renderable of the tool (7 move, 8 rotate, 9 scale; anything else shows none) at
    // the gizmo's place, with the hovered handle (-1 none) highlighted.
    void update(int shownTool, int hoveredHandle, const Transform& gizmo);

    const rend::Renderable& renderable(int mode) const { return *m_tools.at(std::size_t(mode)); }
    // The sub-mesh of a handle: its part in the tool's file.
    static int subMeshOf(int handle);
    static std::vector<std::string> definesFor(int handle, bool hovered);
    static glm::vec4 colourOf(int handle);

private:
    std::array<std::shared_ptr<rend::Renderable>, 3> m_tools;
    rend::RenderableProcessor* m_pProcessor = nullptr;
    rend::PipelineState* m_pRingOutline = nullptr;
};

}  // namespace ordwright
