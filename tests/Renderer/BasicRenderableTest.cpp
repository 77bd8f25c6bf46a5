/*
 * Checks what a block renderable sets up for its material type and what its cube mesh contains.
 * The table-driven test runs one sequence for each row: set up the material, build the mesh,
 * register, compare, then remove and expect the pass bits to be cleared. The other tests register
 * a block that had no set-up and examine the generated vertices directly, down to their raw bytes.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "VorlixCommon/renderer/BasicRenderable.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"

namespace {

using namespace rend;

// One table row: type is the input to setupMaterial, name labels the test, and the rest is what
// must come out.
struct MaterialCase {
    const char* name;
    std::uint32_t type;
    std::uint32_t renderType;
    std::uint32_t passMask;
    const char* pixelEntry;
    std::vector<std::string> defines;
    std::size_t constantBuffers;
    float tilingValue;  // 0: no tiling constants
};

class BasicMaterials : public ::testing::TestWithParam<MaterialCase> {};

TEST_P(BasicMaterials, SetUpAndRegisterUnderTheirRenderType)
{
    const MaterialCase& c = GetParam();
    RenderableProcessor processor(nullptr, 0);
    BasicRenderable block(&processor);
    block.setupMaterial(c.type, nullptr);
    block.buildBlockMesh(7, 0x00FF00);
    block.addToRenderer();
    EXPECT_EQ(block.renderType(), c.renderType);
    EXPECT_EQ(block.renderable().m_uPassBits, c.passMask);
    const SubMesh& subMesh = block.renderable().m_lods[0].subMeshes[0];
    EXPECT_EQ(subMesh.shaderDesc.pixelEntry, c.pixelEntry);
    EXPECT_EQ(subMesh.shaderDesc.vertexEntry, "mainVS");
    EXPECT_EQ(subMesh.shaderDesc.defines, c.defines);
    EXPECT_EQ(subMesh.constantBuffers.size(), c.constantBuffers);
    if (c.tilingValue > 0.0f) {
        // Stops the test before element 0 is read from an empty or wrongly sized list.
        ASSERT_EQ(block.tilingConstants().size(), 4u);
        EXPECT_FLOAT_EQ(block.tilingConstants()[0], c.tilingValue);
    } else {
        EXPECT_TRUE(block.tilingConstants().empty());
    }
    // Only render type 3, the glass row, narrows its submesh to particular passes, with the same
    // value as its pass mask; the other submeshes keep every bit set.
    EXPECT_EQ(subMesh.passMask, c.renderType == 3 ? 0x31000u : 0xFFFFFFFFu);
    block.removeFromRenderer();
    EXPECT_EQ(block.renderable().m_uPassBits, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BasicMaterials,
    ::testing::Values(MaterialCase{"Opaque", 0, 1, 0x82, "mainDifAsgNor", {"CUSTOM_TILING"}, 2, 4.0f},
                      MaterialCase{"OpaqueTiling16", 4, 1, 0x82, "mainDifAsgNor", {"CUSTOM_TILING"}, 2, 0.25f},
                      MaterialCase{"Alpha", 6, 4, 0x204, "mainDifAsgNor", {"CUSTOM_TILING", "ALPHA"}, 2, 2.0f},
                      MaterialCase{"Glass", 12, 3, 0x31000, "glass", {"ENV_MAP", "CUSTOM_TILING"}, 2, 1.0f},
                      MaterialCase{"Valid", 15, 2, 0x208000, "visualizationValid", {}, 1, 0.0f},
                      MaterialCase{"Invalid", 16, 2, 0x208000, "visualizationInvalid", {}, 1, 0.0f}),
    [](const ::testing::TestParamInfo<MaterialCase>& info) { return std::string(info.param.name); });

// Registering without a material is allowed, but the block then takes part in no pass.
TEST(BasicRenderable, NeverSetUpRegistersWithNoPass)
{
    RenderableProcessor processor(nullptr, 0);
    BasicRenderable block(&processor);
    block.addToRenderer();
    EXPECT_EQ(block.renderable().m_uPassBits, 0u);
}

TEST(BasicRenderable, BlockMeshFacesCodesAndRawWords)
{
    const auto vertices = blockMeshVertices(0x1234, 0xABCDEF);
    // Faces in the order the mesh emits them. Each has two triangles, so six vertices: vertex 13
    // gives 13 / 6 = 2, the NegativeX face.
    const std::uint32_t codes[6] = {FaceCode::NegativeZ, FaceCode::PositiveX, FaceCode::NegativeX,
                                    FaceCode::PositiveZ, FaceCode::NegativeY, FaceCode::PositiveY};
    for (int v = 0; v < 36; ++v) {
        EXPECT_EQ(vertices[v].faceCode, codes[v / 6]) << v;
        EXPECT_EQ(vertices[v].instanceValue, 4u);
        EXPECT_EQ(vertices[v].attribute, 0x1234u);
        EXPECT_EQ(vertices[v].colour, 0xABCDEFu);
        // The cube is 0.5 wide and centred on the origin. Taking the absolute value ignores which
        // corner a vertex is, so the signs of a few corners are checked separately below.
        EXPECT_EQ(std::abs(vertices[v].x), 0.25f);
        EXPECT_EQ(std::abs(vertices[v].y), 0.25f);
        EXPECT_EQ(std::abs(vertices[v].z), 0.25f);
    }
    // -Z starts (-,+,-) (+,+,-) (+,-,-); +Y ends (-,+,-) (-,+,+).
    EXPECT_EQ(vertices[0].x, -0.25f);
    EXPECT_EQ(vertices[0].y, 0.25f);
    EXPECT_EQ(vertices[2].y, -0.25f);
    EXPECT_EQ(vertices[35].z, 0.25f);
    EXPECT_EQ(vertices[34].z, -0.25f);
    // The raw words sit at bytes 12-27 of each 28-byte vertex.
    std::uint32_t word = 0;
    // Byte 16 is the second raw word, the face code. Vertex 1 belongs to the first face, hence
    // NegativeZ. Copying the bytes out checks the memory layout itself, not just the named member.
    std::memcpy(&word, reinterpret_cast<const std::uint8_t*>(&vertices[1]) + 16, 4);
    EXPECT_EQ(word, FaceCode::NegativeZ);
}

}  // namespace
