// The menu screens on the running GUI with the game's own layouts: the main menu's root, buttons
// and version; font heights; the new game and load game screens driven through real clicks; the
// pause menu.
#include <filesystem>
#include <fstream>

#include <MyGUI.h>

#include "../Game/GuiTestSupport.h"
#include "platform/gpu/FrameCapture.h"
#include "game/Application/StandInServices.h"
#include "game/Gui/FontHeights.h"
#include "game/Gui/InGameMainMenu.h"
#include "game/Menu/OptionsMenu.h"
#include "game/Menu/LoadGameMenu.h"
#include "game/Menu/MainMenu.h"
#include "game/Menu/MenuText.h"
#include "game/Menu/NewGameMenu.h"
#include "game/Settings/GameSettings.h"
#include "game/States/MenuState.h"

namespace fs = std::filesystem;

namespace {

// Drives the menu screens on a started GUI and checks the widgets, the messages raised and the
// save files on disk. start() brings up the GPU context, the GUI, the language and an empty save
// folder; loadMenu() then builds the menu state on top, so start() must come first and saves that
// are to be listed are written between the two. Clicks are injected as mouse input at a widget's
// centre. The menu state holds a pointer to m_params, where a test reads what a started game was
// given.
class MenuGuiTest : public ::testing::Test {
protected:
    void start(int width, int height)
    {
        m_gpu = guitest::makeContext(width, height);
        ASSERT_TRUE(m_gpu);
        m_gui = std::make_unique<GuiSystem>(guitest::guiServices(m_data, m_settings));
        ASSERT_TRUE(m_gui->startGui(width, height));
        m_gui->applyLanguage();
        m_saves = fs::path(m_data.root()) / "Save";
        fs::create_directories(m_saves);
    }
    void TearDown() override
    {
        // Taken down in the reverse of the order they were built: the menu's widgets live in the
        // GUI, and the GUI runs on the GPU context.
        m_menu.reset();
        m_gui.reset();
        m_gpu.reset();
    }
    // Builds the menu as the load state does and enters it.
    void loadMenu()
    {
        // The menu keeps the address of m_params, so that member is declared before m_menu and
        // outlives it.
        m_menu = std::make_unique<MenuState>(&m_params);
        m_menu->setSaveFolder(m_saves.string());
        // This scenes file cannot be read, so loading leaves one message in m_popUps before a test
        // does anything. Tests that count messages start from one.
        m_menu->setMenuScenePath(m_data.gameData() + "/../../none.json");
        // The work is done in the condition: each pass runs one load step until one reports Done.
        // The limit of five keeps a load that never finishes from hanging the test.
        for (int step = 0; step < 5 && m_menu->loadStep().status != LoadStepResult::Done; ++step) {
        }
        m_menu->enter();
    }
    static void click(MyGUI::Widget* widget)
    {
        ASSERT_NE(widget, nullptr);
        // Inherited visibility also needs every parent to be visible, so a button on a closed
        // screen fails here instead of being clicked through.
        ASSERT_TRUE(widget->getInheritedVisible()) << widget->getName();
        const MyGUI::IntCoord c = widget->getAbsoluteCoord();
        MyGUI::InputManager& input = MyGUI::InputManager::getInstance();
        // The move comes first because MyGUI sends a press to the widget the last move put under
        // the pointer. The centre is used: a widget at left 100 and 50 wide is clicked at x = 125.
        // Whatever covers that point would take the click.
        input.injectMouseMove(c.left + c.width / 2, c.top + c.height / 2, 0);
        input.injectMousePress(c.left + c.width / 2, c.top + c.height / 2, MyGUI::MouseButton::Left);
        input.injectMouseRelease(c.left + c.width / 2, c.top + c.height / 2, MyGUI::MouseButton::Left);
    }
    // Searches below the main menu's root. The new game and load game screens hang there too, so
    // their widgets are found by the same call. It needs loadMenu() to have run.
    MyGUI::Widget* find(const std::string& name) const { return m_menu->mainMenu()->root()->findWidget(name); }

