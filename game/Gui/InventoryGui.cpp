/*
 * Shows the inventory screen and the in-game quickbar as grids of cells copied from the local
 * player's Inventory. Data flows one way: the refresh methods copy slots into the cell lists, and
 * the item boxes draw from those lists through callbacks. Drops, shift-clicks and row clicks send
 * requests to the Inventory, and their outcome comes back through its published state, which
 * preRender reads. synchronizedUpdate picks up finished searches and the opening of the window,
 * while preRender feeds results and sets visibility. The cell lists, the search text and the
 * selected row outlive the widgets, so rebuild can recreate the window from them.
 */
#include "game/Gui/InventoryGui.h"

#include <MyGUI.h>
#include <MyGUI_ToolTipManager.h>

#include <algorithm>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Tools/Tool.h"
#include "game/Gui/GuiInput.h"
#include "game/Gui/ItemGridServices.h"
#include "game/Gui/ItemGridSupport.h"
#include "game/Gui/ItemIcons.h"
#include "game/Player/MyPlayer.h"
#include "game/Session/GameInstance.h"
#include "game/Session/Managers/ToolManager.h"
#include "game/Tools/Inventory.h"
#include "game/Tools/LocalPlayerTools.h"

using containerdrag::CellItem;
using itemgrid::cellIndex;
using itemgrid::childWidget;

namespace {

// Cell edges before scaling; onRequestItemCoord multiplies them by the frame's scale.
constexpr int kToolCellSize = 90;
constexpr int kItemCellSize = 98;
// A language tag, which setCaptionWithReplacing turns into the translated text.
// onSearchTextChanged looks up the same tag to recognise the placeholder.
constexpr const char* kSearchPlaceholder = "#{INVENTORY_SEARCH}";

void inventoryGuiAssert(bool condition, const char* text, int line)
{
    if (!condition) assertFailed(text, "InventoryGui", line);
}

// Null when there is no local player or when its tools are not LocalPlayerTools. Callers have to
// expect that.
Inventory* localInventory()
{
    auto* tools = g_vorlixMyPlayer != nullptr ? dynamic_cast<LocalPlayerTools*>(&g_vorlixMyPlayer->tools()) : nullptr;
    return tools != nullptr ? &tools->inventory() : nullptr;
}

InventoryGui::Services gameInventoryServices()
{
    InventoryGui::Services services;
    // Assigns just the base part of the struct; the members set below belong to the derived
    // Services.
    static_cast<ItemGridServices&>(services) = ItemGridServices::game();
    services.inventory = localInventory;
    services.isOpen = [] { return g_vorlixMyPlayer != nullptr && g_vorlixMyPlayer->tools().isInventoryOpen(); };
    services.interfaceHidden = [] { return g_vorlixMyPlayer != nullptr && g_vorlixMyPlayer->isGuiHidden(); };
    services.tools = [] {
        std::vector<CellItem> cells;
        const PlayerBase* player = g_vorlixMyPlayer != nullptr ? g_vorlixMyPlayer->getPlayer() : nullptr;
        if (player == nullptr || g_vorlixToolManager == nullptr) return cells;
        // Tools carry the quantity -1, which means that they have no count. Since it differs from
        // 0, onDrawItem does not grey their icons.
        for (const auto& tool : g_vorlixToolManager->getPlayerTools(static_cast<std::int32_t>(player->getId())))
            if (tool) cells.push_back({tool->getToolTypeId(), tool->getId(), -1});
        return cells;
    };
    services.descriptions = []() -> std::shared_ptr<const ItemDescriptionMap> {
        // Without the description manager the search gets an empty map instead of a null pointer.
        if (g_vorlixInventoryItemDescriptions == nullptr) return std::make_shared<const ItemDescriptionMap>();
        return g_vorlixInventoryItemDescriptions->snapshot();
    };
    return services;
}

CellItem cellOf(const ItemData& item, std::int32_t quantity) { return {item.uuid, item.instanceId, quantity}; }

ItemData itemOf(const CellItem& cell)
{
    ItemData item;
    item.uuid = cell.uuid;
    item.instanceId = cell.instanceId;
    // Clamped before the narrowing cast: a tool's -1 becomes 0, where a bare cast would give
    // 65535.
    item.quantity = static_cast<std::uint16_t>(std::max(cell.quantity, 0));
    return item;
}

}  // namespace

InventoryGui::InventoryGui() : InventoryGui(gameInventoryServices()) {}

// The quickbar list gets its full size here, and refreshQuickbars writes into it by index without
// resizing it.
InventoryGui::InventoryGui(Services services)
    : m_services(std::move(services)), m_quickbar(kQuickbarCells), m_toolTip(m_services.toolTip)
{
    // One empty cell stands in the item grid until the inventory is known.
    m_items.resize(1);
}

InventoryGui::~InventoryGui() { destroyWindow(); }

// Called without a test for emptiness, unlike most of the other services, so it must be set by
// whoever passes in their own Services.
bool InventoryGui::survival() const { return m_services.survival(); }

Inventory* InventoryGui::inventory() const { return m_services.inventory ? m_services.inventory() : nullptr; }

// ---- Building -----------------------------------------------------------------------------------

