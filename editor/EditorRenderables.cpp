/*
 * Builds the GPU side of the editor's line drawings and registers them with the scene's renderable
 * processor. A cube is first made without vertices, colour or shader, and attachCube fills these
 * in from buffers created here. Functions that need the device or a global manager check for it on
 * each call, so they answer null or do nothing without it. The caller keeps its buffers and its
 * processor pointer, and that pointer tells whether a renderable is registered.
 */
#include "editor/EditorRenderables.h"

#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/RenderStateManager.h"
#include "VorlixCommon/renderer/Renderable.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"

namespace ordwright {

ShaderResource* editorShader(const std::string& vertexEntry, const std::string& pixelEntry)
{
    rend::GLDevice* device = rend::GLDevice::getCurrent();
    if (device == nullptr || g_vorlixResourceManager == nullptr)
        return nullptr;
    ShaderResource* shader = g_vorlixResourceManager->addShader(MaterialManager::engineShaderPath("editor"));
    shader->addPermutation(vertexEntry, pixelEntry, {});
    device->finishShaderCompiles();
    return shader;
}

rend::RenderableProcessor* scenePasses()
{
    return rend::g_vorlixRenderStateManager != nullptr ? &rend::g_vorlixRenderStateManager->processor(0) : nullptr;
}

void enterLinePass(rend::Renderable& renderable, rend::RenderableProcessor*& processor)
{
    // Leaving first keeps a renderable from being registered twice when it is entered again.
    leaveLinePass(renderable, processor);
    processor = scenePasses();
    if (processor != nullptr)
        processor->addRenderable(&renderable, kLinePass);
}

void leaveLinePass(rend::Renderable& renderable, rend::RenderableProcessor*& processor)
{
    if (processor != nullptr)
        processor->removeRenderable(&renderable, kLinePass);
    // Cleared here so that leaving a second time does nothing.
    processor = nullptr;
}

rend::PipelineState* createPositionBuffer(const std::string& name, const float* data, std::uint32_t bytes,
                                          std::uint32_t stride, bool lines)
{
    if (g_vorlixResourceManager == nullptr)
        return nullptr;
    rend::PipelineState* buffer = g_vorlixResourceManager->createBuffer(
        data, bytes, stride, resource::BufferBinding_Vertex, name, rend::resource::BufferUsage_Immutable);
    // The element fills the whole stride, so the data holds positions and nothing between them.
    // Sizes count bytes: 8 corners of 3 floats are 96 bytes with a stride of 12.
    buffer->addVertexElement("POSITION", stride, 0);
    buffer->m_uDrawKind = lines ? rend::DRAW_LINES : rend::DRAW_TRIANGLES;
    return buffer;
}

rend::PipelineState* createLineColour(const glm::vec4& colour)
{
    if (g_vorlixResourceManager == nullptr)
        return nullptr;
    return g_vorlixResourceManager->createBuffer(&colour[0], 16, 16, resource::BufferBinding_Constant, "CB_LINE_COLOUR",
                                                 rend::resource::BufferUsage_Default);
}

void deleteBuffer(rend::PipelineState*& buffer)
{
    // A manager already cleaned up no longer lists the buffer and leaves it alone.
    if (buffer != nullptr && g_vorlixResourceManager != nullptr)
        g_vorlixResourceManager->deleteBuffer(buffer);
    // The caller's own pointer is cleared even without a manager, so it cannot be deleted twice.
    buffer = nullptr;
}

std::shared_ptr<rend::Renderable> makeInstancedCube()
{
    auto renderable = std::make_shared<rend::Renderable>(true, 1, 1);
    renderable->m_uFlags |= rend::RENDERABLE_INSTANCE_MATRIX;
    rend::SubMesh& subMesh = renderable->m_lods[0].subMeshes[0];
    // The shader resource stays null until attachCube sets it.
    subMesh.shaderDesc = {"cubeVS", "linesPS", {}, nullptr};
    subMesh.passMask = kLinePass;
    return renderable;
}

void attachCube(rend::Renderable& renderable, rend::PipelineState* vertices, rend::PipelineState* colour)
{
    rend::SubMesh& subMesh = renderable.m_lods[0].subMeshes[0];
    subMesh.shaderDesc.shaderResource = editorShader("cubeVS", "linesPS");
    subMesh.vertexStream = vertices;
    // Attaching again replaces the earlier colour instead of adding a second buffer; a null colour
    // leaves the list empty.
    subMesh.constantBuffers.clear();
    if (colour != nullptr)
        subMesh.constantBuffers.push_back(colour);
}

void setVisible(rend::Renderable& renderable, bool visible)
{
    renderable.m_uVisible = visible ? 1 : 0;
    // Only the visible bit changes, so flags such as RENDERABLE_INSTANCE_MATRIX survive hiding and
    // showing.
    if (visible)
        renderable.m_uFlags |= rend::RENDERABLE_VISIBLE;
    else
        renderable.m_uFlags &= static_cast<std::uint16_t>(~rend::RENDERABLE_VISIBLE);
}

}  // namespace ordwright
