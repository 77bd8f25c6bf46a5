// The connect tool's drawing on the real device with the game data's marker mesh, textures and
// shaders: what each batch receives for a hand-made content (golden records and vertices), its
// registration with the scene processor, and a frame with a marker, a point and lines placed
// through a body's transform slot, read back by pixel (saved as connect_tool_draw.png beside the
// test for a look).
#include <cstring>
#include <filesystem>

#include "Renderer/BatchDrawSupport.h"
#include "VorlixCommon/Resources/MaterialManager.h"
#include "game/Tools/ConnectToolVisuals.h"

namespace {

using batchtest::Colour;
using batchtest::kBlack;

constexpr std::uint32_t kBody = 77;

ConnectMarker connectTestMarker(float scale, btVector3 at, std::uint32_t colour, std::uint16_t slot,
                                std::uint16_t layer)
{
    ConnectMarker marker;
    for (int row = 0; row < 3; ++row) {
        marker.matrix[row * 5] = scale;
        marker.matrix[row * 4 + 3] = float(at[row]);
    }
    marker.matrix[15] = 1.0f;
    marker.colour = colour;
    marker.slot = slot;
    marker.layer = layer;
    return marker;
}

ConnectBillboard connectTestBillboard(btVector3 at, std::int32_t layer, std::array<float, 4> colour, float size,
                                      std::uint32_t slot)
{
    ConnectBillboard b;
    b.position = at;
    b.layer = layer;
    for (int i = 0; i < 4; ++i) b.colour[i] = colour[i];
    b.size[0] = b.size[1] = size;
    b.slot = slot;
    return b;
}

ConnectLine connectTestLine(btVector3 from, std::uint32_t fromSlot, btVector3 to, std::uint32_t toSlot,
                            std::array<float, 4> colour)
{
    ConnectLine l;
    l.start = from;
    l.startSlot = fromSlot;
    l.end = to;
    l.endSlot = toSlot;
    for (int i = 0; i < 4; ++i) l.colour[i] = colour[i];
    return l;
}

class ConnectToolDraw : public batchtest::DrawFixture {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        if (!started()) return;
        m_data.copyGameData("Mesh");
        std::filesystem::create_directories(std::filesystem::path(g_cacheFolder) / "Mesh");
        m_data.copyGameData("Textures");
        // As the renderer's start-up registers them.
        m_resources->addShaderWithPermutations({{"mainVS"}, {"mainPS"}}, {},
                                               MaterialManager::engineShaderPath("instanced_object_simple"));
        m_resources->addShaderWithPermutations({{"mainVS"}, {"mainPS"}}, {}, MaterialManager::engineShaderPath("thick_line"));
        m_resources->addShaderWithPermutations({{"mainVS"}, {"mainPS"}}, {"TRANSFORM_BUFFER"},
                                               MaterialManager::engineShaderPath("billboard"));
        m_device->finishShaderCompiles();
        // The body is moved one unit down: everything drawn in its slot shows there.
        m_slot = m_transforms->addTransform(kBody, glm::translate(glm::mat4(1.0f), {0.0f, -1.0f, 0.0f}));
        m_drawing = std::make_unique<ConnectToolDrawing>();
        m_drawing->setUp(*m_resources, m_processor.get(), m_transforms->getBufferState());
        m_resources->finishTextureLoads();
        m_resources->update();
    }

    void TearDown() override
    {
        m_drawing.reset();
        DrawFixture::TearDown();
    }

