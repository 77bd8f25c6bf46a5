/*
 * Drives a GuiManager with key events and frames and checks which windows it opens or closes, who
 * gets the keys and when the pointer shows. The first fixture builds windows and services from
 * lambdas over its own flags, counters and log, so a test sets a flag, runs frame() and reads the
 * result. The second starts the GUI library underneath, for tests that need keyboard focus or a
 * drawn widget. The manager has to be cleaned up and destroyed before that library goes.
 */
#include "game/Gui/GuiManager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Game/GuiTestSupport.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "game/Gui/ChatGui.h"
#include "game/Gui/GuiInput.h"
#include "game/Gui/InGameConsole.h"
#include "game/Gui/HudGui.h"
#include "game/Gui/InventoryGui.h"

namespace {

// Letter keys carry upper-case character codes (69 is 'E', 87 is 'W'), which is why the services
// below can also switch on '1' and 'Q'. Escape and the search key map to no EAction there: the
// manager recognises them by code.
constexpr std::uint32_t kManagerEscapeKey = 27;
constexpr std::uint32_t kManagerUseKey = 69;
constexpr std::uint32_t kManagerSearchKey = 70;
constexpr std::uint32_t kManagerInventoryKey = 9;
constexpr std::uint32_t kManagerChatKey = 67;
constexpr std::uint32_t kManagerWalkKey = 87;

// A part of a chosen kind. getTypeId names a button whatever the kind, so the settings window has
// to be found by m_controllerType.
class ManagedPartController : public ControllerBase {
public:
    ManagedPartController(std::uint32_t id, ControllerType kind) : ControllerBase(id) { m_controllerType = kind; }
    NetObjTypeId getTypeId() const override { return NetObjTypeId::ButtonController; }
};

// A settings window without widgets: visible between refresh and close unless the test hides it.
class ManagedSettingsWindow : public ControllerGuiBase {
public:
    explicit ManagedSettingsWindow(ControllerType kind) : ControllerGuiBase(kind) {}
    // initialize and reload append to the same list, so entry 0 is the first build and entry 1 the
    // first rebuild after a resize.
    void initialize(const GuiFrame& frame) override { m_frames.push_back(frame); }
    void reload(const GuiFrame& frame) override { m_frames.push_back(frame); }
    bool close() override
    {
        m_visible = false;
        return ControllerGuiBase::close();
    }
    bool isVisible() const override { return m_visible; }
    void refresh() override { m_visible = true; }
    // State 0 is a press. Other keys are returned as not taken, and it is then the manager that
    // keeps them from the player while the window is open.
    bool onKeyEvent(const KeyEvent& event) override
    {
        // Its own close key: E hides it and takes the key.
        if (event.key != kManagerUseKey || event.state != 0) return false;
        close();
        return true;
    }

    bool m_visible = false;
    std::vector<GuiFrame> m_frames;
};

// Windows that are only a visible flag; what the manager did to them is written to a log.
class GuiManagerTest : public ::testing::Test {
protected:
    // The lambdas copy name, since the argument may be gone when the manager calls them, and reach
    // the flags through this. A test that sets m_visible[name] itself opens a window without a log
    // entry, so the log holds just the calls the manager made.
    GuiManager::Window window(const std::string& name)
    {
        GuiManager::Window w;
        w.isVisible = [this, name] { return m_visible[name]; };
        w.open = [this, name] {
            m_visible[name] = true;
            m_log.push_back("open " + name);
        };
        w.close = [this, name] {
            m_visible[name] = false;
            m_log.push_back("close " + name);
        };
        w.focusSearch = [this, name] { m_log.push_back("search " + name); };
        return w;
    }

