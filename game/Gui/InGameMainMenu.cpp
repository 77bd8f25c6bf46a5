/*
 * Lays a darkened backdrop over the view, loads the menu layout into it and hangs an OptionsMenu
 * under the same backdrop. The backdrop's visible flag is the menu's whole open state, which
 * toggle flips and the Resume button reaches through toggle. Clicks that leave the menu go out
 * through the hooks, while key and mouse events are handed to the options' controls page. Before
 * initialize has run and after destroy, the pointers are null and the methods do nothing.
 */
#include "game/Gui/InGameMainMenu.h"

#include <MyGUI.h>

#include "VorlixCommon/Framework/Console.h"
#include "game/Gui/FontHeights.h"
#include "game/Application/Vorlix.h"
#include "game/Menu/MenuWidgets.h"
#include "game/Menu/OptionsMenu.h"
#include "game/Services/GameAudioManager.h"

InGameMainMenu::InGameMainMenu(Hooks hooks) : m_hooks(std::move(hooks)) {}

InGameMainMenu::~InGameMainMenu() { destroy(); }

void InGameMainMenu::destroy()
{
    // The options' widgets live under the backdrop and go with it.
    m_options.reset();
    // With the widget manager already gone the pointer is just dropped, so the destructor can run
    // after the GUI has shut down.
    if (m_pBackdrop != nullptr && MyGUI::WidgetManager::getInstancePtr() != nullptr)
        MyGUI::WidgetManager::getInstance().destroyWidget(m_pBackdrop);
    m_pBackdrop = nullptr;
    m_pOptions = m_pInvite = m_pResume = m_pExit = nullptr;
}

void InGameMainMenu::initialize(const GuiFrame& frame)
{
    if (MyGUI::Gui::getInstancePtr() == nullptr) return;
    // Read before destroy, which nulls the backdrop and would make isVisible answer false.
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
    m_pBackdrop->setVisible(false);
    // A dynamic_cast of null gives null, so without the application object the options are built
    // with a null audio manager.
    m_options = std::make_unique<OptionsMenu>(
        dynamic_cast<GameAudioManager*>(g_vorlix != nullptr ? g_vorlix->m_audioManager.get() : nullptr));
    m_options->initialize(m_pBackdrop);
    // The buttons and the options stay opaque over the darkened backdrop.
    if (MyGUI::Widget* panel = m_pBackdrop->findWidget("MainPanel")) {
        panel->setInheritsAlpha(false);
        panel->setAlign(panel->getAlign());
    }
    if (MyGUI::Widget* options = m_options->panel()) {
        options->setInheritsAlpha(false);
        // Centred at the bottom edge: in a 1920x1080 view a 1000x700 panel lands at x 460, y 380.
        options->setPosition((view.width - options->getWidth()) / 2, view.height - options->getHeight());
    }
    applyFontNames(m_pBackdrop, frame.scale.y);
    // Set directly and not through toggle, so a rebuild leaves the mouse pointer's visibility as
    // it was.
    m_pBackdrop->setVisible(wasVisible);
}

bool InGameMainMenu::isVisible() const { return m_pBackdrop != nullptr && m_pBackdrop->getVisible(); }

void InGameMainMenu::toggle()
{
    if (m_pBackdrop == nullptr) return;
    // An open question blocks closing but not opening. The hook is called without a test for
    // emptiness, so whoever replaces its default must supply a callable.
    if (m_pBackdrop->getVisible() && (m_hooks.isAcceptDialogVisible() || (m_options && m_options->displayPage().isAcceptDialogVisible())))
        return;
    m_pBackdrop->setVisible(!m_pBackdrop->getVisible());
    // Opening and closing both fold the options away, so the menu comes up with its buttons alone.
    if (m_options) m_options->setVisible(false);
    if (m_pOptions != nullptr) m_pOptions->setStateSelected(false);
    if (MyGUI::PointerManager* pointers = MyGUI::PointerManager::getInstancePtr()) pointers->setVisible(m_pBackdrop->getVisible());
}

void InGameMainMenu::update(float dt)
{
    if (m_options) m_options->update(dt);
}

bool InGameMainMenu::onKeyEvent(const KeyEvent& event) { return isVisible() && m_options && m_options->controlsPage().onKeyEvent(event); }

bool InGameMainMenu::onMouseButtonEvent(const MouseButtonEvent& event)
{
    return m_options && m_options->controlsPage().onMouseButtonEvent(event);
}

bool InGameMainMenu::onMouseWheelEvent(const MouseWheelEvent& event)
{
    return m_options && m_options->controlsPage().onMouseWheelEvent(event);
}

void InGameMainMenu::onOptionsClicked(MyGUI::Widget*)
{
    if (!m_options) return;
    m_options->setVisible(!m_options->isVisible());
    // Reads the state back after the flip, so the button's highlight matches the panel.
    if (m_pOptions != nullptr) m_pOptions->setStateSelected(m_options->isVisible());
}

void InGameMainMenu::onInviteFriendClicked(MyGUI::Widget*)
{
    if (m_options) m_options->setVisible(false);
    if (m_pOptions != nullptr) m_pOptions->setStateSelected(false);
    if (!m_hooks.openFriendsOverlay()) logInfo("InviteFriend: no store platform runs");
}

void InGameMainMenu::onResumeClicked(MyGUI::Widget*) { toggle(); }

void InGameMainMenu::onExitClicked(MyGUI::Widget*)
{
    if (m_options) m_options->setVisible(false);
    if (m_pOptions != nullptr) m_pOptions->setStateSelected(false);
    // This hook has no default, unlike the other two, and calling an empty std::function would
    // throw.
    if (m_hooks.exitToMenu) m_hooks.exitToMenu();
}
