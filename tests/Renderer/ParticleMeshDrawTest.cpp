// Mesh particles drawn through the engine's instanced mesh batches on the real device: a flat slab
// made lying on its back stands up facing the camera, definitions with one mesh and texture set
// share one batch, a faded "alpha" particle is cut out, and a killed system leaves nothing behind
// in the next frame. The frame is saved as particle_meshes.png beside the test for a look.
#include <fstream>

#include "BatchDrawSupport.h"
#include "Resources/ResourceTestSupport.h"
#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/renderer/MeshInstanceBatch.h"

namespace {

using batchtest::kBlack;

// The opaque and alpha passes of part materials (geometry without the G-buffer targets).
constexpr std::uint32_t kMeshPasses = 0x80 | 0x100;

// A slab 4 x 0.4 x 4 in mesh units, thin along y: lying on its back as meshes are made.
void writeSlab(const std::filesystem::path& path)
{
    std::ofstream out(path);
    out << "v -2 -0.2 -2\nv 2 -0.2 -2\nv 2 0.2 -2\nv -2 0.2 -2\n"
           "v -2 -0.2 2\nv 2 -0.2 2\nv 2 0.2 2\nv -2 0.2 2\n"
           "vt 0 0\nvn 0 0 1\n"
           "f 1/1/1 3/1/1 2/1/1\nf 1/1/1 4/1/1 3/1/1\nf 5/1/1 6/1/1 7/1/1\nf 5/1/1 7/1/1 8/1/1\n"
           "f 1/1/1 2/1/1 6/1/1\nf 1/1/1 6/1/1 5/1/1\nf 4/1/1 8/1/1 7/1/1\nf 4/1/1 7/1/1 3/1/1\n"
           "f 1/1/1 5/1/1 8/1/1\nf 1/1/1 8/1/1 4/1/1\nf 2/1/1 3/1/1 7/1/1\nf 2/1/1 7/1/1 6/1/1\n";
}

class ParticleMeshDraw : public batchtest::DrawFixture, protected batchtest::ParticleSystemsSupport {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        if (!started())
            return;
        m_resources->addShaderWithPermutations({{"mainVS"}, {"mainDif"}}, {"ALPHA"},
                                               MaterialManager::engineShaderPath("instanced_object_parts"));
        m_device->finishShaderCompiles();
        m_data.copyGameData("Particles");
        const std::filesystem::path folder = batchtest::particleTestFolder(m_data);
        writeSlab(folder / "slab.obj");
        // Where the loaded mesh's cache goes.
        std::filesystem::create_directories(folder.parent_path().parent_path().parent_path() / "Cache" / "Mesh");
        // The stand-in of the textures a mesh particle names none for.
        std::filesystem::create_directories(folder.parent_path().parent_path() / "Textures");
        std::filesystem::copy_file(std::filesystem::path(VORLIX_DATA_DIR) / "Data" / "Textures" / "empty.tga",
                                   folder.parent_path().parent_path() / "Textures" / "empty.tga");
        ASSERT_TRUE(restest::writeImage((folder / "white.tga").string(), 4, 4, [](int, int) { return 0xFFFFFFFFu; }));
        m_engine = std::make_unique<InstancedParticleEngine>();
        m_engine->setCamera(glm::mat4(1.0f));
    }

    void TearDown() override
    {
        releaseSystems();
        DrawFixture::TearDown();
    }

    // One still mesh particle of the colour, 2 units across, with or without "alpha".
    static std::string emitter(std::array<float, 4> colour, bool alpha)
    {
        char text[512];
        std::snprintf(text, sizeof text,
                      R"({"particle": "mesh", "mesh": "Test/slab.obj", "mesh_diffuse": "Test/white.tga",
                          "alpha": %s, "visual_particle_quota": 1, "emission_rate": 1000, "time_to_live": 100,
                          "velocity": 0, "angle": 0, "default_mesh_width": 2, "default_mesh_height": 2,
                          "default_mesh_depth": 2, "color": {"r": %g, "g": %g, "b": %g, "a": %g}})",
                      alpha ? "true" : "false", colour[0], colour[1], colour[2], colour[3]);
        return text;
    }

    void define(const std::vector<std::string>& emitters)
    {
        defineSystems(emitters);
        m_engine->attachRenderer(m_processor.get());
        m_resources->finishTextureLoads();
    }

    ParticleSystemInstance& place(std::size_t i, float x, float y) { return startSystem(i, {x, y, -2.0f}); }
};

}  // namespace

