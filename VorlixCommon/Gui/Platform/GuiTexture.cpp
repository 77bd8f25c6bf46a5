/*
 * Keeps one named GUI texture on the device and translates between the library's pixel formats and
 * the RGBA8 storage used for all of them. Pixels arrive from an image file or through lock() and
 * unlock(), and reach the device in upload(); download() makes the opposite trip for reading locks
 * and for saving. createStorage() fixes the size and bytes per pixel that all these copies
 * calculate with. A texture made as a render target also gets a GuiRenderTexture to draw through.
 */
#include "VorlixCommon/Gui/Platform/GuiTexture.h"

#include <cstring>

#include <MyGUI_DataManager.h>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/renderer/GLTexture.h"
#include "VorlixCommon/Gui/Platform/GuiImageLoader.h"
#include "VorlixCommon/Gui/Platform/GuiRenderManager.h"
#include "VorlixCommon/Gui/Platform/GuiRenderTexture.h"

GuiTexture::GuiTexture(const std::string& name, GuiRenderManager& renderManager)
    : m_name(name), m_renderManager(renderManager)
{
}

GuiTexture::~GuiTexture() { destroy(); }

void GuiTexture::destroy()
{
    // The render target was built over the texture, so it goes first. The name and the chosen
    // shader survive, and the object can be given new storage.
    m_renderTarget.reset();
    m_texture.reset();
    m_iWidth = 0;
    m_iHeight = 0;
    m_uBytesPerPixel = 0;
    m_lockBuffer.clear();
    m_lockBuffer.shrink_to_fit();
    m_bLocked = false;
    m_bLockedForWrite = false;
}

bool GuiTexture::createStorage(int width, int height, MyGUI::TextureUsage usage, MyGUI::PixelFormat format)
{
    std::size_t bytes = 0;
    if (format == MyGUI::PixelFormat::L8) bytes = 1;
    else if (format == MyGUI::PixelFormat::L8A8) bytes = 2;
    else if (format == MyGUI::PixelFormat::R8G8B8) bytes = 3;
    else if (format == MyGUI::PixelFormat::R8G8B8A8) bytes = 4;
    // Zero bytes marks an unknown format. A request refused here leaves the existing storage
    // untouched, because destroy() runs only afterwards.
    if (bytes == 0 || width <= 0 || height <= 0 || width > GuiImageLoader::kMaxSide || height > GuiImageLoader::kMaxSide) {
        LOG_ERROR("GUI texture '", m_name, "': cannot make ", width, " x ", height, " of format ", format.getValue());
        return false;
    }
    destroy();
    rend::TextureDescription description;
    description.format = rend::RGBA8;
    // The usage chosen here decides later whether upload() may write pixels: render targets are
    // drawn into instead.
    description.usage = usage.isValue(MyGUI::TextureUsage::RenderTarget) ? rend::RENDERTARGET_TEXTURE : rend::DEFAULT_TEXTURE;
    description.width = static_cast<std::uint16_t>(width);
    description.height = static_cast<std::uint16_t>(height);
    auto texture = std::make_unique<rend::GLTexture>();
    texture->m_name = m_name;
    if (width > 0xFFFF || height > 0xFFFF || !texture->create(description)) return false;
    // The members change only after the device texture exists, so a non-null m_texture implies a
    // valid size and pixel size.
    m_texture = std::move(texture);
    m_iWidth = width;
    m_iHeight = height;
    m_uBytesPerPixel = bytes;
    m_format = format;
    m_usage = usage;
    return true;
}

void GuiTexture::createManual(int width, int height, MyGUI::TextureUsage usage, MyGUI::PixelFormat format)
{
    if (!createStorage(width, height, usage, format)) return;
    if (usage.isValue(MyGUI::TextureUsage::RenderTarget)) {
        m_renderTarget = std::make_unique<GuiRenderTexture>(m_renderManager, *m_texture, width, height);
    }
}

void GuiTexture::loadFromFile(const std::string& fileName)
{
    MyGUI::DataManager* data = MyGUI::DataManager::getInstancePtr();
    std::string path = data != nullptr ? data->getDataPath(fileName) : std::string();
    if (path.empty()) {
        LOG_ERROR("GUI texture '", m_name, "': file '", fileName, "' not found");
        return;
    }
    GuiImage image;
    std::string error;
    if (!m_renderManager.getImageLoader().loadImage(path, image, &error)) {
        LOG_ERROR("GUI texture '", m_name, "': ", error);
        return;
    }
    // GuiImage has 4 bytes per pixel, and R8G8B8A8 makes upload() step through it by the same
    // amount.
    if (!createStorage(image.width, image.height, MyGUI::TextureUsage::Static | MyGUI::TextureUsage::Write,
                       MyGUI::PixelFormat::R8G8B8A8)) {
        return;
    }
    upload(image.bgra.data());
}

