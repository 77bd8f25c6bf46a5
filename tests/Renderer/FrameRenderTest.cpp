// One whole deferred frame on the GL device: a ground plane, three blocks and the sky, lit by the
// sun with the shadow map, read back from the back buffer and saved as a PNG.
#include <cmath>
#include <filesystem>
#include <iostream>

#include <glm/gtc/matrix_transform.hpp>

#include "DeviceTestSupport.h"
#include "platform/gpu/FrameCapture.h"
#include "VorlixCommon/renderer/BasicRenderable.h"
#include "VorlixCommon/renderer/GLFrameDevice.h"
#include "VorlixCommon/renderer/RenderStateManager.h"
#include "VorlixCommon/renderer/SkyRenderable.h"

namespace {

using rendertest::show;

constexpr int kWidth = 320;
constexpr int kHeight = 200;
// Colours as the block vertices carry them: red in the low byte.
constexpr std::uint32_t kGroundColour = 0x5AA064;  // (100, 160, 90)
constexpr std::uint32_t kBlockColour = 0x283CDC;   // (220, 60, 40)

// The frame with its effects off, and with every effect on at the default levels: the
// post-processing must keep the scene recognisable and every pass shader must build.
struct EffectCase {
    const char* name;
    bool effects;
};

class FrameRenderTest : public rendertest::RendererFixture, public ::testing::WithParamInterface<EffectCase> {
protected:
    void SetUp() override
    {
        REND_REQUIRE_CONTEXT(m_context, kWidth, kHeight);
        m_renderer = std::make_unique<rend::GLRenderer>();
        ASSERT_TRUE(m_renderer->init(m_context.get(), kWidth, kHeight, false));
        m_device = m_renderer->getDevice();
        m_frameDevice = std::make_unique<rend::GLFrameDevice>(*m_renderer);
        m_manager = std::make_unique<rend::RenderStateManager>(m_renderer.get(), m_frameDevice.get());
        rend::FrameSettings& settings = m_manager->settings();
        settings.shadowResolution = 2;
        settings.shadowQuality = 1;
        if (!GetParam().effects) {
            settings.ssao = 0;
            settings.fxaa = settings.dof = settings.bloom = settings.godrays = false;
        }
        m_manager->init(kWidth, kHeight);

        m_blockShader = std::make_unique<ShaderResource>("$GAME_DATA/Shaders/glsl/basic_material.glsl");
        m_blockShader->addPermutation("mainVS", "mainDifAsgNor", {"CUSTOM_TILING", "GBUFFER"});
        m_blockShader->addPermutation("mainVS", "mainDifAsgNor", {"CUSTOM_TILING", "SHADOW_PASS"});
        m_device->finishShaderCompiles();
    }

    void TearDown() override
    {
        m_blocks.clear();
        m_ground.reset();
        m_sky.reset();
        m_blockShader.reset();
        m_manager.reset();
        m_frameDevice.reset();
        RendererFixture::TearDown();
    }

    void buildScene()
    {
        rend::RenderableProcessor& scene = m_manager->processor(0);
        m_ground = std::make_unique<rend::BasicRenderable>(&scene);
        m_ground->setupMaterial(0, m_blockShader.get());
        const float g = 40.0f;
        const auto up = rend::FaceCode::PositiveZ;
        const rend::BlockVertex quad[6] = {
            {-g, -g, 0, 4, up, 0, kGroundColour}, {g, -g, 0, 4, up, 0, kGroundColour}, {g, g, 0, 4, up, 0, kGroundColour},
            {g, g, 0, 4, up, 0, kGroundColour},   {-g, g, 0, 4, up, 0, kGroundColour}, {-g, -g, 0, 4, up, 0, kGroundColour},
        };
        m_ground->setVertices(quad, 6);
        m_ground->addToRenderer();

        // Unit blocks standing on the ground (the block mesh is half a unit across).
        for (const glm::vec3 at : {glm::vec3(0.0f, 0.0f, 0.5f), glm::vec3(-3.0f, 2.0f, 0.5f), glm::vec3(2.5f, 3.0f, 1.0f)}) {
            auto block = std::make_unique<rend::BasicRenderable>(&scene);
            block->setupMaterial(0, m_blockShader.get());
            block->buildBlockMesh(0, kBlockColour);
            Transform& transform = block->renderable().m_transforms[0];
            transform.setPosition(at);
            transform.setScale(glm::vec3(at.z * 4.0f));
            block->addToRenderer();
            m_blocks.push_back(std::move(block));
        }
        m_sky = std::make_unique<rend::SkyRenderable>();
        m_sky->addTo(scene);
    }

