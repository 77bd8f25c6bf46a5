// Renderable definitions read into renderables on a real resource manager: a table of good and
// bad definition files with the records and log lines each gives, poses, textures, animations,
// the transforms of plain and instanced loads, and the limits held against mod data (levels,
// sub-meshes, file size, paths leaving their content folder).
#include <algorithm>

#include "Renderer/RenderableLoaderSupport.h"
#include "Resources/ResourceTestSupport.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Resources/AnimationResource.h"
#include "VorlixCommon/Resources/MeshResource.h"
#include "VorlixCommon/renderer/RenderableLoader.h"

namespace {

// Alpha leaves out the shader file and the vertex entry so that the loader has to fill in its
// defaults, and Pair is an array, which turns one sub-mesh entry into two records. The pass masks
// expected further down follow from the flags: none gives 0x82 (bits 1 and 7), ALPHA gives 0x104
// (bits 2 and 8) and GLASS gives 0x31000 (bits 12, 16 and 17). A changed flag here changes those
// sums too.
const char* const kMaterials = R"({
  "Plain": {"hlsl": {"shader": "$GAME_DATA/Shaders/hlsl/debug.hlsl", "vs": "mainVS", "ps": "mainPS"}},
  "Alpha": {"hlsl": {"ps": "mainAlpha", "defines": ["ALPHA", "NORMALS"]}, "flags": ["ALPHA"]},
  "Pair": [{"hlsl": {}}, {"hlsl": {"ps": "glass"}, "flags": ["GLASS"]}]
})";

// One row of the table. An empty records list means a renderable without levels, while {0} means
// one level that holds no sub-mesh records. An empty logged list is a check as well: the load must
// then report no error at all, so a row with faulty input needs at least one fragment. When loads
// is false, the fields for records, metadata and mask are not looked at.
struct DefinitionCase {
    const char* name;
    std::string definition;
    bool loads;
    // Sub-mesh records per level.
    std::vector<std::size_t> records;
    // Whether the load hands back metadata. In the table that takes a "custom" value or a material
    // with flags; a definition that has neither leaves the pointer null.
    bool metadata;
    // Fragments that must each appear in the log, in this order of first appearance.
    std::vector<std::string> logged;
    // The mask applyMaterialFlags returns (with the load's metadata); 0 = not checked.
    std::uint32_t passMask = 0;
};

// Gives a definition of count levels that name no mesh, so each uses the default cube. The comma
// goes before every element but the first, which keeps the JSON valid for any count, zero
// included.
std::string levels(int count)
{
    std::string list;
    for (int i = 0; i < count; ++i)
        list += std::string(i ? "," : "") + R"({"subMeshList":[{"material":"Plain"}]})";
    return R"({"lodList":[)" + list + "]}";
}

// Puts all the materials into a single sub-mesh entry. Each material gives a record, so one entry
// is enough to run into the limit of 64: with 70 materials the last 6 are dropped.
std::string manyMaterials(int count)
{
    std::string list;
    for (int i = 0; i < count; ++i)
        list += std::string(i ? "," : "") + R"({"hlsl":{}})";
    return R"({"lodList":[{"subMeshList":[{"material":[)" + list + "]}]}]}";
}

// The mesh path goes into the JSON text without any escaping, so a caller has to escape it for
// JSON as well as for C++. The backslash row writes four backslashes in the source, which are two
// in the JSON text and one in the path the loader sees.
std::string meshLevel(const std::string& mesh)
{
    return R"({"lodList":[{"mesh":")" + mesh + R"(","subMeshList":[{"material":"Plain"}]}]})";
}