    // Can run more than once in a test: each call builds new windows and a new manager. The
    // assignment to m_gui destroys the previous manager before initialize runs on the new one.
    // Counters and the other flags keep their values, so a test that repeats SetUp resets those it
    // reads.
    void SetUp() override
    {
        m_visible.clear();
        m_log.clear();
        m_engineWindow = std::make_shared<ManagedSettingsWindow>(ControllerType_PetrolMotor);
        GuiManager::Windows windows;
        windows.inventory = window("inventory");
        windows.container = window("container");
        windows.inGameMenu = window("menu");
        windows.handbook = window("handbook");
        windows.chatInput = window("chat");
        windows.welcome = window("welcome");
        windows.importWindow = window("import");
        windows.exportWindow = window("export");
        windows.interactables.settings = {m_engineWindow};

        GuiManager::Services services;
        services.keyAction = [](std::uint32_t key, std::uint32_t modifiers) {
            if (modifiers != 0) return EAction::None;
            switch (key) {
            case kManagerUseKey: return EAction::Use;
            case kManagerInventoryKey: return EAction::Inventory;
            case kManagerChatKey: return EAction::Chat;
            case '1': return EAction::SelectHotbar1;
            case 'Q': return EAction::PreviousHotbar;
            default: return EAction::None;
            }
        };
        services.setPlayerGuiOpen = [this](bool open) { m_playerGuiOpen = open; };
        services.clearPlayerMovement = [this] { ++m_movementCleared; };
        services.releasePlayerUse = [this] { ++m_useReleased; };
        services.hotbarRow = [this] { return m_hotbarRow; };
        services.selectHotbarRow = [this](std::int32_t row) {
            m_hotbarRow = row;
            return true;
        };
        services.isPopUpShowing = [this] { return m_popUpShowing; };
        // A view wider than 16:9, so the frame gets a left offset: 1080 * 16 / 9 = 1920 and (2560
        // - 1920) / 2 = 320.
        services.viewSize = [](std::int32_t& w, std::int32_t& h) {
            w = 2560;
            h = 1080;
        };
        services.setPointerVisible = [this](bool visible) { m_pointerVisible = visible; };
        services.loadConsoleVisible = [this] { return m_consoleSetting; };
        services.storeConsoleVisible = [this](int visible) { m_consoleSetting = visible; };
        services.hasLocalPlayer = [this] { return m_localPlayer; };
        services.isPlayerSeated = [this] { return m_seated; };
        m_gui = std::make_unique<GuiManager>(std::move(windows), std::move(services));
        m_gui->initialize();
    }
    void TearDown() override
    {
        // A test may have reset m_gui, or called cleanUp already, so cleanUp has to bear a second
        // call. The hooks are shared by the tests and are reset so that none carries over into the
        // next one.
        if (m_gui) m_gui->cleanUp();
        resetControllerGuiHooks();
    }

    // Returns what the manager returns: true when it keeps the key, false when the player gets it
    // too. A press has state 0, a release state 1.
    bool key(std::uint32_t code, bool pressed, std::uint32_t modifiers = 0)
    {
        KeyEvent event{pressed ? 0u : 1u, code, modifiers};
        return m_gui->onKeyEvent(&event);
    }
    // One frame as the session runs it.
    void frame()
    {
        m_gui->synchronizedUpdate(0.016f);
        m_gui->preRender(0.016f);
        m_gui->synchronize();
    }
    void escape()
    {
        key(kManagerEscapeKey, true);
        frame();
        key(kManagerEscapeKey, false);
        frame();
    }

