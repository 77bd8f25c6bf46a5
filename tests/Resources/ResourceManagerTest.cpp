// The resource manager on a headless device: textures show their slot's default until update()
// completes their load, buffers are pooled by size and expire under a fake clock, a quality change
// reloads every texture without leaking.
#include <chrono>
#include <thread>

#include "Renderer/DeviceTestSupport.h"
#include "Resources/ResourceTestSupport.h"
#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Resources/ResourceManager.h"

namespace {

namespace fs = std::filesystem;

// Gives the tests a manager with no task manager and a clock they set by hand. In this mode a load
// still waits for update(), but a single call completes it. Tests of background loading attach a
// TaskManager of their own.
class ResourceManagerTest : public rendertest::RendererFixture {
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before the device is used. The manager then stays null, which TearDown
        // tolerates.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Strips the file name and two folders, so R/A/B/x gives R. The tests write below this
        // folder and load through $GAME_DATA, so both must name the same place.
        m_gameData = fs::path(m_data.shaderPath("x")).parent_path().parent_path().parent_path();
        fs::create_directories(m_gameData / "Textures" / "Default");
        fs::create_directories(fs::path(g_cacheFolder) / "Textures");
        // Each default a colour of its own, so a fallback tells which default it is.
        const char* names[] = {"default_dif.tga", "default_nor.tga", "default_asg.tga", "default_ao.tga"};
        const std::uint32_t colours[] = {0xFF0000FF, 0x8080FFFF, 0x00FF00FF, 0xFFFFFFFF};
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(writeTexture(std::string("Textures/Default/") + names[i], 4, 4, colours[i]));
        // Made with 2, the manager loads a 64-pixel texture at its full 64, which the quality test
        // takes as its starting point.
        m_manager = std::make_unique<ResourceManager>(2);
        m_manager->setTaskManager(nullptr);
        // The clock reads m_now at the time of the call, so a test moves time by assigning to it.
        // The lambda holds the fixture's pointer and must not outlive it.
        m_manager->setClock([this] { return m_now; });
        m_manager->loadDefaultTextures();
    }

    void TearDown() override
    {
        // The manager goes first, so that its textures and buffers are released while the base
        // fixture's device still exists.
        m_manager.reset();
        RendererFixture::TearDown();
    }

    // The path is relative to the game data folder and missing subfolders are created. The colour
    // is packed as 0xRRGGBBAA, so 0xFF0000FF is opaque red. The result is false if the image could
    // not be saved.
    bool writeTexture(const std::string& relative, int w, int h, std::uint32_t colour)
    {
        fs::create_directories((m_gameData / relative).parent_path());
        return restest::writeImage((m_gameData / relative).string(), w, h, [colour](int, int) { return colour; });
    }

