// Building in a hosted game: with a block in hand the local player's preview follows the look ray
// onto the ground, a click builds the block there through the server, and a click with the attack
// button on it takes it away again.
#include "Game/PlayTestSupport.h"

#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/renderer/Visualization.h"
#include "game/Building/BuildingTools.h"
#include "game/Player/MyPlayer.h"

namespace {

// A plain block of the game data.
const Uuid kGameBlock = uuidFromString("737681c5-7e30-4edd-a0bd-45fcdaf2fe02");

// A hotbar whose selected slot holds the block.
class BlockInHand : public PlayerTools {
public:
    ItemData hotbarItem() const override
    {
        ItemData item;
        item.uuid = kGameBlock;
        return item;
    }
};

constexpr double kLookPitch = -0.77;

class BuildInSessionTest : public PlayTest {
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        host();
        runLoad();
        ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_PlayState) << m_console.dump();
        ASSERT_NE(player(), nullptr);
        frames(60);
        ASSERT_TRUE(player()->getCharacter());
    }
    void frames(int count) { wholeFrames(count); }
    MyPlayer* player() const { return m_play->gameInstance()->myPlayer(); }
    // Cells of the block kind in the world the player sees.
    std::int64_t blockCells() const
    {
        std::int64_t cells = 0;
        const auto& bodies = g_vorlixGOMBase->getBodyMap();
        for (std::uint32_t i = 0; i < bodies.count(); ++i) {
            const auto& body = bodies.valueAt(i);
            if (body->wantsDestruction()) continue;
            for (const auto& shape : body->getShapes())
                if (shape->getShape()->getUuid() == kGameBlock) cells += shape->getCellBox().size.abs().volume();
        }
        return cells;
    }
    void click(EAction action, int held = 2)
    {
        player()->onActionPressed(action);
        frames(held);
        player()->onActionReleased(action);
        frames(20);
    }
};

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