// In SubMeshListByPositionAndIndex the first four entries have no "idx" and take mesh sub-meshes 0
// to 3 by their position. Index 7 is past the four sub-meshes and -1 is not unsigned, so both only
// give a message. Index 2 is valid although position 2 already used that sub-mesh, which makes 4 +
// 1 = 5 records. In SubMeshMapByMaterialName m0 and m2 come from the map and index 3 from the
// list, so there are 3 records, while m1 and m3 are logged as not in the map.
std::vector<DefinitionCase> definitionCases()
{
    // The oversize row is valid JSON followed by spaces: 14 characters of text plus
    // kMaxDefinitionBytes of padding. Only its size can make it fail, and the failure has to be
    // reported as such and not as a parse error.
    return {
        {"NoLodList", "{}", true, {}, false, {}},
        {"DefaultMeshOnePlainSubMesh", levels(1), true, {1}, false, {}, 0x82},
        {"SubMeshListByPositionAndIndex",
         R"({"lodList":[{"mesh":"$GAME_DATA/Mesh/four.obj","subMeshList":[
             {"material":"Plain"},{"material":"Plain"},{"material":"Plain"},{"material":"Plain"},
             {"idx":7,"material":"Plain"},{"idx":-1,"material":"Plain"},{"idx":2,"material":"Plain"}]}]})",
         true, {5}, false,
         {"Trying to access submesh: 7 but mesh: $GAME_DATA/Mesh/four.obj only has: 4 submeshes.",
          "Sub-mesh entry 5 has an 'idx' that is no unsigned integer"}},
        {"SubMeshMapByMaterialName",
         R"({"lodList":[{"mesh":"$GAME_DATA/Mesh/four.obj","subMeshMap":{"m0":{"material":"Plain"},"m2":{"material":"Alpha"}},
             "subMeshList":[{"idx":3,"material":"Plain"}]}]})",
         true, {3}, true,
         {"Could find subMesh with material name 'm1'.", "Could find subMesh with material name 'm3'."}, 0x104 | 0x82},
        {"MaterialArrayGivesOneRecordEach", R"({"lodList":[{"subMeshList":[{"material":"Pair"}]}]})", true, {2}, true,
         {}, 0x82 | 0x31000},
        {"InlineMaterialObject", R"({"lodList":[{"subMeshList":[{"material":{"hlsl":{},"flags":["ADDITIVE"]}}]}]})",
         true, {1}, true, {}, 0x84000},
        {"UnknownMaterialNameGivesNoRecord", R"({"lodList":[{"subMeshList":[{"material":"Nope"}]}]})", true, {0},
         false, {"Could not find material: 'Nope", "jMaterialList.size() > 0"}},
        {"NoMaterialGivesNoRecord", R"({"lodList":[{"subMeshList":[{}]}]})", true, {0}, false,
         {"jMaterialList.size() > 0"}},
        {"MaterialWithoutHlslTakesTheDefaults", R"({"lodList":[{"subMeshList":[{"material":{}}]}]})", true, {1},
         false, {"Error: Missing hlsl definition!"}, 0x82},
        {"RootCustomAloneMakesMetadata", R"({"custom":{"tag":1},"lodList":[{"subMeshList":[{"material":"Plain"}]}]})",
         true, {1}, true, {}, 0x82},
        {"NineLevelsKeepTheFirstEight", levels(9), true, {1, 1, 1, 1, 1, 1, 1, 1}, false,
         {"Renderable has 9 levels of detail, only the first 8 are loaded"}},
        {"SeventyMaterialsKeepSixtyFour", manyMaterials(70), true, {64}, false,
         {"has more than 64 sub-meshes; the rest of sub-mesh 0 is dropped"}},
        {"MissingMeshFallsBackToTheCube", meshLevel("$GAME_DATA/Mesh/none.obj"), true, {1}, false,
         {"Could not load mesh '$GAME_DATA/Mesh/none.obj'."}},
        {"ParentStepLeavesTheFolder", meshLevel("$GAME_DATA/../Data/Mesh/four.obj"), true, {1}, false,
         {"Path outside its content folder: '$GAME_DATA/../Data/Mesh/four.obj'",
          "Could not load mesh '$GAME_DATA/../Data/Mesh/four.obj'."}},
        {"AbsolutePathLeavesTheFolder", meshLevel("/etc/four.obj"), true, {1}, false,
         {"Path outside its content folder: '/etc/four.obj'"}},
        {"RelativePathLeavesTheFolder", meshLevel("Mesh/four.obj"), true, {1}, false,
         {"Path outside its content folder: 'Mesh/four.obj'"}},
        {"BackslashStepLeavesTheFolder", meshLevel("$GAME_DATA/Mesh\\\\..\\\\four.obj"), true, {1}, false,
         {"Path outside its content folder"}},
        {"AModFolderIsNotGameData", meshLevel("$MOD_8/Mesh/four.obj"), true, {1}, false,
         {"Path outside its content folder: '$MOD_8/Mesh/four.obj'"}},
        {"WrongTypesAreReportedAndDefaulted",
         R"({"lodList":[{"mesh":{"no":1},"maxViewDistance":"far","subMeshList":[{"material":"Plain"}]}]})", true, {1},
         false, {"'mesh' is not a text", "'maxViewDistance' is not a number"}},
        {"ALodListThatIsNoListHasNoLevels", R"({"lodList":5})", true, {}, false, {"'lodList' is not a list"}},
        {"EmptyFileFails", "", false, {}, false, {"Could not open file: '$GAME_DATA/Renderables/def.json'."}},
        {"BrokenJsonFails", R"({"lodList":[)", false, {}, false,
         {"Failed to parse file: '$GAME_DATA/Renderables/def.json' error: '"}},
        {"OversizeFileFails", R"({"lodList":[]})" + std::string(RenderableUtil::kMaxDefinitionBytes, ' '), false, {},
         false, {"File too large: '$GAME_DATA/Renderables/def.json'"}},
    };
}

