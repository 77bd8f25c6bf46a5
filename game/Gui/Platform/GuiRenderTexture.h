/*
 * Keeps the framebuffer, the target's size and the GL state saved between begin() and end(), with
 * the info for the GUI library worked out once in the constructor.
 */
#pragma once
// Draws GUI layers into a texture through a framebuffer object of its own.
#include <cstdint>

#include <MyGUI_IRenderTarget.h>

class GuiRenderManager;

class GuiRenderTexture : public MyGUI::IRenderTarget {
public:
    GuiRenderTexture(GuiRenderManager& renderManager, std::uint32_t texture, int width, int height);
    ~GuiRenderTexture() override;

    void begin() override;
    void end() override;
    void doRender(MyGUI::IVertexBuffer* buffer, MyGUI::ITexture* texture, std::size_t count) override;
    const MyGUI::RenderTargetInfo& getInfo() const override { return m_info; }

    bool isComplete() const { return m_bComplete; }

private:
    GuiRenderManager& m_renderManager;
    std::uint32_t m_uFramebuffer = 0;
    int m_iWidth = 0;
    int m_iHeight = 0;
    // Written by begin() and read back by end(); it has no meaning outside that pair.
    int m_savedFramebuffer = 0;
    int m_savedViewport[4] = {0, 0, 0, 0};
    bool m_bComplete = false;
    MyGUI::RenderTargetInfo m_info;
};
