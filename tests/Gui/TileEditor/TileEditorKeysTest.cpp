// The tile editor state with its real windows: keys typed into a text field are not shortcuts.
#include <gtest/gtest.h>

#include "Gui/TileEditor/TileEditorGuiTestSupport.h"
#include "TileEditorCommon/EditorInput.h"
#include "TileEditorCommon/TileEditor.h"
#include "game/Gui/TileEditor/TileEditorGui.h"
#include "game/States/TileEditorState.h"
#include "support/TestSupport.h"

namespace {

class TileEditorKeysTest : public tileguitest::TileGuiTest {
protected:
    void SetUp() override
    {
        TileGuiTest::SetUp();
        if (HasFatalFailure()) return;
        // The factory gives ownership of the windows away with its return value and keeps a raw
        // pointer, so m_gui is valid once the factory has run and only until m_state is reset.
        m_state = std::make_unique<TileEditorState>(nullptr, [this](tilebuilder::TileEditorGui::LeaveGuard guard) {
            auto gui = std::make_unique<tilebuilder::TileEditorGui>(std::move(guard));
            m_gui = gui.get();
            return gui;
        });
        ASSERT_EQ(m_state->loadStep().status, LoadStepResult::Done);
    }
    void TearDown() override
    {
        // The state goes first, so that windows it holds are destroyed while MyGUI still runs; the
        // base class stops the GUI after this.
        m_state.reset();
        TileGuiTest::TearDown();
    }
    void tap(std::uint32_t code)
    {
        // The first field is 0 for a key going down and 1 for it coming up. Sending both leaves no
        // key held for the next tap.
        KeyEvent down{0u, code, 0}, up{1u, code, 0};
        m_state->onKeyPress(&down);
        m_state->onKeyRelease(&up);
    }

    testsupport::RecordingConsole m_console;
    std::unique_ptr<TileEditorState> m_state;
    tilebuilder::TileEditorGui* m_gui = nullptr;
};

TEST_F(TileEditorKeysTest, KeysTypedIntoATextFieldAreNotShortcuts)
{
    MyGUI::InputManager::getInstance().setKeyFocusWidget(m_gui->findWidget("SaveAsText"));
    tap('S');
    EXPECT_FALSE(m_state->editor()->isGridMode()) << "S typed into the name field";
    MyGUI::InputManager::getInstance().resetKeyFocusWidget();
    tap('S');
    EXPECT_TRUE(m_state->editor()->isGridMode()) << "S over the tile toggles snapping";
    KeyEvent control{0u, tilebuilder::vk::Control, 0}, controlUp{1u, tilebuilder::vk::Control, 0};
    KeyEvent s{0u, 'S', 0}, sUp{1u, 'S', 0};
    m_state->onKeyPress(&control);
    m_state->onKeyPress(&s);
    // Control comes up while S is still down. Grid mode is on since the last tap, so a toggle at
    // S's press or at its late release would turn it off and fail the check.
    m_state->onKeyRelease(&controlUp);
    m_state->onKeyRelease(&sUp);
    EXPECT_TRUE(m_state->editor()->isGridMode()) << "Ctrl+S saves and leaves snapping alone, also when Control comes up first";
}

}  // namespace