void InventoryGui::initialize(const GuiFrame& frame)
{
    // Kept because onRequestItemCoord needs the scale whenever a grid asks for its cell size, long
    // after the build. This is the path for the first build; rebuild is the one that removes an
    // existing window.
    m_frame = frame;
    m_drag.reset();
    // Without a GUI the widget pointers stay null, and the code that works on the cells copes with
    // that.
    if (MyGUI::Gui::getInstancePtr() == nullptr) return;
    MyGUI::ToolTipManager::getInstance().setDelayVisible(0.0f);
    buildScreen(frame);
    buildQuickbar();
}

void InventoryGui::buildScreen(const GuiFrame& frame)
{
    MyGUI::Gui& gui = MyGUI::Gui::getInstance();
    m_pRoot = gui.createWidget<MyGUI::Widget>("", MyGUI::IntCoord(frame.left, frame.top, frame.width, frame.height),
                                             MyGUI::Align::Bottom | MyGUI::Align::HCenter, "Overlapped");
    MyGUI::LayoutManager::getInstance().loadLayout("Inventory.layout", "", m_pRoot);
    const MyGUI::IntSize view = MyGUI::RenderManager::getInstance().getViewSize();
    // The root now covers the whole view, so the panel is placed in view coordinates: in a
    // 1920x1080 view a 1200x800 panel goes to x 360, y 280.
    m_pRoot->setCoord(0, 0, view.width, view.height);
    if (MyGUI::Widget* panel = m_pRoot->findWidget("InventoryPanel"))
        panel->setPosition((view.width - panel->getWidth()) / 2, view.height - panel->getHeight());
    m_pTools = childWidget<MyGUI::ItemBox>(m_pRoot, "ToolGrid");
    m_pItems = childWidget<MyGUI::ItemBox>(m_pRoot, "ItemGrid");
    m_pSearchResults = childWidget<MyGUI::ItemBox>(m_pRoot, "SearchResultGrid");
    m_pQuickbar = childWidget<MyGUI::ItemBox>(m_pRoot, "QuickbarGrid");
    // The box pointers must be assigned before this, because the callbacks tell the grids apart
    // through boxOf, which compares the sender with these members.
    for (MyGUI::ItemBox* box : {m_pTools, m_pItems, m_pSearchResults, m_pQuickbar}) registerGrid(box, true);
    // The search state survives a rebuild, so the grid that was showing before is the one that
    // shows again.
    if (m_pSearchResults != nullptr) m_pSearchResults->setVisible(m_bSearchShown);
    if (m_pItems != nullptr) m_pItems->setVisible(!m_bSearchShown);
    m_pSearch = childWidget<MyGUI::EditBox>(m_pRoot, "Search");
    if (m_pSearch != nullptr) {
        if (m_searchText.empty()) m_pSearch->setCaptionWithReplacing(kSearchPlaceholder);
        else m_pSearch->setOnlyText(m_searchText);
        if (MyGUI::Widget* client = m_pSearch->getClientWidget())
            client->eventMouseButtonClick += MyGUI::newDelegate(this, &InventoryGui::onSearchClick);
        m_pSearch->eventKeyLostFocus += MyGUI::newDelegate(this, &InventoryGui::onSearchLostFocus);
        m_pSearch->eventEditTextChange = MyGUI::newDelegate(this, &InventoryGui::onSearchChanged);
        // The handler is looked up when Escape is pressed, so m_searchEscape may be set or changed
        // after the window is built.
        passEscapeOn(m_pSearch, [this] {
            if (m_searchEscape) m_searchEscape();
        });
    }
    m_indicators.clear();
    MyGUI::Widget* quickbarPanel = m_pRoot->findWidget("QuickbarPanel");
    for (int i = 0; i < kRows; ++i) {
        const std::string name = "HotbarIndicator_" + std::to_string(i);
        auto* button = childWidget<MyGUI::Button>(quickbarPanel, name.c_str());
        if (button != nullptr) button->eventMouseButtonClick += MyGUI::newDelegate(this, &InventoryGui::onIndicatorClick);
        // A missing button is stored as null, so that an entry's position still equals its row
        // number. selectRowIndicators and onIndicatorClick rely on that.
        m_indicators.push_back(button);
    }
    // Comes after registerGrid, because adding items can make the box ask for widgets, sizes and
    // drawing through the delegates.
    for (Box box : {Box::Tools, Box::Items, Box::SearchResults, Box::Quickbar}) syncBoxCount(box, true);
    m_toolTip.bind(m_pRoot);
    // Stays hidden until applyVisibility decides which of the two roots shows.
    m_pRoot->setVisible(false);
}

