// The editor's shortcuts: modifier combinations, actions without a handler, and the focus and
// text-entry tests that silence them; the document's tool keys on top of them.
#include <gtest/gtest.h>

#include "EditorFixture.h"

using namespace ordwright;

namespace {

struct Keys {
    Keys()
    {
        table.reset();
        table.setDefaults();
        for (int action : {ToggleBlueprints, ToggleTerrainHelper, FocusSelection})
            table.bind(action, [this, action] { ran.push_back(action); });
    }
    ~Keys() { table.reset(); }
    void press(int key) { table.onKeyDown(key); }

    KeyBindingTable& table = KeyBindingTable::getInstance();
    std::vector<int> ran;
};

}  // namespace

TEST(KeyBindings, ControlCombinationsWinOverPlainKeysAndUnboundActionsDoNothing)
{
    Keys keys;
    keys.press(0x48);
    keys.table.keyState[0xA2] = 1;
    keys.press(0x48);
    // Control + F has no Control binding: the plain binding runs.
    keys.press(0x46);
    // Control + Z and Z have no function object.
    keys.press(0x5A);
    keys.table.keyState[0xA2] = 0;
    keys.press(0x5A);
    EXPECT_EQ(keys.ran, (std::vector<int>{ToggleBlueprints, ToggleTerrainHelper, FocusSelection}));
}

TEST(KeyBindings, NoActionIsHeldOrRunsWithoutFocusOrWhileTextIsTyped)
{
    Keys keys;
    keys.table.keyState[0x57] = 1;
    EXPECT_TRUE(keys.table.isDown(MoveForward));
    EXPECT_TRUE(keys.table.isDown(TranslateToolKey));
    EXPECT_FALSE(keys.table.isDown(MoveBack));
    EXPECT_FALSE(keys.table.isDown(999));

    keys.table.textInputActive = true;
    EXPECT_FALSE(keys.table.isDown(MoveForward));
    keys.press(0x48);
    keys.table.textInputActive = false;
    bool focused = false;
    keys.table.setFocusTest([&] { return focused; });
    EXPECT_FALSE(keys.table.isDown(MoveForward));
    keys.press(0x48);
    EXPECT_TRUE(keys.ran.empty());
    focused = true;
    keys.press(0x48);
    EXPECT_EQ(keys.ran, (std::vector<int>{ToggleBlueprints}));
}

TEST(KeyBindings, ToolKeysNeedASelectionAndStayQuietWhileTheCameraLooks)
{
    editortest::Document doc;
    doc.newTile(2);
    KeyBindingTable& keys = KeyBindingTable::getInstance();
    doc.tools().tool = AssetTool;
    keys.onKeyDown(0x57);
    EXPECT_EQ(doc.tools().tool, AssetTool);
    keys.onKeyDown(0x51);
    EXPECT_EQ(doc.tools().tool, SelectTool);

    const int rock = doc.entities().addAsset("Rock", {5.0f, 5.0f, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 0.25f, {});
    doc.entities().select(rock, false);
    keys.keyState[0x02] = 1;
    keys.onKeyDown(0x45);
    EXPECT_EQ(doc.tools().tool, SelectTool);
    keys.keyState[0x02] = 0;
    keys.onKeyDown(0x45);
    EXPECT_EQ(doc.tools().tool, RotateTool);
    keys.onKeyDown(0x52);
    EXPECT_EQ(doc.tools().tool, ScaleTool);
    // Delete removes the selection and always ends in the select tool.
    keys.onKeyDown(0x2E);
    EXPECT_EQ(doc.tools().tool, SelectTool);
    EXPECT_TRUE(doc.entities().objects().empty());
    doc.tools().tool = HeightTool;
    keys.onKeyDown(0x2E);
    EXPECT_EQ(doc.tools().tool, SelectTool);
}

TEST(KeyBindings, APressAndReleaseBetweenTwoFramesIsHeldForOneFrame)
{
    Keys keys;
    enum Step { Press, Release, Frame };
    // Each sequence, then whether the left button is held for the frame that follows it.
    const struct {
        std::vector<Step> steps;
        bool heldNext;
        bool heldAfterThat;
    } cases[] = {
        {{Press, Release}, true, false},                // a click faster than a frame
        {{Press, Frame, Release}, false, false},        // a press a frame saw: released at once
        {{Press, Release, Press}, true, true},          // pressed again before the frame
        {{Press, Frame}, true, true},                   // held
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        keys.table.clearKeyStates();
        for (const Step step : cases[i].steps) {
            if (step == Press)
                keys.table.press(1);
            else if (step == Release)
                keys.table.release(1);
            else
                keys.table.endFrame();
        }
        EXPECT_EQ(keys.table.isDown(UseTool), cases[i].heldNext) << "case " << i;
        keys.table.endFrame();
        EXPECT_EQ(keys.table.isDown(UseTool), cases[i].heldAfterThat) << "case " << i;
    }
}
