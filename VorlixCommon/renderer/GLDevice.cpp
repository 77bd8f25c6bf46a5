/*
 * Wraps an OpenGL context as one device through which the renderer makes resources, sets state and
 * draws. After create succeeds, a frame binds targets, shaders, buffers and states, draws into an
 * off-screen back buffer or other targets, and ends with present, which blits the back buffer to
 * the window. Setters change GL state at once, except that vertex buffers, input layout and
 * topology are only recorded and reach GL at the next draw. Shader stages share one program
 * pipeline, and render targets share one framebuffer that is re-attached on each change. Calls
 * that reach GL need the context to be current on the calling thread.
 */
#include "VorlixCommon/renderer/GLDevice.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/TaskManager.h"
#include "VorlixCommon/renderer/FullscreenPass.h"
#include "VorlixCommon/renderer/HardwareReport.h"
#include "VorlixCommon/renderer/ShaderCompiler.h"
#include "platform/gpu/GpuContext.h"

namespace rend {
namespace {

// Set by the constructor rather than by create, so a device can be current before it has started.
// The newest device wins, and a device clears the pointer only if it still holds it.
GLDevice* g_pCurrentDevice = nullptr;

// Unknown codes give an empty string rather than null, because logDeviceError appends the result
// to a std::string.
const char* glErrorText(std::uint32_t code)
{
    switch (code) {
    case GL_INVALID_ENUM:
        return "An unacceptable value is specified for an enumerated argument.";
    case GL_INVALID_VALUE:
        return "A numeric argument is out of range.";
    case GL_INVALID_OPERATION:
        return "The specified operation is not allowed in the current state.";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        return "The framebuffer object is not complete.";
    case GL_OUT_OF_MEMORY:
        return "There is not enough memory left to execute the command.";
    case GL_CONTEXT_LOST:
        return "The context has been lost, due to a graphics card reset.";
    default:
        return "";
    }
}

// Triangle lists are the fallback: a topology other than strip or line list is drawn as
// GL_TRIANGLES.
GLenum topologyMode(PrimitiveTopology topology)
{
    switch (topology) {
    case PrimitiveTopology::TriangleStrip:
        return GL_TRIANGLE_STRIP;
    case PrimitiveTopology::LineList:
        return GL_LINES;
    default:
        return GL_TRIANGLES;
    }
}

void setEnabled(GLenum capability, bool enabled)
{
    if (enabled)
        glEnable(capability);
    else
        glDisable(capability);
}

}  // namespace

// Writes the call, the code in hex and its meaning as one entry, so GL_INVALID_VALUE appears as
// 0x501. A lost context adds a second entry with the reset status.
void logDeviceError(const char* call, std::uint32_t code, const char* file, int line)
{
    char hex[16];
    std::snprintf(hex, sizeof(hex), "%x", code);
    logWrite(formatLogText(file, line,
                           std::string("OpenGL Error \"") + call + "\" failed. Error code: 0x" + hex + "\n" +
                               glErrorText(code)),
             LogColour::Error, LogFlag::Error);
    if (code == GL_CONTEXT_LOST) {
        const GLenum reason = glGetGraphicsResetStatus();
        std::snprintf(hex, sizeof(hex), "%x", reason);
        logWrite(formatLogText(file, line, std::string("Error code: 0x") + hex + "\nThe device was reset."),
                 LogColour::Error, LogFlag::Error);
    }
}

// Returns 0 on success, otherwise the first queued code, and leaves the queue empty for the next
// check. GL keeps errors until they are asked for, so the reported one may come from any call
// since the previous check, not only the one named.
std::uint32_t checkGlError(const char* call, const char* file, int line)
{
    const GLenum code = glGetError();
    if (code == GL_NO_ERROR)
        return 0;
    // Only the first error is reported; the rest belong to the same failed call.
    while (glGetError() != GL_NO_ERROR) {
    }
    logDeviceError(call, code, file, line);
    return code;
}


GLDevice::GLDevice() { g_pCurrentDevice = this; }

// Needs the context to be current, since GL names are deleted here. Compile tasks are waited for
// first, and the GL objects are released only if create got as far as making them.
GLDevice::~GLDevice()
{
    // Tasks still running keep their own copies; their results are dropped unused.
    for (auto& pending : m_pendingCompiles) {
        if (pending->handle.isStarted())
            pending->handle.m_task.wait();
    }
    m_pendingCompiles.clear();
    if (m_bStarted) {
        releaseFullscreenQuad();
        releaseSamplerStates();
        releaseBackBuffer();
        glBindProgramPipeline(0);
        glDeleteProgramPipelines(1, &m_uPipeline);
        glDeleteVertexArrays(1, &m_uEmptyVertexArray);
        glDeleteFramebuffers(1, &m_uTargetFramebuffer);
        glDeleteQueries(1, &m_uStartQuery);
        glDeleteQueries(1, &m_uEndQuery);
        glFlush();
        setShaderBinaryIdentity({});
    }
    // Cleared last, so getCurrent still returns this device while the releases above run.
    if (g_pCurrentDevice == this)
        g_pCurrentDevice = nullptr;
}

GLDevice* GLDevice::getCurrent() { return g_pCurrentDevice; }

// Makes the context current, checks that a GPU answers, creates the objects that later calls
// share, then the back buffer and the default states. On success the back buffer is bound, cleared
// to white and covered by the viewport.
std::int32_t GLDevice::create(platform::gpu::GpuContext* context, std::uint32_t displayMode, std::uint16_t width,
                              std::uint16_t height)
{
    if (m_bStarted)
        return DeviceResult::Success;
    if (context == nullptr || !context->makeCurrent())
        return DeviceResult::NoDevice;
    m_pContext = context;
    // Errors left by earlier users of the context would otherwise be blamed on the first check
    // made here.
    while (glGetError() != GL_NO_ERROR) {
    }
    const HardwareReport report = gatherHardwareReport();
    if (report.gpuName.empty())
        return DeviceResult::NoDevice;
    m_adapterNames = {report.gpuName};
    logHardwareReport(report);

    // D3D-style clip space for the whole run (see the header).
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &m_iBinaryFormats);
    setShaderBinaryIdentity(programBinaryIdentity());
    glCreateProgramPipelines(1, &m_uPipeline);
    glBindProgramPipeline(m_uPipeline);
    // A program set with glUseProgram takes precedence over the bound pipeline, so none may be in
    // use, or the stages chosen by setVertexShader and setPixelShader would be ignored.
    glUseProgram(0);
    // Stands in whenever no input layout is set, because core GL refuses to draw without a bound
    // vertex array.
    glCreateVertexArrays(1, &m_uEmptyVertexArray);
    glCreateFramebuffers(1, &m_uTargetFramebuffer);
    glCreateQueries(GL_TIMESTAMP, 1, &m_uStartQuery);
    glCreateQueries(GL_TIMESTAMP, 1, &m_uEndQuery);
    // Raised before the back buffer is made, so that the destructor frees the objects above even
    // when that step fails.
    m_bStarted = true;

