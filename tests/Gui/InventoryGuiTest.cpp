// The inventory window without widgets, over a real inventory view of a hotbar and an inventory
// container: what drags, drops and Shift-clicks ask of the server, the counts the quickbar shows
// while a placement is pending, when the grids refill and the screens show, and the item tool tip
// and model fit that it shares with the container window; then the same window over the game's
// layouts in a started GUI, for what only its widgets show: icons and the search box's keys.
#include "game/Gui/InventoryGui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <chrono>
#include <cstring>
#include <thread>

#include <glm/gtc/matrix_transform.hpp>

#include "VorlixCommon/Constants/MathConstants.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "Game/GuiTestSupport.h"
#include "game/Gui/ContainerGui.h"
#include "game/Gui/GuiFrame.h"
#include "game/Gui/GuiInput.h"
#include "game/Gui/ItemIcons.h"
#include "game/Gui/ItemPreview.h"
#include "game/Session/Managers/ToolManager.h"
#include "game/Tools/Inventory.h"
#include "support/TestSupport.h"

namespace {

using Box = InventoryGui::Box;
using containerdrag::CellItem;

const Uuid kWood = uuidFromString("51000000-0000-4000-8000-000000000001");
const Uuid kStone = uuidFromString("51000000-0000-4000-8000-000000000002");
const Uuid kTool = uuidFromString("53000000-0000-4000-8000-000000000001");

class InventoryGuiTest : public ::testing::Test {
protected:
    InventoryGuiTest() : player(4, 99)
    {
        hotbar = containers.createContainer(30, 65535);
        items = containers.createContainer(6, 100);
        carry = containers.createContainer(1, 1);
        player.setContainers(items->getId(), hotbar->getId(), carry->getId());
        Inventory::Services view;
        view.player = [this] { return &player; };
        view.playSound = [](const std::string&) {};
        view.gameMode = [this] { return mode; };
        inventory = std::make_unique<Inventory>(view);
        step();
    }

    // A slot as replication writes it: the container's revision moves on.
    static void put(Container2& container, std::int32_t slot, const Uuid& uuid, std::int32_t instance, std::uint32_t quantity)
    {
        container.setItem(slot, {uuid, instance, 0}, quantity);
        container.bumpRevision();
    }

    // The simulation's inventory step and its hand-over to the main thread.
    void step()
    {
        inventory->update();
        inventory->publish();
    }

    InventoryGui::Services services()
    {
        InventoryGui::Services s;
        s.inventory = [this] { return inventory.get(); };
        s.isOpen = [this] { return open; };
        s.interfaceHidden = [this] { return hidden; };
        s.tools = [this] {
            ++toolRefills;
            return std::vector<CellItem>{{kTool, 900, -1}};
        };
        s.gameMode = [this] { return mode; };
        s.maxStackSize = [](const Uuid& uuid) { return uuid == kTool ? 1 : 100; };
        s.playSound = [this](const char* sound) { sounds.push_back(sound); };
        s.toolTip.playSound = [this](const char* sound) { sounds.push_back(sound); };
        return s;
    }

    // The records queued since the last call, flattened.
    std::vector<TransactionRecord> takeRecords()
    {
        std::vector<TransactionRecord> out;
        for (auto& list : requests.m_transactions) out.insert(out.end(), list.begin(), list.end());
        requests.m_transactions.clear();
        return out;
    }

    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    UniqueIdProvider ids;
    NetObjManager replication;
    MessageManager messages;
    ContainerManager2 containers;
    Client2ServerEvents requests;
    PlayerBase player;
    std::shared_ptr<Container2> hotbar, items, carry;
    std::unique_ptr<Inventory> inventory;
    std::int32_t mode = InventoryGui::kSurvivalGameMode;
    bool open = false;
    bool hidden = false;
    int toolRefills = 0;
    std::vector<std::string> sounds;
};

TEST_F(InventoryGuiTest, DragsAndDropsBecomeHotbarAndInventoryRequests)
{
    put(*items, 1, kWood, -1, 5);
    step();
    InventoryGui gui(services());
    gui.preRender(0.0f);
    ASSERT_EQ(gui.cells(Box::Items).size(), 6u);
    EXPECT_EQ(gui.cells(Box::Items)[1].quantity, 5);

    // A middle drag takes half, rounded up, and the drop on the quickbar puts the item in the
    // current row's slot.
    ASSERT_TRUE(gui.startDrag(Box::Items, 1, 2, false));
    EXPECT_EQ(gui.dragQuantity(), 3);
    EXPECT_TRUE(gui.requestDrop(Box::Items, 4));
    gui.dropResult(Box::Items, 1, Box::Quickbar, 7, true);
    std::vector<TransactionRecord> records = takeRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, 0);
    EXPECT_EQ(records[0].a.item, kWood);
    EXPECT_EQ(records[0].a.slotIndex, 7);
    EXPECT_EQ(records[0].a.containerId, static_cast<std::uint32_t>(hotbar->getId()));
    EXPECT_EQ(sounds, (std::vector<std::string>{"GUI Item clicked", "GUI Item released"}));