// Serves the parameterised table test and, through the alias RenderableLoading, the plain TEST_F
// tests after it. Those have no parameter, so they must not call GetParam(), and nothing in SetUp
// may call it either.
class RenderableDefinitionFiles : public rendertest::ResourceFolderFixture,
                                  public ::testing::WithParamInterface<DefinitionCase> {
protected:
    // Fills the test's own data folder with the files the definitions refer to. It runs before
    // each test, so a test may delete or overwrite these files without an effect on the next one.
    void SetUp() override
    {
        ResourceFolderFixture::SetUp();
        // A failed ASSERT or a skip in the base SetUp only returns from that function. Without
        // this check the writes below would go on with m_root possibly still empty, and so land
        // relative to the working directory.
        if (IsSkipped() || HasFatalFailure())
            return;
        write("Data/Mesh/cube.mesh", readTextFile(std::string(VORLIX_DATA_DIR) + "/Data/Mesh/cube.mesh"));
        // The four sub-meshes have 1, 2, 3 and 4 triangles, thus 3, 6, 9 and 12 vertices. The
        // differing counts let a test tell which sub-mesh a record took.
        writeMesh("Data/Mesh/four.obj", {1, 2, 3, 4});
        write("Data/Materials/list.json", kMaterials);
    }
};

// Writes the row's definition, loads it and compares in stages: first success or failure, then the
// log, then the records, the metadata and the masks. The log comes before the early return so that
// failed loads have their messages checked too.
TEST_P(RenderableDefinitionFiles, GiveTheirRecordsAndMessages)
{
    const DefinitionCase& c = GetParam();
    write("Data/Renderables/def.json", c.definition);
    std::shared_ptr<RenderableMetaData> meta;
    auto renderable = RenderableUtil::loadRenderable("$GAME_DATA/Renderables/def.json", meta, true,
                                                     {"$GAME_DATA/Materials/list.json"});
    ASSERT_EQ(renderable != nullptr, c.loads) << m_log.dump();
    std::size_t last = 0;
    const std::vector<std::string> texts = m_log.texts();
    // For each fragment the first log line that holds it is looked up, and its position may not
    // lie before that of the previous fragment. Equal positions are accepted, so two fragments may
    // match the same line. Further log lines that no fragment mentions do not fail the test.
    for (const std::string& fragment : c.logged) {
        const auto found = std::find_if(texts.begin(), texts.end(),
                                        [&](const std::string& t) { return t.find(fragment) != std::string::npos; });
        ASSERT_NE(found, texts.end()) << fragment << "\n" << m_log.dump();
        EXPECT_GE(static_cast<std::size_t>(found - texts.begin()), last) << fragment;
        last = static_cast<std::size_t>(found - texts.begin());
    }
    if (c.logged.empty())
        EXPECT_EQ(m_log.errorCount(), 0) << m_log.dump();
    if (!renderable)
        return;
    std::vector<std::size_t> records;
    for (const rend::RenderableLod& lod : renderable->m_lods)
        records.push_back(lod.subMeshes.size());
    EXPECT_EQ(records, c.records);
    // The distances are a list parallel to the levels, so both must have the same length even
    // where a definition gives no "maxViewDistance".
    EXPECT_EQ(renderable->m_lodDistances.size(), renderable->m_lods.size());
    ASSERT_EQ(meta != nullptr, c.metadata);
    // The metadata mirrors the renderable by index: lods[l] belongs to level l and
    // subMeshCustom[s] to its record s. Both lengths must agree, also where one entry was split
    // into several records or some entries were dropped.
    if (meta) {
        ASSERT_EQ(meta->lods.size(), renderable->m_lods.size());
        for (std::size_t l = 0; l < meta->lods.size(); ++l)
            EXPECT_EQ(meta->lods[l].subMeshCustom.size(), renderable->m_lods[l].subMeshes.size());
    }
    // This has to run before applyMaterialFlags, which replaces the mask of the records. Until
    // then a record has all bits set and is not tied to particular passes.
    for (const rend::RenderableLod& lod : renderable->m_lods) {
        for (const rend::SubMesh& subMesh : lod.subMeshes) {
            EXPECT_NE(subMesh.vertexStream, nullptr);
            EXPECT_EQ(subMesh.passMask, 0xFFFFFFFFu) << "masks wait for the material flags";
        }
    }
    // The metadata may be null here, as for the default cube row, where a record without flags
    // still has to come out as 0x82. The value returned is the masks of the records ORed together,
    // so 0x104 | 0x82 stands for an alpha record beside plain ones.
    if (c.passMask != 0)
        EXPECT_EQ(RenderableUtil::applyMaterialFlags(*renderable, meta.get()), c.passMask);
}

