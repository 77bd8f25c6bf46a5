// Updates and draws N live particles per frame through the particle engine (ageing, motion, a
// colour and a scale affector, billboard culling, the blended draw list with its sort, then the
// engine's render call: the instance buffer filled from the lists and the instanced draws of the
// particle shader), and, for comparison, one raw instanced GL draw of the same quads from a
// buffer that is already on the device, with a shader that only places them and colours them
// with their frame of the atlas. The raw draw does the fragment work every particle's draw needs
// as the engine's does: the same quads on screen, one texel of the same atlas a pixel, and the
// pass's blend, depth and stencil tests (it prints a note saying so). Both are measured to glFinish on the same headless device: the median of 31 frames after 5
// warm-up frames. The update alone is printed too, and the pixels each way covered, so a way that
// drew nothing shows.
//
// Every emitter instance holds twice its quota in the pool (one half read, one written each
// frame), so the 65,536-slot pool shows at most 32,768 live particles: asking for more prints
// how many are live and measures those.
//
//   bench_particles [particles]      (default: 4,096 and 32,768 particles, the pool's most)
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <json/json.h>

#include <glm/gtc/matrix_transform.hpp>

#include "VorlixCommon/Effects/InstancedParticleEngine.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/Resources/TextureResource.h"
#include "VorlixCommon/renderer/GLRenderer.h"
#include "VorlixCommon/renderer/GLTexture.h"
#include "VorlixCommon/renderer/PassStates.h"
#include "VorlixCommon/renderer/TextureArrayAtlasPacker.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "platform/gpu/GpuContext.h"
#include "platform/memory/HeapPolicy.h"

#include "HeadlessDevice.h"

namespace {

constexpr int kWarmUp = 5;
constexpr int kFrames = 31;
constexpr int kSize = 256;
constexpr std::uint32_t kPass = 0x40000;

template <typename Frame>
double medianMilliseconds(Frame frame)
{
    return bench::medianMilliseconds(kWarmUp, kFrames, frame);
}

ParticleSystemDesc benchSystem(InstancedParticleEngine& engine)
{
    // 4096 particles per emitter: a full quota that lives long enough to stay full, in front of
    // the camera at the origin looking down -z.
    const char* text = R"({"system": {"emitters": [{"visual_particle_quota": 4096, "emission_rate": 100000,
        "time_to_live": 1000, "emission_mode": "loop", "type": "sphere", "sphere_radius": 20,
        "velocity_min": 0.1, "velocity_max": 1, "angle": 180, "scene_blend": "addative",
        "default_particle_width": 0.5, "default_particle_height": 0.5,
        "diffuse": "Textures/soft_disc.tga",
        "affector": [{"name": "Color", "control_point": [{"time": 0, "color": {"r": 1, "g": 1, "b": 1, "a": 1}},
                                                         {"time": 1, "color": {"r": 1, "g": 1, "b": 1, "a": 0}}]},
                     {"name": "Scale", "control_point": [{"time": 0, "scale": 1}, {"time": 1, "scale": 2}]}]}]}})";
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    reader->parse(text, text + std::char_traits<char>::length(text), &root, &errors);
    ParticleSystemDesc system;
    parseSystem(system, "$GAME_DATA/Particles/", root, {nullptr, &engine});
    return system;
}

const char* const kRawVertex = R"(#version 450 core
layout(location = 0) in vec4 inPositionSize;
layout(location = 1) in vec4 inColour;
layout(location = 2) in vec4 inFrame;
layout(location = 0) uniform mat4 viewProjection;
layout(location = 0) flat out vec4 vColour;
layout(location = 1) out vec2 vTexCoord;
void main()
{
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
    vColour = inColour;
    vTexCoord = inFrame.xy + corner * inFrame.zw;
    gl_Position = viewProjection * vec4(inPositionSize.xyz + vec3((corner - 0.5) * inPositionSize.w, 0.0), 1.0);
}
)";

const char* const kRawFragment = R"(#version 450 core
layout(location = 0) flat in vec4 vColour;
layout(location = 1) in vec2 vTexCoord;
layout(location = 1) uniform float layer;
layout(binding = 0) uniform sampler2DArray atlas;
layout(location = 0) out vec4 outColor;
void main()
{
    vec4 colour = vColour * texture(atlas, vec3(vTexCoord, layer));
    outColor = vec4(colour.rgb * colour.a, 0.0);
}
)";

std::size_t coveredPixels(rend::GLRenderer& renderer)
{
    std::vector<std::uint8_t> texels;
    renderer.getDevice()->getBackBuffer()->readBack(0, 0, texels);
    std::size_t covered = 0;
    for (std::size_t i = 0; i + 3 < texels.size(); i += 4)
        covered += texels[i] + texels[i + 1] + texels[i + 2] > 0 ? 1 : 0;
    return covered;
}

}  // namespace