    // Within the inventory a drop is a move of the slots.
    ASSERT_TRUE(gui.startDrag(Box::Items, 1, 0, false));
    EXPECT_EQ(gui.dragQuantity(), 5);
    gui.dropResult(Box::Items, 1, Box::Items, 4, true);
    records = takeRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, 1);
    EXPECT_EQ(records[0].a.slotIndex, 1);
    EXPECT_EQ(records[0].b.slotIndex, 4);
    EXPECT_EQ(records[0].a.containerId, static_cast<std::uint32_t>(items->getId()));

    // A quickbar item dropped where it was refused leaves the hotbar; on the quickbar it moves.
    put(*hotbar, 2, kWood, -1, 1);
    step();
    gui.preRender(0.0f);
    ASSERT_TRUE(gui.startDrag(Box::Quickbar, 2, 0, false));
    gui.dropResult(Box::Quickbar, 2, Box::Items, 3, false);
    ASSERT_TRUE(gui.startDrag(Box::Quickbar, 2, 0, false));
    gui.dropResult(Box::Quickbar, 2, Box::Quickbar, 5, true);
    records = takeRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].type, 0);
    EXPECT_TRUE(records[0].a.item.isNil());
    EXPECT_EQ(records[0].a.slotIndex, 2);
    EXPECT_EQ(records[1].type, 1);
    EXPECT_EQ(records[1].b.slotIndex, 5);

    // No second drag while one runs, none with Shift, and the play screen's strip takes none.
    ASSERT_TRUE(gui.startDrag(Box::Items, 1, 0, false));
    EXPECT_FALSE(gui.startDrag(Box::Items, 1, 0, false));
    gui.dropResult(Box::Items, 1, Box::None, -1, false);
    EXPECT_TRUE(takeRecords().empty());
    EXPECT_FALSE(gui.startDrag(Box::Items, 1, 0, true));
    EXPECT_FALSE(gui.startDrag(Box::PlayQuickbar, 2, 0, false));

    // Outside survival a drag takes the whole stack and only the quickbar takes a drop.
    mode = 1;
    ASSERT_TRUE(gui.startDrag(Box::Items, 1, 2, false));
    EXPECT_EQ(gui.dragQuantity(), 5);
    EXPECT_FALSE(gui.requestDrop(Box::Items, 4));
    EXPECT_TRUE(gui.requestDrop(Box::Quickbar, 4));
    EXPECT_FALSE(gui.requestDrop(Box::Quickbar, -1));
    gui.dropResult(Box::Items, 1, Box::Items, 4, true);
    EXPECT_TRUE(takeRecords().empty());
}

TEST_F(InventoryGuiTest, ShiftClickPutsAnItemOnTheHotbarOrSelectsTheSlotThatHoldsIt)
{
    put(*items, 0, kWood, -1, 5);
    put(*items, 1, kStone, -1, 5);
    put(*hotbar, 0, kTool, 900, 1);
    put(*hotbar, 4, kWood, -1, 1);
    step();
    InventoryGui gui(services());
    gui.preRender(0.0f);

    gui.quickAssign(Box::Items, 0, false);
    EXPECT_TRUE(takeRecords().empty()) << "a click without Shift assigns nothing";
    // Already on the hotbar: its slot is selected, nothing is sent.
    gui.quickAssign(Box::Items, 0, true);
    EXPECT_TRUE(takeRecords().empty());
    EXPECT_EQ(inventory->getState().selectedSlot, 4);
    // A new item takes the first empty slot, which becomes the selected one.
    gui.quickAssign(Box::Items, 1, true);
    std::vector<TransactionRecord> records = takeRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].a.item, kStone);
    EXPECT_EQ(records[0].a.slotIndex, 1);
    EXPECT_EQ(inventory->getState().selectedSlot, 1);
    // A quickbar cell is cleared.
    gui.quickAssign(Box::Quickbar, 4, true);
    records = takeRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].a.item.isNil());
    EXPECT_EQ(records[0].a.slotIndex, 4);
    // With every slot of the row taken nothing happens.
    for (std::int32_t slot = 0; slot < 10; ++slot) put(*hotbar, slot, kTool, 900 + slot, 1);
    step();
    gui.quickAssign(Box::Items, 1, true);
    EXPECT_TRUE(takeRecords().empty());
}