    // A camera 100 units up the z axis looking down it: world x and y from -4 to 4 across the
    // frame, far enough that a line is a few pixels wide.
    void drawFar(const char* pngName = nullptr)
    {
        m_transforms->upload();
        m_processor->updateVisibility();
        m_device->bindBackBuffer();
        m_renderer->setViewport(0, 0, kSize, kSize);
        m_renderer->clear(0.0f, 0.0f, 0.0f);
        const glm::mat4 view = glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, -100.0f});
        const glm::mat4 projection =
            glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, 0.5f}) * glm::scale(glm::mat4(1.0f), {0.25f, 0.25f, 0.004f});
        m_processor->render(view, projection, 0x30, {});
        if (pngName != nullptr) EXPECT_TRUE(TextureUtil::saveTextureToFile(*m_device->getBackBuffer(), pngName));
        m_frame.clear();
        EXPECT_TRUE(m_device->getBackBuffer()->readBack(0, 0, m_frame));
    }

    // Body space: the body sits one unit below, so y + 1 here shows at y on screen.
    ConnectVisuals content() const
    {
        ConnectVisuals v;
        // A turned bearing's marker, twice the marker scale so it is large on screen, in the
        // engine's orange; layer 1 is the clockwise symbol.
        v.markers.push_back(connectTestMarker(2.0f, {-2.0f, 3.0f, 0.0f}, 0x007FFFFFu, std::uint16_t(m_slot), 1));
        v.points.push_back(connectTestBillboard({2.0f, 3.0f, 0.0f}, 0, {0.0f, 1.0f, 0.0f, 1.0f}, 1.0f, m_slot));
        v.labels.push_back(connectTestBillboard({2.0f, -1.0f, 0.0f}, 2, {1.0f, 1.0f, 1.0f, 1.0f}, 2.0f, m_slot));
        v.lines.push_back(connectTestLine({-3.0f, 1.0f, 0.0f}, m_slot, {3.0f, 1.0f, 0.0f}, m_slot, {0.0f, 0.5f, 1.0f, 1.0f}));
        // A drag line to the view point's slot (0 holds the identity here).
        v.lines.push_back(connectTestLine({0.0f, 1.0f, 0.0f}, m_slot, {0.0f, -3.0f, 0.0f}, 0, {1.0f, 0.0f, 1.0f, 1.0f}));
        return v;
    }

    std::uint32_t m_slot = 0;
    std::unique_ptr<ConnectToolDrawing> m_drawing;
};

TEST_F(ConnectToolDraw, TheBatchesReceiveTheRecordsLayersAndVertices)
{
    ASSERT_TRUE(m_drawing->isSetUp());
    ASSERT_NE(m_drawing->markers().renderable(), nullptr);
    const rend::SubMesh& markerMesh = m_drawing->markers().renderable()->m_lods.at(0).subMeshes.at(0);
    EXPECT_NE(markerMesh.vertexStream, nullptr) << "the marker mesh loads\n" << m_log.dump();
    EXPECT_NE(markerMesh.shaderDesc.shaderResource, nullptr);
    ASSERT_EQ(markerMesh.textures.size(), 1u);
    EXPECT_NE(markerMesh.textures[0], nullptr);
    ASSERT_EQ(markerMesh.constantBuffers.size(), 1u);
    EXPECT_EQ(markerMesh.constantBuffers[0], m_transforms->getBufferState());

    m_drawing->show(content());

    // The marker's 80 bytes: matrix rows, colour, slot, layer, 8 zero bytes.
    ASSERT_EQ(m_drawing->markers().count(), 1u);
    const float rows[16] = {2, 0, 0, -2, 0, 2, 0, 3, 0, 0, 2, 0, 0, 0, 0, 1};
    std::uint8_t expected[80] = {};
    std::memcpy(expected, rows, 64);
    const std::uint8_t tail[8] = {0xFF, 0xFF, 0x7F, 0x00, std::uint8_t(m_slot), 0x00, 0x01, 0x00};
    std::memcpy(expected + 64, tail, 8);
    EXPECT_EQ(std::memcmp(m_drawing->markers().record(0), expected, 80), 0);

    ASSERT_EQ(m_drawing->points().count(), 1u);
    const rend::Billboard& point = m_drawing->points().billboard(0);
    EXPECT_EQ((std::array<float, 3>{point.position[0], point.position[1], point.position[2]}),
              (std::array<float, 3>{2.0f, 3.0f, 0.0f}));
    EXPECT_EQ(point.index, 0);
    EXPECT_EQ(point.size[0], 1.0f);
    EXPECT_EQ(point.param, m_slot);
    ASSERT_EQ(m_drawing->labels().count(), 1u);
    EXPECT_EQ(m_drawing->labels().billboard(0).index, 2) << "the third file, j_03";
    EXPECT_EQ(m_drawing->labels().billboard(0).colour[3], 1.0f);

    // Six vertices a line: own end, other end (slot in w), colour.
    const std::vector<float>& vertices = m_drawing->lines().vertices();
    ASSERT_EQ(vertices.size(), 2u * 6u * 12u);
    const float first[12] = {-3, 1, 0, float(m_slot), 3, 1, 0, float(m_slot), 0, 0.5f, 1, 1};
    EXPECT_TRUE(std::equal(first, first + 12, vertices.begin()));
    const float dragSecond[12] = {0, -3, 0, 0, 0, 1, 0, float(m_slot), 1, 0, 1, 1};
    EXPECT_TRUE(std::equal(dragSecond, dragSecond + 12, vertices.begin() + 72 + 12));

    // Registered in their passes while there is content; a clear leaves every list.
    EXPECT_EQ(m_processor->list(4).size(), 1u);
    EXPECT_EQ(m_processor->list(5).size(), 3u);
    m_drawing->clear();
    EXPECT_TRUE(m_processor->list(4).empty());
    EXPECT_TRUE(m_processor->list(5).empty());
    EXPECT_EQ(m_drawing->markers().count(), 0u);
    EXPECT_EQ(m_drawing->lines().lineCount(), 0u);
}

