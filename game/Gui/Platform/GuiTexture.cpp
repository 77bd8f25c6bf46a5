/*
 * Backs a GUI texture with an immutable GL texture and moves pixels between it and the CPU.
 * createManual() and loadFromFile() both go through createStorage(), which fixes the size, the
 * bytes per pixel and the upload format that upload(), download() and lock() later rely on. A lock
 * hands out a CPU buffer, and the GL texture changes only when unlock() uploads it. The render
 * target, if there is one, refers to the current GL texture and is dropped together with it.
 */
#include "game/Gui/Platform/GuiTexture.h"

#include <epoxy/gl.h>

#include <cstring>

#include <MyGUI_DataManager.h>

#include "VorlixCommon/Framework/Console.h"
#include "game/Gui/Platform/GuiImageLoader.h"
#include "game/Gui/Platform/GuiRenderManager.h"
#include "game/Gui/Platform/GuiRenderTexture.h"

GuiTexture::GuiTexture(const std::string& name, GuiRenderManager& renderManager)
    : m_name(name), m_renderManager(renderManager)
{
}

GuiTexture::~GuiTexture() { destroy(); }

void GuiTexture::destroy()
{
    // The render target goes first, because its framebuffer has this texture attached.
    m_renderTarget.reset();
    if (m_uTexture != 0) glDeleteTextures(1, &m_uTexture);
    m_uTexture = 0;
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
    GLenum internalFormat = 0;
    GLenum uploadFormat = 0;
    std::size_t bytes = 0;
    // Maps what a shader samples onto the stored channels. The one and two channel formats spread
    // red over all three colours, so an L8 texel of 128 reads as grey (128, 128, 128) with full
    // alpha.
    GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    if (format == MyGUI::PixelFormat::L8) {
        internalFormat = GL_R8;
        uploadFormat = GL_RED;
        bytes = 1;
        swizzle[1] = GL_RED;
        swizzle[2] = GL_RED;
        swizzle[3] = GL_ONE;
    } else if (format == MyGUI::PixelFormat::L8A8) {
        // Luminance in the first byte, alpha in the second.
        internalFormat = GL_RG8;
        uploadFormat = GL_RG;
        bytes = 2;
        swizzle[1] = GL_RED;
        swizzle[2] = GL_RED;
        swizzle[3] = GL_GREEN;
    } else if (format == MyGUI::PixelFormat::R8G8B8) {
        internalFormat = GL_RGB8;
        // Three and four byte pixels lie in memory with blue first, which is also the order of the
        // loader's image data.
        uploadFormat = GL_BGR;
        bytes = 3;
    } else if (format == MyGUI::PixelFormat::R8G8B8A8) {
        internalFormat = GL_RGBA8;
        uploadFormat = GL_BGRA;
        bytes = 4;
    }
    // An unknown format leaves bytes at 0 and is refused here. The check stands before destroy(),
    // so a refused request leaves the existing texture and its render target as they were.
    if (bytes == 0 || width <= 0 || height <= 0 || width > GuiImageLoader::kMaxSide || height > GuiImageLoader::kMaxSide) {
        LOG_ERROR("GUI texture '", m_name, "': cannot make ", width, " x ", height, " of format ", format.getValue());
        return false;
    }
    destroy();
    glCreateTextures(GL_TEXTURE_2D, 1, &m_uTexture);
    // Immutable storage cannot be resized, so a new size or format needs the new texture object
    // created above.
    glTextureStorage2D(m_uTexture, 1, internalFormat, width, height);
    glTextureParameteriv(m_uTexture, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    m_iWidth = width;
    m_iHeight = height;
    m_uBytesPerPixel = bytes;
    m_uUploadFormat = uploadFormat;
    m_format = format;
    m_usage = usage;
    return true;
}

void GuiTexture::createManual(int width, int height, MyGUI::TextureUsage usage, MyGUI::PixelFormat format)
{
    // After a success the old render target is already gone, so without the RenderTarget usage
    // getRenderTarget() returns null.
    if (!createStorage(width, height, usage, format)) return;
    if (usage.isValue(MyGUI::TextureUsage::RenderTarget)) {
        m_renderTarget = std::make_unique<GuiRenderTexture>(m_renderManager, m_uTexture, width, height);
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
    // The loader delivers four bytes per pixel whatever the file holds, so the format is fixed and
    // upload() can take the data as it is.
    if (!createStorage(image.width, image.height, MyGUI::TextureUsage::Static | MyGUI::TextureUsage::Write,
                       MyGUI::PixelFormat::R8G8B8A8)) {
        return;
    }
    upload(image.bgra.data());
}

void GuiTexture::saveToFile(const std::string& fileName)
{
    if (m_uTexture == 0) return;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(m_iWidth) * m_iHeight * m_uBytesPerPixel);
    download(pixels.data());
    GuiImage image;
    image.width = m_iWidth;
    image.height = m_iHeight;
    image.bgra.resize(static_cast<std::size_t>(m_iWidth) * m_iHeight * 4);
    // Widens each pixel to the four bytes the image writer takes. A two byte pixel (200, 64)
    // becomes (200, 200, 200, 64); formats without alpha get 255.
    for (std::size_t i = 0, count = static_cast<std::size_t>(m_iWidth) * m_iHeight; i < count; ++i) {
        const std::uint8_t* source = pixels.data() + i * m_uBytesPerPixel;
        std::uint8_t* target = image.bgra.data() + i * 4;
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

void GuiTexture::setShader(const std::string& shaderName) { m_uProgram = m_renderManager.getShaderProgram(shaderName); }

void* GuiTexture::lock(MyGUI::TextureUsage access)
{
    // Null tells the caller that there is no texture yet or that a lock is still open; locks do
    // not nest.
    if (m_uTexture == 0 || m_bLocked) return nullptr;
    // Without Read access the buffer holds zeros or the bytes of an earlier lock, not the
    // texture's pixels. Since unlock() uploads the whole image, a writer must fill all of it.
    m_lockBuffer.resize(static_cast<std::size_t>(m_iWidth) * m_iHeight * m_uBytesPerPixel);
    if (access.isValue(MyGUI::TextureUsage::Read)) download(m_lockBuffer.data());
    m_bLocked = true;
    // Anything but a pure read counts as a write, including an access with neither flag. Changes
    // made under a read-only lock are not uploaded.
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

void GuiTexture::upload(const std::uint8_t* pixels)
{
    // Rows are tightly packed. Five pixels of three bytes make 15 bytes, but with GL's default
    // alignment of 4 it would step 16 per row and skew the image.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTextureSubImage2D(m_uTexture, 0, 0, 0, m_iWidth, m_iHeight, m_uUploadFormat, GL_UNSIGNED_BYTE, pixels);
    // Back to GL's default, since this state is shared by all uploads in the context.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void GuiTexture::download(std::uint8_t* pixels)
{
    // The size passed to GL bounds the write, so the caller's buffer must hold at least this many
    // bytes.
    std::size_t bytes = static_cast<std::size_t>(m_iWidth) * m_iHeight * m_uBytesPerPixel;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTextureImage(m_uTexture, 0, m_uUploadFormat, GL_UNSIGNED_BYTE, static_cast<GLsizei>(bytes), pixels);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
}
