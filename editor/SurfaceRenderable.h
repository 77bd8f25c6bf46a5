#pragma once
// The ground of the open tile as the frame renderer draws it: one unindexed triangle list in the
// G-buffer pass, rebuilt whenever the surface has rebuilt. Each vertex carries its colour with
// the slope's light and the tiled pattern's darkening already applied, and the ground layers'
// weights tint it, so that sculpting, vertex paint and material paint all show.
#include <cstdint>
#include <memory>
#include <vector>

#include "VorlixCommon/renderer/Renderable.h"

class ShaderResource;

namespace rend {
class PipelineState;
class RenderableProcessor;
}  // namespace rend

namespace ordwright {

class TerrainSurface;

class SurfaceRenderable {
public:
    // Vertex words: position (x, y, z, 1), then the face code, 0 and the packed colour as raw bits.
    static constexpr std::uint32_t kStride = 28;
    static constexpr std::uint32_t kGroundPass = 0x400;

    explicit SurfaceRenderable(ShaderResource* shader);
    ~SurfaceRenderable();
    SurfaceRenderable(const SurfaceRenderable&) = delete;
    SurfaceRenderable& operator=(const SurfaceRenderable&) = delete;

    // Rebuilds the mesh when the surface's revision moved on, and registers it with the processor.
    void follow(const TerrainSurface& surface, rend::RenderableProcessor& processor);
    void remove();
    // The vertex words of a surface (also what tests read).
    static std::vector<std::uint32_t> buildVertices(const TerrainSurface& surface);

private:
    ShaderResource* m_pShader = nullptr;
    rend::Renderable m_renderable{false};
    rend::PipelineState* m_pVertices = nullptr;
    rend::RenderableProcessor* m_pProcessor = nullptr;
    std::uint32_t m_uRevision = 0;
    bool m_bBuilt = false;
};

}  // namespace ordwright
