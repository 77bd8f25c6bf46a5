// The shape database's visual side on a real device: block texture arrays built one tiling class
// per step with their log lines and slice layout, the instanced renderables of blocks and parts,
// and every shape of the authored game data loading its renderable.
#include <algorithm>
#include <cmath>
#include <map>

#include "Renderer/RenderableLoaderSupport.h"
#include "Resources/ResourceTestSupport.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Resources/MeshResource.h"
#include "VorlixCommon/renderer/BasicRenderable.h"
#include "VorlixCommon/renderer/RenderableLoader.h"

namespace {

namespace fs = std::filesystem;

using Step = std::pair<std::int32_t, float>;

// Calls the loader until it reports status 2 and keeps each answer, the final one included. The
// cap of ten is twice the five tiling classes, so a loader that never finishes fails the
// comparison in the caller instead of hanging the test.
std::vector<Step> runLoadSteps(ShapeManager& shapes)
{
    std::vector<Step> steps;
    for (int call = 0; call < 10; ++call) {
        const ShapeManager::LoadStepResult result = shapes.loadTextureArrays();
        steps.emplace_back(result.status, result.progress);
        if (result.status == 2)
            break;
    }
    return steps;
}

// Level 0 of one slice as RGBA bytes; the driver decodes the compressed formats the arrays use
// (two-channel normals read back with blue 0).
std::vector<std::uint8_t> sliceTexels(rend::GLTexture& texture, std::uint32_t slice)
{
    // The buffer is sized from the texture's own description, four bytes per texel, so textures of
    // different sizes give vectors of different lengths and compare unequal.
    const rend::TextureDescription& description = texture.getDescription();
    std::vector<std::uint8_t> texels(std::size_t{description.width} * description.height * 4);
    // Tightly packed rows match the width * height * 4 size above. The setting is global to the
    // context, so it goes back to GL's default of 4 after the read.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // On an array texture the z offset selects the layer, so a depth of 1 reads just this slice.
    // The size argument keeps the driver from writing past the vector.
    glGetTextureSubImage(*texture.getResource(), 0, 0, 0, static_cast<GLint>(slice), description.width,
                         description.height, 1, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(texels.size()),
                         texels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return texels;
}

// Reads the first 16 bytes of a constant buffer back from the GPU as four floats. A null state or
// one without a buffer gives four zeros.
std::array<float, 4> bufferFloats(const rend::PipelineState* state)
{
    std::array<float, 4> values{};
    if (state != nullptr && state->m_buffer)
        glGetNamedBufferSubData(state->m_buffer->m_uBuffer, 0, sizeof(values), values.data());
    return values;
}

// Common ground for the shape tests: a content folder holding two meshes, and helpers that write
// block textures and feed block and part definitions to a ShapeManager as JSON text.
class ShapeRenderables : public rendertest::ResourceFolderFixture {
protected:
    void SetUp() override
    {
        ResourceFolderFixture::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked for here before the folder is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The blocks and the parts that name no mesh are expected to have the bounds of a unit
        // cube, while two.obj serves the cases that need a mesh with two sub-meshes.
        write("Data/Mesh/cube.mesh", readTextFile(std::string(VORLIX_DATA_DIR) + "/Data/Mesh/cube.mesh"));
        writeMesh("Data/Mesh/two.obj", {1, 2});
    }

    // A block of the tiling whose three textures are flat in the colour (0xRRGGBBAA).
    std::string block(const std::string& name, const char* uuid, int tiling, std::uint32_t colour,
                      const std::string& extra = {})
    {
        // One picture per texture kind, with file names that must match the JSON built below:
        // block "b0" writes b0_dif.tga, b0_asg.tga and b0_nor.tga.
        for (const char* kind : {"dif", "asg", "nor"}) {
            const fs::path path = m_root / "Data" / "Textures" / (name + "_" + kind + ".tga");
            fs::create_directories(path.parent_path());
            // ASSERT macros need a function returning void, so a failed write is recorded with
            // EXPECT and the definition is still returned.
            EXPECT_TRUE(restest::writeImage(path.string(), 8, 8, [colour](int, int) { return colour; }));
        }
        // The extra text goes in just before the closing brace, so it must bring its own leading
        // comma, as in ,"glass":true.
        return std::string(R"({"uuid":")") + uuid + R"(","tiling":)" + std::to_string(tiling) +
               R"(,"dif":"$GAME_DATA/Textures/)" + name + R"(_dif.tga","asg":"$GAME_DATA/Textures/)" + name +
               R"(_asg.tga","nor":"$GAME_DATA/Textures/)" + name + R"(_nor.tga")" + extra + "}";
    }

