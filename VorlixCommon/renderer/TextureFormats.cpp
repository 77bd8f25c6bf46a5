/*
 * Answers questions about texture formats from one constant table indexed by format number, and
 * does the size arithmetic of mip levels on top of it. The pitch and level-skipping functions
 * fetch a format's row and then branch on whether it is block compressed, counting whole blocks in
 * one case and bits per texel in the other. The mapping from vertex element size to GL attribute
 * type is independent of the table. Nothing here keeps mutable state.
 */
#include "VorlixCommon/renderer/TextureFormats.h"

#include <epoxy/gl.h>

namespace rend {
namespace {

// Rows are looked up by enum value, so their order must follow TextureFormat exactly. The
// NO_FORMAT row has block sizes of 0 and must never reach a division; the block-compressed test in
// front of each division sees to that.
constexpr TextureFormatInfo kFormats[TEXTURE_FORMAT_COUNT] = {
    {4, 8, 4, 4, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, 0, 0, 0},
    {8, 16, 4, 4, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 0, 0, 0},
    {8, 16, 4, 4, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 0, 0, 0},
    {4, 8, 4, 4, GL_COMPRESSED_RED_RGTC1, 0, 0, 0, 0, 0},
    {8, 16, 4, 4, GL_COMPRESSED_RG_RGTC2, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {32, 4, 1, 1, GL_R11F_G11F_B10F, 0, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, 0, 0},
    {32, 4, 1, 1, GL_RGBA8, 0, GL_RGBA, GL_UNSIGNED_BYTE, 0, 0},
    {32, 4, 1, 1, GL_RG16, 0, GL_RG, GL_UNSIGNED_SHORT, 0, 0},
    {16, 2, 1, 1, GL_R16, GL_DEPTH_COMPONENT16, GL_RED, GL_UNSIGNED_SHORT, GL_DEPTH_COMPONENT,
     GL_UNSIGNED_SHORT},
    {32, 4, 1, 1, GL_R32F, GL_DEPTH_COMPONENT32F, GL_RED, GL_FLOAT, GL_DEPTH_COMPONENT, GL_FLOAT},
    {64, 4, 1, 1, GL_DEPTH32F_STENCIL8, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL,
     GL_FLOAT_32_UNSIGNED_INT_24_8_REV, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV},
    {32, 4, 1, 1, GL_DEPTH24_STENCIL8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
     GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8},
    {8, 1, 1, 1, GL_R8, 0, GL_RED, GL_UNSIGNED_BYTE, 0, 0},
};

// Rounds up: 5 texels in blocks of 4 give (5 + 3) / 4 = 2. The divisor must not be 0, and value +
// divisor - 1 must fit in 32 bits.
std::uint32_t ceilDivide(std::uint32_t value, std::uint32_t divisor)
{
    return (value + divisor - 1) / divisor;
}

}  // namespace

const TextureFormatInfo& textureFormatInfo(std::uint32_t format)
{
    return format < TEXTURE_FORMAT_COUNT ? kFormats[format] : kFormats[NO_FORMAT];
}

// Relies on BC1 to BC5 being numbered 0 to 4 without gaps; a compressed format numbered elsewhere
// would be treated as plain texels.
bool isBlockCompressed(std::uint32_t format) { return format <= BC5; }

LevelPitch levelPitch(std::uint32_t format, std::uint32_t width, std::uint32_t height)
{
    const TextureFormatInfo& info = textureFormatInfo(format);
    const std::uint32_t w = width < 1 ? 1 : width;
    const std::uint32_t h = height < 1 ? 1 : height;
    LevelPitch pitch;
    if (isBlockCompressed(format)) {
        // A 10 x 6 level in BC1 has 3 x 2 blocks of 8 bytes, so its row pitch is 24 and its slice
        // pitch 48.
        pitch.rowPitch = static_cast<std::size_t>(ceilDivide(w, info.blockWidth)) * info.bytesPerBlock;
        pitch.slicePitch = static_cast<std::size_t>(ceilDivide(h, info.blockHeight)) * pitch.rowPitch;
    } else {
        pitch.rowPitch = static_cast<std::size_t>(info.bitsPerPixel / 8) * w;
        pitch.slicePitch = pitch.rowPitch * h;
    }
    return pitch;
}

MipChain skipTopMipLevels(const std::uint8_t* data, std::size_t size, std::uint32_t width,
                          std::uint32_t height, std::uint32_t format, std::uint32_t mipCount,
                          std::uint32_t skip)
{
    const TextureFormatInfo& info = textureFormatInfo(format);
    std::size_t offset = 0;
    while (width != 0) {
        // These tests also keep the unsigned counters from wrapping when they are decremented
        // below. The loop may stop before skip is used up, so callers must go by the returned size
        // and level count.
        if (height == 0 || mipCount == 0 || skip == 0)
            break;
        std::size_t levelSize = 0;
        if (isBlockCompressed(format)) {
            levelSize = static_cast<std::size_t>(ceilDivide(height, info.blockHeight)) *
                ceilDivide(width, info.blockWidth) * info.bytesPerBlock;
        } else {
            levelSize = static_cast<std::size_t>(info.bitsPerPixel) * width * height / 8;
        }
        // A chain shorter than its description stops at its end instead of running past it.
        if (offset + levelSize > size)
            break;
        offset += levelSize;
        --mipCount;
        --skip;
        width /= 2;
        height /= 2;
    }
    // The result points into the caller's buffer and copies nothing. An 8 x 8 RGBA8 chain of 4
    // levels with skip 2 moves on by 256 + 64 = 320 bytes and leaves 2 levels starting at 2 x 2.
    return {data + offset, size - offset, width, height, mipCount};
}

VertexFormat vertexFormatForSize(std::uint32_t size)
{
    switch (size) {
    case 1:
        return {1, GL_UNSIGNED_BYTE, true, 1};
    case 2:
        return {1, GL_HALF_FLOAT, false, 2};
    case 4:
        return {1, GL_FLOAT, false, 4};
    case 8:
        return {2, GL_FLOAT, false, 8};
    case 12:
        return {3, GL_FLOAT, false, 12};
    default:
        // The reported byte size is 16 here whatever size was asked for.
        return {4, GL_FLOAT, false, 16};
    }
}

}  // namespace rend
