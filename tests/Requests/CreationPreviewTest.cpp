// The preview of a creation file: counts per kind, block grids, part and joint places, and the
// cell bounds, without any world object.
#include <gtest/gtest.h>

#include <cmath>

#include "ObjectModel/ShapeTestSupport.h"
#include "VorlixCommon/Creations/CreationImportPreview.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/World/ShapeGridData.h"

namespace {

const std::string kPreviewBlock = "54000000-0000-4000-8000-000000000001";
const std::string kPreviewPart = "54000000-0000-4000-8000-000000000002";
const std::string kLongSpring = "54000000-0000-4000-8000-000000000003";
const std::string kPlainSpring = "54000000-0000-4000-8000-000000000004";
// SetUp registers no shape under this id, so the shape manager cannot resolve it.
const std::string kStranger = "5f000000-0000-4000-8000-00000000000e";

class CreationPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        using shapetest::json;
        ASSERT_TRUE(shapes.parseBlockList(json(R"({"blockList":[{"uuid":")" + kPreviewBlock + R"(","tiling":1}]})"), 0));
        ASSERT_TRUE(shapes.parsePartList(
            json(R"({"partList":[
                {"uuid":")" + kPreviewPart + R"(","renderable":{},"box":{"x":1,"y":1,"z":1},"button":{}},
                {"uuid":")" + kLongSpring + R"(","renderable":{},"box":{"x":1,"y":1,"z":1},"spring":{"length":3}},
                {"uuid":")" + kPlainSpring + R"(","renderable":{},"box":{"x":1,"y":1,"z":1},"spring":{}}]})"),
            0))
            << shapes.getLastError();
    }
    // An exception from the builder passes straight through and the result is lost, so tests that
    // look at a half-built result call the builder themselves.
    ImportPreviewResult preview(const std::string& text)
    {
        ImportPreviewResult result;
        buildImportPreviewFromText(text, result, shapes);
        return result;
    }
    // Position and bounds are pasted in as raw JSON objects. Extra text follows the bounds
    // directly, so it has to start with a comma.
    static std::string block(const std::string& pos, const std::string& bounds, const std::string& extra = "")
    {
        return R"({"shapeId":")" + kPreviewBlock + R"(","pos":)" + pos + R"(,"bounds":)" + bounds + extra + "}";
    }

    ShapeManager shapes{shapetest::fixture("minimal")};
};

Vec3i cell(int x, int y, int z) { return {x, y, z}; }

TEST_F(CreationPreview, BlocksCountTheirCellsAndStretchTheBounds)
{
    const auto result = preview(R"({"bodies":[{"childs":[)" + block(R"({"x":0,"y":0,"z":0})", R"({"x":2,"y":1,"z":1})") +
                                "," + block(R"({"x":2,"y":0,"z":0})", R"({"x":1,"y":1,"z":1})") + "]}]}");
    // Blocks are counted in cells, not in children: 2 x 1 x 1 plus 1 x 1 x 1 gives 3.
    EXPECT_EQ(result.partCounts.at(uuidFromString(kPreviewBlock)), 3);
    ASSERT_EQ(result.bodies.size(), 1u);
    EXPECT_GT(result.bodies[0].blocks->count(), 0u);
    EXPECT_EQ(result.cellBoundsMin, cell(0, 0, 0));
    // The upper bound is exclusive: the last filled cell has x 2, so the bound is 3.
    EXPECT_EQ(result.cellBoundsMax, cell(3, 1, 1));
}

TEST_F(CreationPreview, ATurnedBlockReachesBelowItsPosition)
{
    // Its z axis points down: the block covers z 2..4 below position 5.
    const auto result = preview(R"({"bodies":[{"childs":[)" +
                                block(R"({"x":0,"y":0,"z":5})", R"({"x":1,"y":1,"z":3})", R"(,"zaxis":-3,"xaxis":1)") +
                                "]}]}");
    // The length of 3 runs down from the position: 5 - 3 = 2. The position itself becomes the
    // exclusive upper bound.
    EXPECT_EQ(result.cellBoundsMin.z, 2);
    EXPECT_EQ(result.cellBoundsMax.z, 5);
}

TEST_F(CreationPreview, WhatCannotBePlacedIsCountedButLeftOutOfTheBounds)
{
    // The good block stands at 8, away from the origin. The unknown shape has no position, so
    // placing it at a default of 0 would pull the minimum down and show up here.
    const auto result = preview(R"({"bodies":[{"childs":[)" +
                                block(R"({"x":8,"y":8,"z":8})", R"({"x":1,"y":1,"z":1})") + R"(,{"shapeId":")" +
                                kStranger + R"("},)" + block(R"({"x":8,"y":8,"z":8})", R"({"x":1,"y":99999,"z":1})") +
                                "]}]}");
    EXPECT_EQ(result.partCounts.at(uuidFromString(kStranger)), 1);
    // A block that cannot be placed adds 1 rather than its cell count: 1 for the good block and 1
    // for the huge one.
    EXPECT_EQ(result.partCounts.at(uuidFromString(kPreviewBlock)), 2);
    EXPECT_EQ(result.cellBoundsMin, cell(8, 8, 8)) << "neither the unknown shape nor the huge block stretches them";
    EXPECT_EQ(result.cellBoundsMax, cell(9, 9, 9));
}

