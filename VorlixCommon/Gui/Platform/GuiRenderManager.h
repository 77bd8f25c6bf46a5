#pragma once
// The GUI library's render manager over the renderer's device: textures, vertex buffers, the GUI
// shader, and the drawing of all layers into the device's back buffer once per frame. The device
// owns every piece of GL state; the GUI only asks it for blending, targets and draws.
//
// The GUI library hands over vertices already in normalised device coordinates (its render
// target info gives it the pixel scale). The device's clip space puts the top of clip space in
// row 0 of any target, so GUI textures drawn into read top-down like any image.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <MyGUI_RenderManager.h>
#include <MyGUI_RenderTargetInfo.h>

class GuiImageLoader;
class GuiTexture;
class ShaderResource;
namespace rend {
class GLDevice;
class GLLayout;
class GLShader;
class GLTexture;
}  // namespace rend

class GuiRenderManager : public MyGUI::RenderManager, public MyGUI::IRenderTarget {
public:
    explicit GuiRenderManager(GuiImageLoader& imageLoader);
    ~GuiRenderManager() override;

    static GuiRenderManager& getInstance();
    static GuiRenderManager* getInstancePtr();

    // Needs the renderer's device started. False (logged) when there is none or the GUI shader
    // does not build.
    bool initialise();
    void shutdown();
    bool isInitialised() const { return m_bInitialised; }

    // Advances the GUI's time and draws every layer into the device's back buffer, over what
    // is already there.
    void drawOneFrame();

    MyGUI::IVertexBuffer* createVertexBuffer() override;
    void destroyVertexBuffer(MyGUI::IVertexBuffer* buffer) override;
    MyGUI::ITexture* createTexture(const std::string& name) override;
    void destroyTexture(MyGUI::ITexture* texture) override;
    MyGUI::ITexture* getTexture(const std::string& name) override;
    const MyGUI::IntSize& getViewSize() const override { return m_viewSize; }
    MyGUI::VertexColourType getVertexFormat() const override { return MyGUI::VertexColourType::ColourABGR; }
    bool isFormatSupported(MyGUI::PixelFormat format, MyGUI::TextureUsage usage) override;
    void setViewSize(int width, int height) override;
    // A GUI shader is one GLSL file of the shader folder's form with the entries mainVS and
    // mainPS; both program names must name that file. One that does not build is logged, and
    // textures that ask for it use the default one.
    void registerShader(const std::string& shaderName, const std::string& vertexProgramFile,
                        const std::string& fragmentProgramFile) override;

    void begin() override;
    void end() override;
    void doRender(MyGUI::IVertexBuffer* buffer, MyGUI::ITexture* texture, std::size_t count) override;
    const MyGUI::RenderTargetInfo& getInfo() const override { return m_info; }

    // What a target of that size in pixels tells the GUI: no depth, no texel shift, its pixel
    // scale. The widget offsets the GUI sets on it while it draws are left as they are.
    static void fillTargetInfo(MyGUI::RenderTargetInfo& info, int width, int height);

    // Used by the textures and the texture-backed targets.
    GuiImageLoader& getImageLoader() { return m_imageLoader; }
    rend::GLDevice* getDevice() const;
    // Null when no such shader is registered.
    rend::GLShader* getShader(const std::string& shaderName) const;
    // Sets the device state every GUI pass draws with.
    void beginPass();
    void drawBuffer(MyGUI::IVertexBuffer* buffer, MyGUI::ITexture* texture, std::size_t count);

private:
    // Registers and builds the file's permutation; null (logged) when it does not build.
    rend::GLShader* buildShader(const std::string& name, const std::string& file);

    GuiImageLoader& m_imageLoader;
    std::map<std::string, std::unique_ptr<GuiTexture>> m_textures;
    std::map<std::string, std::unique_ptr<ShaderResource>> m_shaderResources;
    std::map<std::string, rend::GLShader*> m_shaders;
    rend::GLShader* m_pDefaultShader = nullptr;
    std::unique_ptr<rend::GLLayout> m_layout;
    std::unique_ptr<rend::GLTexture> m_whiteTexture;
    MyGUI::IntSize m_viewSize;
    MyGUI::RenderTargetInfo m_info;
    bool m_bUpdate = true;
    bool m_bInitialised = false;
    std::chrono::steady_clock::time_point m_lastFrame;
    bool m_bFirstFrame = true;
};