    guitest::GuiDataFolder m_data;
    GameSettings m_settings;
    // Nothing here hands this to the menu, yet the menu's messages turn up in pending(), oldest
    // first.
    StandInPopUpManager m_popUps;
    std::unique_ptr<guitest::TestGpu> m_gpu;
    std::unique_ptr<GuiSystem> m_gui;
    GameStartupParams m_params;
    std::unique_ptr<MenuState> m_menu;
    fs::path m_saves;
};

TEST_F(MenuGuiTest, MainMenuRootIsSixteenByNineWithSixButtonsAndTheVersion)
{
    start(1280, 1024);
    loadMenu();
    MainMenu* main = m_menu->mainMenu();
    ASSERT_NE(main, nullptr);
    // A 16:9 box 1280 wide is 1280 * 9 / 16 = 720 high, and centring it leaves (1024 - 720) / 2 =
    // 152 above it.
    EXPECT_EQ(main->root()->getCoord(), MyGUI::IntCoord(0, 152, 1280, 720));
    // The scale follows the box and not the view: 720 / 1080 = 0.6667, where the full height would
    // give 1024 / 1080 = 0.948.
    EXPECT_NEAR(main->guiScale(), 0.6667f, 1e-4f);
    for (MyGUI::Button* button : {main->loadGameButton(), main->newGameButton(), main->createTerrainButton(),
                                  main->characterButton(), main->optionsButton(), main->exitButton()}) {
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->getInheritedVisible());
    }
    auto* version = find("Version")->castType<MyGUI::TextBox>();
    EXPECT_EQ(version->getCaption().asUTF8(), "Version 0.3.1 Build 397");
    // The button panel sits at the root's bottom left.
    MyGUI::Widget* panel = find("MainMenuPanel");
    // These coordinates are relative to the parent, so the bottom is 720, the root's height,
    // although the root itself ends at 872 in the view.
    EXPECT_EQ(panel->getLeft(), 0);
    EXPECT_EQ(panel->getBottom(), 720);
    // A scenes file that cannot be read is reported, and the menu is there all the same.
    ASSERT_EQ(m_popUps.pending().size(), 1u);
    EXPECT_EQ(m_popUps.pending()[0].text, "Could not parse menuscenes.json");
}

TEST_F(MenuGuiTest, FontHeightsFollowTheGuiScale)
{
    start(640, 360);
    MyGUI::Widget* root = MyGUI::Gui::getInstance().createWidget<MyGUI::Widget>("PanelEmpty", MyGUI::IntCoord(0, 0, 100, 100),
                                                                              MyGUI::Align::Default, "Back");
    auto* text = root->createWidget<MyGUI::TextBox>("TextBox", MyGUI::IntCoord(0, 0, 50, 20), MyGUI::Align::Default);
    text->setFontName("DejaVuSans.32");
    auto* edit = root->createWidget<MyGUI::EditBox>("EditBox", MyGUI::IntCoord(0, 20, 50, 20), MyGUI::Align::Default);
    edit->setFontName("DejaVuSans.18");
    // The user string names another font than the box's own, so the height check below can tell
    // which of the two was used.
    edit->setUserString("FontName", "DejaVuSans.32");
    // An edit box whose user string names no font is left as it is.
    auto* unnamed = root->createWidget<MyGUI::EditBox>("EditBox", MyGUI::IntCoord(0, 40, 50, 20), MyGUI::Align::Default);
    // A height that no scaling of the fonts here would give by chance, so any touch by
    // applyFontNames would show.
    unnamed->setFontHeight(7);
    const std::string editFont = edit->getFontName();
    const int designed = MyGUI::FontManager::getInstance().getByName("DejaVuSans.32")->getDefaultHeight();
    // The factor is 1 / 1080, which makes this 0.6667. The view is only 360 high, so the result
    // depends on the argument and not on the running GUI's own scale.
    const float at720 = 720.0f * 0.0009259259f;
    applyFontNames(root, at720);
    // The second call must change nothing. Heights come from the font's designed height; scaling
    // the widget's present height again would leave 0.6667 * 0.6667 = 0.444 of it.
    applyFontNames(root, at720);
    // The product is cut to a whole number, not rounded: a designed height of 35 gives 23.33 and
    // so 23. The test repeats the same float arithmetic to match exactly.
    EXPECT_EQ(text->getFontHeight(), static_cast<int>(static_cast<float>(designed) * at720));
    // The edit box takes its user string's height, and keeps its own font.
    EXPECT_EQ(edit->getFontHeight(), text->getFontHeight());
    EXPECT_EQ(edit->getFontName(), editFont);
    EXPECT_EQ(unnamed->getFontHeight(), 7);
    applyFontNames(root, 1.0f);
    EXPECT_EQ(text->getFontHeight(), designed);
    // The root was made by this test, not by a menu, so the test destroys it, and its children go
    // with it.
    MyGUI::Gui::getInstance().destroyWidget(root);
}

