// Building blocks in a hosted game: with a block in hand the local player's preview follows the
// look ray onto the ground, a click builds the block there through the server, and a click with
// the attack button on it takes it away again.
#include "Building/BuildInSessionSupport.h"

#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/renderer/Visualization.h"
#include "game/Input/InputManager.h"

namespace {

TEST_F(BuildInSessionTest, TheBlockGoesWhereTheGhostWasAndTheAttackButtonTakesItAway)
{
    player()->setTools(std::make_shared<BlockInHand>());
    // Looking down at the ground a couple of units ahead, off the grid lines the spawn point lies on.
    // The look ray meets the ground in the middle of a cell: near the cell's edge it would pass
    // under the built block's collision box, which lies a little inside its cell.
    player()->setPitch(kLookPitch);
    player()->setYaw(0.05);
    frames(20);
    BuildingTools* building = player()->getBuildingTools();
    ASSERT_NE(building, nullptr);
    ASSERT_EQ(player()->getCharacter()->getEquippedTool().uuid, kGameBlock) << m_console.dump();
    ASSERT_EQ(building->construction().getSelectedItem().uuid, kGameBlock);
    ASSERT_TRUE(player()->getLookTarget().valid);
    const Construction::BuilderVars& preview = building->construction().getSyncedBuilderVars();
    EXPECT_EQ(preview.placementState, Construction::Free);
    ASSERT_NE(g_vorlixVisualization, nullptr);
    EXPECT_EQ(g_vorlixVisualization->m_shapePreview.m_uActive, 1u);
    EXPECT_EQ(g_vorlixVisualization->m_shapePreview.m_shape, kGameBlock);
    // The ghost's centre: the cell the request will name.
    const btVector3 ghost = (preview.bodyTransform * preview.shapeTransform).getOrigin();
    const Vec3i cell = preview.position;

    ASSERT_EQ(blockCells(), 0);
    click(EAction::Create);
    ASSERT_EQ(blockCells(), 1) << m_console.dump();
    // The built block stands where the ghost stood.
    const auto& bodies = g_vorlixGOMBase->getBodyMap();
    bool found = false;
    for (std::uint32_t i = 0; i < bodies.count(); ++i) {
        const auto& body = bodies.valueAt(i);
        for (const auto& shape : body->getShapes()) {
            if (shape->getShape()->getUuid() != kGameBlock) continue;
            const btVector3 centre = body->getWorldTransform() * shape->getLocalTransform().getOrigin();
            EXPECT_LT(centre.distance(ghost), 0.01f) << cell;
            found = true;
        }
    }
    EXPECT_TRUE(found);

    // The look ray now meets the new block: a click with the attack button removes its face.
    frames(5);
    ASSERT_EQ(player()->getLookTarget().type, PhysicsProxyType::Body);
    click(EAction::Attack);
    EXPECT_EQ(blockCells(), 0) << m_console.dump();
}

// The session's own hotbar: its third slot holds the basic block, its fourth the next material.
const Uuid kHotbarBlock = uuidFromString("a6c6ce30-dd47-4587-b475-085d55c6a3b4");
const Uuid kHotbarNextBlock = uuidFromString("df953d9c-234f-4ac2-af5e-f0490b223e71");
constexpr std::uint32_t kKeyDigit3 = 0x33, kKeyDigit4 = 0x34;

// A quick click and a hotbar key right after it, fed to the application's input as the window
// gives them to a slow frame: the click builds the block that was in hand, then the key's item
// comes into the hand. A key that comes while the button is still down drops the press.
TEST_F(BuildInSessionTest, AClickAndAHotbarKeyRightAfterItBuildWithTheItemInHandThenSwitch)
{
    InputManager& input = *m_app->inputManager();
    input.setTarget(m_app.get());
    const auto pumpFrame = [&](const std::string& events) {
        for (char e : events) {
            switch (e) {
            case 'p': input.queueMousePress(0, 0); break;
            case 'r': input.queueMouseRelease(0, 0); break;
            case '3':
            case '4': {
                const std::uint32_t vk = e == '3' ? kKeyDigit3 : kKeyDigit4;
                input.onKeyPress(vk, vk - 0x2F, 0, true, char32_t(e));
                input.onKeyRelease(vk, vk - 0x2F, 0, true);
                break;
            }
            default: break;
            }
        }
        input.update();
        frames(1);
    };
    const auto inHand = [&] { return player()->getCharacter()->getEquippedTool().uuid; };
    const auto awaitInHand = [&](const Uuid& item) {
        for (int i = 0; i < 120 && inHand() != item; ++i) frames(1);
        return inHand() == item;
    };
    struct Case {
        const char* name;
        std::vector<std::string> frames;
        std::int64_t built;
    };
    const Case cases[] = {
        {"click and key in one frame", {"pr4"}, 1},
        {"press; release and key in the next frame", {"p", "r4"}, 1},
        {"the key while the button is down", {"p4", "r"}, 0},
    };
    player()->setPitch(kLookPitch);
    player()->setYaw(0.05);
    for (const Case& c : cases) {
        pumpFrame("3");
        ASSERT_TRUE(awaitInHand(kHotbarBlock)) << c.name << m_console.dump();
        frames(20);
        ASSERT_TRUE(player()->getLookTarget().valid) << c.name;
        ASSERT_EQ(player()->getBuildingTools()->construction().getSyncedBuilderVars().placementState,
                  Construction::Free)
            << c.name;
        const std::int64_t before = blockCells(kHotbarBlock);
        for (const std::string& events : c.frames) pumpFrame(events);
        EXPECT_TRUE(awaitInHand(kHotbarNextBlock)) << c.name;
        frames(20);
        EXPECT_EQ(blockCells(kHotbarBlock) - before, c.built) << c.name << m_console.dump();
        EXPECT_EQ(blockCells(kHotbarNextBlock), 0) << c.name;
    }
}

// A built block whose body the server replaces by a loose one (as an unsupported structure is):
// the look ray meets the new body and the block is still there to remove.
TEST_F(BuildInSessionTest, ABuiltBlockReplacedByALooseBodyIsStillMetByTheLookRay)
{
    player()->setTools(std::make_shared<BlockInHand>());
    player()->setPitch(kLookPitch);
    player()->setYaw(0.05);
    frames(20);
    click(EAction::Create);
    ASSERT_EQ(blockCells(), 1) << m_console.dump();
    frames(5);
    ASSERT_EQ(player()->getLookTarget().type, PhysicsProxyType::Body);
    const std::int32_t builtId = player()->getLookTarget().id;
    const auto built = g_vorlixGOMBase->getBody(builtId);
    ASSERT_TRUE(built && built->isStatic());

    const auto loose = makeDynamicFromStatic(built, btVector3(0, 0, 0));
    ASSERT_TRUE(loose);
    built->destroy();
    frames(30);
    EXPECT_EQ(blockCells(), 1);
    ASSERT_EQ(player()->getLookTarget().type, PhysicsProxyType::Body) << m_console.dump();
    EXPECT_EQ(player()->getLookTarget().id, loose->getId());
    click(EAction::Attack);
    EXPECT_EQ(blockCells(), 0) << m_console.dump();
}

}  // namespace
