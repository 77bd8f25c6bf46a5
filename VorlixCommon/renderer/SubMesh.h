#pragma once
// The drawable records the renderer's drawInstanced reads.
#include <cstdint>
#include <vector>

#include "VorlixCommon/Resources/ShaderResource.h"
#include "VorlixCommon/Resources/TextureResource.h"
#include "VorlixCommon/renderer/GLResource.h"
#include "VorlixCommon/renderer/GLTexture.h"

namespace rend {

class PipelineState;

enum RenderableFlags : std::uint16_t {
    // Drawn instanced, with per-instance vertex data in input slot 1.
    RENDERABLE_INSTANCED = 0x2,
    // Each instance carries its local-to-world matrix ("LTW" 0-3).
    RENDERABLE_INSTANCE_MATRIX = 0x4,
};

struct Renderable {
    std::uint16_t m_uFlags = 0;
};

struct SubMesh {
    ShaderDesc shaderDesc;
    std::vector<TextureResource*> textures;
    std::vector<PipelineState*> constantBuffers;
    PipelineState* vertexStream = nullptr;
    std::vector<PipelineState*> extraVertexStreams;
    std::vector<VertexElement> instanceElements;
    // 0: the vertex count comes from the vertex stream.
    std::uint32_t vertexCountOverride = 0;
};

// A render-target record: the target first, and the texture it draws into.
struct RenderTargetRecord {
    GLRendertarget* target = nullptr;
    TextureResource* texture = nullptr;
};

}  // namespace rend
