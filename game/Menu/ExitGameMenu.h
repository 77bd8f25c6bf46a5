#pragma once
// The quit question beside the main menu: "Yes" ends the program, "No" closes the question.
#include "game/Menu/MenuScreen.h"

class MenuState;

class ExitGameMenu : public MenuScreen {
public:
    void initialize(MyGUI::Widget* parent) override;
    void setMenuState(MenuState* menuState) { m_pMenuState = menuState; }

    void onYesClicked(MyGUI::Widget* sender);
    void onNoClicked(MyGUI::Widget* sender);

private:
    MenuState* m_pMenuState = nullptr;
    MyGUI::Button* m_pYes = nullptr;
    MyGUI::Button* m_pNo = nullptr;
};
