#pragma once
// The sky of the frame's forward stage: a box around the camera, drawn only where no surface
// was drawn (stencil 0), coloured by the sky shader from the view direction's elevation.
#include <memory>

#include "VorlixCommon/Resources/ShaderResource.h"
#include "VorlixCommon/renderer/Renderable.h"

namespace rend {

class RenderableProcessor;
class PipelineState;

class SkyRenderable {
public:
    static constexpr std::uint32_t kSkyPass = 0x800;

    // Compiles the sky shader and makes the box's vertex buffer (a started device must be current).
    SkyRenderable();
    ~SkyRenderable();
    SkyRenderable(const SkyRenderable&) = delete;
    SkyRenderable& operator=(const SkyRenderable&) = delete;

    void addTo(RenderableProcessor& processor);
    void remove();

private:
    ShaderResource m_shader{"$GAME_DATA/Shaders/glsl/sky.glsl"};
    Renderable m_renderable{false};
    PipelineState* m_pBox = nullptr;
    RenderableProcessor* m_pProcessor = nullptr;
};

}  // namespace rend
