// Billboard batches on the real device with the data's billboard shader, seen by a camera turned
// away from the world axes: quads of their own colours and sizes facing the camera, tinted texels
// of a texture array's layers, and positions placed by custom transforms. The frame is saved as
// batch_billboard_draw.png beside the test for a look.
#include "BatchDrawSupport.h"
#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/Resources/TextureResource.h"
#include "VorlixCommon/renderer/BillboardBatch.h"

namespace {

using rend::Billboard;
using rend::BillboardBatch;
using batchtest::Colour;
using batchtest::kBlack;

constexpr std::uint32_t kPasses = 0x20;
constexpr int kLayerSize = 4;

// The camera looks along the world's +y turned 30 degrees about +z, with +z up, from 3 units
// back: quads spread in any world plane would be seen edge-on or narrowed, only camera-facing
// quads show their full size.
glm::mat4 cameraView()
{
    return glm::rotate(glm::mat4(1.0f), glm::radians(-90.0f), {1.0f, 0.0f, 0.0f}) *
        glm::rotate(glm::mat4(1.0f), glm::radians(30.0f), {0.0f, 0.0f, 1.0f}) *
        glm::translate(glm::mat4(1.0f), {0.0f, 3.0f, 0.0f});
}

// The world point seen at the screen point, the depth in front of the camera.
glm::vec3 worldAt(float screenX, float screenY, float depth = 2.0f)
{
    return glm::vec3(glm::inverse(cameraView()) * glm::vec4(screenX, screenY, -depth, 1.0f));
}

Billboard billboard(glm::vec3 position, std::array<float, 4> colour, float width, float height, std::int32_t index,
                    std::uint32_t param = 0)
{
    Billboard result;
    for (int i = 0; i < 3; ++i)
        result.position[i] = position[i];
    for (int i = 0; i < 4; ++i)
        result.colour[i] = colour[i];
    result.size[0] = width;
    result.size[1] = height;
    result.index = index;
    result.param = param;
    return result;
}

// Layer 0: blue left half, yellow right half. Layer 1: white top half, mid grey bottom half.
std::vector<std::uint8_t> layerTexels()
{
    std::vector<std::uint8_t> texels;
    for (int layer = 0; layer < 2; ++layer) {
        for (int y = 0; y < kLayerSize; ++y) {
            for (int x = 0; x < kLayerSize; ++x) {
                Colour texel;
                if (layer == 0)
                    texel = x < kLayerSize / 2 ? Colour{0, 0, 255, 255} : Colour{255, 255, 0, 255};
                else
                    texel = y < kLayerSize / 2 ? Colour{255, 255, 255, 255} : Colour{128, 128, 128, 255};
                texels.insert(texels.end(), texel.begin(), texel.end());
            }
        }
    }
    return texels;
}

class BatchBillboardDraw : public batchtest::DrawFixture {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        if (!started())
            return;
        // As the renderer's start-up registers it: with and without the transform buffer.
        m_resources->addShaderWithPermutations({{"mainVS"}, {"mainPS"}}, {"TRANSFORM_BUFFER"},
                                               MaterialManager::engineShaderPath("billboard"));
        m_device->finishShaderCompiles();
        const std::vector<std::uint8_t> texels = layerTexels();
        ASSERT_TRUE(m_layers.createArrayFromData(texels.data(), 2, kLayerSize, kLayerSize, rend::RGBA8, 1, false));
    }

    void TearDown() override
    {
        m_layers.release();
        DrawFixture::TearDown();
    }

    void renderFrame(const char* pngName = nullptr) { drawFrame(cameraView(), kPasses, pngName); }

    void init(BillboardBatch& batch, TextureResource* texture, rend::PipelineState* transformBuffer)
    {
        batch.m_pProcessor = m_processor.get();
        batch.init(texture, kPasses, transformBuffer);
        ASSERT_NE(batch.m_lods[0].subMeshes[0].shaderDesc.shaderResource, nullptr)
            << "the batch finds the registered billboard shader";
    }

    TextureResource m_layers;
};

