// The build preview's ghost of a part on the real device: the part's own mesh drawn in the ghost
// look and turned with the placement, so an asymmetric part shows which way it will face (saved
// as ghost_draw_<case>.png beside the test for a look).
#include <filesystem>
#include <fstream>

#include "Renderer/BatchDrawSupport.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/renderer/Visualization.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPart = "66666666-6666-4666-8666-666666666666";

// A bar eight cells long and two wide (part meshes are modelled in cells of 0.25), running from
// the part's origin along +x: anything that ignores the mesh, its scale or its turn draws
// somewhere else. Both windings, so culling keeps it.
const char* const kBarObj = "v 0 0 0\nv 8 0 0\nv 8 2 0\nv 0 2 0\nvn 0 0 1\n"
                            "f 1//1 2//1 3//1\nf 1//1 3//1 4//1\nf 1//1 3//1 2//1\nf 1//1 4//1 3//1\n";

bool greenish(const batchtest::Colour& c) { return c[1] > 40 && c[1] > c[0] + 20 && c[1] > c[2] + 20; }

struct GhostCase {
    const char* name;
    float turnDegrees;
    // Where the bar lies after the turn, and where it would lie without it.
    glm::vec2 onBar;
    glm::vec2 offBar;
};

void PrintTo(const GhostCase& c, std::ostream* os) { *os << c.name; }

class GhostDraw : public batchtest::DrawFixture, public ::testing::WithParamInterface<GhostCase> {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        if (!started())
            return;
        const fs::path data = fs::path(m_data.shaderPath("x")).parent_path().parent_path().parent_path();
        fs::create_directories(data / "Mesh");
        std::ofstream(data / "Mesh" / "bar.obj", std::ios::binary | std::ios::trunc) << kBarObj;
        fs::create_directories(fs::path(g_cacheFolder) / "Mesh");
        m_shapes = std::make_unique<ShapeManager>(data.string());
        Json::Value root;
        std::string errors;
        ASSERT_TRUE(parseJsonText(std::string(R"({"partList":[{"uuid":")") + kPart +
                                      R"(","renderable":{"lodList":[{"mesh":"$GAME_DATA/Mesh/bar.obj",
                                      "subMeshList":[{"material":"Dif"}]}]},"box":{"x":8,"y":2,"z":1}}]})",
                                  root, errors))
            << errors;
        ASSERT_TRUE(m_shapes->parsePartList(root, ShapeSource_GameData)) << m_shapes->getLastError();
        m_preview = std::make_unique<Visualization>();
        m_preview->init(m_processor.get(), {});
    }

    void TearDown() override
    {
        if (m_preview)
            m_preview->destroy();
        m_preview.reset();
        m_shapes.reset();
        DrawFixture::TearDown();
    }

    std::unique_ptr<ShapeManager> m_shapes;
    std::unique_ptr<Visualization> m_preview;
};

TEST_P(GhostDraw, APartsGhostIsItsOwnMeshTurnedAsItWillBeBuilt)
{
    if (!started())
        return;
    const GhostCase& c = GetParam();
    ShapePreview& preview = m_preview->m_shapePreview;
    preview.m_uActive = 1;
    const glm::mat4 placement = glm::rotate(glm::mat4(1.0f), glm::radians(c.turnDegrees), {0.0f, 0.0f, 1.0f});
    preview.setShape(uuidFromString(kPart), {8, 2, 1}, placement, 0);
    m_preview->updateBatches();
    ASSERT_EQ(preview.m_ghost.m_uVisible, 1);
    const std::string png = std::string("ghost_draw_") + c.name + ".png";
    drawFrame(glm::mat4(1.0f), visualization::kShapePasses, png.c_str());

    EXPECT_TRUE(greenish(at(c.onBar.x, c.onBar.y))) << "on the bar: " << rendertest::show(at(c.onBar.x, c.onBar.y))
                                                    << "\n" << m_log.dump();
    EXPECT_TRUE(rendertest::near(at(c.offBar.x, c.offBar.y), batchtest::kBlack, 3))
        << "where the unturned bar lies: " << rendertest::show(at(c.offBar.x, c.offBar.y));
    // Off the mesh, inside the part's cell box (two units by half a unit around the origin).
    EXPECT_TRUE(rendertest::near(at(-0.2f, -0.2f), batchtest::kBlack, 3))
        << "the cell box: " << rendertest::show(at(-0.2f, -0.2f));
}

INSTANTIATE_TEST_SUITE_P(Table, GhostDraw,
                         ::testing::Values(GhostCase{"Unturned", 0.0f, {1.6f, 0.2f}, {0.2f, 1.6f}},
                                           GhostCase{"QuarterTurn", 90.0f, {-0.2f, 1.6f}, {1.6f, 0.2f}}),
                         [](const ::testing::TestParamInfo<GhostCase>& info) { return std::string(info.param.name); });

}  // namespace
