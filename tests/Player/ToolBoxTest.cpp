// The local player's tool box and inventory view: equipping, the hotbar's selection and lock, the
// equip sounds, and the container transactions it asks the server for.
#include <gtest/gtest.h>

#include "VorlixCommon/Constants/BuiltInUuids.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/Tools/Tool.h"
#include "game/Session/Managers/ToolManager.h"
#include "game/Tools/ClientToolBase.h"
#include "game/Tools/Inventory.h"
#include "game/Tools/ToolBox.h"
#include "support/TestSupport.h"

namespace {

// A block is an item without a tool behind it; its instance id is -1 wherever the tests put it in
// a slot or in the hand.
const Uuid kBlock = uuidFromString("a6c6ce30-dd47-4587-b475-085d55c6a3b4");

// Records the calls in the order the tool box makes them. Equip and unequip run the base class
// first, so its state is up to date before the call is noted; the render calls are only noted.
class CountingTool : public ClientToolBase {
public:
    void onEquip() override
    {
        ClientToolBase::onEquip();
        calls.push_back("equip");
    }
    void onUnequip() override
    {
        ClientToolBase::onUnequip();
        calls.push_back("unequip");
    }
    void preRenderEquipping(float) override { calls.push_back("preRenderEquipping"); }
    void preRender(float) override { calls.push_back("preRender"); }
    void preRenderUnequipped(float) override { calls.push_back("preRenderUnequipped"); }
    std::vector<std::string> calls;
};

// A server-side session of one player (id 4) with the game's tool kinds, a hotbar, an inventory
// and a carry slot, seen through the inventory view.
class ToolBoxSession {
public:
    // The player's id 4 is also the owner given to createPlayerTools() and looked up by itemOf().
    // The three must agree, or the hotbar would refer to tools that are not the player's.
    ToolBoxSession() : player(4, 99)
    {
        directories.addPathVariable("$GAME_DATA", VORLIX_DATA_DIR "/Data");
        tools.loadToolDatabase();
        tools.createPlayerTools(4);
        hotbar = containers.createContainer(30, 65535);
        inventory = containers.createContainer(30, 65535);
        carry = containers.createContainer(1, 1);
        player.setContainers(inventory->getId(), hotbar->getId(), carry->getId());
        // The tests count on this layout: connect tool in slot 0, paint tool in 1, block in 2,
        // lift in 3.
        hotbar->setItem(0, itemOf(connectToolUuid), 1);
        hotbar->setItem(1, itemOf(paintToolUuid), 1);
        hotbar->setItem(2, {kBlock, -1, 0}, 1);
        hotbar->setItem(3, itemOf(liftUuid), 1);
        Inventory::Services services;
        // The services capture the session's address, so a session must stay where it was built
        // while its view is in use.
        services.player = [this] { return &player; };
        services.playSound = [this](const std::string& name) { sounds.push_back(name); };
        services.gameMode = [] { return 1; };
        view = std::make_unique<Inventory>(services);
        view->update();
        view->update();
        // The published state is what readers of the view see, so it has to be made once before a
        // test asks for it. Slot 0 is selected at this point.
        view->publish();
    }
    // The item names the player's own tool by its id. The lookup is used without a check, so the
    // kind must be one that createPlayerTools() made.
    ItemData itemOf(const Uuid& kind) const { return {kind, tools.findPlayerTool(kind, 4)->getId(), 0}; }

    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    DirectoryManager directories;
    UniqueIdProvider ids;
    NetObjManager replication;
    MessageManager messages;
    ContainerManager2 containers;
    Client2ServerEvents requests;
    ToolManager tools;
    PlayerBase player;
    std::shared_ptr<Container2> hotbar, inventory, carry;
    std::vector<std::string> sounds;
    // Declared last and so destroyed first, before the containers and the player it looks at.
    std::unique_ptr<Inventory> view;
};

}  // namespace

TEST(ToolBox, EquippingRunsTheToolsCallsOnceAndInOrder)
{
    ToolBoxSession s;
    auto connect = std::make_shared<CountingTool>();
    connect->initialize(s.tools.findPlayerTool(connectToolUuid, 4));
    ToolBox box;
    box.addClientTool(connect, 4);
    EXPECT_TRUE(s.console.asserts.empty());

    ASSERT_TRUE(box.equipTool(s.itemOf(connectToolUuid)));
    // Refused, and the tool hears nothing of it: the list below holds a single "equip".
    EXPECT_FALSE(box.equipTool(s.itemOf(connectToolUuid)));  // the same item again
    EXPECT_EQ(box.getCurrentTool(), connect);
    // The first render step after an equip makes two calls, preRenderEquipping and then preRender.
    box.preRender(0.016f);
    // A block in hand puts the tool away and holds no tool.
    ASSERT_TRUE(box.equipTool({kBlock, -1, 0}));
    EXPECT_FALSE(box.getCurrentTool());
    // The box no longer has a current tool, but the one just put away still gets its
    // preRenderUnequipped.
    box.preRender(0.016f);
    EXPECT_EQ(connect->calls, (std::vector<std::string>{"equip", "preRenderEquipping", "preRender", "unequip",
                                                         "preRenderUnequipped"}));
    // Another player's tool asserts.
    auto foreign = std::make_shared<CountingTool>();
    // This tool is never given player 4 as its owner, which is what addClientTool() objects to. No
    // assert had been recorded before, so the count below is this one alone.
    auto other = std::make_shared<Tool>(900, paintToolUuid);
    foreign->initialize(other);
    box.addClientTool(foreign, 4);
    EXPECT_EQ(s.console.asserts.size(), 1u);
}

