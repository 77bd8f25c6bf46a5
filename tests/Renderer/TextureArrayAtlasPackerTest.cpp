// The texture-array atlas: adds, the right/down packing, layer limits and the pixels drawn.
#include "Renderer/DeviceTestSupport.h"
#include "Resources/ResourceTestSupport.h"
#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/renderer/TextureArrayAtlasPacker.h"

namespace {

namespace fs = std::filesystem;

// Runs against a real device, since the tests read texels back. Each test gets a new packer with
// small 256-texel layers and 4 texels of padding, and the positions expected below are worked out
// from these two numbers.
class AtlasTest : public rendertest::RendererFixture {
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        // Returning from the base SetUp does not end this one. Without a device the members stay
        // null, which TearDown copes with because resetting an empty pointer does nothing.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_resources = std::make_unique<ResourceManager>(2);
        m_packer = std::make_unique<TextureArrayAtlasPacker>();
        m_packer->m_name = "TestAtlas";
        m_packer->m_uLayerSize = 256;
        m_packer->m_uPadding = 4;
    }

    void TearDown() override
    {
        // The reverse of the order in SetUp: the packer refers to a texture resource, so it goes
        // before the manager, and both go before the base class ends the renderer.
        m_packer.reset();
        m_resources.reset();
        RendererFixture::TearDown();
    }

    // A TGA whose top half is `top` and bottom half `bottom` (RGBA).
    std::string image(const std::string& name, int w, int h, std::uint32_t top, std::uint32_t bottom = 0)
    {
        const std::string path = m_folder / name;
        // A bottom of 0 means "same as top", so a fully transparent black lower half cannot be
        // asked for.
        EXPECT_TRUE(restest::writeImage(path, w, h, [=](int, int y) { return y < h / 2 ? top : (bottom ? bottom : top); }));
        return path;
    }

    restest::TempFolder m_folder;
    std::unique_ptr<ResourceManager> m_resources;
    std::unique_ptr<TextureArrayAtlasPacker> m_packer;
};

TEST_F(AtlasTest, AddsAreKeyedByPathAndRefuseWhatCannotFit)
{
    const std::string a = image("a.tga", 10, 10, 0xFFFFFFFF);
    const std::uint64_t key = m_packer->addTexture(a);
    // A key of 0 stands for a refused image, so no accepted image may have it.
    EXPECT_NE(key, 0u);
    EXPECT_EQ(m_packer->addTexture(a), key);
    EXPECT_EQ(m_packer->getImageCount(), 1u);

    struct Case {
        std::string path;
        bool accepted;
        const char* error;
    };
    // The PNG really exists, so its refusal is due to its type. A missing .tga is refused with the
    // same message.
    restest::writeImage(m_folder / "p.png", 4, 4, [](int, int) { return 0xFFFFFFFFu; }, 32, FIF_PNG);
    // The image plus one padding must stay below the layer size: 252 + 4 = 256 is refused, 251 + 4
    // = 255 is accepted. The same limit holds for the height.
    const Case cases[] = {
        {m_folder / "p.png", false, "texture array atlas packer only supports .tga files."},
        {m_folder / "missing.tga", false, "texture array atlas packer only supports .tga files."},
        {image("wide.tga", 252, 10, 0xFFFFFFFF), false, "is to big to fit in the texure array atlas."},
        {image("tall.tga", 10, 252, 0xFFFFFFFF), false, "is to big to fit in the texure array atlas."},
        {image("fits.tga", 251, 10, 0xFFFFFFFF), true, nullptr},
    };
    for (const Case& c : cases) {
        m_log.clear();
        EXPECT_EQ(m_packer->addTexture(c.path) != 0, c.accepted) << c.path;
        if (c.error != nullptr)
            EXPECT_TRUE(m_log.contains(c.error)) << m_log.dump();
    }
    // Only a.tga and fits.tga are in; a refused image leaves no entry behind.
    EXPECT_EQ(m_packer->getImageCount(), 2u);
}

