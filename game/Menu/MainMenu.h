#pragma once
// The front end's first screen and the widget root of all the others: a 16:9 root centred in the
// view with the logo, the six main buttons and the version text. Destroying the root destroys
// the whole front end.
#include "game/Menu/MenuScreen.h"

class MenuState;

class MainMenu : public MenuScreen {
public:
    // The parent is ignored: the main menu makes its own root.
    void initialize(MyGUI::Widget* parent) override;
    // Shows or hides the root and the logo; the flag and the buttons stay.
    void setVisible(bool visible) override;
    // Destroys the root and everything under it.
    void destroy();

    void setMenuState(MenuState* menuState) { m_pMenuState = menuState; }
    float guiScale() const { return m_fGuiScale; }
    MyGUI::Widget* root() const { return m_pPanel; }
    MyGUI::Button* loadGameButton() const { return m_pLoadGame; }
    MyGUI::Button* newGameButton() const { return m_pNewGame; }
    MyGUI::Button* createTerrainButton() const { return m_pCreateTerrain; }
    MyGUI::Button* characterButton() const { return m_pCharacter; }
    MyGUI::Button* optionsButton() const { return m_pOptions; }
    MyGUI::Button* exitButton() const { return m_pExit; }

private:
    void onLoadGameClicked(MyGUI::Widget* sender);
    void onNewGameClicked(MyGUI::Widget* sender);
    void onCreateTerrainClicked(MyGUI::Widget* sender);
    void onCharacterClicked(MyGUI::Widget* sender);
    void onOptionsClicked(MyGUI::Widget* sender);
    void onExitClicked(MyGUI::Widget* sender);

    MenuState* m_pMenuState = nullptr;
    MyGUI::Button* m_pLoadGame = nullptr;
    MyGUI::Button* m_pNewGame = nullptr;
    MyGUI::Button* m_pCreateTerrain = nullptr;
    MyGUI::Button* m_pCharacter = nullptr;
    MyGUI::Button* m_pOptions = nullptr;
    MyGUI::Button* m_pExit = nullptr;
    MyGUI::Widget* m_pLogo = nullptr;
    float m_fGuiScale = 1.0f;
};
