// The batch manager on the real device: shape instances of three colours placed through their
// body's custom transform, and a block grid meshed into the basic material's batch, read back
// from the frame (and saved as batch_draw.png beside the test for a look).
#include "BatchDrawSupport.h"
#include "VorlixCommon/World/ShapeGridData.h"
#include "VorlixCommon/renderer/BatchManager.h"
#include "VorlixCommon/renderer/BuiltInGeometry.h"
#include "VorlixCommon/renderer/MeshInstanceBatch.h"

namespace {

using rendertest::near;
using rendertest::show;

// An instanced shape: the record's matrix rows place the vertex relative to its body, whose
// custom transform the record's slot names; the record's colour bytes colour it.
const char* const kShapeShader = R"(#include "camera.glsl"
#include "transforms.glsl"

#ifdef VERTEX_STAGE
layout(location = 0) in vec4 inPosition;
layout(location = 11) in vec4 inWorldRow0;
layout(location = 12) in vec4 inWorldRow1;
layout(location = 13) in vec4 inWorldRow2;
layout(location = 14) in vec4 inWorldRow3;
layout(location = 15) in vec4 inCustom;
layout(location = 0) flat out vec4 vColour;

void mainVS()
{
    mat4 rows = mat4(inWorldRow0, inWorldRow1, inWorldRow2, inWorldRow3);
    vec4 local = vec4(inPosition.xyz, 1.0) * rows;
    uint colour = floatBitsToUint(inCustom.x);
    uint slot = floatBitsToUint(inCustom.y) & 0xffffu;
    vColour = vec4(colour & 0xffu, (colour >> 8) & 0xffu, (colour >> 16) & 0xffu, colour >> 24) / 255.0;
    gl_Position = projection * (view * (transforms[slot] * local));
}
#endif

#ifdef PIXEL_STAGE
layout(location = 0) flat in vec4 vColour;
layout(location = 0) out vec4 outColor;

void mainPS()
{
    outColor = vec4(vColour.rgb, 1.0);
}
#endif
)";

constexpr std::uint32_t kShapeBody = 100;
constexpr std::uint32_t kGridBody = 200;
const Uuid kCube = uuidFromString("00000000-0000-0000-0000-00000000c0be");

class BatchDraw : public batchtest::DrawFixture {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        if (!started())
            return;
        m_data.writeShader("batch_shape.glsl", kShapeShader);
        m_shapeShader = std::make_unique<ShaderResource>("$GAME_DATA/Shaders/glsl/batch_shape.glsl");
        m_shapeShader->addPermutation("mainVS", "mainPS", {});
        m_blockShader = std::make_unique<ShaderResource>("$GAME_DATA/Shaders/glsl/basic_material.glsl");
        m_blockShader->addPermutation("mainVS", "mainDifAsgNor", {"CUSTOM_TILING", "TRANSFORM_BUFFER"});
        m_device->finishShaderCompiles();
        m_cube = rend::createCubeVertexBuffer(2.0f, 2.0f, 2.0f);
    }

    void TearDown() override
    {
        m_processor.reset();
        rend::PipelineState::destroy(m_cube);
        m_blockShader.reset();
        m_shapeShader.reset();
        DrawFixture::TearDown();
    }

    void setUpManager(rend::BatchManager& manager)
    {
        manager.m_pProcessor = m_processor.get();
        manager.m_pTransformManager = m_transforms.get();
        manager.m_renderableSource = [this](const Uuid&, rend::ShapeRenderableData& out) {
            out.renderable = std::make_shared<rend::Renderable>(true, 1, 1);
            rend::SubMesh& subMesh = out.renderable->m_lods[0].subMeshes[0];
            subMesh.shaderDesc = {"mainVS", "mainPS", {}, m_shapeShader.get()};
            subMesh.vertexStream = m_cube;
            out.passMask = 0x20;
            return true;
        };
        manager.createBonesBuffer();
        manager.setupGridBatches(m_processor.get(), m_transforms->getBufferState(), m_blockShader.get(),
                                 rend::defaultGridBlockTable());
    }

    // World x and y from -4 to 4 across the frame, depth from z.
    void renderFrame(rend::BatchManager& manager, const char* pngName = nullptr)
    {
        manager.update();
        drawFrame(glm::mat4(1.0f), 0xA0, pngName);
    }

    std::unique_ptr<ShaderResource> m_shapeShader;
    std::unique_ptr<ShaderResource> m_blockShader;
    rend::PipelineState* m_cube = nullptr;
};

