// Writes a save with a small wired creation for a look at the connect tool in the game program: a
// table-high block ahead of the spawn point with a button, a logic gate, a seat and an electric
// engine on top, the button wired to the gate, the seat driving the engine, and
// the engine turning one of two bearings on the block. Runs only when asked, with the file to write in
// VORLIX_CONNECT_SAVE_PATH:
//   tests_app --gtest_also_run_disabled_tests --gtest_filter=DISABLED_ConnectSave.*
#include <gtest/gtest.h>

#include <vector>

#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"
#include "support/SaveWriterSession.h"

namespace {

// Shapes of the shipped sets.
const Uuid kWiredBlock = uuidFromString("aeaaff12-d43b-42c1-8bc3-d6a370248a39");
const Uuid kWiredButton = uuidFromString("1bf6ed63-e704-4d79-a4f7-950c7834b8a7");
const Uuid kWiredLogic = uuidFromString("691c6504-20b6-4a96-bbe1-9d6565c92417");
const Uuid kWiredSeat = uuidFromString("927a9993-0685-4c0f-ba2b-15b9ef63c687");
const Uuid kWiredEngine = uuidFromString("db270d46-cb84-49f3-8488-8135de9eec37");
const Uuid kWiredBearing = uuidFromString("5c8146fc-11b6-4007-86d2-65cab80ea4cb");

class DISABLED_ConnectSave : public testsupport::SaveWriterSession {};

TEST_F(DISABLED_ConnectSave, Writes)
{
    ASSERT_NO_FATAL_FAILURE(openSave("VORLIX_CONNECT_SAVE_PATH"));
    GameObjectManager* registry = &objectManager();
    ShapeManager& shapes = shapeManager();

    // 3 m wide, 0.5 m deep and 0.75 m high, 2 m ahead of the spawn point and centred on the view.
    auto table = registry->createStaticBody(fromSpawnGround(-1.5f, 2.0f, 0.0f), 0);
    auto block = registry->createChildShape({0, 0, 0}, {0, 0, 1}, {1, 0, 0},
                                            shapes.createBlockShape(kWiredBlock, 0xFF8C8C8Cu, {12, 2, 3}));
    registry->attachShapeToBody(block, table, true);

    auto part = [&](const Uuid& uuid, int x) { return addPart(table, uuid, {x, 0, 3}); };
    auto bearing = [&](int x) {
        std::shared_ptr<Joint> joint = registry->createRotationalJoint(kWiredBearing, 0xFFFF7F00u);
        joint->setAttachmentA({x, 0, 3}, {0, 0, 1}, {1, 0, 0}, block);
        registry->createControllerForJoint(kWiredBearing, joint);
        block->addJoint({x, 0, 3}, joint);
        joint->markChanged();
        return joint;
    };
    auto button = part(kWiredButton, 1);
    auto logic = part(kWiredLogic, 3);
    auto seat = part(kWiredSeat, 5);
    auto engine = part(kWiredEngine, 7);
    auto turned = bearing(9);
    auto free = bearing(11);
    EXPECT_TRUE(button->connectController(logic));
    EXPECT_TRUE(seat->connectController(engine));
    EXPECT_TRUE(engine->connectJoint(turned));

    settle();
    button.reset();
    logic.reset();
    seat.reset();
    engine.reset();
    turned.reset();
    free.reset();
    block.reset();
    table.reset();
    closeSave();
}

}  // namespace