    std::map<std::string, bool> m_visible;
    std::vector<std::string> m_log;
    std::shared_ptr<ManagedSettingsWindow> m_engineWindow;
    std::unique_ptr<GuiManager> m_gui;
    bool m_playerGuiOpen = false;
    bool m_pointerVisible = false;
    bool m_popUpShowing = false;
    int m_movementCleared = 0;
    int m_useReleased = 0;
    std::int32_t m_hotbarRow = 0;
    int m_consoleSetting = 0;
    bool m_localPlayer = false;
    bool m_seated = false;
};

TEST_F(GuiManagerTest, EscapeClosesTheFirstOpenWindowOfItsChain)
{
    // Read together, the rows give the order menu, handbook, inventory, import, export, container,
    // with the settings window ahead of the container. The settings window writes no log, hence
    // the empty expectation in its row.
    const struct {
        std::vector<std::string> open;
        bool engineWindowOpen;
        std::vector<std::string> expected;
    } cases[] = {
        {{}, false, {"open menu"}},
        {{"menu", "handbook", "inventory"}, false, {"close menu"}},
        {{"handbook", "inventory"}, false, {"close handbook"}},
        {{"inventory", "import", "container"}, false, {"close inventory"}},
        {{"import", "export"}, false, {"close import"}},
        {{"export", "container"}, true, {"close export"}},
        {{"container"}, true, {}},  // the settings window closes first
        {{"container"}, false, {"close container"}},
        // Windows outside the chain hold the pointer, so Escape does not open the menu.
        {{"chat"}, false, {}},
        {{"welcome"}, false, {}},
    };
    for (const auto& c : cases) {
        SetUp();
        for (const auto& name : c.open) m_visible[name] = true;
        // The kind matches m_engineWindow's, and the part is offered before the frame, so the
        // manager already counts the window as open when Escape arrives.
        if (c.engineWindowOpen) ASSERT_TRUE(m_gui->openInteractableGui(std::make_shared<ManagedPartController>(1, ControllerType_PetrolMotor)));
        frame();
        m_log.clear();
        m_useReleased = 0;
        escape();
        EXPECT_EQ(m_log, c.expected) << "first open: " << (c.open.empty() ? "none" : c.open.front());
        EXPECT_EQ(m_useReleased, 1) << "the closing key starts no interaction";
        // This holds for the one row where the settings window is open over the container: the
        // container stays open, and both window and manager have let go of the part.
        if (c.engineWindowOpen && c.expected.empty()) {
            EXPECT_FALSE(m_engineWindow->isVisible());
            EXPECT_EQ(m_engineWindow->heldController(), nullptr);
            EXPECT_EQ(m_gui->openControllerGui(), nullptr);
        }
        m_gui->cleanUp();
    }
}

TEST_F(GuiManagerTest, OnlyThePressOfEscapeActsAndItIsPassedOnWhenNothingIsOpen)
{
    // The result is false although the press counts: the manager notes it and opens the menu in
    // the frame that follows.
    EXPECT_FALSE(key(kManagerEscapeKey, true)) << "with no window open the player sees the key too";
    frame();
    EXPECT_EQ(m_log, std::vector<std::string>{"open menu"});
    // Held down: the menu, now open, stays open.
    for (int i = 0; i < 5; ++i) {
        // Repeated presses without a release act like key repeat; if each counted, the second
        // would close the menu again.
        frame();
        EXPECT_TRUE(key(kManagerEscapeKey, true)) << "an open window takes the keys";
    }
    frame();
    EXPECT_EQ(m_log, std::vector<std::string>{"open menu"});
    key(kManagerEscapeKey, false);
    frame();
    key(kManagerEscapeKey, true);
    frame();
    EXPECT_EQ(m_log, (std::vector<std::string>{"open menu", "close menu"}));
    // A quick tap, pressed and released between two frames, is a press all the same.
    key(kManagerEscapeKey, false);
    // No frame runs between press and release, so the key is already up when frame() looks; the
    // press must have been remembered until then.
    key(kManagerEscapeKey, true);
    key(kManagerEscapeKey, false);
    frame();
    EXPECT_EQ(m_log, (std::vector<std::string>{"open menu", "close menu", "open menu"}));
}

TEST_F(GuiManagerTest, PointerAndPlayerFlagFollowTheOpenWindowsAndPopUps)
{
    const std::string windows[] = {"inventory", "container", "menu", "handbook", "chat", "welcome", "import", "export"};
    for (const auto& name : windows) {
        m_visible[name] = true;
        frame();
        EXPECT_TRUE(m_gui->isWindowOpen()) << name;
        EXPECT_TRUE(m_pointerVisible) << name;
        EXPECT_TRUE(m_playerGuiOpen) << name;
        m_visible[name] = false;
        frame();
        EXPECT_FALSE(m_gui->isWindowOpen()) << name;
        EXPECT_FALSE(m_pointerVisible) << name;
        EXPECT_FALSE(m_playerGuiOpen) << name;
    }
    m_popUpShowing = true;
    frame();
    EXPECT_TRUE(m_pointerVisible) << "a pop-up is answered with the pointer";
    EXPECT_TRUE(key(kManagerWalkKey, true)) << "the player does not walk while a pop-up shows";
    EXPECT_GT(m_movementCleared, 0);
    m_popUpShowing = false;
    frame();
    EXPECT_FALSE(key(kManagerWalkKey, true));
}

TEST_F(GuiManagerTest, AHeldSettingsWindowGetsTheKeysAndIsDroppedOnceHidden)
{
    ASSERT_TRUE(m_gui->openInteractableGui(std::make_shared<ManagedPartController>(1, ControllerType_PetrolMotor)));
    frame();
    EXPECT_TRUE(m_pointerVisible);
    // The window returns false for this key, yet the manager keeps it from the player.
    EXPECT_TRUE(key(kManagerWalkKey, true));
    // Its own key closes it; the manager lets go in the same event.
    EXPECT_TRUE(key(kManagerUseKey, true));
    EXPECT_EQ(m_gui->openControllerGui(), nullptr);
    frame();
    EXPECT_FALSE(m_pointerVisible);

    // Hidden by other means: dropped at the next frame, and the window takes a part again.
    ASSERT_TRUE(m_gui->openInteractableGui(std::make_shared<ManagedPartController>(2, ControllerType_PetrolMotor)));
    frame();
    m_engineWindow->m_visible = false;
    frame();
    EXPECT_EQ(m_gui->openControllerGui(), nullptr);
    EXPECT_FALSE(m_gui->isWindowOpen());
    EXPECT_TRUE(m_gui->openInteractableGui(std::make_shared<ManagedPartController>(3, ControllerType_PetrolMotor)));
}

TEST_F(GuiManagerTest, KeysOpenChatAndSearchAndPickHotbarRowsWhileTheInventoryIsOpen)
{
    // Chat opens within the key event, with no frame needed, and the key is still reported as not
    // taken.
    EXPECT_FALSE(key(kManagerChatKey, true));
    EXPECT_EQ(m_log, std::vector<std::string>{"open chat"});
    m_visible["chat"] = false;
    m_log.clear();

    // Ctrl+F searches only in the inventory or the import window, never with Shift as well.
    key(kManagerSearchKey, true, 2);
    EXPECT_TRUE(m_log.empty());
    m_visible["inventory"] = true;
    frame();
    // Modifier 2 is Ctrl alone and 3 is Ctrl with Shift, which must not match.
    key(kManagerSearchKey, true, 3);
    EXPECT_TRUE(m_log.empty());
    key(kManagerSearchKey, true, 2);
    EXPECT_EQ(m_log, std::vector<std::string>{"search inventory"});

    // Starts on row 2 so that '1' picking row 0 is a visible change. From row 0, PreviousHotbar
    // wraps round to row 2 instead of going to -1.
    m_hotbarRow = 2;
    EXPECT_TRUE(key('1', true));
    EXPECT_EQ(m_hotbarRow, 0);
    EXPECT_TRUE(key('Q', true));
    EXPECT_EQ(m_hotbarRow, 2);
    m_log.clear();
    EXPECT_TRUE(key(kManagerInventoryKey, true));
    EXPECT_EQ(m_log, std::vector<std::string>{"close inventory"});
}

// A key pressed in the same frame as the I or Escape that closes the inventory is the player's:
// the window it closed no longer holds the keys, though the frame's own refresh comes later.
TEST_F(GuiManagerTest, AKeyRightAfterTheOneThatClosesTheInventoryIsNotLost)
{
    // Both closing keys run on the same manager, so each pass has to leave the keys released and
    // the inventory closed for the next. In the Escape pass the frame at the end also checks that
    // the press which closed the inventory is not used again to open the menu.
    for (const std::uint32_t closing : {kManagerInventoryKey, kManagerEscapeKey}) {
        SCOPED_TRACE(closing);
        m_visible["inventory"] = true;
        frame();
        m_log.clear();
        EXPECT_TRUE(key(closing, true)) << "the closing key is the window's";
        EXPECT_FALSE(key(kManagerWalkKey, true)) << "the next key goes on to the player";
        EXPECT_EQ(m_log, std::vector<std::string>{"close inventory"});
        // The player flag drops in the key event itself, with no frame in between, so the player
        // does not still count as being in a window.
        EXPECT_FALSE(m_playerGuiOpen);
        key(closing, false);
        key(kManagerWalkKey, false);
        frame();
        EXPECT_EQ(m_log, std::vector<std::string>{"close inventory"}) << "closed once, no menu opened";
    }
}

// The manager over a started GUI, with its own inventory window built from the game's layouts.
class GuiManagerOverWidgetsTest : public GuiManagerTest {
protected:
    // The GPU context comes first, then the GUI system, then the manager, whose widgets need both.
    // A failed ASSERT_TRUE returns early and leaves m_gui null, which the base TearDown allows
    // for.
    void SetUp() override
    {
        m_gpu = guitest::makeContext(1280, 720);
        ASSERT_TRUE(m_gpu);
        m_system = std::make_unique<GuiSystem>(guitest::guiServices(m_data, m_settings));
        ASSERT_TRUE(m_system->startGui(1280, 720));
        GuiManagerTest::SetUp();
    }
    void TearDown() override
    {
        GuiManagerTest::TearDown();
        // Needed although m_gui is a smart pointer: it is a member of the base fixture, so without
        // this line it would be destroyed after m_system and m_gpu, and its widgets would outlive
        // the GUI they belong to.
        m_gui.reset();
        m_system.reset();
        m_gpu.reset();
    }
    // A key as the input manager hands it on: to the GUI library first, to the manager only when
    // the library leaves it.
    void keyThroughGui(std::uint32_t scanCode, std::uint32_t code, bool pressed)
    {
        const bool taken = pressed ? m_sink.keyPress(scanCode, 0) : m_sink.keyRelease(scanCode);
        if (!taken) key(code, pressed);
    }

