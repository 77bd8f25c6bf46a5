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

struct SubMesh {
    ShaderDesc shaderDesc;
    std::vector<TextureResource*> textures;
    std::vector<PipelineState*> constantBuffers;
    PipelineState* vertexStream = nullptr;
    std::vector<PipelineState*> extraVertexStreams;
    std::vector<VertexElement> instanceElements;
    // 16-bit triangle-list indices into the vertex stream; null: the stream is drawn in order.
    PipelineState* indexStream = nullptr;
    // 0: the vertex count comes from the vertex stream.
    std::uint32_t vertexCountOverride = 0;
    // Local-space box: minimum x, y, z then maximum x, y, z.
    float bounds[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    // A per-instance buffer built by its owner; null when the processor streams the instances.
    PipelineState* instanceBuffer = nullptr;
    // Per-draw constants (one block) or per-instance records (one block per instance).
    std::vector<std::vector<std::uint8_t>> dataBlocks;
    // The passes this sub-mesh is drawn in.
    std::uint32_t passMask = 0xFFFFFFFFu;
};

// A render-target record: the target first, and the texture it draws into.
using RenderTargetRecord = ::RenderTargetTexture;

}  // namespace rend
