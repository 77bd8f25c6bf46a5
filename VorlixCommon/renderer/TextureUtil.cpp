/*
 * Turns an image file into a mip chain ready for upload and keeps the result in a disk cache. A
 * load settles the final size, format, level count and flip, and uses these as the cache key; on a
 * miss the image is decoded, rescaled, swizzled and packed level by level, then written back to
 * the cache. Building and checking a cached payload use the same size functions, so they must keep
 * agreeing on how levels shrink. The only shared state is the list of content folders, guarded by
 * a mutex.
 */
#include "VorlixCommon/renderer/TextureUtil.h"

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Resources/CacheFile.h"

#include <FreeImage.h>
#include <squish.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace {

// Guards the folder list below; the setter and the getter both take it.
std::mutex g_contentFoldersMutex;
std::vector<std::string> g_contentFolders;

struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const
    {
        if (bitmap)
            FreeImage_Unload(bitmap);
    }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

// A dot before the last slash belongs to a folder, so "a.b/c" has no extension. The characters
// pass through unsigned char because tolower is undefined for negative values.
std::string lowerExtension(const std::string& path)
{
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// Returns 0 for formats that can't be block compressed, and callers take that as a refusal.
// Quality 0 picks the fast range fit, 1 and 2 the cluster fit, 3 and above the iterative one.
int squishFlags(std::uint32_t format, std::uint32_t quality)
{
    int flags = 0;
    switch (format) {
    case rend::BC1: flags = squish::kDxt1; break;
    case rend::BC2: flags = squish::kDxt3; break;
    case rend::BC3: flags = squish::kDxt5; break;
    case rend::BC4: flags = squish::kBc4; break;
    case rend::BC5: flags = squish::kBc5; break;
    default: return 0;
    }
    if (quality == 0)
        flags |= squish::kColourRangeFit;
    else if (quality >= 3)
        flags |= squish::kColourIterativeClusterFit;
    else
        flags |= squish::kColourClusterFit;
    return flags;
}

}  // namespace

// The index of the matching substring is cast to the enum, so the list must keep the enum's order.
// If a name contains several markers, the one earliest in the list wins, not the one earliest in
// the name. The closing dot is part of the match: "_normal.tga" gives None.
TextureSlot getTextureSlotFromName(const std::string& name)
{
    static const char* const kSubstrings[] = {"_dif.", "_asg.", "_nor.", "_ao.", "_rgb."};
    for (std::uint32_t i = 0; i < 5; ++i)
        if (name.find(kSubstrings[i]) != std::string::npos)
            return static_cast<TextureSlot>(i);
    return TextureSlot::None;
}

std::vector<std::uint8_t> TextureCacheKey::encode() const
{
    // Field order is shared with decode, so the two must change together. Bytes go out lowest
    // first on any host: a width of 256 becomes 0, 1, 0, 0.
    const std::uint32_t values[6] = {kVersion, width, height, format, mipCount, flip};
    std::vector<std::uint8_t> out;
    out.reserve(kSize);
    for (std::uint32_t v : values)
        for (int i = 0; i < 4; ++i)
            out.push_back(std::uint8_t(v >> (8 * i)));
    return out;
}

std::optional<TextureCacheKey> TextureCacheKey::decode(const std::uint8_t* bytes, std::size_t size)
{
    if (!bytes || size != kSize)
        return std::nullopt;
    std::uint32_t v[6];
    for (int k = 0; k < 6; ++k)
        v[k] = std::uint32_t(bytes[4 * k]) | (std::uint32_t(bytes[4 * k + 1]) << 8) |
               (std::uint32_t(bytes[4 * k + 2]) << 16) | (std::uint32_t(bytes[4 * k + 3]) << 24);
    TextureCacheKey key{v[1], v[2], v[3], v[4], v[5]};
    // Rejects every key a load could not have produced, so later size arithmetic works on bounded
    // sides and a real format. The level count may not exceed what the size allows.
    if (v[0] != kVersion || key.flip > 1 || key.format >= rend::TEXTURE_FORMAT_COUNT || key.format == rend::NO_FORMAT ||
        key.width == 0 || key.height == 0 || key.width > TextureUtil::kMaxTextureSide ||
        key.height > TextureUtil::kMaxTextureSide || key.mipCount == 0 ||
        key.mipCount > TextureUtil::countMipLevels(key.width, key.height, key.format))
        return std::nullopt;
    return key;
}

