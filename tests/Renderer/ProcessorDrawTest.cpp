// The processor's instance streaming on the real device: culled instances are left out and the
// others land where their matrices put them, and a stream drawn both plain and instanced shows
// both ways whichever comes first.
#include "DeviceTestSupport.h"
#include "VorlixCommon/renderer/BuiltInGeometry.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"

namespace {

using rendertest::RendererFixture;

TEST_F(RendererFixture, ProcessorStreamsInstanceMatricesToTheDevice)
{
    ShaderResource shader("$GAME_DATA/Shaders/glsl/instanced_block.glsl");
    shader.addPermutation("mainVS", "mainPS", {});
    m_device->finishShaderCompiles();

    rend::PipelineState* cube = rend::createCubeVertexBuffer(0.2f, 0.2f, 0.2f);
    rend::Renderable blocks(true, 1, 1);
    blocks.m_uFlags |= rend::RENDERABLE_INSTANCE_MATRIX | rend::RENDERABLE_FRUSTUM_CULLING;
    rend::SubMesh& subMesh = blocks.m_lods[0].subMeshes[0];
    subMesh.shaderDesc = {"mainVS", "mainPS", {}, &shader};
    subMesh.vertexStream = cube;
    const float bounds[6] = {-0.2f, -0.2f, -0.2f, 0.2f, 0.2f, 0.2f};
    std::copy(bounds, bounds + 6, subMesh.bounds);
    blocks.m_uInstanceCount = 3;
    blocks.m_transforms.resize(3);
    blocks.m_transforms[0].setPosition({-0.5f, 0.0f, 0.5f});
    blocks.m_transforms[1].setPosition({0.5f, 0.0f, 0.5f});
    blocks.m_transforms[2].setPosition({5.0f, 0.0f, 0.5f});

    rend::RenderableProcessor processor(m_renderer.get(), 0);
    processor.addRenderable(&blocks, 0x20);
    processor.updateVisibility();
    m_device->bindBackBuffer();
    m_renderer->setViewport(0, 0, kSize, kSize);
    m_renderer->clear(0.0f, 0.0f, 0.0f);
    processor.render(glm::mat4(1.0f), glm::mat4(1.0f), 0x20, {});

    const auto left = texel(*m_device->getBackBuffer(), kSize / 4, kSize / 2);
    const auto right = texel(*m_device->getBackBuffer(), 3 * kSize / 4, kSize / 2);
    const auto middle = texel(*m_device->getBackBuffer(), kSize / 2, kSize / 2);
    EXPECT_GT(left[0], 40) << rendertest::show(left) << "\n" << m_log.dump();
    EXPECT_GT(right[0], 40) << rendertest::show(right);
    EXPECT_EQ(middle[0], 0) << rendertest::show(middle);
    processor.removeRenderable(&blocks, 0xFFFFFFFF);
    rend::PipelineState::destroy(cube);
}

// A part's mesh is one vertex stream drawn instanced by the world's batches and plain as the build
// ghost. Whichever way draws first, the other must still land where it is placed: the plain draw
// (the ghost look, green) at the left, the instanced one (orange, placed by its instance matrix)
// at the right.
TEST_F(RendererFixture, OneStreamDrawsPlainAndInstancedInEitherOrder)
{
    ShaderResource instancedShader("$GAME_DATA/Shaders/glsl/instanced_block.glsl");
    instancedShader.addPermutation("mainVS", "mainPS", {});
    ShaderResource plainShader("$GAME_DATA/Shaders/glsl/visualization.glsl");
    plainShader.addPermutation("visualizationVS", "goodShapeVisualizationPS", {"NORMALS"});
    m_device->finishShaderCompiles();
    const float bounds[6] = {-0.2f, -0.2f, -0.2f, 0.2f, 0.2f, 0.2f};

    for (const bool plainFirst : {true, false}) {
        SCOPED_TRACE(plainFirst ? "plain first" : "instanced first");
        m_log.clear();
        rend::PipelineState* cube = rend::createCubeVertexBuffer(0.2f, 0.2f, 0.2f);
        rend::Renderable plain(false, 1, 1);
        rend::SubMesh& ghost = plain.m_lods[0].subMeshes[0];
        ghost.shaderDesc = {"visualizationVS", "goodShapeVisualizationPS", {"NORMALS"}, &plainShader};
        ghost.vertexStream = cube;
        std::copy(bounds, bounds + 6, ghost.bounds);
        plain.m_transforms.resize(1);
        plain.m_transforms[0].setPosition({-0.5f, 0.0f, 0.5f});

        rend::Renderable instanced(true, 1, 1);
        instanced.m_uFlags |= rend::RENDERABLE_INSTANCE_MATRIX;
        rend::SubMesh& built = instanced.m_lods[0].subMeshes[0];
        built.shaderDesc = {"mainVS", "mainPS", {}, &instancedShader};
        built.vertexStream = cube;
        std::copy(bounds, bounds + 6, built.bounds);
        instanced.m_uInstanceCount = 1;
        instanced.m_transforms.resize(1);
        instanced.m_transforms[0].setPosition({0.5f, 0.0f, 0.5f});

        rend::RenderableProcessor processor(m_renderer.get(), 0);
        auto frame = [&] {
            processor.updateVisibility();
            m_device->bindBackBuffer();
            m_renderer->setViewport(0, 0, kSize, kSize);
            m_renderer->clear(0.0f, 0.0f, 0.0f);
            processor.render(glm::mat4(1.0f), glm::mat4(1.0f), 0x20, {});
        };
        // The first way draws alone for a frame, then both draw.
        processor.addRenderable(plainFirst ? &plain : &instanced, 0x20);
        frame();
        processor.addRenderable(plainFirst ? &instanced : &plain, 0x20);
        frame();

        const auto left = texel(*m_device->getBackBuffer(), kSize / 4, kSize / 2);
        const auto right = texel(*m_device->getBackBuffer(), 3 * kSize / 4, kSize / 2);
        EXPECT_TRUE(left[1] > 40 && left[1] > left[0] + 20) << "plain: " << rendertest::show(left) << "\n"
                                                           << m_log.dump();
        EXPECT_TRUE(right[0] > 40 && right[0] > right[1] + 20) << "instanced: " << rendertest::show(right);
        EXPECT_EQ(m_log.count("does not feed"), 0) << m_log.dump();
        // Each way keeps the layout it was given: later frames make no more.
        frame();
        EXPECT_EQ(cube->m_otherLayouts.size(), 1u);
        processor.removeRenderable(&plain, 0xFFFFFFFF);
        processor.removeRenderable(&instanced, 0xFFFFFFFF);
        rend::PipelineState::destroy(cube);
    }
}

// A draw whose layout leaves an input of its vertex stage unfed reads a constant there (a matrix
// of constant rows collapses the mesh to a point): it is reported once and not made.
TEST_F(RendererFixture, ADrawWhoseLayoutLeavesItsShaderUnfedIsReportedNotMade)
{
    ShaderResource instancedShader("$GAME_DATA/Shaders/glsl/instanced_block.glsl");
    instancedShader.addPermutation("mainVS", "mainPS", {});
    m_device->finishShaderCompiles();
    rend::PipelineState* cube = rend::createCubeVertexBuffer(2.0f, 2.0f, 0.2f);
    // Plain, so nothing feeds the instance matrix the shader reads.
    rend::Renderable renderable(false, 1, 1);
    rend::SubMesh& subMesh = renderable.m_lods[0].subMeshes[0];
    subMesh.shaderDesc = {"mainVS", "mainPS", {}, &instancedShader};
    subMesh.vertexStream = cube;
    renderable.m_transforms.resize(1);
    m_device->bindBackBuffer();
    m_renderer->setViewport(0, 0, kSize, kSize);
    m_renderer->clear(0.0f, 0.0f, 0.0f);
    m_renderer->setViewMatrix(glm::mat4(1.0f));
    m_renderer->setProjectionMatrix(glm::mat4(1.0f));
    m_renderer->drawInstanced(&renderable, &subMesh, 1, {}, false);
    m_renderer->drawInstanced(&renderable, &subMesh, 1, {}, false);
    EXPECT_EQ(m_log.count("Input layout does not feed 'inWorldRow0' of"), 1) << m_log.dump();
    EXPECT_EQ(m_log.count("does not feed"), 4) << "one line an unfed input, for the first draw only";
    EXPECT_EQ(m_device->getVertexBuffer(0), 0u) << "the stream was bound for a draw";
    rend::PipelineState::destroy(cube);
}

}  // namespace
