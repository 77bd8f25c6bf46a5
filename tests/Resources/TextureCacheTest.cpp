/*
 * Checks how a texture source becomes mip level data, and how that data is kept in a cache file
 * between loads. The first tests pin down the arithmetic: level counts, byte sizes, cache names
 * and the encoded key. The later ones write small images into a temporary folder, run them through
 * the load helper and look at the returned bytes, and at the cache file where reuse matters. Size,
 * format, level count and flip make up the key, so loads of one source with different settings use
 * different cache files.
 */
#include "Resources/ResourceTestSupport.h"
#include "VorlixCommon/Resources/CacheFile.h"
#include "VorlixCommon/renderer/TextureUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using restest::TempFolder;

TEST(TextureUtil, MipListTable)
{
    struct Case {
        std::uint32_t w, h, format, levels;
    };
    const Case cases[] = {
        {1000, 1000, rend::BC3, 8}, {4, 4, rend::BC3, 1}, {2, 2, rend::BC3, 0}, {8, 2, rend::RGBA8, 2},
        {1, 1, rend::RGBA8, 1},     {256, 4, rend::BC1, 1}, {0, 16, rend::RGBA8, 0},
    };
    // Sides are halved, rounding down, until one falls below 4 for block formats or below 1 for
    // the others. So 1000 goes 500, 250, 125, 62, 31, 15, 7, eight levels in all, and 256 x 4 BC1
    // stops after one because the next would be 128 x 2.
    for (const Case& c : cases)
        EXPECT_EQ(TextureUtil::countMipLevels(c.w, c.h, c.format), c.levels) << c.w << "x" << c.h << " " << c.format;
}

TEST(TextureUtil, LevelSizeTable)
{
    struct Case {
        std::uint32_t w, h, format;
        std::uint64_t bytes;
    };
    const Case cases[] = {
        {4, 4, rend::BC1, 8},       {4, 4, rend::BC3, 16},   {5, 4, rend::BC4, 16}, {7, 7, rend::BC5, 64},
        {4, 2, rend::RGBA8, 32},    {3, 3, rend::R8, 9},     {16384, 16384, rend::RGBA8, 1073741824ull},
    };
    // Block formats round each side up to whole 4 x 4 blocks: 5 x 4 BC4 takes 2 blocks of 8 bytes,
    // and 7 x 7 BC5 takes 4 blocks of 16.
    for (const Case& c : cases)
        EXPECT_EQ(TextureUtil::getLevelSize(c.w, c.h, c.format), c.bytes);
    // 256 x 256 BC3 with its 7 levels down to 4 x 4.
    EXPECT_EQ(TextureUtil::getChainSize(256, 256, rend::BC3, 7), 65536u + 16384 + 4096 + 1024 + 256 + 64 + 16);
}

TEST(TextureUtil, CacheNameOfTheSmallDiffuseDefault)
{
    TextureCacheKey key{4, 4, rend::BC3, 1, 0};
    EXPECT_EQ(key.text(), "4x4_2_1_0");
    EXPECT_EQ(TextureUtil::getTextureCachePath("$GAME_DATA/Textures/Default/default_dif.tga", key, "/c/"),
              "/c/default_dif.tga_7fe6399a8a71df4.tco");
    // The suffix is the same as above although the source differs, so it depends on the key alone.
    // Backslashes also count as separators when the folder is cut off.
    EXPECT_EQ(TextureUtil::getTextureCachePath("a\\b\\n.png", key, ""), "n.png_7fe6399a8a71df4.tco");
}

TEST(TextureUtil, SlotFromNameTable)
{
    EXPECT_EQ(getTextureSlotFromName("a_dif.tga"), TextureSlot::Diffuse);
    EXPECT_EQ(getTextureSlotFromName("a_asg.png"), TextureSlot::Asg);
    EXPECT_EQ(getTextureSlotFromName("a_nor.tga"), TextureSlot::Normal);
    EXPECT_EQ(getTextureSlotFromName("a_ao.tga"), TextureSlot::AmbientOcclusion);
    EXPECT_EQ(getTextureSlotFromName("a_rgb.tga"), TextureSlot::Rgb);
    // The last suffix before the extension decides, so _dif wins over _nor here. Without an
    // extension no suffix is recognised, as the next line shows.
    EXPECT_EQ(getTextureSlotFromName("a_nor_dif.tga"), TextureSlot::Diffuse);
    EXPECT_EQ(getTextureSlotFromName("a_dif"), TextureSlot::None);
}