void InventoryGui::buildQuickbar()
{
    // Takes its place from the inventory screen's own quickbar panel, so both bars sit on the same
    // spot. buildScreen must therefore run first; without the panel the root gets an empty
    // rectangle.
    MyGUI::Widget* panel = m_pRoot != nullptr ? m_pRoot->findWidget("QuickbarPanel") : nullptr;
    const MyGUI::IntCoord place = panel != nullptr ? panel->getAbsoluteCoord() : MyGUI::IntCoord(0, 0, 0, 0);
    m_pQuickbarRoot = MyGUI::Gui::getInstance().createWidget<MyGUI::Widget>("", place, MyGUI::Align::Bottom, "Wallpaper");
    MyGUI::LayoutManager::getInstance().loadLayout("quickbar_indexed.layout", "", m_pQuickbarRoot);
    m_pPlayQuickbar = childWidget<MyGUI::ItemBox>(m_pQuickbarRoot, "QuickbarGrid");
    // Display only: no dragging, no tooltips and no mouse focus.
    registerGrid(m_pPlayQuickbar, false);
    syncBoxCount(Box::PlayQuickbar, true);
    m_playIndicators.clear();
    for (int i = 0; i < kRows; ++i) {
        const std::string name = "HotbarIndicator_" + std::to_string(i);
        // These indicators get no click handler. Nulls are kept here too, so that position and row
        // agree.
        m_playIndicators.push_back(childWidget<MyGUI::Button>(m_pQuickbarRoot, name.c_str()));
    }
    selectRowIndicators();
    m_pQuickbarRoot->setVisible(false);
}

void InventoryGui::registerGrid(MyGUI::ItemBox* box, bool dragAndDrop)
{
    if (box == nullptr) return;
    // Clicking a cell does not take the keyboard focus.
    box->setNeedKeyFocus(false);
    // The request delegates hold a single handler and are assigned, while the events further down
    // can have several and are added to.
    box->requestCreateWidgetItem = MyGUI::newDelegate(this, &InventoryGui::onCreateItemWidget);
    box->requestCoordItem = MyGUI::newDelegate(this, &InventoryGui::onRequestItemCoord);
    box->requestDrawItem = MyGUI::newDelegate(this, &InventoryGui::onDrawItem);
    if (!dragAndDrop) {
        box->setNeedMouseFocus(false);
        return;
    }
    box->setNeedDragDrop(true);
    box->setNeedToolTip(true);
    box->eventStartDrag += MyGUI::newDelegate(this, &InventoryGui::onStartDrag);
    box->eventRequestDrop += MyGUI::newDelegate(this, &InventoryGui::onRequestDrop);
    box->eventDropResult += MyGUI::newDelegate(this, &InventoryGui::onDropResult);
    box->eventNotifyItem += MyGUI::newDelegate(this, &InventoryGui::onNotifyItem);
    box->eventToolTip += MyGUI::newDelegate(this, &InventoryGui::onToolTip);
}

void InventoryGui::destroyWindow()
{
    // Unbound while the root still exists, since the tooltip was bound to it in buildScreen.
    m_toolTip.unbind();
    m_toolTip.preview().clear();
    if (MyGUI::Gui::getInstancePtr() != nullptr && MyGUI::WidgetManager::getInstancePtr() != nullptr) {
        // The quickbar has a root of its own, outside the inventory's, and has to be destroyed
        // separately.
        if (m_pQuickbarRoot != nullptr) MyGUI::WidgetManager::getInstance().destroyWidget(m_pQuickbarRoot);
        if (m_pRoot != nullptr) MyGUI::WidgetManager::getInstance().destroyWidget(m_pRoot);
    }
    m_pRoot = m_pQuickbarRoot = nullptr;
    // With these null, itemBox returns null and boxOf finds no match, so refreshes between two
    // windows change the cell lists alone.
    m_pTools = m_pItems = m_pSearchResults = m_pQuickbar = m_pPlayQuickbar = nullptr;
    m_pSearch = nullptr;
    m_indicators.clear();
    m_playIndicators.clear();
}

void InventoryGui::rebuild(const GuiFrame& frame)
{
    m_frame = frame;
    m_toolTip.hide();
    destroyWindow();
    if (MyGUI::Gui::getInstancePtr() == nullptr) return;
    buildScreen(frame);
    buildQuickbar();
    selectRowIndicators();
    // Without an inventory the new grids keep showing the cells from before, which buildScreen and
    // buildQuickbar have already synced.
    if (inventory() != nullptr) {
        refreshQuickbars();
        refreshItemGrid();
        refreshToolGrid();
    }
    // Both roots were built hidden, so the current state has to be applied again.
    applyVisibility();
}

// ---- Every frame --------------------------------------------------------------------------------

void InventoryGui::synchronizedUpdate()
{
    // New results replace the old ones. The grid is emptied and shown here, and its cells arrive
    // from preRender through feedSearchResults.
    if (m_search.poll()) {
        m_searchResults.clear();
        syncBoxCount(Box::SearchResults, true);
        m_bSearchShown = true;
        if (m_pItems != nullptr) m_pItems->setVisible(false);
        if (m_pSearchResults != nullptr) m_pSearchResults->setVisible(true);
    }
    if (inventory() == nullptr) return;
    const bool open = m_services.isOpen && m_services.isOpen();
    // Runs on the change from closed to open and not on each update while open, because it fetches
    // the whole tool list.
    if (open && !m_bOpenRequested) refreshToolGrid();
    m_bOpenRequested = open;
}