// A 256 x 128 BC3 texture with 6 levels and no flip gives "256x128_2_6_0". The version is left
// out, so a new version keeps the file names and differs only in the encoded key.
std::string TextureCacheKey::text() const
{
    std::ostringstream s;
    s << width << 'x' << height << '_' << format << '_' << mipCount << '_' << flip;
    return s.str();
}

namespace TextureUtil {

// Works in 64 bits and, unlike levelPitch, lets a side of 0 give a size of 0. A 5 x 5 level in BC1
// takes 2 x 2 blocks, or 32 bytes.
std::uint64_t getLevelSize(std::uint32_t width, std::uint32_t height, std::uint32_t format)
{
    const rend::TextureFormatInfo& info = rend::textureFormatInfo(format);
    if (rend::isBlockCompressed(format)) {
        const std::uint64_t bw = (std::uint64_t(width) + info.blockWidth - 1) / info.blockWidth;
        const std::uint64_t bh = (std::uint64_t(height) + info.blockHeight - 1) / info.blockHeight;
        return bw * bh * info.bytesPerBlock;
    }
    return std::uint64_t(info.bitsPerPixel) * width * height / 8;
}

// A 16 x 16 BC1 chain of 3 levels takes 128 + 32 + 8 = 168 bytes. Sides are halved rounding down,
// exactly as buildTexture does it.
std::uint64_t getChainSize(std::uint32_t width, std::uint32_t height, std::uint32_t format, std::uint32_t mipCount)
{
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < mipCount; ++i) {
        total += getLevelSize(width, height, format);
        width /= 2;
        height /= 2;
    }
    return total;
}

// Counting stops as soon as either side falls below the minimum, so a 256 x 4 texture has a single
// level in a compressed format. A 16 x 16 one has three: 16, 8 and 4. A side of 0 gives 0 levels.
std::uint32_t countMipLevels(std::uint32_t width, std::uint32_t height, std::uint32_t format)
{
    const std::uint32_t minimum = rend::isBlockCompressed(format) ? 4 : 1;
    std::uint32_t count = 0;
    while (width >= minimum && height >= minimum) {
        ++count;
        width /= 2;
        height /= 2;
    }
    return count;
}

std::string getTextureCachePath(const std::string& path, const TextureCacheKey& key, const std::string& cacheFolder)
{
    const auto slash = path.find_last_of("/\\");
    const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    std::ostringstream s;
    // The folder is joined without a separator, so it must already end with one. The hash gives
    // each combination of size, format, level count and flip its own file beside the others of the
    // same image.
    s << cacheFolder << fileName << '_' << std::hex << hashName64(key.text()) << ".tco";
    return s.str();
}

void setContentFolders(std::vector<std::string> folders)
{
    std::lock_guard<std::mutex> lock(g_contentFoldersMutex);
    g_contentFolders = std::move(folders);
}

// Returns a copy, so the caller can walk the list after the lock is released.
std::vector<std::string> getContentFolders()
{
    std::lock_guard<std::mutex> lock(g_contentFoldersMutex);
    return g_contentFolders;
}

std::string getTextureCacheFolder(const std::string& path)
{
    return CacheFile::folderFor(expandEnginePath(path), getContentFolders(), "Textures");
}

// Takes the size from the first 16 bytes without checking that the file really is a TGA; that is
// up to the caller. On a short or missing file the outputs stay untouched.
bool readTgaSize(const std::string& path, std::uint32_t& width, std::uint32_t& height)
{
    std::ifstream in(path, std::ios::binary);
    std::uint8_t header[16];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header))
        return false;
    // Low byte first: 0 followed by 2 means 512.
    width = std::uint32_t(header[12]) | (std::uint32_t(header[13]) << 8);
    height = std::uint32_t(header[14]) | (std::uint32_t(header[15]) << 8);
    return true;
}

