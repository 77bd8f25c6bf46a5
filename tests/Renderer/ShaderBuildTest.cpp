// Building the data's shaders on the device: every stage compiles, a second start takes every
// stage from the cache, an edited include rebuilds only the stages that include it, and a broken
// shader is reported and skipped instead of stopping the start.
#include <fstream>
#include <iterator>

#include "DeviceTestSupport.h"
#include "support/FreshProcess.h"
#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/renderer/ShapeBatchSetUp.h"

namespace rend {
namespace {

struct Registration {
    const char* file;
    std::vector<std::string> optionalDefines;
};

// Each data shader with its entries and the permutations the tests build.
const std::vector<Registration> kShaders = {
    {"debugdrawer.glsl", {}},
    {"post_copy.glsl", {"DEPTH"}},
    {"gui.glsl", {}},
    {"light_point.glsl", {}},
    {"light_spot.glsl", {}},
};

class ShaderBuildTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REND_REQUIRE_CONTEXT(m_context, 8, 8);
    }

    // Starts a device, registers every shader and builds them; returns how many stages were asked for.
    int start()
    {
        m_resources.clear();
        m_renderer = std::make_unique<GLRenderer>();
        EXPECT_TRUE(m_renderer->init(m_context.get(), 8, 8, false));
        int stages = 0;
        for (const Registration& shader : kShaders) {
            auto resource = std::make_unique<ShaderResource>(std::string("$GAME_DATA/Shaders/glsl/") + shader.file);
            resource->addPermutations(shader.optionalDefines, {{"mainVS"}, {"mainPS"}});
            stages += 2 * (1 << shader.optionalDefines.size());
            m_resources.push_back(std::move(resource));
        }
        m_renderer->getDevice()->finishShaderCompiles();
        return stages;
    }

    void stop()
    {
        m_resources.clear();
        m_renderer.reset();
    }

    GLShader* permutation(std::size_t shader, std::vector<std::string> defines = {})
    {
        return m_resources[shader]->getPermutation({"mainVS", "mainPS", std::move(defines), m_resources[shader].get()});
    }

    testsupport::RecordingConsole m_log;
    rendertest::ShaderDataFolder m_data;
    std::unique_ptr<platform::gpu::GpuContext> m_context;
    std::unique_ptr<GLRenderer> m_renderer;
    std::vector<std::unique_ptr<ShaderResource>> m_resources;
};

TEST_F(ShaderBuildTest, EveryStageOfTheDataShadersBuilds)
{
    const int stages = start();
    EXPECT_EQ(m_log.count("Started compiling shader: '"), stages) << m_log.dump();
    EXPECT_EQ(m_log.errorCount(), 0) << m_log.dump();
    for (std::size_t i = 0; i < m_resources.size(); ++i) {
        GLShader* shader = permutation(i);
        ASSERT_NE(shader, nullptr);
        EXPECT_TRUE(shader->isUsable()) << kShaders[i].file;
    }
    // Reflection maps the camera blocks' names to their binding points.
    GLShader* lines = permutation(0);
    EXPECT_EQ(lines->m_constantBufferSlots[0].at(hashName64("CB_PROJECTION")), 5u);
    EXPECT_EQ(lines->m_constantBufferSlots[0].at(hashName64("CB_VIEW")), 6u);
    // The GUI's pixel stage asks for the linear clamped sampler on its unit.
    EXPECT_EQ(permutation(2)->m_samplerSlots[1], (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 6}}));
}