TEST_F(MenuGuiTest, NewGameWithAClickedWorldAndATypedNameHostsItsNewFile)
{
    start(1280, 720);
    // Written before loadMenu() with a capital letter; the name typed later is in small letters,
    // so the refusal has to ignore case.
    std::ofstream(m_saves / "Taken.db") << "keep";
    loadMenu();
    click(m_menu->mainMenu()->newGameButton());
    NewGameMenu* screen = m_menu->newGameMenu();
    EXPECT_TRUE(screen->isVisible());
    EXPECT_TRUE(m_menu->mainMenu()->newGameButton()->getStateSelected());
    EXPECT_FALSE(find("GamePanel")->getVisible()) << "no mode chosen yet";
    click(find("Creative"));
    EXPECT_TRUE(find("GamePanel")->getVisible());
    ASSERT_GE(screen->worlds().size(), 2u);
    EXPECT_EQ(screen->selectedWorld(), 1) << "the terrain world is selected first";

    auto* name = find("Name")->castType<MyGUI::EditBox>();
    name->setCaption("taken");
    click(find("Create"));
    EXPECT_EQ(m_menu->getRequestedState(), GameState_None);
    // The first message is the unreadable scenes file from loadMenu(); the refusal is the second.
    ASSERT_EQ(m_popUps.pending().size(), 2u);
    EXPECT_EQ(m_popUps.pending()[1].text, "A save with that name already exists!");

    // The first tile is the flat world.
    MyGUI::Widget* flat = nullptr;
    MyGUI::EnumeratorWidgetPtr all = find("Worlds")->getEnumerator();
    // The enumerator starts before the first child, so next() has to run before current(). The
    // loop ends at the first child that holds a "Background", passing over children without one.
    // If none has it, flat stays null and click() fails the test.
    while (all.next() && flat == nullptr) {
        if (all.current()->findWidget("Background") != nullptr) flat = all.current()->findWidget("Background");
    }
    click(flat);
    EXPECT_EQ(screen->selectedWorld(), 0);
    name->setCaption("Meadow");
    click(find("Create"));
    EXPECT_EQ(m_menu->getRequestedState(), GameState_PlayState);
    // The file is there as soon as Create is clicked, before any play state runs.
    EXPECT_TRUE(fs::exists(m_saves / "Meadow.db"));
    EXPECT_EQ(m_params.m_gameInfo.m_eGameMode, EGameMode::Creative);
    EXPECT_TRUE(m_params.m_bNewGame);

    // Pressing the button again closes the screen.
    click(m_menu->mainMenu()->newGameButton());
    EXPECT_FALSE(screen->isVisible());
    EXPECT_FALSE(m_menu->mainMenu()->newGameButton()->getStateSelected());
}