TEST_F(AtlasTest, TwoImagesShareARowAndTheirPixelsLandPadded)
{
    const std::uint64_t first = m_packer->addTexture(image("one.tga", 100, 100, 0xFF0000FF, 0x0000FFFF));
    const std::uint64_t second = m_packer->addTexture(image("two.tga", 100, 100, 0x00FF00FF));
    ASSERT_TRUE(m_packer->build());
    EXPECT_EQ(m_packer->m_uLayerCount, 1u);
    const AtlasTextureInfo a = m_packer->getTextureInfo(first);
    const AtlasTextureInfo b = m_packer->getTextureInfo(second);
    EXPECT_FLOAT_EQ(a.u, 4.0f / 256);
    EXPECT_FLOAT_EQ(a.v, 4.0f / 256);
    EXPECT_FLOAT_EQ(a.width, 100.0f / 256);
    // Each image occupies 4 + 100 + 4 = 108 texels. The second cell therefore starts at x = 108,
    // and its pixels start after the padding at 112.
    EXPECT_FLOAT_EQ(b.u, 112.0f / 256);
    EXPECT_FLOAT_EQ(b.v, 4.0f / 256);
    // The stored x is the corner of the cell with its padding, while the texture info above points
    // at the first pixel of the image.
    EXPECT_EQ(m_packer->findImage(second)->x, 108u);

    ASSERT_NE(m_packer->m_pTexture, nullptr);
    const rend::GLTexture& texture = *m_packer->m_pTexture->getCurrentTexture();
    EXPECT_EQ(texture.getDescription().arraySize, 1);
    // The padding stays clear; the first drawn row is the image's bottom row (blue).
    EXPECT_EQ(texel(texture, 3, 3), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(texel(texture, 4, 4), (std::array<int, 4>{0, 0, 255, 255}));
    // The image covers rows 4 to 103, so this is its last drawn row, the red top of the source
    // image.
    EXPECT_EQ(texel(texture, 4, 103), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(texel(texture, 112, 50), (std::array<int, 4>{0, 255, 0, 255}));
    // Columns 104 to 111 are the padding of both neighbours, which keeps filtering from mixing the
    // two images.
    EXPECT_EQ(texel(texture, 104, 50), (std::array<int, 4>{0, 0, 0, 0}));
    // An unknown key, 0 or any other, gives an info filled with zeros, so a caller can tell a miss
    // by its width of 0.
    EXPECT_EQ(m_packer->getTextureInfo(0).width, 0.0f);
    EXPECT_EQ(m_packer->getTextureInfo(12345).layer, 0u);
}

TEST_F(AtlasTest, ImagesThatFitNoLayerStartANewOneUpToTheLimit)
{
    // The limit has to be set before build, which checks against it.
    m_packer->m_uDeviceLayerLimit = 2;
    std::vector<std::uint64_t> keys;
    // With padding each image needs 208 texels, so no two of them fit side by side or one above
    // the other in a 256 layer.
    for (int i = 0; i < 2; ++i)
        keys.push_back(m_packer->addTexture(image("big" + std::to_string(i) + ".tga", 200, 200, 0xFFFFFFFF)));
    ASSERT_TRUE(m_packer->build());
    EXPECT_EQ(m_packer->m_uLayerCount, 2u);
    // The sum is 1 only if one image is on layer 0 and the other on layer 1; which one comes first
    // is left open.
    EXPECT_EQ(m_packer->getTextureInfo(keys[1]).layer + m_packer->getTextureInfo(keys[0]).layer, 1u);
    TextureResource* built = m_packer->m_pTexture;

    m_packer->addTexture(image("big2.tga", 200, 200, 0xFFFFFFFF));
    m_log.clear();
    EXPECT_FALSE(m_packer->build());
    EXPECT_TRUE(m_log.contains("The txture array atlas has reached the max amount of layers possible: 2"));
    // The third image would need a third layer. The failed build leaves the earlier texture in
    // place, so what was built before can still be drawn.
    EXPECT_EQ(m_packer->m_pTexture, built);
}

TEST_F(AtlasTest, PixelBufferBeyondTheMemoryCapIsRefused)
{
    m_packer->addTexture(image("one.tga", 100, 100, 0xFFFFFFFF));
    m_packer->addTexture(image("two.tga", 200, 200, 0xFFFFFFFF));
    // One layer of 256 x 256 x 4 bytes fits; the second one does not.
    m_packer->m_uMaxBufferBytes = 256 * 256 * 4;
    EXPECT_EQ(m_packer->maxLayers(), 1u);
    EXPECT_FALSE(m_packer->build());
    EXPECT_EQ(m_packer->m_pTexture, nullptr);
    // A 4096 x 4096 layer size and the full layer count need 128 GiB: the arithmetic stays exact.
    m_packer->m_uLayerSize = 4096;
    m_packer->m_uMaxBufferBytes = std::uint64_t{64} << 30;
    m_packer->m_uDeviceLayerLimit = 4096;
    // A layer takes 4096 * 4096 * 4 bytes, 64 MiB, and 64 GiB holds 1024 of them. The smaller of
    // the two limits wins, here memory over the device's 4096. The byte counts need 64 bits.
    EXPECT_EQ(m_packer->maxLayers(), 1024u);
}

TEST_F(AtlasTest, EmptyBuildFailsAndClearReleasesTheImages)
{
    EXPECT_FALSE(m_packer->build());
    EXPECT_TRUE(m_log.contains("Can't build a atlas with no textures."));
    // Taken after the failed build and before the image is added, so the difference at the end
    // covers just the add, the build and the clear.
    const std::int32_t live = g_allocationsLive.load();
    m_packer->addTexture(image("x.tga", 8, 8, 0xFFFFFFFF));
    // Set before build, so that there are still images left for clear to release.
    m_packer->m_bKeepImages = true;
    ASSERT_TRUE(m_packer->build());
    m_packer->clear();
    EXPECT_EQ(m_packer->getImageCount(), 0u);
    // The built texture stays: its record and its texture wrapper.
    EXPECT_EQ(g_allocationsLive.load(), live + 2);
}

}  // namespace