// The editors' shader has more entries than main ones: the tool handles in each variant the hover
// asks for, the line, cube and grid entries the material table registers.
TEST_F(ShaderBuildTest, EveryEntryOfTheEditorShaderBuilds)
{
    m_renderer = std::make_unique<GLRenderer>();
    ASSERT_TRUE(m_renderer->init(m_context.get(), 8, 8, false));
    ShaderResource editor("$GAME_DATA/Shaders/glsl/editor.glsl");
    const std::vector<ShaderDesc> entries = {
        {"texturedToolVS", "texturedToolPS", {}, &editor},
        {"texturedToolVS", "texturedToolPS", {"SELECTED"}, &editor},
        {"texturedToolVS", "texturedToolPS", {"DISCARD_BEHIND_CENTER"}, &editor},
        {"texturedToolVS", "texturedToolPS", {"DISCARD_BEHIND_CENTER", "SELECTED"}, &editor},
        {"linesVS", "linesPS", {}, &editor},
        {"cubeVS", "linesPS", {}, &editor},
        {"gridVS", "gridPS", {}, &editor},
    };
    for (const ShaderDesc& entry : entries)
        editor.addPermutation(entry.vertexEntry, entry.pixelEntry, entry.defines);
    m_renderer->getDevice()->finishShaderCompiles();
    EXPECT_EQ(m_log.errorCount(), 0) << m_log.dump();
    for (const ShaderDesc& entry : entries) {
        GLShader* shader = editor.getPermutation(entry);
        ASSERT_NE(shader, nullptr) << entry.vertexEntry;
        EXPECT_TRUE(shader->isUsable()) << entry.vertexEntry << " " << entry.pixelEntry;
    }
    m_renderer.reset();
}

// Every permutation the game registers at its renderer's start builds: the parts', the tools', the
// particles', the terrain's and the views' (the build preview's entries among them), and the
// merged block grids'.
TEST_F(ShaderBuildTest, EveryPermutationTheGameRegistersBuilds)
{
    for (const char* folder : {"Objects/Materials", "Terrain/Materials"})
        m_data.copyGameData(folder);
    m_renderer = std::make_unique<GLRenderer>();
    ASSERT_TRUE(m_renderer->init(m_context.get(), 8, 8, false));
    {
        ResourceManager resources(2);
        MaterialManager::loadPartShaders(resources);
        MaterialManager::loadToolShaders(resources);
        MaterialManager::loadParticleShaders(resources);
        MaterialManager::loadTerrainShaders(resources);
        MaterialManager::loadViewShaders(resources);
        ASSERT_NE(blockGridShader(), nullptr);
        m_renderer->getDevice()->finishShaderCompiles();
        EXPECT_EQ(m_log.errorCount(), 0) << m_log.dump();
        std::size_t checked = 0;
        for (const char* file : {"visualization", "instanced_object_parts", "instanced_object_simple", "billboard",
                                 "thick_line", "basic_material", "particles", "terrain_standard", "terrain_clutter"}) {
            const ShaderResource* shader = resources.getShader(MaterialManager::engineShaderPath(file));
            ASSERT_NE(shader, nullptr) << file;
            for (const GLShader* permutation : shader->getPermutationsInOrder()) {
                std::string defines;
                for (const std::string& define : permutation->m_defines) defines += " " + define;
                EXPECT_TRUE(permutation->isUsable()) << file << " " << permutation->m_entries[0] << " "
                                                     << permutation->m_entries[1] << defines;
                ++checked;
            }
        }
        EXPECT_GT(checked, 56u);
    }
    m_renderer.reset();
}

