/*
 * Creates GL textures with their shader and depth views, moves texels in and out of them, and
 * wraps a texture as a colour target. The stored description drives everything after creation: its
 * counts are normalised first, and uploads, reads and subresource numbers are then worked out from
 * them. All writes of texels go through one upload routine, whether they come from initial data,
 * an update or the system-memory copy behind map and unmap. A shader view is either the storage's
 * own GL name or a separate view object, and cleanup has to tell the two apart. A render target
 * copies GL names from its texture, so the texture must be created first.
 */
#include "VorlixCommon/renderer/GLTexture.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/renderer/GLDevice.h"

namespace rend {
namespace {

// Halves the size once per level and never goes below 1: a side of 20 is 2 at level 3 and 1 at
// level 5. Shifting a 32-bit value by 32 or more is undefined in C++, hence the test on level.
std::uint32_t levelSize(std::uint32_t size, std::uint32_t level)
{
    const std::uint32_t shifted = level < 32 ? size >> level : 0;
    return shifted < 1 ? 1 : shifted;
}

// Counts the levels down to 1 x 1, led by the longer side. For 256 x 64, the side 256 is halved 8
// times, which gives 9 levels.
std::uint32_t fullChainLength(std::uint32_t width, std::uint32_t height)
{
    std::uint32_t levels = 1;
    for (std::uint32_t side = std::max(width, height); side > 1; side /= 2)
        ++levels;
    return levels;
}

// Compares the whole value, not single bits, so usages combined with "or" match nothing here.
// Staging textures get no views.
bool hasViews(std::uint32_t usage)
{
    return usage == IMMUTABLE_TEXTURE || usage == DEFAULT_TEXTURE || usage == DYNAMIC_TEXTURE ||
        usage == RENDERTARGET_TEXTURE || usage == DEPTH_TEXTURE || usage == CUBE_TEXTURE;
}

}  // namespace

// The record of a level and slice sits at index level + slice x mipCount. With 4-byte texels
// packed tightly, a 4 x 4 texture of 3 levels has offsets 0, 64 and 80, and slice 1 starts at 84.
// A count of 0 gives no records, so create passes its normalised description.
std::vector<SubresourceData> computeSubresourceLayout(const TextureDescription& description)
{
    std::vector<SubresourceData> records;
    std::size_t offset = 0;
    for (std::uint32_t slice = 0; slice < description.arraySize; ++slice) {
        std::uint32_t width = description.width;
        std::uint32_t height = description.height;
        for (std::uint32_t level = 0; level < description.mipCount; ++level) {
            // Halving a side of 1 gives 0, which is raised back to 1 here for the next level of a
            // texture that is not square.
            width = std::max(width, 1u);
            height = std::max(height, 1u);
            const LevelPitch pitch = levelPitch(description.format, width, height);
            records.push_back({offset, pitch.rowPitch, pitch.slicePitch});
            offset += pitch.slicePitch;
            width /= 2;
            height /= 2;
        }
    }
    return records;
}

GLTexture::~GLTexture()
{
    // The view may be the storage itself under the same name; it is deleted separately only when
    // it is an object of its own.
    if (m_uShaderResourceView != 0 && m_uShaderResourceView != m_uTexture)
        glDeleteTextures(1, &m_uShaderResourceView);
    if (m_uTexture != 0)
        glDeleteTextures(1, &m_uTexture);
    if (m_uSecondaryTexture != 0)
        glDeleteTextures(1, &m_uSecondaryTexture);
}

std::uint32_t* GLTexture::getNative(NativeKind kind)
{
    switch (kind) {
    case NativeKind::Resource:
        return &m_uTexture;
    case NativeKind::SecondaryTexture:
        return &m_uSecondaryTexture;
    case NativeKind::DepthStencilViews:
        return &m_depthStencilViews[0].texture;
    case NativeKind::ShaderResourceView:
        return &m_uShaderResourceView;
    default:
        return nullptr;
    }
}

std::uint32_t* GLTexture::getResource()
{
    return m_description.kind == COLOR_TEXTURE_KIND || m_description.kind == DEPTH_TEXTURE_KIND ? &m_uTexture : nullptr;
}

// A depth texture takes the table's depth format and falls back to the colour format when there is
// none. A result of 0 means no usable format, and create refuses it.
std::uint32_t GLTexture::internalFormat() const
{
    const TextureFormatInfo& info = textureFormatInfo(m_description.format);
    return isDepth() && info.depthFormat != 0 ? info.depthFormat : info.colourFormat;
}

bool GLTexture::create(const TextureDescription& description)
{
    m_description = description;
    // A count of 0 asks for the full chain. It must be replaced before anything else runs, because
    // the upload loop below and update both divide by mipCount.
    if (m_description.mipCount == 0)
        m_description.mipCount = static_cast<std::uint16_t>(fullChainLength(description.width, description.height));
    if (m_description.arraySize == 0)
        m_description.arraySize = 1;
    const GLenum internal = internalFormat();
    if (internal == 0 || description.width == 0 || description.height == 0) {
        LOG_ERROR_CH(LogFlag::Resource, "Texture '", m_name, "' of format ", description.format, " and size ",
                     description.width, " x ", description.height, " cannot be made");
        return false;
    }
    // The view loop below writes one entry of m_depthStencilViews per slice, so more slices would
    // run past the array. Without arrayFlag only entry 0 is written, and no limit is needed.
    if (isDepth() && description.arrayFlag && m_description.arraySize > kMaxDepthViews) {
        LOG_ERROR_CH(LogFlag::Resource, "Depth texture '", m_name, "' has ", m_description.arraySize,
                     " slices; depth arrays hold at most ", kMaxDepthViews);
        return false;
    }
    const std::uint32_t layers = m_description.arraySize;
    const bool cube = description.usage == CUBE_TEXTURE;
    m_uTarget = layers > 1 || cube ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
    // Clears errors left by earlier GL calls, so that the check after the storage call reports
    // only this creation.
    while (glGetError() != GL_NO_ERROR) {
    }
    glCreateTextures(m_uTarget, 1, &m_uTexture);
    if (m_uTarget == GL_TEXTURE_2D)
        glTextureStorage2D(m_uTexture, m_description.mipCount, internal, description.width, description.height);
    else
        glTextureStorage3D(m_uTexture, m_description.mipCount, internal, description.width, description.height,
                           static_cast<GLsizei>(layers));
    // With the name back at 0, later calls to map, unmap, update and readBack return early instead
    // of touching a missing texture.
    if (REND_CHECK_GL("CreateTexture2D") != 0) {
        glDeleteTextures(1, &m_uTexture);
        m_uTexture = 0;
        return false;
    }
    // Levels count from 0: a chain of 9 levels has 8 as its last.
    glTextureParameteri(m_uTexture, GL_TEXTURE_MAX_LEVEL, m_description.mipCount - 1);

    // Initial data is used only for immutable and cube textures; for other usages it is ignored
    // here, and texels arrive through update or unmap.
    if (description.data != nullptr && (description.usage == IMMUTABLE_TEXTURE || cube)) {
        const std::vector<SubresourceData> records = computeSubresourceLayout(m_description);
        const auto* bytes = static_cast<const std::uint8_t*>(description.data);
        for (std::size_t i = 0; i < records.size(); ++i) {
            // Undoes the record order of computeSubresourceLayout: with 3 levels, record 7 is
            // level 1 of slice 2.
            const std::uint32_t level = static_cast<std::uint32_t>(i % m_description.mipCount);
            const std::uint32_t slice = static_cast<std::uint32_t>(i / m_description.mipCount);
            uploadSubresource(level, slice, bytes + records[i].offset, records[i].slicePitch, records[i].rowPitch);
        }
    }

    if (!hasViews(description.usage))
        return true;
    // glTextureView needs a name that has no target yet, so the name comes from glGenTextures and
    // not glCreateTextures. It also needs immutable storage, which the glTextureStorage calls
    // above provide.
    auto makeView = [&](GLenum target, std::uint32_t firstLayer, std::uint32_t layerCount) {
        GLuint view = 0;
        glGenTextures(1, &view);
        glTextureView(view, target, m_uTexture, internal, 0, m_description.mipCount, firstLayer, layerCount);
        return view;
    };
    // The storage serves as its own shader view when its target is already the kind asked for.
    // Otherwise a view object changes the kind: one slice with arrayFlag is stored as 2D but
    // viewed as a 2D array, and several slices without arrayFlag are viewed as 2D through slice 0.
    const bool arrayStorage = m_uTarget == GL_TEXTURE_2D_ARRAY;
    if (isDepth()) {
        if (description.arrayFlag) {
            m_uShaderResourceView = arrayStorage ? m_uTexture : makeView(GL_TEXTURE_2D_ARRAY, 0, 1);
            for (std::uint32_t slice = 0; slice < layers; ++slice)
                m_depthStencilViews[slice] = {m_uTexture, slice, arrayStorage};
        } else {
            m_uShaderResourceView = arrayStorage ? makeView(GL_TEXTURE_2D, 0, 1) : m_uTexture;
            m_depthStencilViews[0] = {m_uTexture, 0, arrayStorage};
        }
    } else if (description.arrayFlag) {
        // Six layers make a single cube and 12 make an array of two. GL refuses a cube array whose
        // layer count is not a multiple of 6, and the check below then leaves the view at 0.
        if (cube)
            m_uShaderResourceView = makeView(layers == 6 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_CUBE_MAP_ARRAY, 0, layers);
        else
            m_uShaderResourceView = arrayStorage ? m_uTexture : makeView(GL_TEXTURE_2D_ARRAY, 0, 1);
    } else {
        m_uShaderResourceView = arrayStorage ? makeView(GL_TEXTURE_2D, 0, 1) : m_uTexture;
    }
    if (REND_CHECK_GL("CreateShaderResourceView") != 0) {
        // When the view is the storage itself, its name must not be deleted here, as m_uTexture
        // still refers to it.
        if (m_uShaderResourceView != m_uTexture)
            glDeleteTextures(1, &m_uShaderResourceView);
        m_uShaderResourceView = 0;
    }
    return true;
}

// Writes one whole level of one slice. The caller must pass a level and slice that exist, since
// neither is checked; a 2D texture ignores the slice. Compressed data is described to GL by its
// byte count alone, other data by its row pitch.
void GLTexture::uploadSubresource(std::uint32_t level, std::uint32_t slice, const void* data, std::size_t bytes,
                                  std::size_t rowPitch)
{
    const TextureFormatInfo& info = textureFormatInfo(m_description.format);
    const GLsizei width = static_cast<GLsizei>(levelSize(m_description.width, level));
    const GLsizei height = static_cast<GLsizei>(levelSize(m_description.height, level));
    // With an unpack buffer bound, GL would read the data pointer as an offset into that buffer.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    if (isBlockCompressed(m_description.format)) {
        if (m_uTarget == GL_TEXTURE_2D)
            glCompressedTextureSubImage2D(m_uTexture, static_cast<GLint>(level), 0, 0, width, height, internalFormat(),
                                          static_cast<GLsizei>(bytes), data);
        else
            glCompressedTextureSubImage3D(m_uTexture, static_cast<GLint>(level), 0, 0, static_cast<GLint>(slice), width,
                                          height, 1, internalFormat(), static_cast<GLsizei>(bytes), data);
        return;
    }
    const GLenum format = isDepth() && info.depthUploadFormat != 0 ? info.depthUploadFormat : info.uploadFormat;
    const GLenum type = isDepth() && info.depthUploadType != 0 ? info.depthUploadType : info.uploadType;
    const std::size_t pixelBytes = info.bitsPerPixel / 8;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL wants the row length in pixels: a pitch of 256 bytes at 4 bytes a pixel gives 64. A
    // length of 0 tells GL to use the width of the upload.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pixelBytes != 0 ? static_cast<GLint>(rowPitch / pixelBytes) : 0);
    if (m_uTarget == GL_TEXTURE_2D)
        glTextureSubImage2D(m_uTexture, static_cast<GLint>(level), 0, 0, width, height, format, type, data);
    else
        glTextureSubImage3D(m_uTexture, static_cast<GLint>(level), 0, 0, static_cast<GLint>(slice), width, height, 1,
                            format, type, data);
    // Pixel store settings are context state shared by all uploads, so GL's defaults of 0 and 4
    // are put back.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Sizes the output to the packed level and fills it with zeros before asking GL, so it has the
// full size even when the read fails. A missing texture, level or slice returns false and leaves
// the output untouched.
bool GLTexture::readBack(std::uint32_t level, std::uint32_t slice, std::vector<std::uint8_t>& out) const
{
    if (m_uTexture == 0 || level >= m_description.mipCount || slice >= m_description.arraySize)
        return false;
    const TextureFormatInfo& info = textureFormatInfo(m_description.format);
    const GLsizei width = static_cast<GLsizei>(levelSize(m_description.width, level));
    const GLsizei height = static_cast<GLsizei>(levelSize(m_description.height, level));
    const LevelPitch pitch = levelPitch(m_description.format, static_cast<std::uint32_t>(width),
                                        static_cast<std::uint32_t>(height));
    out.assign(pitch.slicePitch, 0);
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (isBlockCompressed(m_description.format)) {
        glGetCompressedTextureSubImage(m_uTexture, static_cast<GLint>(level), 0, 0, static_cast<GLint>(slice), width,
                                       height, 1, static_cast<GLsizei>(out.size()), out.data());
    } else {
        const GLenum format = isDepth() && info.depthUploadFormat != 0 ? info.depthUploadFormat : info.uploadFormat;
        const GLenum type = isDepth() && info.depthUploadType != 0 ? info.depthUploadType : info.uploadType;
        // The packed layout has no padding between rows, while GL's default alignment of 4 would
        // pad a row of 3 one-byte texels to 4 bytes.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTextureSubImage(m_uTexture, static_cast<GLint>(level), 0, 0, static_cast<GLint>(slice), width, height, 1,
                             format, type, static_cast<GLsizei>(out.size()), out.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
    }
    return REND_CHECK_GL("ReadTexture") == 0;
}

// Returns null when there is no storage. The pointer leads into m_mapCopy, and nothing reaches the
// GL texture until unmap.
void* GLTexture::map(std::uint32_t* rowPitch)
{
    const std::uint32_t usage = m_description.usage;
    VORLIX_ASSERT(m_description.usage == DYNAMIC_TEXTURE || m_description.usage == STAGING_TEXTURE);
    if (m_uTexture == 0)
        return nullptr;
    const LevelPitch pitch = levelPitch(m_description.format, m_description.width, m_description.height);
    if (usage == STAGING_TEXTURE)
        readBack(0, 0, m_mapCopy);
    // Has no effect after a staging read, which already set this size. A dynamic texture gets
    // zeros on its first map and afterwards the bytes left from the last one, not texels read from
    // GL.
    m_mapCopy.resize(pitch.slicePitch);
    if (rowPitch != nullptr)
        *rowPitch = static_cast<std::uint32_t>(pitch.rowPitch);
    return m_mapCopy.data();
}

void GLTexture::unmap()
{
    VORLIX_ASSERT(m_description.usage == DYNAMIC_TEXTURE || m_description.usage == STAGING_TEXTURE);
    // An empty copy means map was never called, so there is nothing to upload. The copy is kept
    // after the upload and reused by the next map.
    if (m_uTexture == 0 || m_mapCopy.empty())
        return;
    const LevelPitch pitch = levelPitch(m_description.format, m_description.width, m_description.height);
    uploadSubresource(0, 0, m_mapCopy.data(), pitch.slicePitch, pitch.rowPitch);
}

void GLTexture::update(const void* data, std::uint32_t rowPitch, std::uint32_t depthPitch, std::uint32_t subresource)
{
    VORLIX_ASSERT(m_description.usage == DEFAULT_TEXTURE);
    if (m_uTexture == 0 || data == nullptr)
        return;
    // With 9 levels, subresource 11 is level 2 of slice 1. The level is always in range because of
    // the remainder, so only the slice needs a check.
    const std::uint32_t level = subresource % m_description.mipCount;
    const std::uint32_t slice = subresource / m_description.mipCount;
    if (slice >= m_description.arraySize)
        return;
    const LevelPitch pitch =
        levelPitch(m_description.format, levelSize(m_description.width, level), levelSize(m_description.height, level));
    // Dividing the pitches counts rows of blocks for compressed formats and rows of texels for
    // others. A slice of 1024 bytes with rows of 64 has 16 rows; a caller's pitch of 80 then
    // describes 1280 bytes.
    const std::size_t rows = pitch.rowPitch != 0 ? pitch.slicePitch / pitch.rowPitch : 0;
    const std::size_t usedPitch = rowPitch != 0 ? rowPitch : pitch.rowPitch;
    (void)depthPitch;
    uploadSubresource(level, slice, data, usedPitch * rows, usedPitch);
}

void GLTexture::bindAsDepthTarget()
{
    GLDevice* device = GLDevice::getCurrent();
    if (device == nullptr)
        return;
    // Held as a local copy, so the pointer passed on does not lead into a list the device may be
    // replacing.
    const std::vector<GLRendertarget*> targets = device->getBoundRenderTargets();
    device->setRenderTargets(targets.data(), static_cast<std::uint32_t>(targets.size()), &m_depthStencilViews[0]);
}

std::uint32_t* GLRendertarget::getNative(NativeKind kind)
{
    switch (kind) {
    case NativeKind::Resource:
        return &m_uResource;
    case NativeKind::RenderTargetView:
        return &m_uRenderTargetView;
    case NativeKind::ShaderResourceView:
        return &m_uShaderResourceView;
    default:
        return nullptr;
    }
}

// Takes the GL names as they are now; if the texture is created again, this must be called again
// too. A null texture or one without storage is logged and leaves the names unchanged, which is 0
// on a new target.
void GLRendertarget::create(GLTexture* texture)
{
    m_pTexture = texture;
    if (texture == nullptr || texture->m_uTexture == 0) {
        logDeviceError("CreateRenderTargetView", GL_INVALID_OPERATION, VORLIX_LOG_FILE, __LINE__);
        return;
    }
    m_uResource = texture->m_uTexture;
    m_uShaderResourceView = texture->m_uShaderResourceView;
    m_uRenderTargetView = texture->m_uTexture;
    // Slice 0 of an array texture only.
    m_bLayered = texture->m_uTarget == GL_TEXTURE_2D_ARRAY;
    m_uLayer = 0;
}

}  // namespace rend
