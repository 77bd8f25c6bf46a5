// Writes the save that part_rows_under_xvfb.sh opens in the game program: every part of the shape
// database in rows in front of a magenta wall ahead of the spawn point, held by the wall's body,
// upright and facing the spawn point, with gaps between them, so that each part's picture is one
// patch of the view. The joints stand on the wall's face. Next to the save it writes the
// layout: a line "block <uuid>" for each block, in the database's order, "harvestable <uuid>"
// for each harvestable (an item, not built) and "part <row> <column> <uuid>" for each part, rows
// counted from the ground. Runs only
// when asked, with the file to write in VORLIX_PART_ROW_SAVE_PATH:
//   tests_app --gtest_also_run_disabled_tests --gtest_filter=DISABLED_PartRowSave.*
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Joints/PistonJoint.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"
#include "VorlixCommon/ObjectModel/Joints/SpringJoint.h"
#include "support/SaveWriterSession.h"

namespace {

const Uuid kRowBlock = uuidFromString("aeaaff12-d43b-42c1-8bc3-d6a370248a39");
constexpr std::uint32_t kMagenta = 0xFFFF00FFu;
// In cells: ten parts to a row, five cells apart; a row five cells over the one below.
constexpr int kColumns = 10;
constexpr int kColumnPitch = 5;
constexpr int kRowPitch = 5;

class DISABLED_PartRowSave : public testsupport::SaveWriterSession {};

TEST_F(DISABLED_PartRowSave, Writes)
{
    ASSERT_NO_FATAL_FAILURE(openSave("VORLIX_PART_ROW_SAVE_PATH"));
    GameObjectManager* registry = &objectManager();
    ShapeManager& shapes = shapeManager();

    // Harvestables grow in the world, they are not built.
    const std::vector<Uuid>& harvestables = shapes.getHarvestableUuids();
    std::vector<Uuid> parts;
    for (const Uuid& uuid : shapes.getShapeUuids()) {
        if (shapes.findShapeEntry(uuid) == nullptr || shapes.isBlock(uuid) ||
            std::find(harvestables.begin(), harvestables.end(), uuid) != harvestables.end())
            continue;
        parts.push_back(uuid);
    }
    ASSERT_GT(parts.size(), 20u);
    const int rows = (static_cast<int>(parts.size()) + kColumns - 1) / kColumns;

    // The wall's face is 9 m ahead, 12.5 m of rows centred on the walk, the lowest a cell over the
    // ground. Body cells: x across, y towards the wall (the parts' fronts face the spawn point), z up.
    const int width = kColumns * kColumnPitch;
    auto stand = registry->createStaticBody(fromSpawnGround(-0.125f * width, 9.0f, 0.0f), 0);
    auto wall = block(kRowBlock, {-8, 1, 0}, {width + 16, 2, rows * kRowPitch + 16}, kMagenta);
    registry->attachShapeToBody(wall, stand, true);

    std::ofstream layout(std::string(std::getenv("VORLIX_PART_ROW_SAVE_PATH")) + ".layout");
    for (const Uuid& uuid : shapes.getShapeUuids())
        if (shapes.isBlock(uuid)) layout << "block " << uuid << '\n';
    for (const Uuid& uuid : harvestables) layout << "harvestable " << uuid << '\n';
    std::vector<std::shared_ptr<ControllerBase>> controllers;
    std::vector<std::shared_ptr<Joint>> joints;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Uuid& uuid = parts[i];
        const int row = static_cast<int>(i) / kColumns;
        const int column = static_cast<int>(i) % kColumns;
        const Vec3i cell{column * kColumnPitch + 1, 0, row * kRowPitch + 1};
        layout << "part " << row << ' ' << column << ' ' << uuid << '\n';
        const std::uint32_t flags = shapes.findShapeEntry(uuid)->m_flags;
        if ((flags & (ShapeFlag_Bearing | ShapeFlag_Spring | ShapeFlag_Piston)) != 0) {
            // A joint stands on the wall's face, its axis towards the spawn point.
            std::shared_ptr<Joint> made;
            const std::uint32_t colour = shapes.findShapeEntry(uuid)->m_color;
            if ((flags & ShapeFlag_Bearing) != 0) made = registry->createRotationalJoint(uuid, colour);
            if ((flags & ShapeFlag_Spring) != 0) made = registry->createSpringJoint(uuid, colour);
            if ((flags & ShapeFlag_Piston) != 0) made = registry->createPistonJoint(uuid, colour);
            ASSERT_NE(made, nullptr) << uuid;
            const Vec3i on{cell.x, 0, cell.z};
            made->setAttachmentA(on, {0, -1, 0}, {1, 0, 0}, wall);
            registry->createControllerForJoint(uuid, made);
            wall->addJoint(on, made);
            made->markChanged();
            joints.push_back(made);
            continue;
        }
        // Upright (the part's y up) and facing the spawn point (its z towards it).
        auto shape = registry->createChildShape(cell, {0, -1, 0}, {1, 0, 0}, shapes.createPartShape(uuid, 0));
        registry->attachShapeToBody(shape, stand, true);
        // A point light draws its light without a controller of its own.
        if ((flags & ShapeFlag_PointLight) != 0) continue;
        if (auto controller = shapes.createController(uuid)) {
            shape->setController(controller);
            EXPECT_TRUE(registry->addController(controller));
            controllers.push_back(controller);
        }
    }
    layout.close();
    ASSERT_TRUE(layout.good());

    settle();
    controllers.clear();
    joints.clear();
    wall.reset();
    stand.reset();
    closeSave();
}

}  // namespace
