// Packed texture data, mip skipping, vertex element formats and layout offsets: the arithmetic
// that decides where bytes lie, checked without a GPU.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "VorlixCommon/renderer/GLResource.h"
#include "VorlixCommon/renderer/GLTexture.h"
#include "VorlixCommon/renderer/TextureFormats.h"

namespace rend {
namespace {

struct LayoutCase {
    const char* name;
    std::uint32_t format;
    std::uint16_t width, height, slices, levels;
    // Expected bytes of each subresource, all levels of the first slice before those of the next.
    std::vector<std::size_t> sizes;
};

class SubresourceLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SubresourceLayoutTest, LevelsArePackedSliceBySliceFromTheLargest)
{
    const LayoutCase& c = GetParam();
    TextureDescription description;
    description.format = c.format;
    description.width = c.width;
    description.height = c.height;
    description.arraySize = c.slices;
    description.mipCount = c.levels;
    const std::vector<SubresourceData> records = computeSubresourceLayout(description);
    ASSERT_EQ(records.size(), c.sizes.size());
    std::size_t offset = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].slicePitch, c.sizes[i]) << "subresource " << i;
        // Each offset is the sum of the sizes before it, so the data is packed with no alignment
        // gaps. Code that fills or uploads the data must step through it in this same order.
        EXPECT_EQ(records[i].offset, offset) << "subresource " << i;
        offset += c.sizes[i];
    }
}