TEST(TextureUtil, KeyDecodeRefusesKeysNoLoaderWrites)
{
    const TextureCacheKey good{64, 32, rend::BC1, 4, 1};
    // The key takes 24 bytes: 32-bit fields, low byte first, for version, width, height, format,
    // levels and flip. That is why one zero byte at offset 4 turns width 64 into 0. A 64 x 32 BC1
    // image lists 4 levels, the last being 8 x 4, so 5 is refused.
    auto bytes = good.encode();
    ASSERT_TRUE(TextureCacheKey::decode(bytes.data(), bytes.size()));
    const std::vector<std::pair<int, std::uint8_t>> damages = {
        {0, 2},        // version
        {4, 0},        // width 0 (64 -> 0)
        {12, 5},       // NO_FORMAT
        {12, 40},      // format out of range
        {16, 5},       // more levels than 64 x 32 BC1 lists
        {16, 0},       // no level
        {20, 2},       // flip is 0 or 1
    };
    for (const auto& [offset, value] : damages) {
        auto damaged = bytes;
        damaged[offset] = value;
        EXPECT_FALSE(TextureCacheKey::decode(damaged.data(), damaged.size())) << offset;
    }
    EXPECT_FALSE(TextureCacheKey::decode(bytes.data(), bytes.size() - 1));
}

// Packs red into the top byte, then green, blue and alpha. Red follows x and green follows y in
// steps of 16, which fits a byte up to coordinate 15; at y = 16 green would spill into red.
std::uint32_t gradient(int x, int y)
{
    return (std::uint32_t(x * 16) << 24) | (std::uint32_t(y * 16) << 16) | (0x80u << 8) | 0xFFu;
}

LoadedTextureData load(const std::string& path, std::uint32_t format, const std::string& cache,
                       std::uint32_t mipCount = 0, std::uint8_t flip = 0)
{
    TextureLoadParams params;
    params.format = format;
    params.mipCount = mipCount;
    params.flip = flip;
    LoadedTextureData out;
    EXPECT_TRUE(TextureUtil::loadTextureData(path, params, out, cache));
    return out;
}

TEST(TextureLoad, CacheIsWrittenReusedAndRebuiltAfterTheSourceChanges)
{
    TempFolder folder;
    const std::string source = folder / "ramp_dif.tga";
    ASSERT_TRUE(restest::writeImage(source, 16, 16, gradient));
    const std::string cache = folder.path + "/";

    const LoadedTextureData first = load(source, rend::BC3, cache);
    EXPECT_EQ(first.mipCount, 3u);
    EXPECT_EQ(first.data.size(), 256u + 64 + 16);
    // A requested count of 0 means the full list, and the key holds the resulting 3 levels (16, 8
    // and 4 pixels), not the 0.
    const std::string cachePath = TextureUtil::getTextureCachePath(source, {16, 16, rend::BC3, 3, 0}, cache);
    ASSERT_TRUE(std::filesystem::exists(cachePath));

    // Mark the cached payload: a second load must hand back the marked bytes, not recompress.
    auto image = restest::readBytes(cachePath);
    // The last byte belongs to the payload, which the cache check does not compare, so the marked
    // file still counts as valid. XOR with a nonzero value is sure to change the byte.
    image.back() ^= 0x5A;
    restest::writeBytes(cachePath, image);
    const LoadedTextureData second = load(source, rend::BC3, cache);
    EXPECT_EQ(second.data.back(), first.data.back() ^ 0x5A);

    ASSERT_TRUE(restest::writeImage(source, 16, 16, [](int, int) { return 0xFF0000FFu; }));
    const LoadedTextureData third = load(source, rend::BC3, cache);
    EXPECT_NE(third.data, first.data);
    // The file is a 12-byte header, the 24-byte key and the payload.
    EXPECT_EQ(restest::readBytes(cachePath).size(), 12u + 24 + third.data.size());
}

TEST(TextureLoad, CacheWithAPayloadThatDoesNotFitItsKeyIsRebuilt)
{
    TempFolder folder;
    const std::string source = folder / "ramp.tga";
    ASSERT_TRUE(restest::writeImage(source, 8, 8, gradient));
    const std::string cache = folder.path + "/";
    const LoadedTextureData good = load(source, rend::RGBA8, cache);
    ASSERT_EQ(good.data.size(), 4u * (64 + 16 + 4 + 1));

    // A crafted cache shipped next to its source: right CRC and key, short payload.
    const TextureCacheKey key{8, 8, rend::RGBA8, 4, 0};
    const std::string cachePath = TextureUtil::getTextureCachePath(source, key, cache);
    // The key promises four levels, 85 pixels or 340 bytes. Ten bytes must lead to a rebuild and
    // not be handed out as level data.
    const std::vector<std::uint8_t> shortPayload(10, 0xEE);
    ASSERT_TRUE(CacheFile::write(cachePath, source, key.encode(), shortPayload.data(), shortPayload.size()));
    const LoadedTextureData reloaded = load(source, rend::RGBA8, cache);
    EXPECT_EQ(reloaded.data, good.data);
    EXPECT_EQ(restest::readBytes(cachePath).size(), 12u + 24 + good.data.size());
}

