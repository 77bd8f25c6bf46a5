// Textures written as image files: the file type by extension, upright rows, channel order, and
// failures that report false.
#include <FreeImage.h>

#include <fstream>
#include <iterator>
#include <random>

#include "Renderer/DeviceTestSupport.h"
#include "Resources/ResourceTestSupport.h"
#include "VorlixCommon/renderer/TextureUtil.h"
#include "support/FailingFolder.h"

namespace {

// The extension runs from the last dot of the whole string to its end, with the dot and the letter
// case kept. Folder separators are not looked at, so "a.b/pic" gives ".b/pic"; a string with no
// dot gives an empty extension.
TEST(TextureSave, FileExtensionTable)
{
    struct Case {
        const char* path;
        const char* extension;
    };
    const Case cases[] = {{"a/b.c/pic.png", ".png"}, {"pic.tar.gz", ".gz"}, {"a.b/pic", ".b/pic"},
                          {"noextension", ""},       {"x.", "."},            {"$GAME_DATA/i.JPG", ".JPG"}};
    for (const Case& c : cases)
        EXPECT_EQ(TextureUtil::getFileExtension(c.path), c.extension) << c.path;
}

// Makes small textures whose halves differ, so a picture saved upside down or with its channels
// swapped cannot pass for the right one.
class TextureSaveGL : public rendertest::RendererFixture {
protected:
    // Top half red, bottom half (0, 0, 255, 128).
    std::unique_ptr<rend::GLTexture> makeSplit(std::uint32_t format)
    {
        // R8 has one byte per texel and any other format is taken to have four, so only four-byte
        // colour formats may be passed besides R8.
        const int bytes = format == rend::R8 ? 1 : 4;
        std::vector<std::uint8_t> texels(8 * 8 * bytes);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                // Rows are packed without padding: texel x 1, y 7 of a four-byte format starts at
                // byte (7 * 8 + 1) * 4 = 228.
                std::uint8_t* p = texels.data() + (y * 8 + x) * bytes;
                if (bytes == 1) {
                    p[0] = y < 4 ? 200 : 50;
                    continue;
                }
                // Red and blue sit in opposite halves and the alphas differ, so a red-blue swap, a
                // flip and a lost alpha each give a different wrong answer.
                const std::uint8_t top[4] = {255, 0, 0, 255}, bottom[4] = {0, 0, 255, 128};
                std::memcpy(p, y < 4 ? top : bottom, 4);
            }
        }
        auto description = describe(rend::COLOR_TEXTURE_KIND, format, rend::IMMUTABLE_TEXTURE, 8, 8);
        // Points into the local vector, so the texture has to be created before this function
        // returns.
        description.data = texels.data();
        return makeTexture(description);
    }

    restest::TempFolder m_folder;
};

TEST_F(TextureSaveGL, TypeAndDepthFollowTheExtension)
{
    const auto texture = makeSplit(rend::RGBA8);
    struct Case {
        const char* name;
        FREE_IMAGE_FORMAT type;
        unsigned bpp;
    };
    // JPEG has no alpha channel, hence 24 bits. Extensions other than the PNG and JPEG ones here,
    // and a missing one, come out as Targa, so d.bmp holds a Targa picture.
    const Case cases[] = {{"a.png", FIF_PNG, 32}, {"b.jpg", FIF_JPEG, 24}, {"c.jpeg", FIF_JPEG, 24},
                          {"d.bmp", FIF_TARGA, 32}, {"e", FIF_TARGA, 32}};
    for (const Case& c : cases) {
        const std::string path = m_folder / c.name;
        ASSERT_TRUE(TextureUtil::saveTextureToFile(*texture, path)) << c.name;
        // The type is found from the file's contents, so the name d.bmp does not hide what was
        // written.
        EXPECT_EQ(FreeImage_GetFileType(path.c_str(), 0), c.type) << c.name;
        FIBITMAP* loaded = FreeImage_Load(c.type, path.c_str(), 0);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(FreeImage_GetBPP(loaded), c.bpp) << c.name;
        // The caller owns a loaded bitmap and has to unload it.
        FreeImage_Unload(loaded);
    }
}