TEST_F(InventoryGuiTest, TheSelectedQuickbarCellCountsWhatThePendingPlacementLeaves)
{
    put(*items, 0, kWood, -1, 10);
    put(*hotbar, 0, kWood, -1, 1);
    step();
    InventoryGui gui(services());
    gui.preRender(0.0f);
    const CellItem cell = gui.cells(Box::PlayQuickbar)[0];
    ASSERT_EQ(cell.quantity, 10) << "a quickbar cell counts the inventory's units of its item";

    struct Case {
        std::int32_t pending;
        const char* text;
        std::int32_t colour;
    };
    for (const Case& c : {Case{0, "10", 0}, Case{4, "6", 1}, Case{12, "0", 2}, Case{10, "0", 2}}) {
        inventory->setRequiredCount(c.pending);
        std::int32_t colour = -1;
        EXPECT_EQ(gui.quickbarCountText(0, cell, false, colour), c.text) << c.pending;
        EXPECT_EQ(colour, c.colour) << c.pending;
    }
    // Outside survival the strip shows no counts.
    mode = 1;
    std::int32_t colour = -1;
    EXPECT_EQ(gui.quickbarCountText(0, cell, false, colour), "");
    EXPECT_EQ(gui.countText(kTool, 1), "");
    EXPECT_EQ(gui.countText(Uuid(), 3), "");
}

TEST_F(InventoryGuiTest, AQuickbarCellADragLeavesCountsWhatStaysAndTheDragWhatGoes)
{
    put(*items, 0, kWood, -1, 9);
    put(*hotbar, 0, kWood, -1, 1);
    put(*hotbar, 1, kWood, -1, 1);
    step();
    InventoryGui gui(services());
    gui.preRender(0.0f);
    const CellItem cell = gui.cells(Box::Quickbar)[0];
    ASSERT_EQ(cell.quantity, 9);
    // The middle button takes half, rounded up.
    ASSERT_TRUE(gui.startDrag(Box::Quickbar, 0, 2, false));
    std::int32_t colour = -1;
    EXPECT_EQ(gui.quickbarCountText(0, cell, false, colour), "4");
    EXPECT_EQ(gui.quickbarCountText(0, cell, true, colour), "5");
    EXPECT_EQ(gui.quickbarCountText(1, cell, false, colour), "9") << "a cell the drag did not start from";
    gui.dropResult(Box::Quickbar, 0, Box::None, -1, false);
    EXPECT_EQ(gui.quickbarCountText(0, cell, false, colour), "9") << "after the drop";
}

TEST_F(InventoryGuiTest, TheScreensFollowTheOpenFlagTheSeatAndTheHiddenInterface)
{
    InventoryGui gui(services());
    gui.synchronizedUpdate();
    gui.preRender(0.0f);
    EXPECT_FALSE(gui.isScreenShown());
    EXPECT_TRUE(gui.isQuickbarShown());
    EXPECT_EQ(toolRefills, 0);

    // The tool grid refills once, on the frame the inventory opens.
    open = true;
    gui.synchronizedUpdate();
    gui.synchronizedUpdate();
    gui.preRender(0.0f);
    EXPECT_EQ(toolRefills, 1);
    ASSERT_EQ(gui.cells(Box::Tools).size(), 1u);
    EXPECT_EQ(gui.cells(Box::Tools)[0].instanceId, 900);
    EXPECT_TRUE(gui.isScreenShown());
    EXPECT_FALSE(gui.isQuickbarShown());

    hidden = true;
    gui.preRender(0.0f);
    EXPECT_FALSE(gui.isScreenShown()) << "a hidden interface hides the open inventory";
    open = false;
    gui.synchronizedUpdate();
    gui.preRender(0.0f);
    EXPECT_FALSE(gui.isQuickbarShown());
    hidden = false;
    gui.setQuickbarAllowed(false);
    gui.preRender(0.0f);
    EXPECT_FALSE(gui.isQuickbarShown()) << "a seat's hotbar takes the strip's place";

    // The hotbar row follows the inventory; a row past the third asserts and changes nothing.
    inventory->setHotbarIndex(2);
    step();
    gui.preRender(0.0f);
    EXPECT_EQ(gui.hotbarRow(), 2u);
    gui.setHotbarIndex(3);
    EXPECT_EQ(gui.hotbarRow(), 2u);
    EXPECT_EQ(console.asserts.size(), 1u);
}