TEST_F(ConnectToolDraw, AFrameShowsTheMarkerPointAndLinesWhereTheBodyIs)
{
    m_drawing->show(content());
    drawFar("connect_tool_draw.png");
    EXPECT_EQ(m_log.errorCount(), 0) << m_log.dump();
    expectProbes({
        {-2.0f, 2.0f, {255, 127, 0, 255}, "marker centre in the bearing's colour"},
        {-2.0f, 3.3f, kBlack, "above the marker (radius 1)"},
        {2.0f, 2.0f, {0, 255, 0, 255}, "point centre in its colour"},
        {2.0f, 2.75f, kBlack, "above the point (size 1)"},
        {-2.5f, 1.0f, kBlack, "where the line is in body space"},
        {-1.0f, -2.0f, kBlack, "beside the drag line"},
    });
    // The symbol and the lines are filtered from their textures' smaller levels: a tint, not an
    // exact colour.
    struct Tint {
        float x, y;
        bool (*holds)(const Colour&);
        const char* what;
    };
    const Tint tints[] = {
        {-2.58f, 2.0f, [](const Colour& c) { return c[2] > 100; }, "the clockwise symbol's ring whitens the orange"},
        {-2.5f, 0.0f, [](const Colour& c) { return c[0] < 20 && c[2] > 100 && c[1] > c[2] / 3; }, "line placed by the body's slot"},
        {2.5f, 0.0f, [](const Colour& c) { return c[0] < 20 && c[2] > 100; }, "line's far end"},
        {0.0f, -2.0f, [](const Colour& c) { return c[1] < 20 && c[0] > 100 && c[2] > 100; }, "drag line to the other slot"},
    };
    for (const Tint& tint : tints)
        EXPECT_TRUE(tint.holds(at(tint.x, tint.y))) << tint.what << ": " << rendertest::show(at(tint.x, tint.y));

    // Cleared: nothing is drawn.
    m_drawing->clear();
    drawFar();
    expectProbes({{-2.0f, 2.0f, kBlack, "cleared marker"}, {-2.5f, 0.0f, kBlack, "cleared line"}});
}

}  // namespace
