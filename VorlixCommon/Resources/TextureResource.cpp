/*
 * Turns image files or raw texel data into GL textures held by a record, and remembers the request
 * so it can be repeated at another quality. A file load runs through loadTexels, which reads the
 * image and drops top levels without GL, then through createFromData or createArrayFromData, which
 * fill a description and create the texture. A new texture moves into the record only after its
 * creation succeeded, so a failed load leaves the old one in place. Each record and each texture
 * wrapper raises the allocation counter once and lowers it when deleted.
 */
#include "VorlixCommon/Resources/TextureResource.h"

#include <cstring>

#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/renderer/TextureUtil.h"

namespace rend {

// As the deleter of TexturePtr this runs on every reset, replacement and early return, so the
// count raised in makeCountedTexture is always taken back. unique_ptr skips its deleter for null;
// the check keeps a direct call with null from lowering the count.
void CountedTextureDelete::operator()(GLTexture* texture) const
{
    if (texture == nullptr)
        return;
    delete texture;
    countDeallocation();
}

TexturePtr makeCountedTexture()
{
    countAllocation();
    return TexturePtr(new GLTexture());
}

}  // namespace rend

namespace {

// Tests sizes before they are cast to the 16-bit fields of a description, where 65536 would turn
// into 0. layers is 64 bits wide so that the length of a file list can be passed in unnarrowed.
// kImageSize fails here as well, so callers must pass the size that was loaded, not the one
// requested.
bool fitsDescription(std::uint32_t width, std::uint32_t height, std::uint64_t layers, std::uint32_t mipCount)
{
    return width != 0 && height != 0 && width <= 0xFFFF && height <= 0xFFFF && layers != 0 && layers <= 0xFFFF &&
        mipCount <= 0xFFFF;
}

}  // namespace

TextureResource::TextureResource() { countAllocation(); }

TextureResource::~TextureResource()
{
    // The textures are counted down by their own deleter in here; the call after it accounts for
    // the record itself and pairs with the constructor.
    release();
    countDeallocation();
}

bool TextureResource::loadTexels(const std::string& path, std::uint32_t width, std::uint32_t height,
                                 std::uint32_t format, std::uint32_t mipCount, std::int32_t textureQuality, bool flip,
                                 Texels& out)
{
    // Format, size and mip count are only requests. What was really loaded comes back in out.data,
    // and the steps below work from that.
    TextureLoadParams params;
    params.format = format;
    params.width = width;
    params.height = height;
    params.mipCount = mipCount;
    params.flip = flip ? 1 : 0;
    if (!TextureUtil::loadTextureData(path, params, out.data, TextureUtil::getTextureCacheFolder(path)))
        return false;
    // The skip depends on the number of levels loaded, not on the number asked for.
    const std::uint32_t skip = qualitySkip(out.data.mipCount, textureQuality);
    // The chain is worked out over the buffer in out.data, which is why Texels carries the two
    // together.
    out.chain = rend::skipTopMipLevels(out.data.data.data(), out.data.data.size(), out.data.width, out.data.height,
                                       out.data.format, out.data.mipCount, skip);
    return out.chain.mipCount != 0;
}

// With 10 levels, quality 0 drops 2, quality 1 drops 1 and quality 2 drops none; values outside
// the range are clamped, so -1 acts as 0 and 5 as 2. Since shorter chains are left alone, at least
// one level remains: 3 levels at quality 0 keep 1.
std::uint32_t TextureResource::qualitySkip(std::uint32_t mipCount, std::int32_t quality)
{
    if (mipCount < 3)
        return 0;
    const std::int32_t clamped = quality < 0 ? 0 : (quality > 2 ? 2 : quality);
    return static_cast<std::uint32_t>(2 - clamped);
}

// Size, format and the array flag stay, but with no files left a following load() warns and
// returns false.
void TextureResource::release()
{
    m_texture.reset();
    m_secondaryTexture.reset();
    m_files.clear();
}

void TextureResource::setTexture(rend::TexturePtr texture) { m_texture = std::move(texture); }

// Only notes the request: the textures stay as they are until load() runs, which then takes the
// image at its own size.
void TextureResource::setFile(const std::string& path, std::uint32_t format, std::uint32_t mipCount)
{
    m_files = {path};
    m_uWidth = kImageSize;
    m_uHeight = kImageSize;
    m_uFormat = format;
    m_uMipCount = mipCount;
    m_bIsArray = false;
}

bool TextureResource::load(std::int32_t textureQuality)
{
    if (!m_bIsArray) {
        // A copy, because loadFromFile overwrites m_files while it still uses its path argument.
        // An empty list becomes an empty path, which loadFromFile turns down.
        const std::string path = m_files.empty() ? std::string() : m_files[0];
        return loadFromFile(path, m_uWidth, m_uHeight, m_uFormat, m_uMipCount, textureQuality, false);
    }
    const std::vector<std::string> files = m_files;
    return loadArray(files, m_uWidth, m_uHeight, m_uFormat, m_uMipCount, textureQuality, false);
}