TEST_F(InventoryGuiTest, TheItemGridRefillsOnlyWhenTheInventoryChangesAndAnEmptySearchShowsIt)
{
    put(*items, 0, kWood, -1, 1);
    step();
    InventoryGui gui(services());
    gui.preRender(0.0f);
    ASSERT_EQ(gui.cells(Box::Items).size(), 6u);
    EXPECT_EQ(gui.cells(Box::Items)[0].uuid, kWood);
    // The view reports a change for one frame; a slot it has not seen yet is not shown.
    step();
    put(*items, 2, kStone, -1, 3);
    gui.preRender(0.0f);
    EXPECT_TRUE(gui.cells(Box::Items)[2].uuid.isNil());
    step();
    gui.preRender(0.0f);
    EXPECT_EQ(gui.cells(Box::Items)[2].uuid, kStone);

    // The placeholder's text is no search (without a language it is the empty text).
    gui.onSearchTextChanged("");
    EXPECT_FALSE(gui.isSearchShown());
}

// The search covers every item the window shows: the tools of the left column as well as the
// inventory's slots, and a tool it finds goes onto the quickbar by drag as from its column.
TEST_F(InventoryGuiTest, TheSearchFindsToolsAndItemsAndAFoundToolDragsOntoTheQuickbar)
{
    mode = 1;
    put(*items, 2, kWood, -1, 1);
    step();
    InventoryGui::Services s = services();
    s.descriptions = [] {
        auto map = std::make_shared<ItemDescriptionMap>();
        (*map)[kTool] = {"Paint Tool", "", {"paint", "colour", "tool"}};
        (*map)[kWood] = {"Wood Block", "", {"wood", "block"}};
        (*map)[kStone] = {"Stone Block", "", {"stone", "block"}};
        return std::shared_ptr<const ItemDescriptionMap>(map);
    };
    InventoryGui gui(std::move(s));
    open = true;
    gui.synchronizedUpdate();
    gui.preRender(0.0f);
    ASSERT_EQ(gui.cells(Box::Tools).size(), 1u);
    // The search runs in the background: each text's result is waited for (the grid shows again
    // once it arrived), bounded against a hang.
    const auto search = [&](const std::string& text) {
        gui.onSearchTextChanged("");
        gui.onSearchTextChanged(text);
        for (int frame = 0; frame < 2000 && !gui.isSearchShown(); ++frame) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The simulation's step each frame: the inventory reports no change.
            step();
            gui.synchronizedUpdate();
            gui.preRender(0.0f);
        }
        std::vector<std::pair<Uuid, std::int32_t>> found;
        for (const CellItem& cell : gui.cells(Box::SearchResults))
            if (!cell.uuid.isNil()) found.emplace_back(cell.uuid, cell.instanceId);
        return found;
    };
    struct Case {
        const char* text;
        std::vector<std::pair<Uuid, std::int32_t>> found;
    };
    const Case cases[] = {
        {"paint", {{kTool, 900}}},
        {"TOOL", {{kTool, 900}}},
        {"wood", {{kWood, -1}}},
        {"o", {{kTool, 900}, {kWood, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(search(c.text), c.found);
    }

    // The found tool is shown as in its column and dragged onto the quickbar as from there.
    ASSERT_FALSE(search("paint").empty());
    EXPECT_EQ(gui.cells(Box::SearchResults)[0].quantity, gui.cells(Box::Tools)[0].quantity);
    takeRecords();
    ASSERT_TRUE(gui.startDrag(Box::SearchResults, 0, 0, false));
    EXPECT_TRUE(gui.requestDrop(Box::Quickbar, 3));
    gui.dropResult(Box::SearchResults, 0, Box::Quickbar, 3, true);
    const std::vector<TransactionRecord> records = takeRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, 0);
    EXPECT_EQ(records[0].a.item, kTool);
    EXPECT_EQ(records[0].a.slotIndex, 3);
}

// The same window over the game's own layouts in a started GUI, driven as the input manager
// drives the GUI library: each call below is one input record, and a frame is drawn only where
// the test says so.
class InventoryWidgetsTest : public InventoryGuiTest {
protected:
    void SetUp() override
    {
        gpu = guitest::makeContext(kWidth, kHeight);
        ASSERT_TRUE(gpu);
        system = std::make_unique<GuiSystem>(guitest::guiServices(data, settings));
        ASSERT_TRUE(system->startGui(kWidth, kHeight));
        window = std::make_unique<InventoryGui>(services());
        window->initialize(computeGuiFrame(kWidth, kHeight));
    }
    void TearDown() override
    {
        if (window) window->destroyWindow();
        window.reset();
        system.reset();
        gpu.reset();
    }
    void drawFrame()
    {
        window->synchronizedUpdate();
        window->preRender(0.016f);
        gpu->showFrame(*system, 0, 0, 0);
    }
    // A cell of a grid of the inventory screen (the screen is built before the play screen's
    // strip, so its "QuickbarGrid" is found first).
    static MyGUI::Widget* cell(const char* grid, std::size_t index)
    {
        auto* box = MyGUI::Gui::getInstance().findWidget<MyGUI::ItemBox>(grid, false);
        return box != nullptr && index < box->getItemCount() ? box->getWidgetByIndex(index) : nullptr;
    }

    static constexpr int kWidth = 1280, kHeight = 720;
    guitest::GuiDataFolder data;
    GameSettings settings;
    std::unique_ptr<guitest::TestGpu> gpu;
    std::unique_ptr<GuiSystem> system;
    std::unique_ptr<InventoryGui> window;
};

TEST_F(InventoryWidgetsTest, AnIconShownAgainAfterItsCellWasEmptiedIsDrawn)
{
    // An item of the base icon set, in quickbar cell 0 of row 0; row 1 is empty there.
    const Uuid iconed = uuidFromString("737681c5-7e30-4edd-a0bd-45fcdaf2fe02");
    put(*hotbar, 0, iconed, -1, 1);
    step();
    drawFrame();
    auto* icon = MyGUI::Gui::getInstance().findWidget<MyGUI::ImageBox>("ItemIcon", false);
    ASSERT_NE(icon, nullptr);
    setItemIcon(icon, iconed);
    const std::string texture = icon->_getTextureName();
    ASSERT_FALSE(texture.empty());
    setItemIcon(icon, Uuid());
    EXPECT_EQ(icon->_getTextureName(), "");
    setItemIcon(icon, iconed);
    EXPECT_EQ(icon->_getTextureName(), texture) << "the same item again after an empty cell";

    // The same through the strip's row switches: row 1 and back to row 0.
    MyGUI::Widget* first = cell("QuickbarGrid", 0);
    ASSERT_NE(first, nullptr);
    auto* stripIcon = first->findWidget("ItemIcon")->castType<MyGUI::ImageBox>();
    EXPECT_EQ(stripIcon->_getTextureName(), texture);
    for (std::uint32_t row : {1u, 0u}) {
        inventory->setHotbarIndex(row);
        step();
        drawFrame();
        EXPECT_EQ(stripIcon->_getTextureName(), row == 0 ? texture : std::string()) << "row " << row;
    }
}

TEST_F(InventoryWidgetsTest, EscapeInTheSearchBoxIsPassedOnAndOtherKeysAreTyped)
{
    int escapes = 0;
    window->setSearchEscapeHandler([&] { ++escapes; });
    open = true;
    drawFrame();
    drawFrame();
    window->focusSearch();
    const GuiInputSink sink = makeGuiInputSink();
    EXPECT_TRUE(sink.text("st"));
    EXPECT_TRUE(sink.keyPress(MyGUI::KeyCode::Return, 0));
    sink.keyRelease(MyGUI::KeyCode::Return);
    EXPECT_EQ(escapes, 0);
    auto* search = MyGUI::Gui::getInstance().findWidget<MyGUI::EditBox>("Search", false);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->getOnlyText(), "st");
    sink.keyPress(MyGUI::KeyCode::Escape, 0);
    EXPECT_EQ(escapes, 1) << "the box took the key; the window that owns Escape must hear of it";
    EXPECT_EQ(MyGUI::InputManager::getInstance().getKeyFocusWidget(), nullptr);
    // Without the focus Escape is the game's: the box no longer sees it.
    EXPECT_FALSE(sink.keyRelease(MyGUI::KeyCode::Escape));
    EXPECT_FALSE(sink.keyPress(MyGUI::KeyCode::Escape, 0));
    EXPECT_EQ(escapes, 1);
}