// A reload compiles every shader again from its file as it is now: an edit that breaks one is
// reported and its draws skipped, the next reload after the repair builds it again.
TEST_F(ShaderBuildTest, AReloadBuildsEveryShaderFromItsEditedSource)
{
    m_renderer = std::make_unique<GLRenderer>();
    ASSERT_TRUE(m_renderer->init(m_context.get(), 8, 8, false));
    {
        ResourceManager resources(2);
        ShaderResource* lines = resources.addShader("$GAME_DATA/Shaders/glsl/debugdrawer.glsl");
        ShaderResource* copy = resources.addShader("$GAME_DATA/Shaders/glsl/post_copy.glsl");
        lines->addPermutation("mainVS", "mainPS", {});
        copy->addPermutation("mainVS", "mainPS", {});
        const auto usable = [](ShaderResource* shader) {
            return shader->getPermutation({"mainVS", "mainPS", {}, shader})->isUsable();
        };
        m_renderer->getDevice()->finishShaderCompiles();
        ASSERT_TRUE(usable(lines) && usable(copy));

        std::ifstream file(m_data.shaderPath("debugdrawer.glsl"), std::ios::binary);
        const std::string original((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        m_data.appendToShader("debugdrawer.glsl", "\nnot a statement\n");
        m_log.clear();
        resources.reloadShaders();
        EXPECT_FALSE(usable(lines)) << "the broken source was compiled, not the cache";
        EXPECT_GT(m_log.errorCount(), 0);
        EXPECT_TRUE(usable(copy));

        m_data.writeShader("debugdrawer.glsl", original);
        resources.reloadShaders();
        EXPECT_TRUE(usable(lines));
        EXPECT_TRUE(usable(copy));
    }
    m_renderer.reset();
}

TEST_F(ShaderBuildTest, ASecondStartTakesEveryStageFromTheCache)
{
    const int stages = start();
    // Programs are kept as the driver's binaries when it offers a binary format, else as source.
    const bool binaries = m_renderer->getDevice()->supportsProgramBinaries();
    stop();
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_data.cacheFolder())) {
        // Cache names start with the source's stem, then the entry.
        const std::string name = entry.path().filename().string();
        std::string source;
        for (const Registration& shader : kShaders) {
            const std::string stem = std::filesystem::path(shader.file).stem().string();
            if (name.rfind(stem + "main", 0) == 0) source = std::string("$GAME_DATA/Shaders/glsl/") + shader.file;
        }
        ASSERT_FALSE(source.empty()) << name;
        ShaderCompileResult cached;
        ASSERT_TRUE(readShaderCache(entry.path().string(), fileCrc32(source), cached)) << name;
        EXPECT_EQ(cached.permutation.rfind(source + "\n", 0), 0u) << name;
        EXPECT_EQ(cached.kind, binaries ? ShaderPayload::Binary : ShaderPayload::Source) << entry.path();
        ++files;
    }
    EXPECT_TRUE(std::filesystem::exists(m_data.cacheFolder() + "/post_copymainPSPSDEPTH.sco"));
    EXPECT_EQ(files, stages);
    m_log.clear();
    start();
    EXPECT_EQ(m_log.count("Loaded shader from cache: "), stages) << m_log.dump();
    EXPECT_EQ(m_log.count("Started compiling shader"), 0) << m_log.dump();
    EXPECT_EQ(m_log.errorCount(), 0) << m_log.dump();
    for (std::size_t i = 0; i < m_resources.size(); ++i) EXPECT_TRUE(permutation(i)->isUsable()) << kShaders[i].file;
    EXPECT_EQ(permutation(2)->m_samplerSlots[1].size(), 1u) << "sampler choices are cached with the program";
}

// A stage read from the cache as the driver's binary gets its program when it is first bound,
// with the reflection of a built one; the permutation counts as usable meanwhile.
TEST_F(ShaderBuildTest, ACachedStageGetsItsProgramWhenFirstBound)
{
    start();
    const bool binaries = m_renderer->getDevice()->supportsProgramBinaries();
    stop();
    start();
    GLShader* lines = permutation(0);
    ASSERT_NE(lines, nullptr);
    EXPECT_TRUE(lines->isUsable());
    EXPECT_EQ(lines->m_uProgram[0] == 0 && lines->m_uProgram[1] == 0, binaries) << "a cached binary waits for its first use";
    m_renderer->getDevice()->setVertexShader(lines);
    m_renderer->getDevice()->setPixelShader(lines);
    EXPECT_NE(lines->m_uProgram[0], 0u);
    EXPECT_NE(lines->m_uProgram[1], 0u);
    EXPECT_EQ(lines->m_constantBufferSlots[0].at(hashName64("CB_PROJECTION")), 5u);
    EXPECT_EQ(lines->m_status[0], ShaderStatus::Ready);
    EXPECT_EQ(m_log.errorCount(), 0) << m_log.dump();
}