void InventoryGui::preRender(float dt)
{
    Inventory* inv = inventory();
    if (inv == nullptr) return;
    const Inventory::State& state = inv->getPublishedState();
    // A negative row is ignored; otherwise the cast would turn -1 into a huge index.
    if (state.hotbarRow >= 0 && static_cast<std::uint32_t>(state.hotbarRow) != m_uRow)
        setHotbarIndex(static_cast<std::uint32_t>(state.hotbarRow));
    if (state.hotbarChanged) refreshQuickbars();
    // Passing the current text again does the right thing in both states: with no search it
    // refills the item grid, and with one it starts the search anew on the changed items.
    if (state.inventoryChanged) onSearchTextChanged(m_searchText);
    if (m_search.hasWaitingResults()) feedSearchResults();
    applyVisibility();
    // Uses the open state noted by synchronizedUpdate. The preview spins while the inventory is
    // open and is emptied once it is closed.
    if (m_bOpenRequested)
        m_toolTip.preview().spin(dt);
    else
        m_toolTip.preview().clear();
}

void InventoryGui::applyVisibility()
{
    const bool hidden = m_services.interfaceHidden && m_services.interfaceHidden();
    const bool open = m_services.isOpen && m_services.isOpen();
    m_bOpenApplied = open;
    // The two are never shown together: open shows the screen, closed shows the quickbar if it is
    // allowed, and a hidden interface shows neither.
    m_bScreenShown = open && !hidden;
    m_bQuickbarShown = !open && !hidden && m_bQuickbarAllowed;
    if (m_pRoot != nullptr) m_pRoot->setVisible(m_bScreenShown);
    if (m_pQuickbarRoot != nullptr) m_pQuickbarRoot->setVisible(m_bQuickbarShown);
    // Otherwise a tooltip could stay on screen after the window beneath it has gone.
    if (!m_bScreenShown) m_toolTip.hide();
}

// ---- Cells --------------------------------------------------------------------------------------

std::vector<CellItem>& InventoryGui::cellsOf(Box box)
{
    // Reuses the const lookup. Dropping const is valid for the member lists, but Box::None yields
    // the shared constant empty list, which must not be written to.
    return const_cast<std::vector<CellItem>&>(static_cast<const InventoryGui*>(this)->cells(box));
}

const std::vector<CellItem>& InventoryGui::cells(Box box) const
{
    static const std::vector<CellItem> none;
    switch (box) {
    case Box::Tools: return m_tools;
    case Box::Items: return m_items;
    case Box::SearchResults: return m_searchResults;
    // Both quickbars show the same cells, so one refresh serves the two.
    case Box::Quickbar:
    case Box::PlayQuickbar: return m_quickbar;
    default: return none;
    }
}

// An index outside the list gives an empty item, so callers can pass a cell straight from an
// event.
CellItem InventoryGui::cellItem(Box box, std::int32_t cell) const
{
    const std::vector<CellItem>& list = cells(box);
    if (cell < 0 || static_cast<std::size_t>(cell) >= list.size()) return {};
    return list[static_cast<std::size_t>(cell)];
}

MyGUI::ItemBox* InventoryGui::itemBox(Box box) const
{
    switch (box) {
    case Box::Tools: return m_pTools;
    case Box::Items: return m_pItems;
    case Box::SearchResults: return m_pSearchResults;
    case Box::Quickbar: return m_pQuickbar;
    case Box::PlayQuickbar: return m_pPlayQuickbar;
    default: return nullptr;
    }
}

InventoryGui::Box InventoryGui::boxOf(const MyGUI::Widget* widget) const
{
    // Needed because a drop outside of any grid has no receiver. It also keeps a null widget from
    // matching a grid that was not built.
    if (widget == nullptr) return Box::None;
    for (Box box : {Box::Tools, Box::Items, Box::SearchResults, Box::Quickbar, Box::PlayQuickbar})
        if (itemBox(box) == widget) return box;
    return Box::None;
}

InventoryGui::GridKind InventoryGui::gridOf(Box box)
{
    switch (box) {
    case Box::Items:
    // The item grid and the search results count as one kind for dragging; onDrawItem shows one or
    // the other, never both at once.
    case Box::SearchResults: return kItemGrid;
    case Box::Quickbar: return kQuickbarGrid;
    case Box::Tools: return kToolGrid;
    default: return kNoGrid;
    }
}

void InventoryGui::syncBoxCount(Box box, bool layoutLast)
{
    MyGUI::ItemBox* grid = itemBox(box);
    if (grid == nullptr) return;
    const std::size_t n = cells(box).size();
    // With an unchanged count a redraw is enough, and the widgets are kept.
    if (grid->getItemCount() == n) {
        grid->redrawAllItems();
        return;
    }
    grid->removeAllItems();
    // The second argument asks for a layout update. With layoutLast set, three cells pass false,
    // false, true, so the grid is laid out once at the end; without it, each added cell updates
    // the layout.
    for (std::size_t i = 0; i < n; ++i) grid->addItem(MyGUI::Any::Null, !layoutLast || i + 1 == n);
}

void InventoryGui::redraw(Box box)
{
    if (MyGUI::ItemBox* grid = itemBox(box)) grid->redrawAllItems();
}

void InventoryGui::refreshToolGrid()
{
    inventoryGuiAssert(inventory() != nullptr, "PlayCore::getMyPlayer()", __LINE__);
    std::vector<CellItem> tools = m_services.tools ? m_services.tools() : std::vector<CellItem>{};
    // Compared before the move below overwrites the old list. The form with four iterators also
    // treats lists of different length as changed.
    const bool changed = !std::equal(tools.begin(), tools.end(), m_tools.begin(), m_tools.end(),
                                     [](const CellItem& a, const CellItem& b) { return a.isSameItem(b); });
    m_tools = std::move(tools);
    syncBoxCount(Box::Tools, false);
    // The search covers the tools too: a shown search follows a changed column.
    if (changed && !m_searchText.empty()) onSearchTextChanged(m_searchText);
}