    // Joins the definitions into one block list and parses it. The order given here matters,
    // because blocks of the same tiling take their slices in list order. A failed ASSERT leaves
    // only this helper and the calling test goes on.
    void addBlocks(ShapeManager& shapes, const std::vector<std::string>& blocks)
    {
        std::string list;
        for (const std::string& b : blocks)
            list += (list.empty() ? "" : ",") + b;
        Json::Value root;
        std::string errors;
        ASSERT_TRUE(parseJsonText(R"({"blockList":[)" + list + "]}", root, errors)) << errors;
        ASSERT_TRUE(shapes.parseBlockList(root, ShapeSource_GameData)) << shapes.getLastError();
    }

    // The renderable is spliced in unquoted, so it has to be a complete JSON value of its own. The
    // part gets a collision box of one cell.
    void addPart(ShapeManager& shapes, const char* uuid, const std::string& renderable)
    {
        Json::Value root;
        std::string errors;
        ASSERT_TRUE(parseJsonText(std::string(R"({"partList":[{"uuid":")") + uuid + R"(","renderable":)" +
                                      renderable + R"(,"box":{"x":1,"y":1,"z":1}}]})",
                                  root, errors))
            << errors;
        ASSERT_TRUE(shapes.parsePartList(root, ShapeSource_GameData)) << shapes.getLastError();
    }

    std::string dataFolder() const { return (m_root / "Data").string(); }
};

// Distinct ids, so that no two shapes in a test collide. The part tests register only kP, which
// leaves kD free to stand for an unknown shape.
constexpr const char* kA = "11111111-1111-4111-8111-111111111111";
constexpr const char* kB = "22222222-2222-4222-8222-222222222222";
constexpr const char* kC = "33333333-3333-4333-8333-333333333333";
constexpr const char* kD = "44444444-4444-4444-8444-444444444444";
constexpr const char* kP = "55555555-5555-4555-8555-555555555555";

// A row of the tier table: the tilings of the blocks in list order, then the loader's expected
// answers and log lines, both in call order.
struct TierCase {
    const char* name;
    std::vector<int> tilings;
    std::vector<Step> steps;
    std::vector<std::string> lines;
};

class ShapeTextureTiers : public ShapeRenderables, public ::testing::WithParamInterface<TierCase> {};

TEST_P(ShapeTextureTiers, AreBuiltOneClassPerStepInTilingOrder)
{
    const TierCase& c = GetParam();
    ShapeManager shapes{dataFolder()};
    // A row may hold at most four tilings, because each block takes its id from this array by
    // index.
    const char* uuids[] = {kA, kB, kC, kD};
    std::vector<std::string> blocks;
    // The index makes the texture names unique, so blocks that share a tiling still have pictures
    // of their own.
    for (std::size_t i = 0; i < c.tilings.size(); ++i)
        blocks.push_back(block("b" + std::to_string(i), uuids[i], c.tilings[i], 0xFF0000FF));
    addBlocks(shapes, blocks);
    // Parsing may have logged already; clearing here leaves only what the load steps write.
    m_log.clear();
    // Progress values are compared as exact floats, so the loader has to produce the very same
    // value as a literal such as 0.6f.
    EXPECT_EQ(runLoadSteps(shapes), c.steps);
    std::vector<std::string> lines;
    for (const std::string& text : m_log.texts()) {
        // Other messages may be logged during the load, so only the lines about the arrays are
        // kept, in their order.
        if (text.find("block texture arrays") != std::string::npos)
            lines.push_back(text);
    }
    EXPECT_EQ(lines, c.lines);
    for (int tiling : {1, 2, 4, 8, 16}) {
        // The three arrays of a class exist together or not at all: a tiling that no block uses
        // must give null from each getter.
        const bool used = std::count(c.tilings.begin(), c.tilings.end(), tiling) > 0;
        EXPECT_EQ(shapes.getBlockDifTexture(static_cast<std::uint8_t>(tiling)) != nullptr, used) << tiling;
        EXPECT_EQ(shapes.getBlockAsgTexture(static_cast<std::uint8_t>(tiling)) != nullptr, used) << tiling;
        EXPECT_EQ(shapes.getBlockNorTexture(static_cast<std::uint8_t>(tiling)) != nullptr, used) << tiling;
    }
    // The lists are used up: another call is done at once and logs nothing.
    m_log.clear();
    EXPECT_EQ(runLoadSteps(shapes), (std::vector<Step>{{2, 1.0f}}));
    EXPECT_EQ(m_log.count("block texture arrays"), 0);
}

// Progress is the position of the class among 1, 2, 4, 8 and 16, divided by five. For {4, 1, 4}
// class 1 gives 1/5 = 0.2 and class 4 gives 3/5 = 0.6; a further call finds nothing left and
// reports status 2. Sixteen is the last class, so its own step already ends the load. The repeated
// 4 adds a slice and not a second step.
INSTANTIATE_TEST_SUITE_P(
    Table, ShapeTextureTiers,
    ::testing::Values(
        TierCase{"NoBlocks", {}, {{2, 1.0f}}, {}},
        TierCase{"OnlySixteen", {16}, {{2, 1.0f}}, {"Creating 16x16 block texture arrays..."}},
        TierCase{"OneAndFour",
                 {4, 1, 4},
                 {{1, 0.2f}, {1, 0.6f}, {2, 1.0f}},
                 {"Creating 1x1 block texture arrays...", "Creating 4x4 block texture arrays..."}},
        TierCase{"TwoAndEight", {8, 2}, {{1, 0.4f}, {1, 0.8f}, {2, 1.0f}},
                 {"Creating 2x2 block texture arrays...", "Creating 8x8 block texture arrays..."}}),
    [](const ::testing::TestParamInfo<TierCase>& info) { return info.param.name; });

// Blocks added after a load fill the list of their class again, so the next load builds that class
// a second time. The assertion is only logged, and the load carries on and replaces the arrays.
TEST_F(ShapeRenderables, ATierBuiltAgainReportsItsAssertionAndTakesTheNewArrays)
{
    ShapeManager shapes{dataFolder()};
    addBlocks(shapes, {block("first", kA, 4, 0xFF0000FF)});
    runLoadSteps(shapes);
    // Kept only to compare addresses later; it is not dereferenced after the second load.
    TextureResource* before = shapes.getBlockDifTexture(4);
    ASSERT_NE(before, nullptr);
    addBlocks(shapes, {block("second", kB, 4, 0x00FF00FF)});
    m_log.clear();
    runLoadSteps(shapes);
    // The 512 in the member names is the texture size of the class: 128 texels times tiling 4.
    EXPECT_TRUE(m_log.contains(
        "m_blockDifTexture_512 == nullptr && m_blockAsgTexture_512 == nullptr && m_blockNorTexture_512 == nullptr"))
        << m_log.dump();
    EXPECT_NE(shapes.getBlockDifTexture(4), before);
    EXPECT_NE(shapes.getBlockDifTexture(4), nullptr);
}

TEST_F(ShapeRenderables, AnUnknownTilingAssertsAndGivesTheFourArray)
{
    ShapeManager shapes{dataFolder()};
    addBlocks(shapes, {block("four", kA, 4, 0xFF0000FF)});
    runLoadSteps(shapes);
    // None of these is a tiling class: one lies below the range, one between two classes and one
    // above the range.
    for (std::uint8_t tiling : {0, 3, 32}) {
        m_log.clear();
        EXPECT_EQ(shapes.getBlockDifTexture(tiling), shapes.getBlockDifTexture(4));
        EXPECT_EQ(shapes.getBlockAsgTexture(tiling), shapes.getBlockAsgTexture(4));
        EXPECT_EQ(shapes.getBlockNorTexture(tiling), shapes.getBlockNorTexture(4));
        // One assertion for each of the three getters called with the unknown tiling; the calls
        // with 4 must add none.
        EXPECT_EQ(m_log.count("ASSERT: 'false'"), 3) << int(tiling) << m_log.dump();
    }
}

// A row of the block table. The extra JSON sets the material flags, and the defines are compared
// as a list, so their order counts as well.
struct BlockCase {
    const char* name;
    int tiling;
    const char* extra;
    const char* pixelEntry;
    std::vector<std::string> defines;
    std::uint32_t passMask;
};

class ShapeBlockRenderables : public ShapeRenderables, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(ShapeBlockRenderables, SampleTheirTierAtTheirSlice)
{
    const BlockCase& c = GetParam();
    ShapeManager shapes{dataFolder()};
    // A block of the same tiling before it, so that it takes slice 1 of its tier.
    addBlocks(shapes, {block("before", kA, c.tiling, 0xFF0000FF), block("it", kB, c.tiling, 0x00FF00FF, c.extra)});
    // The arrays must exist before the renderable is created, since its sub-meshes are expected to
    // point at them.
    runLoadSteps(shapes);
    MinMaxBox bounds;
    // A junk start value shows that the mask is assigned and not merged: 0xDEAD combined with 0x82
    // would come out as 0xDEAF.
    std::uint32_t passMask = 0xDEAD;
    auto renderable = shapes.createInstancedRenderable(uuidFromString(kB), bounds, passMask);
    ASSERT_NE(renderable, nullptr);
    EXPECT_TRUE(renderable->isInstanced());
    ASSERT_EQ(renderable->m_lods.size(), 1u);
    EXPECT_EQ(passMask, c.passMask);
    EXPECT_EQ(bounds.min, (Vec3f{-0.5f, -0.5f, -0.5f}));
    EXPECT_EQ(bounds.max, (Vec3f{0.5f, 0.5f, 0.5f}));
    const auto tiling = static_cast<std::uint8_t>(c.tiling);
    const std::vector<TextureResource*> textures = {shapes.getBlockDifTexture(tiling),
                                                    shapes.getBlockAsgTexture(tiling),
                                                    shapes.getBlockNorTexture(tiling)};
    // Without this check an empty list would skip the loop and pass, and the loop itself relies on
    // sub-mesh 0.
    ASSERT_FALSE(renderable->m_lods[0].subMeshes.empty());
    for (const rend::SubMesh& subMesh : renderable->m_lods[0].subMeshes) {
        EXPECT_EQ(subMesh.shaderDesc.vertexEntry, "mainVS");
        EXPECT_EQ(subMesh.shaderDesc.pixelEntry, c.pixelEntry);
        EXPECT_EQ(subMesh.shaderDesc.defines, c.defines);
        // Compares the pointers in order, colour, asg, then normal, so the sub-mesh must use the
        // manager's own arrays and not copies.
        EXPECT_EQ(subMesh.textures, textures);
        EXPECT_NE(subMesh.vertexStream, nullptr);
        // [CB_TILING,] CB_TEXTURE_ARRAY_INDICES: the buffers are shared by the sub-meshes.
        ASSERT_EQ(subMesh.constantBuffers.size(), c.tiling == 1 ? 1u : 2u);
        EXPECT_EQ(subMesh.constantBuffers, renderable->m_lods[0].subMeshes[0].constantBuffers);
        EXPECT_EQ(subMesh.constantBuffers.back()->m_name, "CB_TEXTURE_ARRAY_INDICES");
        // The block is second in its tier, so each lane holds slice 1.
        EXPECT_EQ(bufferFloats(subMesh.constantBuffers.back()), (std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f}));
        if (c.tiling != 1) {
            EXPECT_EQ(subMesh.constantBuffers[0]->m_name, "CB_TILING");
            // The lanes hold the reciprocal of the tiling: 0.25 for tiling 4 and 0.0625 for 16.
            // Tiling 1 needs no scaling, so it has neither this buffer nor the CUSTOM_TILING
            // define.
            const float lane = 1.0f / static_cast<float>(c.tiling);
            EXPECT_EQ(bufferFloats(subMesh.constantBuffers[0]), (std::array<float, 4>{lane, lane, lane, lane}));
        }
    }
    // The first block of the tier samples slice 0.
    MinMaxBox other;
    std::uint32_t otherMask = 0;
    auto first = shapes.createInstancedRenderable(uuidFromString(kA), other, otherMask);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(bufferFloats(first->m_lods.at(0).subMeshes.at(0).constantBuffers.back()),
              (std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f}));
}