TEST(ItemToolTip, TheSameItemAgainKeepsThePanelAndPlaysNothingAndAnEmptyCellHidesIt)
{
    std::vector<std::string> sounds;
    ItemToolTip::Services services;
    services.playSound = [&](const char* sound) { sounds.push_back(sound); };
    // The container window's tool tip is the same panel.
    ContainerGui::Services container;
    container.toolTip = services;
    ContainerGui window(container);
    ItemToolTip& tip = window.toolTip();

    const CellItem wood{kWood, -1, 4};
    EXPECT_TRUE(tip.onToolTip(ItemToolTip::Kind::Show, &wood));
    EXPECT_TRUE(tip.isShown());
    const CellItem sameElsewhere{kWood, -1, 9};
    EXPECT_FALSE(tip.onToolTip(ItemToolTip::Kind::Show, &sameElsewhere));
    EXPECT_TRUE(tip.isShown());
    EXPECT_EQ(sounds.size(), 1u);
    // Another instance of the same kind is another item.
    const CellItem otherInstance{kWood, 7, 1};
    EXPECT_TRUE(tip.onToolTip(ItemToolTip::Kind::Move, &otherInstance));
    EXPECT_EQ(sounds.size(), 2u);

    const CellItem empty{};
    EXPECT_FALSE(tip.onToolTip(ItemToolTip::Kind::Show, &empty));
    EXPECT_FALSE(tip.isShown());
    EXPECT_FALSE(tip.onToolTip(ItemToolTip::Kind::Show, nullptr));
    tip.onToolTip(ItemToolTip::Kind::Show, &otherInstance);
    EXPECT_TRUE(tip.isShown());
    EXPECT_FALSE(tip.onToolTip(ItemToolTip::Kind::Hide, &otherInstance));
    EXPECT_FALSE(tip.isShown());
    EXPECT_EQ(sounds, (std::vector<std::string>(2, "GUI Inventory highlight")));
}

