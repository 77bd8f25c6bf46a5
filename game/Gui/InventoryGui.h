#pragma once
// The local player's inventory screen and the play screen's quickbar. The screen shows the tools
// the player owns, one cell per slot of the inventory container (or the matches of the search
// text), the ten cells of the current hotbar row with its three row buttons, and a tool tip with
// a turning model of the hovered item. The quickbar strip shows the hotbar while the screen is
// closed. Dragging, dropping and Shift-clicking cells become requests of the Inventory, which
// queues container transactions; the cells only ever show the replicated containers. Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/Gui/ContainerTransactions.h"
#include "game/Gui/GuiFrame.h"
#include "game/Gui/InventorySearch.h"
#include "game/Gui/ItemBoxForward.h"
#include "game/Gui/ItemGridServices.h"
#include "game/Gui/ItemToolTip.h"

class Inventory;

namespace MyGUI {
class Button;
class EditBox;
struct KeyCode;
using Char = unsigned int;
}  // namespace MyGUI

class InventoryGui {
public:
    static constexpr std::int32_t kSurvivalGameMode = ItemGridServices::kSurvivalGameMode;
    static constexpr std::int32_t kQuickbarCells = 10;
    static constexpr std::int32_t kRows = 3;

    // The item boxes, and the grid kinds a drag records (the two grids of inventory slots are
    // one kind; the play screen's strip takes no drags).
    enum class Box { Tools, Items, SearchResults, Quickbar, PlayQuickbar, None };
    enum GridKind : std::int32_t { kNoGrid = -1, kItemGrid = 1, kQuickbarGrid = 2, kToolGrid = 3 };

    struct Services : ItemGridServices {
        // The local player's inventory view; null while there is no local player.
        std::function<Inventory*()> inventory;
        // Whether the local player has the inventory open, and hides the interface.
        std::function<bool()> isOpen;
        std::function<bool()> interfaceHidden;
        // The tools the local player owns, as cells {tool uuid, tool id, -1}.
        std::function<std::vector<containerdrag::CellItem>()> tools;
        std::function<std::shared_ptr<const ItemDescriptionMap>()> descriptions;
    };

    InventoryGui();
    explicit InventoryGui(Services services);
    ~InventoryGui();
    InventoryGui(const InventoryGui&) = delete;
    InventoryGui& operator=(const InventoryGui&) = delete;

    void initialize(const GuiFrame& frame);
    void rebuild(const GuiFrame& frame);
    void destroyWindow();
    void synchronizedUpdate();
    void preRender(float dt);
    // The GUI manager: the strip gives way to a seat's hotbar.
    void setQuickbarAllowed(bool allowed) { m_bQuickbarAllowed = allowed; }
    void setHotbarIndex(std::uint32_t row);
    void focusSearch();
    // Escape in the search box: the box drops the key focus and takes the key, so the window
    // that owns Escape hears of the press from here.
    void setSearchEscapeHandler(std::function<void()> handler) { m_searchEscape = std::move(handler); }
    void onSearchTextChanged(const std::string& text);

    bool isOpen() const { return m_bOpenApplied; }
    bool isScreenShown() const { return m_bScreenShown; }
    bool isQuickbarShown() const { return m_bQuickbarShown; }
    std::uint32_t hotbarRow() const { return m_uRow; }
    const std::vector<containerdrag::CellItem>& cells(Box box) const;
    bool isSearchShown() const { return m_bSearchShown; }
    ItemToolTip& toolTip() { return m_toolTip; }

    // What a cell shows as its count: a number in survival for items that stack, else nothing.
    std::string countText(const Uuid& item, std::int32_t quantity) const;
    // The count a quickbar cell shows and its colour (0 white, 1 yellow, 2 red): the selected
    // cell takes off what the build preview would use.
    std::string quickbarCountText(std::int32_t cell, const containerdrag::CellItem& item, bool dragImage,
                                  std::int32_t& colour) const;

