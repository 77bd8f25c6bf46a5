/*
 * Owns an off-screen frame target and copies it into the texture of a GUI canvas with one
 * full-screen draw. The constructor makes the target, attach hooks up the canvas, and from then on
 * a canvas request that passes the checks in requestUpdateCanvas ends in copyToTarget. Releasing
 * undoes the attachment and takes the target along with the canvas texture, so a handler is good
 * for a single attachment.
 */
#include "game/WorldBuilder/EditorCanvasHandler.h"

#include <MyGUI_ITexture.h>
#include <MyGUI_IRenderTarget.h>
#include <MyGUI_WidgetManager.h>

#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/renderer/FullscreenPass.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/GLFrameDevice.h"

namespace worldbuilder {
namespace {

// Bind and unbind in copyToTarget share this value, so the unbind clears the slot the bind filled.
constexpr std::uint32_t kCopyPixelStage = 2;

}  // namespace

EditorCanvasHandler::EditorCanvasHandler(std::int32_t width, std::int32_t height)
{
    // Registered with the engine's shaders at renderer start-up; none without a renderer.
    ShaderResource* shader = g_vorlixResourceManager != nullptr
                                 ? g_vorlixResourceManager->getShader(MaterialManager::engineShaderPath("post_copy"))
                                 : nullptr;
    m_copy = rend::createFullscreenPass({"mainVS", "mainPS", {}, shader});
    rend::GLDevice* device = rend::GLDevice::getCurrent();
    // The signs are tested before the casts, as -1 would turn into 4294967295 pixels.
    if (device != nullptr && device->isStarted() && width > 0 && height > 0)
        m_target = rend::GLFrameDevice::createFrameTarget(std::uint32_t(width), std::uint32_t(height));
}

EditorCanvasHandler::~EditorCanvasHandler() { release(); }

void EditorCanvasHandler::attach(MyGUI::Canvas* canvas)
{
    release();
    if (canvas == nullptr) return;
    m_canvas = canvas;
    m_canvas->createTexture(MyGUI::Canvas::TRM_PT_VIEW_ALL, MyGUI::TextureUsage::RenderTarget,
                            MyGUI::PixelFormat::R8G8B8A8);
    // Hooked up before updateTexture, so the update it asks for finds its handler.
    m_canvas->requestUpdateCanvas = MyGUI::newDelegate(this, &EditorCanvasHandler::requestUpdateCanvas);
    m_canvas->updateTexture();
}

bool EditorCanvasHandler::release()
{
    if (m_canvas == nullptr) return false;
    // A GUI that has shut down took its widgets with it.
    if (MyGUI::WidgetManager::getInstancePtr() != nullptr && m_canvas->getTexture() != nullptr) {
        // Cleared first, so that taking the texture down cannot bring a request back here.
        m_canvas->requestUpdateCanvas.clear();
        // The GUI texture owns its render target.
        m_canvas->destroyTexture();
        m_target.reset();
    }
    m_canvas = nullptr;
    return true;
}

void EditorCanvasHandler::requestUpdateCanvas(MyGUI::Canvas* canvas, MyGUI::Canvas::Event event)
{
    if (!event.textureChanged && !event.requested) return;
    if (canvas == nullptr || canvas != m_canvas || canvas->getTexture() == nullptr || !m_target) return;
    copyToTarget(m_target->texture.get(), canvas->getTexture()->getRenderTarget());
}

void EditorCanvasHandler::copyToTarget(rend::GLTexture* source, MyGUI::IRenderTarget* target)
{
    rend::GLDevice* device = rend::GLDevice::getCurrent();
    if (source == nullptr || target == nullptr || device == nullptr) return;
    target->begin();
    rend::GLResource* sources[] = {source};
    device->setShaderResources(sources, 1, kCopyPixelStage, 0);
    rend::drawFullscreenPass(m_copy, 1, 0, 0);
    // The target is drawn into again for the next frame and must not stay bound as an input
    // meanwhile.
    rend::GLResource* none[] = {nullptr};
    device->setShaderResources(none, 1, kCopyPixelStage, 0);
    target->end();
    ++m_copies;
}

}  // namespace worldbuilder
