/*
 * Draws the preview processor's renderables into MyGUI render targets: the attached canvas's
 * texture, or an off-screen texture made for one save. attachCanvas, setView and requestSave only
 * ask the canvas for an update; onCanvasUpdate then draws through renderPreview and empties the
 * save queue. A queued save is therefore served only while a canvas is attached and updating. The
 * file path names the off-screen texture in the GUI's render manager, which is how requestSave,
 * serveSave and the destructor find the same one. Results wait in a second queue until
 * popFinishedRequest takes them.
 */
#include "VorlixCommon/renderer/CanvasHandler.h"

#include <MyGUI_IRenderTarget.h>
#include <MyGUI_RenderManager.h>
#include <MyGUI_WidgetManager.h>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/Resources/TextureResource.h"
#include "VorlixCommon/renderer/FullscreenPass.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/GuiDeviceTexture.h"
#include "VorlixCommon/renderer/Projection.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "VorlixCommon/renderer/RendererI.h"
#include "VorlixCommon/renderer/TextureUtil.h"

namespace {

constexpr const char* kBackgroundPath = "$GAME_DATA/Textures/Gui/steam_preview_background.png";
constexpr std::uint32_t kPixelStage = 2;
constexpr std::uint32_t kGlassColourSlot = 5;
// The canvas texture follows the widget's size (the GUI's "view all" mode).
constexpr auto kCanvasResizeMode = MyGUI::Canvas::TRM_PT_VIEW_ALL;

rend::GLTexture* deviceTexture(MyGUI::ITexture* texture)
{
    // The cast yields null for a null texture as well as for one of another class, so callers need
    // just one check.
    const auto* source = dynamic_cast<const rend::GuiDeviceTexture*>(texture);
    return source != nullptr ? source->getDeviceTexture() : nullptr;
}

rend::GLTexture* currentTexture(const std::unique_ptr<TextureResource>& record)
{
    return record ? record->getCurrentTexture() : nullptr;
}

}  // namespace

CanvasHandler::CanvasHandler(Services services) : m_services(services)
{
    // Without a resource manager the pass is still made, with a null shader.
    ShaderResource* shader = g_vorlixResourceManager != nullptr
        ? g_vorlixResourceManager->getShader(MaterialManager::engineShaderPath("post_copy"))
        : nullptr;
    m_quad = rend::createFullscreenPass({"mainVS", "mainPS", {}, shader});

    m_background = std::make_unique<TextureResource>();
    if (!m_background->loadFromFile(kBackgroundPath, TextureResource::kImageSize, TextureResource::kImageSize,
                                    rend::RGBA8, 1, 0, true)) {
        LOG_WARNING("Preview background '", kBackgroundPath, "' could not be loaded; previews draw without it");
        // renderPreview tests this pointer, so a failed load turns the background off even where
        // it is asked for.
        m_background.reset();
    }
}

CanvasHandler::~CanvasHandler()
{
    // The canvas holds a delegate bound to this handler; left in place, it would call a destroyed
    // object at the next update.
    detachCanvas();
    // Saves never served take their off-screen textures with them.
    MyGUI::RenderManager* render = MyGUI::RenderManager::getInstancePtr();
    // If the render manager is already gone, the requests are just dropped.
    while (!m_saveRequests.empty()) {
        const SaveRequest request = m_saveRequests.pop();
        if (render != nullptr)
            render->destroyTexture(render->getTexture(request.path));
    }
}

void CanvasHandler::attachCanvas(MyGUI::Canvas* canvas, MyGUI::TextureUsage usage, MyGUI::PixelFormat format,
                                 bool drawBackground)
{
    // Comes before the null test, so attaching null simply detaches the current canvas.
    detachCanvas();
    if (canvas == nullptr)
        return;
    m_pCanvas = canvas;
    m_pCanvas->createTexture(kCanvasResizeMode, usage, format);
    m_pCanvas->requestUpdateCanvas = MyGUI::newDelegate(this, &CanvasHandler::onCanvasUpdate);
    m_bDrawBackground = drawBackground;
    // Asks for the first drawing; the delegate and the background flag have to be set by then.
    m_pCanvas->updateTexture();
}

bool CanvasHandler::detachCanvas()
{
    if (m_pCanvas == nullptr)
        return false;
    // A GUI that has shut down took its widgets with it.
    if (MyGUI::WidgetManager::getInstancePtr() == nullptr) {
        m_pCanvas = nullptr;
        return false;
    }
    // The GUI texture owns its render target; destroying the texture takes the target with it.
    m_pCanvas->requestUpdateCanvas.clear();
    // The delegate is cleared first, so the canvas cannot call the handler while its texture goes
    // away.
    m_pCanvas->destroyTexture();
    m_pCanvas = nullptr;
    return true;
}

