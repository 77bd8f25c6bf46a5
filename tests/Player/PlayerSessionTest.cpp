// The local player in a hosted game: the keys the GUI leaves walk, turn and jump the host's own
// character through its movement state, and the item it wants in hand goes to the server once per
// change.
#include "Game/PlayTestSupport.h"

#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "game/Building/BuildingTools.h"
#include "game/ObjectModel/CharacterGraphics.h"
#include "game/Player/MyPlayer.h"
#include "game/Settings/GameSettings.h"

namespace {

constexpr std::uint32_t kPlayerKeyW = 87, kPlayerKeySpace = 32;

Uuid itemUuid(std::uint8_t first)
{
    std::array<std::uint8_t, Uuid::kSize> bytes{};
    bytes[0] = first;
    return Uuid(bytes);
}

class PlayerSessionTest : public PlayTest {
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        host();
        runLoad();
        ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_PlayState) << m_console.dump();
        ASSERT_NE(player(), nullptr);
        // The character has settled on the ground.
        frames(60);
        ASSERT_TRUE(character());
    }
    void frames(int count) { wholeFrames(count); }
    MyPlayer* player() const { return m_play->gameInstance()->myPlayer(); }
    std::shared_ptr<Character> character() const { return player()->getCharacter(); }
    void key(std::uint32_t code, bool press)
    {
        KeyEvent event;
        event.state = press ? 0 : 1;
        event.key = code;
        if (press) m_play->onKeyPress(&event);
        else m_play->onKeyRelease(&event);
    }
};

TEST_F(PlayerSessionTest, HoldingForwardWalksAlongTheView)
{
    const btVector3 start = character()->getPosition();
    key(kPlayerKeyW, true);
    frames(60);
    // The host's server took the movement state from the sent input.
    EXPECT_NE(character()->getMovementState().flags & MovementFlag::Moving, 0);
    const btVector3 walked = character()->getPosition() - start;
    // A yaw of 0 looks along +Y.
    EXPECT_GT(walked.y(), 1.0f);
    EXPECT_LT(std::abs(walked.x()), 0.1f);
    key(kPlayerKeyW, false);
    frames(30);
    EXPECT_EQ(character()->getMovementState().flags & MovementFlag::Moving, 0);
    const btVector3 stopped = character()->getPosition();
    frames(30);
    EXPECT_LT((character()->getPosition() - stopped).length(), 0.05f);
}

TEST_F(PlayerSessionTest, OpeningAWindowStopsTheWalk)
{
    key(kPlayerKeyW, true);
    frames(20);
    ASSERT_NE(character()->getMovementState().flags & MovementFlag::Moving, 0);
    // The window takes the keys: the release of W would go to it.
    player()->toggleInventory();
    frames(30);
    EXPECT_EQ(character()->getMovementState().flags & MovementFlag::Moving, 0);
    const btVector3 stopped = character()->getPosition();
    frames(30);
    EXPECT_LT((character()->getPosition() - stopped).length(), 0.05f);
}

TEST_F(PlayerSessionTest, MouseMotionTurnsTheViewAndTheWalk)
{
    g_vorlixGameSettings->setFloat("MouseSpeed", 1.0f);
    const Mat4f before = player()->getViewMatrix();
    MouseMoveEvent move;
    move.dx = -500;  // left: the yaw grows by pi / 2
    m_play->onMouseMove(&move);
    frames(2);
    EXPECT_NE(player()->getViewMatrix(), before);
    EXPECT_NEAR(character()->getViewYaw(), std::numbers::pi / 2.0, 1e-3);

    const btVector3 start = character()->getPosition();
    key(kPlayerKeyW, true);
    frames(60);
    key(kPlayerKeyW, false);
    const btVector3 walked = character()->getPosition() - start;
    // Turned a quarter to the left, forward is -X.
    EXPECT_LT(walked.x(), -1.0f);
    EXPECT_LT(std::abs(walked.y()), 0.1f);
}

TEST_F(PlayerSessionTest, TheJumpKeyLiftsTheCharacter)
{
    const float ground = character()->getPosition().z();
    key(kPlayerKeySpace, true);
    float highest = ground;
    for (int i = 0; i < 30; ++i) {
        frames(1);
        highest = std::max(highest, float(character()->getPosition().z()));
    }
    key(kPlayerKeySpace, false);
    EXPECT_GT(highest, ground + 0.3f);
}

// ---- The equip request -------------------------------------------------------------------------

class HotbarItem : public PlayerTools {
public:
    ItemData hotbarItem() const override { return item; }
    ItemData item;
};

class SeatablePlayer : public MyPlayer {
public:
    SeatablePlayer() : MyPlayer(1) {}
    std::shared_ptr<Character> getCharacter() const override { return character; }
    std::shared_ptr<CharacterGraphics> getCharacterGraphics() const override { return graphics; }
    bool isSeated() const override { return seated; }

    std::shared_ptr<Character> character = std::make_shared<Character>(42);
    std::shared_ptr<CharacterGraphics> graphics = std::make_shared<CharacterGraphics>();
    bool seated = false;
};

TEST(PlayerEquipRequests, TheWantedItemIsAskedForOncePerChangeAndNotWhileSeated)
{
    Client2ServerEvents queues;
    SeatablePlayer player;
    auto hotbar = std::make_shared<HotbarItem>();
    player.setTools(hotbar);
    const ItemData hammer{itemUuid(0x11), 17};
    const ItemData paint{itemUuid(0x33), 18};

    struct Step {
        const char* name;
        ItemData hotbar;
        bool seated;
        std::vector<ItemData> sent;
    };
    const std::vector<Step> steps = {
        {"nothing in hand yet", {}, false, {}},
        {"a hammer chosen", hammer, false, {hammer}},
        {"still the hammer", hammer, false, {}},
        {"sat down", hammer, true, {ItemData{}}},
        {"another item while seated", paint, true, {}},
        {"stood up", paint, false, {paint}},
    };
    for (const Step& step : steps) {
        hotbar->item = step.hotbar;
        player.seated = step.seated;
        queues.m_heldItem.clear();
        player.synchronizedUpdate(0.016f);
        std::vector<ItemData> sent;
        for (const HeldItemRequest& request : queues.m_heldItem) {
            EXPECT_EQ(request.characterId, 42u) << step.name;
            sent.push_back({request.item, request.instanceId, 0});
        }
        EXPECT_EQ(sent, step.sent) << step.name;
    }
}

// The build preview takes the item the server put in the character's hand, except
// while the player sits: from the update that first sees the seat it holds nothing, though the
// server has not yet emptied the hand, so no ghost is drawn over the seat view.
TEST(PlayerEquipRequests, ASeatedPlayersPreviewsHoldNothingBeforeTheServerEmptiesTheHand)
{
    Client2ServerEvents queues;
    SeatablePlayer player;
    player.initialize();
    BuildingTools* building = player.getBuildingTools();
    ASSERT_NE(building, nullptr);
    const ItemData block{itemUuid(0x22), 5};
    player.character->setEquippedTool({block.uuid, 5u});

    struct Step {
        const char* name;
        bool seated;
        ItemData previewed;
    };
    const Step steps[] = {
        {"standing with the block in hand", false, block},
        {"sat down, the block still in hand", true, ItemData{}},
        {"still seated", true, ItemData{}},
        {"stood up", false, block},
    };
    for (const Step& step : steps) {
        player.seated = step.seated;
        player.synchronizedUpdate(0.016f);
        EXPECT_TRUE(building->construction().getSelectedItem().isSameItem(step.previewed)) << step.name;
    }
    player.cleanUp();
}

}  // namespace
