#pragma once
// The play session's owner of the in-game windows. It fits them to the 16:9 GUI frame, sees every
// key and mouse button before the local player, shows the pointer while a window is open, and
// offers a part the local player uses to its settings windows. One per session, reached through
// g_vorlixGuiManager; main thread only.
//
//   session: make_shared<GuiManager>(); initialize(); per frame synchronizedUpdate(dt),
//            preRender(dt), synchronize(); cleanUp() when the session ends.
//
// Windows built elsewhere (or not yet) are driven through Window hooks, so the manager's routing
// runs the same with the real windows and with stand-ins.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/Gui/ControllerGuiBase.h"
#include "game/Gui/GuiFrame.h"
#include "game/Gui/LuaGui.h"
#include "game/Input/Actions.h"
#include "game/Input/InputTarget.h"

class ChatGui;
class ColorPickerGui;
class ContainerGui;
class CreationScreens;
class HandbookGui;
class HudGui;
class InventoryGui;
class InGameMainMenu;
class InGameConsole;
class WelcomeMessageGui;
class ScriptGuiQueue;
class ToolTipGui;

class GuiManager {
public:
    // A window the manager routes input to and closes, but does not build itself.
    struct Window {
        std::function<bool()> isVisible = [] { return false; };
        std::function<void()> open = [] {};
        std::function<void()> close = [] {};
        // Ctrl+F: the window's search box takes the keys.
        std::function<void()> focusSearch = [] {};
    };
    struct Windows {
        Window inventory;
        Window container;
        Window inGameMenu;
        Window handbook;
        Window chatInput;
        Window welcome;
        Window importWindow;
        Window exportWindow;
        // Seats, chests and the settings windows in their offer order.
        InteractableWindows interactables;
    };
    // The parts of the session the manager reads and writes; empty ones are left alone.
    struct Services {
        // The action bound to a key with these modifiers (the key bindings).
        std::function<EAction(std::uint32_t key, std::uint32_t modifiers)> keyAction;
        // The local player: its GUI-open flag, movement flags, use-action state and hotbar row.
        std::function<void(bool open)> setPlayerGuiOpen = [](bool) {};
        std::function<void()> clearPlayerMovement = [] {};
        std::function<void()> releasePlayerUse = [] {};
        std::function<bool(std::int32_t row)> selectHotbarRow = [](std::int32_t) { return false; };
        std::function<std::int32_t()> hotbarRow = [] { return 0; };
        // A pop-up is shown (it holds the pointer like a window).
        std::function<bool()> isPopUpShowing = [] { return false; };
        // The view the frame is fitted into; (0, 0) without a GUI.
        std::function<void(std::int32_t& width, std::int32_t& height)> viewSize = [](std::int32_t& w, std::int32_t& h) {
            w = 0;
            h = 0;
        };
        // Shows or hides the GUI's mouse pointer.
        std::function<void(bool visible)> setPointerVisible = [](bool) {};
        // Developer mode and the setting "DevConsole", for the console.
        bool developerMode = false;
        std::function<int()> loadConsoleVisible = [] { return 0; };
        std::function<void(int)> storeConsoleVisible = [](int) {};
        // Script windows: the folders their layouts are looked up in after the calling content's
        // own, and where a bound script method goes to run (in the script phase).
        std::vector<std::string> scriptLayoutFolders;
        ScriptCallbackSink runScriptCallback = [](const std::string&, std::int32_t) {};
        // The HUD is drawn while there is a local player, its prompt while the player is on foot.
        std::function<bool()> hasLocalPlayer = [] { return false; };
        std::function<bool()> isPlayerSeated = [] { return false; };
    };

    // The game's own windows and session services.
    GuiManager();
    GuiManager(Windows windows, Services services);
    ~GuiManager();
    GuiManager(const GuiManager&) = delete;
    GuiManager& operator=(const GuiManager&) = delete;

    // Builds the windows once and installs the open-settings hook; the per-frame entry points do
    // nothing before it.
    void initialize();
    // Destroys the windows and lets go of the open-settings hook before the session releases the
    // manager.
    void cleanUp();
    void synchronizedUpdate(float dt);
    void preRender(float dt);
    void synchronize();
    void onResize(std::int32_t width, std::int32_t height);
    // True consumes the event; false passes it on to the local player.
    bool onKeyEvent(const KeyEvent* event);
    bool onMouseButtonEvent(const MouseButtonEvent* event);
    // The open-settings hook of interactable parts.
    bool openInteractableGui(const std::shared_ptr<ControllerBase>& controller);

    // A chat line for the chat window: an empty sender shows the text alone.
    void addChatMessage(const std::string& timeStamp, const std::string& sender, const std::string& text);
    // A local chat command: a typed line whose first word is the command word runs the handler
    // with the whole line, and nothing is sent.
    void registerChatCommand(const std::string& word, std::function<void(const std::string& line)> run);
    void showWelcomeWindow(bool visible);
    ChatGui& chat() const { return *m_chat; }
    WelcomeMessageGui& welcome() const { return *m_welcome; }
    ContainerGui& containerGui() const { return *m_containerGui; }
    HandbookGui& handbook() const { return *m_handbook; }
    // The blueprint screens; null before initialize, after cleanUp and in a manager without them.
    CreationScreens* creationScreens() const { return m_creationScreens.get(); }
    InventoryGui& inventoryGui() const { return *m_inventoryGui; }
    // A window holds the pointer (as of the last synchronized update).
    bool isWindowOpen() const { return m_guiActive; }