// The view is kept even without a canvas, for one attached later. Queued saves use the view in
// force when they are served, not the one at the time of the request.
void CanvasHandler::setView(const glm::mat4& camera, float fieldOfView)
{
    m_camera = camera;
    m_fFieldOfView = fieldOfView;
    if (m_pCanvas != nullptr)
        m_pCanvas->updateTexture();
}

std::uint32_t CanvasHandler::requestSave(std::uint32_t width, std::uint32_t height, const std::string& path,
                                         bool drawBackground)
{
    MyGUI::RenderManager* render = MyGUI::RenderManager::getInstancePtr();
    // Sides from 1 to 65535 are accepted; 65536 is refused. The path must not be empty because it
    // also names the texture.
    if (render == nullptr || width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF || path.empty()) {
        LOG_ERROR("Preview picture '", path, "' of ", width, " x ", height, " cannot be made");
        return 0;
    }
    // The texture exists from the request until the save is served, so finding it means the path
    // is taken. Two requests for one path would otherwise share a texture, and the first one
    // served would destroy it.
    if (render->getTexture(path) != nullptr) {
        LOG_ERROR("Preview picture '", path, "' is already being saved");
        return 0;
    }
    MyGUI::ITexture* texture = render->createTexture(path);
    texture->createManual(static_cast<int>(width), static_cast<int>(height), MyGUI::TextureUsage::RenderTarget,
                          MyGUI::PixelFormat::R8G8B8A8);
    // Destroying the texture frees the name, so the same path can be requested again.
    if (texture->getRenderTarget() == nullptr) {
        render->destroyTexture(texture);
        LOG_ERROR("Preview picture '", path, "': no render target of ", width, " x ", height);
        return 0;
    }
    // Ids start at 1, which leaves 0 to report failure here and an empty queue in
    // popFinishedRequest.
    const std::uint32_t id = m_uNextRequestId++;
    m_saveRequests.push({id, path, drawBackground});
    // Saves are served by the canvas's next update: a preview at rest would never have one.
    if (m_pCanvas != nullptr)
        m_pCanvas->updateTexture();
    return id;
}

// With nothing pending, *saved is left as the caller set it; check the returned id first.
std::uint32_t CanvasHandler::popFinishedRequest(bool* saved)
{
    if (m_finishedRequests.empty())
        return 0;
    const FinishedRequest finished = m_finishedRequests.pop();
    if (saved != nullptr)
        *saved = finished.saved;
    return finished.id;
}

void CanvasHandler::fitDepthTexture(std::unique_ptr<TextureResource>& texture, int width, int height)
{
    const rend::GLTexture* current = currentTexture(texture);
    if (current != nullptr && current->getDescription().width == width && current->getDescription().height == height)
        return;
    // The old texture is let go before the new one is made. If creation fails the pointer stays
    // null, and renderPreview then skips the depth clear and the glass passes.
    texture.reset();
    if (width <= 0 || height <= 0)
        return;
    auto made = std::make_unique<TextureResource>();
    if (made->createSystem(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                           SystemTextureKind::Depth, rend::R24G8, 1))
        texture = std::move(made);
}

void CanvasHandler::onCanvasUpdate(MyGUI::Canvas* canvas, MyGUI::Canvas::Event event)
{
    // Queued saves also wait through an event with neither flag set.
    if (!event.textureChanged && !event.requested)
        return;
    // An event from a canvas other than the attached one draws no preview, but the saves below are
    // still served.
    if (m_pCanvas != nullptr && canvas == m_pCanvas) {
        MyGUI::ITexture* texture = m_pCanvas->getTexture();
        MyGUI::IRenderTarget* target = texture != nullptr ? texture->getRenderTarget() : nullptr;
        // An empty widget shows nothing; its texture is not drawn and gets no depth textures.
        if (target != nullptr && m_pCanvas->getWidth() > 0 && m_pCanvas->getHeight() > 0) {
            // Depth takes the size of the texture it is used with, while the projection takes the
            // widget's size, so the picture has the proportions of the area on show.
            fitDepthTexture(m_depthTexture, texture->getWidth(), texture->getHeight());
            fitDepthTexture(m_depthCopy, texture->getWidth(), texture->getHeight());
            renderPreview(target, m_pCanvas->getWidth(), m_pCanvas->getHeight(), m_depthTexture.get(),
                          m_depthCopy.get(), m_bDrawBackground);
        }
    }
    while (!m_saveRequests.empty()) {
        const SaveRequest request = m_saveRequests.pop();
        const bool saved = serveSave(request);
        // A failed save is reported as well, with saved false, so an owner waiting for the id gets
        // an answer.
        m_finishedRequests.push({request.id, saved});
    }
}