// The name of the row becomes part of the test name, so it has to be unique in the table and may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, RenderableDefinitionFiles, ::testing::ValuesIn(definitionCases()),
                         [](const ::testing::TestParamInfo<DefinitionCase>& info) { return info.param.name; });

using RenderableLoading = RenderableDefinitionFiles;

// Two entries become three records: the one with Pair gives records 0 and 1, both on mesh sub-mesh
// 2, and the one with Alpha gives record 2 on mesh sub-mesh 1. The test follows this order through
// geometry, shader entries, custom values and masks.
TEST_F(RenderableLoading, RecordsShareTheMeshGeometryAndTakeTheirMaterials)
{
    write("Data/Renderables/def.json", R"({"lodList":[{"mesh":"$GAME_DATA/Mesh/four.obj","maxViewDistance":25,
        "custom":{"lod":0},"subMeshList":[{"idx":2,"material":"Pair","custom":{"shadow":false}},
        {"idx":1,"material":"Alpha"}]}]})");
    std::shared_ptr<RenderableMetaData> meta;
    auto renderable = RenderableUtil::loadRenderable("$GAME_DATA/Renderables/def.json", meta, true,
                                                     {"$GAME_DATA/Materials/list.json"});
    ASSERT_NE(renderable, nullptr);
    // Asks the manager for the same path once more to have something to compare with. The vertex
    // streams are compared as pointers, so the test passes only if the records refer to the mesh's
    // own buffers and not to copies.
    MeshResource* mesh = m_manager->loadMesh(0x63, "$GAME_DATA/Mesh/four.obj");
    ASSERT_NE(mesh, nullptr);
    const rend::RenderableLod& lod = renderable->m_lods.at(0);
    ASSERT_EQ(lod.subMeshes.size(), 3u);
    EXPECT_EQ(lod.meshPath, "$GAME_DATA/Mesh/four.obj");
    EXPECT_EQ(renderable->m_lodDistances, std::vector<float>{25.0f});
    // Both records of the pair draw mesh sub-mesh 2 with its bounds; the third draws sub-mesh 1.
    const std::uint32_t meshIndex[] = {2, 2, 1};
    for (std::size_t s = 0; s < 3; ++s) {
        EXPECT_EQ(lod.subMeshes[s].vertexStream, mesh->m_vertexBuffers[meshIndex[s]]);
        const MinMaxBox box = MinMaxBox::fromBounds(lod.subMeshes[s].bounds);
        EXPECT_EQ(box.min, mesh->m_bounds[meshIndex[s]].min);
        EXPECT_EQ(box.max, mesh->m_bounds[meshIndex[s]].max);
    }
    ASSERT_NE(lod.subMeshes[2].vertexStream, nullptr);
    // Mesh sub-mesh 1 was written with 2 triangles of 3 vertices each, hence 6.
    EXPECT_EQ(lod.subMeshes[2].vertexStream->vertexCount(), 6u);
    EXPECT_EQ(lod.subMeshes[0].shaderDesc.pixelEntry, "mainPS");
    EXPECT_EQ(lod.subMeshes[1].shaderDesc.pixelEntry, "glass");
    EXPECT_EQ(lod.subMeshes[2].shaderDesc.pixelEntry, "mainAlpha");
    // The Alpha material names no vertex entry, so this value comes from the defaults of the
    // loader.
    EXPECT_EQ(lod.subMeshes[2].shaderDesc.vertexEntry, "mainVS");
    EXPECT_EQ(lod.subMeshes[2].shaderDesc.defines, (std::vector<std::string>{"ALPHA", "NORMALS"}));

    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->lods.at(0).custom["lod"].asInt(), 0);
    // Being const, these values give a null value for a missing key and do not add the key, so the
    // lookups below leave the metadata as applyMaterialFlags is going to read it.
    const std::vector<Json::Value>& customs = meta->lods[0].subMeshCustom;
    ASSERT_EQ(customs.size(), 3u);
    // The entry's custom value goes to both of its records; the glass one also carries its flags.
    EXPECT_FALSE(customs[0]["shadow"].asBool());
    EXPECT_FALSE(customs[0].isMember("material"));
    EXPECT_EQ(customs[1]["material"]["flags"][0].asString(), "GLASS");
    EXPECT_EQ(customs[2]["material"]["flags"][0].asString(), "ALPHA");

    // The "shadow": false of the entry takes bit 1 out of the plain mask, 0x82 becoming 0x80. The
    // glass record has the same custom value, but its mask 0x31000 does not contain bit 1 and
    // stays as it is.
    EXPECT_EQ(RenderableUtil::applyMaterialFlags(*renderable, meta.get()), 0x80u | 0x31000u | 0x104u);
    EXPECT_EQ(lod.subMeshes[0].passMask, 0x80u) << "a plain sub-mesh honours \"shadow\": false";
    EXPECT_EQ(lod.subMeshes[1].passMask, 0x31000u);
    EXPECT_EQ(lod.subMeshes[2].passMask, 0x104u);

    // The box joins the bounds of the records of the level. Sub-mesh 1 spans x 1 to 2 and sub-mesh
    // 2 spans x 2 to 3, which gives 1 to 3. The three triangles of sub-mesh 2 lie at z 0, 0.1 and
    // 0.2, so z ends at 0.2. Sub-mesh 0 at x = 0 is not drawn and must not widen the box.
    const MinMaxBox bounds = RenderableUtil::computeBounds(*renderable, 0);
    EXPECT_EQ(bounds.min, (Vec3f{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(bounds.max, (Vec3f{3.0f, 1.0f, 0.2f}));
    // The renderable has one level only; an index past the end gives an empty box.
    EXPECT_TRUE(RenderableUtil::computeBounds(*renderable, 1).isEmpty());
}

TEST_F(RenderableLoading, APlainLoadHasTwoIdentityTransformsAndAnInstancedOneNone)
{
    write("Data/Renderables/def.json", levels(1));
    // Loads the same file both ways, so the instanced argument is the only difference between the
    // two results.
    for (bool instanced : {false, true}) {
        std::shared_ptr<RenderableMetaData> meta;
        auto renderable = RenderableUtil::loadRenderable("$GAME_DATA/Renderables/def.json", meta, instanced,
                                                         {"$GAME_DATA/Materials/list.json"});
        ASSERT_NE(renderable, nullptr);
        EXPECT_EQ(renderable->isInstanced(), instanced);
        ASSERT_EQ(renderable->m_transforms.size(), instanced ? 0u : 2u);
        for (Transform& transform : renderable->m_transforms)
            EXPECT_EQ(transform.getMatrix(), glm::mat4(1.0f));
    }
}

// The definition itself is good, so a null result can only come from the material list. One list
// does not exist and the other stops after its opening brace; for both the log has to name the
// path of the list.
TEST_F(RenderableLoading, AMaterialListThatCannotBeReadFailsTheLoad)
{
    write("Data/Renderables/def.json", levels(1));
    write("Data/Materials/broken.json", "{");
    for (const char* list : {"$GAME_DATA/Materials/none.json", "$GAME_DATA/Materials/broken.json"}) {
        std::shared_ptr<RenderableMetaData> meta;
        EXPECT_EQ(RenderableUtil::loadRenderable("$GAME_DATA/Renderables/def.json", meta, true, {list}), nullptr);
        EXPECT_TRUE(m_log.contains(list)) << list;
    }
}

// The definition lies in the folder of mod 7, and its three levels take a mesh from that folder,
// from the game data and from mod 8. Only the last is refused. $MOD_8 is a registered path
// variable, so the refusal comes from the folder rule and not from an unknown name.
TEST_F(RenderableLoading, AModDefinitionReadsItsOwnFolderAndGameDataOnly)
{
    writeMesh("Mods/7/Mesh/own.obj", {1, 1});
    write("Mods/7/def.json", R"({"lodList":[{"mesh":"$MOD_7/Mesh/own.obj","subMeshList":[{"material":"Plain"},{"material":"Plain"}]},
        {"mesh":"$GAME_DATA/Mesh/four.obj","subMeshList":[{"material":"Plain"}]},
        {"mesh":"$MOD_8/Mesh/own.obj","subMeshList":[{"material":"Plain"}]}]})");
    std::shared_ptr<RenderableMetaData> meta;
    auto renderable =
        RenderableUtil::loadRenderable("$MOD_7/def.json", meta, true, {"$GAME_DATA/Materials/list.json"});
    ASSERT_NE(renderable, nullptr);
    ASSERT_EQ(renderable->m_lods.size(), 3u);
    EXPECT_EQ(renderable->m_lods[0].subMeshes.size(), 2u);
    EXPECT_EQ(m_log.count("Path outside its content folder"), 1) << m_log.dump();
    EXPECT_TRUE(m_log.contains("Path outside its content folder: '$MOD_8/Mesh/own.obj'"));
    // The refused level falls back to the cube.
    EXPECT_EQ(RenderableUtil::computeBounds(*renderable, 2).max, (Vec3f{0.5f, 0.5f, 0.5f}));
}