TEST_F(ShaderBuildTest, AnEditedIncludeRebuildsOnlyItsIncluders)
{
    const int stages = start();
    stop();
    m_data.appendToShader("camera.glsl", "\n// a comment changes the file's checksum\n");
    m_log.clear();
    start();
    // The debug drawer and the two light volumes include the camera blocks: their two stages
    // each compile again, the GUI and copy shaders come from the cache.
    for (const char* includer : {"debugdrawer", "light_point", "light_spot"})
        EXPECT_EQ(m_log.count(std::string("Started compiling shader: '$GAME_DATA/Shaders/glsl/") + includer + ".glsl'"), 2)
            << includer << "\n" << m_log.dump();
    EXPECT_EQ(m_log.count("Started compiling shader"), 6) << m_log.dump();
    EXPECT_EQ(m_log.count("Loaded shader from cache: "), stages - 6);
    EXPECT_TRUE(permutation(0)->isUsable());

    // An edited source rebuilds its own stages only.
    stop();
    m_data.appendToShader("post_copy.glsl", "\n// edited\n");
    m_log.clear();
    start();
    EXPECT_EQ(m_log.count("Started compiling shader"), 4) << "post_copy, with and without DEPTH";
}

TEST_F(ShaderBuildTest, ADamagedCacheFileIsCompiledAgain)
{
    start();
    stop();
    for (const auto& entry : std::filesystem::directory_iterator(m_data.cacheFolder()))
        std::filesystem::resize_file(entry.path(), 6);
    m_log.clear();
    const int stages = start();
    EXPECT_EQ(m_log.count("Started compiling shader"), stages) << m_log.dump();
    EXPECT_EQ(m_log.errorCount(), 0);
}

TEST_F(ShaderBuildTest, BrokenOrMissingShadersAreReportedAndNotDrawn)
{
    m_data.writeShader("broken.glsl",
                       "#ifdef VERTEX_STAGE\nvoid mainVS() { gl_Position = vec4(0.0); }\n#endif\n"
                       "#ifdef PIXEL_STAGE\nvoid mainPS() { this is not glsl; }\n#endif\n");
    start();
    // Cleared before the compiles start: a background task may report a missing file at once.
    m_log.clear();
    ShaderResource broken("$GAME_DATA/Shaders/glsl/broken.glsl");
    broken.addPermutation("mainVS", "mainPS", {});
    ShaderResource missing("$GAME_DATA/Shaders/glsl/missing.glsl");
    missing.addPermutation("mainVS", "mainPS", {});
    m_renderer->getDevice()->finishShaderCompiles();

    GLShader* shader = broken.getPermutation({"mainVS", "mainPS", {}, &broken});
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->m_status[0], ShaderStatus::Ready);
    EXPECT_EQ(shader->m_status[1], ShaderStatus::Failed);
    EXPECT_FALSE(shader->isUsable());
    EXPECT_EQ(m_log.count("does not build"), 1) << m_log.dump();
    EXPECT_TRUE(missing.getPermutation({"mainVS", "mainPS", {}, &missing})->hasFailed());
    EXPECT_EQ(m_log.count("missing or empty"), 2) << "one line per stage";

    // Nothing of a failed permutation reaches the device.
    PipelineState* stream = PipelineState::create();
    Renderable renderable;
    SubMesh subMesh;
    subMesh.shaderDesc = {"mainVS", "mainPS", {}, &broken};
    subMesh.vertexStream = stream;
    m_renderer->drawInstanced(&renderable, &subMesh, 1, {}, false);
    EXPECT_TRUE(stream->m_bLayoutPending);
    PipelineState::destroy(stream);
}

TEST_F(ShaderBuildTest, StagesBuildTheSameWithTheTaskRunner)
{
    TaskManager tasks;
    const int stages = start();
    EXPECT_EQ(m_log.count("Started compiling shader"), stages);
    for (std::size_t i = 0; i < m_resources.size(); ++i) EXPECT_TRUE(permutation(i)->isUsable());
}

