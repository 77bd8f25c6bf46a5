#pragma once
// The pause menu: a darkened backdrop over the game with Resume, Options, InviteFriend and Exit.
// The GUI manager owns it, builds it with its windows and again after a resize, and toggles it
// with the menu key; F10 opens it too. Exit leaves the play session for the front end.
#include <functional>
#include <memory>

#include "game/Gui/GuiFrame.h"
#include "game/Input/InputTarget.h"

namespace MyGUI {
class Button;
class Widget;
}  // namespace MyGUI

class OptionsMenu;

class InGameMainMenu {
public:
    struct Hooks {
        // The session goes back to the menu (a host tells its players first).
        std::function<void()> exitToMenu;
        // The store overlay's "Friends" dialog; false when no store platform runs.
        std::function<bool()> openFriendsOverlay = [] { return false; };
        // A dialog that must be answered first keeps the menu open (the display page's question).
        std::function<bool()> isAcceptDialogVisible = [] { return false; };
    };

    explicit InGameMainMenu(Hooks hooks);
    ~InGameMainMenu();
    InGameMainMenu(const InGameMainMenu&) = delete;
    InGameMainMenu& operator=(const InGameMainMenu&) = delete;

    // Builds the menu hidden; a second call rebuilds it keeping its open state. Without a GUI
    // nothing is built.
    void initialize(const GuiFrame& frame);
    void destroy();
    void toggle();
    bool isVisible() const;
    // The options' per-frame work; input reaches the controls page's capture only while shown.
    void update(float dt);
    bool onKeyEvent(const KeyEvent& event);
    bool onMouseButtonEvent(const MouseButtonEvent& event);
    bool onMouseWheelEvent(const MouseWheelEvent& event);

    void onOptionsClicked(MyGUI::Widget* sender);
    void onInviteFriendClicked(MyGUI::Widget* sender);
    void onResumeClicked(MyGUI::Widget* sender);
    void onExitClicked(MyGUI::Widget* sender);

    MyGUI::Widget* backdrop() const { return m_pBackdrop; }
    OptionsMenu* optionsMenu() const { return m_options.get(); }

private:
    Hooks m_hooks;
    MyGUI::Widget* m_pBackdrop = nullptr;
    MyGUI::Button* m_pOptions = nullptr;
    MyGUI::Button* m_pInvite = nullptr;
    MyGUI::Button* m_pResume = nullptr;
    MyGUI::Button* m_pExit = nullptr;
    std::unique_ptr<OptionsMenu> m_options;
};