TEST_F(CreationPreview, SpringsAreShownCentredOverTheirCellsAndAJointOnceWithItsFirstBody)
{
    const auto spring = [](const std::string& uuid, int id, int x) {
        return R"({"id":)" + std::to_string(id) + R"(,"shapeId":")" + uuid + R"(","posA":{"x":)" + std::to_string(x) +
               R"(,"y":0,"z":0},"zaxisA":3,"xaxisA":1,"color":"ffffff"})";
    };
    const std::string joints = "[" + spring(kLongSpring, 1, 0) + "," + spring(kPlainSpring, 2, 4) + "]";
    // Both bodies name both joints, so a joint shown once per mention would turn up twice.
    const std::string named = R"(,"joints":[{"id":1},{"id":2}])";
    const auto result = preview(R"({"joints":)" + joints + R"(,"bodies":[{"childs":[)" +
                                block(R"({"x":0,"y":0,"z":-1})", R"({"x":1,"y":1,"z":1})", named) + R"(]},{"childs":[)" +
                                block(R"({"x":4,"y":0,"z":-1})", R"({"x":1,"y":1,"z":1})", named) + "]}]}");
    ASSERT_EQ(result.bodies.size(), 2u);
    ASSERT_EQ(result.bodies[0].parts.size(), 2u);
    EXPECT_TRUE(result.bodies[1].parts.empty()) << "each joint is shown with the first body naming it";
    const PartPreview& longSpring = result.bodies[0].parts[0];
    EXPECT_EQ(longSpring.uuid, uuidFromString(kLongSpring));
    // A cell is 0.25 wide, so the centre of cell 0 lies at 0.125.
    EXPECT_FLOAT_EQ(longSpring.position.x, 0.125f);
    // Length 3 fills cells z 0 to 2. The middle lies one whole cell above the centre of the first:
    // 0.125 + (3 - 1) * 0.25 / 2 = 0.375.
    EXPECT_FLOAT_EQ(longSpring.position.z, 0.125f + 0.25f);
    EXPECT_FLOAT_EQ(result.bodies[0].parts[1].position.z, 0.125f + 0.125f) << "a spring without a length is 2 long";
    // The scalar part of the quaternion is stored last; 1 there means no turn.
    EXPECT_FLOAT_EQ(longSpring.rotation[3], 1.0f);
    EXPECT_EQ(result.partCounts.at(uuidFromString(kLongSpring)), 1);
}

TEST_F(CreationPreview, APartWithoutAxesStandsUprightAtItsCellCentre)
{
    const auto result =
        preview(R"({"bodies":[{"childs":[{"shapeId":")" + kPreviewPart + R"(","pos":{"x":4,"y":0,"z":0},"color":"ff0000"}]}]})");
    ASSERT_EQ(result.bodies.size(), 1u);
    ASSERT_EQ(result.bodies[0].parts.size(), 1u);
    const PartPreview& part = result.bodies[0].parts[0];
    // Cell 4 starts at 4 * 0.25 = 1.0, and half a cell more reaches its centre.
    EXPECT_FLOAT_EQ(part.position.x, 1.125f);
    EXPECT_FLOAT_EQ(part.position.z, 0.125f);
    EXPECT_FLOAT_EQ(part.rotation[3], 1.0f);
    // The six-digit colour gets a full alpha of FF. Pure red reads the same in RGBA and ABGR
    // order.
    EXPECT_EQ(part.colour, 0xFF0000FFu);
    EXPECT_EQ(result.cellBoundsMax, cell(5, 1, 1));
}

TEST_F(CreationPreview, TextThatIsNoCreationGivesAnEmptyPreviewAndABadIdEndsTheBuild)
{
    // Broken JSON must not throw, or this call would fail the test; a malformed id further down
    // does throw.
    const auto empty = preview("{\"bodies\":[");
    EXPECT_TRUE(empty.bodies.empty());
    EXPECT_TRUE(empty.boundsEmpty());

    // Declared outside the call so that what was stored before the exception can still be read.
    ImportPreviewResult partial;
    EXPECT_ANY_THROW(buildImportPreviewFromText(R"({"bodies":[{"childs":[)" +
                                                    block(R"({"x":0,"y":0,"z":0})", R"({"x":1,"y":1,"z":1})") +
                                                    R"(]},{"childs":[{"shapeId":"nope"}]}]})",
                                                partial, shapes));
    EXPECT_EQ(partial.bodies.size(), 1u) << "the body before the bad id stays";
    EXPECT_EQ(partial.partCounts.at(uuidFromString(kPreviewBlock)), 1);
}

TEST_F(CreationPreview, ACancelledBuildStopsBeforeTheNextObject)
{
    int asked = 0;
    ImportPreviewResult result;
    // The callback answers false when first asked (1 > 1) and true the second time (2 > 1), so the
    // build gets past one check and is stopped at the next. The body is not yet in the result
    // then.
    EXPECT_THROW(buildImportPreviewFromText(R"({"bodies":[{"childs":[)" +
                                                block(R"({"x":0,"y":0,"z":0})", R"({"x":1,"y":1,"z":1})") + "]}]}",
                                            result, shapes, [&] { return ++asked > 1; }),
                 ImportPreviewCancelled);
    EXPECT_TRUE(result.bodies.empty());
}

}  // namespace
