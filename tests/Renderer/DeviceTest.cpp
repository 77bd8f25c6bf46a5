// The device on a headless context: start-up, samplers, every texture format and usage, texel
// uploads read back, buffer updates, and the state tables seen in rendered pixels.
#include "DeviceTestSupport.h"

namespace rend {
namespace {

using rendertest::ColouredVertex;
using rendertest::RendererFixture;

class DeviceTest : public RendererFixture {};

TEST_F(DeviceTest, StartUpReportsTheMachineAndSetsTheClipSpace)
{
    // The report must hold exactly these lines in this order, as they are compared by index below.
    const std::vector<const char*> prefixes = {"GPU: ", "Dedicated Video Memory: ", "Shared System Memory: ",
                                               "CPU: ", "Total RAM: ", "Available RAM: "};
    std::vector<testsupport::LogLine> report;
    for (const testsupport::LogLine& line : m_log.lines()) {
        // Other start-up messages share the log, so only lines flagged as system information are
        // taken.
        if ((line.flags & LogFlag::System) != 0) report.push_back(line);
    }
    ASSERT_EQ(report.size(), prefixes.size()) << m_log.dump();
    for (std::size_t i = 0; i < prefixes.size(); ++i) {
        // rfind with start position 0 can only match at the beginning, which makes this a test for
        // the prefix.
        EXPECT_EQ(report[i].text.rfind(prefixes[i], 0), 0u) << report[i].text;
        EXPECT_EQ(report[i].colour, LogColour::Warning);
    }
    EXPECT_NE(report[0].text, "GPU: ") << "the renderer names itself";
    EXPECT_NE(report[4].text.find(" Mb"), std::string::npos);
    EXPECT_TRUE(m_log.contains("GL device created"));

    GLint origin = 0;
    GLint depthMode = 0;
    glGetIntegerv(GL_CLIP_ORIGIN, &origin);
    glGetIntegerv(GL_CLIP_DEPTH_MODE, &depthMode);
    // OpenGL starts with a lower-left origin and a depth range of -1 to 1. With these two settings
    // row 0 is the top row and clip depth runs from 0 to 1, which the pixel tests further down
    // count on.
    EXPECT_EQ(origin, GL_UPPER_LEFT);
    EXPECT_EQ(depthMode, GL_ZERO_TO_ONE);
}

TEST_F(DeviceTest, SamplerStatesSitOnTheirUnitsAndTheLastThreeUnitsHaveNone)
{
    struct Case {
        GLint min, mag, wrapS, wrapT, compare;
    };
    const GLint point = GL_NEAREST_MIPMAP_NEAREST;
    const GLint linear = GL_LINEAR_MIPMAP_LINEAR;
    // The index in this table is the texture unit, so the order of the rows is part of what is
    // tested.
    const Case expected[13] = {
        {point, GL_NEAREST, GL_REPEAT, GL_REPEAT, GL_NONE},
        {point, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NONE},
        {point, GL_NEAREST, GL_MIRRORED_REPEAT, GL_MIRRORED_REPEAT, GL_NONE},
        {linear, GL_LINEAR, GL_REPEAT, GL_REPEAT, GL_NONE},
        {linear, GL_LINEAR, GL_REPEAT, GL_CLAMP_TO_EDGE, GL_NONE},
        {linear, GL_LINEAR, GL_REPEAT, GL_MIRRORED_REPEAT, GL_NONE},
        {linear, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NONE},
        {linear, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_REPEAT, GL_NONE},
        {linear, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT, GL_NONE},
        {linear, GL_LINEAR, GL_MIRRORED_REPEAT, GL_REPEAT, GL_NONE},
        {linear, GL_LINEAR, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE, GL_NONE},
        {linear, GL_LINEAR, GL_MIRRORED_REPEAT, GL_MIRRORED_REPEAT, GL_NONE},
        {GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_COMPARE_REF_TO_TEXTURE},
    };
    for (GLuint unit = 0; unit < 16; ++unit) {
        // GL_SAMPLER_BINDING reports the sampler of the active unit, so the unit has to be
        // selected before the query.
        glActiveTexture(GL_TEXTURE0 + unit);
        // Starting at -1 keeps a query that writes nothing from looking like an empty unit, which
        // reads as 0.
        GLint sampler = -1;
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        // Units 13 to 15 must have no sampler object bound, so that a texture there is read with
        // its own parameters.
        if (unit >= 13) {
            EXPECT_EQ(sampler, 0) << "unit " << unit;
            continue;
        }
        ASSERT_NE(sampler, 0) << "unit " << unit;
        const Case& c = expected[unit];
        GLint value = 0;
        const GLuint s = static_cast<GLuint>(sampler);
        glGetSamplerParameteriv(s, GL_TEXTURE_MIN_FILTER, &value);
        EXPECT_EQ(value, c.min) << "unit " << unit;
        glGetSamplerParameteriv(s, GL_TEXTURE_MAG_FILTER, &value);
        EXPECT_EQ(value, c.mag) << "unit " << unit;
        glGetSamplerParameteriv(s, GL_TEXTURE_WRAP_S, &value);
        EXPECT_EQ(value, c.wrapS) << "unit " << unit;
        glGetSamplerParameteriv(s, GL_TEXTURE_WRAP_T, &value);
        EXPECT_EQ(value, c.wrapT) << "unit " << unit;
        glGetSamplerParameteriv(s, GL_TEXTURE_COMPARE_MODE, &value);
        EXPECT_EQ(value, c.compare) << "unit " << unit;
        glGetSamplerParameteriv(s, GL_TEXTURE_COMPARE_FUNC, &value);
        // The compare function is set on the other samplers too, but it has no effect while their
        // compare mode is GL_NONE. Unit 12 passes when the reference is greater than or equal to
        // the stored depth, which fits a depth range where 1 is nearest.
        EXPECT_EQ(value, unit == 12 ? GL_GEQUAL : GL_GREATER) << "unit " << unit;
    }
    glActiveTexture(GL_TEXTURE0);
}

TEST_F(DeviceTest, EveryFormatIsMadeInEveryUsageItAllows)
{
    struct Usage {
        std::uint32_t usage;
        // Whether a texture of this usage can be read by shaders and so gets a shader resource
        // view. A staging texture gets none.
        bool views;
    };
    const Usage colourUsages[] = {{IMMUTABLE_TEXTURE, true}, {DEFAULT_TEXTURE, true}, {DYNAMIC_TEXTURE, true},
                                  {STAGING_TEXTURE, false}, {CUBE_TEXTURE, true}};
    for (std::uint32_t format = 0; format < TEXTURE_FORMAT_COUNT; ++format) {
        if (format == NO_FORMAT) continue;
        // This relies on the depth formats standing next to each other in the enumeration, from
        // R16 to R24G8. A format inserted between them would be treated as a depth format here.
        const bool depthFormat = format >= R16 && format <= R24G8;
        for (const Usage& usage : colourUsages) {
            // A cube texture is made as an array of six slices, one for each face.
            const int slices = usage.usage == CUBE_TEXTURE ? 6 : 1;
            auto texture = std::make_unique<GLTexture>();
            TextureDescription description = describe(COLOR_TEXTURE_KIND, format, usage.usage, 8, 8, slices, 2);
            description.arrayFlag = usage.usage == CUBE_TEXTURE;
            ASSERT_TRUE(texture->create(description)) << "format " << format << " usage " << usage.usage;
            EXPECT_NE(texture->m_uTexture, 0u);
            EXPECT_EQ(texture->m_uShaderResourceView != 0, usage.views) << "format " << format << " usage " << usage.usage;
        }
        // Block-compressed formats cannot be rendered to in OpenGL, and the depth formats are
        // tried as depth targets below instead.
        if (!isBlockCompressed(format) && !depthFormat) {
            auto target = makeTexture(describe(COLOR_TEXTURE_KIND, format, RENDERTARGET_TEXTURE, 8, 8));
            GLRendertarget view;
            view.create(target.get());
            EXPECT_NE(view.m_uRenderTargetView, 0u) << "format " << format;
        }
        if (depthFormat) {
            auto depth = makeTexture(describe(DEPTH_TEXTURE_KIND, format, DEPTH_TEXTURE, 8, 8));
            EXPECT_NE(depth->m_depthStencilViews[0].texture, 0u) << "format " << format;
            // A depth texture also needs a shader view, so that later passes can sample it.
            EXPECT_NE(depth->m_uShaderResourceView, 0u) << "format " << format;
        }
    }
    // OpenGL keeps an error until it is read, so one check here covers all the calls of the loop.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(m_log.errorCount(), 0) << m_log.dump();

    // Depth arrays keep one depth view per slice, four at most: a fifth slice is refused.
    TextureDescription fourSlices = describe(DEPTH_TEXTURE_KIND, R32, DEPTH_TEXTURE, 8, 8, 4);
    fourSlices.arrayFlag = true;
    auto four = makeTexture(fourSlices);
    for (std::uint32_t slice = 0; slice < 4; ++slice) EXPECT_EQ(four->m_depthStencilViews[slice].slice, slice);
    // The copy keeps the array flag and the format, so the slice count is the only difference from
    // the description that worked.
    TextureDescription fiveSlices = fourSlices;
    fiveSlices.arraySize = 5;
    GLTexture five;
    EXPECT_FALSE(five.create(fiveSlices));
    // The count was 0 before, so this one error comes from the refused texture.
    EXPECT_EQ(m_log.errorCount(), 1);
}

// Texel bytes of one subresource: every byte different, and different per subresource.
std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    // The value wraps at 256. As 7 is odd, the first 256 bytes are all different, and then the
    // sequence repeats; seed 1 gives 1, 8, 15 and so on.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

TEST_F(DeviceTest, MipsAndSlicesComeBackAsTheyWereUploaded)
{
    struct Case {
        std::uint32_t format;
        std::uint32_t usage;
        int width, height, slices, levels;
        bool arrayFlag;
    };
    // The cases mix plain and block-compressed formats, arrays, a cube and uneven sizes. The 5 x 3
    // R8 texture has rows of 5 bytes, which come out shifted if rows are taken as padded to
    // OpenGL's default of four bytes.
    for (const Case& c : {Case{RGBA8, IMMUTABLE_TEXTURE, 8, 4, 2, 3, true}, Case{BC1, IMMUTABLE_TEXTURE, 8, 8, 2, 2, true},
                          Case{BC3, IMMUTABLE_TEXTURE, 16, 8, 1, 3, false}, Case{BC5, IMMUTABLE_TEXTURE, 8, 8, 3, 1, true},
                          Case{R8, IMMUTABLE_TEXTURE, 5, 3, 1, 2, false}, Case{RG16, CUBE_TEXTURE, 4, 4, 6, 2, true}}) {
        TextureDescription description = describe(COLOR_TEXTURE_KIND, c.format, c.usage, c.width, c.height, c.slices, c.levels);
        description.arrayFlag = c.arrayFlag;
        // The layout gives the offset and byte size of each subresource. The test builds its data
        // with it and later cuts the expected bytes out with it.
        const std::vector<SubresourceData> layout = computeSubresourceLayout(description);
        std::vector<std::uint8_t> data;
        for (std::size_t i = 0; i < layout.size(); ++i) {
            // The seeds are 1, 32, 63 and so on, so neighbouring subresources start differently
            // and a mix-up between them is noticed.
            const std::vector<std::uint8_t> bytes = pattern(layout[i].slicePitch, static_cast<std::uint8_t>(i * 31 + 1));
            data.insert(data.end(), bytes.begin(), bytes.end());
        }
        // The pointer is taken only after the vector is complete, because a further insert could
        // move its storage.
        description.data = data.data();
        auto texture = makeTexture(description);
        for (std::size_t i = 0; i < layout.size(); ++i) {
            // Levels run fastest: index = slice × levels + level. With 3 levels, index 4 is slice
            // 1, level 1.
            const std::uint32_t level = static_cast<std::uint32_t>(i % c.levels);
            const std::uint32_t slice = static_cast<std::uint32_t>(i / c.levels);
            std::vector<std::uint8_t> back;
            ASSERT_TRUE(texture->readBack(level, slice, back));
            EXPECT_EQ(back, std::vector<std::uint8_t>(data.begin() + layout[i].offset,
                                                      data.begin() + layout[i].offset + layout[i].slicePitch))
                << "format " << c.format << " slice " << slice << " level " << level;
        }
    }
}

TEST_F(DeviceTest, UpdatesAndMapsWriteOnlyTheirSubresource)
{
    auto texture = makeTexture(describe(COLOR_TEXTURE_KIND, RGBA8, DEFAULT_TEXTURE, 4, 4, 2, 2));
    // Level 1 of a 4 x 4 texture is 2 x 2 texels of 4 bytes, 16 bytes in all.
    const std::vector<std::uint8_t> levelOne = pattern(2 * 2 * 4, 9);
    // Subresource 3 is 1 × 2 levels + 1, and the row pitch is 2 texels × 4 bytes = 8.
    texture->update(levelOne.data(), 8, 0, 3);  // slice 1, level 1
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(texture->readBack(1, 1, back));
    EXPECT_EQ(back, levelOne);

    auto dynamic = makeTexture(describe(COLOR_TEXTURE_KIND, RGBA8, DYNAMIC_TEXTURE, 4, 4, 4));
    std::uint32_t rowPitch = 0;
    auto* mapped = static_cast<std::uint8_t*>(dynamic->map(&rowPitch));
    ASSERT_NE(mapped, nullptr);
    // A row is 4 texels × 4 bytes = 16 bytes, so the whole slice takes 64.
    EXPECT_EQ(rowPitch, 16u);
    const std::vector<std::uint8_t> written = pattern(64, 3);
    std::memcpy(mapped, written.data(), written.size());
    dynamic->unmap();
    ASSERT_TRUE(dynamic->readBack(0, 0, back));
    EXPECT_EQ(back, written);
    // The texture has four slices but the map covers the first alone; slice 2 must still read as
    // zeros.
    ASSERT_TRUE(dynamic->readBack(0, 2, back));
    EXPECT_EQ(back, std::vector<std::uint8_t>(64, 0)) << "other slices are not written";

    // A staging texture maps with its current texels.
    auto staging = makeTexture(describe(COLOR_TEXTURE_KIND, RGBA8, STAGING_TEXTURE, 4, 4));
    std::memcpy(staging->map(&rowPitch), written.data(), written.size());
    staging->unmap();
    // This second map writes nothing and only looks at what the first one left.
    auto* again = static_cast<std::uint8_t*>(staging->map(&rowPitch));
    EXPECT_EQ(std::vector<std::uint8_t>(again, again + 64), written);
    staging->unmap();
}

TEST_F(DeviceTest, BufferUpdatesLargerThanTheBufferAreRefused)
{
    GLBuffer buffer;
    // The description gives a size of 16, a stride of 0 and the usage; a result of 1 means
    // success.
    ASSERT_EQ(m_device->createBuffer(nullptr, buffer, {16, 0, resource::BufferUsage_Dynamic}), 1);
    EXPECT_EQ(buffer.m_uStride, 16u) << "stride 0 takes the size";
    const std::vector<std::uint8_t> small = pattern(16, 1);
    buffer.updateDynamic(small.data(), 16);
    const std::vector<std::uint8_t> large = pattern(64, 100);
    // 64 bytes do not fit into 16. The update must be refused as a whole, not cut to the first 16
    // bytes, and the different seeds make such a partial write visible.
    buffer.updateDynamic(large.data(), 64);
    EXPECT_EQ(m_log.errorCount(), 1) << m_log.dump();
    std::vector<std::uint8_t> contents(16);
    // The bytes are read straight from OpenGL, so the check does not go through the buffer class
    // it is testing.
    glGetNamedBufferSubData(buffer.m_uBuffer, 0, 16, contents.data());
    EXPECT_EQ(contents, small);

    GLBuffer failed;
    // A buffer of size 0 is refused with this error code.
    EXPECT_EQ(m_device->createBuffer(nullptr, failed, {0, 0, resource::BufferUsage_Default}), -13);
}

struct BlendCase {
    std::uint32_t mode;
    // Red, green, blue and alpha as 8-bit values, from 0 to 255.
    std::array<int, 4> expected;
};

class BlendModeTest : public RendererFixture, public ::testing::WithParamInterface<BlendCase> {};

// Source (1, 0.5, 0, 0.5) drawn over (0.5, 0.5, 1, 1).
TEST_P(BlendModeTest, SourceAndTargetCombineAsTheModeSays)
{
    auto target = makeTexture(describe(COLOR_TEXTURE_KIND, RGBA8, RENDERTARGET_TEXTURE, kSize, kSize));
    GLRendertarget view;
    view.create(target.get());
    GLRendertarget* views[] = {&view};
    m_device->setRenderTargets(views, 1, nullptr);
    const float background[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    m_device->clearRenderTargetView(&view, background);
    // Culling and depth are switched off, so the blend mode alone decides the resulting pixel.
    m_device->setRasterizerState(rasterizerSolidCullNone);
    m_device->setDepthStencilState(0, 0);
    m_device->setBlendState(GetParam().mode);
    drawTriangles(fullScreen({1.0f, 0.5f, 0.0f, 0.5f}));
    const std::array<int, 4> pixel = texel(*target, kSize / 2, kSize / 2);
    // The comparison allows a small difference, since 0.5 × 255 = 127.5 may be rounded either way.
    EXPECT_TRUE(rendertest::near(pixel, GetParam().expected))
        << "mode " << GetParam().mode << ": " << rendertest::show(pixel) << "\n" << m_log.dump();
}

// Mode 8, for example, mixes by the source alpha: red is 0.5 × 1 + 0.5 × 0.5 = 0.75, which is 191.
// Mode 2 multiplies the two colours: green is 0.5 × 0.5 = 0.25, which is 64.
INSTANTIATE_TEST_SUITE_P(Modes, BlendModeTest,
                         ::testing::Values(BlendCase{0, {255, 128, 0, 128}}, BlendCase{11, {255, 128, 0, 128}},
                                           BlendCase{2, {128, 64, 0, 128}}, BlendCase{3, {255, 191, 255, 128}},
                                           BlendCase{4, {128, 64, 0, 255}}, BlendCase{5, {255, 191, 255, 255}},
                                           BlendCase{7, {0, 64, 255, 128}}, BlendCase{8, {191, 128, 128, 128}},
                                           BlendCase{9, {255, 191, 128, 255}}, BlendCase{10, {191, 128, 128, 255}}));

// Fixture with a colour target and a depth-stencil target bound together. Tests draw the two
// halves with opposite windings and read the stencil on each side.
class StencilTest : public RendererFixture {
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        // A skip or a fatal failure in the base set-up returns here as normal, so it has to be
        // checked before the device is used.
        if (IsSkipped() || HasFatalFailure()) return;
        m_target = makeTexture(describe(COLOR_TEXTURE_KIND, RGBA8, RENDERTARGET_TEXTURE, kSize, kSize));
        m_depth = makeTexture(describe(DEPTH_TEXTURE_KIND, R24G8, DEPTH_TEXTURE, kSize, kSize));
        m_view.create(m_target.get());
        GLRendertarget* views[] = {&m_view};
        m_device->setRenderTargets(views, 1, &m_depth->m_depthStencilViews[0]);
        const float black[4] = {0, 0, 0, 1};
        m_device->clearRenderTargetView(&m_view, black);
        m_device->setRasterizerState(rasterizerSolidCullNone);
        m_device->setBlendState(0u);
    }

    int stencilAt(int x, int y) const
    {
        // Texels are 4 bytes each and stored row by row, so texel (x, y) begins at (y × kSize + x)
        // × 4.
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(m_depth->readBack(0, 0, bytes));
        // Depth in the upper 24 bits of each word, stencil in the lowest byte.
        return bytes[(static_cast<std::size_t>(y) * kSize + x) * 4];
    }

    // The left half as two triangles wound counter-clockwise as seen, the right half clockwise.
    static std::vector<ColouredVertex> halves(float depth)
    {
        // The colour is a plain white; the stencil checks depend only on position, depth and
        // winding.
        const float c[4] = {1, 1, 1, 1};
        auto v = [&](float x, float y) { return ColouredVertex{x, y, depth, c[0], c[1], c[2], c[3]}; };
        return {v(-1, -1), v(0, -1), v(0, 1), v(-1, -1), v(0, 1), v(-1, 1),
                v(0, -1), v(1, 1), v(1, -1), v(0, -1), v(0, 1), v(1, 1)};
    }

    std::unique_ptr<GLTexture> m_target;
    std::unique_ptr<GLTexture> m_depth;
    // Declared after the textures, so the view is destroyed before the texture it refers to.
    GLRendertarget m_view;
};

// Mode 13 counts volume faces that lie behind the scene: front faces decrement, back faces
// increment, both wrapping.
TEST_F(StencilTest, VolumeCountingWrapsAndSeparatesTheFaces)
{
    // Depth 1 is nearest: the triangles at 0.5 fail the depth test.
    m_device->clearDepthStencilView(m_depth->m_depthStencilViews[0], CLEAR_DEPTH | CLEAR_STENCIL, 1.0f, 128);
    m_device->setDepthStencilState(0, 13);
    drawTriangles(halves(0.5f));
    // The stencil starts at 128, which leaves room on both sides: 128 - 1 = 127 here and 128 + 1 =
    // 129 on the right.
    EXPECT_EQ(stencilAt(2, 8), 127) << "front faces (left) decrement";
    EXPECT_EQ(stencilAt(13, 8), 129) << "back faces (right) increment";

    // Only the stencil is cleared. The depth stays at 1 from the first clear, so the triangles
    // fail the depth test again and are counted.
    m_device->clearDepthStencilView(m_depth->m_depthStencilViews[0], CLEAR_STENCIL, 1.0f, 255);
    drawTriangles(halves(0.5f));
    EXPECT_EQ(stencilAt(13, 8), 0) << "255 + 1 wraps to 0";
    EXPECT_EQ(stencilAt(2, 8), 254);
}

// Mode 2 draws only where the stencil's upper four bits equal the reference's.
TEST_F(StencilTest, StencilModesMaskWhatIsDrawn)
{
    m_device->clearDepthStencilView(m_depth->m_depthStencilViews[0], CLEAR_DEPTH | CLEAR_STENCIL, 1.0f, 128);
    m_device->setDepthStencilState(0, 13);
    drawTriangles(halves(0.5f));  // left 127 (0x7f), right 129 (0x81)
    // The reference is 0x80. On the right 0x81 & 0xf0 = 0x80 matches; on the left 0x7f & 0xf0 =
    // 0x70 does not.
    m_device->setDepthStencilState(0x80, 2);
    // Depth 0.25 lies behind the cleared depth of 1, yet the right half is expected in red, so
    // mode 2 does not reject pixels by that depth.
    drawTriangles(fullScreen({1, 0, 0, 1}, 0.25f));
    EXPECT_EQ(texel(*m_target, 2, 8), (std::array<int, 4>{0, 0, 0, 255})) << "0x7f & 0xf0 differs from 0x80";
    EXPECT_EQ(texel(*m_target, 13, 8), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(stencilAt(13, 8), 129) << "mode 2 writes no stencil";
}

TEST_F(DeviceTest, PresentShowsTheBackBufferTheRightWayUp)
{
    m_device->bindBackBuffer();
    const float blue[4] = {0, 0, 1, 1};
    m_device->clearBackBuffer(blue);
    m_device->setRasterizerState(rasterizerSolidCullNone);
    m_device->setDepthStencilState(0, 0);
    m_device->setBlendState(0u);
    // The upper half of clip space.
    drawTriangles({{-1, 0, 0.5f, 1, 0, 0, 1}, {3, 0, 0.5f, 1, 0, 0, 1}, {-1, 3, 0.5f, 1, 0, 0, 1}});
    // The triangle reaches past the clip box: at y = 1 its slanted edge is still at x = 5/3, so
    // the whole upper half is covered.
    EXPECT_EQ(texel(*m_device->getBackBuffer(), 4, 2), (std::array<int, 4>{255, 0, 0, 255})) << "row 0 is the top";
    EXPECT_EQ(texel(*m_device->getBackBuffer(), 4, 13), (std::array<int, 4>{0, 0, 255, 255}));

    m_device->present();
    platform::gpu::Image frame;
    // The window's framebuffer is read separately from the back buffer, so an image turned over
    // during present() is noticed even when the back buffer is right.
    ASSERT_TRUE(platform::gpu::readFramebuffer(m_context->getFramebuffer(), kSize, kSize, frame));
    EXPECT_EQ(frame.pixel(4, 2)[0], 255) << "the top of the window is red";
    EXPECT_EQ(frame.pixel(4, 13)[2], 255) << "the bottom is blue";
}

TEST_F(DeviceTest, FrameTimeIsReadOnlyFromTheFifthFrameOn)
{
    // A negative time cannot be measured, so -1 shows whether getGpuFrameTime has written to the
    // variable.
    float milliseconds = -1.0f;
    for (int frame = 0; frame < 4; ++frame) {
        m_renderer->beginFrameTiming();
        m_renderer->endFrameTiming();
        // The call succeeds even while there is no result yet; it just leaves the caller's value
        // alone. Callers cannot take true to mean that a time was delivered.
        EXPECT_TRUE(m_renderer->getGpuFrameTime(milliseconds));
        EXPECT_EQ(milliseconds, -1.0f) << "frame " << frame;
    }
    m_renderer->beginFrameTiming();
    m_renderer->endFrameTiming();
    EXPECT_TRUE(m_renderer->getGpuFrameTime(milliseconds));
    // The fifth frame is the first to deliver a time, which replaces the -1.
    EXPECT_GE(milliseconds, 0.0f);
    // Reading the time sets the frame count back to 0, so the next result again needs its run of
    // frames.
    EXPECT_EQ(m_device->m_uTimingFrameCount, 0u) << "a new measurement starts";
}

}  // namespace
}  // namespace rend
