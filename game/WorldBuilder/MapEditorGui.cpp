/*
 * Builds the world builder's widgets and turns their events into calls on the editing tools, the
 * edited world and the store of saved worlds. Mouse events over the frame pass through framePoint,
 * which makes a ground point of the position, and go on to m_tools; update reads the tools back to
 * place the outline, the marker and the tool panel. The tile list shows m_catalogue through
 * m_filter, and the world list shows m_worlds. A resize destroys the widgets and builds them
 * again, so widget pointers may be null, while the catalogue, tools and world live on.
 */
#include "game/WorldBuilder/MapEditorGui.h"

#include <algorithm>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Terrain/EditorScriptTerrainGenerator.h"
#include "VorlixCommon/renderer/Visualization.h"
#include "game/Content/SteamWorkshopManager.h"
#include "game/Content/UserGeneratedContentTile.h"
#include "game/Content/UserGeneratedContentManager.h"
#include "game/Gui/GuiFrame.h"
#include "game/Input/KeyBindings.h"
#include "game/Menu/MenuWidgets.h"
#include "game/Services/PopUpManager.h"
#include "game/WorldBuilder/AreaOutline.h"
#include "game/WorldBuilder/TileFileCheck.h"
#include "game/WorldBuilder/WorldBuilderMath.h"
#include "game/WorldBuilder/EditorView.h"
#include "game/WorldBuilder/EditorWorld.h"
#include "game/WorldBuilder/WorldEditTools.h"

