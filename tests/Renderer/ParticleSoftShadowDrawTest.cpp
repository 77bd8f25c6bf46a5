// Billboard particles in a whole deferred frame: a particle lying on the ground fades into it
// while one without soft fading stays white, and a particle under a floating block takes the
// sun's shadow unless its definition turns shadows off or the settings switch shadows off. The
// frames are saved as particle_soft_shadow_<n>.png beside the test for a look.
#include "BatchDrawSupport.h"
#include "Resources/ResourceTestSupport.h"
#include "platform/gpu/FrameCapture.h"
#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/renderer/BasicRenderable.h"
#include "VorlixCommon/renderer/GLFrameDevice.h"
#include "VorlixCommon/renderer/RenderStateManager.h"

namespace {

using rendertest::show;

constexpr int kWidth = 200;
constexpr int kHeight = 150;
constexpr std::uint32_t kGroundColour = 0x5AA064;  // (100, 160, 90), red in the low byte
// Read like the ground colour: (220, 60, 40).
constexpr std::uint32_t kBlockColour = 0x283CDC;

// Sets up a renderer with a whole frame manager instead of a bare draw, so particles meet the
// scene's depth and shadows. A test calls define, then place, then renderFrame, and only then at,
// which reads the pixels and matrices of the last frame.
class ParticleSoftShadowDraw : public rendertest::RendererFixture, protected batchtest::ParticleSystemsSupport {
protected:
    void SetUp() override
    {
        REND_REQUIRE_CONTEXT(m_context, kWidth, kHeight);
        m_renderer = std::make_unique<rend::GLRenderer>();
        ASSERT_TRUE(m_renderer->init(m_context.get(), kWidth, kHeight, false));
        m_device = m_renderer->getDevice();
        m_resources = std::make_unique<ResourceManager>(2);
        m_frameDevice = std::make_unique<rend::GLFrameDevice>(*m_renderer);
        m_manager = std::make_unique<rend::RenderStateManager>(m_renderer.get(), m_frameDevice.get());
        // A reference into the manager, so these writes reach it before init runs. The effects
        // switched off here would change the pixels that the tests compare with fixed limits.
        rend::FrameSettings& settings = m_manager->settings();
        settings.shadowResolution = 2;
        settings.shadowQuality = 1;
        settings.ssao = 0;
        settings.fxaa = settings.dof = settings.bloom = settings.godrays = false;
        m_manager->init(kWidth, kHeight);

        m_blockShader = std::make_unique<ShaderResource>("$GAME_DATA/Shaders/glsl/basic_material.glsl");
        m_blockShader->addPermutation("mainVS", "mainDifAsgNor", {"CUSTOM_TILING", "GBUFFER"});
        m_blockShader->addPermutation("mainVS", "mainDifAsgNor", {"CUSTOM_TILING", "SHADOW_PASS"});
        m_resources->addShaderWithPermutations({{"mainVS"}, {"mainPS"}}, {"PARTICLES_SHADOWS"},
                                               MaterialManager::engineShaderPath("particles"));
        m_device->finishShaderCompiles();
        m_data.copyGameData("Particles");
        const std::filesystem::path folder = batchtest::particleTestFolder(m_data);
        // The emitters name this file as Test/white.tga, so it has to exist before define. Opaque
        // white texels times a white particle colour leave any darkening to shadow or fading.
        ASSERT_TRUE(restest::writeImage((folder / "white.tga").string(), 4, 4, [](int, int) { return 0xFFFFFFFFu; }));
        // Needs the initialised manager for its processor and m_blockShader for its materials.
        buildScene();
        m_engine = std::make_unique<InstancedParticleEngine>();
    }

    // Users go before what they point to: the systems first, then the blocks, which were given the
    // shader and the manager's processor, then the manager, which was given the frame device. The
    // base class comes last, since the frame device was made from its renderer.
    void TearDown() override
    {
        releaseSystems();
        m_blocks.clear();
        m_blockShader.reset();
        m_manager.reset();
        m_frameDevice.reset();
        m_resources.reset();
        RendererFixture::TearDown();
    }