void InventoryGui::refreshItemGrid()
{
    Inventory* inv = inventory();
    inventoryGuiAssert(inv != nullptr, "PlayCore::getMyPlayer()", __LINE__);
    if (inv == nullptr) return;
    const std::shared_ptr<Container2>& container = inv->getInventoryContainer();
    // Without a container the grid ends up with no cells.
    const std::uint32_t n = container ? container->getSize() : 0;
    m_items.assign(n, CellItem{});
    for (std::uint32_t slot = 0; slot < n; ++slot) {
        const auto i = static_cast<std::int32_t>(slot);
        // The count is taken from getQuantity and not from the item's own quantity field.
        m_items[slot] = cellOf(container->getItem(i), container->getQuantity(i));
    }
    syncBoxCount(Box::Items, true);
}

void InventoryGui::refreshQuickbars()
{
    Inventory* inv = inventory();
    inventoryGuiAssert(inv != nullptr, "PlayCore::getMyPlayer()", __LINE__);
    if (inv == nullptr) return;
    for (std::int32_t i = 0; i < kQuickbarCells; ++i)
        m_quickbar[static_cast<std::size_t>(i)] = cellOf(inv->getHotbarItem(i), inv->getHotbarQuantity(i));
    // The selection is set after syncBoxCount, because refilling a box drops its selected index. A
    // slot outside the quickbar selects nothing.
    const std::int32_t selected = inv->getPublishedState().selectedSlot;
    for (Box box : {Box::PlayQuickbar, Box::Quickbar}) {
        syncBoxCount(box, true);
        if (MyGUI::ItemBox* grid = itemBox(box))
            grid->setIndexSelected(selected >= 0 && selected < kQuickbarCells ? static_cast<std::size_t>(selected)
                                                                               : MyGUI::ITEM_NONE);
    }
}

std::string InventoryGui::countText(const Uuid& item, std::int32_t quantity) const
{
    if (item.isNil()) return {};
    // Items that do not stack show no number. With a stack size of 100 a quantity of 12 gives
    // "12", with a stack size of 1 it gives an empty text. A missing service counts as a size of
    // 1.
    const std::int32_t stack = m_services.maxStackSize ? m_services.maxStackSize(item) : 1;
    return stack > 1 ? std::to_string(quantity) : std::string();
}

bool InventoryGui::isDragSource(Box box, std::int32_t cell) const
{
    return m_drag.startedAt(gridOf(box), cell);
}

std::string InventoryGui::quickbarCountText(std::int32_t cell, const CellItem& item, bool dragImage,
                                            std::int32_t& colour) const
{
    // The colour is a code that onDrawItem translates: 0 is white, 1 yellow and 2 red.
    colour = 0;
    if (!survival()) return {};
    // The drag cases come before the pending one. Dragging 4 out of 10 shows 4 on the drag image
    // and 6 in the source cell.
    if (dragImage) return countText(item.uuid, m_drag.quantity);
    if (isDragSource(Box::Quickbar, cell)) return countText(item.uuid, item.quantity - m_drag.quantity);
    const Inventory* inv = inventory();
    const std::int32_t pending = inv != nullptr ? inv->getRequiredCount() : 0;
    const bool selected = inv != nullptr && inv->getPublishedState().selectedSlot == cell;
    if (selected && pending > 0) {
        // Shows what would be left after the pending use. With 10 held and 4 required it reads 6
        // in yellow; with 3 held and 5 required the result is -2, shown as 0 in red.
        const std::int32_t left = item.quantity - pending;
        colour = left > 0 ? 1 : 2;
        return countText(item.uuid, std::max(left, 0));
    }
    return countText(item.uuid, item.quantity);
}

// ---- Hotbar rows and search ---------------------------------------------------------------------

void InventoryGui::selectRowIndicators()
{
    // Null entries are rows whose button the layout lacks; they are skipped but still count as
    // positions.
    for (auto* list : {&m_indicators, &m_playIndicators})
        for (std::size_t i = 0; i < list->size(); ++i)
            if ((*list)[i] != nullptr) (*list)[i]->setStateSelected(i == m_uRow);
}

// Changes the highlight alone and tells the Inventory nothing. preRender calls it when the
// published row differs from the shown one.
void InventoryGui::setHotbarIndex(std::uint32_t row)
{
    if (row >= static_cast<std::uint32_t>(kRows)) {
        inventoryGuiAssert(false, "uNewIndex >= 0 && uNewIndex < m_vQuickbarIndicators.size()", __LINE__);
        return;
    }
    if (row == m_uRow) return;
    m_uRow = row;
    selectRowIndicators();
}

void InventoryGui::focusSearch()
{
    if (m_pSearch == nullptr) return;
    MyGUI::InputManager::getInstance().setKeyFocusWidget(m_pSearch);
    // With the whole text selected, the next key typed replaces it.
    m_pSearch->setTextSelection(0, m_pSearch->getTextLength());
}