namespace worldbuilder {
namespace {

// These are widget names in the layout and filter values at once: selectFilter stores the clicked
// button's name in m_filter, which the catalogue and filterTileSize then read.
const char* const kFilterNames[] = {"ALL", "64", "128", "256", "512"};
// The names and kTools share one order, because onToolClicked uses the button's position in both:
// the third button, ErasorM, picks kTools[2], EraserMedium. A new tool needs an entry at the same
// place in each.
const char* const kToolNames[] = {"Cursor", "ErasorS", "ErasorM", "ErasorL"};
const EditTool kTools[] = {EditTool::Cursor, EditTool::EraserSmall, EditTool::EraserMedium, EditTool::EraserLarge};
// A tile row's height on a 1080-pixel-high interface; it scales with the interface.
constexpr float kTileItemHeight = 102.0f;
// A saved world's tile on a 1920 x 1080 interface; it scales with the interface.
constexpr float kWorldItemWidth = 135.0f, kWorldItemHeight = 130.0f;

}  // namespace

// Listens from the start although no widget exists before initialize. Content that arrives in
// between only changes the catalogue and the dependencies, as refreshTileGrid returns while there
// is no grid.
MapEditorGui::MapEditorGui(EditorWorld& world, WorldEditTools& tools, UserGeneratedContentManager& registry,
                           PopUpManager* popUps, StateRequest requestState, LeaveGuard guard)
    : m_world(world), m_tools(tools), m_registry(registry), m_popUps(popUps), m_requestState(std::move(requestState)),
      m_guard(std::move(guard)),
      m_store(registry, g_worldsFolder), m_view(std::make_unique<EditorView>())
{
    listenToWorkshop(g_vorlixSteamWorkshopManager);
    m_addedListener = m_registry.addContentAddedListener(EContentKind::Tile, [this](const auto& added) {
        // Dependencies are noted for every added tile, including one the catalogue holds back.
        for (const auto& content : added) m_dependencies.add(content->getDependencies());
        // A workshop tile is listed once the workshop holds its item; others wait for its event.
        m_catalogue.onContentAdded(added, [this](const std::shared_ptr<UserGeneratedContentBase>& content) {
            // A file id of 0 never counts as held by the workshop, so such a tile is not looked up
            // there.
            const std::uint64_t fileId = content->getContentId().fileId;
            return m_workshop != nullptr && fileId != 0 && m_workshop->getWorkshopItems().count(fileId) != 0;
        });
        refreshTileGrid();
    });
    m_removedListener = m_registry.addContentRemovedListener(EContentKind::Tile, [this](const auto& removed) {
        m_catalogue.onContentRemoved(removed);
        refreshTileGrid();
    });
}

MapEditorGui::~MapEditorGui()
{
    // The application's workshop may have gone first at shutdown; it then took its listeners along.
    if (m_workshop != nullptr && m_workshop == g_vorlixSteamWorkshopManager) stopListeningToWorkshop();
    *m_alive = false;
    // Both listeners hold this object's address and must be gone before its members are. The
    // registry therefore has to outlive this object.
    m_registry.removeContentAddedListener(EContentKind::Tile, m_addedListener);
    m_registry.removeContentRemovedListener(EContentKind::Tile, m_removedListener);
    destroyWidgets();
}

// The old workshop must still exist here, as the listener is taken off it before the new one is
// joined. Setting the same workshop again changes nothing, which keeps the listener from being
// registered twice.
void MapEditorGui::setWorkshop(SteamWorkshopManager* workshop)
{
    if (workshop == m_workshop) return;
    stopListeningToWorkshop();
    listenToWorkshop(workshop);
}

// Expects no subscription to be held: the new listener id overwrites the old one, which could then
// no longer be removed. Callers stop listening first.
void MapEditorGui::listenToWorkshop(SteamWorkshopManager* workshop)
{
    m_workshop = workshop;
    if (m_workshop == nullptr) return;
    // A tile held back because only a session had its item is listed once the user subscribes.
    m_subscriptionListener = m_workshop->addSubscriptionListener(
        [this, alive = std::weak_ptr<bool>(m_alive)](SteamWorkshopManager::WorkshopItem* item) {
            // The order matters: whether this object still lives is tested before m_workshop,
            // which is one of its members.
            if (alive.expired() || item == nullptr || !item->m_content || m_workshop == nullptr) return;
            if (item->m_content->getContentKind() != EContentKind::Tile || !m_workshop->isWorkshopContent(item->m_content)) return;
            m_catalogue.onWorkshopItemInstalled(item->m_content->getContentId());
            refreshTileGrid();
        });
}

// An id of 0 stands for no subscription, so a second call does nothing.
void MapEditorGui::stopListeningToWorkshop()
{
    if (m_workshop != nullptr && m_subscriptionListener != 0) m_workshop->removeSubscriptionListener(m_subscriptionListener);
    m_subscriptionListener = 0;
    m_workshop = nullptr;
}

// The layout comes first because the last step looks up its "ALL" button and fills its grid. The
// catalogue starts from an empty one, so calling this again does not list tiles twice.
void MapEditorGui::initialize()
{
    createLayout();
    createLoadWorldWindow();
    m_catalogue = TileCatalogue();
    m_catalogue.collectFolderTiles("$GAME_DATA/Terrain/Tiles");
    m_catalogue.collectUserTiles(m_registry);
    // A tile saved again since its icon was first shown has a new picture under the same name.
    if (auto* render = MyGUI::RenderManager::getInstancePtr()) {
        for (const TileData& tile : m_catalogue.userTiles())
            if (MyGUI::ITexture* texture = render->getTexture(tile.icon)) render->destroyTexture(texture);
        // The size cache would otherwise answer with the old picture's size.
        MyGUI::texture_utility::getTextureSize("", false);
    }
    // selectFilter ignores the button that is already chosen; with the filter emptied it fills the
    // grid in any case.
    m_filter.clear();
    selectFilter(findMenuWidget(m_root, "ALL"));
}

// Creates the main window under a root of its own and looks its widgets up by name. A name the
// layout lacks leaves a null pointer, which is why the handlers test theirs before use. It has to
// run before createLoadWorldWindow, which needs m_uiScale.
void MapEditorGui::createLayout()
{
    const MyGUI::IntSize view = MyGUI::RenderManager::getInstance().getViewSize();
    const GuiFrame fit = computeGuiFrame(view.width, view.height);
    m_root = MyGUI::Gui::getInstance().createWidget<MyGUI::Widget>(
        "PanelEmpty", MyGUI::IntCoord(fit.left, fit.top, fit.width, fit.height), MyGUI::Align::Default, "Back");
    // Set before the item boxes get their first item, since their rows are measured with it.
    m_uiScale = float(fit.height) / 1080.0f;
    loadMenuLayout("MapEditor.layout", m_root);
    // The view gets the size of the whole screen area and not of the fitted frame around the
    // widgets.
    m_view->attach(m_root, view.width, view.height);
    m_frame = findMenuWidget(m_root, "EditorFrame");
    m_toolPanel = findMenuWidget(m_root, "CursorToolPanel");
    m_tileGrid = findMenuWidgetAs<MyGUI::ItemBox>(m_root, "TileGrid");
    if (m_tileGrid != nullptr) {
        // The three delegates have to be in place before the first addItem, which relies on them
        // to build, measure and draw a row.
        m_tileGrid->requestCreateWidgetItem = MyGUI::newDelegate(this, &MapEditorGui::onCreateTileItem);
        m_tileGrid->requestCoordItem = MyGUI::newDelegate(this, &MapEditorGui::onTileItemCoord);
        m_tileGrid->requestDrawItem = MyGUI::newDelegate(this, &MapEditorGui::onDrawTileItem);
        // Makes the item widgets once, so the first real fill only draws them.
        m_tileGrid->addItem(TileData());
        m_tileGrid->removeAllItems();
    }
    m_worldName = findMenuWidgetAs<MyGUI::EditBox>(m_root, "WorldName");
    m_freePlacement = findMenuWidgetAs<MyGUI::Button>(m_root, "FreePlacement");
    m_filterButtons.clear();
    for (const char* name : kFilterNames) {
        auto* button = findMenuWidgetAs<MyGUI::Button>(m_root, name);
        m_filterButtons.push_back(button);
        bindClick(button, this, &MapEditorGui::onFilterClicked);
    }
    m_toolButtons.clear();
    for (const char* name : kToolNames) {
        auto* button = findMenuWidgetAs<MyGUI::Button>(m_root, name);
        // A missing button is kept as null, so that the positions still match kTools and the first
        // entry can be read below without a size test.
        m_toolButtons.push_back(button);
        bindClick(button, this, &MapEditorGui::onToolClicked);
    }
    bindClick(findMenuWidget(m_root, "CursorRotateRight"), this, &MapEditorGui::onRotateRight);
    bindClick(findMenuWidget(m_root, "CursorRotateLeft"), this, &MapEditorGui::onRotateLeft);
    bindClick(findMenuWidget(m_root, "CursorDelete"), this, &MapEditorGui::onDeleteTile);
    bindClick(findMenuWidget(m_root, "MenuButton"), this, &MapEditorGui::onMenu);
    bindClick(m_freePlacement, this, &MapEditorGui::onFreePlacement);
    bindClick(findMenuWidget(m_root, "ClearWorld"), this, &MapEditorGui::onClearWorld);
    bindClick(findMenuWidget(m_root, "Save"), this, &MapEditorGui::onSave);
    bindClick(findMenuWidget(m_root, "Load"), this, &MapEditorGui::onLoad);
    bindClick(findMenuWidget(m_root, "ScrollLeft"), this, &MapEditorGui::onScrollLeft);
    bindClick(findMenuWidget(m_root, "ScrollRight"), this, &MapEditorGui::onScrollRight);
    bindClick(findMenuWidget(m_root, "Workshop"), this, &MapEditorGui::onWorkshopClicked);
    if (m_toolPanel != nullptr) m_toolPanel->setVisible(false);
    if (m_freePlacement != nullptr)
        m_freePlacement->setCaptionWithReplacing(m_tools.freePlacement() ? "#{MENU_OPTION_ON}" : "#{MENU_OPTION_OFF}");
    if (m_frame != nullptr) {
        m_frame->eventMouseMove += MyGUI::newDelegate(this, &MapEditorGui::onFrameMove);
        m_frame->eventMouseButtonPressed += MyGUI::newDelegate(this, &MapEditorGui::onFramePressed);
        m_frame->eventMouseDrag += MyGUI::newDelegate(this, &MapEditorGui::onFrameDrag);
        m_frame->eventMouseButtonReleased += MyGUI::newDelegate(this, &MapEditorGui::onFrameReleased);
        m_frame->eventMouseWheel += MyGUI::newDelegate(this, &MapEditorGui::onFrameWheel);
        m_frame->eventMouseLostFocus += MyGUI::newDelegate(this, &MapEditorGui::onFrameLostFocus);
        // The camera's projection is the frame's.
        m_world.frameWidth = float(std::max(1, m_frame->getWidth()));
        m_world.frameHeight = float(std::max(1, m_frame->getHeight()));
    }
    m_lines = findMenuWidget(m_root, "Lines");
    // castType(false) gives null instead of throwing when the subwidget is of another type.
    // updateOutline then draws nothing.
    m_linesSkin = m_lines != nullptr && m_lines->getSubWidgetMain() != nullptr
                      ? m_lines->getSubWidgetMain()->castType<MyGUI::PolygonalSkin>(false)
                      : nullptr;
    if (m_linesSkin != nullptr) {
        m_linesSkin->setWidth(5.0f);
        m_linesSkin->setStroke(0);
    }
    if (m_lines != nullptr) {
        m_lines->setColour(MyGUI::Colour(1.0f, 0.5f, 0.0f, 1.0f));
        m_lines->setVisible(false);
    }
    if (m_toolButtons[0] != nullptr) m_toolButtons[0]->setStateSelected(true);
    // Starts hidden; setVisible shows it, and resize puts back what was shown before.
    m_root->setVisible(false);
}

// A second root on its own layer, so the load window can be shown and hidden without touching the
// editor's widgets.
void MapEditorGui::createLoadWorldWindow()
{
    const MyGUI::IntSize view = MyGUI::RenderManager::getInstance().getViewSize();
    const GuiFrame fit = computeGuiFrame(view.width, view.height);
    m_loadWindow = MyGUI::Gui::getInstance().createWidget<MyGUI::Widget>(
        "PanelEmpty", MyGUI::IntCoord(fit.left, fit.top, fit.width, fit.height), MyGUI::Align::Default, "Overlapped");
    loadMenuLayout("WorldBuilderLoadWorld.layout", m_loadWindow);
    m_worldList = findMenuWidgetAs<MyGUI::ItemBox>(m_loadWindow, "Worlds");
    if (m_worldList != nullptr) {
        m_worldList->requestCreateWidgetItem = MyGUI::newDelegate(this, &MapEditorGui::onCreateWorldItem);
        m_worldList->requestCoordItem = MyGUI::newDelegate(this, &MapEditorGui::onWorldItemCoord);
        m_worldList->requestDrawItem = MyGUI::newDelegate(this, &MapEditorGui::onDrawWorldItem);
        // As with the tile grid, a throwaway item has the item widgets made before the first real
        // list.
        m_worldList->addItem(WorldEntry{"PRIMER", {}, {}});
        m_worldList->removeAllItems();
    }
    bindClick(findMenuWidget(m_loadWindow, "Cancel"), this, &MapEditorGui::onLoadWindowCancel);
    bindClick(findMenuWidget(m_loadWindow, "Load"), this, &MapEditorGui::onLoadWindowLoad);
    bindClick(findMenuWidget(m_loadWindow, "Delete"), this, &MapEditorGui::onLoadWindowDelete);
    m_loadWindow->setVisible(false);
}

void MapEditorGui::destroyWidgets()
{
    // Once the GUI has shut down, its widgets went with it and nothing is left to destroy.
    if (!MyGUI::Gui::getInstancePtr()) return;
    // The view lets go of its canvas before the root below is destroyed, since the canvas is a
    // child of that root.
    m_view->detach();
    for (MyGUI::Widget** widget : {&m_root, &m_loadWindow}) {
        if (*widget != nullptr) MyGUI::Gui::getInstance().destroyWidget(*widget);
        *widget = nullptr;
    }
    // Destroying the roots destroyed these children too. The null tests in the event handlers and
    // in update rely on their pointers being cleared here.
    m_frame = m_toolPanel = nullptr;
    m_worldList = nullptr;
    m_tileGrid = nullptr;
    m_lines = nullptr;
    m_linesSkin = nullptr;
    m_worldName = nullptr;
    m_freePlacement = nullptr;
    m_filterButtons.clear();
    m_toolButtons.clear();
}

// Visibility, filter and scroll position are read from the old widgets before they go and are put
// onto the new ones. The load window comes back hidden.
void MapEditorGui::resize()
{
    const bool visible = m_root != nullptr && m_root->getVisible();
    const std::string filter = m_filter.empty() ? "ALL" : m_filter;
    // Rows scale with the interface: the new layout shows the same rows at the top.
    const float rowsScrolled = m_tileGrid != nullptr ? float(m_tileGrid->getViewOffset().top) / float(tileItemHeight()) : 0.0f;
    destroyWidgets();
    createLayout();
    createLoadWorldWindow();
    m_filter.clear();
    selectFilter(findMenuWidget(m_root, filter));
    // An offset of 306 pixels with rows of 102 is 3 rows; with rows of 136 in the new layout it
    // becomes 408.
    scrollTileListTo(int(rowsScrolled * float(tileItemHeight()) + 0.5f));
    setVisible(visible);
}

void MapEditorGui::setVisible(bool visible)
{
    if (m_root != nullptr) m_root->setVisible(visible);
}

// Choosing the filter that is already active returns early, so the list keeps its scroll position.
void MapEditorGui::selectFilter(MyGUI::Widget* button)
{
    if (button == nullptr || button->getName() == m_filter) return;
    for (MyGUI::Button* other : m_filterButtons)
        if (other != nullptr) other->setStateSelected(other == button);
    m_filter = button->getName();
    // Another size shows its list from the top.
    fillTileGrid();
}

void MapEditorGui::refreshTileGrid()
{
    if (m_tileGrid == nullptr) return;
    // A tile arriving or going leaves the rows the player scrolled to in view.
    const int top = m_tileGrid->getViewOffset().top;
    fillTileGrid();
    scrollTileListTo(top);
}

// The offset is held within the list: 10 rows of 102 pixels are 1020, and with 612 visible the
// last offset is 408. A list shorter than its box gives 0, which also keeps the clamp's upper
// bound from falling below the lower one.
void MapEditorGui::scrollTileListTo(int top)
{
    if (m_tileGrid == nullptr) return;
    const int content = int(m_tileGrid->getItemCount()) * tileItemHeight();
    const int last = std::max(0, content - m_tileGrid->getClientCoord().height);
    m_tileGrid->setViewOffset(MyGUI::IntPoint(0, std::clamp(top, 0, last)));
}

// Rounds to the nearest pixel: on a fitted frame 768 pixels high 102 becomes 72.5 and then 73. It
// is at least 1, so resize can divide by it.
int MapEditorGui::tileItemHeight() const { return std::max(1, int(kTileItemHeight * m_uiScale + 0.5f)); }

void MapEditorGui::fillTileGrid()
{
    if (m_tileGrid == nullptr) return;
    // The grid gets its items in this order, so an index from the grid is also an index into
    // m_shownTiles. Both have to be refilled together.
    m_shownTiles = m_catalogue.filtered(m_filter);
    const auto& selected = m_tools.selectedTile();
    // A filter for another size drops the selected tile, so that no tile is placed which the list
    // does not show. A filter size of 0 leaves the selection alone.
    if (selected && filterTileSize(m_filter) != 0 && selected->size != filterTileSize(m_filter)) m_tools.selectTool(EditTool::None);
    m_tileGrid->removeAllItems();
    for (const TileData& tile : m_shownTiles) m_tileGrid->addItem(tile);
    // The grid lost its selection when it was emptied. The tools are asked again rather than
    // through the reference above, because the tile may just have been dropped, and it is found by
    // file since its index changes with the filter.
    for (std::size_t i = 0; i < m_shownTiles.size(); ++i) {
        if (m_tools.selectedTile() && m_tools.selectedTile()->file == m_shownTiles[i].file) m_tileGrid->setIndexSelected(i);
    }
}

// The panels cover the item and would take the wheel themselves, so they pass it on to the list.
// The layout must keep "Background" two levels below the item widget, because onTileClicked climbs
// two parents to find the row.
void MapEditorGui::onCreateTileItem(MyGUI::ItemBox*, MyGUI::Widget* item)
{
    loadMenuLayout("TileItem.layout", item);
    for (const char* name : {"MainPanel", "Background"}) {
        if (MyGUI::Widget* widget = findMenuWidget(item, name))
            widget->eventMouseWheel += MyGUI::newDelegate(this, &MapEditorGui::onTileItemWheel);
    }
    bindClick(findMenuWidget(item, "Background"), this, &MapEditorGui::onTileClicked);
}

// A row takes the full width of the client area, which keeps the grid to one column;
// scrollTileListTo counts on that when it multiplies rows by height.
void MapEditorGui::onTileItemCoord(MyGUI::ItemBox*, MyGUI::IntCoord& coord, bool)
{
    const int width = m_tileGrid != nullptr ? m_tileGrid->getClientCoord().width : 0;
    coord.set(0, 0, std::max(1, width), tileItemHeight());
}

// The item box uses the same widgets for different rows as it scrolls, so each draw sets every
// part anew, including hiding an icon that the previous row had shown.
void MapEditorGui::onDrawTileItem(MyGUI::ItemBox* box, MyGUI::Widget* item, const MyGUI::IBDrawItemInfo& info)
{
    const TileData* tile = info.index < box->getItemCount() ? box->getItemDataAt<TileData>(info.index, false) : nullptr;
    if (tile == nullptr) return;
    if (auto* name = findMenuWidgetAs<MyGUI::TextBox>(item, "Name")) name->setCaption(tile->name);
    if (auto* size = findMenuWidgetAs<MyGUI::TextBox>(item, "Size")) size->setCaption(tileSizeLabel(tile->size));
    if (auto* background = findMenuWidgetAs<MyGUI::Button>(item, "Background")) background->setStateSelected(info.select);
    if (auto* icon = findMenuWidgetAs<MyGUI::ImageBox>(item, "Icon")) {
        // A tile without a picture shows none rather than the GUI's missing-texture complaint.
        const bool known = MyGUI::DataManager::getInstance().isDataExist(tile->icon);
        icon->setImageTexture(known ? tile->icon : std::string());
        icon->setVisible(known);
    }
}

void MapEditorGui::onTileItemWheel(MyGUI::Widget*, int delta) { scrollTileList(delta); }
void MapEditorGui::onScrollLeft(MyGUI::Widget*) { scrollTileList(1); }
void MapEditorGui::onScrollRight(MyGUI::Widget*) { scrollTileList(-1); }

void MapEditorGui::scrollTileList(int delta)
{
    // The list scrolls as its own client area does under the wheel: a row per step.
    if (m_tileGrid != nullptr && m_tileGrid->getClientWidget() != nullptr) m_tileGrid->getClientWidget()->_riseMouseWheel(delta);
}

void MapEditorGui::onWorkshopClicked(MyGUI::Widget*)
{
    if (m_workshop != nullptr) m_workshop->openWorkshopBrowsePage(UserGeneratedContentTile::getTypeName());
}

// When the camera scrolls under a resting mouse no move event arrives, so the ground point below
// it is worked out here again. m_root needs no test of its own: it is made and cleared together
// with m_frame.
void MapEditorGui::updateScrollPreview()
{
    if ((m_tools.scrollX() == 0.0f && m_tools.scrollY() == 0.0f) || m_frame == nullptr || !m_root->getVisible()) return;
    const MyGUI::IntPoint mouse = MyGUI::InputManager::getInstance().getMousePosition();
    if (!m_frame->getAbsoluteRect().inside(mouse)) return;
    Vec3f ground;
    float fx = 0, fy = 0;
    if (framePoint(mouse.left, mouse.top, ground, fx, fy)) m_tools.followScroll(ground, fx, fy);
}

void MapEditorGui::loadPendingDependencies(WorkshopManager* workshop, ContentManager* content)
{
    m_dependencies.update(workshop, content, m_world.loadedContents());
}

void MapEditorGui::onTileClicked(MyGUI::Widget* sender)
{
    if (m_tileGrid == nullptr || sender == nullptr || sender->getParent() == nullptr) return;
    // The click comes from "Background"; its grandparent is the item widget the grid knows the
    // index of.
    const std::size_t index = m_tileGrid->getIndexByWidget(sender->getParent()->getParent());
    if (index == MyGUI::ITEM_NONE || index >= m_shownTiles.size()) return;
    if (const std::string problem = tileFileProblem(m_shownTiles[index].file); !problem.empty()) {
        // The file was damaged after the list was made: it is not placed half.
        if (m_popUps != nullptr)
            m_popUps->pushMessage("ERROR_MESSAGE", "The tile '" + m_shownTiles[index].name + "' is damaged and cannot be placed.", [] {});
        return;
    }
    m_tileGrid->setIndexSelected(index);
    m_tools.selectTile({m_shownTiles[index].file, m_shownTiles[index].size});
    // A tile and a tool exclude each other, so the tool buttons are released here just as
    // onToolClicked clears the list's selection.
    for (MyGUI::Button* tool : m_toolButtons)
        if (tool != nullptr) tool->setStateSelected(false);
    if (m_toolPanel != nullptr) m_toolPanel->setVisible(false);
}

void MapEditorGui::onFilterClicked(MyGUI::Widget* sender) { selectFilter(sender); }

void MapEditorGui::onToolClicked(MyGUI::Widget* sender)
{
    for (std::size_t i = 0; i < m_toolButtons.size(); ++i) {
        if (m_toolButtons[i] != sender) continue;
        m_tools.selectTool(kTools[i]);
        for (MyGUI::Button* tool : m_toolButtons)
            if (tool != nullptr) tool->setStateSelected(tool == sender);
    }
    if (m_toolPanel != nullptr) m_toolPanel->setVisible(false);
    if (m_tileGrid != nullptr) m_tileGrid->clearIndexSelected();
}

void MapEditorGui::onRotateRight(MyGUI::Widget*) { m_tools.rotateRight(); }
void MapEditorGui::onRotateLeft(MyGUI::Widget*) { m_tools.rotateLeft(); }
void MapEditorGui::onDeleteTile(MyGUI::Widget*) { m_tools.deleteTile(); }
// Without a guard the action runs at once. A guard takes it over and may run it later or not at
// all, so the action has to carry its own copies of what it needs and must not refer to locals of
// the caller.
void MapEditorGui::guarded(std::function<void()> wayOut)
{
    if (m_guard) {
        m_guard(std::move(wayOut));
    } else {
        wayOut();
    }
}

void MapEditorGui::onMenu(MyGUI::Widget*)
{
    // Tested first, so the guard does not ask about unsaved work when there is nowhere to go.
    if (!m_requestState) return;
    guarded([this] { m_requestState(GameState_MenuState); });
}

void MapEditorGui::onFreePlacement(MyGUI::Widget*)
{
    m_tools.setFreePlacement(!m_tools.freePlacement());
    if (m_freePlacement != nullptr)
        m_freePlacement->setCaptionWithReplacing(m_tools.freePlacement() ? "#{MENU_OPTION_ON}" : "#{MENU_OPTION_OFF}");
}

void MapEditorGui::onClearWorld(MyGUI::Widget*)
{
    // Clearing needs a confirmed question; without pop-ups it cannot be asked and nothing is
    // cleared.
    if (m_popUps == nullptr) return;
    m_popUps->pushYesNoMessage("#{ERRMSG_TITLE_WARNING}", "#{WORLD_BUILDER_REMOVE_ALL_TILES}\n#{WORLD_BUILDER_CONTINUE}",
                               [this] { m_tools.clearWorld(); }, [] {});
}

// A free name is saved at once, a taken one only after a yes, and an invalid one is turned down
// with a message. Without a name box the name is empty and goes through the same check.
void MapEditorGui::onSave(MyGUI::Widget*)
{
    const std::string name = m_worldName != nullptr ? m_worldName->getOnlyText().asUTF8() : std::string();
    switch (m_store.checkName(name)) {
    case WorldStore::NameCheck::Invalid:
        if (m_popUps != nullptr) m_popUps->pushMessage("ERROR_MESSAGE", "#{WORLD_BUILDER_INVALID_NAME}", [] {});
        return;
    // The answer arrives after this method has returned, so the action keeps its own copy of the
    // name. Without pop-ups the existing world is left as it is.
    case WorldStore::NameCheck::Exists:
        if (m_popUps != nullptr)
            m_popUps->pushYesNoMessage("", "#{WORLD_BUILDER_NAME_ALREADY_EXISTS}\n#{WORLD_BUILDER_OVERWRITE}",
                                       [this, name] { saveWorld(name); }, [] {});
        return;
    case WorldStore::NameCheck::Free: saveWorld(name); return;
    }
}

void MapEditorGui::saveWorld(const std::string& name)
{
    auto* script = m_world.generator();
    if (script == nullptr) return;
    // The store decides on the file and calls back with its path; the generator does the writing.
    // The result covers both, and only a success reaches markSaved.
    const WriteResult saved =
        m_store.save(name, [script](const std::string& file) { return script->saveWorld(file); }, m_catalogue.candidates());
    if (!saved) {
        // The placements stay unsaved: leaving still asks.
        if (m_popUps != nullptr)
            m_popUps->pushMessage("ERROR_MESSAGE", "The world '" + name + "' could not be saved. " + saved.sentence(), [] {});
        return;
    }
    m_tools.markSaved();
    if (m_popUps != nullptr) m_popUps->pushMessage("", "#{WORLD_BUILDER_SAVE_WORLD_SUCCESS}", [] {});
}

// m_worlds and the item box are filled in the same order, so m_selectedWorld is an index into
// both. A new list makes the old index meaningless, and it goes back to -1 for none.
void MapEditorGui::refreshWorldList()
{
    m_worlds = m_store.listWorlds();
    m_selectedWorld = -1;
    if (m_worldList == nullptr) return;
    m_worldList->removeAllItems();
    for (const WorldEntry& world : m_worlds) m_worldList->addItem(world);
}

void MapEditorGui::onCreateWorldItem(MyGUI::ItemBox*, MyGUI::Widget* item)
{
    loadMenuLayout("WorldItem.layout", item);
    for (const char* name : {"MainPanel", "Background"}) {
        if (MyGUI::Widget* widget = findMenuWidget(item, name))
            widget->eventMouseWheel += MyGUI::newDelegate(this, &MapEditorGui::onWorldItemWheel);
    }
    bindClick(findMenuWidget(item, "Background"), this, &MapEditorGui::onWorldClicked);
}

void MapEditorGui::onWorldItemCoord(MyGUI::ItemBox*, MyGUI::IntCoord& coord, bool)
{
    // Unlike a tile row, an item has a width of its own, so several can stand side by side. At
    // half scale 135 x 130 becomes 68 x 65: half a pixel is added and the rest cut off.
    coord.set(0, 0, std::max(1, int(kWorldItemWidth * m_uiScale + 0.5f)), std::max(1, int(kWorldItemHeight * m_uiScale + 0.5f)));
}

void MapEditorGui::onDrawWorldItem(MyGUI::ItemBox* box, MyGUI::Widget* item, const MyGUI::IBDrawItemInfo& info)
{
    const WorldEntry* world = info.index < box->getItemCount() ? box->getItemDataAt<WorldEntry>(info.index, false) : nullptr;
    if (world == nullptr) return;
    if (auto* name = findMenuWidgetAs<MyGUI::TextBox>(item, "Name")) name->setCaption(world->name);
    if (auto* background = findMenuWidgetAs<MyGUI::Button>(item, "Background")) background->setStateSelected(info.select);
    if (auto* icon = findMenuWidgetAs<MyGUI::ImageBox>(item, "Icon")) icon->setImageTexture("tumb_terrain_custom.png");
}

void MapEditorGui::onWorldItemWheel(MyGUI::Widget*, int delta)
{
    // The item's panels receive the wheel, so it is handed to the list's client area, which does
    // the scrolling.
    if (m_worldList != nullptr && m_worldList->getClientWidget() != nullptr) m_worldList->getClientWidget()->_riseMouseWheel(delta);
}

void MapEditorGui::onLoad(MyGUI::Widget*)
{
    // The list is read again each time the window opens, so worlds saved since then are in it.
    refreshWorldList();
    if (m_loadWindow != nullptr) m_loadWindow->setVisible(true);
}

void MapEditorGui::onWorldClicked(MyGUI::Widget* sender)
{
    if (m_worldList == nullptr || sender == nullptr || sender->getParent() == nullptr) return;
    const std::size_t index = m_worldList->getIndexByWidget(sender->getParent()->getParent());
    if (index == MyGUI::ITEM_NONE || index >= m_worlds.size()) return;
    m_worldList->setIndexSelected(index);
    m_selectedWorld = int(index);
}

void MapEditorGui::onLoadWindowCancel(MyGUI::Widget*)
{
    if (m_loadWindow != nullptr) m_loadWindow->setVisible(false);
}

void MapEditorGui::onLoadWindowLoad(MyGUI::Widget*)
{
    if (m_selectedWorld < 0 || std::size_t(m_selectedWorld) >= m_worlds.size() || m_world.generator() == nullptr) return;
    // A copy, because the guard may let the action run after refreshWorldList has replaced
    // m_worlds.
    const WorldEntry world = m_worlds[std::size_t(m_selectedWorld)];
    if (m_loadWindow != nullptr) m_loadWindow->setVisible(false);
    // The loaded world replaces the placements: unsaved ones go only when the user agrees.
    guarded([this, world] {
        const auto load = [this, path = world.path] {
            // The generator is asked for again, since the load may run after a wait in which the
            // world was destroyed. The order then counts: loading changes the tiles,
            // refreshDirtyCells rebuilds the ground for them, and marking as saved last keeps the
            // loaded placements from counting as unsaved.
            if (auto* script = m_world.generator()) {
                script->loadWorld(path);
                m_world.refreshDirtyCells();
                m_tools.markSaved();
            }
        };
        // A world that depends on workshop items hands the load over with the request for them;
        // one without dependencies loads right away.
        if (g_vorlixSteamWorkshopManager != nullptr && !world.dependencies.empty())
            g_vorlixSteamWorkshopManager->queueRequest(world.dependencies, load);
        else
            load();
        if (m_worldName != nullptr) m_worldName->setOnlyText(world.name);
        if (m_toolPanel != nullptr) m_toolPanel->setVisible(false);
    });
}

void MapEditorGui::onLoadWindowDelete(MyGUI::Widget*)
{
    if (m_popUps == nullptr) return;
    m_popUps->pushYesNoMessage("", "#{WORLD_BUILDER_DELETE_WORLD_CONFIRM}", [this] {
        // The index is tested when the answer comes and not when the question is asked, because
        // the list or the selection may have changed in between.
        if (m_selectedWorld < 0 || std::size_t(m_selectedWorld) >= m_worlds.size()) return;
        m_store.remove(m_worlds[std::size_t(m_selectedWorld)]);
        refreshWorldList();
    }, [] {});
}

// Mouse positions are absolute, so the frame's absolute origin is taken off first: with the frame
// at 240 and 1440 wide, a mouse at 960 gives 0.5. A drag that leaves the frame gives fractions
// below 0 or above 1. True means that the frame has a size, not that the ray met the ground.
bool MapEditorGui::framePoint(int left, int top, Vec3f& ground, float& fx, float& fy) const
{
    if (m_frame == nullptr || m_frame->getWidth() <= 0 || m_frame->getHeight() <= 0) return false;
    fx = float(left - m_frame->getAbsoluteLeft()) / float(m_frame->getWidth());
    fy = float(top - m_frame->getAbsoluteTop()) / float(m_frame->getHeight());
    ground = m_world.screenToGround(fx, fy);
    return true;
}

void MapEditorGui::onFrameMove(MyGUI::Widget*, int left, int top)
{
    m_bMouseInFrame = true;
    Vec3f ground;
    float fx = 0, fy = 0;
    if (framePoint(left, top, ground, fx, fy)) m_tools.hover(ground);
}

void MapEditorGui::onFramePressed(MyGUI::Widget*, int left, int top, MyGUI::MouseButton button)
{
    Vec3f ground;
    float fx = 0, fy = 0;
    if (!framePoint(left, top, ground, fx, fy)) return;
    // The right button only notes where the orbit starts; the tools hear of it with the first
    // drag.
    if (button == MyGUI::MouseButton::Right) {
        m_orbitLeft = left;
        m_orbitTop = top;
        m_bOrbiting = true;
        return;
    }
    if (button == MyGUI::MouseButton::Left) m_tools.press(ground, fx, fy);
}

void MapEditorGui::onFrameDrag(MyGUI::Widget*, int left, int top, MyGUI::MouseButton button)
{
    if (button == MyGUI::MouseButton::Right && m_bOrbiting && m_frame != nullptr) {
        // Measured from the press and not from the previous event: pressed at 400 and now at 760
        // in a frame 1440 wide gives 0.25. Dividing needs no test, as m_bOrbiting is set only
        // after framePoint has found a frame with a size.
        m_tools.orbitDrag(float(left - m_orbitLeft) / float(m_frame->getWidth()),
                          float(top - m_orbitTop) / float(m_frame->getHeight()));
        return;
    }
    Vec3f ground;
    float fx = 0, fy = 0;
    if (button == MyGUI::MouseButton::Left && framePoint(left, top, ground, fx, fy)) m_tools.drag(ground, fx, fy);
}

void MapEditorGui::onFrameReleased(MyGUI::Widget*, int left, int top, MyGUI::MouseButton button)
{
    // Ending an orbit needs no ground point, so it comes before framePoint and cannot be held up
    // by it.
    if (button == MyGUI::MouseButton::Right) {
        m_bOrbiting = false;
        m_tools.orbitRelease();
        return;
    }
    Vec3f ground;
    float fx = 0, fy = 0;
    if (button == MyGUI::MouseButton::Left && framePoint(left, top, ground, fx, fy)) m_tools.release(ground);
}

void MapEditorGui::onFrameWheel(MyGUI::Widget*, int delta)
{
    // A bound wheel action (shift turns the tile by default) comes before zooming.
    if (g_vorlixKeyBindings != nullptr && delta != 0) {
        const MyGUI::InputManager& input = MyGUI::InputManager::getInstance();
        // Shift sets the lowest bit and Control the next, so both held together give 3.
        const std::uint32_t modifiers = (input.isShiftPressed() ? 1u : 0u) | (input.isControlPressed() ? 2u : 0u);
        const int action = int(g_vorlixKeyBindings->getScrollAction(delta, modifiers));
        // An action the tools accept uses up the wheel step; otherwise it falls through to the
        // zoom.
        if (m_tools.onAction(action, true, true)) return;
    }
    m_tools.zoom(delta);
}

void MapEditorGui::onFrameLostFocus(MyGUI::Widget*, MyGUI::Widget*)
{
    m_bMouseInFrame = false;
    // With the mouse outside the frame the markers stay on only while the tool panel is up.
    if (m_visualization != nullptr) m_visualization->m_uMarkersEnabled = m_tools.toolPanelVisible() ? 1 : 0;
}

void MapEditorGui::updateOutline()
{
    if (m_lines == nullptr || m_linesSkin == nullptr || m_frame == nullptr) return;
    std::vector<glm::vec2> points;
    if (m_tools.markerVisible()) {
        // The marker is known by its centre, the outline wants the lowest corner: a marker of 2
        // cells has a half of one cell, so the corner lies one cell below the centre on both axes.
        const float half = float(m_tools.markerSize()) * kCellSize * 0.5f;
        const Vec3f& centre = m_tools.markerCentre();
        // The last argument is the near plane and has to stay equal to kNearPlane in
        // EditorWorld.cpp, with which the projection is built.
        points = computeAreaOutline(m_world.viewMatrix(), m_world.projectionMatrix(), {centre.x - half, centre.y - half, centre.z},
                                    m_tools.markerSize(), float(m_frame->getWidth()), float(m_frame->getHeight()), 1.0f);
    }
    if (points.empty()) {
        m_linesSkin->setPoints({});
        m_lines->setVisible(false);
        return;
    }
    std::vector<MyGUI::FloatPoint> polygon;
    for (const glm::vec2& p : points) polygon.emplace_back(p.x, p.y);
    // The skin draws an open line, so the first point is repeated to close it: four corners become
    // five points. The test for an empty list above makes front valid.
    polygon.push_back(polygon.front());
    m_linesSkin->setPoints(polygon);
    m_lines->setColour(m_tools.markerValid() ? MyGUI::Colour(1.0f, 0.5f, 0.0f, 1.0f) : MyGUI::Colour(1.0f, 0.25f, 0.0f, 1.0f));
    m_lines->setVisible(true);
}
rend::FrameTarget* MapEditorGui::canvasTarget() const { return m_view->renderTarget(); }

// The outline and the panel are placed with the matrices of the last camera update, so the camera
// has to be moved first or both trail behind the picture by a frame.
void MapEditorGui::update()
{
    updateOutline();
    if (m_toolPanel == nullptr || m_frame == nullptr) return;
    m_view->update(m_tools);
    const bool shown = m_tools.toolPanelVisible();
    m_toolPanel->setVisible(shown);
    if (!shown) return;
    const glm::vec2 pixel = m_world.projectToScreen(m_tools.toolPanelAnchor(), m_frame->getWidth(), m_frame->getHeight());
    // Centres the panel over the anchor and 8 pixels above it, then holds it inside the frame: a
    // panel 200 wide at pixel 50 would start at -50 and is moved to 0. The inner max covers a
    // panel larger than the frame, for which clamp would otherwise get its bounds the wrong way
    // round.
    const int x = std::clamp(int(pixel.x) - m_toolPanel->getWidth() / 2, 0, std::max(0, m_frame->getWidth() - m_toolPanel->getWidth()));
    const int y = std::clamp(int(pixel.y) - m_toolPanel->getHeight() - 8, 0, std::max(0, m_frame->getHeight() - m_toolPanel->getHeight()));
    m_toolPanel->setPosition(x, y);
}

}  // namespace worldbuilder
