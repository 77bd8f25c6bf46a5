#pragma once
// Draws GUI layers into a texture: a render target of the device over the texture.
#include <MyGUI_IRenderTarget.h>

#include "VorlixCommon/renderer/GLTexture.h"

class GuiRenderManager;

class GuiRenderTexture : public MyGUI::IRenderTarget {
public:
    GuiRenderTexture(GuiRenderManager& renderManager, rend::GLTexture& texture, int width, int height);

    // Clears the texture and binds it; end() binds the back buffer again.
    void begin() override;
    void end() override;
    void doRender(MyGUI::IVertexBuffer* buffer, MyGUI::ITexture* texture, std::size_t count) override;
    const MyGUI::RenderTargetInfo& getInfo() const override { return m_info; }

    bool isComplete() const { return m_view.m_uRenderTargetView != 0; }

private:
    GuiRenderManager& m_renderManager;
    rend::GLRendertarget m_view;
    int m_iWidth = 0;
    int m_iHeight = 0;
    MyGUI::RenderTargetInfo m_info;
};
