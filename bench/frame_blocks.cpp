// Draws N instanced blocks per frame through the renderable processor (level-of-detail choice,
// frustum culling and per-frame streaming of every instance's matrix) and, for comparison, as
// one plain instanced draw of the same cube vertices with the same matrices kept in a static
// instance buffer, on the same headless device. Frame time is measured to glFinish: the median
// of 15 frames after 3 warm-up frames. The pixel columns count what each way covered (the clear
// colour is grey, the blocks are not), so a way that drew nothing shows.
//
//   bench_frame_blocks [blocks]      (default: 1,000 and 100,000 blocks)
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/renderer/BuiltInGeometry.h"
#include "VorlixCommon/renderer/GLRenderer.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "platform/gpu/GpuContext.h"

#include "HeadlessDevice.h"

namespace {

constexpr int kWarmUp = 3;
constexpr int kFrames = 15;
constexpr int kSize = 256;

template <typename Draw>
double medianFrameMilliseconds(rend::GLRenderer& renderer, Draw draw)
{
    return bench::medianFrameMilliseconds(renderer, kSize, kWarmUp, kFrames, draw);
}

// Pixels of the back buffer that are not the clear colour: both ways must draw the same image.
std::size_t coveredPixels(rend::GLRenderer& renderer)
{
    std::vector<std::uint8_t> texels;
    renderer.getDevice()->getBackBuffer()->readBack(0, 0, texels);
    std::size_t covered = 0;
    for (std::size_t i = 0; i + 3 < texels.size(); i += 4)
        covered += texels[i] != texels[i + 2] ? 1 : 0;
    return covered;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::uint32_t> counts = {1000, 100000};
    if (argc > 1)
        counts = {static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10))};

    // Errors (a shader that does not build, say) reach the terminal.
    bench::HeadlessDevice headless(LogFlag::Error | LogFlag::Warning);
    if (!headless.open(kSize, std::filesystem::temp_directory_path() / "vorlix_bench_frame_blocks"))
        return 1;
    rend::GLRenderer& renderer = headless.renderer;
    rend::GLDevice* device = renderer.getDevice();
    ShaderResource shader("$GAME_DATA/Shaders/glsl/instanced_block.glsl");
    shader.addPermutation("mainVS", "mainPS", {});
    device->finishShaderCompiles();
    const glm::mat4 projection = glm::perspectiveRH_ZO(glm::radians(60.0f), 1.0f, 2000.0f, 0.1f);

    std::printf("%10s %18s %18s %8s %18s %18s\n", "blocks", "processor (ms)", "plain draw (ms)", "ratio",
                "processor (px)", "plain draw (px)");
    for (std::uint32_t count : counts) {
        const auto side = static_cast<std::uint32_t>(std::ceil(std::sqrt(static_cast<double>(count))));
        // The whole square of blocks in view, seen at an angle from above one corner.
        const float half = 0.125f * static_cast<float>(side);
        const glm::vec3 centre(half, half, 0.0f);
        const glm::mat4 view =
            glm::lookAtRH(centre + half * glm::vec3(-1.2f, -1.2f, 1.4f), centre, glm::vec3(0, 0, 1));
        rend::PipelineState* cube = rend::createCubeVertexBuffer(0.125f, 0.125f, 0.125f);

        rend::Renderable blocks(true, 1, 1);
        blocks.m_uFlags |= rend::RENDERABLE_INSTANCE_MATRIX | rend::RENDERABLE_FRUSTUM_CULLING;
        rend::SubMesh& subMesh = blocks.m_lods[0].subMeshes[0];
        subMesh.shaderDesc = {"mainVS", "mainPS", {}, &shader};
        subMesh.vertexStream = cube;
        const float bounds[6] = {-0.125f, -0.125f, -0.125f, 0.125f, 0.125f, 0.125f};
        std::copy(bounds, bounds + 6, subMesh.bounds);
        blocks.m_uInstanceCount = count;
        blocks.m_transforms.resize(count);
        std::vector<glm::mat4> rows(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const glm::vec3 position(0.25f * static_cast<float>(i % side), 0.25f * static_cast<float>(i / side), 0.125f);
            blocks.m_transforms[i].setPosition(position);
            rows[i] = glm::transpose(glm::translate(glm::mat4(1.0f), position));
        }

        rend::RenderableProcessor processor(&renderer, 0);
        processor.addRenderable(&blocks, 0x80);
        processor.updateVisibility();
        const double processorMs = medianFrameMilliseconds(renderer, [&] { processor.render(view, projection, 0x80, {}); });
        const std::size_t processorPixels = coveredPixels(renderer);
        processor.removeRenderable(&blocks, 0xFFFFFFFF);

        // The same draw with the matrices uploaded once: what the GPU alone costs.
        rend::PipelineState* instances = rend::PipelineState::create();
        instances->m_buffer = std::make_unique<rend::GLBuffer>();
        const auto bytes = static_cast<std::uint32_t>(count * sizeof(glm::mat4));
        device->createBuffer(rows.data(), *instances->m_buffer, {bytes, 64, rend::resource::BufferUsage_Immutable});
        instances->m_uSize = bytes;
        instances->m_uStride = 64;
        instances->m_uBinding = rend::BIND_VERTEX_BUFFER;
        rend::Renderable plain(true, 1, 1);
        plain.m_uFlags |= rend::RENDERABLE_INSTANCE_MATRIX;
        rend::SubMesh& plainMesh = plain.m_lods[0].subMeshes[0];
        plainMesh.shaderDesc = subMesh.shaderDesc;
        plainMesh.vertexStream = cube;
        const double plainMs = medianFrameMilliseconds(renderer, [&] {
            renderer.setViewMatrix(view);
            renderer.setProjectionMatrix(projection);
            instances->bind(1);
            renderer.drawInstanced(&plain, &plainMesh, count, {}, false);
        });
        const std::size_t plainPixels = coveredPixels(renderer);
        std::printf("%10u %18.3f %18.3f %8.2f %18zu %18zu\n", count, processorMs, plainMs, processorMs / plainMs,
                    processorPixels, plainPixels);
        rend::PipelineState::destroy(instances);
        rend::PipelineState::destroy(cube);
    }
    return 0;
}
