// Texture records (quality skip, arrays, system kinds, render-target textures), the shared
// full-screen pass and the reversed-depth projections.
#include <glm/gtc/matrix_transform.hpp>

#include "Renderer/DeviceTestSupport.h"
#include "Resources/ResourceTestSupport.h"
#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Resources/TextureResource.h"
#include "VorlixCommon/renderer/FullscreenPass.h"
#include "VorlixCommon/renderer/Projection.h"

namespace {

namespace fs = std::filesystem;

// The number of levels dropped is 2 minus the quality, but only for a chain of three levels or
// more. Three levels at quality 0 drop two and leave one, while two, one or zero levels drop
// nothing.
TEST(TextureResource, QualitySkipTable)
{
    struct Case {
        std::uint32_t levels;
        std::int32_t quality;
        std::uint32_t skip;
    };
    // Quality 2 skips nothing, even for 11 levels. The rows with 3 and 2 levels stand on either
    // side of the limit, so moving it by one fails here.
    const Case cases[] = {{11, 0, 2}, {11, 1, 1}, {11, 2, 0}, {9, 0, 2}, {3, 0, 2}, {2, 0, 0}, {1, 0, 0}, {0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(TextureResource::qualitySkip(c.levels, c.quality), c.skip) << c.levels << " q" << c.quality;
}

// Ready does not mean there is a texture: a record nothing was loaded into reports ready and still
// returns null, so a caller needs the pointer check as well.
TEST(TextureResource, NewRecordIsReadyWithNoTexture)
{
    TextureResource record;
    EXPECT_TRUE(record.isReady());
    EXPECT_EQ(record.getCurrentTexture(), nullptr);
    EXPECT_EQ(record.m_uFormat, rend::NO_FORMAT);
    EXPECT_TRUE(record.m_files.empty());
}

// Divides by w, as the hardware does after the vertex stage, so the tests can compare normalized
// coordinates. An orthographic matrix leaves w at 1 and the division changes nothing; under
// perspective a point in the eye's own plane has w = 0, so the test points all lie in front of the
// eye.
glm::vec4 project(const glm::mat4& m, const glm::vec3& point)
{
    const glm::vec4 clip = m * glm::vec4(point, 1.0f);
    return clip / clip.w;
}

TEST(Projection, PerspectivePutsNearAtOneAndFarAtZero)
{
    // The far distance comes before the near one: 2000, then 0.1. The field of view is the full
    // vertical angle in degrees, followed by the width and height.
    const glm::mat4 m = rend::makePerspectiveMatrix(2000.0f, 0.1f, 46.0f, 1280.0f, 720.0f);
    EXPECT_NEAR(project(m, {0, 0, -0.1f}).z, 1.0f, 1e-5f);
    EXPECT_NEAR(project(m, {0, 0, -2000.0f}).z, 0.0f, 1e-5f);
    // Depth must fall with distance between the two planes as well, so the nearer point has the
    // greater z.
    EXPECT_GT(project(m, {0, 0, -1.0f}).z, project(m, {0, 0, -2.0f}).z);
    // The top edge of the 46 degree view lands on y = 1; x is scaled by the aspect.
    const float top = std::tan(glm::radians(23.0f)) * 10.0f;
    // Half of 46 degrees is 23, so at distance 10 the top edge is at tan(23°) * 10, about 4.245.
    EXPECT_NEAR(project(m, {0, top, -10.0f}).y, 1.0f, 1e-4f);
    // The right edge is the same height times 1280 / 720, about 7.546.
    EXPECT_NEAR(project(m, {top * 1280.0f / 720.0f, 0, -10.0f}).x, 1.0f, 1e-4f);
}

TEST(Projection, OrthographicMapsTheBoxToClipSpaceWithReversedDepth)
{
    // The box runs from x -2 to 6 and y -1 to 3. Near 1 and far 11 are distances along negative z,
    // so the box spans z -1 to -11.
    const glm::mat4 m = rend::makeOrthographicMatrix(-2, 6, -1, 3, 1, 11);
    struct Case {
        glm::vec3 point;
        glm::vec3 clip;
    };
    // Two opposite corners and the centre. The centre is x (-2 + 6) / 2 = 2, y 1 and z -6, which
    // must give depth 0.5, since orthographic depth is linear.
    const Case cases[] = {{{-2, -1, -1}, {-1, -1, 1}}, {{6, 3, -11}, {1, 1, 0}}, {{2, 1, -6}, {0, 0, 0.5f}}};
    for (const Case& c : cases) {
        const glm::vec4 p = project(m, c.point);
        EXPECT_NEAR(p.x, c.clip.x, 1e-5f);
        EXPECT_NEAR(p.y, c.clip.y, 1e-5f);
        EXPECT_NEAR(p.z, c.clip.z, 1e-5f);
    }
}

// Adds image files to the device fixture: a test writes a picture into the game data folder and
// loads it back through its $GAME_DATA path, the way a record is given its files.
class TextureResourceGL : public rendertest::RendererFixture {
protected:
    void SetUp() override
    {
        // The base goes first because the lines below read m_data and depend on whether the base
        // skipped the test.
        RendererFixture::SetUp();
        // A skip or fatal failure in the base only returns from the base's SetUp, so this function
        // has to test for it before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Takes off the file name and the two folders above it, which leaves the folder that
        // $GAME_DATA stands for in the paths write() returns.
        m_gameData = fs::path(m_data.shaderPath("x")).parent_path().parent_path().parent_path();
        fs::create_directories(fs::path(g_cacheFolder) / "Textures");
    }

    // Writes a picture of one colour, packed with red in the highest byte and alpha in the lowest,
    // and returns the $GAME_DATA form of its path instead of the path on disk.
    std::string write(const std::string& name, int w, int h, std::uint32_t colour)
    {
        const std::string path = (m_gameData / name).string();
        // EXPECT is used because ASSERT needs a function that returns void. After a failed write
        // the test goes on, and the load that follows fails too.
        EXPECT_TRUE(restest::writeImage(path, w, h, [colour](int, int) { return colour; }));
        return "$GAME_DATA/" + name;
    }

    fs::path m_gameData;
};

TEST_F(TextureResourceGL, QualityDropsTheLargestLevelsOfLongChains)
{
    const std::string path = write("tile.tga", 1024, 1024, 0x808080FF);
    struct Case {
        std::uint32_t format;
        std::int32_t quality;
        int width;
        int levels;
    };
    // A 1024 picture has 11 levels down to 1 by 1, so quality 0 drops 1024 and 512 and leaves 9.
    // The BC3 chain ends at 4 by 4, one block: 256 down to 4 is 7 levels, and 512 down to 4 is 8.
    const Case cases[] = {{rend::RGBA8, 0, 256, 9}, {rend::RGBA8, 2, 1024, 11}, {rend::BC3, 0, 256, 7},
                          {rend::BC3, 1, 512, 8}};
    for (const Case& c : cases) {
        TextureResource record;
        // kImageSize takes the size from the picture, and a level count of 0 asks for the full
        // chain.
        ASSERT_TRUE(record.loadFromFile(path, TextureResource::kImageSize, TextureResource::kImageSize, c.format, 0,
                                        c.quality, false));
        const rend::TextureDescription& description = record.getCurrentTexture()->getDescription();
        EXPECT_EQ(description.width, c.width) << c.format << " q" << c.quality;
        EXPECT_EQ(description.mipCount, c.levels) << c.format << " q" << c.quality;
    }
    // A chain of two levels is never skipped.
    TextureResource shortChain;
    // The 1024 picture is asked for at 64 by 64 with two levels. At quality 0 the width must stay
    // 64, where a skip of two would have given 16.
    ASSERT_TRUE(shortChain.loadFromFile(path, 64, 64, rend::RGBA8, 2, 0, false));
    EXPECT_EQ(shortChain.getCurrentTexture()->getDescription().width, 64);
}

TEST_F(TextureResourceGL, ArrayLayersFollowTheFirstLayersSize)
{
    const std::string big = write("big.tga", 64, 64, 0xFF0000FF);
    // Half the size of the first picture, so its layer shows whether it was scaled up to fit.
    const std::string small = write("small.tga", 32, 32, 0x0000FFFF);
    TextureResource record;
    ASSERT_TRUE(record.loadArray({big, small}, TextureResource::kImageSize, TextureResource::kImageSize, rend::RGBA8, 0,
                                 2, false));
    const rend::GLTexture* texture = record.getCurrentTexture();
    EXPECT_EQ(texture->getDescription().arraySize, 2);
    EXPECT_EQ(texture->getDescription().width, 64);
    // 64 down to 1 is seven levels.
    EXPECT_EQ(texture->getDescription().mipCount, 7);
    EXPECT_TRUE(record.m_bIsArray);
    // The record keeps the size that was asked for, not the 64 it came to; the real size is in the
    // texture's description.
    EXPECT_EQ(record.m_uWidth, TextureResource::kImageSize);
    std::vector<std::uint8_t> layer;
    // Reads level 0 of layer 1, the one made from the 32 by 32 picture.
    ASSERT_TRUE(texture->readBack(0, 1, layer));
    EXPECT_EQ(layer.size(), 64u * 64 * 4);
    EXPECT_EQ(layer[2], 255);  // blue
}

TEST_F(TextureResourceGL, FailedLoadsKeepTheTextureTheRecordHad)
{
    const std::string path = write("keep.tga", 8, 8, 0xFFFFFFFF);
    TextureResource record;
    ASSERT_TRUE(record.loadFromFile(path, TextureResource::kImageSize, TextureResource::kImageSize, rend::RGBA8, 1, 2,
                                    false));
    rend::GLTexture* before = record.getCurrentTexture();
    // Emptied after the good load, so the messages looked for below can only come from the failing
    // calls.
    m_log.clear();
    EXPECT_FALSE(record.loadFromFile("", 8, 8, rend::RGBA8, 1, 2, false));
    EXPECT_TRUE(m_log.contains("Create 2D texture: Empty filename!"));
    EXPECT_FALSE(record.loadFromFile("$GAME_DATA/missing.tga", 8, 8, rend::RGBA8, 1, 2, false));
    EXPECT_FALSE(record.loadArray({}, 8, 8, rend::RGBA8, 1, 2, false));
    EXPECT_TRUE(m_log.contains("Create 2D texture array: Empty file list!"));
    // Compared by address: a failed load must neither release the old texture nor put an equal one
    // in its place.
    EXPECT_EQ(record.getCurrentTexture(), before);
}

TEST_F(TextureResourceGL, ReplacingATextureReleasesTheOldOne)
{
    const std::string path = write("again.tga", 16, 16, 0xFFFFFFFF);
    TextureResource record;
    ASSERT_TRUE(record.loadFromFile(path, TextureResource::kImageSize, TextureResource::kImageSize, rend::RGBA8, 0, 2,
                                    false));
    // Counted after the first load, so the number already includes one texture for this record.
    const std::int32_t live = g_allocationsLive.load();
    // load() takes only a quality, so it works from the files and settings the first load left in
    // the record. The 16 by 16 picture has five levels, so these qualities give widths 4, 8, 16
    // and 4. A texture kept by mistake at any step would raise the live count.
    for (std::int32_t quality : {0, 1, 2, 0})
        ASSERT_TRUE(record.load(quality));
    EXPECT_EQ(g_allocationsLive.load(), live);
    record.release();
    // One less than before, the texture itself. The file list goes too, so the record no longer
    // knows what to reload.
    EXPECT_EQ(g_allocationsLive.load(), live - 1);
    EXPECT_TRUE(record.m_files.empty());
}

TEST_F(TextureResourceGL, FullscreenPassCopiesASourceIntoARenderTarget)
{
    RenderTargetTexture target = createRenderTargetTexture(kSize, kSize, rend::RGBA8);
    ASSERT_NE(target.target, nullptr);
    ASSERT_NE(target.texture->getCurrentTexture(), nullptr);

    ShaderResource shader("$GAME_DATA/Shaders/glsl/post_copy.glsl");
    // The permutation has to be added before finishShaderCompiles(), and the compile has to be
    // finished before the pass is made from it.
    shader.addPermutation("mainVS", "mainPS", {});
    m_device->finishShaderCompiles();
    const ShaderDesc pass = rend::createFullscreenPass({"mainVS", "mainPS", {}, &shader});
    EXPECT_EQ(pass.shaderResource, &shader);
    rend::PipelineState* quad = rend::getFullscreenQuad();
    ASSERT_NE(quad, nullptr);
    // 144 bytes at 24 per vertex is six vertices, which is two triangles.
    EXPECT_EQ(quad->m_uSize, 144u);
    EXPECT_EQ(quad->m_uStride, 24u);
    EXPECT_EQ(rend::createFullscreenPass(pass).pixelEntry, "mainPS");
    // The quad is shared: a second call must return the same object and not build another.
    EXPECT_EQ(rend::getFullscreenQuad(), quad);

    // Four by four texels of four bytes, all one colour, so the result does not depend on
    // filtering or on which way up the quad samples.
    std::vector<std::uint8_t> texels(4 * 4 * 4);
    for (std::size_t i = 0; i < texels.size(); i += 4) {
        texels[i] = 10;
        texels[i + 1] = 200;
        texels[i + 2] = 30;
        texels[i + 3] = 255;
    }
    TextureResource source;
    ASSERT_TRUE(source.createFromData(4, 4, rend::RGBA8, 1, texels.data()));

    rend::RenderTargetRecord* targets[] = {&target};
    m_renderer->setRenderTargets(targets, 1, nullptr, 0);
    m_renderer->setViewport(0, 0, kSize, kSize);
    TextureResource* sources[] = {&source};
    m_renderer->setTextures(sources, 1, 2, 0);
    rend::drawFullscreenPass(pass, 1, 0, 0);
    // Takes the same 1, 2, 0 as the setTextures() call above, so the source does not stay bound
    // after the pass.
    m_renderer->clearShaderResources(1, 2, 0);
    // The target is unbound before its texels are read back.
    m_renderer->bindBackBuffer();
    EXPECT_TRUE(rendertest::near(texel(*target.texture->getCurrentTexture(), 3, 12), {10, 200, 30, 255}));

    const std::int32_t live = g_allocationsLive.load();
    destroyRenderTargetTexture(target);
    EXPECT_EQ(target.texture, nullptr);
    // The record, its texture and the target.
    EXPECT_EQ(g_allocationsLive.load(), live - 3);
}

}  // namespace