    // Ground, and a block 2 across floating with its middle at (0, 0, 3): the sun, travelling
    // towards +y and down, shades the ground around (1, 3, 0) with it.
    void buildScene()
    {
        rend::RenderableProcessor& scene = m_manager->processor(0);
        auto ground = std::make_unique<rend::BasicRenderable>(&scene);
        ground->setupMaterial(0, m_blockShader.get());
        const float g = 40.0f;
        const auto up = rend::FaceCode::PositiveZ;
        // Two triangles, counter-clockwise seen from above, that cover 80 x 80 units at z = 0.
        const rend::BlockVertex quad[6] = {
            {-g, -g, 0, 4, up, 0, kGroundColour}, {g, -g, 0, 4, up, 0, kGroundColour}, {g, g, 0, 4, up, 0, kGroundColour},
            {g, g, 0, 4, up, 0, kGroundColour},   {-g, g, 0, 4, up, 0, kGroundColour}, {-g, -g, 0, 4, up, 0, kGroundColour},
        };
        ground->setVertices(quad, 6);
        ground->addToRenderer();
        m_blocks.push_back(std::move(ground));
        auto block = std::make_unique<rend::BasicRenderable>(&scene);
        block->setupMaterial(0, m_blockShader.get());
        block->buildBlockMesh(0, kBlockColour);
        Transform& transform = block->renderable().m_transforms[0];
        transform.setPosition({0.0f, 0.0f, 3.0f});
        transform.setScale(glm::vec3(4.0f));
        block->addToRenderer();
        m_blocks.push_back(std::move(block));
    }

    // One still white particle 0.4 across.
    static std::string emitter(const char* extra)
    {
        // At 1000 a second one step of 0.016 is due 16 particles, so the quota of 1 is filled at
        // once, and the lifetime of 100 outlasts the few steps run here. The extra text is put
        // before the closing brace, so it must start with a comma.
        return std::string(R"({"visual_particle_quota": 1, "emission_rate": 1000, "time_to_live": 100,
            "velocity": 0, "angle": 0, "default_particle_width": 0.4, "default_particle_height": 0.4,
            "diffuse": "Test/white.tga", "scene_blend": "alpha_blend",
            "color": {"r": 1, "g": 1, "b": 1, "a": 1})") + extra + "}";
    }

    void define(const std::vector<std::string>& emitters)
    {
        defineSystems(emitters);
        // The same processor that holds the ground and the block, so particles and scene end up in
        // one frame.
        m_engine->attachRenderer(&m_manager->processor(0));
    }

    // An index may be used more than once; each call starts another system of that definition.
    void place(std::size_t i, const glm::vec3& at) { startSystem(i, at); }

    // From low on the -y side, under the floating block, towards the shaded ground.
    void renderFrame(const char* name)
    {
        const glm::vec3 eye(-0.5f, -4.0f, 1.2f);
        m_view = glm::lookAt(eye, glm::vec3(-0.5f, 2.0f, 0.4f), glm::vec3(0.0f, 0.0f, 1.0f));
        m_projection = rend::reversedPerspective(60.0f, static_cast<float>(kWidth) / kHeight, 0.1f, 2000.0f);
        m_engine->setCamera(m_view);
        // The first update emits the particles and the second puts them in the batches, so one
        // update alone would leave new systems out of the frame.
        m_engine->update(0.016f, glm::vec3(0.0f));
        m_engine->update(0.016f, glm::vec3(0.0f));
        m_manager->setCameraPosition(eye);
        rend::ViewParams params;
        params.width = kWidth;
        params.height = kHeight;
        m_manager->renderFrame(m_view, m_projection, params, 0.016f);
        ASSERT_TRUE(m_device->getBackBuffer()->readBack(0, 0, m_pixels));
        platform::gpu::Image image;
        image.width = kWidth;
        image.height = kHeight;
        image.rgba = m_pixels;
        std::string error;
        EXPECT_TRUE(platform::gpu::savePng(image, name, &error)) << error;
    }

    // Projects a world point with the last frame's matrices and returns its pixel as RGBA. Row 0
    // is the top, hence the flipped y: the middle of the view, ndc (0, 0), is column 100, row 75
    // and byte (75 * 200 + 100) * 4 = 60400. The point must lie in front of the camera and inside
    // the frame.
    std::array<int, 4> at(const glm::vec3& world) const
    {
        const glm::vec4 clip = m_projection * m_view * glm::vec4(world, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        const int column = static_cast<int>((ndc.x * 0.5f + 0.5f) * kWidth);
        const int row = static_cast<int>((0.5f - ndc.y * 0.5f) * kHeight);
        const std::size_t i = (static_cast<std::size_t>(row) * kWidth + column) * 4;
        return {m_pixels.at(i), m_pixels.at(i + 1), m_pixels.at(i + 2), m_pixels.at(i + 3)};
    }

    // Runs from 0 to 765 with alpha left out; limits written as 3 * n mean an average of n per
    // channel.
    static int brightness(const std::array<int, 4>& c) { return c[0] + c[1] + c[2]; }

    std::unique_ptr<ResourceManager> m_resources;
    std::unique_ptr<rend::GLFrameDevice> m_frameDevice;
    std::unique_ptr<rend::RenderStateManager> m_manager;
    std::unique_ptr<ShaderResource> m_blockShader;
    std::vector<std::unique_ptr<rend::BasicRenderable>> m_blocks;
    glm::mat4 m_view{1.0f};
    glm::mat4 m_projection{1.0f};
    // Four bytes per pixel, 120000 for a frame, overwritten by each renderFrame.
    std::vector<std::uint8_t> m_pixels;
};

}  // namespace

