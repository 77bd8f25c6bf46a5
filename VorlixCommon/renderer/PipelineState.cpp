/*
 * Pairs one GPU buffer with the input layouts used to read it, and binds and draws it through the
 * current device. Vertex elements are first gathered in pending lists, then either handed to a
 * layout wrapper or listed for a caller that asks layoutFor for a matching layout. Layouts are
 * made on demand and kept until release, so each distinct element list is built once. Binding and
 * drawing do nothing when there is no current device.
 */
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

// Counterpart of create: the count covers the state object itself, while its buffer and layouts
// are counted in release, which the destructor calls. Null is ignored.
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
    // bindByName looks the buffer up by this hash, so name and hash must change together.
    m_uNameHash = hashName64(name);
}

// The three lists are parallel, one entry in each per element. No layout exists or changes until
// the elements are handed over.
void PipelineState::addVertexElement(const std::string& name, std::uint32_t size, std::uint32_t semanticIndex)
{
    m_pendingNames.push_back(name);
    m_pendingSizes.push_back(size);
    m_pendingIndices.push_back(semanticIndex);
}

// Makes the layout wrapper on first use and adds the pending elements as per-vertex ones. The
// pending lists stay filled, so a caller that may come again has to empty them.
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
    // Handing over the pending elements first keeps the order of declaration and makes sure that
    // m_layout exists for the last line.
    handPendingToLayout(m_uPendingSlot);
    m_pendingNames.clear();
    m_pendingSizes.clear();
    m_pendingIndices.clear();
    m_layout->addElement(element);
}

// Drops the pending elements; those already in the layout wrapper stay, and the given ones follow
// them.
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
    // Stage 0 is the vertex stage. On failure the wrapper keeps its elements and m_bLayoutPending
    // is left as it was.
    if (shader == nullptr || shader->m_status[0] != ShaderStatus::Ready) {
        LOG_ERROR_CH(LogFlag::Render, "Input layout of '", m_name, "' needs a built vertex stage");
        return false;
    }
    m_layout->create(shader);
    m_bLayoutPending = false;
    return true;
}

// Adds to the end of the caller's list, so elements of several streams can be joined. LineBatch's
// second element, for instance, comes out as POSITION, 16 bytes, index 1, slot 0, per vertex.
void PipelineState::appendOwnElements(std::vector<VertexElement>& elements) const
{
    // Elements handed over whole (addVertexElements) come first, as the pending ones follow them.
    const std::vector<VertexElement>& given = m_bLayoutPending && m_layout ? m_layout->m_elements : m_givenElements;
    elements.insert(elements.end(), given.begin(), given.end());
    for (std::size_t i = 0; i < m_pendingNames.size(); ++i)
        elements.push_back({m_pendingNames[i], m_pendingSizes[i], m_pendingIndices[i], 0, true});
}

namespace {

// Order counts: the same elements in another order need another layout.
bool sameElements(const std::vector<VertexElement>& a, const std::vector<VertexElement>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].semanticName != b[i].semanticName || a[i].size != b[i].size ||
            a[i].semanticIndex != b[i].semanticIndex || a[i].inputSlot != b[i].inputSlot ||
            a[i].perVertex != b[i].perVertex || a[i].format != b[i].format)
            return false;
    }
    return true;
}

}  // namespace

// Finds a layout by its element list alone; the shader matters just when a new one must be made,
// so a known list is served even with a null shader. The result belongs to this state and lasts
// until release.
GLLayout* PipelineState::layoutFor(const std::vector<VertexElement>& elements, GLShader* shader)
{
    // A pending wrapper has elements but has not been created for a shader, so it must not be
    // returned even if its list matches.
    if (m_layout && !m_bLayoutPending && sameElements(m_layout->m_elements, elements))
        return m_layout.get();
    for (const std::unique_ptr<GLLayout>& other : m_otherLayouts) {
        if (sameElements(other->m_elements, elements))
            return other.get();
    }
    if (shader == nullptr || shader->m_status[0] != ShaderStatus::Ready) {
        LOG_ERROR_CH(LogFlag::Render, "Input layout of '", m_name, "' needs a built vertex stage");
        return nullptr;
    }
    auto layout = std::make_unique<GLLayout>();
    countAllocation();
    layout->m_elements = elements;
    layout->create(shader);
    // Taken before the unique_ptr is moved; the object keeps its address, also when m_otherLayouts
    // grows later.
    GLLayout* made = layout.get();
    if (m_layout && !m_bLayoutPending) {
        m_otherLayouts.push_back(std::move(layout));
    } else {
        // A layout wrapper made by addVertexElements before the first draw holds elements that
        // the list given here already has (appendOwnElements put them in); they are kept for the
        // other ways of drawing the stream, and the new layout takes the wrapper's place.
        if (m_layout) {
            // The elements must be moved out before the wrapper is replaced below, since
            // appendOwnElements reads m_givenElements from then on.
            m_givenElements = std::move(m_layout->m_elements);
            m_layout->releaseNative();
            countDeallocation();
        }
        m_layout = std::move(layout);
        m_bLayoutPending = false;
    }
    return made;
}

void PipelineState::bind(std::uint32_t slot)
{
    GLDevice* device = GLDevice::getCurrent();
    if (!m_buffer || device == nullptr)
        return;
    // The buffer carries its own stride, so it is brought in line before the device sees it.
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
        // A stage that does not use the name is passed over, so a buffer unknown to both stages
        // binds nothing.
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
    // Zero stands for the whole stream, so it cannot be used to draw nothing.
    const std::uint32_t count = vertexCount != 0 ? vertexCount : this->vertexCount();
    if (m_uDrawKind == DRAW_TRIANGLES) {
        device->draw(count, 0);
    } else if (m_uDrawKind == DRAW_LINES) {
        // Triangle draws set no topology and rely on finding the triangle list, so it has to be
        // put back after the lines.
        device->setPrimitiveTopology(PrimitiveTopology::LineList);
        device->draw(count, 0);
        device->setPrimitiveTopology(PrimitiveTopology::TriangleList);
    }
}

// Unlike draw, this takes the stream's full vertex count for every instance.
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

// Counts just what is held, so a second call changes nothing. A state with a buffer and two
// layouts counts three here, and destroy adds one for the state.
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
    for (std::unique_ptr<GLLayout>& other : m_otherLayouts) {
        other->releaseNative();
        other.reset();
        countDeallocation();
    }
    m_otherLayouts.clear();
}

}  // namespace rend