TEST(ItemPreviewFit, TheCameraStandsFarEnoughForTheHeightAndTheWidth)
{
    const float sin18 = std::sin(18.0f * 3.14159265f / 180.0f);
    const float sin36 = std::sin(36.0f * 3.14159265f / 180.0f);
    const float r = std::sqrt(2.0f) * 0.25f;
    struct Case {
        glm::vec3 min, max;
        float aspect;
        float distance;
    };
    // A block seen straight on: the width decides in a square canvas, the height in a wide one.
    const Case cases[] = {
        {glm::vec3(-0.25f), glm::vec3(0.25f), 1.0f, 1.1f * r / sin18},
        {glm::vec3(-0.25f), glm::vec3(0.25f), 2.0f, r + 0.95f * 0.25f / sin18},
        {glm::vec3(0.0f), glm::vec3(2.0f, 0.5f, 0.5f), 2.0f, 1.1f * std::sqrt(1.0f + 0.0625f) / sin36},
    };
    for (const Case& c : cases) {
        const ItemPreviewFit fit = itempreview::fit(c.min, c.max, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), c.aspect);
        EXPECT_NEAR(fit.distance, c.distance, 1e-4f) << c.aspect;
        const glm::vec3 centre = (c.min + c.max) * 0.5f;
        EXPECT_NEAR(glm::length(fit.offset + centre), 0.0f, 1e-6f);
    }
    // Turned a quarter about the vertical axis the long side points at the camera: only the
    // height's formula sees the change.
    const glm::quat quarter = glm::angleAxis(1.5707963f, glm::vec3(0.0f, 0.0f, 1.0f));
    const ItemPreviewFit turned = itempreview::fit(glm::vec3(0.0f), glm::vec3(2.0f, 0.5f, 0.5f), quarter, 2.0f);
    EXPECT_NEAR(turned.distance, 1.1f * std::sqrt(1.0f + 0.0625f) / sin36, 1e-4f);
    const glm::quat tilt = glm::angleAxis(1.5707963f, glm::vec3(1.0f, 0.0f, 0.0f));
    const ItemPreviewFit tall = itempreview::fit(glm::vec3(0.0f), glm::vec3(0.5f, 2.0f, 0.5f), tilt, 1.0f);
    EXPECT_NEAR(tall.distance, std::sqrt(0.125f) + 0.95f * 1.0f / sin18, 1e-4f);
}

