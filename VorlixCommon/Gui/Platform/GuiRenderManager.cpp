/*
 * Connects the GUI library's drawing to the renderer's device. initialise() builds the default
 * shader, the vertex layout and a white texture; each frame drawOneFrame() then advances the GUI's
 * time and lets the layers call back into doRender() between begin() and end(). Texture-backed
 * targets share beginPass() and drawBuffer(), so both kinds of target draw with the same state.
 * Textures are owned here by name, and the size given to setViewSize() determines the viewport and
 * the pixel scale.
 */
#include "VorlixCommon/Gui/Platform/GuiRenderManager.h"

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Resources/ShaderResource.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/Gui/Platform/GuiTexture.h"
#include "VorlixCommon/Gui/Platform/GuiVertexBuffer.h"

#include <MyGUI_DataManager.h>

namespace {
constexpr const char* kGuiShaderFile = "$GAME_DATA/Shaders/glsl/gui.glsl";

}  // namespace

GuiRenderManager::GuiRenderManager(GuiImageLoader& imageLoader) : m_imageLoader(imageLoader) {}

GuiRenderManager::~GuiRenderManager() { shutdown(); }

GuiRenderManager& GuiRenderManager::getInstance() { return static_cast<GuiRenderManager&>(MyGUI::RenderManager::getInstance()); }

GuiRenderManager* GuiRenderManager::getInstancePtr()
{
    return static_cast<GuiRenderManager*>(MyGUI::RenderManager::getInstancePtr());
}

// Asked anew on each use instead of being stored. Null covers both a missing device and one that
// is not started, so callers need a single test.
rend::GLDevice* GuiRenderManager::getDevice() const
{
    rend::GLDevice* device = rend::GLDevice::getCurrent();
    return device != nullptr && device->isStarted() ? device : nullptr;
}

// Uses the device without a test, so callers check getDevice() first, as initialise() and
// registerShader() do.
rend::GLShader* GuiRenderManager::buildShader(const std::string& name, const std::string& file)
{
    rend::GLDevice* device = getDevice();
    auto resource = std::make_unique<ShaderResource>(file);
    resource->addPermutation("mainVS", "mainPS", {});
    device->finishShaderCompiles();
    // The key has to repeat what was added above: the same two entry names and the same empty
    // list.
    rend::GLShader* shader = resource->getPermutation({"mainVS", "mainPS", {}, resource.get()});
    if (shader == nullptr || !shader->isUsable()) {
        LOG_ERROR("GUI shader '", name, "' from '", file, "' does not build");
        return nullptr;
    }
    // Stored only after a successful build, so a failed one leaves an earlier resource of that
    // name in place.
    m_shaderResources[name] = std::move(resource);
    return shader;
}

bool GuiRenderManager::initialise()
{
    if (m_bInitialised) return true;
    rend::GLDevice* device = getDevice();
    if (device == nullptr) {
        LOG_ERROR("The GUI's render manager needs the renderer's device");
        return false;
    }
    m_pDefaultShader = buildShader("Default", kGuiShaderFile);
    if (m_pDefaultShader == nullptr) return false;
    m_shaders["Default"] = m_pDefaultShader;

    // Every GUI buffer has the library's vertex: position, a packed colour (bytes R, G, B, A,
    // as the ABGR words the manager asks for), texture coordinates.
    m_layout = std::make_unique<rend::GLLayout>();
    // The sizes add up to 12 + 4 + 8 = 24 bytes and have to match the stride sizeof(MyGUI::Vertex)
    // that drawBuffer() passes. The colour is normalised, so a byte of 255 reaches the shader as
    // 1.0.
    m_layout->addElement({"POSITION", 12, 0, 0, true});
    m_layout->addElement({"COLOR", 4, 0, 0, true, rend::ElementFormat::UNorm8x4});
    m_layout->addElement({"TEXCOORD", 8, 0, 0, true});
    // Created against the default shader but bound for every draw, so the vertex inputs of
    // registered shaders have to fit this layout too.
    m_layout->create(m_pDefaultShader);

    // Untextured geometry samples this, so every draw can multiply by the vertex colour alike.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    rend::TextureDescription description;
    description.format = rend::RGBA8;
    description.usage = rend::IMMUTABLE_TEXTURE;
    description.width = 1;
    description.height = 1;
    description.data = white;
    m_whiteTexture = std::make_unique<rend::GLTexture>();
    m_whiteTexture->m_name = "GuiWhite";
    if (!m_whiteTexture->create(description)) return false;

    // A size set before the start is kept. Otherwise 1 x 1 gives the target info a finite pixel
    // scale until the real size arrives.
    if (m_viewSize.width == 0 || m_viewSize.height == 0) setViewSize(1, 1);
    m_bFirstFrame = true;
    m_bUpdate = true;
    m_bInitialised = true;
    return true;
}

