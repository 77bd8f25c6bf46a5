// Permutation registration from material files and the fixed table, in order, without a device
// (registration is recorded; nothing compiles).
#include <fstream>
#include <map>

#include "Renderer/RenderTestSupport.h"
#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/renderer/GLShader.h"

namespace {

namespace fs = std::filesystem;

// A permutation reduced to what the tests compare. Equality covers the order of the defines too,
// so {"A", "B"} and {"B", "A"} differ.
struct Registered {
    std::string vertex;
    std::string pixel;
    std::vector<std::string> defines;
    bool operator==(const Registered&) const = default;
};

// Lets gtest print the entries of a failed comparison. It has to stay in the namespace of
// Registered, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const Registered& r)
{
    out << "(" << r.vertex << ", " << r.pixel;
    for (const std::string& d : r.defines)
        out << ", " << d;
    return out << ")";
}

// Copies in the order of registration, so comparing the vectors checks order as well as content.
// Entry 0 is the vertex function and entry 1 the pixel function. The shader is used without a null
// test; a caller must know that it was registered.
std::vector<Registered> registered(const ShaderResource* shader)
{
    std::vector<Registered> out;
    for (const rend::GLShader* permutation : shader->getPermutationsInOrder())
        out.push_back({permutation->m_entries[0], permutation->m_entries[1], permutation->m_defines});
    return out;
}

class MaterialManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Takes the file name and the two folders above it off a shader path, which leaves the
        // root that $GAME_DATA stands for.
        m_gameData = fs::path(m_data.shaderPath("x")).parent_path().parent_path().parent_path();
        m_resources = std::make_unique<ResourceManager>(2);
    }

    void writeFile(const std::string& relative, const std::string& text)
    {
        fs::create_directories((m_gameData / relative).parent_path());
        std::ofstream(m_gameData / relative, std::ios::binary) << text;
    }

    testsupport::RecordingConsole m_log;
    rendertest::ShaderDataFolder m_data;
    fs::path m_gameData;
    // Declared last and so destroyed first, while the recording console and the data folder still
    // exist.
    std::unique_ptr<ResourceManager> m_resources;
};

// One definition gives three permutations: the base with {"A"}, then {"A", "B"} and {"A", "C"}.
// Each permutation define is added to the base alone, not to the one before it.
const char* const kMaterial = R"({"Thing": {"hlsl": {"shader": "$GAME_DATA/Shaders/hlsl/thing.hlsl", "vs": "V",
    "ps": "P", "defines": ["A"], "permutations": ["B", "C"]}, "flags": ["ignored"]}})";

TEST_F(MaterialManagerTest, PartMaterialsGetTheVisualizationEntriesFirst)
{
    writeFile("Objects/Materials/partmaterials.json", kMaterial);
    MaterialManager::loadMaterialFile(*m_resources, "$GAME_DATA/Objects/Materials/partmaterials.json",
                                      {"visualizationValid", "visualizationInvalid", "visualizationColor"});
    const ShaderResource* shader = m_resources->getShader("$GAME_DATA/Shaders/glsl/thing.glsl");
    ASSERT_NE(shader, nullptr);
    // The three extra pixel entries come first and take the vertex function and base defines of
    // the material, but not its permutations: 3 extra plus 3 own make 6.
    const std::vector<Registered> expected = {
        {"V", "visualizationValid", {"A"}}, {"V", "visualizationInvalid", {"A"}}, {"V", "visualizationColor", {"A"}},
        {"V", "P", {"A"}},                  {"V", "P", {"A", "B"}},               {"V", "P", {"A", "C"}},
    };
    EXPECT_EQ(registered(shader), expected);
}

TEST_F(MaterialManagerTest, OtherMaterialFilesRegisterOnlyTheirOwnEntries)
{
    writeFile("Objects/Materials/basicmaterials.json", kMaterial);
    MaterialManager::loadMaterialFile(*m_resources, "$GAME_DATA/Objects/Materials/basicmaterials.json", {});
    const std::vector<Registered> expected = {{"V", "P", {"A"}}, {"V", "P", {"A", "B"}}, {"V", "P", {"A", "C"}}};
    EXPECT_EQ(registered(m_resources->getShader("$GAME_DATA/Shaders/glsl/thing.glsl")), expected);
}