bool TextureResource::loadFromFile(const std::string& path, std::uint32_t width, std::uint32_t height,
                                   std::uint32_t format, std::uint32_t mipCount, std::int32_t textureQuality, bool flip)
{
    // The request is stored before anything can fail, so load() can try the same file, size and
    // format again later.
    m_files = {path};
    m_uWidth = width;
    m_uHeight = height;
    m_uFormat = format;
    m_uMipCount = mipCount;
    m_bIsArray = false;
    if (path.empty()) {
        LOG_WARNING("Create 2D texture: Empty filename!");
        return false;
    }
    // Must live until the texture is created, as the chain is read there. Size and level count
    // come from the shortened chain: a 1024 x 1024 image with a full chain at quality 1 becomes a
    // 512 x 512 texture.
    Texels kept;
    if (!loadTexels(path, width, height, format, mipCount, textureQuality, flip, kept))
        return false;
    return createFromData(kept.chain.width, kept.chain.height, kept.data.format, kept.chain.mipCount,
                          kept.chain.data);
}

bool TextureResource::loadArray(const std::vector<std::string>& paths, std::uint32_t width, std::uint32_t height,
                                std::uint32_t format, std::uint32_t mipCount, std::int32_t textureQuality, bool cube)
{
    m_files = paths;
    m_uWidth = width;
    m_uHeight = height;
    m_uFormat = format;
    m_uMipCount = mipCount;
    m_bIsArray = true;
    if (paths.empty()) {
        LOG_WARNING("Create 2D texture array: Empty file list!");
        return false;
    }
    std::uint32_t layerWidth = width;
    std::uint32_t layerHeight = height;
    // All layers back to back, each with its whole mip chain; sized once the first layer is known.
    std::vector<std::uint8_t> buffer;
    rend::MipChain first;
    std::uint32_t loadedFormat = format;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Texels kept;
        if (!loadTexels(paths[i], layerWidth, layerHeight, format, mipCount, textureQuality, cube, kept))
            return false;
        if (i == 0) {
            // Later layers are rescaled to the first one's loaded size, so every layer has the
            // same chain.
            layerWidth = kept.data.width;
            // This is the size before the quality skip, because loadTexels skips again for each
            // later layer. With a 1024 wide image and one level skipped, passing on the chain's
            // 512 would give the next layer a chain that starts at 256.
            layerHeight = kept.data.height;
            // Later passes use only the sizes and counts of this copy; the texels belong to kept,
            // which ends with this pass.
            first = kept.chain;
            loadedFormat = kept.data.format;
            // Multiplied in 64 bits and checked before the buffer is made; a total of exactly 4
            // GiB still passes.
            const std::uint64_t total = static_cast<std::uint64_t>(kept.chain.size) * paths.size();
            if (!fitsDescription(first.width, first.height, paths.size(), first.mipCount) ||
                total > (std::uint64_t{1} << 32)) {
                LOG_ERROR("Texture array of ", paths.size(), " layers of '", paths[0], "' is too large");
                return false;
            }
            buffer.resize(static_cast<std::size_t>(total));
        } else if (kept.chain.size != first.size || kept.chain.mipCount != first.mipCount) {
            // Layers are placed at a fixed stride of first.size, so one with a different chain
            // cannot be packed with the others.
            LOG_ERROR("Texture array layer '", paths[i], "' does not match the first layer");
            return false;
        }
        // With chains of 1000 bytes, layer 2 starts at byte 2000.
        std::memcpy(buffer.data() + first.size * i, kept.chain.data, kept.chain.size);
    }
    // The cast loses nothing: fitsDescription held the number of paths to 65535 on the first pass.
    return createArrayFromData(buffer.data(), static_cast<std::uint32_t>(paths.size()), first.width, first.height,
                               loadedFormat, first.mipCount, cube);
}

bool TextureResource::createFromData(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                     std::uint32_t mipCount, const void* data)
{
    if (!fitsDescription(width, height, 1, mipCount))
        return false;
    rend::TextureDescription description;
    description.kind = rend::COLOR_TEXTURE_KIND;
    description.format = format;
    description.usage = rend::IMMUTABLE_TEXTURE;
    description.width = static_cast<std::uint16_t>(width);
    description.height = static_cast<std::uint16_t>(height);
    description.arraySize = 1;
    description.mipCount = static_cast<std::uint16_t>(mipCount);
    description.data = data;
    rend::TexturePtr texture = rend::makeCountedTexture();
    // On failure the local wrapper is deleted on return and m_texture is not touched.
    if (!texture->create(description))
        return false;
    setTexture(std::move(texture));
    return true;
}

