/*
 * Shows a yes/no panel at the bottom of its parent and passes the answer to MenuState, which is
 * asked to quit or to toggle the question; without a MenuState neither button acts.
 */
#include "game/Menu/ExitGameMenu.h"

#include "VorlixCommon/Framework/Console.h"
#include "game/Menu/MenuWidgets.h"
#include "game/States/MenuState.h"

void ExitGameMenu::initialize(MyGUI::Widget* parent)
{
    const int height = parent != nullptr ? parent->getHeight() : 0;
    loadMenuLayout("YNMenu.layout", parent);
    m_pPanel = findMenuWidget(parent, "YNMainPanel");
    placeAtBottom(m_pPanel, height);
    m_pYes = findMenuWidgetAs<MyGUI::Button>(m_pPanel, "Yes");
    m_pNo = findMenuWidgetAs<MyGUI::Button>(m_pPanel, "No");
    bindClick(m_pYes, this, &ExitGameMenu::onYesClicked);
    bindClick(m_pNo, this, &ExitGameMenu::onNoClicked);
    // Applies the remembered flag to the new widgets, so a question that was open before a rebuild
    // is open again.
    MenuScreen::setVisible(m_bVisible);
}

void ExitGameMenu::onYesClicked(MyGUI::Widget*)
{
    if (m_pMenuState == nullptr) return;
    logInfo("Quitting: the player chose to exit from the menu");
    m_pMenuState->requestQuit();
}

void ExitGameMenu::onNoClicked(MyGUI::Widget*)
{
    if (m_pMenuState != nullptr) m_pMenuState->toggleExitGameMenu();
}