TEST_F(ParticleMeshDraw, SlabsStandUpInTheirColoursShareABatchAndLeaveWithTheirSystem)
{
    if (!started())
        return;
    define({emitter({1.0f, 0.0f, 0.0f, 1.0f}, false), emitter({0.0f, 1.0f, 0.0f, 1.0f}, false),
            emitter({0.0f, 0.0f, 1.0f, 1.0f}, true), emitter({1.0f, 1.0f, 0.0f, 0.25f}, true)});
    const ParticleMeshEntry* opaque = m_descs[0]->emitters[0].render.meshEntry;
    ASSERT_NE(opaque, nullptr) << m_log.dump();
    EXPECT_EQ(m_descs[1]->emitters[0].render.meshEntry, opaque) << "one mesh and texture set, one batch";
    EXPECT_NE(m_descs[2]->emitters[0].render.meshEntry, opaque) << "alpha meshes are drawn by another shader";
    EXPECT_EQ(m_descs[3]->emitters[0].render.meshEntry, m_descs[2]->emitters[0].render.meshEntry);
    EXPECT_EQ(m_engine->meshEntryCount(), 2u);
    // The slab is 2 units wide, so its bounding radius is half the diagonal of 1 x 0.1 x 1 mesh
    // units.
    EXPECT_NEAR(opaque->radius, 0.5f * std::sqrt(4.0f * 4.0f * 2.0f + 0.4f * 0.4f), 1e-4f);

    place(0, -2.0f, 2.0f);
    place(1, 2.0f, 2.0f);
    ParticleSystemInstance& blue = place(2, -2.0f, -2.0f);
    place(3, 2.0f, -2.0f);
    // Emitted in one frame, in the batches from the next.
    m_engine->update(0.016f, glm::vec3(0.0f));
    m_engine->update(0.016f, glm::vec3(0.0f));
    EXPECT_EQ(opaque->batch->count(), 2u);
    drawFrame(glm::mat4(1.0f), kMeshPasses, "particle_meshes.png");
    EXPECT_EQ(m_log.errorCount(), 0) << m_log.dump();
    expectProbes({
        {-2.0f, 2.0f, {255, 0, 0, 255}, "the red slab's middle"},
        {-2.0f, 2.8f, {255, 0, 0, 255}, "the red slab stands 2 high, not 0.2"},
        {-2.0f, 3.3f, kBlack, "above the red slab"},
        {2.0f, 2.8f, {0, 255, 0, 255}, "the green slab from the same batch"},
        {-2.0f, -2.0f, {0, 0, 255, 255}, "the blue alpha slab"},
        {2.0f, -2.0f, kBlack, "the faded alpha slab is cut out"},
    });

    // A killed system's emitter is freed in the next update (its particles drawn a last time),
    // and its batch is empty after the one after.
    blue.emitState = 2;
    m_engine->update(0.016f, glm::vec3(0.0f));
    m_engine->update(0.016f, glm::vec3(0.0f));
    EXPECT_EQ(m_descs[2]->emitters[0].render.meshEntry->batch->count(), 1u) << "the faded slab's alone";
    drawFrame(glm::mat4(1.0f), kMeshPasses);
    expectProbes({
        {-2.0f, -2.0f, kBlack, "nothing left of the killed blue slab"},
        {-2.0f, 2.0f, {255, 0, 0, 255}, "the red slab stays"},
    });
}