void GuiRenderManager::shutdown()
{
    if (!m_bInitialised) return;
    // Textures go before the shaders because each may hold a plain pointer to one.
    m_textures.clear();
    m_shaders.clear();
    m_shaderResources.clear();
    m_pDefaultShader = nullptr;
    m_layout.reset();
    m_whiteTexture.reset();
    m_bInitialised = false;
}

void GuiRenderManager::registerShader(const std::string& shaderName, const std::string& vertexProgramFile,
                                      const std::string& fragmentProgramFile)
{
    MyGUI::DataManager* data = MyGUI::DataManager::getInstancePtr();
    const std::string path = data != nullptr ? data->getDataPath(vertexProgramFile) : std::string();
    // Both names must be equal because buildShader() takes the vertex and the pixel entry from one
    // file.
    if (path.empty() || vertexProgramFile != fragmentProgramFile || getDevice() == nullptr) {
        LOG_ERROR("GUI shader '", shaderName, "': '", vertexProgramFile, "' and '", fragmentProgramFile,
                  "' must name one shader file the GUI can find");
        return;
    }
    rend::GLShader* shader = buildShader(shaderName, path);
    if (shader == nullptr) return;
    m_shaders[shaderName] = shader;
    // Registering "Default" also replaces the fallback that drawBuffer() uses. After a failed
    // build the previous default stays.
    if (shaderName == "Default") m_pDefaultShader = shader;
}

rend::GLShader* GuiRenderManager::getShader(const std::string& shaderName) const
{
    auto found = m_shaders.find(shaderName);
    return found == m_shaders.end() ? nullptr : found->second;
}

MyGUI::IVertexBuffer* GuiRenderManager::createVertexBuffer() { return new GuiVertexBuffer(); }

void GuiRenderManager::destroyVertexBuffer(MyGUI::IVertexBuffer* buffer) { delete buffer; }

MyGUI::ITexture* GuiRenderManager::createTexture(const std::string& name)
{
    auto found = m_textures.find(name);
    if (found != m_textures.end()) {
        LOG_WARNING("GUI texture '", name, "' already exists");
        // Handing back the existing texture keeps pointers given out earlier valid; replacing the
        // entry would destroy the object behind them.
        return found->second.get();
    }
    auto texture = std::make_unique<GuiTexture>(name, *this);
    // Taken before the move, which leaves the local pointer empty.
    GuiTexture* result = texture.get();
    m_textures.emplace(name, std::move(texture));
    return result;
}

void GuiRenderManager::destroyTexture(MyGUI::ITexture* texture)
{
    if (texture == nullptr) return;
    auto found = m_textures.find(texture->getName());
    // Name and address must both match, so an object that merely shares a registered name does not
    // remove the registered one.
    if (found != m_textures.end() && found->second.get() == texture) m_textures.erase(found);
}

MyGUI::ITexture* GuiRenderManager::getTexture(const std::string& name)
{
    auto found = m_textures.find(name);
    return found == m_textures.end() ? nullptr : found->second.get();
}

bool GuiRenderManager::isFormatSupported(MyGUI::PixelFormat format, MyGUI::TextureUsage usage)
{
    // These are the formats GuiTexture::createStorage() knows a pixel size for; keep the two lists
    // in step. The usage plays no part in the answer.
    return format == MyGUI::PixelFormat::L8 || format == MyGUI::PixelFormat::L8A8 ||
           format == MyGUI::PixelFormat::R8G8B8 || format == MyGUI::PixelFormat::R8G8B8A8;
}