TEST_F(BatchBillboardDraw, QuadsFaceTheCameraInTheirColoursSizesAndLayers)
{
    BillboardBatch batch;
    init(batch, &m_layers, nullptr);
    // Untextured red, 2 wide and 1 high, at the top left.
    batch.add(1, billboard(worldAt(-2.0f, 2.0f), {1.0f, 0.0f, 0.0f, 1.0f}, 2.0f, 1.0f, -1));
    // White over layer 0, 2 x 2, at the top right: the layer's own blue and yellow halves.
    batch.add(2, billboard(worldAt(2.0f, 2.0f), {1.0f, 1.0f, 1.0f, 1.0f}, 2.0f, 2.0f, 0));
    // Green over layer 1, 1 wide and 2 high, top centre: green above, half green below.
    batch.add(3, billboard(worldAt(0.0f, 2.0f), {0.0f, 1.0f, 0.0f, 1.0f}, 1.0f, 2.0f, 1));
    // Magenta over layer 0, 3 x 1, at the bottom left and further from the camera.
    batch.add(4, billboard(worldAt(-2.0f, -2.0f, 5.0f), {1.0f, 0.0f, 1.0f, 1.0f}, 3.0f, 1.0f, 0));
    batch.update();
    renderFrame("batch_billboard_draw.png");
    EXPECT_EQ(m_log.errorCount(), 0) << m_log.dump();

    expectProbes({
        {-2.0f, 2.0f, {255, 0, 0, 255}, "red centre"},
        {-2.9f, 2.0f, {255, 0, 0, 255}, "red left end (2 wide)"},
        {-1.1f, 2.0f, {255, 0, 0, 255}, "red right end"},
        {-2.0f, 2.4f, {255, 0, 0, 255}, "red top (1 high)"},
        {-2.0f, 2.7f, kBlack, "above red"},
        {-3.3f, 2.0f, kBlack, "left of red"},
        {1.5f, 2.0f, {0, 0, 255, 255}, "layer 0 left half"},
        {2.5f, 2.0f, {255, 255, 0, 255}, "layer 0 right half"},
        {2.5f, 2.9f, {255, 255, 0, 255}, "layer 0 top (2 high)"},
        {3.3f, 2.0f, kBlack, "right of the layer 0 quad"},
        {0.0f, 2.6f, {0, 255, 0, 255}, "green times white, top of layer 1"},
        {0.0f, 1.4f, {0, 128, 0, 255}, "green times grey, bottom of layer 1"},
        {0.0f, 0.8f, kBlack, "below green (2 high)"},
        {-0.8f, 2.0f, kBlack, "beside green (1 wide)"},
        {-3.0f, -2.0f, {0, 0, 255, 255}, "magenta times blue keeps the blue"},
        {-1.0f, -2.0f, {255, 0, 0, 255}, "magenta times yellow keeps the red"},
        {-2.0f, -2.7f, kBlack, "below magenta"},
    });

    // The next frame shows what was added since the last clear, nothing else.
    batch.clear();
    batch.add(5, billboard(worldAt(2.0f, -2.0f), {0.0f, 1.0f, 1.0f, 1.0f}, 1.0f, 1.0f, -1));
    batch.update();
    renderFrame();
    expectProbes({
        {2.0f, -2.0f, {0, 255, 255, 255}, "cyan"},
        {-2.0f, 2.0f, kBlack, "cleared red"},
        {2.0f, 2.0f, kBlack, "cleared layer 0 quad"},
    });
}

TEST_F(BatchBillboardDraw, TransformSlotsPlaceThePositions)
{
    // Slot a moves its markers to the bottom left; slot b to the right, turned so that its x axis
    // points up the screen: a marker one unit along its x lands one unit above the slot's origin.
    const std::uint32_t slotA = m_transforms->addTransform(100, glm::translate(glm::mat4(1.0f), worldAt(-2.0f, -2.0f)));
    const glm::mat4 screenUp = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), {0.0f, 0.0f, 1.0f});
    const glm::mat4 turned = glm::translate(glm::mat4(1.0f), worldAt(2.0f, -3.0f)) *
        glm::mat4(glm::inverse(glm::mat3(cameraView()))) * screenUp;
    const std::uint32_t slotB = m_transforms->addTransform(200, turned);
    ASSERT_NE(slotA, slotB);

    BillboardBatch batch;
    // No texture at all: untextured billboards must not need one.
    init(batch, nullptr, m_transforms->getBufferState());
    batch.add(1, billboard({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.0f, 1.0f}, 1.0f, 1.0f, -1, slotA));
    batch.add(2, billboard({1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 1.0f, 1.0f}, 2.0f, 1.0f, -1, slotB));
    batch.update();
    renderFrame("batch_billboard_slots.png");
    EXPECT_EQ(m_log.errorCount(), 0) << m_log.dump();
    expectProbes({
        {-2.0f, -2.0f, {255, 0, 255, 255}, "slot a"},
        {2.0f, -2.0f, {0, 255, 255, 255}, "slot b, turned"},
        {2.9f, -2.0f, {0, 255, 255, 255}, "slot b keeps its quad upright and 2 wide"},
        {2.0f, -2.7f, kBlack, "slot b's origin stays empty"},
        {0.0f, 0.0f, kBlack, "nothing at the origin"},
    });

    // Moving a slot moves its marker without touching the batch.
    m_transforms->setTransform(slotA, glm::translate(glm::mat4(1.0f), worldAt(-2.0f, 2.0f)));
    renderFrame();
    expectProbes({
        {-2.0f, 2.0f, {255, 0, 255, 255}, "slot a moved up"},
        {-2.0f, -2.0f, kBlack, "slot a's old place"},
        {2.0f, -2.0f, {0, 255, 255, 255}, "slot b unmoved"},
    });
}

}  // namespace