// With the cube gone the first level has neither its own mesh nor a fallback and is left out
// altogether. Distances and metadata must leave it out as well: the second level moves to index 0
// and brings its distance 9 along.
TEST_F(RenderableLoading, WithoutTheFallbackCubeALevelWithAMissingMeshIsSkipped)
{
    // SetUp has just written the cube, so it has to go before the load looks for it.
    std::filesystem::remove(m_root / "Data" / "Mesh" / "cube.mesh");
    write("Data/Renderables/def.json", R"({"lodList":[{"mesh":"$GAME_DATA/Mesh/none.obj","subMeshList":[{"material":"Plain"}]},
        {"mesh":"$GAME_DATA/Mesh/four.obj","maxViewDistance":9,"custom":1,"subMeshList":[{"material":"Plain"}]}]})");
    std::shared_ptr<RenderableMetaData> meta;
    auto renderable = RenderableUtil::loadRenderable("$GAME_DATA/Renderables/def.json", meta, true,
                                                     {"$GAME_DATA/Materials/list.json"});
    ASSERT_NE(renderable, nullptr);
    ASSERT_EQ(renderable->m_lods.size(), 1u);
    EXPECT_EQ(renderable->m_lods[0].meshPath, "$GAME_DATA/Mesh/four.obj");
    EXPECT_EQ(renderable->m_lodDistances, std::vector<float>{9.0f});
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->lods.size(), 1u);
    EXPECT_TRUE(m_log.contains("Could not load mesh '$GAME_DATA/Mesh/cube.mesh'. The level is skipped."));
}