void InventoryGui::onSearchTextChanged(const std::string& text)
{
    Inventory* inv = inventory();
    inventoryGuiAssert(inv != nullptr, "PlayCore::getMyPlayer()", __LINE__);
    if (inv == nullptr) return;
    // The argument can be m_searchText itself, as preRender and refreshToolGrid pass it. Once
    // m_searchText is cleared below, text must not be read any more.
    m_searchText = text;
    const std::string placeholder =
        MyGUI::LanguageManager::getInstancePtr() != nullptr ? MyGUI::LanguageManager::getInstance().getTag("INVENTORY_SEARCH").asUTF8()
                                                            : std::string();
    // The placeholder arrives as ordinary text, so it is compared in its translated form and
    // counts as no search.
    if (text.empty() || text == placeholder) {
        m_searchText.clear();
        m_search.clear();
        m_bSearchShown = false;
        if (m_pItems != nullptr) m_pItems->setVisible(true);
        if (m_pSearchResults != nullptr) m_pSearchResults->setVisible(false);
        // The item cells are not refreshed while a search is active, so they are brought up to
        // date when it ends.
        refreshItemGrid();
        return;
    }
    // Everything the window shows: the tools of the left column first, then the inventory's slots.
    std::vector<ItemData> items;
    // itemOf turns a tool's -1 into 0 here; feedSearchResults undoes that for the tools it finds.
    for (const CellItem& tool : m_tools) items.push_back(itemOf(tool));
    if (const std::shared_ptr<Container2>& container = inv->getInventoryContainer())
        for (std::uint32_t slot = 0; slot < container->getSize(); ++slot) {
            ItemData item = container->getItem(static_cast<std::int32_t>(slot));
            item.quantity = container->getQuantity(static_cast<std::int32_t>(slot));
            items.push_back(item);
        }
    // The search works on its own list of items, and its results are collected later by poll and
    // feed.
    m_search.start(text, std::move(items), m_services.descriptions ? m_services.descriptions() : nullptr);
}

void InventoryGui::feedSearchResults()
{
    m_search.feed([this](const ItemData& item, bool updateLayout) {
        // A tool is shown as in its column, without a count.
        const CellItem found = cellOf(item, item.quantity);
        // Taking the cell from the tool column restores the quantity -1. With the 0 that went
        // through the search the icon would be drawn grey, as if used up.
        const auto tool = std::find_if(m_tools.begin(), m_tools.end(), [&](const CellItem& cell) { return cell.isSameItem(found); });
        // The cell is stored before the box gets its item, because drawing that item reads
        // m_searchResults.
        m_searchResults.push_back(tool != m_tools.end() ? *tool : found);
        if (m_pSearchResults != nullptr) m_pSearchResults->addItem(MyGUI::Any::Null, updateLayout);
    });
}

// ---- Drag and drop ------------------------------------------------------------------------------

bool InventoryGui::startDrag(Box box, std::int32_t cell, std::int32_t button, bool shift)
{
    const std::vector<CellItem>& list = cells(box);
    // The in-game quickbar is refused as a source, in line with gridOf, which gives it no grid
    // kind.
    if (cell < 0 || static_cast<std::size_t>(cell) >= list.size() || box == Box::PlayQuickbar) return false;
    // Shift-click is the quick assign.
    if (m_drag.active() || shift) return false;
    const CellItem item = list[static_cast<std::size_t>(cell)];
    if (item.uuid.isNil()) return true;  // the empty cell may float; its drop sends nothing
    if (m_services.playSound) m_services.playSound("GUI Item clicked");
    // Marks the drag as active. From here on, isDragSource recognises the source cell by the grid
    // kind and the cell number.
    m_drag = {gridOf(box), cell, containerdrag::dragQuantity(item.quantity, button, survival()), button};
    return true;
}

bool InventoryGui::requestDrop(Box receiver, std::int32_t receiverCell) const
{
    if (receiverCell < 0) return false;
    // In survival items can be moved between slots, so a drop on any grid cell is accepted here;
    // otherwise the quickbar is the one valid target. dropResult still decides which pairs have an
    // effect.
    return survival() || receiver == Box::Quickbar;
}

void InventoryGui::dropResult(Box sender, std::int32_t senderCell, Box receiver, std::int32_t receiverCell, bool accepted)
{
    Inventory* inv = inventory();
    inventoryGuiAssert(inv != nullptr, "PlayCore::getMyPlayer()", __LINE__);
    // Also the end of a drag that began on an empty cell, for which startDrag never filled in
    // m_drag.
    if (inv == nullptr || !m_drag.active()) {
        m_drag.reset();
        return;
    }
    if (m_services.playSound) m_services.playSound("GUI Item released");
    // Read from the cell lists again and not kept from the start of the drag, so it reflects any
    // refresh in between.
    const CellItem item = cellItem(sender, senderCell);
    if (sender == Box::Quickbar) {
        // Dragged off the quickbar, or dropped where it was refused, it leaves the hotbar.
        if (receiver == Box::Quickbar && accepted)
            inv->requestMoveHotbarItem(senderCell, receiverCell);
        else
            inv->requestSetHotbarItem(senderCell, ItemData{});
    } else if (accepted && (sender == Box::Items || sender == Box::SearchResults)) {
        // A search result can go to the quickbar but cannot be moved within the inventory, because
        // its cell is a position in the result list and not a container slot.
        if (receiver == Box::Quickbar)
            inv->requestSetHotbarItem(receiverCell, itemOf(item));
        else if (receiver == Box::Items && survival() && sender == Box::Items)
            inv->requestMoveInventoryItem(senderCell, receiverCell);
    } else if (accepted && sender == Box::Tools && receiver == Box::Quickbar) {
        inv->requestSetHotbarItem(receiverCell, itemOf(item));
    }
    // Reset before the redraw, or the source cell would still be drawn with the dragged amount
    // taken off.
    m_drag.reset();
    redraw(sender);
}