void GuiRenderManager::fillTargetInfo(MyGUI::RenderTargetInfo& info, int width, int height)
{
    info.maximumDepth = 0.0f;
    info.hOffset = 0.0f;
    info.vOffset = 0.0f;
    // Width and height must be above zero, which setViewSize() and createStorage() check
    // beforehand. For 800 x 600 the aspect is 0.75 and the horizontal scale 1 / 800 = 0.00125.
    info.aspectCoef = static_cast<float>(height) / static_cast<float>(width);
    info.pixScaleX = 1.0f / static_cast<float>(width);
    info.pixScaleY = 1.0f / static_cast<float>(height);
}

void GuiRenderManager::setViewSize(int width, int height)
{
    if (width <= 0 || height <= 0) return;
    m_viewSize = MyGUI::IntSize(width, height);
    // Filled before the resize event, so widgets that react to it already see the new scale. The
    // update flag then makes the next frame tell the layers to rebuild their vertices, which were
    // computed for the old size.
    fillTargetInfo(m_info, width, height);
    onResizeView(m_viewSize);
    m_bUpdate = true;
}

void GuiRenderManager::drawOneFrame()
{
    if (!m_bInitialised || getDevice() == nullptr) return;
    auto now = std::chrono::steady_clock::now();
    // The first frame after a start reports zero seconds, since there is no earlier frame to
    // measure from. This also keeps the time between a shutdown and a restart out of the
    // animations.
    float seconds = m_bFirstFrame ? 0.0f : std::chrono::duration<float>(now - m_lastFrame).count();
    m_lastFrame = now;
    m_bFirstFrame = false;
    onFrameEvent(seconds);

    begin();
    onRenderToTarget(this, m_bUpdate);
    end();
    // Cleared only after drawing, so a resize made by a frame event handler still takes effect in
    // this frame.
    m_bUpdate = false;
}

void GuiRenderManager::begin()
{
    rend::GLDevice* device = getDevice();
    if (device == nullptr) return;
    device->bindBackBuffer();
    device->setViewport(0.0f, 0.0f, static_cast<float>(m_viewSize.width), static_cast<float>(m_viewSize.height));
    beginPass();
}

void GuiRenderManager::end() {}

void GuiRenderManager::doRender(MyGUI::IVertexBuffer* buffer, MyGUI::ITexture* texture, std::size_t count)
{
    drawBuffer(buffer, texture, count);
}

void GuiRenderManager::beginPass()
{
    // Sets neither target nor viewport; the caller binds those first, as begin() and
    // GuiRenderTexture::begin() do.
    rend::GLDevice* device = getDevice();
    if (device == nullptr) return;
    device->setDepthStencilState(0, 0);
    device->setRasterizerState(rend::rasterizerSolidCullNone);
    device->setScissor(0, 0, 0, 0);
    device->setBlendState(rend::overlayBlendState());
    device->setPrimitiveTopology(rend::PrimitiveTopology::TriangleList);
    device->setInputLayout(m_layout.get());
}

void GuiRenderManager::drawBuffer(MyGUI::IVertexBuffer* buffer, MyGUI::ITexture* texture, std::size_t count)
{
    rend::GLDevice* device = getDevice();
    auto* vertices = static_cast<GuiVertexBuffer*>(buffer);
    if (device == nullptr || vertices == nullptr || vertices->getBuffer() == nullptr || count == 0) return;
    auto* guiTexture = static_cast<GuiTexture*>(texture);
    // A texture's own shader wins. Untextured draws, and textures whose shader name was not found,
    // take the default.
    rend::GLShader* shader = guiTexture != nullptr && guiTexture->getShader() != nullptr ? guiTexture->getShader()
                                                                                      : m_pDefaultShader;
    device->setVertexShader(shader);
    device->setPixelShader(shader);
    // A texture without storage, such as one whose file was not found, also samples white and so
    // shows the plain vertex colours.
    rend::GLResource* resource = guiTexture != nullptr && guiTexture->getTexture() != nullptr
        ? static_cast<rend::GLResource*>(guiTexture->getTexture())
        : m_whiteTexture.get();
    device->setShaderResources(&resource, 1, 2, 0);
    device->setInputLayout(m_layout.get());
    device->setVertexBuffer(0, vertices->getBuffer(), sizeof(MyGUI::Vertex));
    // The count is in vertices, not triangles: a rectangle of two triangles takes 6.
    device->draw(static_cast<std::uint32_t>(count), 0);
}