TEST(Inventory, SelectingPlaysTheEquipSoundOfTheNewToolOrTheUnequipOfTheOld)
{
    ToolBoxSession s;
    EXPECT_FALSE(s.view->selectHotbarSlot(0));  // already selected
    // The selectable slots are 0 to 9, so 10 is the first one past the end.
    EXPECT_FALSE(s.view->selectHotbarSlot(10));
    EXPECT_TRUE(s.sounds.empty());
    EXPECT_TRUE(s.view->selectHotbarSlot(1));  // connect tool -> paint tool
    EXPECT_TRUE(s.view->selectHotbarSlot(0));  // paint tool -> connect tool
    EXPECT_TRUE(s.view->selectHotbarSlot(2));  // connect tool -> block
    EXPECT_TRUE(s.view->selectHotbarSlot(3));  // block -> lift
    EXPECT_TRUE(s.view->selectHotbarSlot(2));  // lift -> block
    // Five selections succeed but only three make a sound. Going from one tool to another plays
    // just the new one's equip; going to a block, which has none, plays the old tool's unequip.
    // The lift is silent in both directions.
    EXPECT_EQ(s.sounds, (std::vector<std::string>{"PaintTool - Equip", "ConnectTool - Equip", "ConnectTool - Unequip"}));
}

TEST(Inventory, AnItemInTheCarrySlotLocksTheHotbar)
{
    ToolBoxSession s;
    s.carry->setItem(0, {kBlock, -1, 0}, 1);
    // A change in a container shows in the published state only after update() and then publish(),
    // both here and when the slot is emptied again.
    s.view->update();
    s.view->publish();
    EXPECT_TRUE(s.view->getPublishedState().locked);
    EXPECT_EQ(s.view->getPublishedState().selectedSlot, -1);
    // While locked the selection is -1, and asking for that slot must give an empty item instead
    // of reading outside the hotbar.
    EXPECT_TRUE(s.view->getHotbarItem(-1).uuid.isNil());
    EXPECT_FALSE(s.view->selectHotbarSlot(1));
    s.carry->setItem(0, ItemData{}, 0);
    s.view->update();
    s.view->publish();
    EXPECT_FALSE(s.view->getPublishedState().locked);
    // The lock only hides the selection: once the carry slot is empty, slot 0 is selected again.
    EXPECT_EQ(s.view->getPublishedState().selectedSlot, 0);
}

TEST(Inventory, RequestsGoOutAsTransactionsAndOutOfRangeSlotsAreRefused)
{
    ToolBoxSession s;
    // The first argument is the slot within a row of ten and the second the row: 2 * 10 + 9 = 29,
    // the last of the container's 30 slots. Slot 10 does not exist, so the next call asserts and
    // gives 0.
    EXPECT_EQ(s.view->hotbarContainerIndex(9, 2), 29);
    EXPECT_EQ(s.view->hotbarContainerIndex(10, 0), 0);
    ASSERT_EQ(s.console.asserts.size(), 1u);

    ASSERT_TRUE(s.view->requestSetHotbarItem(4, {kBlock, -1, 0}));
    ASSERT_TRUE(s.view->requestMoveInventoryItem(2, 7));
    // The two requests go out as two transactions with a record each, not as one transaction with
    // both.
    ASSERT_EQ(s.requests.m_transactions.size(), 2u);
    const TransactionRecord& set = s.requests.m_transactions[0].at(0);
    EXPECT_EQ(set.type, 0);
    EXPECT_EQ(set.a.item, kBlock);
    EXPECT_EQ(set.a.quantity, -1);  // the instance id's place
    EXPECT_EQ(set.a.firstIndex, 1);
    EXPECT_EQ(set.a.slotIndex, 4);
    EXPECT_EQ(set.a.containerId, std::uint32_t(s.hotbar->getId()));
    // Setting a slot has no second side, so b stays empty. In the move below, a is the source,
    // slot 2, and b the destination, slot 7.
    EXPECT_TRUE(set.b.item.isNil());
    const TransactionRecord& move = s.requests.m_transactions[1].at(0);
    EXPECT_EQ(move.type, 1);
    EXPECT_EQ(move.a.slotIndex, 2);
    EXPECT_EQ(move.b.slotIndex, 7);
    EXPECT_EQ(move.b.containerId, std::uint32_t(s.inventory->getId()));

    // Cleared so that the refusals counted at the end come from the cases below.
    s.console.clear();
    struct Case {
        const char* name;
        std::function<bool()> request;
    };
    // The slots run from 0 to 29, so 30 is the first one refused. The two hotbar cases break the
    // limit of ten and do not log the inventory's message, which is why it is counted twice and
    // not four times.
    const std::vector<Case> refused = {
        {"inventory slot past the end", [&] { return s.view->requestMoveInventoryItem(2, 30); }},
        {"negative inventory slot", [&] { return s.view->requestMoveInventoryItem(-1, 3); }},
        {"hotbar slot 10", [&] { return s.view->requestMoveHotbarItem(10, 1); }},
        {"set into hotbar slot 12", [&] { return s.view->requestSetHotbarItem(12, {kBlock, -1, 0}); }},
    };
    for (const Case& c : refused) EXPECT_FALSE(c.request()) << c.name;
    // Still the two from before: a refused request must not put anything in the queue.
    EXPECT_EQ(s.requests.m_transactions.size(), 2u);
    EXPECT_EQ(s.console.count("refused: the inventory has 30 slots"), 2);
}
