#pragma once
// The front end: the main menu over the menu scene, one screen beside it at a time (load game,
// new game, create terrain, exit), the list of saved games, and the only way out of the front end:
// it fills the start-up parameters for a new, loaded or joined game and asks for the play state,
// asks for the world builder or the tile editor, or asks to quit. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/Application/GameInfo.h"
#include "game/Menu/SavedGameList.h"
#include "game/States/GameState.h"

class ContentManager;
class CreateTerrainMenu;
class ExitGameMenu;
class LoadGameMenu;
class MainMenu;
class MenuScene;
class MenuScreen;
class NewGameMenu;
class OptionsMenu;

class MenuState : public GameState {
public:
    explicit MenuState(GameStartupParams* pGameStartupParams);
    ~MenuState() override;

    // Input the GUI left: the controls page's key capture takes it while it runs.
    bool onKeyPress(const KeyEvent* event) override;
    bool onKeyRelease(const KeyEvent* event) override;
    bool onMousePress(const MouseButtonEvent* event) override;
    bool onMouseRelease(const MouseButtonEvent* event) override;
    bool onMouseWheel(const MouseWheelEvent* event) override;
    void preRender(float dt) override;
    void synchronizedUpdate(float dt) override;
    Mat4f getViewMatrix() override;
    Mat4f getProjectionMatrix() override;
    LoadStepResult loadStep() override;
    void enter() override;
    void leave() override;
    void resize(std::int32_t width, std::int32_t height) override;
    EGameState getGameStateType() const override { return GameState_MenuState; }
    EGameState getRequestedState() const override { return m_requestedState; }

    void requestState(EGameState state) { m_requestedState = state; }

    // Each opens its screen, or closes it when it is the open one; an open screen that refuses to
    // close keeps the target from opening.
    void toggleLoadGameMenu();
    void toggleNewGameMenu();
    void toggleCreateTerrainMenu();
    void toggleOptionsMenu();
    void toggleExitGameMenu();
    void toggleScreen(const std::shared_ptr<MenuScreen>& target);
    const std::shared_ptr<MenuScreen>& currentScreen() const { return m_currentScreen; }

    const std::vector<SavedGameEntry>& getSavedGames() const { return m_savedGames; }
    void refreshSavedGames();
    // The save folder; the user's "Save" folder unless a test gives another.
    const std::string& saveFolder() const;
    void setSaveFolder(std::string folder) { m_saveFolder = std::move(folder); }
    // The background scenes' file; the game data's unless a test gives another.
    void setMenuScenePath(std::string path) { m_menuScenePath = std::move(path); }
    // The installed content the new game checks its mods against; the application's unless a
    // test gives another.
    void setContentManager(ContentManager* content) { m_pContentManager = content; }
    ContentManager* contentManager() const;

    // Hosts the saved game of that name. A save of a newer program, or one that cannot be read,
    // shows a pop-up and leaves the file and the menu as they are.
    void loadSavedGame(const std::string& name);
    void deleteSavedGame(const std::string& name);
    GameInfo getSaveGameInfo(const std::string& name);
    // Writes seed, mode and mods into the existing save; false (with an error line) when the file
    // is newer, damaged or gone.
    bool setSaveGameInfo(const std::string& name, const GameInfo& info);
    // Hosts a new game in a new save file of that name in the save folder. The file is created
    // here, exclusively: a name that some file already has (letter case ignored) is refused with a
    // pop-up and nothing starts. The world's own dependencies join the mods; local content that
    // is gone refuses the game with a pop-up, unpublished content warns that friends cannot join.
    // True when the play state was asked for.
    bool startNewGame(const std::string& saveFileName, std::int32_t gameMode, const std::string& worldPath,
                      const std::vector<ContentId>& mods);
    // Fills the start-up parameters for joining a host and asks for the play state.
    virtual void joinGame(std::uint64_t hostId, const std::string& passphrase);

    MainMenu* mainMenu() const { return m_mainMenu.get(); }
    NewGameMenu* newGameMenu() const { return m_newGameMenu.get(); }
    LoadGameMenu* loadGameMenu() const { return m_loadGameMenu.get(); }
    MenuScene* menuScene() const { return m_menuScene.get(); }
    OptionsMenu* optionsMenu() const { return m_optionsMenu.get(); }

private:
    void buildScreens();
    void initializeScreens();
    void destroyScreens();
    void updateCursor();
    const SavedGameEntry* findSave(const std::string& name) const;

    EGameState m_requestedState = GameState_None;
    std::shared_ptr<MenuScreen> m_currentScreen;
    std::shared_ptr<MainMenu> m_mainMenu;
    std::shared_ptr<LoadGameMenu> m_loadGameMenu;
    std::shared_ptr<NewGameMenu> m_newGameMenu;
    std::shared_ptr<CreateTerrainMenu> m_createTerrainMenu;
    std::shared_ptr<OptionsMenu> m_optionsMenu;
    std::shared_ptr<ExitGameMenu> m_exitGameMenu;
    std::vector<SavedGameEntry> m_savedGames;
    std::shared_ptr<MenuScene> m_menuScene;
    std::string m_saveFolder;
    std::string m_menuScenePath = "$GAME_DATA/Menu/menuscenes.json";
    ContentManager* m_pContentManager = nullptr;
};