bool TextureResource::createArrayFromData(const void* data, std::uint32_t layerCount, std::uint32_t width,
                                          std::uint32_t height, std::uint32_t format, std::uint32_t mipCount, bool cube)
{
    if (!fitsDescription(width, height, layerCount, mipCount))
        return false;
    rend::TextureDescription description;
    description.kind = rend::COLOR_TEXTURE_KIND;
    description.format = format;
    description.usage = cube ? rend::CUBE_TEXTURE : rend::IMMUTABLE_TEXTURE;
    description.width = static_cast<std::uint16_t>(width);
    description.height = static_cast<std::uint16_t>(height);
    description.arraySize = static_cast<std::uint16_t>(layerCount);
    description.mipCount = static_cast<std::uint16_t>(mipCount);
    description.data = data;
    // Set even for a single layer, so a list of one file still makes an array texture, unlike
    // createSystem with one slice.
    description.arrayFlag = true;
    rend::TexturePtr texture = rend::makeCountedTexture();
    if (!texture->create(description))
        return false;
    setTexture(std::move(texture));
    return true;
}

bool TextureResource::createSystem(std::uint32_t width, std::uint32_t height, std::uint32_t kind, std::uint32_t format,
                                   std::uint32_t arraySize)
{
    // Asking for no texture succeeds before the size check, so a size of 0 is accepted, and the
    // record is left as it is.
    if (kind == SystemTextureKind::None)
        return true;
    // Unknown kinds end here, so Staging is the only value that reaches the default case of the
    // switch below.
    if (kind > SystemTextureKind::Staging || !fitsDescription(width, height, arraySize, 1))
        return false;
    rend::TextureDescription description;
    description.kind = kind == SystemTextureKind::Depth ? rend::DEPTH_TEXTURE_KIND : rend::COLOR_TEXTURE_KIND;
    description.format = format;
    description.width = static_cast<std::uint16_t>(width);
    description.height = static_cast<std::uint16_t>(height);
    description.arraySize = static_cast<std::uint16_t>(arraySize);
    description.mipCount = 1;
    description.arrayFlag = arraySize >= 2;
    switch (kind) {
    case SystemTextureKind::RenderTarget: description.usage = rend::RENDERTARGET_TEXTURE; break;
    case SystemTextureKind::Depth: description.usage = rend::DEPTH_TEXTURE; break;
    case SystemTextureKind::Default: description.usage = rend::DEFAULT_TEXTURE; break;
    case SystemTextureKind::Dynamic: description.usage = rend::DYNAMIC_TEXTURE; break;
    default: description.usage = rend::STAGING_TEXTURE; break;
    }
    rend::TexturePtr texture = rend::makeCountedTexture();
    if (!texture->create(description))
        return false;
    // The same description serves for the second texture, with just the usage changed. Both are
    // created before either is stored, so a failure of the second leaves the record with what it
    // had.
    if (kind == SystemTextureKind::Staging) {
        description.usage = rend::DEFAULT_TEXTURE;
        rend::TexturePtr secondary = rend::makeCountedTexture();
        if (!secondary->create(description))
            return false;
        m_secondaryTexture = std::move(secondary);
    }
    setTexture(std::move(texture));
    return true;
}

RenderTargetTexture createRenderTargetTexture(std::uint32_t width, std::uint32_t height, std::uint32_t format)
{
    RenderTargetTexture result;
    // The record counts itself in its constructor, while the render target is counted by hand
    // below.
    result.texture = new TextureResource();
    rend::TextureDescription description;
    description.kind = rend::COLOR_TEXTURE_KIND;
    description.format = format;
    description.usage = rend::RENDERTARGET_TEXTURE;
    // The description keeps 16-bit sizes.
    description.width = static_cast<std::uint16_t>(width);
    description.height = static_cast<std::uint16_t>(height);
    rend::TexturePtr texture = rend::makeCountedTexture();
    if (texture->create(description))
        result.texture->setTexture(std::move(texture));
    countAllocation();
    result.target = new rend::GLRendertarget();
    // A new record is ready and has no fallback, so this is the texture just set, or null if its
    // creation failed. In that case both members still exist, but the target has no texture
    // attached.
    if (rend::GLTexture* current = result.texture->getCurrentTexture())
        result.target->create(current);
    return result;
}

void destroyRenderTargetTexture(RenderTargetTexture& target)
{
    // The target goes first because it was created over the texture. Clearing both pointers makes
    // a second call do nothing.
    if (target.target != nullptr) {
        delete target.target;
        countDeallocation();
        target.target = nullptr;
    }
    // No count here: the record's destructor does it, and deleting null has no effect.
    delete target.texture;
    target.texture = nullptr;
}