// Packs one level of tightly packed RGBA texels and returns the bytes written, or 0 for an empty
// level or a format without block compression. The destination needs room for every block,
// including partly filled ones.
std::size_t compressLevel(std::uint32_t width, std::uint32_t height, std::uint32_t format, std::uint32_t quality,
                          TextureSlot slot, const std::uint8_t* rgba, std::uint8_t* dest)
{
    const int flags = squishFlags(format, quality);
    if (!flags || width == 0 || height == 0)
        return 0;
    // Colour error is weighted by perceived brightness for colour maps only; data maps (normals,
    // roughness, occlusion) want every channel kept equally well.
    static float kPerceptual[3] = {0.2126f, 0.7152f, 0.0722f};
    float* metric = (slot == TextureSlot::Diffuse || slot == TextureSlot::Rgb) ? kPerceptual : nullptr;
    const std::size_t blockBytes = rend::textureFormatInfo(format).bytesPerBlock;
    std::size_t offset = 0;
    std::uint8_t block[64];
    for (std::uint32_t by = 0; by < height; by += 4) {
        for (std::uint32_t bx = 0; bx < width; bx += 4) {
            for (std::uint32_t y = 0; y < 4; ++y) {
                // Coordinates past the edge repeat the last row or column, so partial blocks hold
                // no foreign texels. In a 6 x 6 level, columns 6 and 7 of the second block copy
                // column 5.
                const std::uint32_t sy = std::min(by + y, height - 1);
                for (std::uint32_t x = 0; x < 4; ++x) {
                    const std::uint32_t sx = std::min(bx + x, width - 1);
                    std::memcpy(block + 4 * (4 * y + x), rgba + 4 * (std::size_t(sy) * width + sx), 4);
                }
            }
            squish::Compress(block, dest + offset, flags, metric);
            offset += blockBytes;
        }
    }
    return offset;
}

