// The editor's line objects in a whole frame on the GL device: a selected tree's box, the grid
// and the box system's box at the pixels their places project to, gone again once deselected
// and removed. The frame is saved as a PNG.
#include <filesystem>
#include <iostream>

#include <glm/gtc/matrix_transform.hpp>

#include "EditorFixture.h"
#include "Renderer/RenderTestSupport.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/renderer/GLFrameDevice.h"
#include "VorlixCommon/renderer/GLRenderer.h"
#include "VorlixCommon/renderer/RenderStateManager.h"
#include "platform/gpu/FrameCapture.h"

namespace {

using namespace ordwright;

constexpr int kWidth = 320;
constexpr int kHeight = 200;
const glm::quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);
const glm::vec3 kEye(-6.0f, -16.0f, 9.0f);

using Colour = std::array<int, 3>;

class LineObjectsDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        REND_REQUIRE_CONTEXT(m_context, kWidth, kHeight);
        m_renderer = std::make_unique<rend::GLRenderer>();
        ASSERT_TRUE(m_renderer->init(m_context.get(), kWidth, kHeight, false));
        m_frameDevice = std::make_unique<rend::GLFrameDevice>(*m_renderer);
        m_manager = std::make_unique<rend::RenderStateManager>(m_renderer.get(), m_frameDevice.get());
        rend::FrameSettings& settings = m_manager->settings();
        settings.shadowResolution = settings.shadowQuality = settings.ssao = 0;
        settings.fxaa = settings.dof = settings.bloom = settings.godrays = false;
        m_manager->init(kWidth, kHeight);
        m_resources = std::make_unique<ResourceManager>(2);
        m_doc = std::make_unique<editortest::Document>();
        m_doc->newTile(2);
        m_doc->camera->setPosition(kEye);
        m_view = glm::lookAt(kEye, glm::vec3(4.0f, 4.0f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
        m_projection = rend::reversedPerspective(60.0f, float(kWidth) / kHeight, 0.1f, 2000.0f);
    }

    void TearDown() override
    {
        m_doc.reset();
        if (m_resources)
            m_resources->cleanup();
        m_resources.reset();
        m_manager.reset();
        m_frameDevice.reset();
        m_renderer.reset();
        m_context.reset();
    }

    void render()
    {
        m_doc->entities().update(false);
        m_manager->setCameraPosition(kEye);
        rend::ViewParams params;
        params.width = kWidth;
        params.height = kHeight;
        params.clearColour = glm::vec3(0.1f);
        m_manager->renderFrame(m_view, m_projection, params, 0.016f);
        ASSERT_TRUE(m_renderer->getDevice()->getBackBuffer()->readBack(0, 0, m_pixels));
    }

    glm::ivec2 pixelOf(const glm::vec3& world) const
    {
        const glm::vec4 clip = m_projection * m_view * glm::vec4(world, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return {int((ndc.x * 0.5f + 0.5f) * kWidth), int((0.5f - ndc.y * 0.5f) * kHeight)};
    }

    Colour pixelAt(int x, int y) const
    {
        const std::size_t i = (std::size_t(y) * kWidth + std::size_t(x)) * 4;
        return {m_pixels[i], m_pixels[i + 1], m_pixels[i + 2]};
    }

    // Whether a pixel within two of the point's passes the test: a line is one pixel wide.
    template <typename Test>
    bool near(const glm::vec3& world, Test test) const
    {
        const glm::ivec2 at = pixelOf(world);
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const int x = at.x + dx, y = at.y + dy;
                if (x >= 0 && y >= 0 && x < kWidth && y < kHeight && test(pixelAt(x, y)))
                    return true;
            }
        }
        return false;
    }

    void save(const std::string& name) const
    {
        platform::gpu::Image image;
        image.width = kWidth;
        image.height = kHeight;
        image.rgba = m_pixels;
        // The window shows no alpha: blended lines leave theirs in the image.
        for (std::size_t i = 3; i < image.rgba.size(); i += 4)
            image.rgba[i] = 255;
        const std::string path = (std::filesystem::current_path() / ("line_objects_" + name + ".png")).string();
        std::string error;
        EXPECT_TRUE(platform::gpu::savePng(image, path, &error)) << error;
        std::cout << "frame written to " << path << std::endl;
    }

    testsupport::RecordingConsole m_log;
    rendertest::ShaderDataFolder m_data;
    std::unique_ptr<platform::gpu::GpuContext> m_context;
    std::unique_ptr<rend::GLRenderer> m_renderer;
    std::unique_ptr<rend::GLFrameDevice> m_frameDevice;
    std::unique_ptr<rend::RenderStateManager> m_manager;
    std::unique_ptr<ResourceManager> m_resources;
    std::unique_ptr<editortest::Document> m_doc;
    glm::mat4 m_view{1.0f}, m_projection{1.0f};
    std::vector<std::uint8_t> m_pixels;
};

