// Game state 4's handling of window input, without a renderer.
#include <gtest/gtest.h>

#include "TileEditorCommon/EditorInput.h"
#include "TileEditorCommon/TileEditor.h"
#include "Game/RecordingTileEditorInterface.h"
#include "game/States/TileEditorState.h"
#include "support/TestSupport.h"

namespace {

using namespace tilebuilder;

class TileEditorStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_state = std::make_unique<TileEditorState>(nullptr, [this](auto) {
            auto interface = std::make_unique<RecordingTileEditorInterface>();
            // Keep the raw pointer before the return hands ownership away; it is valid only while
            // the new owner keeps the interface.
            m_interface = interface.get();
            return interface;
        });
        ASSERT_EQ(m_state->loadStep().status, LoadStepResult::Done);
        ASSERT_NE(m_state->editor(), nullptr);
    }
    void key(std::uint32_t code, bool down)
    {
        KeyEvent event{down ? 0u : 1u, code, 0};
        down ? m_state->onKeyPress(&event) : m_state->onKeyRelease(&event);
    }
    void rightButton(bool down)
    {
        MouseButtonEvent event{down ? 0u : 1u, 1, 0};
        down ? m_state->onMousePress(&event) : m_state->onMouseRelease(&event);
    }
    void wheel(int delta)
    {
        MouseWheelEvent event{delta, 0};
        m_state->onMouseWheel(&event);
    }

    // Declared before the state, so it is built first and destroyed after it.
    testsupport::RecordingConsole m_console;
    std::unique_ptr<TileEditorState> m_state;
    RecordingTileEditorInterface* m_interface = nullptr;
};

TEST_F(TileEditorStateTest, AShortcutPressedWhileFlyingDoesNotFireOnRelease)
{
    ToolSettings& settings = m_state->editor()->toolSettings();
    rightButton(true);
    key('W', true);
    // The button goes up before W does, so W's release arrives when flying has ended and must
    // still not count as a shortcut.
    rightButton(false);
    key('W', false);
    EXPECT_EQ(settings.gizmoMode, GizmoMode::Translate);
    key('W', true);
    key('W', false);
    EXPECT_EQ(settings.gizmoMode, GizmoMode::Rotate);
    EXPECT_EQ(settings.editMode, TileEditMode::Assets);
    // S toggles snapping to the grid and its checkbox caption.
    key('S', true);
    key('S', false);
    EXPECT_TRUE(m_state->editor()->isGridMode());
    EXPECT_EQ(m_interface->m_gridModeCaption, "X");
    key('S', true);
    key('S', false);
    EXPECT_FALSE(m_state->editor()->isGridMode());
    EXPECT_EQ(m_interface->m_gridModeCaption, "");
}

TEST_F(TileEditorStateTest, CtrlNAsksForTheNewTileWindowAndLeavesTheOpenTileAlone)
{
    TileEditor& editor = *m_state->editor();
    const bool hadSurface = editor.hasSurface();
    key(tilebuilder::vk::Control, true);
    key('N', true);
    key('N', false);
    key(tilebuilder::vk::Control, false);
    EXPECT_EQ(m_interface->m_newTileRequests, 1);
    EXPECT_EQ(editor.hasSurface(), hadSurface);
}

TEST_F(TileEditorStateTest, TheWheelSetsSizeOrStrengthWithinRangeExceptInTheAssetsMode)
{
    ToolSettings& settings = m_state->editor()->toolSettings();
    wheel(120 * 5);
    EXPECT_EQ(settings.size, 25) << "the assets mode";
    settings.editMode = TileEditMode::TerrainHeight;
    // 200 notches up from 25 would pass the upper limit, so the size stops at 100.
    wheel(120 * 200);
    EXPECT_EQ(settings.size, 100);
    wheel(-120 * 500);
    EXPECT_EQ(settings.size, 1);
    key(17, true);  // control: strength
    wheel(-120 * 80);
    EXPECT_EQ(settings.strength, 0);
    key(17, false);
    // Size is at its minimum of 1, so a wrongly counted upward step would show; a downward one
    // would be hidden by the limit.
    wheel(119);  // less than a notch
    EXPECT_EQ(settings.size, 1);
}

TEST_F(TileEditorStateTest, TheFieldOfViewFollowsTheSetting)
{
    // These values fit 45 degrees plus 5 per step: 3 gives 60 and 9 gives 90. Setting 20 would
    // give 145 but is held at 90.
    EXPECT_EQ(TileEditorState::fieldOfView(0), 45.0f);
    EXPECT_EQ(TileEditorState::fieldOfView(3), 60.0f);
    EXPECT_EQ(TileEditorState::fieldOfView(9), 90.0f);
    EXPECT_EQ(TileEditorState::fieldOfView(20), 90.0f);
    m_state->editor()->requestExit();
    m_state->synchronizedUpdate(0.016f);
    EXPECT_EQ(m_state->getRequestedState(), GameState_MenuState);
    // Leaving drops the editor and clears the requested state, so editor pointers taken earlier
    // must not be used afterwards.
    m_state->leave();
    EXPECT_EQ(m_state->editor(), nullptr);
    EXPECT_EQ(m_state->getRequestedState(), GameState_None);
}

}  // namespace
