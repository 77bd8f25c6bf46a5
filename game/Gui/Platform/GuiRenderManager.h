#pragma once
// The GUI library's render manager over OpenGL 4.5: textures, vertex buffers, shaders, and the
// drawing of all layers into a framebuffer once per frame.
//
// The GUI library hands over vertices already in normalised device coordinates (its render
// target info gives it the pixel scale), so the default shader only passes them through; a
// texture-backed target flips y so that its texture reads top-down like any image.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <MyGUI_RenderManager.h>
#include <MyGUI_RenderTargetInfo.h>

class GuiImageLoader;
class GuiTexture;
class GuiVertexBuffer;

class GuiRenderManager : public MyGUI::RenderManager, public MyGUI::IRenderTarget {
public:
    explicit GuiRenderManager(GuiImageLoader& imageLoader);
    ~GuiRenderManager() override;

    static GuiRenderManager& getInstance();
    static GuiRenderManager* getInstancePtr();

    // Needs a current OpenGL 4.5 context. False (logged) when the default shader does not build.
    bool initialise();
    void shutdown();
    bool isInitialised() const { return m_bInitialised; }

    // Advances the GUI's time and draws every layer into the framebuffer (0 for the window),
    // over what is already there. The GL state it changes is put back afterwards.
    void drawOneFrame(std::uint32_t framebuffer = 0);

    MyGUI::IVertexBuffer* createVertexBuffer() override;
    void destroyVertexBuffer(MyGUI::IVertexBuffer* buffer) override;
    MyGUI::ITexture* createTexture(const std::string& name) override;
    void destroyTexture(MyGUI::ITexture* texture) override;
    MyGUI::ITexture* getTexture(const std::string& name) override;
    const MyGUI::IntSize& getViewSize() const override { return m_viewSize; }
    MyGUI::VertexColourType getVertexFormat() const override { return MyGUI::VertexColourType::ColourABGR; }
    bool isFormatSupported(MyGUI::PixelFormat format, MyGUI::TextureUsage usage) override;
    void setViewSize(int width, int height) override;
    // Vertex and fragment programs are GLSL 4.50 files found through the data manager. A shader
    // that does not build is logged and textures that ask for it use the default one.
    void registerShader(const std::string& shaderName, const std::string& vertexProgramFile,
                        const std::string& fragmentProgramFile) override;

    void begin() override;
    void end() override;
    void doRender(MyGUI::IVertexBuffer* buffer, MyGUI::ITexture* texture, std::size_t count) override;
    const MyGUI::RenderTargetInfo& getInfo() const override { return m_info; }

    // Used by the textures and the texture-backed targets.
    GuiImageLoader& getImageLoader() { return m_imageLoader; }
    // 0 when no such shader is registered.
    std::uint32_t getShaderProgram(const std::string& shaderName) const;
    // Sets the GL state every GUI pass draws with; saveState/restoreState bracket a whole frame.
    void beginPass(bool flipY);
    void drawBuffer(MyGUI::IVertexBuffer* buffer, MyGUI::ITexture* texture, std::size_t count);

private:
    struct SavedState;

    std::uint32_t buildProgram(const std::string& vertexSource, const std::string& fragmentSource,
                               const std::string& name);

    GuiImageLoader& m_imageLoader;
    std::map<std::string, std::unique_ptr<GuiTexture>> m_textures;
    std::map<std::string, std::uint32_t> m_shaders;
    MyGUI::IntSize m_viewSize;
    MyGUI::RenderTargetInfo m_info;
    std::uint32_t m_uDefaultProgram = 0;
    std::uint32_t m_uWhiteTexture = 0;
    std::uint32_t m_uSampler = 0;
    std::uint32_t m_uFramebuffer = 0;
    std::uint32_t m_uCurrentProgram = 0;
    bool m_bFlipY = false;
    bool m_bUpdate = true;
    bool m_bInitialised = false;
    std::unique_ptr<SavedState> m_savedState;
    std::chrono::steady_clock::time_point m_lastFrame;
    bool m_bFirstFrame = true;
};
