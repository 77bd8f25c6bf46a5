/*
 * Carries out the steps of a frame on the GL device, naming render targets by id instead of by
 * pointer. Each call looks its ids up in a table of owned targets, or in the one target borrowed
 * from the caller, and passes the resulting views and textures to the device. Targets must
 * therefore be created before the passes that use them, and setCallerTarget needs the scene colour
 * target to exist already. Constant blocks and pass shaders are made on first use and kept.
 * Bindings and render states live in the device, so they carry over from one call to the next.
 */
#include "VorlixCommon/renderer/GLFrameDevice.h"

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/renderer/BufferState.h"
#include "VorlixCommon/renderer/DebugDrawer.h"
#include "VorlixCommon/renderer/LightRenderer.h"
#include "VorlixCommon/renderer/GLRenderer.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"

namespace rend {

namespace {

// Decides in makeTarget whether a target becomes a depth texture without a colour view or a colour
// texture with one.
bool isDepthFormat(std::uint32_t format)
{
    return format == TargetFormat::R32Typeless || format == TargetFormat::R24G8Typeless;
}

// Depth-stencil kinds above the table's last one leave the state as it is.
constexpr std::uint32_t kKeepDepthStencil = 14;

}  // namespace

// The device is held by reference, so the renderer and its device must outlive this object.
GLFrameDevice::GLFrameDevice(GLRenderer& renderer) : m_renderer(renderer), m_device(*renderer.getDevice()) {}

// The constant blocks are raw pointers filled by writeBlock, so they are released by hand here.
GLFrameDevice::~GLFrameDevice()
{
    PipelineState::destroy(m_pFrameBlock);
    PipelineState::destroy(m_pShadowBlock);
    PipelineState::destroy(m_pTexelBlock);
}

// Null for an id outside the table or a slot without a texture, so callers may use the texture of
// a table target without testing it. The caller's target is a separate pointer, checked once in
// setCallerTarget.
GLFrameDevice::Target* GLFrameDevice::find(TargetId id)
{
    if (id == TargetId::CallerTarget)
        return m_pCallerTarget;
    const auto index = static_cast<std::size_t>(id);
    if (index >= kTargetCount || !m_targets[index].texture)
        return nullptr;
    return &m_targets[index];
}

GLTexture* GLFrameDevice::texture(TargetId id) const
{
    if (id == TargetId::CallerTarget)
        return m_pCallerTarget != nullptr ? m_pCallerTarget->texture.get() : nullptr;
    const auto index = static_cast<std::size_t>(id);
    return index < kTargetCount ? m_targets[index].texture.get() : nullptr;
}

namespace {

bool makeTarget(FrameTarget& target, const TargetSpec& spec)
{
    // The view was created from the old texture, so it goes first.
    target.view.reset();
    target.texture = std::make_unique<GLTexture>();
    TextureDescription description;
    description.format = spec.format;
    // A size of 0 becomes 1, so a 0 x 0 request still makes a 1 x 1 texture.
    description.width = static_cast<std::uint16_t>(spec.width > 0 ? spec.width : 1);
    description.height = static_cast<std::uint16_t>(spec.height > 0 ? spec.height : 1);
    if (isDepthFormat(spec.format)) {
        description.kind = DEPTH_TEXTURE_KIND;
        description.usage = DEPTH_TEXTURE;
    } else {
        description.usage = RENDERTARGET_TEXTURE;
    }
    if (!target.texture->create(description)) {
        // Dropping the texture makes find() report the slot as empty, so later calls skip it.
        target.texture.reset();
        return false;
    }
    if (!isDepthFormat(spec.format)) {
        target.view = std::make_unique<GLRendertarget>();
        target.view->create(target.texture.get());
    }
    return true;
}

}  // namespace

void GLFrameDevice::createTarget(const TargetSpec& spec)
{
    const auto index = static_cast<std::size_t>(spec.id);
    if (index < kTargetCount)
        makeTarget(m_targets[index], spec);
}

// The caller owns the returned target, which is not entered in the table. It reaches the passes
// through setCallerTarget.
std::unique_ptr<FrameTarget> GLFrameDevice::createFrameTarget(std::uint32_t width, std::uint32_t height)
{
    auto target = std::make_unique<FrameTarget>();
    if (!makeTarget(*target, {TargetId::CallerTarget, width, height, TargetFormat::Rgba8}))
        return nullptr;
    return target;
}

void GLFrameDevice::releaseScreenTargets()
{
    // Targets and pixel textures are unbound before the textures are freed, so the device is not
    // left with pointers to them.
    m_device.setRenderTargets(nullptr, 0, nullptr);
    unbindTextures(16);
    for (std::size_t i = 0; i <= static_cast<std::size_t>(TargetId::DepthCopy); ++i)
        m_targets[i] = Target{};
}

// Replaces the shadow map; size 0 only releases the old one. The four slices match the four
// matrices of writeShadowConstants, and each is cleared or drawn through its own depth view.
void GLFrameDevice::createShadowMap(std::uint32_t size)
{
    Target& target = m_targets[static_cast<std::size_t>(TargetId::ShadowMap)];
    target = Target{};
    if (size == 0)
        return;
    target.texture = std::make_unique<GLTexture>();
    TextureDescription description;
    description.kind = DEPTH_TEXTURE_KIND;
    description.usage = DEPTH_TEXTURE;
    description.format = TargetFormat::R32Typeless;
    description.width = static_cast<std::uint16_t>(size);
    description.height = static_cast<std::uint16_t>(size);
    description.arraySize = 4;
    description.arrayFlag = true;
    if (!target.texture->create(description))
        target.texture.reset();
}

void GLFrameDevice::resizeBackBuffer(std::uint32_t width, std::uint32_t height) { m_renderer.resize(width, height); }

void GLFrameDevice::setVSync(bool on) { m_renderer.setVSync(on ? 1 : 0); }

// The target is borrowed and must stay alive until another call replaces it. Null is a valid
// request and returns true; a rejected target returns false. In both cases no caller target
// remains set, because the pointer is cleared first.
bool GLFrameDevice::setCallerTarget(FrameTarget* target)
{
    m_pCallerTarget = nullptr;
    if (target == nullptr)
        return true;
    const GLTexture* scene = texture(TargetId::SceneColourA);
    if (!target->texture || !target->view || scene == nullptr ||
        target->texture->getDescription().width != scene->getDescription().width ||
        target->texture->getDescription().height != scene->getDescription().height) {
        LOG_ERROR_CH(LogFlag::Render, "A frame target must be a colour target of the screen's size; the frame goes to the back buffer");
        return false;
    }
    m_pCallerTarget = target;
    return true;
}

// Creates the block on first use with the size of that first write, so each block must be written
// with one fixed size. If creation fails nothing is bound, and the next write tries again.
void GLFrameDevice::writeBlock(PipelineState*& block, const char* name, const void* data, std::uint32_t bytes,
                               std::uint32_t slot)
{
    if (block == nullptr)
        block = createBufferState(name, nullptr, bytes, bytes, resource::BufferUsage_Dynamic, BIND_CONSTANT_BUFFER);
    if (block == nullptr || !block->m_buffer)
        return;
    block->m_buffer->updateDynamic(data, bytes);
    block->bind(slot);
}

void GLFrameDevice::writeFrameConstants(const FrameConstants& constants)
{
    // Pins the size to six 16-byte rows, so a changed field cannot silently shift the layout the
    // shaders read.
    static_assert(sizeof(FrameConstants) == 96);
    writeBlock(m_pFrameBlock, "CB_FRAME", &constants, sizeof(constants), kFrameSlot);
}

void GLFrameDevice::writeShadowConstants(const std::array<glm::mat4, 4>& viewProjections, const glm::vec4& splits)
{
    struct {
        glm::mat4 viewProjections[4];
        glm::vec4 splits;
    } block;
    // Four matrices of 64 bytes plus one vector of 16 give 272, with no padding between them.
    static_assert(sizeof(block) == 272);
    for (std::size_t i = 0; i < 4; ++i)
        block.viewProjections[i] = viewProjections[i];
    block.splits = splits;
    writeBlock(m_pShadowBlock, "CB_SHADOW", &block, sizeof(block), kShadowSlot);
}

void GLFrameDevice::setTexelConstants(TargetId target)
{
    const GLTexture* source = texture(target);
    if (source == nullptr)
        return;
    const float width = source->getDescription().width;
    const float height = source->getDescription().height;
    // Size first, then the step of one texel: a 1920 x 1080 target gives (1920, 1080, 0.00052,
    // 0.00093). Sizes are at least 1 in makeTarget, so the division holds.
    const glm::vec4 texel(width, height, 1.0f / width, 1.0f / height);
    writeBlock(m_pTexelBlock, "CB_TEXEL", &texel, sizeof(texel), kTexelSlot);
}

void GLFrameDevice::setViewport(std::uint32_t width, std::uint32_t height)
{
    m_device.setViewport(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
}

void GLFrameDevice::clearColour(TargetId target, const glm::vec4& colour)
{
    Target* found = find(target);
    if (found == nullptr || !found->view)
        return;
    const float values[4] = {colour.r, colour.g, colour.b, colour.a};
    m_device.clearRenderTargetView(found->view.get(), values);
}

void GLFrameDevice::clearDepthStencil(TargetId target, std::uint32_t slice, bool clearDepth, std::uint8_t stencil)
{
    Target* found = find(target);
    if (found == nullptr || !found->texture->isDepth() || slice >= kMaxDepthViews)
        return;
    // The shadow map's format has no stencil part, so only its depth can be cleared. With
    // clearDepth false nothing is left to do for it.
    std::uint32_t flags = target == TargetId::ShadowMap ? 0u : static_cast<std::uint32_t>(CLEAR_STENCIL);
    if (clearDepth)
        flags |= CLEAR_DEPTH;
    // Depth is reversed, so 0 is the farthest value.
    if (flags != 0)
        m_device.clearDepthStencilView(found->texture->m_depthStencilViews[slice], flags, 0.0f, stencil);
}

void GLFrameDevice::setTargets(const std::vector<TargetId>& colour, TargetId depth, std::uint32_t depthSlice)
{
    std::vector<GLRendertarget*> views;
    for (TargetId id : colour) {
        Target* found = find(id);
        // A missing target keeps its place as null, so the outputs after it do not move to another
        // index.
        views.push_back(found != nullptr ? found->view.get() : nullptr);
    }
    const DepthStencilView* depthView = nullptr;
    if (Target* found = find(depth); found != nullptr && found->texture->isDepth() && depthSlice < kMaxDepthViews)
        depthView = &found->texture->m_depthStencilViews[depthSlice];
    m_device.setRenderTargets(views.data(), static_cast<std::uint32_t>(views.size()), depthView);
}

void GLFrameDevice::setTextures(const std::vector<TargetId>& textures, std::uint32_t firstSlot)
{
    std::vector<GLResource*> resources;
    // A missing texture becomes a null entry, which unbinds its slot rather than leaving the
    // previous texture there.
    for (TargetId id : textures)
        resources.push_back(texture(id));
    m_device.setShaderResources(resources.data(), static_cast<std::uint32_t>(resources.size()), 2, firstSlot);
}

void GLFrameDevice::unbindTextures(std::uint32_t count, std::uint32_t firstSlot)
{
    GLResource* none[16] = {};
    m_device.setShaderResources(none, count > 16 ? 16 : count, 2, firstSlot);
}

// Builds the shader at the pass's first use and waits for it, which also finishes every other
// queued stage. A shader that failed stays in the table, so later calls return null without
// compiling again.
GLShader* GLFrameDevice::passShader(PostPass pass)
{
    auto& shader = m_passShaders[static_cast<std::size_t>(pass)];
    if (!shader) {
        const PostPassDesc& desc = postPassDesc(pass);
        shader = std::make_unique<GLShader>();
        shader->create(desc.file, "mainVS", desc.pixelEntry, desc.defines);
        m_device.finishShaderCompiles();
    }
    return shader->isUsable() ? shader.get() : nullptr;
}

// Draws nothing and changes no state when the pass's shader is unusable. Targets, viewport,
// textures and constants must be set beforehand.
void GLFrameDevice::fullScreenPass(PostPass pass, std::uint32_t blend, std::uint32_t depthStencil,
                                   std::uint32_t reference)
{
    GLShader* shader = passShader(pass);
    if (shader == nullptr)
        return;
    m_device.setBlendState(blend);
    // Kind 14 is still applied; 15, for example, keeps whatever depth-stencil state and reference
    // are set.
    if (depthStencil <= kKeepDepthStencil)
        m_device.setDepthStencilState(reference, depthStencil);
    m_device.setRasterizerState(rasterizerSolidCullNone);
    m_device.setVertexShader(shader);
    m_device.setPixelShader(shader);
    m_device.setInputLayout(nullptr);
    m_device.setPrimitiveTopology(PrimitiveTopology::TriangleList);
    // Three vertices without an input layout: the vertex shader has to produce the covering
    // triangle by itself.
    m_device.draw(3, 0);
}

void GLFrameDevice::drawScene(RenderableProcessor& processor, const glm::mat4& view, const glm::mat4& projection,
                              std::uint32_t passMask, const std::vector<std::string>& defines)
{
    processor.render(view, projection, passMask, defines);
}

// Counts as 0 when there is no light renderer or it is disabled.
std::uint32_t GLFrameDevice::queuedLightCount()
{
    return m_pLights != nullptr && m_pLights->isEnabled() ? m_pLights->lightCount() : 0;
}

void GLFrameDevice::drawLightVolumes()
{
    if (m_pLights != nullptr)
        m_pLights->draw();
}

// The lines go opaque over the finished image, seen through everything, with the scene's camera
// of the last scene draw.
void GLFrameDevice::drawDebug()
{
    if (m_pDebugDrawer == nullptr)
        return;
    // The states are set here in full because the passes before leave their own behind.
    m_device.setBlendState(0);
    m_device.setDepthStencilState(0, 0);
    m_device.setRasterizerState(rasterizerSolidCullNone);
    m_device.setInputLayout(nullptr);
    m_pDebugDrawer->render();
}

void GLFrameDevice::bindBackBuffer() { m_device.bindBackBuffer(); }

}  // namespace rend