    std::int32_t result = DeviceResult::Success;
    if (!makeBackBuffer(width, height, result))
        return result;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    clearBackBuffer(white);

    glFrontFace(GL_CCW);
    setBlendState(0u);
    setDepthStencilState(0, 0);
    setRasterizerState(rasterizerSolidCullBack);
    createSamplerStates();
    bindSamplerStates();
    bindBackBuffer();
    setViewport(0.0f, 0.0f, width, height);
    REND_CHECK_GL("create");
    (void)displayMode;
    return DeviceResult::Success;
}

// Builds the colour texture, its view and a framebuffer around it. On failure nothing half-made
// remains, and result tells whether the texture (also for a zero size) or the framebuffer was the
// cause; on success result is left alone. The texture description holds 16-bit sizes, so neither
// side may exceed 65535.
bool GLDevice::makeBackBuffer(std::uint32_t width, std::uint32_t height, std::int32_t& result)
{
    TextureDescription description;
    description.format = RGBA8;
    description.usage = RENDERTARGET_TEXTURE;
    description.width = static_cast<std::uint16_t>(width);
    description.height = static_cast<std::uint16_t>(height);
    m_backBuffer = std::make_unique<GLTexture>();
    m_backBuffer->m_name = "BackBuffer";
    if (width == 0 || height == 0 || !m_backBuffer->create(description)) {
        m_backBuffer.reset();
        result = DeviceResult::NoBackBuffer;
        return false;
    }
    m_backBufferView = std::make_unique<GLRendertarget>();
    m_backBufferView->create(m_backBuffer.get());
    glCreateFramebuffers(1, &m_uBackBufferFramebuffer);
    glNamedFramebufferTexture(m_uBackBufferFramebuffer, GL_COLOR_ATTACHMENT0, m_backBuffer->m_uTexture, 0);
    if (glCheckNamedFramebufferStatus(m_uBackBufferFramebuffer, GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        releaseBackBuffer();
        result = DeviceResult::NoBackBufferView;
        return false;
    }
    m_uWidth = width;
    m_uHeight = height;
    return true;
}

// Resetting the name and pointers makes a second call harmless and turns clearBackBuffer into a
// no-op until makeBackBuffer succeeds again.
void GLDevice::releaseBackBuffer()
{
    if (m_uBackBufferFramebuffer != 0)
        glDeleteFramebuffers(1, &m_uBackBufferFramebuffer);
    m_uBackBufferFramebuffer = 0;
    m_backBufferView.reset();
    m_backBuffer.reset();
}

// Remakes the back buffer at the new size and fills it with white; the old picture is lost.
// Earlier targets are forgotten and draw framebuffer 0 stays bound, so bindBackBuffer or
// setRenderTargets, and setViewport for the new size, must come before further drawing.
std::int32_t GLDevice::resize(std::uint32_t width, std::uint32_t height)
{
    if (!m_bStarted)
        return DeviceResult::NoBackBuffer;
    m_boundTargets.clear();
    m_bHasBoundDepth = false;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    releaseBackBuffer();
    if (m_pContext != nullptr)
        m_pContext->resize(static_cast<int>(width), static_cast<int>(height));
    std::int32_t result = DeviceResult::Success;
    if (!makeBackBuffer(width, height, result))
        return result;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    clearBackBuffer(white);
    return DeviceResult::Success;
}

// Copies the back buffer into the window's framebuffer, scaling with nearest filtering if the
// sizes differ, and swaps only if the check after the blit finds no error.
void GLDevice::present()
{
    if (!m_bStarted || m_pContext == nullptr)
        return;
    // Only a changed interval of 0 or 1 is passed on; a larger value is ignored and the previous
    // one stays in force.
    if (static_cast<std::int64_t>(m_uSyncInterval) != m_iAppliedSyncInterval && m_uSyncInterval <= 1) {
        m_pContext->setSwapInterval(static_cast<int>(m_uSyncInterval));
        m_iAppliedSyncInterval = m_uSyncInterval;
    }
    // The destination's y runs from targetHeight down to 0, which flips the picture: with 1080
    // rows on both sides, back buffer row 0 lands in window row 1079, the top one.
    const GLuint target = m_pContext->getFramebuffer();
    const int targetWidth = m_pContext->getWidth();
    const int targetHeight = m_pContext->getHeight();
    // The scissor test also clips blits, so a rectangle left by setScissor would cut the copied
    // picture. The test stays off afterwards.
    glDisable(GL_SCISSOR_TEST);
    // The window keeps GL's bottom-up rows; the back buffer has its top row first.
    glBlitNamedFramebuffer(m_uBackBufferFramebuffer, target, 0, 0, static_cast<GLint>(m_uWidth),
                           static_cast<GLint>(m_uHeight), 0, targetHeight, targetWidth, 0, GL_COLOR_BUFFER_BIT,
                           GL_NEAREST);
    if (REND_CHECK_GL("Present") == 0)
        m_pContext->present();
}

// Stamps only the first frame after a reading. While m_uTimingFrameCount is above 0, the two
// queries hold a measurement that readGpuFrameTime has yet to collect, and a new stamp would
// overwrite it.
void GLDevice::beginFrameTiming()
{
    if (m_bStarted && m_uTimingFrameCount == 0)
        glQueryCounter(m_uStartQuery, GL_TIMESTAMP);
}

void GLDevice::endFrameTiming()
{
    if (!m_bStarted)
        return;
    if (m_uTimingFrameCount == 0)
        glQueryCounter(m_uEndQuery, GL_TIMESTAMP);
    ++m_uTimingFrameCount;
}

// Reads the pair only after five endFrameTiming calls, which gives the GPU time to finish the
// measured frame; asking for GL_QUERY_RESULT earlier could stall until it had. Until then
// milliseconds keeps its value. Stamps of 2000000 and 18500000 give 16.5 ms. Resetting the count
// lets the next frame be measured.
bool GLDevice::readGpuFrameTime(float& milliseconds)
{
    if (m_uTimingFrameCount < 5 || !m_bStarted)
        return true;
    GLuint64 start = 0;
    GLuint64 end = 0;
    glGetQueryObjectui64v(m_uStartQuery, GL_QUERY_RESULT, &start);
    glGetQueryObjectui64v(m_uEndQuery, GL_QUERY_RESULT, &end);
    // GL timestamps count nanoseconds; a counter that went backwards measured nothing.
    if (end >= start)
        milliseconds = static_cast<float>(static_cast<double>(end - start)) / 1000000.0f;
    m_uTimingFrameCount = 0;
    return true;
}

// The usage fixes for good what the storage allows. Dynamic buffers can be updated and mapped for
// writing, staging buffers mapped for reading and writing. Immutable ones allow neither, so their
// contents must come through initialData. Other usages can be updated but not mapped.
std::int32_t GLDevice::createBuffer(const void* initialData, GLBuffer& target, const BufferDescription& description)
{
    glCreateBuffers(1, &target.m_uBuffer);
    GLbitfield flags = 0;
    switch (description.usage) {
    case resource::BufferUsage_Dynamic:
        flags = GL_DYNAMIC_STORAGE_BIT | GL_MAP_WRITE_BIT;
        break;
    case resource::BufferUsage_Staging:
        flags = GL_MAP_READ_BIT | GL_MAP_WRITE_BIT;
        break;
    case resource::BufferUsage_Immutable:
        flags = 0;
        break;
    default:
        flags = GL_DYNAMIC_STORAGE_BIT;
        break;
    }
    glNamedBufferStorage(target.m_uBuffer, description.size, initialData, flags);
    // On failure the name is deleted and zeroed, which mapBuffer and drawIndexedInstanced
    // recognise as no buffer.
    if (description.size == 0 || REND_CHECK_GL("CreateBuffer") != 0) {
        glDeleteBuffers(1, &target.m_uBuffer);
        target.m_uBuffer = 0;
        return DeviceResult::BufferCreationFailed;
    }
    target.m_uSize = description.size;
    // A stride of 0 makes the whole buffer one element: 256 bytes without a stride are stored with
    // stride 256.
    target.m_uStride = description.stride == 0 ? description.size : description.stride;
    target.m_uUsage = description.usage;
    return DeviceResult::Success;
}

// Maps the whole buffer for writing. With discard the old contents are dropped, so the driver need
// not wait for the GPU to finish with them, but bytes the caller doesn't rewrite are undefined.
// Storage made without GL_MAP_WRITE_BIT, such as an immutable buffer, gives MapFailed and leaves
// data untouched.
std::int32_t GLDevice::mapBuffer(void** data, std::uint32_t* rowPitch, GLBuffer& buffer, bool discard)
{
    GLbitfield access = GL_MAP_WRITE_BIT | (discard ? GL_MAP_INVALIDATE_BUFFER_BIT : 0);
    void* mapped = buffer.m_uBuffer == 0 ? nullptr : glMapNamedBufferRange(buffer.m_uBuffer, 0, buffer.m_uSize, access);
    if (mapped == nullptr) {
        logDeviceError("Map", buffer.m_uBuffer == 0 ? GL_INVALID_OPERATION : glGetError(), VORLIX_LOG_FILE, __LINE__);
        return DeviceResult::MapFailed;
    }
    *data = mapped;
    if (rowPitch != nullptr)
        *rowPitch = buffer.m_uSize;
    return DeviceResult::Success;
}

// Brings the shared framebuffer in line with m_boundTargets and m_boundDepth, then binds it for
// drawing.
void GLDevice::attachTargets()
{
    GLenum drawBuffers[8] = {};
    const std::uint32_t count = static_cast<std::uint32_t>(m_boundTargets.size());
    // All eight slots are rewritten, so no attachment of the previous set lingers. A null entry
    // keeps its place: targets {A, null, B} leave draw buffer 1 at GL_NONE, and shader output 2
    // still reaches B.
    for (std::uint32_t i = 0; i < 8; ++i) {
        const GLRendertarget* target = i < count ? m_boundTargets[i] : nullptr;
        if (target != nullptr && target->m_uRenderTargetView != 0) {
            if (target->m_bLayered)
                glNamedFramebufferTextureLayer(m_uTargetFramebuffer, GL_COLOR_ATTACHMENT0 + i,
                                               target->m_uRenderTargetView, 0, static_cast<GLint>(target->m_uLayer));
            else
                glNamedFramebufferTexture(m_uTargetFramebuffer, GL_COLOR_ATTACHMENT0 + i, target->m_uRenderTargetView, 0);
            drawBuffers[i] = GL_COLOR_ATTACHMENT0 + i;
        } else {
            glNamedFramebufferTexture(m_uTargetFramebuffer, GL_COLOR_ATTACHMENT0 + i, 0, 0);
            drawBuffers[i] = GL_NONE;
        }
    }
    // Depth and stencil are detached first; otherwise the stencil part of an earlier combined
    // texture would stay attached beside a new depth-only one.
    glNamedFramebufferTexture(m_uTargetFramebuffer, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
    glNamedFramebufferTexture(m_uTargetFramebuffer, GL_DEPTH_ATTACHMENT, 0, 0);
    if (m_bHasBoundDepth && m_boundDepth.texture != 0) {
        // The texture's own format picks the attachment point, because a depth-only texture at
        // GL_DEPTH_STENCIL_ATTACHMENT would make the framebuffer incomplete.
        GLint internal = 0;
        glGetTextureLevelParameteriv(m_boundDepth.texture, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
        const bool stencil = internal == GL_DEPTH24_STENCIL8 || internal == GL_DEPTH32F_STENCIL8;
        const GLenum attachment = stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        if (m_boundDepth.layered)
            glNamedFramebufferTextureLayer(m_uTargetFramebuffer, attachment, m_boundDepth.texture, 0,
                                           static_cast<GLint>(m_boundDepth.slice));
        else
            glNamedFramebufferTexture(m_uTargetFramebuffer, attachment, m_boundDepth.texture, 0);
    }
    glNamedFramebufferDrawBuffers(m_uTargetFramebuffer, 8, drawBuffers);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_uTargetFramebuffer);
}

// Replaces the whole set: targets past the eighth are ignored, and a null depth means none.
// Targets are kept as pointers, but the depth view is copied, so the caller's view may be a
// temporary.
void GLDevice::setRenderTargets(GLRendertarget* const* targets, std::uint32_t count, const DepthStencilView* depth)
{
    if (!m_bStarted)
        return;
    m_boundTargets.assign(targets, targets + (count > 8 ? 8 : count));
    m_bHasBoundDepth = depth != nullptr;
    if (depth != nullptr)
        m_boundDepth = *depth;
    attachTargets();
}

// The back buffer's framebuffer has a colour attachment only, so GL lets depth and stencil tests
// pass here whatever state is set.
void GLDevice::bindBackBuffer()
{
    if (!m_bStarted)
        return;
    m_boundTargets.clear();
    m_bHasBoundDepth = false;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_uBackBufferFramebuffer);
}

// With the upper-left origin chosen in create, y counts downwards from the target's top row.
void GLDevice::setViewport(float x, float y, float width, float height, float minDepth, float maxDepth)
{
    glViewportIndexedf(0, x, y, width, height);
    glDepthRangeIndexed(0, minDepth, maxDepth);
}

// Here stage 1 is the vertex stage and 2 the pixel stage; other values do nothing. Each stage has
// 16 slots, and entries beyond them are dropped: firstSlot 14 with count 4 binds slots 14 and 15
// only. A null resource, or a null array, unbinds the slots.
void GLDevice::setShaderResources(GLResource* const* resources, std::uint32_t count, std::uint32_t stage,
                                  std::uint32_t firstSlot)
{
    if (stage != 1 && stage != 2)
        return;
    const std::uint32_t base = stage == 1 ? kVertexTextureUnitBase : 0;
    for (std::uint32_t i = 0; i < count && i < 16 && firstSlot + i < 16; ++i) {
        GLResource* resource = resources != nullptr ? resources[i] : nullptr;
        std::uint32_t* view = resource != nullptr ? resource->getNative(NativeKind::ShaderResourceView) : nullptr;
        glBindTextureUnit(base + firstSlot + i, view != nullptr ? *view : 0);
    }
}

// Here stage 0 is vertex and 1 is pixel. Units changed for the previous shader first get their
// default sampler back, or 0, which means the texture's own sampling parameters. Only then are the
// new shader's pairs bound, since both shaders may use the same unit. Each changed unit is
// remembered for the next call.
void GLDevice::applySamplerOverrides(std::uint32_t stage, GLShader* shader)
{
    for (std::uint32_t unit : m_overriddenUnits[stage])
        glBindSampler(unit, unit < kSamplerStateCount ? m_samplers[unit] : 0);
    m_overriddenUnits[stage].clear();
    if (shader == nullptr)
        return;
    for (const auto& [unit, slot] : shader->m_samplerSlots[stage]) {
        if (unit >= 32 || slot >= kSamplerStateCount)
            continue;
        glBindSampler(unit, m_samplers[slot]);
        m_overriddenUnits[stage].push_back(unit);
    }
}

// buildDeferred runs before the status is read, so a build completed there counts at once. If the
// vertex stage isn't Ready, the stage is emptied instead of keeping the previous shader's program.
void GLDevice::setVertexShader(GLShader* shader)
{
    if (shader != nullptr)
        shader->buildDeferred();
    const bool ready = shader != nullptr && shader->m_status[0] == ShaderStatus::Ready;
    glUseProgramStages(m_uPipeline, GL_VERTEX_SHADER_BIT, ready ? shader->m_uProgram[0] : 0);
    applySamplerOverrides(0, ready ? shader : nullptr);
}

// Same steps as setVertexShader, with index 1. With the fragment stage empty, colour output is
// undefined but depth is still written, which suits depth-only draws.
void GLDevice::setPixelShader(GLShader* shader)
{
    if (shader != nullptr)
        shader->buildDeferred();
    const bool ready = shader != nullptr && shader->m_status[1] == ShaderStatus::Ready;
    glUseProgramStages(m_uPipeline, GL_FRAGMENT_SHADER_BIT, ready ? shader->m_uProgram[1] : 0);
    applySamplerOverrides(1, ready ? shader : nullptr);
}

// The kStorageBinding bit in slot selects a shader storage block instead of a uniform block and is
// masked off again: kStorageBinding | 3 binds storage block 3.
void GLDevice::setConstantBuffer(std::uint32_t slot, GLBuffer* buffer)
{
    const GLenum target = (slot & kStorageBinding) != 0 ? GL_SHADER_STORAGE_BUFFER : GL_UNIFORM_BUFFER;
    glBindBufferBase(target, slot & ~kStorageBinding, buffer != nullptr ? buffer->m_uBuffer : 0);
}

// Only records the binding. A null buffer empties the slot, and slots from kVertexSlots up are
// ignored.
void GLDevice::setVertexBuffer(std::uint32_t slot, GLBuffer* buffer, std::uint32_t stride)
{
    if (slot >= kVertexSlots)
        return;
    m_vertexBuffers[slot] = {buffer != nullptr ? buffer->m_uBuffer : 0u, stride};
}

void GLDevice::setInputLayout(GLLayout* layout) { m_pLayout = layout; }

// GL may hand a deleted buffer's name out again, so a stale slot could feed unrelated data to a
// later draw. Name 0 is skipped because it already marks an empty slot.
void GLDevice::forgetBuffer(std::uint32_t buffer)
{
    if (buffer == 0)
        return;
    for (VertexBinding& binding : m_vertexBuffers) {
        if (binding.buffer == buffer)
            binding = {};
    }
}

// m_pLayout is a plain pointer that applyVertexInput reads at each draw, so a layout must be
// forgotten before it is destroyed.
void GLDevice::forgetLayout(const GLLayout* layout)
{
    if (m_pLayout == layout)
        m_pLayout = nullptr;
}

void GLDevice::setPrimitiveTopology(PrimitiveTopology topology) { m_topology = topology; }

// Buffer bindings belong to a vertex array, not to the context, so the recorded slots are written
// into whichever array this draw uses. That is why setVertexBuffer and setInputLayout may be
// called in either order. Empty slots are written too, clearing what an earlier draw left in the
// same array.
void GLDevice::applyVertexInput()
{
    const GLuint vertexArray =
        m_pLayout != nullptr && m_pLayout->m_uVertexArray != 0 ? m_pLayout->m_uVertexArray : m_uEmptyVertexArray;
    for (std::uint32_t slot = 0; slot < kVertexSlots; ++slot) {
        const VertexBinding& binding = m_vertexBuffers[slot];
        glVertexArrayVertexBuffer(vertexArray, slot, binding.buffer, 0,
                                  static_cast<GLsizei>(binding.buffer != 0 ? binding.stride : 16));
    }
    glBindVertexArray(vertexArray);
}

bool GLDevice::setBlendState(std::uint32_t mode)
{
    setBlendState(blendStateForMode(mode));
    return true;
}

void GLDevice::setBlendState(const BlendState& state)
{
    setEnabled(GL_BLEND, state.enabled);
    glBlendEquationSeparate(state.colourOperation, state.alphaOperation);
    glBlendFuncSeparate(state.sourceColour, state.destinationColour, state.sourceAlpha, state.destinationAlpha);
    // Bits 1, 2, 4 and 8 enable red, green, blue and alpha, so a mask of 7 writes colour and keeps
    // the target's alpha.
    glColorMask((state.writeMask & 1) != 0, (state.writeMask & 2) != 0, (state.writeMask & 4) != 0,
                (state.writeMask & 8) != 0);
}

// Front and back faces have their own functions and operations but share the reference value and
// both masks.
bool GLDevice::setDepthStencilState(std::uint32_t stencilReference, std::uint32_t mode)
{
    const DepthStencilState& state = depthStencilStateForMode(mode);
    setEnabled(GL_DEPTH_TEST, state.depthEnabled);
    glDepthFunc(state.depthFunction);
    glDepthMask(state.depthWrites ? GL_TRUE : GL_FALSE);
    setEnabled(GL_STENCIL_TEST, state.stencilEnabled);
    glStencilFuncSeparate(GL_FRONT, state.front.function, static_cast<GLint>(stencilReference), state.readMask);
    glStencilFuncSeparate(GL_BACK, state.back.function, static_cast<GLint>(stencilReference), state.readMask);
    glStencilOpSeparate(GL_FRONT, state.front.fail, state.front.depthFail, state.front.pass);
    glStencilOpSeparate(GL_BACK, state.back.fail, state.back.depthFail, state.back.pass);
    glStencilMask(state.writeMask);
    return true;
}

// Without any bias the offset is switched off and its old factors stay in GL, where they have no
// effect until a biased state replaces them.
void GLDevice::setRasterizerState(const RasterizerState& state)
{
    glPolygonMode(GL_FRONT_AND_BACK, state.fill == FillMode::Wireframe ? GL_LINE : GL_FILL);
    setEnabled(GL_CULL_FACE, state.cull != CullMode::None);
    glCullFace(state.cull == CullMode::Front ? GL_FRONT : GL_BACK);
    const bool biased = state.depthBias != 0.0f || state.slopeScaledBias != 0.0f;
    setEnabled(GL_POLYGON_OFFSET_FILL, biased);
    if (!biased)
        return;
    // The clamped form is core from OpenGL 4.6 and otherwise comes from an extension. The plain
    // fallback applies the bias without biasClamp.
    if (epoxy_has_gl_extension("GL_ARB_polygon_offset_clamp") || epoxy_gl_version() >= 46)
        glPolygonOffsetClamp(state.slopeScaledBias, state.depthBias, state.biasClamp);
    else if (epoxy_has_gl_extension("GL_EXT_polygon_offset_clamp"))
        glPolygonOffsetClampEXT(state.slopeScaledBias, state.depthBias, state.biasClamp);
    else
        glPolygonOffset(state.slopeScaledBias, state.depthBias);
}

// A width or height of zero or less turns scissoring off, so drawing is then unrestricted rather
// than fully clipped.
void GLDevice::setScissor(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    setEnabled(GL_SCISSOR_TEST, width > 0 && height > 0);
    if (width > 0 && height > 0)
        glScissor(x, y, width, height);
}

void GLDevice::draw(std::uint32_t vertexCount, std::uint32_t startVertex)
{
    if (vertexCount == 0)
        return;
    applyVertexInput();
    glDrawArrays(topologyMode(m_topology), static_cast<GLint>(startVertex), static_cast<GLsizei>(vertexCount));
}

// startInstance shifts only the fetching of per-instance attributes; gl_InstanceID still starts at
// 0.
void GLDevice::drawInstanced(std::uint32_t vertexCount, std::uint32_t instanceCount, std::uint32_t startVertex,
                             std::uint32_t startInstance)
{
    if (vertexCount == 0 || instanceCount == 0)
        return;
    applyVertexInput();
    glDrawArraysInstancedBaseInstance(topologyMode(m_topology), static_cast<GLint>(startVertex),
                                      static_cast<GLsizei>(vertexCount), static_cast<GLsizei>(instanceCount),
                                      startInstance);
}

// Indices are 16-bit and read from the start of the buffer, so indexCount 6 reads 12 bytes.
void GLDevice::drawIndexedInstanced(const GLBuffer& indices, std::uint32_t indexCount, std::uint32_t instanceCount)
{
    if (indexCount == 0 || instanceCount == 0 || indices.m_uBuffer == 0)
        return;
    applyVertexInput();
    // The element buffer is state of the vertex array just bound; the other draws leave it unset.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.m_uBuffer);
    glDrawElementsInstancedBaseInstance(topologyMode(m_topology), static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT,
                                        nullptr, static_cast<GLsizei>(instanceCount), 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// The clear obeys the colour mask and scissor, so both are opened first. They stay that way: a
// partial write mask or a scissor rectangle must be set again before the next draw.
void GLDevice::clearBackBuffer(const float colour[4])
{
    if (m_uBackBufferFramebuffer == 0)
        return;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glClearNamedFramebufferfv(m_uBackBufferFramebuffer, GL_COLOR, 0, colour);
}

// Clears the texture directly, so bound targets, colour mask and scissor play no part. Only mip
// level 0 of the target's one layer is touched.
void GLDevice::clearRenderTargetView(GLRendertarget* target, const float colour[4])
{
    if (target == nullptr || target->m_uRenderTargetView == 0)
        return;
    glClearTexSubImage(target->m_uRenderTargetView, 0, 0, 0, static_cast<GLint>(target->m_uLayer),
                       target->m_pTexture->m_description.width, target->m_pTexture->m_description.height, 1, GL_RGBA,
                       GL_FLOAT, colour);
}

// Clears depth, stencil or both as flags ask; a stencil request on a depth-only texture is
// ignored. The scissor test is left off.
void GLDevice::clearDepthStencilView(const DepthStencilView& view, std::uint32_t flags, float depth,
                                     std::uint8_t stencil)
{
    if (view.texture == 0 || flags == 0)
        return;
    // Clears go through a framebuffer of their own so the bound targets stay as they are.
    GLuint framebuffer = 0;
    glCreateFramebuffers(1, &framebuffer);
    GLint internal = 0;
    glGetTextureLevelParameteriv(view.texture, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    const bool hasStencil = internal == GL_DEPTH24_STENCIL8 || internal == GL_DEPTH32F_STENCIL8;
    const GLenum attachment = hasStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    if (view.layered)
        glNamedFramebufferTextureLayer(framebuffer, attachment, view.texture, 0, static_cast<GLint>(view.slice));
    else
        glNamedFramebufferTexture(framebuffer, attachment, view.texture, 0);
    glDisable(GL_SCISSOR_TEST);
    GLboolean depthMask = GL_TRUE;
    GLint stencilMask = 0xff;
    // Depth and stencil clears obey the write masks, so a state with depth writes off would block
    // them. The masks are saved, opened fully and put back; reading the front stencil mask is
    // enough, as setDepthStencilState sets both faces alike.
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
    glDepthMask(GL_TRUE);
    glStencilMask(0xff);
    const bool clearDepth = (flags & CLEAR_DEPTH) != 0;
    const bool clearStencil = (flags & CLEAR_STENCIL) != 0 && hasStencil;
    if (clearDepth && clearStencil)
        glClearNamedFramebufferfi(framebuffer, GL_DEPTH_STENCIL, 0, depth, stencil);
    else if (clearDepth)
        glClearNamedFramebufferfv(framebuffer, GL_DEPTH, 0, &depth);
    else if (clearStencil) {
        const GLint value = stencil;
        glClearNamedFramebufferiv(framebuffer, GL_STENCIL, 0, &value);
    }
    glDepthMask(depthMask);
    glStencilMask(static_cast<GLuint>(stencilMask));
    glDeleteFramebuffers(1, &framebuffer);
}

// Copies mip level 0 of all the source's layers to the destination's origin without scaling or
// conversion. The destination must be at least as large and have a compatible format.
void GLDevice::copyResource(GLTexture& destination, const GLTexture& source)
{
    const TextureDescription& description = source.getDescription();
    glCopyImageSubData(source.m_uTexture, source.m_uTarget, 0, 0, 0, 0, destination.m_uTexture,
                       destination.m_uTarget, 0, 0, 0, 0, description.width, description.height,
                       description.arraySize);
    REND_CHECK_GL("CopyResource");
}

void GLDevice::copyToBackBuffer(const GLTexture& source)
{
    if (m_backBuffer)
        copyResource(*m_backBuffer, source);
}

bool GLDevice::createSamplerStates()
{
    glCreateSamplers(kSamplerStateCount, m_samplers);
    // Samplers that clamp to the border read 1.0 in each channel outside the texture.
    const float border[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (std::uint32_t slot = 0; slot < kSamplerStateCount; ++slot) {
        const SamplerDescription& description = samplerDescription(slot);
        const GLuint sampler = m_samplers[slot];
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(description.minFilter));
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(description.magFilter));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(description.wrapU));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(description.wrapV));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(description.wrapW));
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
        glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, 0.0f);
        // The largest float as upper limit leaves every mip level available.
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_LOD, 3.402823466e+38f);
        glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, 0.0f);
        glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_MODE,
                            description.comparison ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE);
        glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_FUNC, static_cast<GLint>(description.compareFunction));
    }
    REND_CHECK_GL("CreateSamplerState");
    return true;
}

// Unit n gets sampler n, and the units after the last sampler get 0. This is the default that
// applySamplerOverrides goes back to, and kSamplerStateCount must not exceed kPixelTextureUnits,
// the size of the array.
bool GLDevice::bindSamplerStates()
{
    GLuint units[kPixelTextureUnits] = {};
    for (std::uint32_t slot = 0; slot < kSamplerStateCount; ++slot)
        units[slot] = m_samplers[slot];
    glBindSamplers(0, kPixelTextureUnits, units);
    return true;
}

// Zeroing each name allows a repeated call and a call before any samplers were made.
void GLDevice::releaseSamplerStates()
{
    for (GLuint& sampler : m_samplers) {
        if (sampler != 0)
            glDeleteSamplers(1, &sampler);
        sampler = 0;
    }
}

}  // namespace rend