const auto kYellow = [](const Colour& c) { return c[0] > 180 && c[1] > 130 && c[2] < 90; };
const auto kBlue = [](const Colour& c) { return c[2] > 180 && c[0] < 110 && c[1] > 80 && c[1] < 200; };
// Grid lines are blended over what lies behind them: never full white.
const auto kWhite = [](const Colour& c) { return c[0] > 120 && c[1] > 120 && c[2] > 120 && c[0] < 235; };
const auto kBackground = [](const Colour& c) { return c[0] < 60 && c[1] < 60 && c[2] < 60; };

TEST_F(LineObjectsDraw, TheSelectionTheGridAndTheBoxSystemsBoxAtTheirPixels)
{
    TerrainEntities& e = m_doc->entities();
    // The tree's bounds scaled by 0.25: x and y 5.5 to 10.5, z 0 to 5.
    const int tree = e.addAsset("Tree", {8.0f, 8.0f, 0.0f}, kIdentity, 0.25f, {});
    ASSERT_NE(tree, 0);
    e.select(tree, false);
    e.placeGrid(makeTransform(glm::vec3(0.0f), kIdentity, glm::vec3(1.0f)));
    render();
    save("shown");
    EXPECT_EQ(m_log.count("does not build"), 0) << m_log.dump();

    // The box's vertical edge nearest the eye, and its top edge along x.
    EXPECT_TRUE(near({5.5f, 5.5f, 2.5f}, kYellow)) << "selection box edge";
    EXPECT_TRUE(near({8.0f, 5.5f, 5.0f}, kYellow)) << "selection box top";
    // The box system's box, 4 units across at the origin: an edge of its top face.
    EXPECT_TRUE(near({0.0f, -2.0f, 2.0f}, kBlue)) << "box system's box";
    const glm::ivec2 inFace = pixelOf({1.2f, -2.0f, 1.0f});
    EXPECT_TRUE(kBackground(pixelAt(inFace.x, inFace.y))) << "the box is drawn as its outline";
    // Grid lines lie every 4 units (spacing 16 blocks) just above the grid's plane; the block
    // lines between are not drawn.
    for (const glm::vec3 line : {glm::vec3(-4.0f, -6.0f, 0.025f), glm::vec3(4.0f, -8.0f, 0.025f), glm::vec3(-9.0f, 0.0f, 0.025f)})
        EXPECT_TRUE(near(line, kWhite)) << "grid line at " << line.x << ", " << line.y;
    EXPECT_TRUE(kBackground(pixelAt(pixelOf({-6.0f, -6.0f, 0.0f}).x, pixelOf({-6.0f, -6.0f, 0.0f}).y)))
        << "between grid lines";

    e.select(0, false);
    e.select(e.gridId(), false);
    e.deleteSelection();
    render();
    save("hidden");
    EXPECT_FALSE(near({5.5f, 5.5f, 2.5f}, kYellow)) << "no box once deselected";
    EXPECT_FALSE(near({-4.0f, -6.0f, 0.025f}, kWhite)) << "no grid once removed";
    EXPECT_TRUE(near({0.0f, -2.0f, 2.0f}, kBlue)) << "the box system's box stays";
}

}  // namespace
