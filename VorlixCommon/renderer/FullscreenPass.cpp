#include "VorlixCommon/renderer/FullscreenPass.h"

#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/RenderStates.h"

namespace rend {

namespace {

PipelineState* g_pFullscreenQuad = nullptr;

// {x, y, z, w, u, v}: two triangles over the unit square.
constexpr float kQuadVertices[6][6] = {
    {0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 1, 0}, {0, 1, 0, 0, 0, 1},
    {1, 1, 0, 0, 1, 1}, {0, 1, 0, 0, 0, 1}, {1, 0, 0, 0, 1, 0},
};
constexpr std::uint32_t kQuadBytes = sizeof(kQuadVertices);
constexpr std::uint32_t kQuadStride = sizeof(kQuadVertices[0]);
static_assert(kQuadBytes == 144 && kQuadStride == 24);

bool buildQuad()
{
    GLDevice* device = GLDevice::getCurrent();
    if (device == nullptr)
        return false;
    PipelineState* quad = PipelineState::create();
    quad->m_buffer = std::make_unique<GLBuffer>();
    if (device->createBuffer(kQuadVertices, *quad->m_buffer,
                             {kQuadBytes, kQuadStride, resource::BufferUsage_Immutable}) != DeviceResult::Success) {
        PipelineState::destroy(quad);
        return false;
    }
    quad->m_uSize = kQuadBytes;
    quad->m_uStride = kQuadStride;
    quad->m_uBinding = BIND_VERTEX_BUFFER;
    quad->setName("Fullscreen quad");
    quad->addVertexElement("POSITION", 16, 0);
    quad->addVertexElement("TEXCOORD", 8, 0);
    g_pFullscreenQuad = quad;
    return true;
}

}  // namespace

ShaderDesc createFullscreenPass(const ShaderDesc& description)
{
    if (g_pFullscreenQuad == nullptr && buildQuad()) {
        // A permutation still compiling has no vertex stage yet: the first draw builds the
        // layout then.
        GLShader* shader = description.shaderResource != nullptr ? description.shaderResource->getPermutation(description)
                                                                  : nullptr;
        if (shader != nullptr && shader->m_status[0] == ShaderStatus::Ready)
            g_pFullscreenQuad->createInputLayout(description);
    }
    return description;
}

void drawFullscreenPass(const ShaderDesc& description, std::uint32_t blendMode, std::uint32_t depthStencilMode,
                        std::uint8_t stencilReference)
{
    GLDevice* device = GLDevice::getCurrent();
    if (device == nullptr || g_pFullscreenQuad == nullptr || description.shaderResource == nullptr)
        return;
    device->setBlendState(blendMode);
    if (depthStencilMode <= 14)
        device->setDepthStencilState(stencilReference, depthStencilMode);
    // Shaders place the quad in either winding (front faces here are counter-clockwise as the
    // viewer sees them); a pass over the whole target has no back faces to save.
    device->setRasterizerState(rasterizerSolidCullNone);
    GLShader* shader = description.shaderResource->getPermutation(description);
    if (shader == nullptr)
        return;
    if (g_pFullscreenQuad->m_bLayoutPending && !g_pFullscreenQuad->createInputLayout(description))
        return;
    device->setVertexShader(shader);
    device->setPixelShader(shader);
    g_pFullscreenQuad->bind(0);
    g_pFullscreenQuad->draw(6);
}

PipelineState* getFullscreenQuad() { return g_pFullscreenQuad; }

void releaseFullscreenQuad()
{
    PipelineState::destroy(g_pFullscreenQuad);
    g_pFullscreenQuad = nullptr;
}

}  // namespace rend
