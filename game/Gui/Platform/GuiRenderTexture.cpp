/*
 * Redirects GUI drawing into a texture for the span between begin() and end(). begin() saves the
 * current draw framebuffer and viewport in members and end() puts them back, so the two calls must
 * be paired and cannot be nested on one object. doRender() passes the batches drawn in between on
 * to the render manager.
 */
#include "game/Gui/Platform/GuiRenderTexture.h"

#include <epoxy/gl.h>

#include "VorlixCommon/Framework/Console.h"
#include "game/Gui/Platform/GuiRenderManager.h"

GuiRenderTexture::GuiRenderTexture(GuiRenderManager& renderManager, std::uint32_t texture, int width, int height)
    : m_renderManager(renderManager), m_iWidth(width), m_iHeight(height)
{
    glCreateFramebuffers(1, &m_uFramebuffer);
    glNamedFramebufferTexture(m_uFramebuffer, GL_COLOR_ATTACHMENT0, texture, 0);
    m_bComplete = glCheckNamedFramebufferStatus(m_uFramebuffer, GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!m_bComplete) LOG_ERROR("GUI render texture of ", width, " x ", height, " is not complete");

    m_info.maximumDepth = 0.0f;
    m_info.hOffset = 0.0f;
    m_info.vOffset = 0.0f;
    // Height over width: a 200 x 100 target gives 0.5 here and pixel scales of 0.005 and 0.01.
    m_info.aspectCoef = static_cast<float>(height) / static_cast<float>(width);
    m_info.pixScaleX = 1.0f / static_cast<float>(width);
    m_info.pixScaleY = 1.0f / static_cast<float>(height);
}

GuiRenderTexture::~GuiRenderTexture()
{
    // Only the framebuffer is deleted; the texture attached to it belongs to whoever passed it in.
    if (m_uFramebuffer != 0) glDeleteFramebuffers(1, &m_uFramebuffer);
}

void GuiRenderTexture::begin()
{
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_savedFramebuffer);
    glGetIntegerv(GL_VIEWPORT, m_savedViewport);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_uFramebuffer);
    glViewport(0, 0, m_iWidth, m_iHeight);
    const GLfloat clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Cleared to zero alpha, so places that no layer covers stay transparent.
    glClearNamedFramebufferfv(m_uFramebuffer, GL_COLOR, 0, clear);
    // Rows go into the texture top-down, as an image file's would.
    m_renderManager.beginPass(true);
}

void GuiRenderTexture::end()
{
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_savedFramebuffer));
    glViewport(m_savedViewport[0], m_savedViewport[1], m_savedViewport[2], m_savedViewport[3]);
    m_renderManager.beginPass(false);
}

void GuiRenderTexture::doRender(MyGUI::IVertexBuffer* buffer, MyGUI::ITexture* texture, std::size_t count)
{
    if (m_bComplete) m_renderManager.drawBuffer(buffer, texture, count);
}