TEST_F(MaterialManagerTest, MembersArraysSharedShadersAndMissingDefinitions)
{
    // Members in byte order of their names: "a" (an array), "b" (one object), "c" (null).
    writeFile("m.json", R"({
        "c": null,
        "b": {"hlsl": {"shader": "$GAME_DATA/Shaders/hlsl/s.hlsl", "vs": "V", "ps": "B"}},
        "a": [{"hlsl": {"shader": "$GAME_DATA/Shaders/hlsl/s.hlsl", "vs": "V", "ps": "A1"}},
              {"noHlsl": 1},
              {"hlsl": {"shader": "$GAME_DATA/Shaders/hlsl/s.hlsl", "vs": "V", "ps": "A2"}},
              {"hlsl": {"vs": "V", "ps": "NoShader"}}]
    })");
    MaterialManager::loadMaterialFile(*m_resources, "$GAME_DATA/m.json", {});
    // Array elements keep their order and come before "b", though the text has "c" and "b" first.
    // All three land on one shader because they name the same path.
    const std::vector<Registered> expected = {{"V", "A1", {}}, {"V", "A2", {}}, {"V", "B", {}}};
    EXPECT_EQ(registered(m_resources->getShader("$GAME_DATA/Shaders/glsl/s.glsl")), expected);
    // Two values lack an hlsl block, the null of "c" and the array element noHlsl, but just one
    // message is expected.
    EXPECT_EQ(m_log.count("Error: Missing hlsl definition!"), 1);
    EXPECT_EQ(m_log.count("Error: Missing shader in hlsl definition!"), 1);
    EXPECT_EQ(m_resources->getShader(""), nullptr);
}

// Covers cut-off JSON, a valid scalar that has no members, an empty file and a missing one. What
// is checked is that each call returns and leaves the log empty.
TEST_F(MaterialManagerTest, UnreadableFilesRegisterNothingSilently)
{
    writeFile("broken.json", "{ \"a\": ");
    writeFile("scalar.json", "42");
    writeFile("empty.json", "");
    for (const char* path : {"$GAME_DATA/broken.json", "$GAME_DATA/scalar.json", "$GAME_DATA/empty.json",
                             "$GAME_DATA/missing.json"})
        MaterialManager::loadMaterialFile(*m_resources, path, {});
    EXPECT_EQ(m_log.lines().size(), 0u) << m_log.dump();
}