    // The pixel (column, row from the top) a world point lands on.
    glm::ivec2 pixelOf(const glm::vec3& world) const
    {
        const glm::vec4 clip = m_projection * m_view * glm::vec4(world, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return {static_cast<int>((ndc.x * 0.5f + 0.5f) * kWidth), static_cast<int>((0.5f - ndc.y * 0.5f) * kHeight)};
    }

    void renderFrame()
    {
        const glm::vec3 eye(7.0f, -7.0f, 4.5f);
        m_view = glm::lookAt(eye, glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
        m_projection = rend::reversedPerspective(60.0f, static_cast<float>(kWidth) / kHeight, 0.1f, 2000.0f);
        m_manager->setCameraPosition(eye);
        rend::ViewParams params;
        params.width = kWidth;
        params.height = kHeight;
        m_manager->renderFrame(m_view, m_projection, params, 0.016f);
        ASSERT_TRUE(m_device->getBackBuffer()->readBack(0, 0, m_pixels));
    }

    std::array<int, 4> pixelAt(glm::ivec2 at) const
    {
        const std::size_t i = (static_cast<std::size_t>(at.y) * kWidth + at.x) * 4;
        return {m_pixels[i], m_pixels[i + 1], m_pixels[i + 2], m_pixels[i + 3]};
    }

    static int brightness(const std::array<int, 4>& c) { return c[0] + c[1] + c[2]; }

    std::string savePicture() const
    {
        platform::gpu::Image image;
        image.width = kWidth;
        image.height = kHeight;
        image.rgba = m_pixels;
        const std::string path =
            (std::filesystem::current_path() / (std::string("frame_render_") + GetParam().name + ".png")).string();
        std::string error;
        EXPECT_TRUE(platform::gpu::savePng(image, path, &error)) << error;
        return path;
    }

    std::unique_ptr<rend::GLFrameDevice> m_frameDevice;
    std::unique_ptr<rend::RenderStateManager> m_manager;
    std::unique_ptr<ShaderResource> m_blockShader;
    std::unique_ptr<rend::BasicRenderable> m_ground;
    std::vector<std::unique_ptr<rend::BasicRenderable>> m_blocks;
    std::unique_ptr<rend::SkyRenderable> m_sky;
    glm::mat4 m_view{1.0f};
    glm::mat4 m_projection{1.0f};
    std::vector<std::uint8_t> m_pixels;
};

TEST_P(FrameRenderTest, GroundSkyAndBlocksAreLitAndShadowedByTheSun)
{
    buildScene();
    renderFrame();
    std::cout << "frame written to " << savePicture() << std::endl;
    EXPECT_EQ(m_log.count("does not build"), 0) << m_log.dump();

    // Sky above the horizon: the sky pass's blue, not the clear colour left behind.
    const auto sky = pixelAt({kWidth / 2, 3});
    EXPECT_GT(sky[2], sky[0] + 40) << show(sky);
    EXPECT_GT(sky[2], sky[1]) << show(sky);
    EXPECT_GT(std::abs(sky[0] - 145) + std::abs(sky[1] - 247), 40) << "clear colour left: " << show(sky);

    // The sunlight travels towards +y and down: the ground just beyond the first block is in its
    // shadow, ground towards the camera is not.
    const auto shadowed = pixelAt(pixelOf({0.1f, 1.0f, 0.0f}));
    const auto lit = pixelAt(pixelOf({3.0f, -3.0f, 0.0f}));
    EXPECT_GT(lit[1], lit[0]) << "ground is green: " << show(lit);
    EXPECT_LT(brightness(shadowed) * 10, brightness(lit) * 7) << show(shadowed) << " vs " << show(lit);
    EXPECT_GT(shadowed[1], shadowed[0]) << "shadowed ground keeps its colour: " << show(shadowed);

    // The first block's top face, facing the sun: bright red.
    const auto top = pixelAt(pixelOf({0.0f, 0.0f, 1.0f}));
    EXPECT_GT(top[0], 170) << show(top);
    EXPECT_GT(top[0], top[1] * 2) << show(top);
    EXPECT_GT(top[0], top[2] * 2) << show(top);
}

INSTANTIATE_TEST_SUITE_P(Effects, FrameRenderTest,
                         ::testing::Values(EffectCase{"Plain", false}, EffectCase{"AllEffects", true}),
                         [](const ::testing::TestParamInfo<EffectCase>& info) { return std::string(info.param.name); });

}  // namespace