// The host and a joined game on one machine share the game folder's cache, and a game may be
// pinned to a few processors. Two fresh processes on two processors start together on an empty
// cache, then one more on two processors and one on all of them. Each program cached by one start
// is used by the next one that can use it (the third builds nothing), and the driver is never
// handed a program it refuses.
constexpr const char* kSharedCache = "VORLIX_SHARED_SHADER_CACHE";
constexpr const char* kSharedCacheRun = "VORLIX_SHARED_SHADER_CACHE_RUN";

TEST_F(ShaderBuildTest, AStartOnASharedCacheBuildsAndBindsEveryStage)
{
    const std::string cache = testsupport::environmentValue(kSharedCache);
    if (cache.empty())
        GTEST_SKIP() << "a start run by ProgramsCachedByOneProcessAreUsedByTheNext";
    g_cacheFolder = cache;
    for (const char* folder : {"Objects/Materials", "Terrain/Materials"})
        m_data.copyGameData(folder);
    m_renderer = std::make_unique<GLRenderer>();
    ASSERT_TRUE(m_renderer->init(m_context.get(), 8, 8, false));
    {
        // The game's own permutations, registered in its order.
        ResourceManager resources(2);
        MaterialManager::loadPartShaders(resources);
        MaterialManager::loadToolShaders(resources);
        MaterialManager::loadParticleShaders(resources);
        MaterialManager::loadTerrainShaders(resources);
        MaterialManager::loadViewShaders(resources);
        ASSERT_NE(blockGridShader(), nullptr);
        m_renderer->getDevice()->finishShaderCompiles();
        for (const char* file : {"visualization", "instanced_object_parts", "instanced_object_simple", "billboard",
                                 "thick_line", "basic_material", "particles", "terrain_standard", "terrain_clutter"}) {
            const ShaderResource* resource = resources.getShader(MaterialManager::engineShaderPath(file));
            ASSERT_NE(resource, nullptr) << file;
            for (const GLShader* registered : resource->getPermutationsInOrder()) {
                GLShader* shader = resource->getPermutation(
                    {registered->m_entries[0], registered->m_entries[1], registered->m_defines, const_cast<ShaderResource*>(resource)});
                m_renderer->getDevice()->setVertexShader(shader);
                m_renderer->getDevice()->setPixelShader(shader);
                EXPECT_TRUE(shader->m_uProgram[0] != 0 && shader->m_uProgram[1] != 0) << file;
            }
        }
    }
    m_renderer.reset();
    EXPECT_EQ(m_log.count("refused by the driver"), 0) << m_log.dump();
    EXPECT_EQ(m_log.errorCount(), 0) << m_log.dump();
    testsupport::writeFileWhole(cache + "/compiled-" + testsupport::environmentValue(kSharedCacheRun),
                                std::to_string(m_log.count("Started compiling shader")));
}

TEST_F(ShaderBuildTest, ProgramsCachedByOneProcessAreUsedByTheNext)
{
    const std::string cache = std::filesystem::path(m_data.cacheFolder()).parent_path().parent_path().string();
    const auto startOne = [&](const char* run, int cores) {
        return testsupport::startFreshProcess({"ShaderBuildTest.AStartOnASharedCacheBuildsAndBindsEveryStage",
                                               {{kSharedCache, cache}, {kSharedCacheRun, run}}, cores});
    };
    std::vector<testsupport::FreshProcess> together = {startOne("a", 2), startOne("b", 2)};
    for (const testsupport::FreshProcess& process : together) {
        const testsupport::FreshProcessRun run = testsupport::finishFreshProcess(process);
        EXPECT_TRUE(run.passedExactly(1)) << run.output;
    }
    const testsupport::FreshProcessRun after = testsupport::finishFreshProcess(startOne("c", 2));
    EXPECT_TRUE(after.passedExactly(1)) << after.output;
    EXPECT_EQ(testsupport::readWholeFile(cache + "/compiled-c"), "0") << after.output;
    const testsupport::FreshProcessRun unpinned = testsupport::finishFreshProcess(startOne("d", 0));
    EXPECT_TRUE(unpinned.passedExactly(1)) << unpinned.output;
}

}  // namespace
}  // namespace rend