// Opaque blocks give mask 0x82, alpha 0x104 and glass 0x31000. Glass also changes the pixel entry
// and adds ENV_MAP, whereas alpha keeps the entry and only adds a define.
INSTANTIATE_TEST_SUITE_P(
    Table, ShapeBlockRenderables,
    ::testing::Values(BlockCase{"OpaqueFour", 4, "", "mainDifAsgNor", {"CUSTOM_TILING", "TEXTURE_ARRAYS"}, 0x82},
                      BlockCase{"GlassOne", 1, R"(,"glass":true)", "glass", {"ENV_MAP", "TEXTURE_ARRAYS"}, 0x31000},
                      BlockCase{"AlphaTwo", 2, R"(,"alpha":true)", "mainDifAsgNor",
                                {"ALPHA", "CUSTOM_TILING", "TEXTURE_ARRAYS"}, 0x104},
                      BlockCase{"OpaqueSixteen", 16, "", "mainDifAsgNor", {"CUSTOM_TILING", "TEXTURE_ARRAYS"}, 0x82}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return info.param.name; });

// A row of the part table. The pixel entries and defines run in parallel, one element per expected
// sub-mesh, so both lists must have the same length. The mask and the bounds cover the whole
// renderable.
struct PartCase {
    const char* name;
    std::string renderable;
    std::vector<std::string> pixelEntries;
    std::vector<std::vector<std::string>> defines;
    std::uint32_t passMask;
    MinMaxBox bounds;
};

