/*
 * Carries the frame's requests down to one GLDevice, which it creates and owns, turning
 * render-target records, texture resources and pipeline states into the views and wrappers the
 * device takes. init must succeed before anything is drawn: it builds the device, sets the
 * viewport and makes the two camera buffers that setViewMatrix and setProjectionMatrix later fill
 * and bind. Drawing, clearing and presenting are skipped while there is no device. The longest
 * path is drawInstanced, which picks a shader permutation, composes the vertex elements, finds a
 * layout for them, and only then sets device state and draws.
 */
#include "VorlixCommon/renderer/GLRenderer.h"

#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include <cstring>

#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Framework/Console.h"

namespace rend {

GLRenderer::~GLRenderer()
{
    // The camera states go first, while the device still exists, because a GLBuffer's destructor
    // asks the current device to forget its GL name before deleting it.
    PipelineState::destroy(m_pViewState);
    PipelineState::destroy(m_pProjectionState);
    m_pViewState = nullptr;
    m_pProjectionState = nullptr;
    // The release is counted only when init made a device, so it pairs with the countAllocation
    // there.
    if (m_device) {
        m_device.reset();
        countDeallocation();
    }
}

// Returns false after logging one error when the device cannot be created. The device object then
// stays in m_device until the destructor, so a non-null getDevice() does not prove success; go by
// the return value. The device takes 16-bit sizes, so width and height must each be at most 65535.
bool GLRenderer::init(platform::gpu::GpuContext* window, std::uint32_t width, std::uint32_t height, bool startOverlay)
{
    m_device = std::make_unique<GLDevice>();
    countAllocation();
    const std::int32_t result =
        m_device->create(window, 2, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
    if (result != DeviceResult::Success) {
        // Reported for any failure code that has no case of its own below.
        const char* message = "FAULTY ERROR ON CREATING DEVICE! SHUTDOWN";
        switch (result) {
        case -1:
            message = "Adapter search failed";
            break;
        case -4:
            message = "SDK MISSMATCH";
            break;
        case -3:
            message = "Device creation failed";
            break;
        case -6:
            message = "Aquiring Backbuffer failed";
            break;
        case -7:
            message = "Creating backbuffer rendertarget failed";
            break;
        default:
            break;
        }
        LOG_ERROR_CH(LogFlag::Render, message);
        return false;
    }
    logWrite("GL device created", LogColour::Plain, LogFlag::Render);
    setViewport(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    m_pProjectionState = makeCameraState("Projection");
    m_pViewState = makeCameraState("View");
    // The developer overlay is not part of this back end; the frame pipeline starts without it.
    m_bOverlay = false;
    (void)startOverlay;
    return true;
}

// Makes a constant buffer of 128 bytes, room for two 4x4 float matrices of 64 bytes each, as
// writeCamera fills it. It uses m_device unchecked, so it may run only once init has created the
// device. No initial data is given; the first writeCamera supplies it.
PipelineState* GLRenderer::makeCameraState(const char* name)
{
    PipelineState* state = PipelineState::create();
    state->m_buffer = std::make_unique<GLBuffer>();
    countAllocation();
    state->m_buffer->m_name = name;
    // The usage must be dynamic, since writeCamera goes through updateDynamic, which asserts it.
    m_device->createBuffer(nullptr, *state->m_buffer, {128, 128, resource::BufferUsage_Dynamic});
    state->m_uSize = 128;
    state->m_uStride = 128;
    state->m_uBinding = BIND_CONSTANT_BUFFER;
    state->setName(name);
    return state;
}

// Uploads a matrix with its inverse and binds the buffer at the slot in the same call. The matrix
// must be invertible, or the second half holds no usable values. A null state, as before init, is
// ignored.
void GLRenderer::writeCamera(PipelineState* state, const glm::mat4& matrix, std::uint32_t slot)
{
    if (state == nullptr || !state->m_buffer)
        return;
    const glm::mat4 both[2] = {matrix, glm::inverse(matrix)};
    float values[32];
    // glm stores a matrix as 16 contiguous floats, column by column, so floats 0 to 15 take the
    // matrix and 16 to 31 its inverse.
    std::memcpy(values, &both[0][0][0], 64);
    std::memcpy(values + 16, &both[1][0][0], 64);
    state->m_buffer->updateDynamic(values, sizeof(values));
    state->bind(slot);
}

void GLRenderer::clear(float red, float green, float blue)
{
    const float colour[4] = {red, green, blue, 1.0f};
    if (m_device)
        m_device->clearBackBuffer(colour);
}

void GLRenderer::setVSync(std::uint32_t interval)
{
    if (m_device)
        m_device->m_uSyncInterval = interval;
}

void GLRenderer::present()
{
    if (m_device)
        m_device->present();
}

void GLRenderer::beginFrameTiming()
{
    if (m_device)
        m_device->beginFrameTiming();
}

void GLRenderer::endFrameTiming()
{
    if (m_device)
        m_device->endFrameTiming();
}

bool GLRenderer::getGpuFrameTime(float& milliseconds) { return !m_device || m_device->readGpuFrameTime(milliseconds); }

// m_viewport is not changed here; it keeps the old size until setViewport is called.
void GLRenderer::resize(std::uint32_t width, std::uint32_t height)
{
    if (m_device)
        m_device->resize(width, height);
}

void GLRenderer::setViewMatrix(const glm::mat4& view) { writeCamera(m_pViewState, view, kViewSlot); }

void GLRenderer::setProjectionMatrix(const glm::mat4& projection)
{
    writeCamera(m_pProjectionState, projection, kProjectionSlot);
}

// Switching off selects the solid, back-face culled state, whatever rasterizer state was set
// before wireframe went on.
void GLRenderer::setWireframe(bool on)
{
    if (m_device)
        m_device->setRasterizerState(on ? rasterizerWireframe : rasterizerSolidCullBack);
}

// Takes 0 for a triangle list and 1 for a strip; another value leaves the current topology as it
// was.
void GLRenderer::setPrimitiveTopology(std::uint32_t topology)
{
    if (!m_device)
        return;
    if (topology == 0)
        m_device->setPrimitiveTopology(PrimitiveTopology::TriangleList);
    else if (topology == 1)
        m_device->setPrimitiveTopology(PrimitiveTopology::TriangleStrip);
}

// The values are remembered even without a device. The depth range is fixed at 0 to 1.
void GLRenderer::setViewport(float x, float y, float width, float height)
{
    m_viewport[0] = x;
    m_viewport[1] = y;
    m_viewport[2] = width;
    m_viewport[3] = height;
    m_viewport[4] = 0.0f;
    m_viewport[5] = 1.0f;
    if (m_device)
        m_device->setViewport(x, y, width, height, 0.0f, 1.0f);
}

// Each link from the record to its texture may be null, and the copy is then skipped.
void GLRenderer::copyToBackBuffer(RenderTargetRecord* target)
{
    if (m_device && target != nullptr && target->target != nullptr && target->target->m_pTexture != nullptr)
        m_device->copyToBackBuffer(*target->target->m_pTexture);
}

void GLRenderer::bindBackBuffer()
{
    if (m_device)
        m_device->bindBackBuffer();
}

// Binds at most 8 colour targets; further ones are dropped. A null entry stays as a null view, so
// the targets after it keep their positions. With a count of 0 the array is not read, which allows
// a depth-only pass.
void GLRenderer::setRenderTargets(RenderTargetRecord* const* targets, std::uint32_t count, TextureResource* depth,
                                  std::uint32_t depthSlice)
{
    if (!m_device)
        return;
    GLRendertarget* views[8] = {};
    const std::uint32_t used = count > 8 ? 8 : count;
    for (std::uint32_t i = 0; i < used; ++i)
        views[i] = targets[i] != nullptr ? targets[i]->target : nullptr;
    GLTexture* depthTexture = depth != nullptr ? depth->getCurrentTexture() : nullptr;
    // A slice at or beyond kMaxDepthViews would index past the view array, so such a call binds no
    // depth at all.
    if (depthTexture != nullptr && depthSlice < kMaxDepthViews) {
        m_device->setRenderTargets(views, used, &depthTexture->m_depthStencilViews[depthSlice]);
    } else {
        m_device->setRenderTargets(views, used, nullptr);
    }
}

// Binds up to 16 textures from firstSlot on. A null entry is passed on as null rather than
// skipped, so entry i still belongs to firstSlot + i.
void GLRenderer::setTextures(TextureResource* const* textures, std::uint32_t count, std::uint32_t stage,
                             std::uint32_t firstSlot)
{
    if (!m_device)
        return;
    GLResource* resources[16] = {};
    const std::uint32_t used = count > 16 ? 16 : count;
    for (std::uint32_t i = 0; i < used; ++i)
        resources[i] = textures[i] != nullptr ? textures[i]->getCurrentTexture() : nullptr;
    m_device->setShaderResources(resources, used, stage, firstSlot);
}

// One call clears at most 16 slots, the size of the local array; a wider range takes further calls
// with a higher firstSlot.
void GLRenderer::clearShaderResources(std::uint32_t count, std::uint32_t stage, std::uint32_t firstSlot)
{
    if (!m_device)
        return;
    GLResource* none[16] = {};
    m_device->setShaderResources(none, count > 16 ? 16 : count, stage, firstSlot);
}

std::vector<VertexElement> GLRenderer::composeInstancedElements(const Renderable& renderable, const SubMesh& subMesh)
{
    std::vector<VertexElement> elements;
    composeInstancedElements(renderable, subMesh, elements);
    return elements;
}

// Appends to the list without clearing it, so a caller that reuses a vector empties it first.
// Order matters: GLLayout::computeOffsets restarts at 0 whenever the slot changes between
// neighbours, so the elements of one slot must stay together.
void GLRenderer::composeInstancedElements(const Renderable& renderable, const SubMesh& subMesh,
                                          std::vector<VertexElement>& elements)
{
    if (subMesh.vertexStream != nullptr)
        subMesh.vertexStream->appendOwnElements(elements);
    // The instance matrix is fed as four 16-byte rows, LTW0 to LTW3, from slot 1, stepping once
    // per instance.
    if ((renderable.m_uFlags & RENDERABLE_INSTANCE_MATRIX) != 0) {
        for (std::uint32_t row = 0; row < 4; ++row)
            elements.push_back({"LTW", 16, row, 1, false});
    }
    elements.insert(elements.end(), subMesh.instanceElements.begin(), subMesh.instanceElements.end());
    for (std::size_t j = 0; j < subMesh.extraVertexStreams.size(); ++j) {
        const PipelineState* extra = subMesh.extraVertexStreams[j];
        if (extra == nullptr)
            continue;
        // Extra stream j reads from slot j + 2, and its semantic indices are raised by j + 1 to
        // keep them apart from the main stream's. For example, TEXCOORD0 in extra stream 0 becomes
        // TEXCOORD1 in slot 2.
        for (std::size_t i = 0; i < extra->m_pendingNames.size(); ++i) {
            elements.push_back({extra->m_pendingNames[i], extra->m_pendingSizes[i],
                                extra->m_pendingIndices[i] + static_cast<std::uint32_t>(j) + 1,
                                static_cast<std::uint32_t>(j) + 2, true});
        }
    }
}

void GLRenderer::drawInstanced(Renderable* renderable, SubMesh* subMesh, std::uint32_t instanceCount,
                               const std::vector<std::string>& extraDefines, bool depthOnly)
{
    if (instanceCount == 0 || !m_device || renderable == nullptr || subMesh == nullptr)
        return;
    // The description is copied so that the extra defines select a permutation for this draw
    // without piling up in the sub-mesh.
    ShaderDesc key = subMesh->shaderDesc;
    key.defines.insert(key.defines.end(), extraDefines.begin(), extraDefines.end());
    GLShader* shader = key.shaderResource != nullptr ? key.shaderResource->getPermutation(key) : nullptr;
    // A permutation still compiling or failed is skipped like a missing one.
    if (shader == nullptr || !shader->isUsable() || subMesh->vertexStream == nullptr)
        return;

    // One stream is drawn in more than one way: a part's mesh is drawn instanced by the world's
    // batches and the tooltip and plain as the build ghost. A layout kept from whichever drew
    // first left the other without its instance matrix, and every instance of the part collapsed
    // for the rest of the session; so each way of feeding the stream gets its layout, and a draw
    // whose layout leaves an input of its vertex stage unfed is refused (and logged), not made.
    PipelineState* stream = subMesh->vertexStream;
    m_drawElements.clear();
    if ((renderable->m_uFlags & RENDERABLE_INSTANCED) != 0)
        composeInstancedElements(*renderable, *subMesh, m_drawElements);
    else
        stream->appendOwnElements(m_drawElements);
    GLLayout* layout = stream->layoutFor(m_drawElements, shader);
    // Every refusal comes before the first device call below, so a skipped draw leaves the bound
    // shaders, textures and streams alone.
    if (layout == nullptr || !layout->feeds(*shader))
        return;

    m_device->setVertexShader(shader);
    // A depth-only draw runs without a pixel shader, so the sub-mesh's textures are not bound
    // either.
    if (depthOnly) {
        m_device->setPixelShader(nullptr);
    } else {
        m_device->setPixelShader(shader);
        setTextures(subMesh->textures.data(), static_cast<std::uint32_t>(subMesh->textures.size()), 2, 0);
    }
    for (PipelineState* buffer : subMesh->constantBuffers) {
        if (buffer != nullptr)
            buffer->bindByName(shader);
    }

    stream->bind(0);
    // The slot numbers must match those composeInstancedElements gives the extra streams. A null
    // stream is skipped but still uses up its number in both places.
    for (std::size_t j = 0; j < subMesh->extraVertexStreams.size(); ++j) {
        if (subMesh->extraVertexStreams[j] != nullptr)
            subMesh->extraVertexStreams[j]->bind(static_cast<std::uint32_t>(j) + 2);
    }
    // Binding the streams set their own layouts; this draw's is the one drawn with.
    m_device->setInputLayout(layout);
    // An explicit vertex count wins even when there is an index stream. Otherwise indices are
    // 16-bit, so the count is the byte size halved: 72 bytes give 36 indices. With neither, the
    // vertex stream draws itself.
    const PipelineState* indices = subMesh->indexStream;
    if (subMesh->vertexCountOverride != 0)
        m_device->drawInstanced(subMesh->vertexCountOverride, instanceCount, 0, 0);
    else if (indices != nullptr && indices->m_buffer)
        m_device->drawIndexedInstanced(*indices->m_buffer, indices->m_uSize / sizeof(std::uint16_t), instanceCount);
    else
        stream->drawInstanced(instanceCount);
}

}  // namespace rend