// Poses are read from pose0 upwards until a key is missing, so a pose2 without a pose1 is not
// reached. A pose whose file is missing or whose vertex count differs is skipped, but the keys
// after it are still read.
TEST_F(RenderableLoading, PosesOfTheSameVertexCountAreKeptUpToTheFirstMissingKey)
{
    // same.obj has the triangle counts of four.obj at twice the size, so it fits as a pose.
    // other.obj has one triangle in each sub-mesh, which agrees with four.obj in sub-mesh 0 only.
    // That is why the definition below uses index 3, where 3 vertices meet 12.
    writeMesh("Data/Mesh/same.obj", {1, 2, 3, 4}, 2.0f);
    writeMesh("Data/Mesh/other.obj", {1, 1, 1, 1});
    struct Case {
        const char* poses;
        std::size_t kept;
        const char* logged;
    };
    const Case cases[] = {
        {R"("pose0":"$GAME_DATA/Mesh/same.obj","pose2":"$GAME_DATA/Mesh/same.obj")", 1, nullptr},
        {R"("pose0":"$GAME_DATA/Mesh/same.obj","pose1":"$GAME_DATA/Mesh/same.obj","pose2":"$GAME_DATA/Mesh/same.obj")",
         3, nullptr},
        {R"("pose0":"$GAME_DATA/Mesh/other.obj","pose1":"$GAME_DATA/Mesh/same.obj")", 1,
         "Pose submesh vertex count ($GAME_DATA/Mesh/other.obj) does not match the submeshes vertex count of "
         "($GAME_DATA/Mesh/four.obj)"},
        {R"("pose0":"$GAME_DATA/Mesh/gone.obj","pose1":"$GAME_DATA/Mesh/same.obj")", 1,
         "Could not load pose mesh '$GAME_DATA/Mesh/gone.obj'. The pose is skipped."},
        {R"("pose0":"$GAME_DATA/../same.obj")", 0, "Path outside its content folder: '$GAME_DATA/../same.obj'"},
    };
    for (const Case& c : cases) {
        // The log gathers messages over the whole test. Without clearing it, the message of one
        // case would fail the error count of a later case or satisfy its search.
        m_log.clear();
        write("Data/Renderables/def.json", std::string(R"({"lodList":[{"mesh":"$GAME_DATA/Mesh/four.obj",)") +
                                               c.poses + R"(,"subMeshList":[{"idx":3,"material":"Plain"}]}]})");
        std::shared_ptr<RenderableMetaData> meta;
        auto renderable = RenderableUtil::loadRenderable("$GAME_DATA/Renderables/def.json", meta, true,
                                                         {"$GAME_DATA/Materials/list.json"});
        ASSERT_NE(renderable, nullptr) << c.poses;
        const rend::SubMesh& subMesh = renderable->m_lods.at(0).subMeshes.at(0);
        EXPECT_EQ(subMesh.extraVertexStreams.size(), c.kept) << c.poses;
        for (const rend::PipelineState* pose : subMesh.extraVertexStreams)
            EXPECT_EQ(pose->vertexCount(), subMesh.vertexStream->vertexCount());
        if (c.logged)
            EXPECT_TRUE(m_log.contains(c.logged)) << c.poses << "\n" << m_log.dump();
        else
            EXPECT_EQ(m_log.errorCount(), 0) << m_log.dump();
    }
}

