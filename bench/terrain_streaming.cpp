// Streams the client terrain under a camera moving at sprint speed (7 units a second, 60 frames a
// second) over a hilly world with a rock and a tree in every cell and grass on its ground, and
// prints the main thread's time per frame: applying the background loads' results (patch
// uploads, asset instances, clutter cells) and drawing the surface, the assets and the clutter
// through the renderable processor, to glFinish. For comparison: one raw instanced GL draw of
// the same surface vertices (every registered patch's triangles in one buffer, already on the
// device) with a shader that only places them. The background loads run on the task layer as in
// the game; the generator is procedural (cheap to sample), so the loads' own cost is not the
// question here. The first frame is shown on its own: the device builds the programs of what it
// first draws there (the driver's shader builds), which no later frame repeats; the table is of
// the frames after it, and the slowest of those are listed with what they did. The frames that
// applied a load's results are shown against the others.
//
//   bench_terrain_streaming [frames]      (default: 600 frames, ten seconds of walking)
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "VorlixCommon/Physics/PhysicsHeap.h"
#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/Terrain/Client/AssetRendering.h"
#include "VorlixCommon/Terrain/Client/Terrain3.h"
#include "VorlixCommon/Terrain/Client/Terrain3Clutter.h"
#include "VorlixCommon/Terrain/Client/Terrain3Surface.h"
#include "VorlixCommon/renderer/FrameTargets.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"

#include "platform/memory/HeapPolicy.h"

#include "HeadlessDevice.h"

namespace {

constexpr int kSize = 256;
constexpr float kSprint = 7.0f;
constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr std::uint32_t kPasses = 0x400 | 0x100 | 0x80;

const Uuid kRock = uuidFromString("4f0e6b3c-9a57-4c1e-8d2b-6a3f1e9c7b21");
const Uuid kTree = uuidFromString("b8d2c61a-3e4f-4a7b-9c05-1d6e8f2a4b93");

class HillWorld : public terrain::ITerrainGenerator {
public:
    static float height(float x, float y) { return 6.0f * std::sin(x / 97.0f) * std::cos(y / 71.0f) + 2.0f * std::sin((x + y) / 23.0f); }
    float getHeightAt(int x, int y, int) override { return height(float(x), float(y)); }
    terrain::PackedColor getColorAt(int, int, int) override { return 0xFF447A5Au; }
    void getMaterialAt(int x, int, int, std::uint32_t& first, std::uint32_t& second) override
    {
        first = (x / 64) % 2 == 0 ? 0x000000FFu : 0x00008080u;
        second = 0;
    }
    std::int8_t getClutterIdxAt(int x, int y) override { return ((x * 7 + y * 13) & 3) == 0 ? -1 : 0; }
    std::string getEffectMaterialAt(int, int) override { return "Grass"; }
    const std::vector<terrain::TerrainAssetInstance>& getAssetsForCell(int cx, int cy, int) override
    {
        m_assets.assign(2, {});
        m_assets[0].uuid = kRock;
        m_assets[0].pos = {20.0f, 30.0f, height(cx * 64 + 20.0f, cy * 64 + 30.0f)};
        m_assets[1].uuid = kTree;
        m_assets[1].pos = {44.0f, 12.0f, height(cx * 64 + 44.0f, cy * 64 + 12.0f)};
        return m_assets;
    }
    const std::vector<terrain::TerrainResourceInstance>& getResourcesForCell(int, int) override { return m_resources; }
    const std::vector<terrain::TerrainCreationInstance>& getCreationsForCell(int, int) override { return m_creations; }

private:
    std::vector<terrain::TerrainAssetInstance> m_assets;
    std::vector<terrain::TerrainResourceInstance> m_resources;
    std::vector<terrain::TerrainCreationInstance> m_creations;
};

const char* const kRawVertex = R"(#version 450 core
layout(location = 0) in vec4 inPosition;
layout(location = 0) uniform mat4 viewProjection;
void main() { gl_Position = viewProjection * vec4(inPosition.xyz, 1.0); }
)";
const char* const kRawFragment = R"(#version 450 core
layout(location = 0) out vec4 outColor;
void main() { outColor = vec4(0.3, 0.5, 0.2, 1.0); }
)";

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

}  // namespace

