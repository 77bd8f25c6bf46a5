#pragma once
// A renderable of one level of detail and one sub-mesh whose geometry is a vertex buffer of block
// faces, shaded by the basic material shader for one of the 17 basic material types. The block
// previews fill it with one cube; the shape-grid batches keep one per material type.
//
// Block vertex (28 bytes): position x, y, z as floats; then four 32-bit words kept as raw bits
// (the shader reads them as integers): instance value, face code, render attribute, colour RGB.
#include <array>
#include <cstdint>
#include <vector>

#include "VorlixCommon/renderer/Renderable.h"

class ShaderResource;
class TextureResource;

namespace rend {

class RenderableProcessor;
class PipelineState;

namespace FaceCode {
enum : std::uint32_t {
    PositiveZ = 0x10000000,
    NegativeZ = 0x18000000,
    NegativeY = 0x20000000,
    PositiveY = 0x28000000,
    NegativeX = 0x40000000,
    PositiveX = 0x48000000,
};
}

struct BlockVertex {
    float x, y, z;
    std::uint32_t instanceValue;
    std::uint32_t faceCode;
    std::uint32_t attribute;
    std::uint32_t colour;
};
static_assert(sizeof(BlockVertex) == 28);

// Render types: 1 opaque, 2 visualisation, 3 glass, 4 alpha.
struct BasicMaterialInfo {
    std::uint8_t renderType;
    std::uint8_t tiling;
};
// Types 0-4 opaque, 5-9 alpha, 10-14 glass, each with tiling 1, 2, 4, 8, 16; 15 and 16 the valid
// and invalid visualisations. False for other types.
bool basicMaterialInfo(std::uint32_t type, BasicMaterialInfo& info);
// 0x82, 0x208000, 0x31000, 0x204 for render types 1-4; 0 for any other.
std::uint32_t renderTypePassMask(std::uint32_t renderType);
// The 36 vertices of a cube at +-0.25: faces -Z, +X, -X, +Z, -Y, +Y.
std::array<BlockVertex, 36> blockMeshVertices(std::uint32_t attribute, std::uint32_t colour);

class BasicRenderable {
public:
    explicit BasicRenderable(RenderableProcessor* processor = nullptr);
    ~BasicRenderable();
    BasicRenderable(const BasicRenderable&) = delete;
    BasicRenderable& operator=(const BasicRenderable&) = delete;

    // Shader entries, defines, render type, tiling, the "CB_TILING" constants (4 / tiling) and,
    // for blocks of a tiling class, the class's texture arrays from the shape database.
    void setupMaterial(std::uint32_t type, ShaderResource* basicMaterialShader);
    // The sub-mesh's textures become exactly these three (null entries bind nothing).
    void setTextures(TextureResource* diffuse, TextureResource* asg, TextureResource* normal);
    void buildBlockMesh(std::uint32_t attribute, std::uint32_t colour);
    // Replaces the geometry with the given vertices (a dynamic buffer of their size).
    void setVertices(const BlockVertex* vertices, std::size_t count);
    void addToRenderer();
    void removeFromRenderer();

    Renderable& renderable() { return m_renderable; }
    std::uint8_t renderType() const { return m_uRenderType; }
    std::uint8_t tiling() const { return m_uTiling; }
    // The 16 bytes the tiling constants hold; empty without them.
    const std::vector<float>& tilingConstants() const { return m_tilingConstants; }
    const std::vector<BlockVertex>& vertices() const { return m_vertices; }

private:
    RenderableProcessor* m_pProcessor = nullptr;
    Renderable m_renderable{false};
    PipelineState* m_pVertexState = nullptr;
    PipelineState* m_pTilingBuffer = nullptr;
    std::vector<float> m_tilingConstants;
    std::vector<BlockVertex> m_vertices;
    std::uint8_t m_uRenderType = 0;
    std::uint8_t m_uTiling = 8;
};

}  // namespace rend