// Lets the table write a box as a single expression.
MinMaxBox box(Vec3f min, Vec3f max)
{
    MinMaxBox result;
    result.min = min;
    result.max = max;
    return result;
}

class ShapePartRenderables : public ShapeRenderables, public ::testing::WithParamInterface<PartCase> {};

// No texture arrays are loaded here, because these parts name their materials directly and do not
// sample the block tiers.
TEST_P(ShapePartRenderables, TakeTheirFirstLevelsMeshAndMaterialNames)
{
    const PartCase& c = GetParam();
    ShapeManager shapes{dataFolder()};
    addPart(shapes, kP, c.renderable);
    MinMaxBox bounds;
    std::uint32_t passMask = 0;
    auto renderable = shapes.createInstancedRenderable(uuidFromString(kP), bounds, passMask);
    ASSERT_NE(renderable, nullptr);
    // One level is expected even for the row that lists two; the second level's mesh, none.obj,
    // must not matter.
    ASSERT_EQ(renderable->m_lods.size(), 1u);
    const auto& subMeshes = renderable->m_lods[0].subMeshes;
    // Fatal on a mismatch, because the loop indexes the expected lists by sub-mesh.
    ASSERT_EQ(subMeshes.size(), c.pixelEntries.size()) << m_log.dump();
    for (std::size_t i = 0; i < subMeshes.size(); ++i) {
        EXPECT_EQ(subMeshes[i].shaderDesc.vertexEntry, "mainVS");
        EXPECT_EQ(subMeshes[i].shaderDesc.pixelEntry, c.pixelEntries[i]) << i;
        EXPECT_EQ(subMeshes[i].shaderDesc.defines, c.defines[i]) << i;
        EXPECT_NE(subMeshes[i].vertexStream, nullptr);
    }
    EXPECT_EQ(passMask, c.passMask);
    EXPECT_EQ(bounds, c.bounds);
}

