// Every way out of an editor that holds unsaved work, in the real application: the question shows
// once, No keeps the editor and the work, Yes takes the way out.
#include <gtest/gtest.h>

#include <functional>

#include "TileEditorFrameFixture.h"
#include "game/Gui/GuiPopUpManager.h"
#include "game/Menu/MenuWidgets.h"
#include "game/States/MapEditorState.h"
#include "game/WorldBuilder/EditorWorld.h"
#include "game/WorldBuilder/MapEditorGui.h"
#include "game/WorldBuilder/WorldEditTools.h"

namespace {

// Serves both as the tile to place and as the text that getTileAt must return for it.
constexpr const char* kMeadow = "$GAME_DATA/Terrain/Tiles/normal_meadow.tile";

// Declared ahead because WayOut's functions take the fixture, while the fixture needs WayOut as
// its parameter type.
class LeavingUnsavedWorkTest;

// One row of the test: the editor to fill with work, the way out to try, and how to tell that it
// was taken. take runs three times in a test, so it must work again after an unanswered or refused
// question.
struct WayOut {
    const char* name;
    EGameState state;
    std::function<void(LeavingUnsavedWorkTest&)> take;
    // After Yes: the way out was taken.
    std::function<bool(LeavingUnsavedWorkTest&)> taken;
};

// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const WayOut& way, std::ostream* out) { *out << way.name; }

class LeavingUnsavedWorkTest : public TileEditorFrameTest, public ::testing::WithParamInterface<WayOut> {
protected:
    void SetUp() override
    {
        TileEditorFrameTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that call, so it has to be
        // asked for here, before m_app is used.
        if (HasFatalFailure() || IsSkipped()) return;
        m_savedWorlds = g_worldsFolder;
        g_worldsFolder = m_user / "Worlds";
        fs::create_directories(g_worldsFolder);
        m_popUps = dynamic_cast<GuiPopUpManager*>(m_app->m_popUpManager.get());
        ASSERT_NE(m_popUps, nullptr);
        // Were this false from the start, the check for quitting would pass without anything
        // having quit.
        m_app->m_bRunning = true;  // as in the main loop
    }
    void TearDown() override
    {
        // The base goes first, so the worlds folder is still the temporary one while it cleans up.
        // An empty m_savedWorlds means SetUp stopped before replacing the folder.
        TileEditorFrameTest::TearDown();
        if (!m_savedWorlds.empty()) g_worldsFolder = m_savedWorlds;
    }

    // The world builder, entered from the menu as its button does, with one tile placed.
    void enterWorldBuilderWithAPlacement()
    {
        m_app->switchState(GameState_MenuState);
        static_cast<MenuState*>(m_app->m_states[GameState_MenuState].get())->requestState(GameState_MapEditorState);
        // The change of state takes some frames. The limit of 200 turns a state that never comes
        // into a failure instead of an endless loop.
        for (int i = 0; i < 200 && m_app->getCurrentStateIndex() != GameState_MapEditorState; ++i) frame();
        ASSERT_EQ(m_app->getCurrentStateIndex(), GameState_MapEditorState) << m_console.dump();
        ASSERT_NE(builder().gui(), nullptr);
        ASSERT_NE(builder().world()->generator(), nullptr);
        // The empty world saved first, for Load to come back to.
        auto* name = findMenuWidgetAs<MyGUI::EditBox>(builder().gui()->root(), "WorldName");
        ASSERT_NE(name, nullptr);
        name->setOnlyText("Bay");
        press(builderWidget("Save"));
        m_popUps->update();
        ASSERT_TRUE(m_popUps->isShowing()) << m_console.dump();
        ASSERT_EQ(m_popUps->current().text, "#{WORLD_BUILDER_SAVE_WORLD_SUCCESS}");
        // The success message is answered here, otherwise it would still be showing when the test
        // looks for the question.
        m_popUps->onOk();
        frames(2);
        // Select, hover and release at the same cell is one click of the tile tool. The work comes
        // after the save, so the saved world has no tile at (10, 10).
        builder().tools()->selectTile({kMeadow, 1});
        builder().tools()->hover({10, 10, 0});
        builder().tools()->release({10, 10, 0});
        frame();
        ASSERT_EQ(builder().world()->getTileAt(10, 10), kMeadow);
        ASSERT_TRUE(builder().tools()->hasUnsavedChanges());
    }
    // Any state but the world builder is treated as the tile editor, where setting the flag is
    // enough to count as work.
    void makeWork(EGameState state)
    {
        if (state == GameState_MapEditorState) return enterWorldBuilderWithAPlacement();
        newTile(1);
        editor().m_bUnsavedChanges = true;
    }
    // The state is compared first, so an editor is looked at only while it is the current one.
    bool workKept(EGameState state)
    {
        if (m_app->getCurrentStateIndex() != state) return false;
        if (state == GameState_TileEditorState) return m_state->editor() != nullptr && editor().m_bUnsavedChanges;
        return builder().world() != nullptr && builder().world()->getTileAt(10, 10) == kMeadow &&
               builder().tools()->hasUnsavedChanges();
    }

public:
    // Public from here on, because the lambdas in the WayOut rows are not members of the fixture.
    MapEditorState& builder() { return *static_cast<MapEditorState*>(m_app->m_states[GameState_MapEditorState].get()); }
    MyGUI::Widget* builderWidget(const char* name) { return findMenuWidget(builder().gui()->root(), name); }
    // A button's click as the GUI delivers it.
    static void press(MyGUI::Widget* widget)
    {
        ASSERT_NE(widget, nullptr);
        widget->eventMouseButtonClick(widget);
    }
    void closeWindow() { m_app->onCloseRequested(); }
    void altF4()
    {
        // Alt travels in the event's modifiers, so no key press for Alt itself comes before it.
        const KeyEvent altF4{0u, 0x73u, InputModifier::Alt};
        m_app->onKeyPress(&altF4);
    }
    // Load in the world builder: a saved world picked in the load window.
    void loadSavedWorld()
    {
        press(builderWidget("Load"));
        MyGUI::Widget* window = MyGUI::Gui::getInstance().findWidgetT("Worlds");
        ASSERT_NE(window, nullptr);
        auto* worlds = findMenuWidgetAs<MyGUI::ItemBox>(window, "Worlds");
        ASSERT_NE(worlds, nullptr);
        // The folder was made for this test and one world was saved into it, so the first item
        // must be that world.
        ASSERT_EQ(worlds->getItemCount(), 1u);
        press(findMenuWidget(worlds->getWidgetByIndex(0), "Background"));
        // Searched from the window's parent, as the button need not lie inside the widget that was
        // found by name.
        press(findMenuWidget(window->getParent(), "Load"));
    }
    bool running() const { return m_app->m_bRunning; }
    int current() const { return m_app->getCurrentStateIndex(); }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) frame();
    }

    GuiPopUpManager* m_popUps = nullptr;
    std::string m_savedWorlds;
};