void InventoryGui::quickAssign(Box box, std::int32_t cell, bool shift)
{
    Inventory* inv = inventory();
    // Complements startDrag, which refuses to start while shift is held, so one press never does
    // both.
    if (!shift || m_drag.active() || inv == nullptr) return;
    if (box == Box::Quickbar) {
        if (m_services.playSound) m_services.playSound("GUI Item released");
        // An empty ItemData clears the slot.
        inv->requestSetHotbarItem(cell, ItemData{});
        return;
    }
    // Shift-clicks on search results do nothing.
    if (box != Box::Items && box != Box::Tools) return;
    const CellItem item = cellItem(box, cell);
    // The whole hotbar is searched for the item first, so an item already there is selected and
    // not placed a second time.
    for (std::int32_t slot = 0; slot < kQuickbarCells; ++slot) {
        const ItemData& held = inv->getHotbarItem(slot);
        if (held.uuid == item.uuid && held.instanceId == item.instanceId) {
            inv->selectHotbarSlot(static_cast<std::uint32_t>(slot));
            return;
        }
    }
    // Takes the first empty slot. With a full hotbar nothing happens.
    for (std::int32_t slot = 0; slot < kQuickbarCells; ++slot) {
        if (!inv->getHotbarItem(slot).uuid.isNil()) continue;
        inv->selectHotbarSlot(static_cast<std::uint32_t>(slot));
        if (m_services.playSound) m_services.playSound("GUI Item released");
        inv->requestSetHotbarItem(slot, itemOf(item));
        return;
    }
}

void InventoryGui::showToolTip(Box box, std::int32_t cell, ItemToolTip::Kind kind)
{
    const std::vector<CellItem>& list = cells(box);
    const bool inside = cell >= 0 && static_cast<std::size_t>(cell) < list.size();
    const CellItem item = inside ? list[static_cast<std::size_t>(cell)] : CellItem{};
    // The pointer refers to the local copy above and is valid for the length of this call. Outside
    // the list a null is passed.
    m_toolTip.onToolTip(kind, inside ? &item : nullptr);
}

// ---- The item boxes' callbacks ------------------------------------------------------------------

void InventoryGui::onCreateItemWidget(MyGUI::ItemBox* sender, MyGUI::Widget* item)
{
    // The slot layout depends on the grid, so the sender must already be known to boxOf.
    const Box box = boxOf(sender);
    const bool quickbar = box == Box::Quickbar || box == Box::PlayQuickbar;
    MyGUI::LayoutManager::getInstance().loadLayout(quickbar ? "QuickbarItemSlot.layout" : "InventoryItemSlot.layout", "", item);
}

void InventoryGui::onRequestItemCoord(MyGUI::ItemBox* sender, MyGUI::IntCoord& coord, bool)
{
    const Box box = boxOf(sender);
    const int size = box == Box::Items || box == Box::SearchResults ? kItemCellSize : kToolCellSize;
    // Truncated to whole pixels: at a scale of 0.75 an item cell of 98 becomes 73 and a tool cell
    // of 90 becomes 67.
    coord.set(0, 0, static_cast<int>(size * m_frame.scale.x), static_cast<int>(size * m_frame.scale.y));
}