// The format follows the ending of the file name: _nor gives 4, _dif and _asg give 2, _ao gives 3,
// and _rgb or no known ending gives 7. None of the image files is written, so only the names and
// formats of the texture objects are compared. The seventh path steps out of the data folder and
// gives no texture, not even an empty slot.
TEST_F(RenderableLoading, TexturesLoadInListOrderWithTheFormatOfTheirNamesSlot)
{
    write("Data/Renderables/def.json", R"({"lodList":[
        {"subMeshList":[{"material":"Plain","textureList":["$GAME_DATA/T/a_nor.png","$GAME_DATA/T/b_rgb.png",
            "$GAME_DATA/T/c.png","$GAME_DATA/T/d_dif.png","$GAME_DATA/T/e_asg.png","$GAME_DATA/T/f_ao.png",
            "$GAME_DATA/../x_dif.png"]}]},
        {"subMeshList":[{"material":"Plain","textureList":{"b":"$GAME_DATA/T/second_dif.png","a":"$GAME_DATA/T/first_nor.png"}}]}]})");
    std::shared_ptr<RenderableMetaData> meta;
    auto renderable = RenderableUtil::loadRenderable("$GAME_DATA/Renderables/def.json", meta, true,
                                                     {"$GAME_DATA/Materials/list.json"});
    ASSERT_NE(renderable, nullptr);
    const auto& textures = renderable->m_lods.at(0).subMeshes.at(0).textures;
    const std::vector<std::pair<std::string, std::uint32_t>> expected = {
        {"$GAME_DATA/T/a_nor.png", 4}, {"$GAME_DATA/T/b_rgb.png", 7}, {"$GAME_DATA/T/c.png", 7},
        {"$GAME_DATA/T/d_dif.png", 2}, {"$GAME_DATA/T/e_asg.png", 2}, {"$GAME_DATA/T/f_ao.png", 3}};
    // The count has to stop the test on a mismatch, because the loop below uses the index of the
    // expected list on the loaded one.
    ASSERT_EQ(textures.size(), expected.size()) << "the escaping path is not loaded";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(textures[i]->m_name, expected[i].first);
        EXPECT_EQ(textures[i]->m_uFormat, expected[i].second) << expected[i].first;
    }
    // JSON objects are walked in the order of their keys and not as written, so "a" comes before
    // "b" although it stands second in the text.
    const auto& byKey = renderable->m_lods.at(1).subMeshes.at(0).textures;
    ASSERT_EQ(byKey.size(), 2u);
    EXPECT_EQ(byKey[0]->m_name, "$GAME_DATA/T/first_nor.png");
    EXPECT_EQ(byKey[1]->m_name, "$GAME_DATA/T/second_dif.png");
}

// The rig with a second animation beside its own: a copy of "bend" under the name "twist".
std::string withSecondAnimation(const std::string& dae)
{
    const std::size_t start = dae.find("    <animation id=\"bend\"");
    const std::string close = "    </animation>";
    const std::size_t end = dae.find(close, start);
    // If the opening tag is not found, the search for the closing one starts at npos and finds
    // nothing either. The empty string lets the caller stop with a clear failure instead of
    // testing with a file of one animation.
    if (start == std::string::npos || end == std::string::npos)
        return {};
    std::string copy = dae.substr(start, end + close.size() - start);
    // Renames every "bend" in the copy, ids and references alike, so that the copy refers to its
    // own sources. The search can go on from the place just replaced because "twist" does not
    // contain "bend".
    for (std::size_t at = copy.find("bend"); at != std::string::npos; at = copy.find("bend", at))
        copy.replace(at, 4, "twist");
    return dae.substr(0, end + close.size()) + "\n" + copy + dae.substr(end + close.size());
}

