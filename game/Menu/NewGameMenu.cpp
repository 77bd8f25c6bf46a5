#include "game/Menu/NewGameMenu.h"

#include <algorithm>
#include <filesystem>

#include "VorlixCommon/Constants/ErrorKinds.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "game/Gui/FontHeights.h"
#include "game/Menu/MenuText.h"
#include "game/Menu/MenuWidgets.h"
#include "game/Menu/SavedGameList.h"
#include "game/Content/UserGeneratedContentManager.h"
#include "game/Services/PopUpManager.h"
#include "game/States/MenuState.h"
#include "game/WorldBuilder/WorldStore.h"

namespace fs = std::filesystem;

namespace {
const char* iconOf(std::int32_t gameMode)
{
    if (gameMode == 2) return "tumb_terrain.png";
    if (gameMode == 4) return "tumb_terrain_custom.png";
    return "tumb_flat.png";
}
}  // namespace

void NewGameMenu::initialize(MyGUI::Widget* parent)
{
    const GuiFrame frame = menuFrameOf(parent);
    m_fScaleX = static_cast<float>(frame.width) * (1.0f / 1920.0f);
    m_fScaleY = static_cast<float>(frame.height) * (1.0f / 1080.0f);
    m_tiles.clear();
    m_pSelectedMode = nullptr;
    loadMenuLayout("NewGameMenu.layout", parent);
    m_pPanel = findMenuWidget(parent, "NewMainPanel");
    placeAtBottom(m_pPanel, frame.height);
    m_pCreative = findMenuWidgetAs<MyGUI::Button>(m_pPanel, "Creative");
    bindClick(m_pCreative, this, &NewGameMenu::onModeSelected);
    if (MyGUI::Widget* survival = findMenuWidget(m_pPanel, "Survival")) survival->setVisible(false);
    m_pGamePanel = findMenuWidget(m_pPanel, "GamePanel");
    m_pName = findMenuWidgetAs<MyGUI::EditBox>(m_pGamePanel, "Name");
    m_pWorlds = findMenuWidget(m_pGamePanel, "Worlds");
    m_pCreate = findMenuWidgetAs<MyGUI::Button>(m_pGamePanel, "Create");
    bindClick(m_pCreate, this, &NewGameMenu::onCreateClicked);
    m_modMenu.initialize(parent);
    setVisible(m_bVisible);
}

void NewGameMenu::setVisible(bool visible)
{
    MenuScreen::setVisible(visible);
    if (m_pSelectedMode != nullptr) m_pSelectedMode->setStateSelected(false);
    if (visible) refreshWorlds();
    m_pSelectedMode = nullptr;
    if (m_pGamePanel != nullptr) m_pGamePanel->setVisible(false);
    m_modMenu.setVisible(false);
}

void NewGameMenu::onModeSelected(MyGUI::Widget* sender)
{
    if (m_pGamePanel != nullptr) m_pGamePanel->setVisible(true);
    m_modMenu.setVisible(true);
    if (m_pSelectedMode != nullptr) m_pSelectedMode->setStateSelected(false);
    m_pSelectedMode = sender != nullptr ? sender->castType<MyGUI::Button>(false) : nullptr;
    if (m_pSelectedMode != nullptr) m_pSelectedMode->setStateSelected(true);
    if (m_pName != nullptr) MyGUI::InputManager::getInstance().setKeyFocusWidget(m_pName);
}

std::vector<NewGameMenu::WorldItem> NewGameMenu::listWorlds(const std::string& worldsFolder)
{
    std::vector<WorldItem> worlds{{"#{MENU_NEW_FLAT}", "", 1}, {"#{MENU_NEW_TERRAIN}", "", 2}};
    if (worldsFolder.empty() || g_vorlixUserGeneratedContentManager == nullptr) return worlds;
    const worldbuilder::WorldStore store(*g_vorlixUserGeneratedContentManager, worldsFolder);
    for (const worldbuilder::WorldEntry& entry : store.listWorlds()) {
        if (!isUtf8(entry.name) || !isUtf8(entry.path)) {
            LOG_WARNING("Skipping a world whose name is not UTF-8 in '", worldsFolder, "'");
            continue;
        }
        worlds.push_back({entry.name, entry.path, 4});
    }
    return worlds;
}

