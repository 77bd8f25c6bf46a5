#pragma once
// The new game screen: the game mode (only "Creative"), the save's name, the world (flat,
// generated terrain, or a custom world of the user's worlds folder), the block mods beside it and
// Create, which checks the name and hands everything to the menu state.
#include <string>
#include <vector>

#include "game/Menu/MenuScreen.h"
#include "game/Menu/ModMenu.h"

class MenuState;

class NewGameMenu : public MenuScreen {
public:
    struct WorldItem {
        std::string name;
        std::string path;
        // 1 flat, 2 generated terrain, 4 custom.
        std::int32_t gameMode = 1;
    };

    void initialize(MyGUI::Widget* parent) override;
    // Every opening starts without a mode: the game panel is hidden and the world list rebuilt.
    void setVisible(bool visible) override;
    void setMenuState(MenuState* menuState) { m_pMenuState = menuState; }

    void onModeSelected(MyGUI::Widget* sender);
    void onCreateClicked(MyGUI::Widget* sender);
    void onWorldItemClicked(MyGUI::Widget* sender);

    // Flat, terrain, then the user's worlds: world contents, then folder worlds (a subfolder of
    // the worlds folder holding exactly one ".json" file).
    static std::vector<WorldItem> listWorlds(const std::string& worldsFolder);
    const std::vector<WorldItem>& worlds() const { return m_worlds; }
    int selectedWorld() const { return m_iSelectedWorld; }
    void selectWorld(int index);
    ModMenu& modMenu() { return m_modMenu; }
    // The pop-up texts the name gets, in order (empty when it may be used).
    static std::vector<std::string> checkName(const std::string& name, const std::string& saveFolder,
                                              const std::vector<std::string>& savedNames);

private:
    void refreshWorlds();
    void destroyTiles();

    MenuState* m_pMenuState = nullptr;
    float m_fScaleX = 1.0f;
    float m_fScaleY = 1.0f;
    MyGUI::Button* m_pCreative = nullptr;
    MyGUI::Button* m_pSelectedMode = nullptr;
    MyGUI::Widget* m_pGamePanel = nullptr;
    MyGUI::EditBox* m_pName = nullptr;
    MyGUI::Button* m_pCreate = nullptr;
    MyGUI::Widget* m_pWorlds = nullptr;
    std::vector<WorldItem> m_worlds;
    std::vector<MyGUI::Widget*> m_tiles;
    int m_iSelectedWorld = -1;
    ModMenu m_modMenu;
};
