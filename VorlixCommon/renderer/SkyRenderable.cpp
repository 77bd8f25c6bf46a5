/*
 * Builds the sky's shader, box and single-level renderable once, then lends the renderable to at
 * most one processor at a time. The processor is given the address of a member, which is why
 * remove has to run before this object's parts go away. A processor must still exist when remove
 * is called for it.
 */
#include "VorlixCommon/renderer/SkyRenderable.h"

#include "VorlixCommon/renderer/BufferState.h"
#include "VorlixCommon/renderer/BuiltInGeometry.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"

namespace rend {

SkyRenderable::SkyRenderable()
{
    m_shader.addPermutation("mainVS", "mainPS", {});
    if (GLDevice* device = startedDevice())
        device->finishShaderCompiles();
    m_pBox = createCubeVertexBuffer(1.0f, 1.0f, 1.0f);
    m_renderable.m_lods.resize(1);
    m_renderable.m_lodDistances.resize(1, 0.0f);
    SubMesh& subMesh = m_renderable.m_lods[0].subMeshes.emplace_back();
    subMesh.shaderDesc = {"mainVS", "mainPS", {}, &m_shader};
    subMesh.vertexStream = m_pBox;
    subMesh.passMask = kSkyPass;
}

SkyRenderable::~SkyRenderable()
{
    // Comes first because the registered sub-mesh still points to m_pBox.
    remove();
    PipelineState::destroy(m_pBox);
}

void SkyRenderable::addTo(RenderableProcessor& processor)
{
    remove();
    m_pProcessor = &processor;
    processor.addRenderable(&m_renderable, kSkyPass);
}

void SkyRenderable::remove()
{
    if (m_pProcessor != nullptr)
        m_pProcessor->removeRenderable(&m_renderable, kSkyPass);
    m_pProcessor = nullptr;
}

}  // namespace rend