TEST_F(ParticleSoftShadowDraw, AParticleOnTheGroundFadesIntoItUnlessItsFadingIsOff)
{
    if (m_device == nullptr || HasFatalFailure() || IsSkipped())
        return;
    // A fade stretch of about 2.7 m against none; the third, with the same stretch, floats well
    // above the ground. The first two stand half in the ground and are looked at just above it.
    define({emitter(R"(, "soft_particles_bias": 2048)"), emitter(R"(, "soft_particles_bias": 0)"),
            emitter(R"(, "soft_particles_bias": 2048)")});
    const glm::vec3 soft(-1.5f, 0.5f, 0.0f), hard(0.5f, 0.5f, 0.0f), floating(-2.5f, 0.5f, 0.9f);
    place(0, soft);
    place(1, hard);
    place(2, floating);
    renderFrame("particle_soft_shadow_1.png");
    EXPECT_EQ(m_log.count("does not build"), 0) << m_log.dump();
    const glm::vec3 above(0.0f, 0.0f, 0.03f);
    // A particle reaches 0.2 from its middle, so half a unit to the side is bare ground under
    // nearly the same light.
    const auto ground = at(soft + glm::vec3(0.5f, 0.0f, 0.0f));
    // 45 over three channels allows an average difference of 15 in each.
    EXPECT_LT(std::abs(brightness(at(soft + above)) - brightness(ground)), 45)
        << "the particle at the ground is nearly gone: " << show(at(soft + above)) << " vs ground " << show(ground);
    EXPECT_GT(brightness(at(hard + above)), 3 * 235) << "no fading: " << show(at(hard + above));
    EXPECT_GT(brightness(at(floating)), 3 * 220) << "far from the ground: " << show(at(floating));
}

TEST_F(ParticleSoftShadowDraw, AParticleUnderTheBlockTakesTheSunsShadow)
{
    if (m_device == nullptr || HasFatalFailure() || IsSkipped())
        return;
    define({emitter(R"(, "soft_particles_bias": 0)"), emitter(R"(, "soft_particles_bias": 0, "shadows": false)")});
    // Both in the block's shadow; a third like the first in the sun beside it.
    const glm::vec3 shaded(0.7f, 3.0f, 0.5f), unshadowed(1.4f, 3.2f, 0.5f), sunny(-2.0f, 3.0f, 0.5f);
    // By buildScene's figures the sun moves (1, 3) sideways for 3 down. Going back from (0.7, 3,
    // 0.5) to the block's height of 3 gives about (-0.13, 0.5), inside its reach of 1 from the
    // middle; the unshadowed point gives about (0.57, 0.7), also inside, and the sunny one about
    // (-2.83, 0.5), outside.
    place(0, shaded);
    place(1, unshadowed);
    // Definition 0 again, so only the place sets this particle apart from the shaded one.
    place(0, sunny);
    renderFrame("particle_soft_shadow_2.png");
    EXPECT_EQ(m_log.count("does not build"), 0) << m_log.dump();
    // Together with the next check this keeps the sum between 150 and 390: clearly darkened, yet
    // not black.
    EXPECT_LT(brightness(at(shaded)), 3 * 130) << "in the shadow: " << show(at(shaded));
    EXPECT_GT(brightness(at(shaded)), 3 * 50) << "the ambient share stays: " << show(at(shaded));
    EXPECT_GT(brightness(at(unshadowed)), 3 * 235) << "shadows off for this one: " << show(at(unshadowed));
    EXPECT_GT(brightness(at(sunny)), 3 * 235) << "in the sun: " << show(at(sunny));

    // Shadows switched off in the settings: the shader goes without them.
    m_manager->settings().shadowQuality = 0;
    // The systems are still running and the camera is the same, so at(shaded) looks at the same
    // particle and only the setting differs.
    renderFrame("particle_soft_shadow_3.png");
    EXPECT_GT(brightness(at(shaded)), 3 * 235) << show(at(shaded));
}