int main(int argc, char** argv)
{
    // As the game does at its start (see the heap policy): the driver's per-draw blocks are
    // then reused instead of faulting in afresh every frame.
    platform::memory::keepFreedMemory();
    std::vector<std::uint32_t> sizes{4096, 32768};
    if (argc > 1)
        sizes = {static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10))};
    bench::HeadlessDevice headless(LogFlag::Error | LogFlag::Warning);
    if (!headless.open(kSize, std::filesystem::temp_directory_path() / "vorlix_bench_particles" / "Cache"))
        return 1;
    rend::GLRenderer& renderer = headless.renderer;
    rend::GLDevice* device = renderer.getDevice();
    ResourceManager resources(2);
    resources.setTaskManager(nullptr);
    resources.addShaderWithPermutations({{"mainVS"}, {"mainPS"}}, {"PARTICLES_SHADOWS"},
                                        MaterialManager::engineShaderPath("particles"));
    device->finishShaderCompiles();
    rend::RenderableProcessor processor(&renderer, 0);
    const GLuint raw = bench::linkProgram(kRawVertex, kRawFragment);
    if (raw == 0) {
        std::fprintf(stderr, "the raw shader did not link\n");
        return 1;
    }
    const glm::mat4 projection = glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, 0.5f}) *
        glm::scale(glm::mat4(1.0f), {1.0f / 24.0f, 1.0f / 24.0f, 0.005f});
    const auto beginFrame = [&] {
        device->bindBackBuffer();
        renderer.setViewport(0, 0, kSize, kSize);
        renderer.clear(0.0f, 0.0f, 0.0f);
    };

    std::printf("The raw draw samples the particles' atlas and runs under the pass's blend, depth and stencil "
                "states, as every particle's draw must.\n");
    std::printf("%10s | %14s | %18s | %16s | %9s | %9s | %6s\n", "particles", "update ms", "engine update+draw",
                "raw GL draw ms", "engine px", "raw px", "ratio");
    for (std::uint32_t size : sizes) {
        // Emitters of 4096: 8 of them take the whole pool.
        auto engine = std::make_unique<InstancedParticleEngine>();
        const ParticleSystemDesc desc = benchSystem(*engine);
        engine->prepareResources();
        engine->attachRenderer(&processor, kPass);
        engine->setCamera(glm::mat4(1.0f));
        const std::uint32_t emitters = std::clamp<std::uint32_t>(size / 4096, 1, kParticlePoolSize / 8192);
        std::vector<std::unique_ptr<ParticleSystemInstance>> systems;
        for (std::uint32_t i = 0; i < emitters; ++i) {
            systems.push_back(std::make_unique<ParticleSystemInstance>());
            systems.back()->position = glm::vec3(0.0f, 0.0f, -60.0f);
            engine->startParticleSystem(*systems.back(), desc);
        }
        engine->update(0.05f, glm::vec3(0.0f));
        engine->update(0.05f, glm::vec3(0.0f));
        const std::uint32_t live = engine->liveParticles();
        if (live < size)
            std::fprintf(stderr, "%u of %u particles live in %u emitter instances\n", live, size, engine->usedInstances());

        const double updateMs = medianMilliseconds([&] { engine->update(0.016f, glm::vec3(0.0f)); });
        const double engineMs = medianMilliseconds([&] {
            engine->update(0.016f, glm::vec3(0.0f));
            beginFrame();
            processor.render(glm::mat4(1.0f), projection, kPass, {});
            glFinish();
        });
        const std::size_t enginePixels = coveredPixels(renderer);

        // The same quads as 16-byte position/size, colour and atlas frame records, uploaded once.
        std::vector<float> records;
        for (const auto& system : systems)
            for (const Particle* p : engine->particlesOf(*system)) {
                records.insert(records.end(), {p->position[0], p->position[1], p->position[2], p->scale[0]});
                records.insert(records.end(), {1.0f, 1.0f, 1.0f, 1.0f});
                records.insert(records.end(), {p->uvOffset[0], p->uvOffset[1], p->uvSize[0], p->uvSize[1]});
            }
        const TextureResource* atlasTexture = engine->atlas().m_pTexture;
        const GLuint atlas = atlasTexture != nullptr && atlasTexture->getCurrentTexture() != nullptr
                                 ? atlasTexture->getCurrentTexture()->m_uShaderResourceView
                                 : 0;
        const float layer = desc.emitters.empty() ? 0.0f : desc.emitters[0].render.textureLayer;
        GLuint buffer = 0, vertexArray = 0;
        glCreateBuffers(1, &buffer);
        glNamedBufferData(buffer, GLsizeiptr(records.size() * sizeof(float)), records.data(), GL_STATIC_DRAW);
        glCreateVertexArrays(1, &vertexArray);
        glVertexArrayVertexBuffer(vertexArray, 0, buffer, 0, 48);
        for (GLuint a = 0; a < 3; ++a) {
            glEnableVertexArrayAttrib(vertexArray, a);
            glVertexArrayAttribFormat(vertexArray, a, 4, GL_FLOAT, GL_FALSE, a * 16);
            glVertexArrayAttribBinding(vertexArray, a, 0);
        }
        glVertexArrayBindingDivisor(vertexArray, 0, 1);
        const GLsizei quads = GLsizei(records.size() / 12);
        const glm::mat4 viewProjection = projection;
        const double rawMs = medianMilliseconds([&] {
            beginFrame();
            glUseProgram(raw);
            glProgramUniformMatrix4fv(raw, 0, 1, GL_FALSE, &viewProjection[0][0]);
            glProgramUniform1f(raw, 1, layer);
            glBindTextureUnit(0, atlas);
            glBindVertexArray(vertexArray);
            rend::applyPassStates(*device, kPass);
            glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, quads);
            glFinish();
        });
        const std::size_t rawPixels = coveredPixels(renderer);
        glBindVertexArray(0);
        glUseProgram(0);
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteBuffers(1, &buffer);
        std::printf("%10u | %14.3f | %18.3f | %16.3f | %9zu | %9zu | %6.1f\n", live, updateMs, engineMs, rawMs,
                    enginePixels, rawPixels, rawMs > 0 ? engineMs / rawMs : 0.0);
    }
    glDeleteProgram(raw);
    return 0;
}
