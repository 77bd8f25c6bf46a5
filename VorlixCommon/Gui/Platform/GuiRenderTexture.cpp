/*
 * Redirects GUI drawing into a texture. begin() binds and clears the view, doRender() passes draws
 * to the render manager, and end() returns to the back buffer with the manager's view size, so the
 * calls must come in that order.
 */
#include "VorlixCommon/Gui/Platform/GuiRenderTexture.h"

#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/Gui/Platform/GuiRenderManager.h"

GuiRenderTexture::GuiRenderTexture(GuiRenderManager& renderManager, rend::GLTexture& texture, int width, int height)
    : m_renderManager(renderManager), m_iWidth(width), m_iHeight(height)
{
    m_view.create(&texture);
    GuiRenderManager::fillTargetInfo(m_info, width, height);
}

void GuiRenderTexture::begin()
{
    rend::GLDevice* device = m_renderManager.getDevice();
    if (device == nullptr || !isComplete()) return;
    rend::GLRendertarget* views[] = {&m_view};
    device->setRenderTargets(views, 1, nullptr);
    device->setViewport(0.0f, 0.0f, static_cast<float>(m_iWidth), static_cast<float>(m_iHeight));
    // Zero alpha keeps the parts that no widget covers transparent.
    const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    device->clearRenderTargetView(&m_view, clear);
    m_renderManager.beginPass();
}

void GuiRenderTexture::end()
{
    rend::GLDevice* device = m_renderManager.getDevice();
    if (device == nullptr) return;
    device->bindBackBuffer();
    const MyGUI::IntSize& view = m_renderManager.getViewSize();
    device->setViewport(0.0f, 0.0f, static_cast<float>(view.width), static_cast<float>(view.height));
}

void GuiRenderTexture::doRender(MyGUI::IVertexBuffer* buffer, MyGUI::ITexture* texture, std::size_t count)
{
    // Without a view begin() binds nothing, and a draw would land in whichever target is current.
    if (isComplete()) m_renderManager.drawBuffer(buffer, texture, count);
}
