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
    // 0: the vertex count comes from the vertex stream.
    std::uint32_t vertexCountOverride = 0;
};

// A render-target record: the target first, and the texture it draws into.
using RenderTargetRecord = ::RenderTargetTexture;

}  // namespace rend
