#include "game/Gui/InGameMainMenu.h"

#include <MyGUI.h>

#include "VorlixCommon/Framework/Console.h"
#include "game/Gui/FontHeights.h"
#include "game/Menu/MenuWidgets.h"

InGameMainMenu::InGameMainMenu(Hooks hooks) : m_hooks(std::move(hooks)) {}

InGameMainMenu::~InGameMainMenu() { destroy(); }

void InGameMainMenu::destroy()
{
    if (m_pBackdrop != nullptr && MyGUI::WidgetManager::getInstancePtr() != nullptr)
        MyGUI::WidgetManager::getInstance().destroyWidget(m_pBackdrop);
    m_pBackdrop = nullptr;
    m_pOptions = m_pInvite = m_pResume = m_pExit = nullptr;
}

void InGameMainMenu::initialize(const GuiFrame& frame)
{
    if (MyGUI::Gui::getInstancePtr() == nullptr) return;
    const bool wasVisible = isVisible();
    destroy();
    const MyGUI::IntSize view = MyGUI::RenderManager::getInstance().getViewSize();
    m_pBackdrop = MyGUI::Gui::getInstance().createWidget<MyGUI::Widget>(
        "WhiteSkin", MyGUI::IntCoord(0, 0, view.width, view.height), MyGUI::Align::Center, "Back");
    m_pBackdrop->setColour(MyGUI::Colour(0.0f, 0.0f, 0.0f, 1.0f));
    m_pBackdrop->setAlpha(0.6f);
    loadMenuLayout("InGameMainMenu.layout", m_pBackdrop);
    m_pOptions = findMenuWidgetAs<MyGUI::Button>(m_pBackdrop, "Options");
    m_pInvite = findMenuWidgetAs<MyGUI::Button>(m_pBackdrop, "InviteFriend");
    m_pResume = findMenuWidgetAs<MyGUI::Button>(m_pBackdrop, "Resume");
    m_pExit = findMenuWidgetAs<MyGUI::Button>(m_pBackdrop, "Exit");
    bindClick(m_pOptions, this, &InGameMainMenu::onOptionsClicked);
    bindClick(m_pInvite, this, &InGameMainMenu::onInviteFriendClicked);
    bindClick(m_pResume, this, &InGameMainMenu::onResumeClicked);
    bindClick(m_pExit, this, &InGameMainMenu::onExitClicked);
    // The buttons stay opaque over the darkened backdrop.
    if (MyGUI::Widget* panel = m_pBackdrop->findWidget("MainPanel")) {
        panel->setInheritsAlpha(false);
        panel->setAlign(panel->getAlign());
    }
    applyFontNames(m_pBackdrop, frame.scale.y);
    m_pBackdrop->setVisible(wasVisible);
}

bool InGameMainMenu::isVisible() const { return m_pBackdrop != nullptr && m_pBackdrop->getVisible(); }

void InGameMainMenu::toggle()
{
    if (m_pBackdrop == nullptr) return;
    if (m_pBackdrop->getVisible() && m_hooks.isAcceptDialogVisible()) return;
    m_pBackdrop->setVisible(!m_pBackdrop->getVisible());
    if (m_pOptions != nullptr) m_pOptions->setStateSelected(false);
    if (MyGUI::PointerManager* pointers = MyGUI::PointerManager::getInstancePtr()) pointers->setVisible(m_pBackdrop->getVisible());
}

void InGameMainMenu::onOptionsClicked(MyGUI::Widget*)
{
    // The options pages do not exist yet: the button only shows that it was pressed.
    if (m_pOptions != nullptr) m_pOptions->setStateSelected(!m_pOptions->getStateSelected());
    logInfo("The options screen is not built yet");
}

void InGameMainMenu::onInviteFriendClicked(MyGUI::Widget*)
{
    if (m_pOptions != nullptr) m_pOptions->setStateSelected(false);
    if (!m_hooks.openFriendsOverlay()) logInfo("InviteFriend: no store platform runs");
}

void InGameMainMenu::onResumeClicked(MyGUI::Widget*) { toggle(); }

void InGameMainMenu::onExitClicked(MyGUI::Widget*)
{
    if (m_pOptions != nullptr) m_pOptions->setStateSelected(false);
    if (m_hooks.exitToMenu) m_hooks.exitToMenu();
}