TEST_F(MenuGuiTest, LoadGameListsTheSavesAndKeepsOnlyRowsOfSavesThatExist)
{
    start(1280, 720);
    // Each file holds a single letter and is no database. Listing, selecting and deleting rest on
    // the file itself and do not need its content to be readable.
    for (const char* name : {"a", "b", "c"}) std::ofstream(m_saves / (std::string(name) + ".db")) << "x";
    loadMenu();
    click(m_menu->mainMenu()->loadGameButton());
    LoadGameMenu* screen = m_menu->loadGameMenu();
    EXPECT_EQ(screen->rowCount(), 3u);
    EXPECT_FALSE(find("DeleteLoadPanel")->getVisible());
    // Each row shows its save's name and date.
    MyGUI::Widget* games = find("Games");
    ASSERT_EQ(games->getChildCount(), 3u);
    // Row i belongs to entry i of getSavedGames(), so both must keep the same order.
    for (std::size_t i = 0; i < 3; ++i) {
        MyGUI::Widget* row = games->getChildAt(i);
        EXPECT_EQ(row->findWidget("Name")->castType<MyGUI::TextBox>()->getCaption().asUTF8(), m_menu->getSavedGames()[i].name);
        auto* date = row->findWidget("Date")->castType<MyGUI::TextBox>();
        EXPECT_EQ(date->getCaption().asUTF8(), saveDateText(m_menu->getSavedGames()[i].localTime));
        EXPECT_GT(date->getWidth(), 0);
        EXPECT_LE(row->getWidth(), find("SavedGames")->getWidth()) << "rows fit the list";
        EXPECT_LE(date->getRight(), row->getWidth());
    }
    // Runs only when the variable is set, and its value is the path the picture is written to. The
    // frame is drawn before a row is selected, so it shows the plain list.
    if (const char* keep = std::getenv("VORLIX_MENU_SCREENSHOT")) {
        m_gpu->showFrame(*m_gui, 0.2f, 0.2f, 0.6f);
        platform::gpu::Image frame;
        ASSERT_TRUE(platform::gpu::readFramebuffer(m_gpu->getFramebuffer(), 1280, 720, frame));
        platform::gpu::savePng(frame, keep);
    }
    screen->selectRow(0);
    EXPECT_TRUE(find("DeleteLoadPanel")->getVisible());
    // A copy, because the selection is empty again once the save is deleted and the name is still
    // needed to look for the file.
    const std::string chosen = screen->selectedName();
    EXPECT_FALSE(chosen.empty());

    // Delete asks first; No closes the question, Yes deletes.
    click(find("Delete"));
    EXPECT_TRUE(find("YNPanel")->getVisible());
    click(find("No"));
    EXPECT_FALSE(find("YNPanel")->getVisible());
    click(find("Delete"));
    click(find("Yes"));
    EXPECT_FALSE(fs::exists(m_saves / (chosen + ".db")));
    EXPECT_EQ(screen->rowCount(), 2u);
    EXPECT_TRUE(screen->selectedName().empty());

    // Two saves removed outside the game: both rows go at the next opening.
    for (const auto& save : m_menu->getSavedGames()) fs::remove(save.path);
    // The screen is still open, so the first click closes it and the second opens it again. It is
    // the opening that reads the folder afresh; until then the list still holds the removed saves.
    click(m_menu->mainMenu()->loadGameButton());
    click(m_menu->mainMenu()->loadGameButton());
    EXPECT_EQ(screen->rowCount(), 0u);
}