// Of the seven entries only 4 and 6 are kept; each of the others fails on a different check and
// gives a message with its index in the list. Entry 3 names a file that exists but holds only a
// mesh, and entry 5 an absolute path.
TEST_F(RenderableLoading, AnimationEntriesAreCheckedOneByOne)
{
    const std::string rig = readTextFile(std::string(VORLIX_TEST_FIXTURES) + "/rig/bend.dae");
    write("Data/Anim/bend.dae", rig);
    const std::string twoAnimations = withSecondAnimation(rig);
    ASSERT_FALSE(twoAnimations.empty());
    write("Data/Anim/two.dae", twoAnimations);
    write("Data/Renderables/def.json", R"({"lodList":[{"subMeshList":[{"material":"Plain"}],"animationList":[
        {"file":"$GAME_DATA/Anim/bend.dae"},
        {"name":"nofile"},
        {"name":"gone","file":"$GAME_DATA/Anim/gone.dae"},
        {"name":"still","file":"$GAME_DATA/Mesh/four.obj"},
        {"name":"bend","file":"$GAME_DATA/Anim/bend.dae","looping":true,"reference":true},
        {"name":"away","file":"/tmp/bend.dae"},
        {"name":"both","file":"$GAME_DATA/Anim/two.dae"}]}]})");
    std::shared_ptr<RenderableMetaData> meta;
    auto renderable = RenderableUtil::loadRenderable("$GAME_DATA/Renderables/def.json", meta, true,
                                                     {"$GAME_DATA/Materials/list.json"});
    ASSERT_NE(renderable, nullptr);
    const auto& animations = renderable->m_lods.at(0).animations;
    ASSERT_EQ(animations.size(), 2u) << m_log.dump();
    EXPECT_EQ(animations[0].name, "bend");
    // A file of two animations is still used, under the entry's name, after its message.
    EXPECT_EQ(animations[1].name, "both");
    ASSERT_NE(animations[1].animationSet, nullptr);
    EXPECT_EQ(animations[1].animationSet->animations().size(), 2u);
    ASSERT_NE(animations[0].animationSet, nullptr);
    // The settings of the entry have to reach the animations inside the set, since it is these
    // that carry the looping and reference state.
    for (const auto& [name, animation] : animations[0].animationSet->animations()) {
        EXPECT_TRUE(animation->isLooping()) << name;
        EXPECT_TRUE(animation->isReference()) << name;
    }
    for (const char* line : {"Animation 0 is missing 'name' field", "Animation 1 is missing 'file' field",
                             "Failed to load animation 2 'gone' file '$GAME_DATA/Anim/gone.dae'",
                             "Animation 3 'still' file '$GAME_DATA/Mesh/four.obj' has no animations",
                             "Failed to load animation 5 'away' file '/tmp/bend.dae'"})
        EXPECT_TRUE(m_log.contains(line)) << line << "\n" << m_log.dump();
    EXPECT_EQ(m_log.count("more then one animation"), 1);
    EXPECT_TRUE(m_log.contains("Animation 6 file '$GAME_DATA/Anim/two.dae' has more then one animation. all animations "
                               "will be merged in to 'both'"))
        << m_log.dump();
}

// Here neither the definition nor the materials come from a file, and the last argument names the
// folder the definition counts as its own. The mesh path lies in that folder but was not written,
// so the log must show a missing mesh and no refused path. The level still has its record, on the
// cube.
TEST_F(RenderableLoading, FromParsedJsonTheRenderableIsInstancedAndUsesTheGivenMaterials)
{
    Json::Value materials;
    materials["Mine"]["hlsl"]["ps"] = "mine";
    // Indexing a non-const Json::Value creates the objects and arrays on the way, so the nested
    // definition needs no setup of its parts.
    Json::Value root;
    root["lodList"][0]["subMeshList"][0]["material"] = "Mine";
    root["lodList"][0]["mesh"] = "$MOD_7/none.obj";
    std::shared_ptr<RenderableMetaData> meta;
    auto renderable = RenderableUtil::loadRenderableFromJson(root, meta, materials, "$MOD_7");
    ASSERT_NE(renderable, nullptr);
    EXPECT_TRUE(renderable->isInstanced());
    EXPECT_TRUE(renderable->m_transforms.empty());
    EXPECT_EQ(renderable->m_lods.at(0).subMeshes.at(0).shaderDesc.pixelEntry, "mine");
    EXPECT_FALSE(m_log.contains("Path outside")) << "a mod's own folder is allowed";
    EXPECT_TRUE(m_log.contains("Could not load mesh '$MOD_7/none.obj'."));
}

}  // namespace
