// The parts list of a creation: blocks count their cells, other parts one each, and a joint once
// although both of its shapes hold it.
#include <gtest/gtest.h>

#include "ObjectModel/RegistryTestSupport.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"
#include "game/Gui/Creations/ShapeGridGui.h"

using namespace registrytest;

TEST(CreationShapeCount, BlocksCountCellsPartsOneEachAndAJointOnce)
{
    ServerSession s(false);
    const Uuid block = uuidOf(1);
    const Uuid part = uuidOf(9);
    const Uuid bearingPart = uuidOf(20);
    auto base = s.registry->createDynamicBody(at(0, 0, 3), 0);
    auto big = s.block({0, 0, 0}, {2, 3, 4});
    s.registry->attachShapeToBody(big, base, true);
    s.registry->attachShapeToBody(s.part({0, 0, 4}, {1, 1, 1}), base, true);
    auto wheel = s.registry->createDynamicBody(at(0, 0, 5), 0);
    auto hub = s.part({0, 0, 0}, {1, 1, 1});
    s.registry->attachShapeToBody(hub, wheel, true);

    auto bearing = s.registry->createRotationalJoint(bearingPart, 0xFF00FF00u);
    bearing->setAttachmentA({0, 0, 4}, {0, 0, 1}, {1, 0, 0}, big);
    big->addJoint({0, 0, 4}, bearing);
    bearing->setAttachmentB({0, 0, -1}, {0, 0, 1}, {1, 0, 0}, hub);
    hub->addJoint({0, 0, -1}, bearing);

    ShapeGridGui::PartCounts counts;
    ShapeGridGui::countShapes({base, wheel}, counts);
    EXPECT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts[block], 24);
    EXPECT_EQ(counts[part], 2);
    EXPECT_EQ(counts[bearingPart], 1);

    // Counting adds to what the map holds.
    ShapeGridGui::countShapes({wheel}, counts);
    EXPECT_EQ(counts[part], 3);
    EXPECT_EQ(counts[bearingPart], 2);
}
