#pragma once
// The engine's texture formats and the arithmetic of packed mip chains.
//
// Texel data of a texture lies packed slice by slice and, within a slice, level by level from the
// largest. Block-compressed formats (BC1 to BC5) store 4 x 4 texel blocks; a level smaller than a
// block still takes one whole block.
#include <cstddef>
#include <cstdint>

namespace rend {

enum TextureFormat : std::uint32_t {
    BC1 = 0,
    BC2 = 1,
    BC3 = 2,
    BC4 = 3,
    BC5 = 4,
    NO_FORMAT = 5,
    R11G11B10F = 6,
    RGBA8 = 7,
    RG16 = 8,
    R16 = 9,
    R32 = 10,
    R32G8X24 = 11,
    R24G8 = 12,
    R8 = 13,
    TEXTURE_FORMAT_COUNT = 14,
};

struct TextureFormatInfo {
    std::uint32_t bitsPerPixel;
    std::uint32_t bytesPerBlock;
    std::uint32_t blockWidth;
    std::uint32_t blockHeight;
    // GL internal format of a colour texture and of a depth texture (0: none).
    std::uint32_t colourFormat;
    std::uint32_t depthFormat;
    // Client format and type of uncompressed uploads (0 for compressed formats).
    std::uint32_t uploadFormat;
    std::uint32_t uploadType;
    std::uint32_t depthUploadFormat;
    std::uint32_t depthUploadType;
};

// The row of a format; formats out of range give the all-zero row of NO_FORMAT.
const TextureFormatInfo& textureFormatInfo(std::uint32_t format);
bool isBlockCompressed(std::uint32_t format);

// Row pitch and slice pitch (bytes) of one level of w x h texels, each raised to at least 1.
struct LevelPitch {
    std::size_t rowPitch = 0;
    std::size_t slicePitch = 0;
};
LevelPitch levelPitch(std::uint32_t format, std::uint32_t width, std::uint32_t height);

// Drops up to `skip` of the largest levels of a chain stored largest first. Level sizes here do
// not raise small levels to one block or texel: they follow the loaders' own size rule.
struct MipChain {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t mipCount = 0;
};
MipChain skipTopMipLevels(const std::uint8_t* data, std::size_t size, std::uint32_t width,
                          std::uint32_t height, std::uint32_t format, std::uint32_t mipCount,
                          std::uint32_t skip);

// A vertex element's GL attribute format chosen by its size in bytes: 1 one unsigned byte read
// as an integer, 2 one half float, 4, 8 and 12 one to three floats, anything else four floats.
struct VertexFormat {
    std::uint32_t components;
    std::uint32_t type;
    bool integer;
    // Bytes the element takes in the vertex.
    std::uint32_t byteSize;
};
VertexFormat vertexFormatForSize(std::uint32_t size);

}  // namespace rend