    // The drag and drop as the item boxes report them; true when the drag may start or the drop
    // may land.
    bool startDrag(Box box, std::int32_t cell, std::int32_t button, bool shift);
    bool requestDrop(Box receiver, std::int32_t receiverCell) const;
    void dropResult(Box sender, std::int32_t senderCell, Box receiver, std::int32_t receiverCell, bool accepted);
    // A mouse press on a cell: with Shift the item goes to the hotbar (or leaves it).
    void quickAssign(Box box, std::int32_t cell, bool shift);
    // A tool-tip event over a cell (-1 none).
    void showToolTip(Box box, std::int32_t cell, ItemToolTip::Kind kind);

    std::int32_t dragGrid() const { return m_drag.source; }
    std::int32_t dragQuantity() const { return m_drag.quantity; }

private:
    bool survival() const;
    Inventory* inventory() const;
    static GridKind gridOf(Box box);
    containerdrag::CellItem cellItem(Box box, std::int32_t cell) const;
    std::vector<containerdrag::CellItem>& cellsOf(Box box);
    bool isDragSource(Box box, std::int32_t cell) const;

    void buildScreen(const GuiFrame& frame);
    void buildQuickbar();
    void refreshToolGrid();
    void refreshItemGrid();
    void refreshQuickbars();
    void redraw(Box box);
    void syncBoxCount(Box box, bool layoutLast);
    void feedSearchResults();
    void selectRowIndicators();
    void applyVisibility();

    Box boxOf(const MyGUI::Widget* widget) const;
    MyGUI::ItemBox* itemBox(Box box) const;
    void registerGrid(MyGUI::ItemBox* box, bool dragAndDrop);
    void onCreateItemWidget(MyGUI::ItemBox* sender, MyGUI::Widget* item);
    void onRequestItemCoord(MyGUI::ItemBox* sender, MyGUI::IntCoord& coord, bool drag);
    void onDrawItem(MyGUI::ItemBox* sender, MyGUI::Widget* item, const MyGUI::IBDrawItemInfo& info);
    void onStartDrag(MyGUI::DDContainer* sender, const MyGUI::DDItemInfo& info, bool& result);
    void onRequestDrop(MyGUI::DDContainer* sender, const MyGUI::DDItemInfo& info, bool& result);
    void onDropResult(MyGUI::DDContainer* sender, const MyGUI::DDItemInfo& info, bool result);
    void onNotifyItem(MyGUI::ItemBox* sender, const MyGUI::IBNotifyItemData& info);
    void onToolTip(MyGUI::Widget* sender, const MyGUI::ToolTipInfo& info);
    void onIndicatorClick(MyGUI::Widget* sender);
    void onSearchChanged(MyGUI::EditBox* sender);
    void onSearchLostFocus(MyGUI::Widget* sender, MyGUI::Widget* next);
    void onSearchClick(MyGUI::Widget* sender);

    Services m_services;
    GuiFrame m_frame;
    MyGUI::Widget* m_pRoot = nullptr;
    MyGUI::Widget* m_pQuickbarRoot = nullptr;
    MyGUI::ItemBox* m_pTools = nullptr;
    MyGUI::ItemBox* m_pItems = nullptr;
    MyGUI::ItemBox* m_pSearchResults = nullptr;
    MyGUI::ItemBox* m_pQuickbar = nullptr;
    MyGUI::ItemBox* m_pPlayQuickbar = nullptr;
    MyGUI::EditBox* m_pSearch = nullptr;
    std::vector<MyGUI::Button*> m_playIndicators;
    std::vector<MyGUI::Button*> m_indicators;
    std::uint32_t m_uRow = 0;

    // The running drag from a grid kind's cell.
    containerdrag::RunningDrag m_drag;

    bool m_bOpenRequested = false;
    bool m_bOpenApplied = false;
    bool m_bQuickbarAllowed = true;
    bool m_bScreenShown = false;
    bool m_bQuickbarShown = false;
    bool m_bSearchShown = false;
    std::string m_searchText;
    std::function<void()> m_searchEscape;

    std::vector<containerdrag::CellItem> m_tools, m_items, m_searchResults, m_quickbar;
    InventorySearch m_search;
    ItemToolTip m_toolTip;
};
