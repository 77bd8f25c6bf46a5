#pragma once
// Shared by the drawn batch tests: a started renderer on a 64 x 64 headless frame with a resource
// manager, a transform table with its GPU buffer and a scene processor; draws the processor's
// passes under an orthographic camera and reads the frame back by screen point.
#include <epoxy/gl.h>

#include <filesystem>

#include <glm/gtc/matrix_transform.hpp>
#include <json/json.h>

#include "DeviceTestSupport.h"
#include "VorlixCommon/Effects/InstancedParticleEngine.h"
#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "VorlixCommon/renderer/TextureUtil.h"
#include "VorlixCommon/renderer/TransformManager.h"

namespace batchtest {

using Colour = std::array<int, 4>;
constexpr Colour kBlack = {0, 0, 0, 255};

class DrawFixture : public ::testing::Test {
protected:
    static constexpr int kSize = 64;

    // Derived fixtures call this first and stop when it skipped or failed.
    void SetUp() override
    {
        REND_REQUIRE_CONTEXT(m_context, kSize, kSize);
        m_renderer = std::make_unique<rend::GLRenderer>();
        ASSERT_TRUE(m_renderer->init(m_context.get(), kSize, kSize, false));
        m_device = m_renderer->getDevice();
        m_resources = std::make_unique<ResourceManager>(2);
        m_transforms = std::make_unique<TransformManager>();
        m_processor = std::make_unique<rend::RenderableProcessor>(m_renderer.get(), 0);
    }

    // Derived fixtures release their GL objects first.
    void TearDown() override
    {
        m_processor.reset();
        m_transforms.reset();
        m_resources.reset();
        m_renderer.reset();
        m_context.reset();
    }

    bool started() const { return m_device != nullptr && !HasFatalFailure() && !IsSkipped(); }

    // Uploads the transforms and draws the mask's passes over a black frame: view x and y from -4
    // to 4 across it, depth from the view z. Saves the frame under the name when one is given.
    void drawFrame(const glm::mat4& view, std::uint32_t passMask, const char* pngName = nullptr)
    {
        m_transforms->upload();
        m_processor->updateVisibility();
        m_device->bindBackBuffer();
        m_renderer->setViewport(0, 0, kSize, kSize);
        m_renderer->clear(0.0f, 0.0f, 0.0f);
        const glm::mat4 projection =
            glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, 0.5f}) * glm::scale(glm::mat4(1.0f), {0.25f, 0.25f, 0.05f});
        m_processor->render(view, projection, passMask, {});
        if (pngName != nullptr)
            EXPECT_TRUE(TextureUtil::saveTextureToFile(*m_device->getBackBuffer(), pngName));
        m_frame.clear();
        EXPECT_TRUE(m_device->getBackBuffer()->readBack(0, 0, m_frame));
    }

    // The texel of the last frame at a view point.
    Colour at(float x, float y) const
    {
        const int column = static_cast<int>((x + 4.0f) * kSize / 8.0f);
        const int row = static_cast<int>((4.0f - y) * kSize / 8.0f);
        const std::size_t offset = (static_cast<std::size_t>(row) * kSize + column) * 4;
        return {m_frame.at(offset), m_frame.at(offset + 1), m_frame.at(offset + 2), m_frame.at(offset + 3)};
    }

    struct Probe {
        float x, y;
        Colour colour;
        const char* what;
    };
    void expectProbes(const std::vector<Probe>& probes) const
    {
        for (const Probe& probe : probes)
            EXPECT_TRUE(rendertest::near(at(probe.x, probe.y), probe.colour, 3))
                << probe.what << " at (" << probe.x << ", " << probe.y << "): " << rendertest::show(at(probe.x, probe.y))
                << "\n"
                << m_log.dump();
    }

    testsupport::RecordingConsole m_log;
    rendertest::ShaderDataFolder m_data;
    std::unique_ptr<platform::gpu::GpuContext> m_context;
    std::unique_ptr<rend::GLRenderer> m_renderer;
    rend::GLDevice* m_device = nullptr;
    std::unique_ptr<ResourceManager> m_resources;
    std::unique_ptr<TransformManager> m_transforms;
    std::unique_ptr<rend::RenderableProcessor> m_processor;
    std::vector<std::uint8_t> m_frame;
};

// The folder a test's particle definitions name their files in as "Test/...": made on the way.
inline std::filesystem::path particleTestFolder(const rendertest::ShaderDataFolder& data)
{
    const std::filesystem::path folder =
        std::filesystem::path(data.shaderPath("x")).parent_path().parent_path().parent_path() / "Particles" / "Test";
    std::filesystem::create_directories(folder);
    return folder;
}

// A particle engine with systems defined from emitter texts, one definition each, and the
// systems started from them. The owner makes the engine and attaches it to its renderer.
class ParticleSystemsSupport {
protected:
    // Parses the emitters as one system definition each and prepares the engine's resources.
    void defineSystems(const std::vector<std::string>& emitters)
    {
        for (const std::string& text : emitters) {
            Json::Value root;
            Json::CharReaderBuilder builder;
            std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
            const std::string json = R"({"system": {"emitters": [)" + text + "]}}";
            std::string errors;
            ASSERT_TRUE(reader->parse(json.data(), json.data() + json.size(), &root, &errors)) << errors;
            m_descs.push_back(std::make_unique<ParticleSystemDesc>());
            parseSystem(*m_descs.back(), "$GAME_DATA/Particles/", root, {nullptr, m_engine.get()});
        }
        m_engine->prepareResources();
    }

    // Starts definition i at the position.
    ParticleSystemInstance& startSystem(std::size_t i, const glm::vec3& position)
    {
        m_systems.push_back(std::make_unique<ParticleSystemInstance>());
        m_systems.back()->position = position;
        m_engine->startParticleSystem(*m_systems.back(), *m_descs[i]);
        return *m_systems.back();
    }

    // Before the renderer goes.
    void releaseSystems()
    {
        m_engine.reset();
        m_systems.clear();
    }

    std::unique_ptr<InstancedParticleEngine> m_engine;
    std::vector<std::unique_ptr<ParticleSystemDesc>> m_descs;
    std::vector<std::unique_ptr<ParticleSystemInstance>> m_systems;
};

// The same with the particle shader built and the game's particle data copied in.
class ParticleDrawFixture : public DrawFixture {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        if (!started())
            return;
        m_resources->addShaderWithPermutations({{"mainVS"}, {"mainPS"}}, {"PARTICLES_SHADOWS"},
                                               MaterialManager::engineShaderPath("particles"));
        m_device->finishShaderCompiles();
        m_data.copyGameData("Particles");
    }
};

}  // namespace batchtest