int main(int argc, char** argv)
{
    // As the game does at its start (see the heap policy): the driver's per-draw blocks are
    // then reused instead of faulting in afresh every frame.
    platform::memory::keepFreedMemory();
    usePhysicsHeap();
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 600;
    bench::HeadlessDevice headless(LogFlag::Error | LogFlag::Warning);
    const std::filesystem::path cache = std::filesystem::temp_directory_path() / "vorlix_bench_terrain" / "Cache";
    if (!headless.open(kSize, cache))
        return 1;
    std::filesystem::create_directories(cache / "Mesh");
    rend::GLRenderer& renderer = headless.renderer;
    rend::GLDevice* device = renderer.getDevice();
    ResourceManager resources(2);
    resources.setTaskManager(nullptr);
    MaterialManager::loadTerrainShaders(resources);
    rend::RenderableProcessor processor(&renderer, 0);

    terrain::Terrain3 terrain(&processor);
    terrain::ClutterTable clutterTable;
    terrain.init(true, true, true, clutterTable);
    terrain.clutter()->setFoliageSource([] { return 1; });
    auto generator = std::make_shared<HillWorld>();
    generator->setClutterTable(std::move(clutterTable));
    terrain.setSharedSource(generator);
    terrain.loadNow(0, 0);
    terrain::Terrain3::loadThrottleTimer() = 0.0f;

    const glm::mat4 projection = rend::reversedPerspective(60.0f, 1.0f, 0.1f, 3000.0f);
    std::vector<double> mainThread, applying;
    std::vector<std::uint32_t> loadsAt;
    std::vector<bool> appliedAt, loadingAt;
    glm::vec3 eye(0.0f, 0.0f, 0.0f);
    for (int frame = 0; frame < frames; ++frame) {
        eye.x += kSprint * kFrameSeconds;
        eye.y = 0.3f * eye.x;
        eye.z = HillWorld::height(eye.x, eye.y) + 1.7f;
        terrain.setCenter(static_cast<std::int32_t>(eye.x), static_cast<std::int32_t>(eye.y));
        terrain.update(kFrameSeconds);
        const glm::mat4 view = glm::lookAt(eye, eye + glm::vec3(1.0f, 0.3f, -0.05f), glm::vec3(0.0f, 0.0f, 1.0f));
        const auto start = bench::Clock::now();
        appliedAt.push_back(terrain.applyResults(kFrameSeconds));
        applying.push_back(bench::millisecondsSince(start));
        device->bindBackBuffer();
        renderer.setViewport(0, 0, kSize, kSize);
        renderer.clear(0.0f, 0.0f, 0.0f);
        bool loading = terrain.isLoading();
        processor.setCameraPosition(eye);
        processor.updateVisibility();
        processor.render(view, projection, kPasses, {"GBUFFER"});
        glFinish();
        // A load that ran during the frame took the processors beside the driver's.
        loadingAt.push_back(loading || terrain.isLoading());
        mainThread.push_back(bench::millisecondsSince(start));
        loadsAt.push_back(terrain.loadsStarted());
        // The loads run beside the frames, as they do in the game.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Every registered patch's triangles, placed, in one buffer: one draw of the same vertices.
    std::vector<float> vertices;
    std::vector<terrain::TerrainGpuVertex> patch;
    std::vector<std::uint16_t> corners;
    for (const auto& [record, p] : terrain.surface()->tileMap()) {
        p->m_tile->buildGpuVertices(patch);
        p->m_tile->buildGpuIndices(corners);
        for (std::uint16_t corner : corners) {
            const terrain::TerrainGpuVertex& v = patch[corner];
            vertices.insert(vertices.end(), {v.position[0] + record.x, v.position[1] + record.y, v.position[2], 1.0f});
        }
    }
    const GLuint raw = bench::linkProgram(kRawVertex, kRawFragment);
    GLuint buffer = 0, vertexArray = 0;
    glCreateBuffers(1, &buffer);
    glNamedBufferData(buffer, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
    glCreateVertexArrays(1, &vertexArray);
    glVertexArrayVertexBuffer(vertexArray, 0, buffer, 0, 16);
    glEnableVertexArrayAttrib(vertexArray, 0);
    glVertexArrayAttribFormat(vertexArray, 0, 4, GL_FLOAT, GL_FALSE, 0);
    glVertexArrayAttribBinding(vertexArray, 0, 0);
    const glm::mat4 view = glm::lookAt(eye, eye + glm::vec3(1.0f, 0.3f, -0.05f), glm::vec3(0.0f, 0.0f, 1.0f));
    const glm::mat4 viewProjection = projection * view;
    const double rawMs = bench::medianMilliseconds(5, 31, [&] {
        device->bindBackBuffer();
        renderer.setViewport(0, 0, kSize, kSize);
        renderer.clear(0.0f, 0.0f, 0.0f);
        glUseProgram(raw);
        glProgramUniformMatrix4fv(raw, 0, 1, GL_FALSE, &viewProjection[0][0]);
        glBindVertexArray(vertexArray);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDrawArraysInstanced(GL_TRIANGLES, 0, GLsizei(vertices.size() / 4), 1);
        glFinish();
    });
    glBindVertexArray(0);
    glUseProgram(0);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteBuffers(1, &buffer);
    glDeleteProgram(raw);

    std::size_t instances = 0;
    for (const auto& [key, cell] : terrain.clutter()->manager()->cells())
        for (const auto& [batchKey, batch] : cell.batches) instances += batch.renderable->m_uInstanceCount;
    std::printf("%d frames, %u loads, %zu patches, %zu asset instances, %zu clutter instances\n", frames,
                terrain.loadsStarted(), terrain.surface()->tileMap().size(), terrain.assets()->table()->instanceCount(),
                instances);
    std::printf("first frame (the device's shader builds): apply %.3f ms, apply + draw %.3f ms\n", applying[0],
                mainThread[0]);
    const std::vector<double> laterApplying(applying.begin() + 1, applying.end());
    const std::vector<double> later(mainThread.begin() + 1, mainThread.end());
    std::printf("%28s | %9s | %9s | %9s\n", "later frames, ms", "median", "95%", "most");
    if (!later.empty()) {
        std::printf("%28s | %9.3f | %9.3f | %9.3f\n", "apply results", percentile(laterApplying, 0.5),
                    percentile(laterApplying, 0.95), percentile(laterApplying, 1.0));
        std::printf("%28s | %9.3f | %9.3f | %9.3f\n", "apply + draw (to glFinish)", percentile(later, 0.5),
                    percentile(later, 0.95), percentile(later, 1.0));
    }
    std::printf("%28s | %9.3f | %9s | %9s\n", "raw draw of the surface", rawMs, "", "");
    if (!later.empty())
        std::printf("median frame / raw draw: %.2f\n", rawMs > 0 ? percentile(later, 0.5) / rawMs : 0.0);
    // The frames that applied a load's results against the others: the cost of loading cells on
    // the main thread is the difference, not the slowest frame, which the drawing alone can make.
    double mostLoadApply = 0, mostLoadFrame = 0, mostOtherFrame = 0;
    int loadFrames = 0;
    for (int frame = 1; frame < frames; ++frame) {
        if (appliedAt[frame]) {
            ++loadFrames;
            mostLoadApply = std::max(mostLoadApply, applying[frame]);
            mostLoadFrame = std::max(mostLoadFrame, mainThread[frame]);
        } else {
            mostOtherFrame = std::max(mostOtherFrame, mainThread[frame]);
        }
    }
    std::printf("%d later frames applied a load's results: their apply at most %.3f ms, the frame at most %.3f ms; "
                "the other frames at most %.3f ms\n",
                loadFrames, mostLoadApply, mostLoadFrame, mostOtherFrame);
    // The frames drawn while a load ran on the task layer against the others: on a machine with as
    // many processors as the driver has threads, the load takes its share of them.
    double mostLoadingFrame = 0, mostQuietFrame = 0;
    std::vector<double> quiet;
    int loadingFrames = 0;
    for (int frame = 1; frame < frames; ++frame) {
        if (loadingAt[frame]) {
            ++loadingFrames;
            mostLoadingFrame = std::max(mostLoadingFrame, mainThread[frame]);
        } else {
            mostQuietFrame = std::max(mostQuietFrame, mainThread[frame]);
            quiet.push_back(mainThread[frame]);
        }
    }
    std::printf("%d later frames were drawn while a load ran: at most %.3f ms; the other frames: median %.3f ms, "
                "at most %.3f ms\n",
                loadingFrames, mostLoadingFrame, percentile(quiet, 0.5), mostQuietFrame);
    // The slowest later frames, and whether a load's results were applied in them.
    std::vector<int> order;
    for (int frame = 1; frame < frames; ++frame) order.push_back(frame);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return mainThread[a] > mainThread[b]; });
    for (std::size_t i = 0; i < order.size() && i < 5; ++i) {
        const int frame = order[i];
        std::printf("slow frame %d: %.3f ms (apply %.3f ms%s%s), loads started by then: %u\n", frame, mainThread[frame],
                    applying[frame], appliedAt[frame] ? ", a load's results" : "", loadingAt[frame] ? ", a load running" : "",
                    loadsAt[frame]);
    }
    terrain.release();
    return 0;
}