// The material name picks the pixel entry and defines, and the masks of the sub-meshes are
// combined: 0x104 | 0x82 = 0x186 for alpha beside opaque, 0x31000 | 0x82 = 0x31082 for glass
// beside opaque. When one name holds both words, glass decides the entry and alpha the mask. A
// mesh sub-mesh with no entry in the list falls back to plain mainDif, but a missing list or a
// rejected mesh path leaves no sub-meshes, mask 0 and an empty box.
INSTANTIATE_TEST_SUITE_P(
    Table, ShapePartRenderables,
    ::testing::Values(
        PartCase{"AsgNor", R"({"lodList":[{"subMeshList":[{"material":"PartAsgNor"}]}]})", {"mainDifAsgNor"}, {{}},
                 0x82, box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f})},
        PartCase{"NorOnly", R"({"lodList":[{"subMeshList":[{"material":"DifNor"}]}]})", {"mainDifNor"}, {{}}, 0x82,
                 box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f})},
        PartCase{"AlphaAndGlassInOneName", R"({"lodList":[{"subMeshList":[{"material":"GlassAlpha"}]}]})", {"glass"},
                 {{"ALPHA", "ENV_MAP"}}, 0x104, box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f})},
        PartCase{"AlphaAndOpaqueSubMeshes",
                 R"({"lodList":[{"mesh":"$GAME_DATA/Mesh/two.obj","subMeshList":[{"material":"DifAlpha"},{"material":"Dif"}]},
                     {"mesh":"$GAME_DATA/Mesh/none.obj"}]})",
                 {"mainDif", "mainDif"}, {{"ALPHA"}, {}}, 0x186, box({0.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 0.1f})},
        PartCase{"MoreMeshSubMeshesThanEntries",
                 R"({"lodList":[{"mesh":"$GAME_DATA/Mesh/two.obj","subMeshList":[{"material":"Glass"}]}]})",
                 {"glass", "mainDif"}, {{"ENV_MAP"}, {}}, 0x31082, box({0.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 0.1f})},
        PartCase{"NoSubMeshListGivesNoEntries", R"({"lodList":[{"mesh":"$GAME_DATA/Mesh/two.obj"}]})", {}, {}, 0,
                 MinMaxBox{}},
        PartCase{"AnEscapingMeshGivesNoEntries",
                 R"({"lodList":[{"mesh":"$GAME_DATA/../two.obj","subMeshList":[{"material":"Dif"}]}]})", {}, {}, 0,
                 MinMaxBox{}}),
    [](const ::testing::TestParamInfo<PartCase>& info) { return info.param.name; });

