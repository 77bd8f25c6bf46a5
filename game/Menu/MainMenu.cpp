/*
 * Builds the widget tree of the front end's first screen and turns its button clicks into calls on
 * the menu state or the background scene. Initialization creates the root, loads two layouts under
 * it, then looks up the named widgets and binds the handlers, so lookups must follow the loading.
 * The handlers hold no menu logic: all but the character button toggle a screen through the menu
 * state. Destroying the root ends every widget pointer kept here, so they are cleared together.
 */
#include "game/Menu/MainMenu.h"

#include "VorlixCommon/Framework/Console.h"
#include "game/Menu/MenuScene.h"
#include "game/Menu/MenuText.h"
#include "game/Menu/MenuWidgets.h"
#include "game/States/MenuState.h"

void MainMenu::initialize(MyGUI::Widget* /*parent*/)
{
    const MyGUI::IntSize view = MyGUI::RenderManager::getInstance().getViewSize();
    const GuiFrame frame = computeGuiFrame(view.width, view.height);
    // Only the vertical scale is kept; guiScale() hands it out.
    m_fGuiScale = frame.scale.y;
    m_pPanel = MyGUI::Gui::getInstance().createWidget<MyGUI::Widget>(
        "PanelEmpty", MyGUI::IntCoord(frame.left, frame.top, frame.width, frame.height), MyGUI::Align::Bottom, "Back");
    loadMenuLayout("MainMenu.layout", m_pPanel);
    loadMenuLayout("Logotype.layout", m_pPanel);

    m_pLogo = findMenuWidget(m_pPanel, "LogoMainPanel");
    // Centred horizontally with the layout's own top kept: a root 1920 wide and a logo 800 wide
    // give left 960 - 400 = 560.
    if (m_pLogo != nullptr) m_pLogo->setPosition(m_pPanel->getWidth() / 2 - m_pLogo->getWidth() / 2, m_pLogo->getTop());
    // The button panel sits on the root's bottom edge: with a root 1080 high and a panel 200 high
    // its top is 880.
    if (MyGUI::Widget* buttons = findMenuWidget(m_pPanel, "MainMenuPanel"))
        buttons->setPosition(0, m_pPanel->getHeight() - buttons->getHeight());

    m_pLoadGame = findMenuWidgetAs<MyGUI::Button>(m_pPanel, "LoadGame");
    m_pNewGame = findMenuWidgetAs<MyGUI::Button>(m_pPanel, "NewGame");
    m_pCreateTerrain = findMenuWidgetAs<MyGUI::Button>(m_pPanel, "CreateTerrain");
    m_pCharacter = findMenuWidgetAs<MyGUI::Button>(m_pPanel, "Character");
    m_pOptions = findMenuWidgetAs<MyGUI::Button>(m_pPanel, "Options");
    m_pExit = findMenuWidgetAs<MyGUI::Button>(m_pPanel, "Exit");
    bindClick(m_pLoadGame, this, &MainMenu::onLoadGameClicked);
    bindClick(m_pNewGame, this, &MainMenu::onNewGameClicked);
    bindClick(m_pCreateTerrain, this, &MainMenu::onCreateTerrainClicked);
    bindClick(m_pCharacter, this, &MainMenu::onCharacterClicked);
    bindClick(m_pOptions, this, &MainMenu::onOptionsClicked);
    bindClick(m_pExit, this, &MainMenu::onExitClicked);

    // The version is appended to the caption the layout supplies, so this must run once per loaded
    // layout or the text would appear twice.
    if (auto* version = findMenuWidgetAs<MyGUI::TextBox>(m_pPanel, "Version"))
        version->setCaption(version->getCaption() + MyGUI::UString(menuVersionText()));
}

void MainMenu::setVisible(bool visible)
{
    if (m_pPanel != nullptr) m_pPanel->setVisible(visible);
    if (m_pLogo != nullptr) m_pLogo->setVisible(visible);
}

void MainMenu::destroy()
{
    // At shutdown MyGUI's widget manager may already be gone, and the widgets with it; then only
    // the pointers are cleared. A second call finds a null root and destroys nothing.
    if (m_pPanel != nullptr && MyGUI::WidgetManager::getInstancePtr() != nullptr)
        MyGUI::WidgetManager::getInstance().destroyWidget(m_pPanel);
    m_pPanel = nullptr;
    m_pLogo = nullptr;
    m_pLoadGame = m_pNewGame = m_pCreateTerrain = m_pCharacter = m_pOptions = m_pExit = nullptr;
}

void MainMenu::onLoadGameClicked(MyGUI::Widget*)
{
    if (m_pMenuState != nullptr) m_pMenuState->toggleLoadGameMenu();
}

void MainMenu::onNewGameClicked(MyGUI::Widget*)
{
    if (m_pMenuState != nullptr) m_pMenuState->toggleNewGameMenu();
}

void MainMenu::onCreateTerrainClicked(MyGUI::Widget*)
{
    if (m_pMenuState != nullptr) m_pMenuState->toggleCreateTerrainMenu();
}

void MainMenu::onCharacterClicked(MyGUI::Widget*)
{
    // Opens no screen: the scene itself swaps the character and writes the player's file.
    if (g_vorlixMenuScene != nullptr) g_vorlixMenuScene->nextCharacter();
}

void MainMenu::onOptionsClicked(MyGUI::Widget*)
{
    if (m_pMenuState != nullptr) m_pMenuState->toggleOptionsMenu();
}

void MainMenu::onExitClicked(MyGUI::Widget*)
{
    if (m_pMenuState != nullptr) m_pMenuState->toggleExitGameMenu();
}