    // Runs update() until no load is pending, for at most a bounded number of rounds.
    void updateUntilLoaded()
    {
        // Loads complete inside update(), so waiting alone would not end the loop. It gives up
        // without an error after 5000 rounds, at least five seconds, so a caller has to check the
        // pending count itself.
        for (int round = 0; round < 5000 && m_manager->getPendingTextureLoads() != 0; ++round) {
            m_manager->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    fs::path m_gameData;
    // Compared as seconds by the buffer expiry. Starting at 100 leaves room to turn the clock back
    // without going below zero.
    std::int64_t m_now = 100;
    // Declared last and so destroyed first, before the m_now that its clock reads.
    std::unique_ptr<ResourceManager> m_manager;
};

TEST_F(ResourceManagerTest, EmptyPathGivesTheSameEmptyRecordAndStartsNothing)
{
    // The requested format plays no part for an empty path: both calls return the shared empty
    // record, which is counted neither as a texture nor as a pending load.
    TextureResource* first = m_manager->loadTexture("", rend::BC3);
    EXPECT_EQ(first, m_manager->loadTexture("", rend::RGBA8));
    EXPECT_EQ(first, m_manager->getEmptyTexture());
    EXPECT_EQ(m_manager->getPendingTextureLoads(), 0u);
    EXPECT_EQ(m_manager->getTextureCount(), 0u);
}

TEST_F(ResourceManagerTest, FallbackIsTheDefaultOfTheNamesSlot)
{
    struct Case {
        const char* name;
        TextureSlot slot;
    };
    // The suffix picks the slot, and a name without a known suffix falls back to Diffuse. With two
    // suffixes, as in a_nor_dif, the diffuse one wins over the normal one.
    const Case cases[] = {
        {"a_dif.tga", TextureSlot::Diffuse},   {"a_asg.tga", TextureSlot::Asg},
        {"a_nor.tga", TextureSlot::Normal},    {"a_ao.tga", TextureSlot::AmbientOcclusion},
        {"a_rgb.tga", TextureSlot::Diffuse},   {"plain.tga", TextureSlot::Diffuse},
        {"a_nor_dif.tga", TextureSlot::Diffuse},
    };
    // None of these files exist and update() is not called, so a texture seen here can only be the
    // fallback chosen when the record was made.
    for (const Case& c : cases) {
        TextureResource* record = m_manager->loadTexture(std::string("$GAME_DATA/") + c.name, rend::RGBA8);
        ASSERT_NE(record->getCurrentTexture(), nullptr) << c.name;
        EXPECT_FALSE(record->isReady()) << c.name;
        EXPECT_EQ(record->getCurrentTexture(), m_manager->getDefaultTexture(c.slot)) << c.name;
    }
    // If the defaults were one and the same texture, the table above would pass whatever slot was
    // chosen.
    EXPECT_NE(m_manager->getDefaultTexture(TextureSlot::Normal), m_manager->getDefaultTexture(TextureSlot::Diffuse));
}

TEST_F(ResourceManagerTest, BackgroundLoadShowsTheFallbackThenTheRealTextureAfterUpdate)
{
    TaskManager tasks;
    m_manager->setTaskManager(&tasks);
    ASSERT_TRUE(writeTexture("Textures/grass_dif.tga", 8, 8, 0x00FF00FF));
    TextureResource* record = m_manager->loadTexture("$GAME_DATA/Textures/grass_dif.tga", rend::RGBA8, 1);
    EXPECT_EQ(record->getCurrentTexture(), m_manager->getDefaultTexture(TextureSlot::Diffuse));
    // The count falls only in update(), so it is still 1 here even if the worker has already
    // finished reading the file. That keeps these checks free of timing.
    EXPECT_EQ(m_manager->getPendingTextureLoads(), 1u);
    // A second request for the path is the same record, whatever format it asks for.
    EXPECT_EQ(m_manager->loadTexture("$GAME_DATA/Textures/grass_dif.tga", rend::BC3), record);
    EXPECT_EQ(m_manager->getPendingTextureLoads(), 1u);

    updateUntilLoaded();
    // The helper may have given up, so this has to hold before the texture is looked at.
    ASSERT_EQ(m_manager->getPendingTextureLoads(), 0u);
    ASSERT_TRUE(record->isReady());
    rend::GLTexture* loaded = record->getCurrentTexture();
    ASSERT_NE(loaded, m_manager->getDefaultTexture(TextureSlot::Diffuse));
    EXPECT_EQ(loaded->getDescription().width, 8);
    // The first request fixed the format; the later one for BC3 changed nothing.
    EXPECT_EQ(loaded->getDescription().format, rend::RGBA8);
    EXPECT_TRUE(rendertest::near(texel(*loaded, 3, 3), {0, 255, 0, 255}));
}

TEST_F(ResourceManagerTest, MissingFileKeepsShowingTheFallback)
{
    TextureResource* record = m_manager->loadTexture("$GAME_DATA/Textures/none_nor.tga", rend::BC5);
    // One call is enough to settle the load, as no task manager is attached. A failed load also
    // leaves the pending count, or waiting for zero would never end.
    m_manager->update();
    EXPECT_EQ(m_manager->getPendingTextureLoads(), 0u);
    EXPECT_FALSE(record->isReady());
    EXPECT_EQ(record->getCurrentTexture(), m_manager->getDefaultTexture(TextureSlot::Normal));
}

TEST_F(ResourceManagerTest, QualityChangeReloadsEveryTextureWithoutLeaking)
{
    ASSERT_TRUE(writeTexture("Textures/big_rgb.tga", 64, 64, 0x336699FF));
    TextureResource* record = m_manager->loadTexture("$GAME_DATA/Textures/big_rgb.tga", rend::RGBA8);
    m_manager->update();
    ASSERT_TRUE(record->isReady());
    EXPECT_EQ(record->getCurrentTexture()->getDescription().width, 64);
    // The levels are 64, 32, 16, 8, 4, 2 and 1.
    EXPECT_EQ(record->getCurrentTexture()->getDescription().mipCount, 7);

    // Taken once the first load is complete, so the count already includes this record's own
    // texture.
    const std::int32_t live = g_allocationsLive.load();
    struct Step {
        std::int32_t quality;
        int width;
        int levels;
    };
    // Each step below 2 halves the size: quality 0 gives 64 / 4 = 16 with the levels 16, 8, 4, 2
    // and 1. The last entry goes from 2 straight back to 0, so both directions and a jump of two
    // are covered.
    for (const Step& step : {Step{0, 16, 5}, Step{1, 32, 6}, Step{2, 64, 7}, Step{0, 16, 5}}) {
        // No update() follows, so the reload must be finished when this call returns. The live
        // count stays level only if the old texture is released when the new one takes its place.
        m_manager->setTextureQuality(step.quality);
        EXPECT_EQ(record->getCurrentTexture()->getDescription().width, step.width) << step.quality;
        EXPECT_EQ(record->getCurrentTexture()->getDescription().mipCount, step.levels) << step.quality;
        EXPECT_EQ(g_allocationsLive.load(), live) << "quality " << step.quality;
    }
}

TEST_F(ResourceManagerTest, ReloadWaitsForALoadStillRunning)
{
    TaskManager tasks;
    m_manager->setTaskManager(&tasks);
    ASSERT_TRUE(writeTexture("Textures/racing_dif.tga", 32, 32, 0xFFFFFFFF));
    TextureResource* record = m_manager->loadTexture("$GAME_DATA/Textures/racing_dif.tga", rend::RGBA8);
    // The load has not been completed by update(), so the record's own texture is not in this
    // count yet.
    const std::int32_t live = g_allocationsLive.load();
    // Called with the load still pending. It has to settle that load before reloading, otherwise
    // the older full-size result could arrive later and replace the reduced one. Quality 0 turns
    // 32 into 32 / 4 = 8.
    m_manager->setTextureQuality(0);
    EXPECT_EQ(m_manager->getPendingTextureLoads(), 0u);
    ASSERT_TRUE(record->isReady());
    EXPECT_EQ(record->getCurrentTexture()->getDescription().width, 8);
    // The background load's texture and the reload's: only the latter is live.
    EXPECT_EQ(g_allocationsLive.load(), live + 1);
}

TEST_F(ResourceManagerTest, TextureArraysShareARecordWhateverThePathOrder)
{
    ASSERT_TRUE(writeTexture("Textures/a.tga", 16, 16, 0xFF0000FF));
    ASSERT_TRUE(writeTexture("Textures/b.tga", 8, 8, 0x0000FFFF));
    const std::string a = "$GAME_DATA/Textures/a.tga", b = "$GAME_DATA/Textures/b.tga";
    // With kImageSize for both sides the size comes from the first image, here 16.
    TextureResource* ab = m_manager->loadTextureArray({a, b}, TextureResource::kImageSize,
                                                      TextureResource::kImageSize, rend::RGBA8);
    ASSERT_NE(ab, nullptr);
    // The record is found by its set of paths alone: the reversed order, the size of 1 x 1 and the
    // other format still lead to the first array, which stays as it was made.
    EXPECT_EQ(m_manager->loadTextureArray({b, a}, 1, 1, rend::BC3), ab);
    const rend::TextureDescription& description = ab->getCurrentTexture()->getDescription();
    EXPECT_EQ(description.arraySize, 2);
    // The second layer is rescaled to the first layer's size.
    EXPECT_EQ(description.width, 16);
    EXPECT_TRUE(description.arrayFlag);

    // Cleared so that the message below can come only from the empty call.
    m_log.clear();
    EXPECT_EQ(m_manager->loadTextureArray({}, 4, 4, rend::RGBA8), nullptr);
    EXPECT_TRUE(m_log.contains("the call to load a texture array is empty, this is fine but will return nullptr"));
}

TEST_F(ResourceManagerTest, BorrowSizesRoundUpInStepsOf128AndReuseByBinding)
{
    struct Case {
        std::uint32_t request;
        std::uint32_t made;
    };
    // The made sizes follow (request / 128 + 1) * 128 in whole numbers. So 127 gives 128, but an
    // exact multiple moves up a step: 128 gives 256. For 300 it is (2 + 1) * 128 = 384.
    for (const Case& c : {Case{1, 128}, Case{100, 128}, Case{127, 128}, Case{128, 256}, Case{300, 384}}) {
        rend::PipelineState* state = m_manager->borrowBuffer(c.request, resource::BufferBinding_Vertex);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->m_uSize, c.made) << c.request;
        EXPECT_EQ(state->m_buffer->m_uUsage, rend::resource::BufferUsage_Dynamic);
        // Deleted and not returned, because a pooled buffer of 128 could serve the next request
        // and hide the size a new one would get.
        m_manager->deleteBuffer(state);
    }

    // A request for 128 makes a buffer of 256, which is the capacity the requests below are
    // measured against.
    rend::PipelineState* vertex = m_manager->borrowBuffer(128, resource::BufferBinding_Vertex);
    m_manager->returnBuffer(vertex);
    // A constant request never receives the pooled vertex buffer; a fitting vertex request does.
    rend::PipelineState* constant = m_manager->borrowBuffer(10, resource::BufferBinding_Constant);
    EXPECT_NE(constant, vertex);
    EXPECT_EQ(constant->m_uBinding, resource::BufferBinding_Constant);
    // The pooled buffer's 256 is too small for 300, so a new one is made and the pooled one stays
    // for the request of 200 that follows.
    EXPECT_EQ(m_manager->borrowBuffer(300, resource::BufferBinding_Vertex)->m_uSize, 384u);
    EXPECT_EQ(m_manager->borrowBuffer(200, resource::BufferBinding_Vertex), vertex);
    // The borrow of 200 took the single entry out of the pool, so nobody else can be given the
    // same buffer.
    EXPECT_EQ(m_manager->getPooledBufferCount(), 0u);
}

TEST_F(ResourceManagerTest, PooledBuffersExpireAfterThreeWholeSecondsOfTheClock)
{
    rend::PipelineState* kept = m_manager->borrowBuffer(64, resource::BufferBinding_Constant);
    rend::PipelineState* idle = m_manager->borrowBuffer(64, resource::BufferBinding_Vertex);
    // The count covers borrowed and pooled buffers alike, so returning one does not change it but
    // its expiry does.
    const std::size_t buffers = m_manager->getBufferCount();
    m_manager->returnBuffer(idle);
    // The buffer went back at 100, so its age is 2 here and 3 at 103, the first age at which it is
    // deleted. Age runs from the return and not from the latest update().
    m_now = 102;
    m_manager->update();
    EXPECT_EQ(m_manager->getPooledBufferCount(), 1u);
    m_now = 90;  // the clock went back: a negative age keeps the entry
    // The age is 90 - 100 = -10. Held in an unsigned type it would look huge and the buffer would
    // be deleted at once.
    m_manager->update();
    EXPECT_EQ(m_manager->getPooledBufferCount(), 1u);
    m_log.clear();
    m_now = 103;
    m_manager->update();
    EXPECT_EQ(m_manager->getPooledBufferCount(), 0u);
    EXPECT_EQ(m_manager->getBufferCount(), buffers - 1);
    EXPECT_TRUE(m_log.contains("Deleting buffer with { Size : 128 Stride : 128 } binding type : Constant Buffer"))
        << m_log.dump();
    // A buffer that was never returned is not touched by the expiry.
    EXPECT_EQ(kept->m_uSize, 128u);
}

TEST_F(ResourceManagerTest, BufferLinesAndStrides)
{
    m_log.clear();
    const float data[6] = {1, 2, 3, 4, 5, 6};
    rend::PipelineState* vertex =
        m_manager->createBuffer(data, 24, 12, resource::BufferBinding_Vertex, "pair", rend::resource::BufferUsage_Immutable);
    // The count is size over stride: 24 / 12 = 2.
    EXPECT_EQ(vertex->vertexCount(), 2u);
    rend::PipelineState* constant = m_manager->createBuffer(nullptr, 96, 0, resource::BufferBinding_Constant, "CB_X",
                                                            rend::resource::BufferUsage_Default);
    // A constant buffer given a stride of 0 takes its whole size as stride. The log line checked
    // below still shows the 0 that was passed.
    EXPECT_EQ(constant->m_uStride, 96u);
    EXPECT_EQ(constant->m_uNameHash, hashName64("CB_X"));
    EXPECT_TRUE(m_log.contains("Creating buffer with { Size : 24 Stride : 12 } binding type : Vertex Buffer - pair "));
    EXPECT_TRUE(m_log.contains("Creating buffer with { Size : 96 Stride : 0 } binding type : Constant Buffer - CB_X "));
    m_log.clear();
    // Dynamic buffers are created without a log line, unlike the immutable and default ones above.
    m_manager->createBuffer(nullptr, 64, 0, resource::BufferBinding_Vertex, "quiet", rend::resource::BufferUsage_Dynamic);
    EXPECT_EQ(m_log.count("Creating buffer"), 0);
    // A state the manager did not make is left alone.
    rend::PipelineState* foreign = rend::PipelineState::create();
    const std::size_t buffers = m_manager->getBufferCount();
    // The manager must neither count nor free a state it does not know. If it did free this one,
    // the destroy call below would release it a second time.
    m_manager->deleteBuffer(foreign);
    EXPECT_EQ(m_manager->getBufferCount(), buffers);
    rend::PipelineState::destroy(foreign);
}

TEST_F(ResourceManagerTest, AShaderNameHasOneResource)
{
    // Adding a name again returns the existing resource, while getShader only looks up and gives
    // null for a name that was never added.
    ShaderResource* first = m_manager->addShader("$GAME_DATA/Shaders/glsl/post_copy.glsl");
    EXPECT_EQ(m_manager->addShader("$GAME_DATA/Shaders/glsl/post_copy.glsl"), first);
    EXPECT_EQ(m_manager->getShader("$GAME_DATA/Shaders/glsl/post_copy.glsl"), first);
    EXPECT_EQ(m_manager->getShader("$GAME_DATA/Shaders/glsl/other.glsl"), nullptr);
}

TEST_F(ResourceManagerTest, SystemTexturesByKind)
{
    struct Case {
        std::uint32_t kind;
        std::uint32_t arraySize;
        bool texture;
        bool secondary;
        std::uint32_t usage;
    };
    // None still gives a record, only without a texture. Staging is the one kind here that also
    // fills the secondary texture.
    const Case cases[] = {
        {SystemTextureKind::RenderTarget, 1, true, false, rend::RENDERTARGET_TEXTURE},
        {SystemTextureKind::None, 1, false, false, 0},
        {SystemTextureKind::Default, 2, true, false, rend::DEFAULT_TEXTURE},
        {SystemTextureKind::Dynamic, 1, true, false, rend::DYNAMIC_TEXTURE},
        {SystemTextureKind::Staging, 1, true, true, rend::STAGING_TEXTURE},
    };
    // The records are destroyed inside the loop, so the count must return to this value, which
    // covers the secondary texture of the staging record too.
    const std::int32_t live = g_allocationsLive.load();
    for (const Case& c : cases) {
        TextureResource* record = m_manager->createSystemTexture(8, 4, c.arraySize, c.kind, "sys");
        EXPECT_EQ(record->getCurrentTexture() != nullptr, c.texture) << c.kind;
        EXPECT_EQ(record->m_secondaryTexture != nullptr, c.secondary) << c.kind;
        // Guards against the None record, whose texture is null. The array flag follows from the
        // layer count: 2 sets it, 1 does not.
        if (rend::GLTexture* texture = record->getCurrentTexture()) {
            EXPECT_EQ(texture->getDescription().usage, c.usage);
            EXPECT_EQ(texture->getDescription().arrayFlag, c.arraySize >= 2);
            EXPECT_EQ(texture->m_name, "sys");
        }
        m_manager->destroySystemTexture(record);
    }
    EXPECT_EQ(g_allocationsLive.load(), live);
    EXPECT_TRUE(m_log.contains("Creating system texture 'sys'"));
    EXPECT_TRUE(m_log.contains("Destroy system texture 'sys'"));
}

TEST_F(ResourceManagerTest, TextureArrayFromMemory)
{
    m_log.clear();
    // Null pixels give null and exactly one logged error; the log was cleared so that no earlier
    // error is counted.
    EXPECT_EQ(m_manager->createTextureArrayFromMemory(nullptr, 4, 2), nullptr);
    EXPECT_EQ(m_log.errorCount(), 1);
    // Three layers of 4 x 4 pixels with 4 bytes each make 192 bytes. Layer 2 starts at 4 * 4 * 4 *
    // 2 = 128, and every fourth byte from there is a red value.
    std::vector<std::uint8_t> pixels(4 * 4 * 4 * 3, 0);
    for (std::size_t i = 4 * 4 * 4 * 2; i < pixels.size(); i += 4)
        pixels[i] = 200;  // layer 2 red
    TextureResource* record = m_manager->createTextureArrayFromMemory(pixels.data(), 4, 3);
    ASSERT_NE(record, nullptr);
    rend::GLTexture* texture = record->getCurrentTexture();
    EXPECT_EQ(texture->getDescription().arraySize, 3);
    std::vector<std::uint8_t> layer;
    // Only the last layer holds anything but zero, so reading 200 here shows that the layers were
    // uploaded in order and with the right offset.
    ASSERT_TRUE(texture->readBack(0, 2, layer));
    EXPECT_EQ(layer[0], 200);
    m_manager->destroySystemTexture(record);
}

TEST_F(ResourceManagerTest, MeshesLoadOnceAndFailuresAreNotKept)
{
    fs::create_directories(m_gameData / "Mesh");
    fs::create_directories(fs::path(g_cacheFolder) / "Mesh");
    fs::copy_file(fs::path(VORLIX_DATA_DIR) / "Data" / "Mesh" / "cube.obj", m_gameData / "Mesh" / "cube.obj");
    MeshResource* mesh = m_manager->loadMesh(0x43, "$GAME_DATA/Mesh/cube.obj");
    ASSERT_NE(mesh, nullptr);
    // A mesh is shared by flags and path together: the same pair gives the same record, while
    // other flags on the same file give a separate one.
    EXPECT_EQ(m_manager->loadMesh(0x43, "$GAME_DATA/Mesh/cube.obj"), mesh);
    EXPECT_NE(m_manager->loadMesh(0x1, "$GAME_DATA/Mesh/cube.obj"), mesh);
    ASSERT_EQ(mesh->m_vertexBuffers.size(), 1u);
    // Position, texture coordinates and normal: 8 floats, 36 vertices.
    EXPECT_EQ(mesh->m_vertexBuffers[0]->m_uStride, 32u);
    EXPECT_EQ(mesh->m_vertexBuffers[0]->vertexCount(), 36u);
    EXPECT_EQ(mesh->m_vertexBuffers[0]->m_pendingNames,
              (std::vector<std::string>{"POSITION", "TEXCOORD", "NORMAL"}));
    ASSERT_EQ(mesh->getRawPositions().size(), 1u);
    // Positions are also held apart from the vertex buffer, three floats for each of the 36
    // vertices.
    EXPECT_EQ(mesh->getRawPositions()[0].size(), 36u * 3);

    m_log.clear();
    EXPECT_EQ(m_manager->loadMesh(0x1, "$GAME_DATA/Mesh/none.obj"), nullptr);
    // Asked twice on purpose: two log lines show that the failure was not remembered, so a file
    // that appears later can still be loaded.
    EXPECT_EQ(m_manager->loadMesh(0x1, "$GAME_DATA/Mesh/none.obj"), nullptr);
    EXPECT_EQ(m_log.count("Failed to load Mesh: '$GAME_DATA/Mesh/none.obj'"), 2);
    EXPECT_FALSE(m_manager->createMeshCache(0x1, "$GAME_DATA/Mesh/none.obj", g_cacheFolder + "/Mesh/"));
    EXPECT_TRUE(m_log.contains("Failed to create .mco for mesh file '$GAME_DATA/Mesh/none.obj'"));
    EXPECT_TRUE(m_manager->createMeshCache(0x1, "$GAME_DATA/Mesh/cube.obj", g_cacheFolder + "/Mesh/"));
}

TEST_F(ResourceManagerTest, DestroyingTheManagerReleasesEverythingItMade)
{
    // The fixture's manager goes first, so that the inner one has the global pointer to itself and
    // the count starts without the first one's resources.
    m_manager.reset();
    const std::int32_t live = g_allocationsLive.load();
    {
        ResourceManager manager(1);
        manager.setTaskManager(nullptr);
        manager.loadDefaultTextures();
        ASSERT_TRUE(writeTexture("Textures/leak_dif.tga", 16, 16, 0x123456FF));
        manager.loadTexture("$GAME_DATA/Textures/leak_dif.tga", rend::BC3);
        // Completes the load, so that the destructor has a real texture to release besides the
        // defaults.
        manager.update();
        // Never returned, so the manager must also release buffers that are still lent out.
        manager.borrowBuffer(10, resource::BufferBinding_Constant);
        manager.addShader("x");
        EXPECT_EQ(g_vorlixResourceManager, &manager);
    }
    // The destructor ran at the end of the inner scope and must also clear the global, or it would
    // point at a dead object.
    EXPECT_EQ(g_vorlixResourceManager, nullptr);
    EXPECT_EQ(g_allocationsLive.load(), live);
}

}  // namespace