TEST_F(MaterialManagerTest, ShaderPathsOfMaterialFiles)
{
    struct Case {
        const char* name;
        const char* path;
    };
    // The folder and the extension change together. A path under $MOD_1 stays as it is, and so
    // does the bare folder, which has no .hlsl ending; an empty base name with the ending is still
    // mapped.
    const Case cases[] = {
        {"$GAME_DATA/Shaders/hlsl/sky.hlsl", "$GAME_DATA/Shaders/glsl/sky.glsl"},
        {"$GAME_DATA/Shaders/hlsl/sub/x.hlsl", "$GAME_DATA/Shaders/glsl/sub/x.glsl"},
        {"$GAME_DATA/Shaders/glsl/sky.glsl", "$GAME_DATA/Shaders/glsl/sky.glsl"},
        {"$MOD_1/Shaders/hlsl/sky.hlsl", "$MOD_1/Shaders/hlsl/sky.hlsl"},
        {"$GAME_DATA/Shaders/hlsl/.hlsl", "$GAME_DATA/Shaders/glsl/.glsl"},
        {"$GAME_DATA/Shaders/hlsl/", "$GAME_DATA/Shaders/hlsl/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaterialManager::materialShaderPath(c.name), c.path);
}

// A shader that was not registered counts as 0, so a 0 in the expected tables also covers files
// that are wholly absent. Files are given by bare name, and engineShaderPath makes the path.
std::map<std::string, std::size_t> countsByFile(const ResourceManager& resources, const std::vector<std::string>& files)
{
    std::map<std::string, std::size_t> counts;
    for (const std::string& file : files) {
        const ShaderResource* shader = resources.getShader(MaterialManager::engineShaderPath(file));
        counts[file] = shader != nullptr ? shader->getPermutationCount() : 0;
    }
    return counts;
}

TEST_F(MaterialManagerTest, GameTableRegistersEveryRowAndSkipsAMissingTerrainShader)
{
    MaterialManager::loadShaders(*m_resources, MaterialManager::Program::Game);
    // No material file exists in this test, so the counts come from the fixed table alone.
    // basic_material has no row in the Game table, and instanced_object_terrain stays at 0 because
    // its permutations are added to a shader that a material file must have registered first.
    const std::map<std::string, std::size_t> expected = {
        {"editor", 7},         {"visualization", 56},  {"post_shadow", 4},     {"post_ssao", 4},
        {"post_smart_blur", 4}, {"post_blur", 2},      {"billboard", 2},       {"sky", 1},
        {"post_copy_depth", 1}, {"debugdrawer", 1},    {"basic_material", 0},  {"instanced_object_terrain", 0},
        {"instanced_object_parts", 40},
    };
    // The names come from the expected table, so a shader that is not in it goes unnoticed.
    std::vector<std::string> files;
    for (const auto& [file, count] : expected)
        files.push_back(file);
    EXPECT_EQ(countsByFile(*m_resources, files), expected);
    EXPECT_TRUE(m_log.contains("No material file registers '$GAME_DATA/Shaders/glsl/instanced_object_terrain.glsl'"));
    // Every fixed permutation is found afterwards.
    const ShaderResource* editor = m_resources->getShader(MaterialManager::engineShaderPath("editor"));
    EXPECT_NE(editor->getPermutation({"texturedToolVS", "texturedToolPS", {"SELECTED", "DISCARD_BEHIND_CENTER"}, nullptr}),
              nullptr);
    EXPECT_NE(editor->getPermutation({"gridVS", "gridPS", {}, nullptr}), nullptr);
}

TEST_F(MaterialManagerTest, PartShadersAloneRegisterThePartRowAndNoOtherShader)
{
    MaterialManager::loadPartShaders(*m_resources);
    // The part count of 40 matches the one of the full Game table, and the zero rows show that
    // these other shaders did not come along.
    const std::map<std::string, std::size_t> expected = {
        {"instanced_object_parts", 40}, {"sky", 0}, {"visualization", 0}, {"basic_material", 0}};
    std::vector<std::string> files;
    for (const auto& [file, count] : expected)
        files.push_back(file);
    EXPECT_EQ(countsByFile(*m_resources, files), expected);
    const ShaderResource* parts = m_resources->getShader(MaterialManager::engineShaderPath("instanced_object_parts"));
    EXPECT_NE(parts->getPermutation({"mainVS", "mainDifAsgNor", {"ALPHA", "GBUFFER"}, nullptr}), nullptr);
    EXPECT_NE(parts->getPermutation({"mainVS", "mainDif", {"ALPHA", "GBUFFER"}, nullptr}), nullptr);
}

TEST_F(MaterialManagerTest, ViewShadersRegisterTheCopyPassAndTheTileMarkers)
{
    MaterialManager::loadViewShaders(*m_resources);
    const std::map<std::string, std::size_t> expected = {{"post_copy", 1}, {"visualization", 56}, {"sky", 0}};
    std::vector<std::string> files;
    for (const auto& [file, count] : expected)
        files.push_back(file);
    EXPECT_EQ(countsByFile(*m_resources, files), expected);
    const ShaderResource* marks = m_resources->getShader(MaterialManager::engineShaderPath("visualization"));
    for (const char* entry : {"goodTileVisualizationPS", "badTileVisualizationPS"})
        EXPECT_NE(marks->getPermutation({"visualizationVS", entry, {"NORMALS"}, nullptr}), nullptr) << entry;
}

TEST_F(MaterialManagerTest, TerrainMaterialGetsItsWireframePermutations)
{
    // The root is an array here and an object in the other file; both forms are accepted.
    writeFile("Terrain/Materials/terrainmaterials.json",
              R"([{"hlsl": {"shader": "$GAME_DATA/Shaders/hlsl/instanced_object_terrain.hlsl", "vs": "mainVS",
                  "ps": "mainPS"}}])");
    writeFile("Objects/Materials/basicmaterials.json",
              R"({"x": {"hlsl": {"shader": "$GAME_DATA/Shaders/hlsl/basic_material.hlsl", "vs": "mainVS",
                  "ps": "glass"}}})");
    MaterialManager::loadShaders(*m_resources, MaterialManager::Program::Game);
    // The material's own permutation comes first and the table then adds its three wireframe ones.
    // The shader has to be registered by the file before the table can extend it.
    const std::vector<Registered> expected = {{"mainVS", "mainPS", {}},
                                              {"mainVS", "wireframe", {}},
                                              {"mainVS", "wireframe", {"ALPHA"}},
                                              {"mainVS", "wireframe", {"ALPHA", "FLIP_BACKFACE_NORMALS"}}};
    EXPECT_EQ(registered(m_resources->getShader(MaterialManager::engineShaderPath("instanced_object_terrain"))),
              expected);
    EXPECT_EQ(m_resources->getShader(MaterialManager::engineShaderPath("basic_material"))->getPermutationCount(), 1u);
}

TEST_F(MaterialManagerTest, EditorTableHasBasicMaterialRowAndNoDepthCopy)
{
    writeFile("Objects/Materials/basicmaterials.json",
              R"({"x": {"hlsl": {"shader": "$GAME_DATA/Shaders/hlsl/other.hlsl", "vs": "mainVS", "ps": "p"}}})");
    MaterialManager::loadShaders(*m_resources, MaterialManager::Program::Editor);
    // The Editor table supplies 112 basic_material permutations itself. "other" is at 0 although
    // basicmaterials.json names it, so the Editor does not take its shaders from that file.
    const std::map<std::string, std::size_t> expected = {
        {"basic_material", 112}, {"post_copy_depth", 0}, {"post_copy", 1}, {"other", 0}};
    EXPECT_EQ(countsByFile(*m_resources, {"basic_material", "post_copy_depth", "post_copy", "other"}), expected);
}

}  // namespace