TEST_F(ShapeRenderables, PartTexturesLoadInOrderAndAnUnknownUuidTouchesNothing)
{
    ShapeManager shapes{dataFolder()};
    // The third path lies outside the content folder, so it must be reported and dropped while the
    // two before it keep their places.
    addPart(shapes, kP, R"({"lodList":[{"subMeshList":[{"material":"Dif","textureList":
        ["$GAME_DATA/T/p_dif.png","$GAME_DATA/T/p_nor.png","/etc/p_asg.png"]}]}]})");
    MinMaxBox bounds;
    std::uint32_t passMask = 0;
    auto renderable = shapes.createInstancedRenderable(uuidFromString(kP), bounds, passMask);
    ASSERT_NE(renderable, nullptr);
    // The at() calls throw on an empty list, which fails the test instead of reading out of
    // bounds.
    const auto& textures = renderable->m_lods.at(0).subMeshes.at(0).textures;
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures[0]->m_name, "$GAME_DATA/T/p_dif.png");
    EXPECT_EQ(textures[1]->m_name, "$GAME_DATA/T/p_nor.png");
    EXPECT_EQ(textures[1]->m_uFormat, 7u);
    EXPECT_TRUE(m_log.contains("Path outside its content folder: '/etc/p_asg.png'"));

    MinMaxBox untouched;
    // Merging one point into an empty box makes both corners that point, a value that a reset or a
    // further merge would visibly change.
    untouched.merge(Vec3f{1.0f, 2.0f, 3.0f});
    std::uint32_t mask = 0x1234;
    EXPECT_EQ(shapes.createInstancedRenderable(uuidFromString(kD), untouched, mask), nullptr);
    EXPECT_EQ(untouched.min, (Vec3f{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(untouched.max, (Vec3f{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(mask, 0x1234u);
}

// The authored game data, copied so that its mesh caches land in the test's folder.
class ShapeGameDataRenderables : public ShapeRenderables {
protected:
    // Builds the manager on a copy of the real database. The steps depend on each other: the base
    // creates the Data folder, the copies fill it, and only then can the manager load its shape
    // sets.
    void SetUp() override
    {
        ShapeRenderables::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const fs::path data = VORLIX_DATA_DIR;
        // A recursive copy creates the target directory but not its parent, so m_root/Data must
        // already exist; the base SetUp has written meshes below it by now.
        fs::copy(data / "Data" / "Objects", m_root / "Data" / "Objects", fs::copy_options::recursive);
        fs::copy(data / "Survival", m_root / "Survival", fs::copy_options::recursive);
        m_shapes = std::make_unique<ShapeManager>(dataFolder());
        m_shapes->loadShapeSets();
        // Several tests loop over these ids, and with none they would pass without checking
        // anything.
        ASSERT_FALSE(m_shapes->getShapeUuids().empty());
    }
    void TearDown() override
    {
        // The manager was made after the base was set up, so it goes first. Left to the fixture's
        // destructor it would outlive the base TearDown. When SetUp stopped early the pointer is
        // null and the reset does nothing.
        m_shapes.reset();
        ShapeRenderables::TearDown();
    }
    std::unique_ptr<ShapeManager> m_shapes;
};

TEST_F(ShapeGameDataRenderables, BlockArraysHoldEachBlocksTexturesAtItsSlice)
{
    // The block list in file order, by tiling class: each block's colour texture.
    Json::Value blocks;
    std::string errors;
    ASSERT_TRUE(parseJsonText(readTextFile(dataFolder() + "/Objects/Database/basicmaterials.json"), blocks, errors));
    // Keyed by tiling, with each list in file order, so a picture's index in its list is the slice
    // it should occupy.
    std::map<int, std::vector<std::string>> pictures;
    for (const Json::Value& entry : blocks["blockList"])
        pictures[entry["tiling"].asInt()].push_back(entry["dif"].asString());
    ASSERT_EQ(pictures.size(), 5u) << "the data covers every tiling class";

    m_log.clear();
    // With each class in use there is one step per class, and the fifth both builds the 16 arrays
    // and finishes the load, so no empty call follows.
    EXPECT_EQ(runLoadSteps(*m_shapes), (std::vector<Step>{{1, 0.2f}, {1, 0.4f}, {1, 0.6f}, {1, 0.8f}, {2, 1.0f}}));
    EXPECT_EQ(m_log.errorCount(), 0) << m_log.dump();
    for (const auto& [tiling, list] : pictures) {
        const auto t = static_cast<std::uint8_t>(tiling);
        for (TextureResource* array : {m_shapes->getBlockDifTexture(t), m_shapes->getBlockAsgTexture(t),
                                       m_shapes->getBlockNorTexture(t)}) {
            ASSERT_NE(array, nullptr) << tiling;
            ASSERT_NE(array->getCurrentTexture(), nullptr) << tiling;
            // One layer per block of the class: neither spare slices nor merged duplicates.
            EXPECT_EQ(array->getCurrentTexture()->getDescription().arraySize, list.size()) << tiling;
        }
        // Slice k of the colour array is the k-th block's picture, as that picture loads on its
        // own at the class's size (the blocks' pictures all differ); the normal array is flat.
        rend::GLTexture* dif = m_shapes->getBlockDifTexture(t)->getCurrentTexture();
        rend::GLTexture* nor = m_shapes->getBlockNorTexture(t)->getCurrentTexture();
        // The edge length grows with the tiling, from 128 for class 1 to 2048 for class 16.
        const std::uint32_t size = 128u * static_cast<std::uint32_t>(tiling);
        for (std::size_t k = 0; k < list.size(); ++k) {
            // A reference copy of the picture, loaded alone at the class's size and the manager's
            // current quality. The bytes are compared exactly, so both sides have to go through
            // the same scaling and compression.
            TextureResource own;
            ASSERT_TRUE(own.loadFromFile(list[k], size, size, 2, 0, g_vorlixResourceManager->getTextureQuality(), false))
                << list[k];
            EXPECT_EQ(sliceTexels(*dif, static_cast<std::uint32_t>(k)), sliceTexels(*own.getCurrentTexture(), 0))
                << "tiling " << tiling << " slice " << k << " " << list[k];
            const std::vector<std::uint8_t> normals = sliceTexels(*nor, static_cast<std::uint32_t>(k));
            // Red and green near 128 mean a normal without tilt. The margin of 3 allows for
            // compression loss, and the first texel stands for the slice.
            EXPECT_NEAR(normals[0], 128, 3);
            EXPECT_NEAR(normals[1], 128, 3);
        }
    }
}

// The merged block grids' material of each basic material type samples the arrays of its tiling
// class; the two ghost types sample none.
TEST_F(ShapeGameDataRenderables, BlockGridMaterialsTakeTheArraysOfTheirTiling)
{
    // Materials take the arrays as they are at setup, so these have to be built first.
    runLoadSteps(*m_shapes);
    // The batch is not handed a manager, so the comparison below only makes sense if the global
    // one is this fixture's.
    ASSERT_EQ(g_vorlixShapeManager, m_shapes.get());
    for (std::uint32_t type = 0; type <= 16; ++type) {
        rend::BasicRenderable batch;
        batch.setupMaterial(type, nullptr);
        const std::vector<TextureResource*>& textures = batch.renderable().m_lods[0].subMeshes[0].textures;
        if (type >= 15) {
            EXPECT_TRUE(textures.empty()) << type;
            continue;
        }
        // The tiling cycles with the type: type 7 gives 7 % 5 = 2 and 1 << 2 = 4. Types 0 to 14
        // thus meet each of the five tilings three times.
        const std::uint8_t tiling = static_cast<std::uint8_t>(1u << (type % 5));
        EXPECT_EQ(textures, (std::vector<TextureResource*>{m_shapes->getBlockDifTexture(tiling),
                                                           m_shapes->getBlockAsgTexture(tiling),
                                                           m_shapes->getBlockNorTexture(tiling)}))
            << "type " << type;
        // The list comparison would also hold if both sides were null, so a real array is asked
        // for as well.
        EXPECT_NE(textures[0], nullptr) << type;
    }
}

TEST_F(ShapeGameDataRenderables, EveryShapeLoadsItsRenderable)
{
    // Blocks draw from the tier arrays, so these must be ready before any renderable is made.
    runLoadSteps(*m_shapes);
    // From here on the log belongs to the loop, and the error count at the end covers each shape
    // in it.
    m_log.clear();
    for (const Uuid& uuid : m_shapes->getShapeUuids()) {
        const ShapeEntry* entry = m_shapes->findShapeEntry(uuid);
        ASSERT_NE(entry, nullptr);
        const std::string name = uuid.toString();
        MinMaxBox bounds;
        std::uint32_t passMask = 0;
        auto instanced = m_shapes->createInstancedRenderable(uuid, bounds, passMask);
        ASSERT_NE(instanced, nullptr) << name;
        ASSERT_EQ(instanced->m_lods.size(), 1u) << name;
        ASSERT_FALSE(instanced->m_lods[0].subMeshes.empty()) << name;
        EXPECT_FALSE(bounds.isEmpty()) << name;
        EXPECT_NE(passMask, 0u) << name;
        for (const rend::SubMesh& subMesh : instanced->m_lods[0].subMeshes) {
            EXPECT_NE(subMesh.vertexStream, nullptr) << name;
            // Blocks get the three arrays of their tier and parts three pictures of their own, so
            // the count is the same for both.
            EXPECT_EQ(subMesh.textures.size(), 3u) << name;
            for (TextureResource* texture : subMesh.textures)
                EXPECT_NE(texture, nullptr) << name;
        }
        if (m_shapes->isBlock(uuid))
            continue;
        // Parts draw through their own definition with the part materials.
        std::shared_ptr<RenderableMetaData> meta;
        // Fills in the metadata as well, which applyMaterialFlags needs below to work out the pass
        // mask.
        auto renderable = RenderableUtil::loadRenderableFromJson(entry->m_renderable, meta, m_shapes->getPartMaterials());
        ASSERT_EQ(renderable->m_lods.size(), 1u) << name;
        const std::string meshPath = renderable->m_lods[0].meshPath;
        MeshResource* mesh = m_manager->loadMesh(0x63, meshPath);
        ASSERT_NE(mesh, nullptr) << name << " " << meshPath;
        // The mesh keeps one bounds entry per sub-mesh, so the definition must list exactly as
        // many materials as the mesh has pieces.
        EXPECT_EQ(renderable->m_lods[0].subMeshes.size(), mesh->m_bounds.size()) << name;
        // The same mask as the opaque rows of the tables above: no authored part is glass or
        // alpha.
        EXPECT_EQ(RenderableUtil::applyMaterialFlags(*renderable, meta.get()), 0x82u) << name;
        for (const rend::SubMesh& subMesh : renderable->m_lods[0].subMeshes) {
            EXPECT_EQ(subMesh.shaderDesc.pixelEntry, "mainDifAsgNor") << name;
            ASSERT_EQ(subMesh.textures.size(), 3u) << name;
            // The names still carry their engine prefix, so they are expanded to a real path
            // before the disk is asked.
            for (TextureResource* texture : subMesh.textures)
                EXPECT_TRUE(fs::is_regular_file(expandEnginePath(texture->m_name))) << texture->m_name;
        }
    }
    EXPECT_EQ(m_log.errorCount(), 0) << m_log.dump();
}

// Each part has a model of its own, and the model stays inside the collision bounds the database
// gives the part (in cells, centred on the part), so what is drawn is what collides.
TEST_F(ShapeGameDataRenderables, EveryPartHasItsOwnModelInsideItsCollisionBounds)
{
    runLoadSteps(*m_shapes);
    // Maps each mesh path to the first part found using it.
    std::map<std::string, std::string> meshOwners;
    for (const Uuid& uuid : m_shapes->getShapeUuids()) {
        if (m_shapes->isBlock(uuid))
            continue;
        const ShapeEntry* entry = m_shapes->findShapeEntry(uuid);
        ASSERT_NE(entry, nullptr);
        const std::string name = uuid.toString();
        const std::string mesh = entry->m_renderable["lodList"][0]["mesh"].asString();
        // emplace leaves an existing entry alone and returns it, so on a clash the message can
        // name both parts.
        const auto [owner, added] = meshOwners.emplace(mesh, name);
        EXPECT_TRUE(added) << name << " draws the model of " << owner->second << ": " << mesh;

        // Half the size on each axis, as the model is centred on the part. A box one cell wide
        // must stay within -0.5 to 0.5, give or take 0.01, and span more than 0.5.
        glm::vec3 half(entry->m_size.x * 0.5f, entry->m_size.y * 0.5f, entry->m_size.z * 0.5f);
        // Cylinders store their size differently: x is the diameter, y the length and z the index
        // of the long axis. Size (2, 3, 1) gives half extents (1, 1.5, 1). The clamp keeps the
        // index inside the vector.
        if ((entry->m_flags & ShapeFlag_Cylinder) != 0) {
            half = glm::vec3(entry->m_size.x * 0.5f);
            half[std::clamp(entry->m_size.z, 0, 2)] = entry->m_size.y * 0.5f;
        }
        MinMaxBox bounds;
        std::uint32_t passMask = 0;
        ASSERT_NE(m_shapes->createInstancedRenderable(uuid, bounds, passMask), nullptr) << name;
        ASSERT_FALSE(bounds.isEmpty()) << name;
        // Copied into arrays so that the checks can run over the axes by index.
        const float lows[3] = {bounds.min.x, bounds.min.y, bounds.min.z};
        const float highs[3] = {bounds.max.x, bounds.max.y, bounds.max.z};
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_GE(lows[axis], -half[axis] - 0.01f) << name << " " << mesh << " axis " << axis;
            EXPECT_LE(highs[axis], half[axis] + 0.01f) << name << " " << mesh << " axis " << axis;
        }
        // A model that fills less than half its bounds on an axis is drawn at the wrong scale.
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_GT(highs[axis] - lows[axis], half[axis]) << name << " " << mesh << " axis " << axis;
    }
    // Guards against a database that loads with hardly any parts, where the loop would prove
    // little.
    EXPECT_GT(meshOwners.size(), 20u);
}

}  // namespace