TEST_F(MenuGuiTest, PauseMenuTogglesExitsAndStaysWhileADialogWaits)
{
    // Only the GUI is started. No menu state is loaded, so find() cannot be used here and widgets
    // are looked up from the pause menu's backdrop.
    start(1280, 720);
    int exits = 0;
    bool dialog = false;
    // The first callback counts exits, the second answers false throughout, and the third says
    // whether a dialog waits. They hold references to the locals above, which must therefore be
    // declared before the menu.
    InGameMainMenu menu({[&] { ++exits; }, [] { return false; }, [&] { return dialog; }});
    menu.initialize(computeGuiFrame(1280, 720));
    EXPECT_FALSE(menu.isVisible());
    menu.toggle();
    EXPECT_TRUE(menu.isVisible());
    EXPECT_TRUE(MyGUI::PointerManager::getInstance().isVisible());
    // A rebuild keeps it open.
    menu.initialize(computeGuiFrame(1280, 720));
    EXPECT_TRUE(menu.isVisible());
    // While a dialog waits, neither the toggle nor the Resume button closes the menu.
    dialog = true;
    menu.toggle();
    click(menu.backdrop()->findWidget("Resume"));
    EXPECT_TRUE(menu.isVisible());
    dialog = false;
    // Exit only calls its callback. The menu stays open, which is why Resume can be clicked
    // afterwards.
    click(menu.backdrop()->findWidget("Exit"));
    EXPECT_EQ(exits, 1);
    click(menu.backdrop()->findWidget("Resume"));
    EXPECT_FALSE(menu.isVisible());
    EXPECT_FALSE(MyGUI::PointerManager::getInstance().isVisible());

    // Options opens inside the menu; the menu key closes both, and the menu reopens without it.
    menu.toggle();
    click(menu.backdrop()->findWidget("Options"));
    ASSERT_NE(menu.optionsMenu(), nullptr);
    EXPECT_TRUE(menu.optionsMenu()->isVisible());
    EXPECT_TRUE(menu.backdrop()->findWidget("Options")->castType<MyGUI::Button>()->getStateSelected());
    // The first toggle closes the menu together with the options, the second opens the menu alone.
    menu.toggle();
    menu.toggle();
    EXPECT_TRUE(menu.isVisible());
    EXPECT_FALSE(menu.optionsMenu()->isVisible());
    EXPECT_FALSE(menu.backdrop()->findWidget("Options")->castType<MyGUI::Button>()->getStateSelected());

    // An applied display's question keeps the menu open; its count-down runs on the menu's frames.
    click(menu.backdrop()->findWidget("Options"));
    menu.optionsMenu()->onDisplayTab(nullptr);
    menu.optionsMenu()->displayPage().onApply(nullptr);
    menu.toggle();
    EXPECT_TRUE(menu.isVisible());
    // 140 frames of 0.125 seconds are 17.5 seconds, more than the 16 the count-down takes. They go
    // through the menu's own update(), which has to pass them on to the display page.
    for (int frame = 0; frame < 140; ++frame) menu.update(0.125f);
    EXPECT_FALSE(menu.optionsMenu()->displayPage().isAcceptPending());
    // The controls page takes input only while it captures, and only while the menu shows.
    menu.optionsMenu()->onControlsTab(nullptr);
    ControlsOptionsMenu& controls = menu.optionsMenu()->controlsPage();
    EXPECT_FALSE(menu.onKeyEvent(KeyEvent{0, 0x47, 0}));
    ASSERT_NE(controls.rowOf("Jump"), nullptr);
    // The capture starts on the first key slot of the Jump row. The key event that was left
    // unclaimed just before is now taken, and so is the one after it, which ends the capture.
    controls.onKeySlotDoubleClick(controls.rowOf("Jump")->findWidget("Key0"));
    EXPECT_TRUE(menu.onKeyEvent(KeyEvent{0, 0x47, 0}));
    EXPECT_TRUE(menu.onKeyEvent(KeyEvent{1, 0x47, 0}));
    EXPECT_FALSE(controls.isCapturing());
    EXPECT_FALSE(menu.onMouseWheelEvent(MouseWheelEvent{120, 0}));
}

}  // namespace