void InventoryGui::onDrawItem(MyGUI::ItemBox* sender, MyGUI::Widget* item, const MyGUI::IBDrawItemInfo& info)
{
    const Box box = boxOf(sender);
    const std::int32_t cell = cellIndex(info.index);
    auto* icon = childWidget<MyGUI::ImageBox>(item, "ItemIcon");
    auto* type = childWidget<MyGUI::Widget>(item, "ItemType");
    auto* count = childWidget<MyGUI::TextBox>(item, "ItemCount");
    auto* background = childWidget<MyGUI::ImageBox>(item, "ItemBackground");
    const bool quickbar = box == Box::Quickbar || box == Box::PlayQuickbar;
    const std::vector<CellItem>& list = cells(box);
    // The bounds are tested because a cell list can shrink before its box is synced, as the search
    // results do in synchronizedUpdate.
    const bool hasData = cell >= 0 && static_cast<std::size_t>(cell) < list.size() && !list[static_cast<std::size_t>(cell)].isEmpty();
    // The selection is marked on the in-game quickbar; the one inside the inventory screen does
    // not show it.
    const bool selected = box == Box::PlayQuickbar && info.select;
    if (background != nullptr) background->setItemName(!quickbar ? "Slot0" : selected ? "Selected" : info.drag ? "" : "Normal");
    // The quickbar cells' own panel marks the selected one.
    if (MyGUI::Widget* slot = quickbar ? item->findWidget("Slot") : nullptr)
        slot->setColour(selected ? MyGUI::Colour(0.55f, 0.58f, 0.66f, 1) : MyGUI::Colour(0.12f, 0.13f, 0.18f, 1));
    if (!hasData) {
        // Slot widgets are reused for other cells, so an empty cell has to wipe what the last one
        // left behind.
        setItemIcon(icon, Uuid());
        if (type != nullptr) type->setVisible(false);
        if (count != nullptr) count->setCaption("");
        return;
    }
    const CellItem data = list[static_cast<std::size_t>(cell)];
    if (icon != nullptr) {
        icon->setVisible(true);
        setItemIcon(icon, data.uuid);
    }
    if (type != nullptr) {
        // The kind colour is left out on the drag image and in the tool column.
        type->setVisible(!info.drag && box != Box::Tools);
        type->setColour(MyGUI::Colour::parse(itemKindColour(data.uuid)));
    }
    const bool tint = !quickbar || survival();
    // A quantity of 0 greys the icon. Outside survival the quickbars skip this, since their counts
    // are not shown there either.
    if (icon != nullptr && tint)
        icon->setColour(data.quantity != 0 ? MyGUI::Colour(1, 1, 1, 1) : MyGUI::Colour(0.4f, 0.4f, 0.4f, 1));
    if (count == nullptr) return;
    if (quickbar) {
        std::int32_t colour = 0;
        count->setCaption(quickbarCountText(cell, data, info.drag, colour));
        count->setTextColour(colour == 1 ? MyGUI::Colour(1, 1, 0, 1) : colour == 2 ? MyGUI::Colour(1, 0, 0, 1)
                                                                                   : MyGUI::Colour(1, 1, 1, 1));
        return;
    }
    if (!survival()) {
        count->setCaption("");
        return;
    }
    // The drag image shows the amount taken and the source cell the rest: 5 dragged from 20 shows
    // 5 and 15.
    const std::int32_t shown = info.drag ? m_drag.quantity : isDragSource(box, cell) ? data.quantity - m_drag.quantity : data.quantity;
    count->setCaption(countText(data.uuid, shown));
}

void InventoryGui::onStartDrag(MyGUI::DDContainer* sender, const MyGUI::DDItemInfo& info, bool& result)
{
    const bool shift = m_services.shiftHeld && m_services.shiftHeld();
    // The drag event is not asked for its button; the services report the last one pressed, and
    // dragQuantity uses it to pick the amount.
    const std::int32_t button = m_services.lastMouseButton ? m_services.lastMouseButton() : 0;
    result = startDrag(boxOf(sender), cellIndex(info.sender_index), button, shift);
}

void InventoryGui::onRequestDrop(MyGUI::DDContainer*, const MyGUI::DDItemInfo& info, bool& result)
{
    result = requestDrop(boxOf(info.receiver), cellIndex(info.receiver_index));
}

void InventoryGui::onDropResult(MyGUI::DDContainer* sender, const MyGUI::DDItemInfo& info, bool result)
{
    dropResult(boxOf(sender), cellIndex(info.sender_index), boxOf(info.receiver), cellIndex(info.receiver_index), result);
}

void InventoryGui::onNotifyItem(MyGUI::ItemBox* sender, const MyGUI::IBNotifyItemData& info)
{
    // Other notifications, and presses beside the cells, are ignored.
    if (info.notify != MyGUI::IBNotifyItemData::MousePressed || info.index == MyGUI::ITEM_NONE) return;
    quickAssign(boxOf(sender), static_cast<std::int32_t>(info.index), m_services.shiftHeld && m_services.shiftHeld());
}

void InventoryGui::onToolTip(MyGUI::Widget* sender, const MyGUI::ToolTipInfo& info)
{
    showToolTip(boxOf(sender), cellIndex(info.index), itemgrid::toolTipKind(info));
}

void InventoryGui::onIndicatorClick(MyGUI::Widget* sender)
{
    for (std::size_t i = 0; i < m_indicators.size(); ++i) {
        // A click on the current row is skipped. For another row the Inventory is asked to switch,
        // and the highlight follows once preRender sees the new published row.
        if (m_indicators[i] != sender || i == m_uRow) continue;
        if (Inventory* inv = inventory()) inv->setHotbarIndex(static_cast<std::uint32_t>(i));
        return;
    }
}

// getOnlyText leaves out colour tags, so the search sees plain text.
void InventoryGui::onSearchChanged(MyGUI::EditBox* sender) { onSearchTextChanged(sender->getOnlyText().asUTF8()); }

void InventoryGui::onSearchLostFocus(MyGUI::Widget*, MyGUI::Widget*)
{
    if (m_pSearch == nullptr) return;
    m_pSearch->setTextSelection(0, 0);
    // Puts the placeholder back if the field was left empty.
    if (m_pSearch->getCaption().empty()) m_pSearch->setCaptionWithReplacing(kSearchPlaceholder);
}

void InventoryGui::onSearchClick(MyGUI::Widget*)
{
    // Selects the placeholder or the old text, so typing replaces it.
    if (m_pSearch != nullptr) m_pSearch->setTextSelection(0, m_pSearch->getTextLength());
}

