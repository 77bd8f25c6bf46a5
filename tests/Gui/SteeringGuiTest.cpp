// The seat hotbar without widgets: which part each cell shows, that a piston's controller (hosted
// by its joint, not by a shape) shows the joint's part, and that an empty seat closes the strip.
#include "game/Gui/SteeringGui.h"

#include <gtest/gtest.h>

#include "VorlixCommon/Interactables/SeatController.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Joints/PistonJoint.h"
#include "VorlixCommon/ObjectModel/Shapes/BoxShape.h"

namespace {

const Uuid kEngine = uuidFromString("52000000-0000-4000-8000-000000000011");
const Uuid kLight = uuidFromString("52000000-0000-4000-8000-000000000012");
const Uuid kPiston = uuidFromString("52000000-0000-4000-8000-000000000013");

class PartController : public ControllerBase {
public:
    using ControllerBase::ControllerBase;
    NetObjTypeId getTypeId() const override { return NetObjTypeId::ButtonController; }
};

std::shared_ptr<ControllerBase> onShape(std::uint32_t id, const Uuid& uuid)
{
    auto controller = std::make_shared<PartController>(id);
    auto shape = std::make_shared<BoxShape>(uuid, 0u, Vec3i(1, 1, 1), 500.0f, false);
    controller->_setHostChildShape(std::make_shared<ChildShape>(Vec3i{}, Vec3i{0, 0, 1}, Vec3i{1, 0, 0}, shape, int(id)));
    return controller;
}

TEST(SteeringGuiTest, CellsShowTheWiredPartsInConnectionOrder)
{
    auto engine = onShape(11, kEngine);
    auto light = onShape(12, kLight);
    std::shared_ptr<ControllerBase> pistonDriver = std::make_shared<PartController>(13);
    pistonDriver->_setHostJoint(std::make_shared<PistonJoint>(5, kPiston, 0xFFFFFFFFu));
    std::shared_ptr<ControllerBase> unhosted = std::make_shared<PartController>(14);

    EXPECT_EQ(SteeringGui::shapeUuidOf(*engine), kEngine);
    EXPECT_EQ(SteeringGui::shapeUuidOf(*pistonDriver), kPiston);
    EXPECT_TRUE(SteeringGui::shapeUuidOf(*unhosted).isNil());

    auto seat = std::make_shared<SeatController>(1);
    seat->setSelf(seat);
    for (const auto& part : {engine, light, pistonDriver}) ASSERT_TRUE(seat->connectController(part));
    SteeringGui strip;
    strip.initialize({});
    ASSERT_TRUE(strip.tryOpen(seat));
    EXPECT_EQ(strip.cellItems()[0], kEngine);
    EXPECT_EQ(strip.cellItems()[1], kLight);
    EXPECT_EQ(strip.cellItems()[2], kPiston);
    EXPECT_TRUE(strip.cellItems()[3].isNil());
    ASSERT_TRUE(seat->connectController(onShape(15, kLight)));
    strip.update();
    EXPECT_EQ(strip.cellItems()[3], kLight);
    // Nobody sits in this seat: the strip closes as soon as it is asked.
    EXPECT_FALSE(strip.isVisible());
    EXPECT_FALSE(strip.isShown());
    EXPECT_FALSE(strip.heldController());
}

}  // namespace
