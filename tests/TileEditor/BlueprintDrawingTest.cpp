// Placed blueprints drawn through creation batches: each blueprint's block grid under its object
// id and its parts under shape ids of their own, all following the blueprint's transform slot.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <glm/gtc/quaternion.hpp>

#include "../ObjectModel/ShapeTestSupport.h"
#include "TileEditorCommon/BlueprintManager.h"
#include "TileEditorCommon/Placement.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/renderer/CreationBatches.h"
#include "VorlixCommon/renderer/TransformManager.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using tilebuilder::BlueprintManager;

// What the batches hold now: grids by owner, parts by shape id (with their owner).
struct Drawn {
    std::map<std::uint32_t, int> grids;
    std::map<std::uint32_t, std::uint32_t> shapes;
    std::map<std::uint32_t, CreationInstance> instances;
};

class RecordingBatches : public CreationBatches {
public:
    explicit RecordingBatches(Drawn& drawn) : m_drawn(drawn) {}
    void setVisible(bool) override {}
    void addShapeGridData(std::uint32_t body, bool, const std::shared_ptr<ShapeGridData>& grid) override
    {
        if (grid) m_drawn.grids[body] += 1;
    }
    void removeShapeGridData(std::uint32_t body) override { m_drawn.grids.erase(body); }
    void addGraphicsProxy(std::uint32_t id, std::uint32_t owner, const CreationInstance& instance) override
    {
        EXPECT_EQ(m_drawn.shapes.count(id), 0u) << "shape id " << id << " handed out twice";
        m_drawn.shapes[id] = owner;
        m_drawn.instances[id] = instance;
    }
    void removeShape(std::uint32_t id) override
    {
        EXPECT_EQ(m_drawn.shapes.erase(id), 1u) << "removed shape " << id << " was not drawn";
    }
    void setPoseWeight(std::uint32_t, std::uint32_t, float) override {}
    void setUvFrame(std::uint32_t, std::uint32_t) override {}
    void update() override {}

private:
    Drawn& m_drawn;
};

std::string creation(int parts)
{
    std::string childs = R"({"shapeId":"51000000-0000-4000-8000-000000000001","pos":{"x":0,"y":0,"z":0},"bounds":{"x":4,"y":4,"z":1}})";
    for (int i = 0; i < parts; ++i)
        childs += R"(,{"shapeId":"52000000-0000-4000-8000-000000000001","pos":{"x":)" + std::to_string(i) +
                  R"(,"y":0,"z":1},"color":"ff0000"})";
    return R"({"bodies":[{"childs":[)" + childs + "]}]}";
}

std::set<std::uint32_t> shapesOf(const Drawn& drawn, std::uint32_t owner)
{
    std::set<std::uint32_t> out;
    for (const auto& [id, o] : drawn.shapes)
        if (o == owner) out.insert(id);
    return out;
}