TEST_F(BatchDraw, InstancesAndBlockGridLandInTheirColoursAtTheirPlaces)
{
    rend::BatchManager manager;
    setUpManager(manager);
    const std::uint32_t shapeSlot =
        m_transforms->addTransform(kShapeBody, glm::translate(glm::mat4(1.0f), {0.0f, 0.5f, 0.0f}));
    m_transforms->addTransform(kGridBody, glm::translate(glm::mat4(1.0f), {-2.0f, -3.0f, 0.0f}));

    const std::uint32_t colours[3] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF};
    for (std::uint32_t i = 0; i < 3; ++i) {
        rend::ShapeRenderDesc desc;
        desc.shape = kCube;
        desc.position = {-2.0f + 2.0f * static_cast<float>(i), 1.5f, 0.0f};
        desc.colour = colours[i];
        manager.addShape(i + 1, desc, static_cast<std::uint16_t>(shapeSlot));
    }

    // A yellow floor of 8 x 4 blocks and one magenta block beside it, in grid units of 0.25.
    auto grid = std::make_shared<ShapeGridData>();
    grid->addBlock(kCube, {0, 0, 0}, {16, 4, 1}, 0);
    const std::int32_t chunk = grid->findChunk({0, 0, 0});
    ASSERT_GE(chunk, 0);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 4; ++y)
            grid->setCell(chunk, x, y, 0, 1u << 24 | 0x00FFFF);
    grid->setCell(chunk, 12, 0, 0, 1u << 24 | 0xFF00FF);
    manager.addShapeGridData(kGridBody, true, grid);

    renderFrame(manager, "batch_draw.png");
    EXPECT_TRUE(near(at(-2.0f, 2.0f), {255, 0, 0, 255})) << show(at(-2.0f, 2.0f)) << "\n" << m_log.dump();
    EXPECT_TRUE(near(at(0.0f, 2.0f), {0, 255, 0, 255})) << show(at(0.0f, 2.0f));
    EXPECT_TRUE(near(at(2.0f, 2.0f), {0, 0, 255, 255})) << show(at(2.0f, 2.0f));
    EXPECT_TRUE(near(at(-1.0f, -2.5f), {255, 255, 0, 255})) << show(at(-1.0f, -2.5f));
    EXPECT_TRUE(near(at(1.1f, -2.9f), {255, 0, 255, 255})) << show(at(1.1f, -2.9f));
    EXPECT_TRUE(near(at(0.6f, -2.5f), {0, 0, 0, 255})) << "between the floor and the magenta block";
    EXPECT_TRUE(near(at(-3.5f, 3.5f), {0, 0, 0, 255}));
    EXPECT_TRUE(near(at(-1.0f, 2.0f), {0, 0, 0, 255})) << "between two instances";

    // Moving the body moves its instances without touching them.
    m_transforms->setTransform(shapeSlot, glm::translate(glm::mat4(1.0f), {0.0f, -1.5f, 0.0f}));
    renderFrame(manager);
    EXPECT_TRUE(near(at(-2.0f, 0.0f), {255, 0, 0, 255})) << show(at(-2.0f, 0.0f));
    EXPECT_TRUE(near(at(-2.0f, 2.0f), {0, 0, 0, 255})) << show(at(-2.0f, 2.0f));

    // Hidden instances and grids leave the frame.
    manager.setInstancesVisible(1, 1, false);
    manager.setShapeGridVisible(kGridBody, false);
    renderFrame(manager);
    EXPECT_TRUE(near(at(-2.0f, 0.0f), {0, 0, 0, 255})) << show(at(-2.0f, 0.0f));
    EXPECT_TRUE(near(at(0.0f, 0.0f), {0, 255, 0, 255})) << show(at(0.0f, 0.0f));
    EXPECT_TRUE(near(at(-1.0f, -2.5f), {0, 0, 0, 255})) << show(at(-1.0f, -2.5f));
}

// Every body of a full table has a matrix of its own: the last body slot, beyond the 1,024 matrices
// a uniform block holds, places its instance as the body stands.
TEST_F(BatchDraw, ABodyInTheLastSlotIsDrawnByItsOwnMatrix)
{
    rend::BatchManager manager;
    setUpManager(manager);
    for (std::uint32_t id = 0; id < 1023; ++id)
        m_transforms->addTransform(1000 + id, glm::translate(glm::mat4(1.0f), {-3.0f, -3.0f, 0.0f}));
    const std::uint32_t slot =
        m_transforms->addTransform(kShapeBody, glm::translate(glm::mat4(1.0f), {2.0f, 2.0f, 0.0f}));
    ASSERT_EQ(slot, TransformManager::kFirstFreeSlot + 1023);
    rend::ShapeRenderDesc desc;
    desc.shape = kCube;
    desc.colour = 0xFF0000FF;
    manager.addShape(1, desc, static_cast<std::uint16_t>(slot));
    renderFrame(manager);
    EXPECT_TRUE(near(at(2.0f, 2.0f), {255, 0, 0, 255})) << show(at(2.0f, 2.0f)) << "\n" << m_log.dump();
    EXPECT_TRUE(near(at(-3.0f, -3.0f), {0, 0, 0, 255})) << show(at(-3.0f, -3.0f));
}

}  // namespace
