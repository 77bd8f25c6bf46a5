#pragma once
// Draws the edited ground: one dynamic mesh of expanded vertices (so the per-quad diagonal needs
// no index buffer), rewritten whole after each change, with the ground layers and two weight
// textures that receive the surface's texels.
#include <cstdint>
#include <memory>

class TextureResource;

namespace rend {
class PipelineState;
class Renderable;
class RenderableProcessor;
}  // namespace rend

namespace tilebuilder {

class TerrainSurface;

class TerrainSurfaceMesh {
public:
    static constexpr std::uint32_t kPassMask = 0x400;

    // Null processor: the frame renderer's scene.
    explicit TerrainSurfaceMesh(rend::RenderableProcessor* processor = nullptr);
    ~TerrainSurfaceMesh();
    TerrainSurfaceMesh(const TerrainSurfaceMesh&) = delete;
    TerrainSurfaceMesh& operator=(const TerrainSurfaceMesh&) = delete;

    // Writes the surface's current state to the GPU and registers the mesh (once).
    void update(const TerrainSurface& surface);
    // Unregisters the mesh and frees its buffer and weight textures.
    void release();
    bool isRegistered() const { return m_bRegistered; }

private:
    rend::RenderableProcessor* m_pProcessor = nullptr;
    std::unique_ptr<rend::Renderable> m_renderable;
    rend::PipelineState* m_pVertexBuffer = nullptr;
    std::uint32_t m_uVertexBytes = 0;
    TextureResource* m_pDiffuse = nullptr;
    TextureResource* m_pAsg = nullptr;
    TextureResource* m_pNormal = nullptr;
    TextureResource* m_pWeightsLow = nullptr;
    TextureResource* m_pWeightsHigh = nullptr;
    int m_texelsX = 0, m_texelsY = 0;
    bool m_bRegistered = false;
};

}  // namespace tilebuilder