bool CanvasHandler::serveSave(const SaveRequest& request)
{
    MyGUI::RenderManager* render = MyGUI::RenderManager::getInstancePtr();
    MyGUI::ITexture* texture = render != nullptr ? render->getTexture(request.path) : nullptr;
    rend::GLTexture* pixels = deviceTexture(texture);
    MyGUI::IRenderTarget* target = texture != nullptr ? texture->getRenderTarget() : nullptr;
    bool saved = false;
    if (target != nullptr && pixels != nullptr) {
        // Each save has depth textures of its own, since its size is independent of the canvas;
        // they are released at the end of this block.
        std::unique_ptr<TextureResource> depth;
        std::unique_ptr<TextureResource> depthCopy;
        fitDepthTexture(depth, texture->getWidth(), texture->getHeight());
        fitDepthTexture(depthCopy, texture->getWidth(), texture->getHeight());
        renderPreview(target, texture->getWidth(), texture->getHeight(), depth.get(), depthCopy.get(),
                      request.drawBackground);
        saved = TextureUtil::saveTextureToFile(*pixels, request.path);
    } else {
        LOG_ERROR("Preview picture '", request.path, "' lost its texture before it was drawn");
    }
    // Done after the file is written, because the pixels are read from this texture. It also runs
    // on failure, so the path is free for a new request.
    if (texture != nullptr)
        render->destroyTexture(texture);
    return saved;
}

void CanvasHandler::renderPreview(MyGUI::IRenderTarget* target, int width, int height, TextureResource* depth,
                                  TextureResource* depthCopy, bool drawBackground)
{
    // An empty widget has no aspect to project with and nothing to show.
    if (target == nullptr || width <= 0 || height <= 0)
        return;
    rend::GLDevice* device = rend::GLDevice::getCurrent();
    rend::RendererI* renderer = m_services.renderer;
    // The far plane is passed ahead of the near one, in keeping with the reversed depth that is
    // cleared to 0 below.
    const glm::mat4 projection = rend::makePerspectiveMatrix(kFarPlane, kNearPlane, m_fFieldOfView,
                                                             static_cast<float>(width), static_cast<float>(height));
    rend::GLTexture* depthTexture = depth != nullptr ? depth->getCurrentTexture() : nullptr;
    rend::GLTexture* copyTexture = depthCopy != nullptr ? depthCopy->getCurrentTexture() : nullptr;

    // The early return for a missing target or empty size lies before this call and none follows
    // it, so begin is matched by end.
    target->begin();
    if (depthTexture != nullptr && device != nullptr) {
        // Reversed depth: 0 is the far value.
        device->clearDepthStencilView(depthTexture->m_depthStencilViews[0], rend::CLEAR_DEPTH | rend::CLEAR_STENCIL,
                                      0.0f, 0);
        depthTexture->bindAsDepthTarget();
    }
    // Drawn ahead of the renderables, so they appear in front of it.
    if (drawBackground && m_background && renderer != nullptr) {
        TextureResource* background = m_background.get();
        renderer->setTextures(&background, 1, kPixelStage, 0);
        rend::drawFullscreenPass(m_quad, 1, 0, 0);
        renderer->clearShaderResources(1, kPixelStage, 0);
    }
    rend::RenderableProcessor* processor = m_services.processor;
    if (processor != nullptr) {
        // The owner's extra defines apply to these passes only; the glass passes below get none.
        processor->render(m_camera, projection, kPreviewPasses, m_extraDefines);
        if (depthTexture != nullptr && copyTexture != nullptr && device != nullptr) {
            // The copy is taken after the preview passes and before the glass depth pass, so it
            // holds the scene's depth without the glass. Moving it later would mix the glass's own
            // depth into it.
            device->copyResource(*copyTexture, *depthTexture);
            processor->render(m_camera, projection, kGlassDepthPass, {});
            // The depth target is bound again before each of the next two passes, so they do not
            // depend on what the previous pass left bound.
            depthTexture->bindAsDepthTarget();
            processor->render(m_camera, projection, kGlassColourPass, {});
            depthTexture->bindAsDepthTarget();
            // Bound only around the final glass pass and cleared right after it, so slot 5 does
            // not carry the texture into later draws. Without a glass texture the pass still runs.
            if (m_services.glassColour != nullptr && renderer != nullptr)
                renderer->setTextures(&m_services.glassColour, 1, kPixelStage, kGlassColourSlot);
            processor->render(m_camera, projection, kGlassFinalPass, {});
            if (m_services.glassColour != nullptr && renderer != nullptr)
                renderer->clearShaderResources(1, kPixelStage, kGlassColourSlot);
        }
    }
    target->end();
}