TEST(TextureLoad, NormalMapChannelPacking)
{
    TempFolder folder;
    const std::string source = folder / "bump_nor.tga";
    // R = 200, G = 60 everywhere: the normal's X and Y.
    ASSERT_TRUE(restest::writeImage(source, 8, 8, [](int, int) { return 0xC83C80FFu; }));
    const std::string cache = folder.path + "/";

    // The _nor name makes this a normal map. BC3 moves X into alpha, keeps Y in green and clears
    // red and blue, while BC5 keeps X and Y in red and green. Both are lossy, hence the tolerance
    // of 4.
    const LoadedTextureData bc3 = load(source, rend::BC3, cache, 1);
    const auto bc3Pixels = TextureUtil::decompressLevel(8, 8, rend::BC3, bc3.data.data());
    const LoadedTextureData bc5 = load(source, rend::BC5, cache, 1);
    const auto bc5Pixels = TextureUtil::decompressLevel(8, 8, rend::BC5, bc5.data.data());
    for (std::size_t i = 0; i < 64; ++i) {
        EXPECT_NEAR(bc3Pixels[4 * i + 0], 0, 4);
        EXPECT_NEAR(bc3Pixels[4 * i + 1], 60, 4);
        EXPECT_NEAR(bc3Pixels[4 * i + 2], 0, 4);
        EXPECT_NEAR(bc3Pixels[4 * i + 3], 200, 4);
        EXPECT_NEAR(bc5Pixels[4 * i + 0], 200, 4);
        EXPECT_NEAR(bc5Pixels[4 * i + 1], 60, 4);
    }
}

TEST(TextureLoad, RowsRunBottomFirstUnlessFlipped)
{
    TempFolder folder;
    const std::string source = folder / "rows.png";
    // Top row red, everything else blue.
    ASSERT_TRUE(restest::writeImage(source, 4, 4, [](int, int y) { return y == 0 ? 0xFF0000FFu : 0x0000FFFFu; }, 32,
                                    FIF_PNG));
    const std::string cache = folder.path + "/";
    const LoadedTextureData plain = load(source, rend::RGBA8, cache, 1);
    const LoadedTextureData flipped = load(source, rend::RGBA8, cache, 1, 1);
    ASSERT_EQ(plain.data.size(), 64u);
    // A row is 16 bytes, so byte 48 starts the fourth row.
    EXPECT_EQ(plain.data[48], 0xFF);  // last row in memory is the top row
    EXPECT_EQ(plain.data[0], 0x00);
    EXPECT_EQ(flipped.data[0], 0xFF);
    EXPECT_EQ(flipped.data[2], 0x00);
    EXPECT_EQ(flipped.data[3], 0xFF);
}

TEST(TextureLoad, GreyscaleAsR8KeepsOneBytePerPixelAndRgbGainsAlpha)
{
    TempFolder folder;
    const std::string grey = folder / "grey.png";
    ASSERT_TRUE(restest::writeImage(grey, 4, 4, [](int x, int) { return std::uint32_t(x * 60) << 24; }, 8, FIF_PNG));
    const LoadedTextureData r8 = load(grey, rend::R8, folder.path + "/", 1);
    ASSERT_EQ(r8.data.size(), 16u);
    // Grey is x * 60, so the fourth pixel of a row is 180.
    EXPECT_EQ(r8.data[3], 180);

    const std::string rgb = folder / "rgb.tga";
    ASSERT_TRUE(restest::writeImage(rgb, 4, 4, [](int, int) { return 0x102030FFu; }, 24));
    const LoadedTextureData rgba = load(rgb, rend::RGBA8, folder.path + "/", 1);
    ASSERT_EQ(rgba.data.size(), 64u);
    EXPECT_EQ(rgba.data[0], 0x10);
    EXPECT_EQ(rgba.data[1], 0x20);
    EXPECT_EQ(rgba.data[2], 0x30);
    EXPECT_EQ(rgba.data[3], 0xFF);
}

TEST(TextureLoad, ErrorsAreReportedAsFailures)
{
    TempFolder folder;
    TextureLoadParams params;
    LoadedTextureData out;
    EXPECT_FALSE(TextureUtil::loadTextureData(folder / "missing.tga", params, out, folder.path + "/"));
    restest::writeBytes(folder / "junk.qqq", {1, 2, 3, 4});
    EXPECT_FALSE(TextureUtil::loadTextureData(folder / "junk.qqq", params, out, folder.path + "/"));
    // Named ".tga" but not a TGA: the signature test catches the header-only size read.
    ASSERT_TRUE(restest::writeImage(folder / "really_png.tga", 4, 4, gradient, 32, FIF_PNG));
    EXPECT_TRUE(TextureUtil::loadTextureData(folder / "really_png.tga", params, out, folder.path + "/"));
    EXPECT_EQ(out.width, 4u);
    // A 2 x 2 image has no level a block format can hold.
    ASSERT_TRUE(restest::writeImage(folder / "tiny.tga", 2, 2, gradient));
    params.format = rend::BC1;
    EXPECT_FALSE(TextureUtil::loadTextureData(folder / "tiny.tga", params, out, folder.path + "/"));
}

TEST(TextureLoad, MissingCacheFolderStillLoads)
{
    TempFolder folder;
    ASSERT_TRUE(restest::writeImage(folder / "a.tga", 4, 4, gradient));
    // The cache file cannot be written here, and that must not fail the load. One BC1 block is 8
    // bytes.
    const LoadedTextureData data = load(folder / "a.tga", rend::BC1, folder / "no/such/folder/");
    EXPECT_EQ(data.data.size(), 8u);
}

}  // namespace