TEST_F(TextureSaveGL, RowsAreUprightAndChannelsInPlace)
{
    const auto texture = makeSplit(rend::RGBA8);
    const std::string path = m_folder / "split.png";
    ASSERT_TRUE(TextureUtil::saveTextureToFile(*texture, path));
    FIBITMAP* loaded = FreeImage_Load(FIF_PNG, path.c_str(), 0);
    ASSERT_NE(loaded, nullptr);
    RGBQUAD colour{};
    // The image library counts rows from the bottom: row 7 is the top row.
    FreeImage_GetPixelColor(loaded, 1, 7, &colour);
    // The top half is pure red, so a red-blue swap on the way to the library's own channel order
    // would show up as blue.
    EXPECT_EQ(colour.rgbRed, 255);
    EXPECT_EQ(colour.rgbBlue, 0);
    FreeImage_GetPixelColor(loaded, 1, 0, &colour);
    EXPECT_EQ(colour.rgbRed, 0);
    EXPECT_EQ(colour.rgbBlue, 255);
    // Row 0 is the bottom row, whose alpha of 128 must come through unchanged.
    EXPECT_EQ(FreeImage_GetScanLine(loaded, 0)[FI_RGBA_ALPHA], 128);
    FreeImage_Unload(loaded);

    const auto grey = makeSplit(rend::R8);
    const std::string greyPath = m_folder / "grey.tga";
    ASSERT_TRUE(TextureUtil::saveTextureToFile(*grey, greyPath));
    FIBITMAP* greyLoaded = FreeImage_Load(FIF_TARGA, greyPath.c_str(), 0);
    ASSERT_NE(greyLoaded, nullptr);
    // A one-channel texture stays an 8-bit grey picture and is not widened to colour.
    EXPECT_EQ(FreeImage_GetBPP(greyLoaded), 8u);
    // Row 7 is the top again: 200, where a flipped picture would give 50.
    EXPECT_EQ(FreeImage_GetScanLine(greyLoaded, 7)[0], 200);
    FreeImage_Unload(greyLoaded);
}

TEST_F(TextureSaveGL, FailuresReturnFalse)
{
    const auto texture = makeSplit(rend::RGBA8);
    m_log.clear();
    // Saving does not create missing folders; it fails and logs.
    EXPECT_FALSE(TextureUtil::saveTextureToFile(*texture, m_folder / "no/such/folder/x.png"));
    EXPECT_TRUE(m_log.contains("Failed to save image "));
    // A path that climbs out with ".." is refused.
    EXPECT_FALSE(TextureUtil::saveTextureToFile(*texture, m_folder / "../escape.png"));
    // Depth and packed float texels have no form among the saved picture types, so both saves must
    // report failure instead of writing reinterpreted bytes.
    const auto depth = makeTexture(describe(rend::DEPTH_TEXTURE_KIND, rend::R24G8, rend::DEPTH_TEXTURE, 8, 8));
    EXPECT_FALSE(TextureUtil::saveTextureToFile(*depth, m_folder / "depth.png"));
    const auto floats = makeTexture(describe(rend::COLOR_TEXTURE_KIND, rend::R11G11B10F, rend::DEFAULT_TEXTURE, 8, 8));
    EXPECT_FALSE(TextureUtil::saveTextureToFile(*floats, m_folder / "floats.png"));
}

// A picture saved over an old one on a disk that fills (a blueprint's icon saved again): the save
// says it failed and the old picture stays whole. The image library's own file writing calls such
// a write a success and leaves a cut-off file in the old one's place.
TEST_F(TextureSaveGL, APictureThatCannotBeWrittenFailsAndKeepsTheOldOne)
{
    // Noise does not pack: its picture needs more room than the old one frees.
    std::vector<std::uint8_t> noise(64 * 64 * 4);
    // A fixed seed gives the same noise in every run, so the size of the packed picture does not
    // vary between runs.
    std::minstd_rand random(7);
    for (std::uint8_t& texel : noise) texel = std::uint8_t(random());
    auto description = describe(rend::COLOR_TEXTURE_KIND, rend::RGBA8, rend::IMMUTABLE_TEXTURE, 64, 64);
    description.data = noise.data();
    const auto texture = makeTexture(description);
    const std::string folder = m_folder / "full";
    std::filesystem::create_directories(folder);
    // The mount has to outlive the checks below, since they still read the folder.
    testsupport::FailingMount mount(folder, testsupport::FailingMount::Kind::Full);
    if (!mount.ready()) GTEST_SKIP() << mount.error();
    // Room for the old picture only, then the disk filled again.
    std::filesystem::remove(folder + "/filler");
    const std::string old = "the old picture\n";
    // The temporary stream closes at the end of this statement, so the old picture is on the disk
    // before the filler takes the rest.
    std::ofstream(folder + "/icon.png") << old;
    {
        // The inner scope closes the filler before the save begins.
        std::ofstream filler(folder + "/filler2", std::ios::binary);
        const std::string block(4096, 'x');
        // Flushing after each block makes a full disk stop the loop at once, where a buffered
        // write would seem to succeed. The limit of 64 blocks, 262,144 bytes, ends the loop even
        // if the disk never fills.
        for (int i = 0; i < 64 && filler.write(block.data(), block.size()).flush(); ++i) {
        }
    }
    m_log.clear();
    EXPECT_FALSE(TextureUtil::saveTextureToFile(*texture, folder + "/icon.png"));
    EXPECT_TRUE(m_log.contains("the disk is full")) << "the reason is logged";
    std::ifstream kept(folder + "/icon.png", std::ios::binary);
    const std::string now(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>{});
    // Compared inside EXPECT_TRUE so that a failure prints a byte count and not the contents of a
    // binary picture.
    EXPECT_TRUE(now == old) << "the old picture was replaced by " << now.size() << " bytes";
    // rfind with position 0 matches only at the start of the name. It finds leftovers such as
    // "icon.png." plus a suffix, but not icon.png itself, which has no dot after it.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_NE(entry.path().filename().string().rfind("icon.png.", 0), 0u) << "left behind: " << entry.path();
}

}  // namespace