// Sizes come from whole 4x4 blocks or from single texels. BC5 at 6x6 rounds up to 2x2 blocks of 16
// bytes, which is 64. RGBA8 at 4x2 goes 4x2, 2x1, 1x1, so 32, 8 and 4 bytes, as no side falls
// below 1. R8 at 3x3 halves to 1x1, rounding down.
INSTANTIATE_TEST_SUITE_P(
    Formats, SubresourceLayoutTest,
    ::testing::Values(
        // Levels below one block still take a whole block.
        LayoutCase{"BC1_4x4_3levels", BC1, 4, 4, 1, 3, {8, 8, 8}},
        LayoutCase{"RGBA8_4x2_3levels", RGBA8, 4, 2, 1, 3, {32, 8, 4}},
        // Each slice starts again from the full size.
        LayoutCase{"RGBA8_2slices_2levels", RGBA8, 4, 4, 2, 2, {64, 16, 64, 16}},
        LayoutCase{"BC3_8x8_2levels", BC3, 8, 8, 1, 2, {64, 16}},
        LayoutCase{"BC5_6x6", BC5, 6, 6, 1, 1, {64}},
        LayoutCase{"R8_3x3", R8, 3, 3, 1, 2, {9, 1}},
        LayoutCase{"R32G8X24_2x2", R32G8X24, 2, 2, 1, 1, {32}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST(SkipTopMipLevels, DropsTheLargestLevelsAndKeepsTheRest)
{
    std::vector<std::uint8_t> chain(100000);
    // Skipping nothing returns the chain unchanged, with the same pointer and not a copy.
    const MipChain none = skipTopMipLevels(chain.data(), chain.size(), 256, 256, BC3, 9, 0);
    EXPECT_EQ(none.data, chain.data());
    EXPECT_EQ(none.size, chain.size());
    EXPECT_EQ(none.width, 256u);
    EXPECT_EQ(none.mipCount, 9u);

    // BC3 takes 16 bytes per 4x4 block. The 256 level has 64 * 64 blocks, 65536 bytes, and the 128
    // level 32 * 32 blocks, 16384 bytes. Together they are the 81920 bytes stepped over, which
    // leaves the 64 level first and 7 of the 9 levels.
    const MipChain two = skipTopMipLevels(chain.data(), chain.size(), 256, 256, BC3, 9, 2);
    EXPECT_EQ(two.data, chain.data() + 65536 + 16384);
    EXPECT_EQ(two.size, chain.size() - 81920);
    EXPECT_EQ(two.width, 64u);
    EXPECT_EQ(two.height, 64u);
    EXPECT_EQ(two.mipCount, 7u);

    // A skip longer than the chain stops when the levels run out.
    const MipChain all = skipTopMipLevels(chain.data(), chain.size(), 4, 4, RGBA8, 2, 5);
    EXPECT_EQ(all.mipCount, 0u);
    // The 4x4 and 2x2 levels take 64 and 16 bytes. The pointer ends just behind them and moves no
    // further, although five levels were to be skipped.
    EXPECT_EQ(all.data, chain.data() + 64 + 16);
}

TEST(SkipTopMipLevels, NeverStepsPastTheDataItIsGiven)
{
    std::vector<std::uint8_t> shortChain(1000);
    // The first level alone would need 65536 bytes and only 1000 are given, so no level is skipped
    // and the pointer stays inside the buffer.
    const MipChain result = skipTopMipLevels(shortChain.data(), shortChain.size(), 256, 256, BC3, 9, 2);
    EXPECT_EQ(result.data, shortChain.data());
    EXPECT_EQ(result.size, shortChain.size());
}

TEST(VertexFormatForSize, SizeChoosesTheAttributeFormat)
{
    struct Case {
        std::uint32_t size;
        std::uint32_t components;
        std::uint32_t type;
        bool integer;
    };
    // A single byte is the one size passed on as an integer, and two bytes are one half float. A
    // size that matches no format, such as 3, falls back to four floats.
    for (const Case& c : {Case{1, 1, GL_UNSIGNED_BYTE, true}, Case{2, 1, GL_HALF_FLOAT, false},
                          Case{4, 1, GL_FLOAT, false}, Case{8, 2, GL_FLOAT, false}, Case{12, 3, GL_FLOAT, false},
                          Case{16, 4, GL_FLOAT, false}, Case{3, 4, GL_FLOAT, false}}) {
        const VertexFormat format = vertexFormatForSize(c.size);
        EXPECT_EQ(format.components, c.components) << c.size;
        EXPECT_EQ(format.type, c.type) << c.size;
        EXPECT_EQ(format.integer, c.integer) << c.size;
    }
}

TEST(InputLayout, OffsetsRestartAtEveryChangeOfInputSlot)
{
    GLLayout layout;
    layout.addElement(0, 12, 0, true, "POSITION");
    layout.addElement(0, 8, 0, true, "TEXCOORD");
    layout.addElement(0, 16, 1, false, "LTW");
    layout.addElement(1, 16, 1, false, "LTW");
    layout.addElement(2, 3, 1, false, "LTW");
    // Slot 0 holds 12 bytes and then 8, giving offsets 0 and 12. Slot 1 starts again at 0, and its
    // 16-byte elements put the next ones at 16 and 32. Elements of one slot must be added
    // together, since each change of slot restarts the count.
    EXPECT_EQ(layout.computeOffsets(), (std::vector<std::uint32_t>{0, 12, 0, 16, 32}));
}

TEST(InputLayout, SemanticsHaveFixedAttributeLocations)
{
    struct Case {
        const char* name;
        std::uint32_t index;
        int location;
    };
    // TEXCOORD adds its index to a base of 5, so index 3 gives 8 and index 4 is out of range,
    // giving -1. Some locations are shared: POSITION 1 and NORMAL 0 both give 1, and GLOW at 12
    // and CUTOFF at 13 lie between LTW 0 at 11 and LTW 3 at 14. One layout cannot use both names
    // of a shared location.
    for (const Case& c : {Case{"POSITION", 0, 0}, Case{"NORMAL", 0, 1}, Case{"COLOR", 0, 4}, Case{"TEXCOORD", 0, 5},
                          Case{"TEXCOORD", 3, 8}, Case{"TEXCOORD", 4, -1}, Case{"LTW", 0, 11}, Case{"LTW", 3, 14},
                          Case{"POSITION", 1, 1}, Case{"POSITION", 2, -1}, Case{"UNKNOWN", 0, -1}, Case{"CD", 0, 15}, Case{"CD", 2, 3},
                          Case{"CD", 3, 1}, Case{"CD", 4, -1}, Case{"GLOW", 0, 12}, Case{"CUTOFF", 0, 13},
                          Case{"GLOW", 1, -1}}) {
        EXPECT_EQ(attributeLocation(c.name, c.index), c.location) << c.name << c.index;
    }
}

}  // namespace
}  // namespace rend