namespace {

// One 8-byte interpolated single-channel block (BC4, each half of BC5, the alpha of BC3).
void decodeChannelBlock(const std::uint8_t* block, std::uint8_t out[16])
{
    const int a0 = block[0], a1 = block[1];
    int palette[8] = {a0, a1};
    if (a0 > a1) {
        // When the first endpoint is larger, six values are interpolated between the two.
        // Endpoints 200 and 60 give 180, 160, 140, 120, 100 and 80.
        for (int i = 1; i < 7; ++i)
            palette[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        // Otherwise only four values are interpolated and the last two entries are fixed at 0 and
        // 255. Endpoints 50 and 100 give 60, 70, 80 and 90.
        for (int i = 1; i < 5; ++i)
            palette[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
    // The six bytes after the endpoints form 48 bits, a 3-bit palette index for each of the 16
    // texels, lowest bits first.
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= std::uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        out[i] = std::uint8_t(palette[(bits >> (3 * i)) & 7]);
}

}  // namespace

// Always returns width x height RGBA texels; formats without block compression give a zeroed
// image. The input must hold every block of the level, as its length isn't checked.
std::vector<std::uint8_t> decompressLevel(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                          const std::uint8_t* blocks)
{
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    if (rgba.empty())
        return rgba;
    if (format != rend::BC4 && format != rend::BC5) {
        // The quality value only selects how blocks are fitted when compressing and has no effect
        // on decoding.
        const int flags = squishFlags(format, 2);
        if (flags)
            squish::DecompressImage(rgba.data(), int(width), int(height), blocks, flags);
        return rgba;
    }
    // The block library's own decoder reads these two formats as colour blocks.
    const std::size_t blockBytes = rend::textureFormatInfo(format).bytesPerBlock;
    std::uint8_t channel[2][16];
    for (std::uint32_t by = 0; by < height; by += 4) {
        for (std::uint32_t bx = 0; bx < width; bx += 4, blocks += blockBytes) {
            decodeChannelBlock(blocks, channel[0]);
            // A BC5 block is two channel blocks in a row, red in the first 8 bytes and green in
            // the next 8.
            if (format == rend::BC5)
                decodeChannelBlock(blocks + 8, channel[1]);
            // Blocks hang over the edge when a side isn't a multiple of 4, and the surplus texels
            // are skipped. In a 6-wide level the second block supplies two columns.
            for (std::uint32_t y = 0; y < 4 && by + y < height; ++y)
                for (std::uint32_t x = 0; x < 4 && bx + x < width; ++x) {
                    std::uint8_t* p = rgba.data() + 4 * (std::size_t(by + y) * width + bx + x);
                    p[0] = channel[0][4 * y + x];
                    p[1] = format == rend::BC5 ? channel[1][4 * y + x] : 0;
                    p[2] = 0;
                    p[3] = 255;
                }
        }
    }
    return rgba;
}

bool payloadMatchesKey(const TextureCacheKey& key, std::size_t payloadSize)
{
    // The size must match exactly. A cached payload that is too short or too long is treated as a
    // miss and rebuilt.
    return getChainSize(key.width, key.height, key.format, key.mipCount) == payloadSize;
}

namespace {

// Rescale, convert and swizzle; then build each level from the previous one and pack it.
bool buildTexture(FIBITMAP* source, const std::string& path, const TextureCacheKey& key, std::uint32_t quality,
                  std::vector<std::uint8_t>& out)
{
    // The image is always brought to the key's size, so the loops below can rely on its width and
    // height.
    Bitmap scaled(FreeImage_Rescale(source, int(key.width), int(key.height), FILTER_CATMULLROM));
    if (!scaled)
        return false;
    Bitmap image(key.format == rend::R8 ? FreeImage_ConvertToGreyscale(scaled.get())
                                        : FreeImage_ConvertTo32Bits(scaled.get()));
    if (!image)
        return false;
    // The library stores the bottom row first, so without the flip the chain begins with the
    // image's bottom row.
    if (key.flip)
        FreeImage_FlipVertical(image.get());

    const TextureSlot slot = getTextureSlotFromName(path);
    const std::uint32_t bytesPerPixel = FreeImage_GetBPP(image.get()) / 8;
    if (bytesPerPixel == 4) {
        for (std::uint32_t y = 0; y < key.height; ++y) {
            std::uint8_t* p = FreeImage_GetScanLine(image.get(), int(y));
            for (std::uint32_t x = 0; x < key.width; ++x, p += 4) {
                // The image library keeps B, G, R, A in memory on this platform.
                const std::uint8_t b = p[FI_RGBA_BLUE], g = p[FI_RGBA_GREEN], r = p[FI_RGBA_RED], a = p[FI_RGBA_ALPHA];
                p[0] = r, p[1] = g, p[2] = b, p[3] = a;
                // BC3 keeps its best precision in alpha and green, so a normal's X moves to alpha.
                if (key.format == rend::BC3 && slot == TextureSlot::Normal)
                    p[0] = 0, p[2] = 0, p[3] = r;
                if (key.format == rend::BC4)
                    p[3] = p[0];
            }
        }
    } else if (bytesPerPixel != 1) {
        LOG_ERROR("Unimplemented channel swap");
    }

    const std::uint64_t total = getChainSize(key.width, key.height, key.format, key.mipCount);
    // The whole chain is allocated at once, and each level is then written in place at its running
    // offset.
    out.assign(total, 0);
    std::size_t offset = 0;
    Bitmap level;
    std::uint32_t w = key.width, h = key.height;
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t i = 0; i < key.mipCount; ++i) {
        FIBITMAP* current = image.get();
        if (i > 0) {
            // Each level is halved from the one before it, and the first from the full image. The
            // new bitmap is finished before it replaces level, because level is its source.
            Bitmap next(FreeImage_Rescale(level ? level.get() : image.get(), int(w), int(h), FILTER_BOX));
            if (!next)
                return false;
            level = std::move(next);
            current = level.get();
        }
        const std::size_t rowBytes = std::size_t(w) * bytesPerPixel;
        pixels.resize(rowBytes * h);
        // Copying row by row drops the padding the library adds to align its scan lines: a 5-wide
        // R8 row occupies 8 bytes there but 5 here.
        for (std::uint32_t y = 0; y < h; ++y)
            std::memcpy(pixels.data() + y * rowBytes, FreeImage_GetScanLine(current, int(y)), rowBytes);
        if (rend::isBlockCompressed(key.format)) {
            if (bytesPerPixel != 4)
                return false;
            offset += compressLevel(w, h, key.format, quality, slot, pixels.data(), out.data() + offset);
        } else {
            const std::size_t levelBytes = getLevelSize(w, h, key.format);
            std::memcpy(out.data() + offset, pixels.data(), std::min(levelBytes, pixels.size()));
            offset += levelBytes;
        }
        w /= 2;
        h /= 2;
    }
    // Catches a chain whose packed levels don't add up to the computed size, so it is neither
    // returned nor cached.
    return offset == total;
}

}  // namespace

// The output is filled in only on success; each failure returns before touching it.
bool loadTextureData(const std::string& path, const TextureLoadParams& params, LoadedTextureData& out,
                     const std::string& cacheFolder)
{
    const std::string expanded = expandEnginePath(path);
    std::error_code ec;
    if (expanded.empty() || !std::filesystem::is_regular_file(expanded, ec)) {
        LOG_ERROR("File does not exist! '", expanded, "'");
        return false;
    }
    // The file's signature is consulted first, and its name only when the signature says nothing.
    FREE_IMAGE_FORMAT type = FreeImage_GetFileType(expanded.c_str(), 0);
    if (type == FIF_UNKNOWN)
        type = FreeImage_GetFIFFromFilename(expanded.c_str());
    if (type == FIF_UNKNOWN) {
        LOG_ERROR("Unknown file format! '", expanded, "'");
        return false;
    }
    // Images decode to four bytes per pixel, or one for R8: other formats have no source layout.
    if (!rend::isBlockCompressed(params.format) && params.format != rend::RGBA8 && params.format != rend::R8) {
        LOG_ERROR("Unsupported texture format ", params.format, " for '", expanded, "'");
        return false;
    }

    // Stays empty when the TGA header already gives the size, so a cache hit needs no decoding at
    // all.
    Bitmap source;
    std::uint32_t sourceWidth = 0, sourceHeight = 0;
    // The header shortcut only for files whose signature says TGA: a misnamed file is decoded.
    if (!(type == FIF_TARGA && lowerExtension(expanded) == ".tga" && readTgaSize(expanded, sourceWidth, sourceHeight))) {
        source.reset(FreeImage_Load(type, expanded.c_str(), 0));
        if (!source) {
            LOG_ERROR("Could not load image! '", expanded, "'");
            return false;
        }
        sourceWidth = FreeImage_GetWidth(source.get());
        sourceHeight = FreeImage_GetHeight(source.get());
    }

    TextureCacheKey key;
    // A requested side of 0xFFFFFFFF means the source's own size.
    key.width = params.width != 0xFFFFFFFFu ? params.width : sourceWidth;
    key.height = params.height != 0xFFFFFFFFu ? params.height : sourceHeight;
    key.format = params.format;
    key.flip = params.flip ? 1 : 0;
    const std::uint32_t listed = countMipLevels(key.width, key.height, key.format);
    // A request of 0 levels means the full chain, and larger requests are capped. A 1024 x 1024
    // BC1 texture has 9 levels, so asking for 12 gives 9.
    key.mipCount = params.mipCount ? std::min(params.mipCount, listed) : listed;
    // A level count of 0 also covers empty sides and compressed textures with a side below 4.
    if (key.width > kMaxTextureSide || key.height > kMaxTextureSide || key.mipCount == 0) {
        LOG_ERROR("Texture size ", key.width, "x", key.height, " has no usable mip level for format ", key.format,
                  ": '", expanded, "'");
        return false;
    }

    const std::string cachePath = getTextureCachePath(expanded, key, cacheFolder);
    const std::vector<std::uint8_t> keyBlock = key.encode();
    // The payload is tested before it is dereferenced. A missing entry or one of the wrong size
    // falls through to a fresh build.
    if (auto payload = CacheFile::read(cachePath, expanded, keyBlock); payload && payloadMatchesKey(key, payload->size())) {
        out.width = key.width;
        out.height = key.height;
        out.format = key.format;
        out.mipCount = key.mipCount;
        out.data = std::move(*payload);
        return true;
    }

    // Only the header shortcut leaves the source empty here; the pixels are now needed after all.
    if (!source) {
        source.reset(FreeImage_Load(type, expanded.c_str(), 0));
        if (!source) {
            LOG_ERROR("Could not load image! '", expanded, "'");
            return false;
        }
    }
    std::vector<std::uint8_t> data;
    if (!buildTexture(source.get(), expanded, key, params.quality, data)) {
        LOG_ERROR("Could not convert image! '", expanded, "'");
        return false;
    }
    // A failed write is only a warning, since the texture itself is complete. The write must come
    // before the data is moved to the output.
    if (!CacheFile::write(cachePath, expanded, keyBlock, data.data(), data.size()))
        LOG_WARNING("Failed to write texture cache to disk: '", cachePath, "'");
    out.width = key.width;
    out.height = key.height;
    out.format = key.format;
    out.mipCount = key.mipCount;
    out.data = std::move(data);
    return true;
}

}  // namespace TextureUtil
