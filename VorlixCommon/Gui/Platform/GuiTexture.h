#pragma once
// A GUI texture as a device texture. Pixels pass through lock/unlock as the GUI library writes
// them: L8, L8A8, R8G8B8 (bytes B, G, R) or R8G8B8A8 (bytes B, G, R, A), rows top-down. The
// device keeps every format as RGBA8; the conversion happens on upload and read-back.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <MyGUI_ITexture.h>

#include "VorlixCommon/renderer/GuiDeviceTexture.h"

class GuiRenderManager;
class GuiRenderTexture;
namespace rend {
class GLShader;
class GLTexture;
}  // namespace rend

class GuiTexture : public MyGUI::ITexture, public rend::GuiDeviceTexture {
public:
    GuiTexture(const std::string& name, GuiRenderManager& renderManager);
    ~GuiTexture() override;

    const std::string& getName() const override { return m_name; }
    void createManual(int width, int height, MyGUI::TextureUsage usage, MyGUI::PixelFormat format) override;
    // Through the data manager's locations and the platform's image loader. A missing or
    // unreadable file is logged and leaves the texture empty (drawn as plain white).
    void loadFromFile(const std::string& fileName) override;
    void saveToFile(const std::string& fileName) override;
    void setShader(const std::string& shaderName) override;
    void destroy() override;

    void* lock(MyGUI::TextureUsage access) override;
    void unlock() override;
    bool isLocked() const override { return m_bLocked; }

    int getWidth() const override { return m_iWidth; }
    int getHeight() const override { return m_iHeight; }
    MyGUI::PixelFormat getFormat() const override { return m_format; }
    MyGUI::TextureUsage getUsage() const override { return m_usage; }
    std::size_t getNumElemBytes() const override { return m_uBytesPerPixel; }
    MyGUI::IRenderTarget* getRenderTarget() override;

    rend::GLTexture* getTexture() const { return m_texture.get(); }
    rend::GLTexture* getDeviceTexture() const override { return m_texture.get(); }
    // The shader this texture is drawn with; null for the default one.
    rend::GLShader* getShader() const { return m_pShader; }

private:
    // False (nothing created) for an unknown format or a size out of range.
    bool createStorage(int width, int height, MyGUI::TextureUsage usage, MyGUI::PixelFormat format);
    void upload(const std::uint8_t* pixels);
    void download(std::uint8_t* pixels);

    std::string m_name;
    GuiRenderManager& m_renderManager;
    std::unique_ptr<rend::GLTexture> m_texture;
    rend::GLShader* m_pShader = nullptr;
    int m_iWidth = 0;
    int m_iHeight = 0;
    std::size_t m_uBytesPerPixel = 0;
    MyGUI::PixelFormat m_format;
    MyGUI::TextureUsage m_usage;
    std::vector<std::uint8_t> m_lockBuffer;
    bool m_bLocked = false;
    bool m_bLockedForWrite = false;
    std::unique_ptr<GuiRenderTexture> m_renderTarget;
};
