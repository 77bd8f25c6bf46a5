#include "game/WorldBuilder/MapEditorGui.h"

#include <algorithm>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Terrain/EditorScriptTerrainGenerator.h"
#include "game/Content/SteamWorkshopManager.h"
#include "game/Content/UserGeneratedContentManager.h"
#include "game/Gui/GuiFrame.h"
#include "game/Menu/MenuWidgets.h"
#include "game/Services/PopUpManager.h"
#include "game/WorldBuilder/EditorView.h"
#include "game/WorldBuilder/EditorWorld.h"
#include "game/WorldBuilder/WorldEditTools.h"

namespace worldbuilder {
namespace {

const char* const kFilterNames[] = {"ALL", "64", "128", "256", "512"};
const char* const kToolNames[] = {"Cursor", "ErasorS", "ErasorM", "ErasorL"};
const EditTool kTools[] = {EditTool::Cursor, EditTool::EraserSmall, EditTool::EraserMedium, EditTool::EraserLarge};
constexpr int kTileItemHeight = 64;
constexpr int kWorldItemHeight = 40;

int indexOf(MyGUI::Widget* sender, const char* key)
{
    if (sender == nullptr) return -1;
    const std::string text = sender->getUserString(key);
    return text.empty() ? -1 : std::stoi(text);
}

}  // namespace

MapEditorGui::MapEditorGui(EditorWorld& world, WorldEditTools& tools, UserGeneratedContentManager& registry,
                           PopUpManager* popUps, StateRequest requestState)
    : m_world(world), m_tools(tools), m_registry(registry), m_popUps(popUps), m_requestState(std::move(requestState)),
      m_store(registry, g_worldsFolder), m_view(std::make_unique<EditorView>())
{
    m_addedListener = m_registry.addContentAddedListener(EContentKind::Tile, [this](const auto& added) {
        m_catalogue.onContentAdded(added, [](const std::shared_ptr<UserGeneratedContentBase>& content) {
            return g_vorlixSteamWorkshopManager != nullptr && g_vorlixSteamWorkshopManager->isWorkshopContent(content);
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
    m_registry.removeContentAddedListener(EContentKind::Tile, m_addedListener);
    m_registry.removeContentRemovedListener(EContentKind::Tile, m_removedListener);
    destroyWidgets();
}

void MapEditorGui::initialize()
{
    createLayout();
    createLoadWorldWindow();
    m_catalogue = TileCatalogue();
    m_catalogue.collectFolderTiles("$GAME_DATA/Terrain/Tiles");
    m_catalogue.collectUserTiles(m_registry);
    m_filter.clear();
    selectFilter(findMenuWidget(m_root, "ALL"));
}

void MapEditorGui::createLayout()
{
    const MyGUI::IntSize view = MyGUI::RenderManager::getInstance().getViewSize();
    const GuiFrame fit = computeGuiFrame(view.width, view.height);
    m_root = MyGUI::Gui::getInstance().createWidget<MyGUI::Widget>(
        "PanelEmpty", MyGUI::IntCoord(fit.left, fit.top, fit.width, fit.height), MyGUI::Align::Default, "Back");
    loadMenuLayout("MapEditor.layout", m_root);
    m_view->attach(m_root, view.width, view.height);
    m_frame = findMenuWidget(m_root, "EditorFrame");
    m_toolPanel = findMenuWidget(m_root, "CursorToolPanel");
    m_tileGrid = findMenuWidget(m_root, "TileGrid");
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
    if (m_toolButtons[0] != nullptr) m_toolButtons[0]->setStateSelected(true);
    m_root->setVisible(false);
}

void MapEditorGui::createLoadWorldWindow()
{
    const MyGUI::IntSize view = MyGUI::RenderManager::getInstance().getViewSize();
    const GuiFrame fit = computeGuiFrame(view.width, view.height);
    m_loadWindow = MyGUI::Gui::getInstance().createWidget<MyGUI::Widget>(
        "PanelEmpty", MyGUI::IntCoord(fit.left, fit.top, fit.width, fit.height), MyGUI::Align::Default, "Overlapped");
    loadMenuLayout("WorldBuilderLoadWorld.layout", m_loadWindow);
    m_worldList = findMenuWidget(m_loadWindow, "Worlds");
    bindClick(findMenuWidget(m_loadWindow, "Cancel"), this, &MapEditorGui::onLoadWindowCancel);
    bindClick(findMenuWidget(m_loadWindow, "Load"), this, &MapEditorGui::onLoadWindowLoad);
    bindClick(findMenuWidget(m_loadWindow, "Delete"), this, &MapEditorGui::onLoadWindowDelete);
    m_loadWindow->setVisible(false);
}

void MapEditorGui::destroyWidgets()
{
    if (!MyGUI::Gui::getInstancePtr()) return;
    m_view->detach();
    for (MyGUI::Widget** widget : {&m_root, &m_loadWindow}) {
        if (*widget != nullptr) MyGUI::Gui::getInstance().destroyWidget(*widget);
        *widget = nullptr;
    }
    m_frame = m_toolPanel = m_tileGrid = m_worldList = nullptr;
    m_worldName = nullptr;
    m_freePlacement = nullptr;
    m_filterButtons.clear();
    m_toolButtons.clear();
}

void MapEditorGui::resize()
{
    const bool visible = m_root != nullptr && m_root->getVisible();
    const std::string filter = m_filter.empty() ? "ALL" : m_filter;
    destroyWidgets();
    createLayout();
    createLoadWorldWindow();
    m_filter.clear();
    selectFilter(findMenuWidget(m_root, filter));
    setVisible(visible);
}

void MapEditorGui::setVisible(bool visible)
{
    if (m_root != nullptr) m_root->setVisible(visible);
}

void MapEditorGui::selectFilter(MyGUI::Widget* button)
{
    if (button == nullptr || button->getName() == m_filter) return;
    for (MyGUI::Button* other : m_filterButtons)
        if (other != nullptr) other->setStateSelected(other == button);
    m_filter = button->getName();
    refreshTileGrid();
}

void MapEditorGui::refreshTileGrid()
{
    if (m_tileGrid == nullptr) return;
    m_shownTiles = m_catalogue.filtered(m_filter);
    const auto& selected = m_tools.selectedTile();
    if (selected && filterTileSize(m_filter) != 0 && selected->size != filterTileSize(m_filter)) m_tools.selectTool(EditTool::None);
    while (m_tileGrid->getChildCount() > 0) MyGUI::Gui::getInstance().destroyWidget(m_tileGrid->getChildAt(0));
    const int width = m_tileGrid->getWidth();
    for (std::size_t i = 0; i < m_shownTiles.size(); ++i) {
        const int top = int(i) * (kTileItemHeight + 4);
        if (top + kTileItemHeight > m_tileGrid->getHeight()) break;
        auto* item = m_tileGrid->createWidget<MyGUI::Widget>("PanelEmpty", MyGUI::IntCoord(0, top, width, kTileItemHeight),
                                                             MyGUI::Align::Default);
        loadMenuLayout("TileItem.layout", item);
        if (auto* name = findMenuWidgetAs<MyGUI::TextBox>(item, "Name")) name->setCaption(m_shownTiles[i].name);
        if (auto* size = findMenuWidgetAs<MyGUI::TextBox>(item, "Size")) size->setCaption(tileSizeLabel(m_shownTiles[i].size));
        if (auto* background = findMenuWidgetAs<MyGUI::Button>(item, "Background")) {
            background->setUserString("TileIndex", std::to_string(i));
            background->setStateSelected(selected && selected->file == m_shownTiles[i].file);
            bindClick(background, this, &MapEditorGui::onTileClicked);
        }
    }
}

void MapEditorGui::onTileClicked(MyGUI::Widget* sender)
{
    const int index = indexOf(sender, "TileIndex");
    if (index < 0 || std::size_t(index) >= m_shownTiles.size()) return;
    m_tools.selectTile({m_shownTiles[std::size_t(index)].file, m_shownTiles[std::size_t(index)].size});
    for (MyGUI::Button* tool : m_toolButtons)
        if (tool != nullptr) tool->setStateSelected(false);
    if (m_toolPanel != nullptr) m_toolPanel->setVisible(false);
    refreshTileGrid();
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
    refreshTileGrid();
}

void MapEditorGui::onRotateRight(MyGUI::Widget*) { m_tools.rotateRight(); }
void MapEditorGui::onRotateLeft(MyGUI::Widget*) { m_tools.rotateLeft(); }
void MapEditorGui::onDeleteTile(MyGUI::Widget*) { m_tools.deleteTile(); }
void MapEditorGui::onMenu(MyGUI::Widget*)
{
    if (m_requestState) m_requestState(GameState_MenuState);
}

void MapEditorGui::onFreePlacement(MyGUI::Widget*)
{
    m_tools.setFreePlacement(!m_tools.freePlacement());
    if (m_freePlacement != nullptr)
        m_freePlacement->setCaptionWithReplacing(m_tools.freePlacement() ? "#{MENU_OPTION_ON}" : "#{MENU_OPTION_OFF}");
}

void MapEditorGui::onClearWorld(MyGUI::Widget*)
{
    if (m_popUps == nullptr) return;
    m_popUps->pushYesNoMessage("#{ERRMSG_TITLE_WARNING}", "#{WORLD_BUILDER_REMOVE_ALL_TILES}\n#{WORLD_BUILDER_CONTINUE}",
                               [this] { m_tools.clearWorld(); }, [] {});
}

void MapEditorGui::onSave(MyGUI::Widget*)
{
    const std::string name = m_worldName != nullptr ? m_worldName->getOnlyText().asUTF8() : std::string();
    switch (m_store.checkName(name)) {
    case WorldStore::NameCheck::Invalid:
        if (m_popUps != nullptr) m_popUps->pushMessage("ERROR_MESSAGE", "#{WORLD_BUILDER_INVALID_NAME}", [] {});
        return;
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
    const bool saved = m_store.save(name, [script](const std::string& file) { script->saveWorld(file); }, m_catalogue.candidates());
    if (saved && m_popUps != nullptr) m_popUps->pushMessage("", "#{WORLD_BUILDER_SAVE_WORLD_SUCCESS}", [] {});
}

void MapEditorGui::refreshWorldList()
{
    m_worlds = m_store.listWorlds();
    m_selectedWorld = -1;
    if (m_worldList == nullptr) return;
    while (m_worldList->getChildCount() > 0) MyGUI::Gui::getInstance().destroyWidget(m_worldList->getChildAt(0));
    for (std::size_t i = 0; i < m_worlds.size(); ++i) {
        const int top = int(i) * (kWorldItemHeight + 4);
        if (top + kWorldItemHeight > m_worldList->getHeight()) break;
        auto* item = m_worldList->createWidget<MyGUI::Button>(
            "Button", MyGUI::IntCoord(0, top, m_worldList->getWidth(), kWorldItemHeight), MyGUI::Align::Default);
        item->setCaption(m_worlds[i].name);
        item->setUserString("WorldIndex", std::to_string(i));
        bindClick(item, this, &MapEditorGui::onWorldClicked);
    }
}

void MapEditorGui::onLoad(MyGUI::Widget*)
{
    refreshWorldList();
    if (m_loadWindow != nullptr) m_loadWindow->setVisible(true);
}

void MapEditorGui::onWorldClicked(MyGUI::Widget* sender)
{
    m_selectedWorld = indexOf(sender, "WorldIndex");
    if (m_worldList == nullptr) return;
    for (std::size_t i = 0; i < m_worldList->getChildCount(); ++i)
        if (auto* item = m_worldList->getChildAt(i)->castType<MyGUI::Button>(false)) item->setStateSelected(item == sender);
}

void MapEditorGui::onLoadWindowCancel(MyGUI::Widget*)
{
    if (m_loadWindow != nullptr) m_loadWindow->setVisible(false);
}

void MapEditorGui::onLoadWindowLoad(MyGUI::Widget*)
{
    if (m_selectedWorld < 0 || std::size_t(m_selectedWorld) >= m_worlds.size() || m_world.generator() == nullptr) return;
    const WorldEntry world = m_worlds[std::size_t(m_selectedWorld)];
    const auto load = [this, path = world.path] {
        if (auto* script = m_world.generator()) {
            script->loadWorld(path);
            m_world.refreshDirtyCells();
        }
    };
    if (g_vorlixSteamWorkshopManager != nullptr && !world.dependencies.empty())
        g_vorlixSteamWorkshopManager->queueRequest(world.dependencies, load);
    else
        load();
    if (m_loadWindow != nullptr) m_loadWindow->setVisible(false);
    if (m_worldName != nullptr) m_worldName->setOnlyText(world.name);
    if (m_toolPanel != nullptr) m_toolPanel->setVisible(false);
}

void MapEditorGui::onLoadWindowDelete(MyGUI::Widget*)
{
    if (m_popUps == nullptr) return;
    m_popUps->pushYesNoMessage("", "#{WORLD_BUILDER_DELETE_WORLD_CONFIRM}", [this] {
        if (m_selectedWorld < 0 || std::size_t(m_selectedWorld) >= m_worlds.size()) return;
        m_store.remove(m_worlds[std::size_t(m_selectedWorld)]);
        refreshWorldList();
    }, [] {});
}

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
    if (button == MyGUI::MouseButton::Right) {
        m_bOrbiting = false;
        m_tools.orbitRelease();
        return;
    }
    Vec3f ground;
    float fx = 0, fy = 0;
    if (button == MyGUI::MouseButton::Left && framePoint(left, top, ground, fx, fy)) m_tools.release(ground);
}

void MapEditorGui::onFrameWheel(MyGUI::Widget*, int delta) { m_tools.zoom(delta); }

void MapEditorGui::onFrameLostFocus(MyGUI::Widget*, MyGUI::Widget*) { m_bMouseInFrame = false; }

rend::FrameTarget* MapEditorGui::canvasTarget() const { return m_view->renderTarget(); }

void MapEditorGui::update()
{
    if (m_toolPanel == nullptr || m_frame == nullptr) return;
    m_view->update(m_world, m_tools, m_frame->getWidth(), m_frame->getHeight());
    const bool shown = m_tools.toolPanelVisible();
    m_toolPanel->setVisible(shown);
    if (!shown) return;
    const glm::vec2 pixel = m_world.projectToScreen(m_tools.toolPanelAnchor(), m_frame->getWidth(), m_frame->getHeight());
    const int x = std::clamp(int(pixel.x) - m_toolPanel->getWidth() / 2, 0, std::max(0, m_frame->getWidth() - m_toolPanel->getWidth()));
    const int y = std::clamp(int(pixel.y) - m_toolPanel->getHeight() - 8, 0, std::max(0, m_frame->getHeight() - m_toolPanel->getHeight()));
    m_toolPanel->setPosition(x, y);
}

}  // namespace worldbuilder
