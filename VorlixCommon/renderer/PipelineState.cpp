#include "VorlixCommon/renderer/PipelineState.h"

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/renderer/GLDevice.h"

namespace rend {

PipelineState* PipelineState::create()
{
    countAllocation();
    return new PipelineState();
}

void PipelineState::destroy(PipelineState* state)
{
    if (state == nullptr)
        return;
    delete state;
    countDeallocation();
}

PipelineState::~PipelineState() { release(); }

void PipelineState::setName(const std::string& name)
{
    m_name = name;
    m_uNameHash = hashName64(name);
}

void PipelineState::addVertexElement(const std::string& name, std::uint32_t size, std::uint32_t semanticIndex)
{
    m_pendingNames.push_back(name);
    m_pendingSizes.push_back(size);
    m_pendingIndices.push_back(semanticIndex);
}

void PipelineState::handPendingToLayout(std::uint32_t slot)
{
    if (!m_layout) {
        m_layout = std::make_unique<GLLayout>();
        countAllocation();
    }
    for (std::size_t i = 0; i < m_pendingNames.size(); ++i)
        m_layout->addElement(m_pendingIndices[i], m_pendingSizes[i], slot, true, m_pendingNames[i]);
}

void PipelineState::addVertexElements(const VertexElement& element)
{
    handPendingToLayout(m_uPendingSlot);
    m_pendingNames.clear();
    m_pendingSizes.clear();
    m_pendingIndices.clear();
    m_layout->addElement(element);
}

void PipelineState::setElements(const std::vector<VertexElement>& elements)
{
    m_pendingNames.clear();
    m_pendingSizes.clear();
    m_pendingIndices.clear();
    for (const VertexElement& element : elements)
        addVertexElements(element);
}

bool PipelineState::createInputLayout(const ShaderDesc& description)
{
    handPendingToLayout(0);
    GLShader* shader = description.shaderResource != nullptr ? description.shaderResource->getPermutation(description)
                                                              : nullptr;
    if (shader == nullptr || shader->m_status[0] != ShaderStatus::Ready) {
        LOG_ERROR_CH(LogFlag::Render, "Input layout of '", m_name, "' needs a built vertex stage");
        return false;
    }
    m_layout->create(shader);
    m_bLayoutPending = false;
    return true;
}

void PipelineState::bind(std::uint32_t slot)
{
    GLDevice* device = GLDevice::getCurrent();
    if (!m_buffer || device == nullptr)
        return;
    m_buffer->m_uStride = m_uStride;
    if (m_uBinding == BIND_CONSTANT_BUFFER)
        device->setConstantBuffer(slot, m_buffer.get());
    else if (m_uBinding == BIND_VERTEX_BUFFER)
        device->setVertexBuffer(slot, m_buffer.get(), m_uStride);
    if (m_layout)
        device->setInputLayout(m_layout.get());
}

void PipelineState::bindByName(GLShader* shader)
{
    GLDevice* device = GLDevice::getCurrent();
    if (!m_buffer || shader == nullptr || device == nullptr)
        return;
    shader->buildDeferred();
    // Both stages share binding points, so a name both stages use is bound once per stage to
    // the same point.
    for (const auto& slots : shader->m_constantBufferSlots) {
        auto found = slots.find(m_uNameHash);
        if (found != slots.end())
            device->setConstantBuffer(found->second, m_buffer.get());
    }
}

void PipelineState::draw(std::uint32_t vertexCount)
{
    GLDevice* device = GLDevice::getCurrent();
    if (device == nullptr)
        return;
    const std::uint32_t count = vertexCount != 0 ? vertexCount : this->vertexCount();
    if (m_uDrawKind == DRAW_TRIANGLES) {
        device->draw(count, 0);
    } else if (m_uDrawKind == DRAW_LINES) {
        device->setPrimitiveTopology(PrimitiveTopology::LineList);
        device->draw(count, 0);
        device->setPrimitiveTopology(PrimitiveTopology::TriangleList);
    }
}

void PipelineState::drawInstanced(std::uint32_t instanceCount)
{
    GLDevice* device = GLDevice::getCurrent();
    if (device == nullptr)
        return;
    if (m_uDrawKind == DRAW_TRIANGLES) {
        device->drawInstanced(vertexCount(), instanceCount, 0, 0);
    } else if (m_uDrawKind == DRAW_LINES) {
        device->setPrimitiveTopology(PrimitiveTopology::LineList);
        device->drawInstanced(vertexCount(), instanceCount, 0, 0);
        device->setPrimitiveTopology(PrimitiveTopology::TriangleList);
    }
}

void PipelineState::release()
{
    if (m_buffer) {
        m_buffer.reset();
        countDeallocation();
    }
    if (m_layout) {
        m_layout->releaseNative();
        m_layout.reset();
        countDeallocation();
    }
}

}  // namespace rend