    guitest::GuiDataFolder m_data;
    GameSettings m_settings;
    std::unique_ptr<guitest::TestGpu> m_gpu;
    std::unique_ptr<GuiSystem> m_system;
    GuiInputSink m_sink = makeGuiInputSink();
};

TEST_F(GuiManagerOverWidgetsTest, EscapeRightAfterTypingInTheInventorysSearchClosesTheInventory)
{
    constexpr std::uint32_t kEscapeScanCode = 0x01;
    m_visible["inventory"] = true;
    frame();
    // The flag only makes the manager count the inventory as open; the focus goes to the search
    // field of the manager's own InventoryGui, which the focusSearch lambda of the fixture does
    // not touch.
    m_gui->inventoryGui().focusSearch();
    ASSERT_NE(MyGUI::InputManager::getInstance().getKeyFocusWidget(), nullptr);
    EXPECT_TRUE(m_sink.text("steel"));
    m_log.clear();
    m_useReleased = 0;
    keyThroughGui(kEscapeScanCode, kManagerEscapeKey, true);
    frame();
    keyThroughGui(kEscapeScanCode, kManagerEscapeKey, false);
    frame();
    EXPECT_EQ(m_log, std::vector<std::string>{"close inventory"});
    EXPECT_EQ(m_useReleased, 1) << "the closing key starts no interaction";
    // The next Escape, with the inventory closed, opens the menu as usual, once.
    keyThroughGui(kEscapeScanCode, kManagerEscapeKey, true);
    frame();
    keyThroughGui(kEscapeScanCode, kManagerEscapeKey, false);
    frame();
    EXPECT_EQ(m_log, (std::vector<std::string>{"close inventory", "open menu"}));
}

// The cross-hair (and the prompt with it) is drawn while the mouse looks: not while the pause
// menu or another window holds the pointer, not while the player sits. The chat's input line
// leaves it.
TEST_F(GuiManagerOverWidgetsTest, TheCrossHairIsDrawnOnlyWhileTheMouseLooks)
{
    m_localPlayer = true;
    MyGUI::Widget* crossHair = m_gui->getHud() != nullptr ? m_gui->getHud()->interactionRoot() : nullptr;
    ASSERT_NE(crossHair, nullptr);
    const struct {
        const char* name;
        std::vector<std::string> open;
        bool popUp;
        bool seated;
        bool drawn;
    } cases[] = {
        {"nothing open", {}, false, false, true},
        {"the pause menu", {"menu"}, false, false, false},
        {"the inventory", {"inventory"}, false, false, false},
        {"a pop-up", {}, true, false, false},
        {"the chat's input line", {"chat"}, false, false, true},
        {"seated", {}, false, true, false},
        {"nothing open again", {}, false, false, true},
    };
    for (const auto& c : cases) {
        m_visible.clear();
        for (const std::string& name : c.open) m_visible[name] = true;
        m_popUpShowing = c.popUp;
        m_seated = c.seated;
        frame();
        EXPECT_EQ(crossHair->getVisible(), c.drawn) << c.name;
    }
    // Escape opens the menu at the end of a frame; the next frame drawn, the first with the menu,
    // has no cross-hair over it.
    key(kManagerEscapeKey, true);
    frame();
    key(kManagerEscapeKey, false);
    ASSERT_TRUE(m_visible["menu"]);
    // The phases of frame() are called one by one so that the check falls after preRender, when
    // the cross-hair's state for drawing is settled, and before synchronize.
    m_gui->synchronizedUpdate(0.016f);
    m_gui->preRender(0.016f);
    EXPECT_FALSE(crossHair->getVisible());
    m_gui->synchronize();
}

TEST_F(GuiManagerTest, TheSessionHookOffersPartsUntilCleanUpLetsGoOfIt)
{
    auto engine = std::make_shared<ManagedPartController>(1, ControllerType_PetrolMotor);
    EXPECT_TRUE(controllerOpenGuiHook(engine));
    EXPECT_EQ(m_engineWindow->heldController(), engine);
    m_engineWindow->close();
    m_gui->cleanUp();
    // A part used after the session's GUI is cleaned up reaches nobody.
    EXPECT_FALSE(controllerOpenGuiHook(std::make_shared<ManagedPartController>(2, ControllerType_PetrolMotor)));
    EXPECT_EQ(m_engineWindow->heldController(), nullptr);
    // Destroying the manager after cleanUp must work as well; TearDown then finds m_gui null and
    // skips its own cleanUp.
    m_gui.reset();
}

TEST_F(GuiManagerTest, WindowsAreBuiltAndRebuiltInTheSixteenByNineFrame)
{
    ASSERT_EQ(m_engineWindow->m_frames.size(), 1u);
    EXPECT_EQ(m_engineWindow->m_frames[0].left, 320);
    EXPECT_EQ(m_engineWindow->m_frames[0].width, 1920);
    // The new size is passed in directly, not read through viewSize: 1280 * 9 / 16 = 720, top
    // (1024 - 720) / 2 = 152, scale 720 / 1080 = 0.6667.
    m_gui->onResize(1280, 1024);
    ASSERT_EQ(m_engineWindow->m_frames.size(), 2u);
    EXPECT_EQ(m_engineWindow->m_frames[1].top, 152);
    EXPECT_EQ(m_engineWindow->m_frames[1].height, 720);
    EXPECT_NEAR(m_engineWindow->m_frames[1].scale.y, 0.6667f, 1e-4f);
}

TEST(GuiManagerBeforeInitialize, FramesAndKeysDoNothing)
{
    GuiManager::Windows windows;
    bool menuOpened = false;
    // The two callbacks set in this test report any action; the rest of the windows and services
    // stay empty, so the manager must get by without calling them.
    windows.inGameMenu.open = [&] { menuOpened = true; };
    GuiManager::Services services;
    bool pointerSet = false;
    services.setPointerVisible = [&](bool) { pointerSet = true; };
    GuiManager gui(std::move(windows), std::move(services));
    KeyEvent escape{0, kManagerEscapeKey, 0};
    EXPECT_FALSE(gui.onKeyEvent(&escape));
    gui.synchronizedUpdate(0.016f);
    gui.synchronize();
    EXPECT_FALSE(menuOpened);
    EXPECT_FALSE(pointerSet);
}

}  // namespace