TEST_P(LeavingUnsavedWorkTest, AsksOnceAndNoKeepsTheWork)
{
    const WayOut& way = GetParam();
    makeWork(way.state);
    // A failed ASSERT in makeWork leaves only that helper, so the test has to stop itself here.
    if (HasFatalFailure()) return;
    GameState& state = *m_app->m_states[way.state];
    const std::string question = state.unsavedWork();
    ASSERT_FALSE(question.empty());

    // Tried twice before any answer: the second try must not queue another question, which
    // pendingCount shows below.
    way.take(*this);
    way.take(*this);
    frames(2);
    m_popUps->update();
    ASSERT_TRUE(m_popUps->isShowing()) << "nothing asked:\n" << m_console.dump();
    EXPECT_EQ(m_popUps->current().text, question);
    EXPECT_EQ(m_popUps->pendingCount(), 0) << "asked once, however often the way out was tried";
    EXPECT_TRUE(running());
    EXPECT_TRUE(workKept(way.state)) << "nothing goes before the answer";

    m_popUps->onCancel();
    frames(3);
    EXPECT_FALSE(m_popUps->isShowing());
    EXPECT_TRUE(running()) << "No stays";
    EXPECT_TRUE(workKept(way.state)) << "No keeps the work";

    // A refusal must not be remembered: the same way out has to ask anew.
    way.take(*this);
    m_popUps->update();
    ASSERT_TRUE(m_popUps->isShowing()) << "asked again after No";
    m_popUps->onOk();
    // Some frames for the change of state to happen before it is checked.
    frames(5);
    EXPECT_TRUE(way.taken(*this)) << "Yes takes the way out\n" << m_console.dump();
}

const auto quits = [](LeavingUnsavedWorkTest& t) { return !t.running(); };
// running() is part of the check, so that quitting does not pass for a return to the menu.
const auto leavesForTheMenu = [](LeavingUnsavedWorkTest& t) { return t.running() && t.current() == GameState_MenuState; };

// The names become part of the test names, so they have to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    EveryWayOut, LeavingUnsavedWorkTest,
    ::testing::Values(
        WayOut{"TileEditorWindowClose", GameState_TileEditorState, [](auto& t) { t.closeWindow(); }, quits},
        WayOut{"TileEditorAltF4", GameState_TileEditorState, [](auto& t) { t.altF4(); }, quits},
        WayOut{"WorldBuilderWindowClose", GameState_MapEditorState, [](auto& t) { t.closeWindow(); }, quits},
        WayOut{"WorldBuilderAltF4", GameState_MapEditorState, [](auto& t) { t.altF4(); }, quits},
        WayOut{"WorldBuilderMenu", GameState_MapEditorState,
               [](auto& t) { LeavingUnsavedWorkTest::press(t.builderWidget("MenuButton")); }, leavesForTheMenu},
        WayOut{"WorldBuilderLoad", GameState_MapEditorState, [](auto& t) { t.loadSavedWorld(); },
               [](LeavingUnsavedWorkTest& t) {
                   // Loading stays in the same state, so the proof is in the world: the placed
                   // tile is gone and nothing is unsaved.
                   return t.running() && t.current() == GameState_MapEditorState &&
                          t.builder().world()->getTileAt(10, 10).empty() && !t.builder().tools()->hasUnsavedChanges();
               }}),
    [](const ::testing::TestParamInfo<WayOut>& info) { return std::string(info.param.name); });

}  // namespace
