#pragma once
// The two terrain editors beside the main menu: the world builder and the tile editor.
#include "game/Menu/MenuScreen.h"

class MenuState;

class CreateTerrainMenu : public MenuScreen {
public:
    // Always starts hidden, even when it was open before a rebuild.
    void initialize(MyGUI::Widget* parent) override;
    void setMenuState(MenuState* menuState) { m_pMenuState = menuState; }

    void onWorldBuilderClicked(MyGUI::Widget* sender);
    void onTileBuilderClicked(MyGUI::Widget* sender);

private:
    MenuState* m_pMenuState = nullptr;
};