TEST_F(GuiManagerTest, TheConsoleCommandTogglesTheConsoleAndOtherLinesGoToTheServer)
{
    // The rows share one manager, so each setting follows from the row before: 0 is toggled to 1,
    // back to 0, unchanged for three rows, then 1. A command is "/console" at the start of the
    // line, in lower case, alone or followed by a space.
    const struct {
        const char* line;
        bool command;
        int setting;
    } cases[] = {
        {"/console", true, 1},     {"/console now", true, 0}, {"/consoles", false, 0},
        {"/CONSOLE", false, 0},    {"hello /console", false, 0}, {"/console", true, 1},
    };
    std::vector<std::string> sent;
    for (const auto& c : cases) {
        m_gui->chat().sendMessage(c.line);
        std::string stamp, sender, text;
        // A false result means that nothing was queued, so the command was kept from the server.
        // Popping in each pass leaves the queue empty for the next row.
        const bool wentOut = m_gui->chat().popOutgoingMessage(stamp, sender, text);
        EXPECT_EQ(wentOut, !c.command) << c.line;
        if (wentOut) sent.push_back(text);
        EXPECT_EQ(m_consoleSetting, c.setting) << c.line;
        EXPECT_EQ(m_gui->getConsole()->isVisible(), c.setting == 1) << c.line;
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"/consoles", "/CONSOLE", "hello /console"}));
}