void NewGameMenu::destroyTiles()
{
    for (MyGUI::Widget* tile : m_tiles) MyGUI::WidgetManager::getInstance().destroyWidget(tile);
    m_tiles.clear();
}

void NewGameMenu::refreshWorlds()
{
    m_worlds = listWorlds(g_worldsFolder);
    m_iSelectedWorld = -1;
    if (m_pWorlds == nullptr) {
        selectWorld(1);
        return;
    }
    destroyTiles();
    const int width = static_cast<int>(m_fScaleX * 135.0f);
    const int height = static_cast<int>(m_fScaleY * 130.0f);
    for (std::size_t i = 0; i < m_worlds.size(); ++i) {
        MyGUI::Widget* tile = m_pWorlds->createWidget<MyGUI::Widget>(
            "PanelEmpty", MyGUI::IntCoord(static_cast<int>(i) * width, 0, width, height), MyGUI::Align::Default);
        loadMenuLayout("WorldItem.layout", tile);
        if (MyGUI::Widget* main = tile->findWidget("MainPanel")) main->setCoord(0, 0, width, height);
        if (auto* name = findMenuWidgetAs<MyGUI::TextBox>(tile, "Name"))
            name->setCaptionWithReplacing(m_worlds[i].name);
        if (auto* icon = findMenuWidgetAs<MyGUI::ImageBox>(tile, "Icon")) icon->setImageTexture(iconOf(m_worlds[i].gameMode));
        if (MyGUI::Widget* background = findMenuWidget(tile, "Background")) {
            background->setUserString("WorldIndex", std::to_string(i));
            bindClick(background, this, &NewGameMenu::onWorldItemClicked);
        }
        applyFontNames(tile, m_fScaleY);
        m_tiles.push_back(tile);
    }
    selectWorld(1);
}

void NewGameMenu::selectWorld(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_worlds.size()) return;
    m_iSelectedWorld = index;
    for (std::size_t i = 0; i < m_tiles.size(); ++i) {
        if (auto* background = m_tiles[i]->findWidget("Background"))
            if (auto* button = background->castType<MyGUI::Button>(false)) button->setStateSelected(static_cast<int>(i) == index);
    }
}

void NewGameMenu::onWorldItemClicked(MyGUI::Widget* sender)
{
    if (sender == nullptr) return;
    try {
        selectWorld(std::stoi(sender->getUserString("WorldIndex")));
    } catch (const std::exception&) {
    }
}

std::vector<std::string> NewGameMenu::checkName(const std::string& name, const std::string& saveFolder,
                                                const std::vector<std::string>& savedNames)
{
    std::vector<std::string> messages;
    const bool listed = std::find(savedNames.begin(), savedNames.end(), name) != savedNames.end();
    // The folder itself decides, letter case ignored: the list may be stale, and a new game must
    // never reuse another save's file.
    if (listed || (!name.empty() && saveFileNameTaken(saveFolder, name + ".db")))
        messages.push_back("A save with that name already exists!");
    if (!isValidWindowsName(name)) messages.push_back("Invalid file name!");
    return messages;
}

void NewGameMenu::onCreateClicked(MyGUI::Widget*)
{
    if (m_pMenuState == nullptr) return;
    if (m_iSelectedWorld < 0) {
        LOG_ERROR("No world is selected");
        return;
    }
    const std::string name = m_pName != nullptr ? m_pName->getOnlyText().asUTF8() : std::string();
    std::vector<std::string> savedNames;
    for (const SavedGameEntry& entry : m_pMenuState->getSavedGames()) savedNames.push_back(entry.name);
    const std::vector<std::string> messages = checkName(name, m_pMenuState->saveFolder(), savedNames);
    if (!messages.empty()) {
        for (const std::string& message : messages)
            if (g_vorlixPopUpManager != nullptr) g_vorlixPopUpManager->pushMessage(std::string(ErrorKind::ErrorMessage), message, [] {});
        return;
    }
    const WorldItem& world = m_worlds[static_cast<std::size_t>(m_iSelectedWorld)];
    m_pMenuState->startNewGame(name + ".db", world.gameMode, world.path, m_modMenu.getSelectedMods());
}
