#pragma once
// Image file -> GPU-ready texel data (size, mip chain, block compression or raw pixels), cached per
// source file in ".tco" files so that a second start neither decodes nor compresses again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VorlixCommon/renderer/TextureFormats.h"

namespace rend {
class GLTexture;
}

enum class TextureSlot : std::uint32_t { Diffuse = 0, Asg = 1, Normal = 2, AmbientOcclusion = 3, Rgb = 4, None = 5 };

// The first of "_dif.", "_asg.", "_nor.", "_ao.", "_rgb." found in the name, in that order.
TextureSlot getTextureSlotFromName(const std::string& name);

struct TextureLoadParams {
    std::uint32_t format = rend::RGBA8;
    // Block compression effort: 0 fast, 1 and 2 normal, 3 and more slow.
    std::uint32_t quality = 2;
    // 0xFFFFFFFF keeps the image's own size.
    std::uint32_t width = 0xFFFFFFFFu;
    std::uint32_t height = 0xFFFFFFFFu;
    // 0: the full chain.
    std::uint32_t mipCount = 0;
    // 1: top image row first; otherwise rows run bottom first, as the image library stores them.
    std::uint8_t flip = 0;
};

struct LoadedTextureData {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t format = rend::NO_FORMAT;
    std::uint32_t mipCount = 0;
    std::vector<std::uint8_t> data;
};

// Block A of a .tco file: six u32 {1, width, height, format, mip count, flip}, little-endian.
struct TextureCacheKey {
    static constexpr std::uint32_t kVersion = 1;
    static constexpr std::size_t kSize = 24;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t format = 0;
    std::uint32_t mipCount = 0;
    std::uint32_t flip = 0;

    std::vector<std::uint8_t> encode() const;
    // Nothing when the block is not a key this loader could have written.
    static std::optional<TextureCacheKey> decode(const std::uint8_t* bytes, std::size_t size);
    // "4x4_2_1_0": width x height _ format _ mip count _ flip.
    std::string text() const;
};

namespace TextureUtil {

// Largest side the loader makes; larger requests are refused.
constexpr std::uint32_t kMaxTextureSide = 16384;

// Bytes of one level: whole blocks for BC1..BC5, bits per pixel x w x h / 8 otherwise (64-bit).
std::uint64_t getLevelSize(std::uint32_t width, std::uint32_t height, std::uint32_t format);
// Bytes of `mipCount` levels from width x height down, each side halved per level.
std::uint64_t getChainSize(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                           std::uint32_t mipCount);
// Levels listed from the size down while both sides reach the minimum (4 for block formats, else 1).
std::uint32_t countMipLevels(std::uint32_t width, std::uint32_t height, std::uint32_t format);

// Cache folder + file name of the path + "_" + hex hash of the key text + ".tco".
std::string getTextureCachePath(const std::string& path, const TextureCacheKey& key,
                                const std::string& cacheFolder);
// The cache folder of an expanded texture path: the owning content folder's "/Cache/Textures/"
// (made when missing) when a content folder owns it, else the engine cache's "/Textures/".
std::string getTextureCacheFolder(const std::string& path);
// Folders of loaded content items, consulted by getTextureCacheFolder; set by the content manager.
void setContentFolders(std::vector<std::string> folders);
std::vector<std::string> getContentFolders();

// Width and height from a TGA header (u16 at offsets 12 and 14), without decoding the image.
bool readTgaSize(const std::string& path, std::uint32_t& width, std::uint32_t& height);

// Compresses one level of RGBA pixels (rows of width x 4 bytes) into dest; returns the bytes
// written. Partial edge blocks repeat the level's last row and column.
std::size_t compressLevel(std::uint32_t width, std::uint32_t height, std::uint32_t format, std::uint32_t quality,
                          TextureSlot slot, const std::uint8_t* rgba, std::uint8_t* dest);
// The inverse, used by checks and tools: RGBA pixels of one block-compressed level.
std::vector<std::uint8_t> decompressLevel(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                          const std::uint8_t* blocks);

// A cache payload fits its key only when it holds exactly the key's mip chain.
bool payloadMatchesKey(const TextureCacheKey& key, std::size_t payloadSize);

bool loadTextureData(const std::string& path, const TextureLoadParams& params, LoadedTextureData& out,
                     const std::string& cacheFolder);

// The text from the last "." of the path to its end, dot included; "" without a dot.
std::string getFileExtension(const std::string& path);
// Writes level 0 of a colour texture as an upright image: ".png" a 32-bit PNG, ".jpg" and ".jpeg"
// a 24-bit JPEG, anything else a TGA (8-bit for single-channel textures). False when the format
// has no image form, the texture cannot be read, the path holds a ".." component, or the file
// cannot be written.
bool saveTextureToFile(const rend::GLTexture& texture, const std::string& path);

// A 4 x 4 texture with one level in the engine cache (default textures). Null on failure.
std::unique_ptr<rend::GLTexture> loadSmallTexture(const std::string& path, std::uint32_t format);

}  // namespace TextureUtil
