// The processor's instance streaming on the real device: culled instances are left out and the
// others land where their matrices put them.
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

}  // namespace