TEST(ItemPreviewFit, TheModelTurnsAboutItsCentreInFrontOfTheCamera)
{
    ItemPreviewFit fit;
    fit.offset = glm::vec3(-1.0f, -1.0f, -1.0f);
    fit.distance = 3.0f;
    const glm::quat none(1.0f, 0.0f, 0.0f, 0.0f);
    // The centre lands in front of the camera; a point east of it turns north after a quarter.
    const glm::vec4 centre = itempreview::worldMatrix(fit, none, 1.5707963f) * glm::vec4(1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_NEAR(glm::length(glm::vec3(centre) - glm::vec3(0.0f, 3.0f, 0.0f)), 0.0f, 1e-5f);
    const glm::vec4 east = itempreview::worldMatrix(fit, none, 1.5707963f) * glm::vec4(2.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_NEAR(glm::length(glm::vec3(east) - glm::vec3(0.0f, 4.0f, 0.0f)), 0.0f, 1e-5f);
    // The camera looks along +Y with +Z up: ahead is -Z in view space, up is +Y.
    const glm::vec4 ahead = itempreview::viewMatrix() * glm::vec4(0.0f, 3.0f, 1.0f, 1.0f);
    EXPECT_NEAR(glm::length(glm::vec3(ahead) - glm::vec3(0.0f, 1.0f, -3.0f)), 0.0f, 1e-6f);
}

// A tool is drawn by the model its definition names, turned by its preview rotation: the paint
// tool tinted, every other tool white. An item that is neither a shape nor a tool keeps the model
// shown.
TEST(ItemPreviewTools, AToolShowsItsModelAndOnlyThePaintToolIsTinted)
{
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    DirectoryManager directories;
    directories.addPathVariable("$GAME_DATA", VORLIX_DATA_DIR "/Data");
    ToolManager tools;
    tools.loadToolDatabase();
    const Uuid sledgehammer = uuidFromString("ed185725-ea12-43fc-9cd7-4295d0dbf88b");
    for (const Uuid& tool : tools.getToolUuids()) EXPECT_NE(tools.getPreviewRenderable(tool), nullptr) << tool.toString();
    EXPECT_EQ(tools.getPreviewRenderable(sledgehammer), tools.getPreviewRenderable(sledgehammer)) << "read once";
    EXPECT_EQ(tools.getPreviewRenderable(kWood), nullptr);

    ItemPreview preview;
    preview.build(itempreview::kPaintTool);
    ASSERT_TRUE(preview.hasModel());
    // Colour bytes as the world's batches write a shape coloured 00FFE0.
    const auto colourBytes = [&preview] {
        const std::uint8_t* record = preview.instanceRecord();
        return record != nullptr ? std::vector<int>(record + 64, record + 68) : std::vector<int>();
    };
    EXPECT_EQ(colourBytes(), (std::vector<int>{0xFF, 0xE0, 0xFF, 0x00}));
    // The tools' models stand on +Y; the default rotation stands them up before the tilt.
    const glm::quat expected = rotationX25 * itempreview::toolRotation(tools.getPreviewRotation(itempreview::kPaintTool));
    EXPECT_NEAR(std::fabs(glm::dot(preview.rotation(), expected)), 1.0f, 1e-5f);
    const glm::vec3 up = itempreview::toolRotation(tools.getPreviewRotation(sledgehammer)) * glm::vec3(0.0f, 1.0f, 0.0f);
    EXPECT_NEAR(glm::length(up - glm::vec3(0.0f, 0.0f, 1.0f)), 0.0f, 1e-5f);

    preview.build(sledgehammer);
    EXPECT_EQ(colourBytes(), std::vector<int>(4, 0xFF));
    preview.build(kWood);
    EXPECT_TRUE(preview.hasModel()) << "nothing to draw for it: the sledgehammer stays";
    EXPECT_EQ(colourBytes(), std::vector<int>(4, 0xFF));
}

}  // namespace