// Reads the pixels back in the texture's own format, then widens them to the 4 bytes GuiImage
// needs. The file name is used as given, without the data manager's lookup that loadFromFile()
// does.
void GuiTexture::saveToFile(const std::string& fileName)
{
    if (!m_texture) return;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(m_iWidth) * m_iHeight * m_uBytesPerPixel);
    download(pixels.data());
    GuiImage image;
    image.width = m_iWidth;
    image.height = m_iHeight;
    image.bgra.resize(static_cast<std::size_t>(m_iWidth) * m_iHeight * 4);
    for (std::size_t i = 0, count = static_cast<std::size_t>(m_iWidth) * m_iHeight; i < count; ++i) {
        const std::uint8_t* source = pixels.data() + i * m_uBytesPerPixel;
        std::uint8_t* target = image.bgra.data() + i * 4;
        // download() already delivers blue first, so no channels are swapped here. A two-byte
        // pixel 200, 128 becomes 200, 200, 200, 128; formats without alpha get 255.
        switch (m_uBytesPerPixel) {
        case 1: target[0] = target[1] = target[2] = source[0]; target[3] = 255; break;
        case 2: target[0] = target[1] = target[2] = source[0]; target[3] = source[1]; break;
        case 3: std::memcpy(target, source, 3); target[3] = 255; break;
        default: std::memcpy(target, source, 4); break;
        }
    }
    std::string error;
    if (!m_renderManager.getImageLoader().saveImage(fileName, image, &error)) {
        LOG_ERROR("GUI texture '", m_name, "': ", error);
    }
}

// Looked up once, at this call, so the shader has to be registered before. An unknown name stores
// null, which drawBuffer() treats as the default shader.
void GuiTexture::setShader(const std::string& shaderName) { m_pShader = m_renderManager.getShader(shaderName); }

// Hands out a copy in system memory, not the device's storage; written pixels reach the device in
// unlock(). Returns null without storage or while a lock is still open.
void* GuiTexture::lock(MyGUI::TextureUsage access)
{
    if (!m_texture || m_bLocked) return nullptr;
    // Tightly packed rows: 100 x 50 pixels of three bytes take 15000 bytes. Without Read the
    // buffer does not hold the current picture, so a writer has to fill all of it, as unlock()
    // sends the whole buffer.
    m_lockBuffer.resize(static_cast<std::size_t>(m_iWidth) * m_iHeight * m_uBytesPerPixel);
    if (access.isValue(MyGUI::TextureUsage::Read)) download(m_lockBuffer.data());
    m_bLocked = true;
    // An access that names neither Read nor Write counts as writing. Only a pure read skips the
    // upload.
    m_bLockedForWrite = access.isValue(MyGUI::TextureUsage::Write) || !access.isValue(MyGUI::TextureUsage::Read);
    return m_lockBuffer.data();
}

void GuiTexture::unlock()
{
    if (!m_bLocked) return;
    if (m_bLockedForWrite) upload(m_lockBuffer.data());
    m_bLocked = false;
    m_bLockedForWrite = false;
    // Dynamic textures are locked again and again; keep their buffer.
    if (!m_usage.isValue(MyGUI::TextureUsage::Dynamic) && !m_usage.isValue(MyGUI::TextureUsage::Stream)) {
        m_lockBuffer.clear();
        m_lockBuffer.shrink_to_fit();
    }
}

MyGUI::IRenderTarget* GuiTexture::getRenderTarget() { return m_renderTarget.get(); }

// The GUI's pixels in the device's RGBA8: luminance spreads over red, green and blue; the
// library's colour bytes come blue first.
void GuiTexture::upload(const std::uint8_t* pixels)
{
    const std::size_t count = static_cast<std::size_t>(m_iWidth) * m_iHeight;
    std::vector<std::uint8_t> rgba(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        // The source step follows the GUI's format, the target step is fixed at 4. A three-byte
        // pixel 10, 20, 30 (blue, green, red) becomes 30, 20, 10, 255.
        const std::uint8_t* source = pixels + i * m_uBytesPerPixel;
        std::uint8_t* target = rgba.data() + i * 4;
        switch (m_uBytesPerPixel) {
        case 1: target[0] = target[1] = target[2] = source[0]; target[3] = 255; break;
        case 2: target[0] = target[1] = target[2] = source[0]; target[3] = source[1]; break;
        case 3: target[0] = source[2]; target[1] = source[1]; target[2] = source[0]; target[3] = 255; break;
        default: target[0] = source[2]; target[1] = source[1]; target[2] = source[0]; target[3] = source[3]; break;
        }
    }
    if (m_texture->getDescription().usage == rend::DEFAULT_TEXTURE)
        m_texture->update(rgba.data(), static_cast<std::uint32_t>(m_iWidth) * 4, 0, 0);
    else
        LOG_ERROR("GUI texture '", m_name, "' is a render target and takes no pixels");
}

// The inverse of upload(). If the read-back fails or comes up short, the caller's buffer is left
// as it was.
void GuiTexture::download(std::uint8_t* pixels)
{
    std::vector<std::uint8_t> rgba;
    const std::size_t count = static_cast<std::size_t>(m_iWidth) * m_iHeight;
    if (!m_texture->readBack(0, 0, rgba) || rgba.size() < count * 4) return;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* source = rgba.data() + i * 4;
        std::uint8_t* target = pixels + i * m_uBytesPerPixel;
        switch (m_uBytesPerPixel) {
        // upload() wrote the luminance to red, green and blue alike, so red alone restores it; the
        // two-byte format takes its second byte from alpha.
        case 1: target[0] = source[0]; break;
        case 2: target[0] = source[0]; target[1] = source[3]; break;
        case 3: target[0] = source[2]; target[1] = source[1]; target[2] = source[0]; break;
        default: target[0] = source[2]; target[1] = source[1]; target[2] = source[0]; target[3] = source[3]; break;
        }
    }
}