TEST(TileBlueprintDrawing, BlueprintsDrawTheirBlocksAndPartsUnderTheirOwnSlotAndLeaveNoShapeBehind)
{
    testsupport::RecordingConsole console;
    testsupport::TempFolder folder;
    ShapeManager shapes;
    ASSERT_TRUE(shapes.parseBlockList(shapetest::json(R"({"blockList":[{"uuid":"51000000-0000-4000-8000-000000000001","tiling":1}]})"), 0));
    ASSERT_TRUE(shapes.parsePartList(
        shapetest::json(R"({"partList":[{"uuid":"52000000-0000-4000-8000-000000000001","renderable":{},"box":{"x":1,"y":1,"z":1}}]})"), 0));
    for (const auto& [name, parts] : std::map<std::string, int>{{"two", 2}, {"bare", 0}, {"one", 1}})
        std::ofstream(folder / (name + ".blueprint")) << creation(parts);

    Drawn drawn;
    TransformManager* transforms = nullptr;
    BlueprintManager blueprints;
    blueprints.initialize(folder.path(), &shapes);
    blueprints.startDrawing([&](TransformManager* t) {
        transforms = t;
        return std::make_unique<RecordingBatches>(drawn);
    });
    ASSERT_TRUE(blueprints.isDrawing());
    ASSERT_NE(transforms, nullptr);

    const glm::quat turn = glm::angleAxis(1.5707964f, glm::vec3(0, 0, 1));
    ASSERT_TRUE(blueprints.addBlueprint(1, "two.blueprint", tilebuilder::makeTransform({10, 0, 0}, turn, glm::vec3(3))));
    ASSERT_TRUE(blueprints.addBlueprint(2, "bare.blueprint", tilebuilder::makeTransform({0, 20, 0}, {1, 0, 0, 0}, glm::vec3(1))));
    ASSERT_TRUE(blueprints.addBlueprint(3, "one.blueprint", tilebuilder::makeTransform({0, 0, 30}, {1, 0, 0, 0}, glm::vec3(1))));
    EXPECT_EQ(shapesOf(drawn, 1), (std::set<std::uint32_t>{0, 1}));
    EXPECT_TRUE(shapesOf(drawn, 2).empty());
    EXPECT_EQ(shapesOf(drawn, 3), (std::set<std::uint32_t>{2}));
    EXPECT_EQ(drawn.grids, (std::map<std::uint32_t, int>{{1, 1}, {2, 1}, {3, 1}}));
    // The second part's cell (1, 0, 1) in the creation's own frame, its centre a half block in.
    EXPECT_EQ(drawn.instances[1].position, glm::vec3(0.375f, 0.125f, 0.375f));
    EXPECT_EQ(drawn.instances[1].colour, 0xFF0000FFu);

    // The slot holds the origin placement, unscaled; a move rewrites it.
    std::uint32_t slot = 0;
    ASSERT_TRUE(transforms->findSlot(1, slot));
    EXPECT_NEAR(transforms->slotMatrix(slot)[3].x, 10.0f, 1e-5f);
    EXPECT_NEAR(glm::length(glm::vec3(transforms->slotMatrix(slot)[0])), 1.0f, 1e-5f);
    Transform moved = blueprints.getTransform(1);
    moved.setPosition(moved.m_position + glm::vec3(0, 5, 0));
    blueprints.setTransform(1, moved);
    EXPECT_NEAR(transforms->slotMatrix(slot)[3].y, 5.0f, 1e-5f);

    // A blueprint without parts owns no shape: removing it takes nothing of the next one.
    blueprints.remove(2);
    EXPECT_EQ(shapesOf(drawn, 3), (std::set<std::uint32_t>{2}));
    EXPECT_EQ(drawn.grids.count(2), 0u);
    EXPECT_FALSE(transforms->findSlot(2, slot));

    // Hidden, a blueprint leaves the batches; shown again it comes back under new shape ids.
    blueprints.toggleVisible(1);
    EXPECT_TRUE(shapesOf(drawn, 1).empty());
    EXPECT_EQ(drawn.grids.count(1), 0u);
    blueprints.setTransform(1, moved);
    EXPECT_FALSE(transforms->findSlot(1, slot)) << "a hidden blueprint moves without a slot";
    blueprints.toggleVisible(1);
    EXPECT_EQ(shapesOf(drawn, 1), (std::set<std::uint32_t>{3, 4}));
    EXPECT_EQ(drawn.grids.count(1), 1u);
    ASSERT_TRUE(transforms->findSlot(1, slot));
    EXPECT_NEAR(transforms->slotMatrix(slot)[3].y, 5.0f, 1e-5f);

    // A hidden blueprint is not drawn twice when the tile is cleared.
    blueprints.toggleVisible(3);
    blueprints.reset();
    EXPECT_TRUE(drawn.shapes.empty());
    EXPECT_TRUE(drawn.grids.empty());
    EXPECT_FALSE(console.contains("No transform")) << console.dump();
}

}  // namespace