    const GuiFrame& frame() const { return m_frame; }
    std::shared_ptr<ColorPickerGui> getColorPickerGui() const { return m_colorPicker; }
    std::shared_ptr<ToolTipGui> getToolTipGui() const { return m_toolTip; }
    std::shared_ptr<InGameConsole> getConsole() const { return m_console; }
    // Null before initialize and after cleanUp.
    HudGui* getHud() const { return m_hud.get(); }
    // The pause menu (null before initialize); the game's own windows route inGameMenu to it.
    std::shared_ptr<InGameMainMenu> getInGameMainMenu() const { return m_inGameMainMenu; }
    const std::shared_ptr<ControllerGuiBase>& openControllerGui() const { return m_openControllerGui; }
    // Shows the handbook window; the window itself announces reading to the handbook tool.
    void openHandbook();
    // The lift tool's hints: the carried creation may be set down here; a creation is carried.
    void setLiftPlacementPossible(bool possible) { m_bLiftPlacementPossible = possible; }
    void setLiftCarrying(bool carrying) { m_bLiftCarrying = carrying; }
    bool isLiftPlacementPossible() const { return m_bLiftPlacementPossible; }
    bool isLiftCarrying() const { return m_bLiftCarrying; }
    // The pointer image over the widget: "Hand" over what can be dragged ("Grab" while the mouse
    // is captured), else "Point".
    static const char* pointerImageFor(const MyGUI::Widget* widget, bool captured);

    // ---- Script windows (main thread) --------------------------------------------------------
    // A new hidden window from the layout file at path; its root, or null when nothing loaded.
    MyGUI::Widget* createLuaGui(const std::string& layoutPath, bool closeOnUse);
    // The widget's script id; a widget is wrapped once. A new handle takes reservedId when given
    // (an id handed to a script before the widget existed), else the next id.
    std::uint32_t createLuaWidget(MyGUI::Widget* widget, std::uint32_t reservedId = 0);
    LuaWidget* findLuaWidget(std::uint32_t id) const;
    bool isLuaGuiRoot(const LuaWidget* widget) const;
    // Lets go of the handles of the widget's subtree, children first, firing their destroy
    // callbacks when notify is set; a window root is destroyed with its window, no other widget.
    void releaseLuaWidget(MyGUI::Widget* widget, bool notify);
    // Ids are never used twice in a session; any thread may take one.
    std::uint32_t reserveLuaWidgetId() { return m_nextLuaWidgetId.fetch_add(1); }
    const std::vector<std::shared_ptr<LuaGui>>& luaGuis() const { return m_luaGuis; }
    std::size_t luaWidgetCount() const { return m_luaWidgets.size(); }
    // What client scripts call, from the script phase.
    ScriptGuiQueue& scriptGui() { return *m_scriptGui; }

    // The welcome window was asked for (it shows once its widgets exist).
    bool isWelcomeRequested() const { return m_bWelcomeRequested; }

private:
    void computeFrame(std::int32_t width, std::int32_t height);
    void destroyLuaGuis(bool notify, bool resized = false);
    void runFiredScriptCallbacks();
    void updatePointer();
    void handleEscapePress();
    // The windows of the frame's own test, without the part and script windows.
    bool mainWindowsOpen() const;
    // After a key that may have closed the last open window (once a frame is too late for the
    // keys that follow it in the same frame).
    void refreshAfterKey();
    void closeColorPicker();
    bool colorPickerVisible() const;

    Windows m_windows;
    Services m_services;
    bool m_guiActive = false;
    bool m_guiActiveShared = false;
    bool m_initialized = false;
    std::shared_ptr<ControllerGuiBase> m_openControllerGui;
    std::shared_ptr<ColorPickerGui> m_colorPicker;
    std::shared_ptr<ToolTipGui> m_toolTip;
    std::shared_ptr<InGameConsole> m_console;
    std::unique_ptr<HudGui> m_hud;
    std::shared_ptr<InGameMainMenu> m_inGameMainMenu;
    bool m_escapeDown = false;
    bool m_escapePressed = false;
    GuiFrame m_frame;
    bool m_bLiftPlacementPossible = false;
    bool m_bLiftCarrying = false;
    bool m_bWelcomeRequested = false;
    std::unique_ptr<ChatGui> m_chat;
    std::unique_ptr<WelcomeMessageGui> m_welcome;
    std::unique_ptr<ContainerGui> m_containerGui;
    std::unique_ptr<HandbookGui> m_handbook;
    std::unique_ptr<InventoryGui> m_inventoryGui;
    std::vector<std::shared_ptr<LuaGui>> m_luaGuis;
    std::atomic<std::uint32_t> m_nextLuaWidgetId{1};
    std::map<LuaWidget*, MyGUI::Widget*> m_luaWidgets;
    // Script methods that widget events queued, handed to the scripts once per synchronized update.
    std::vector<std::pair<std::string, std::int32_t>> m_firedScriptCallbacks;
    std::unique_ptr<ScriptGuiQueue> m_scriptGui;
    std::unique_ptr<CreationScreens> m_creationScreens;
    bool m_bOwnCreationScreens = false;
};

// The session's GUI manager while a session runs (set and cleared by the session); else null.
extern GuiManager* g_vorlixGuiManager;
