// The document's frame: brush strokes in whole 50 ms steps, one asset per press, picking with the
// select tool, and the character and grid under the cursor.
#include <gtest/gtest.h>

#include "EditorFixture.h"

using namespace ordwright;

namespace {

// A 2 x 2 tile with the cursor on its centre. Input takes two steps: hold only writes the button
// into the shared key table, and a terrain.update after it runs the frame that acts on it.
struct Session {
    Session()
    {
        doc.newTile(2);
        // The framing camera looks at the tile's centre: the middle of the view is on the ground.
        doc.terrain.setCursor(true, 0.5f, 0.5f);
        // A frame of no time works out the cursor's place on the ground before the test begins, so
        // getCursorWorldPosition can be read at once.
        doc.terrain.update(0.0f);
    }
    void hold(bool down) { KeyBindingTable::getInstance().keyState[1] = down ? 1 : 0; }
    editortest::Document doc;
};

}  // namespace

TEST(ToolInteraction, HoldingTheButtonOneSecondAppliesTwentyOneSteps)
{
    Session s;
    s.doc.tools().tool = HeightTool;
    s.hold(true);
    for (int frame = 0; frame < 100; ++frame)
        s.doc.terrain.update(0.01f);
    // One second holds 20 steps of 50 ms, and the press adds one of its own, which makes 21. With
    // 10 ms frames most updates apply no step.
    EXPECT_EQ(s.doc.terrain.strokeCount(), 21u);
    EXPECT_FLOAT_EQ(s.doc.terrain.lastStroke().strength, 0.25f);
    EXPECT_GT(s.doc.surface().height(32, 32), 0.0f);
}

TEST(ToolInteraction, ASlowFrameAppliesItsWholeStepsInOneStrongerStroke)
{
    Session s;
    s.doc.tools().tool = HeightTool;
    s.hold(true);
    s.doc.terrain.update(0.05f);  // the press's own step
    ASSERT_EQ(s.doc.terrain.strokeCount(), 1u);
    s.doc.terrain.update(0.12f);
    EXPECT_EQ(s.doc.terrain.strokeCount(), 2u);
    // 0.12 s holds two whole steps, so the single stroke has twice the one-step strength of 0.25,
    // and the remaining 0.12 - 0.10 = 0.02 s waits for the next frame.
    EXPECT_FLOAT_EQ(s.doc.terrain.lastStroke().strength, 0.5f);
    EXPECT_NEAR(s.doc.terrain.strokeTime(), 0.02f, 1e-5f);
}

TEST(ToolInteraction, TheAssetToolPlacesOneAssetPerPress)
{
    Session s;
    s.doc.tools().tool = AssetTool;
    s.doc.tools().assetName = "Rock";
    for (int press = 0; press < 2; ++press) {
        s.hold(true);
        // Ten held frames make half a second, long enough for a brush to repeat, yet the press
        // must add one asset. The frame after the release is needed for the next hold to count as
        // a new press.
        for (int frame = 0; frame < 10; ++frame)
            s.doc.terrain.update(0.05f);
        s.hold(false);
        s.doc.terrain.update(0.05f);
    }
    EXPECT_EQ(s.doc.entities().objects().size(), 2u);
}

TEST(ToolInteraction, TheSelectToolPicksClearsAndKeepsWithControl)
{
    Session s;
    const glm::vec3 centre = s.doc.terrain.getCursorWorldPosition();
    const int rock = s.doc.entities().addAsset("Rock", centre, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 0.25f, {});
    const int far = s.doc.entities().addAsset("Rock", {5.0f, 5.0f, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 0.25f, {});
    s.doc.tools().tool = TranslateTool;
    // Cursor coordinates run from 0 to 1 with y downwards, so the clicks at (0.5, 0.05) land near
    // the top of the view, away from both rocks.
    auto click = [&](float x, float y) {
        s.doc.terrain.setCursor(true, x, y);
        s.hold(true);
        s.doc.terrain.update(0.02f);
        s.hold(false);
        s.doc.terrain.update(0.02f);
    };
    click(0.5f, 0.5f);
    EXPECT_EQ(s.doc.entities().selection(), (std::vector<int>{rock}));
    EXPECT_EQ(s.doc.tools().tool, SelectTool);
    KeyBindingTable::getInstance().keyState[0xA2] = 1;
    click(0.5f, 0.05f);
    EXPECT_EQ(s.doc.entities().selection(), (std::vector<int>{rock}));
    KeyBindingTable::getInstance().keyState[0xA2] = 0;
    click(0.5f, 0.05f);
    EXPECT_TRUE(s.doc.entities().selection().empty());
    EXPECT_NE(far, 0);
}

TEST(ToolInteraction, SpaceAndGPlaceTheCharacterAndTheSnappedGrid)
{
    Session s;
    KeyBindingTable& keys = KeyBindingTable::getInstance();
    keys.keyState[0x20] = 1;
    s.doc.terrain.update(0.02f);
    keys.keyState[0x20] = 0;
    ASSERT_GT(s.doc.entities().characterId(), 0);
    keys.keyState[0x47] = 1;
    s.doc.terrain.update(0.02f);
    keys.keyState[0x47] = 0;
    const int grid = s.doc.entities().gridId();
    ASSERT_GT(grid, 0);
    const glm::vec3 p = s.doc.entities().grid().getTransform(grid).m_position;
    // The grid snaps to quarter units: 10.25 * 4 = 41 is whole and would pass, 10.3 * 4 = 41.2
    // would not.
    EXPECT_EQ(p * 4.0f, glm::trunc(p * 4.0f));
    EXPECT_EQ(s.doc.entities().grid().getTransform(grid).m_scale, glm::vec3(16.0f, 0.0f, 0.0f));
}

TEST(ToolInteraction, APlacedPineIsPickedWhereItStandsNotOnlyAtItsFoot)
{
    Session s;
    // The game's pine: a mesh standing 36 model units (9 units) along Z from just below its foot.
    s.doc.assets().addAssetType("Pine", {{}, ModelFrame::editorBounds({{-8.8f, -8.8f, -2.0f}, {8.8f, 8.8f, 34.0f}})});
    s.doc.tools().tool = AssetTool;
    s.doc.tools().assetName = "Pine";
    s.hold(true);
    s.doc.terrain.update(0.02f);
    s.hold(false);
    s.doc.terrain.update(0.02f);
    ASSERT_EQ(s.doc.entities().objects().size(), 1u);
    const int pine = s.doc.entities().objects().front().id;
    const glm::vec3 foot = s.doc.assets().getTransform(pine).m_position;

    // Where a point of the pine is on the screen, as a cursor position.
    const glm::mat4 toScreen = s.doc.camera->projectionMatrix() * s.doc.camera->viewMatrix();
    // Clip coordinates from -1 to 1 become 0 to 1, with y flipped because the cursor counts from
    // the top: clip y 1 gives 0.
    auto cursorAt = [&](const glm::vec3& p) {
        const glm::vec4 clip = toScreen * glm::vec4(p, 1.0f);
        return glm::vec2((clip.x / clip.w + 1.0f) * 0.5f, (1.0f - clip.y / clip.w) * 0.5f);
    };
    s.doc.tools().tool = SelectTool;
    // At a quarter scale the mesh reaches from 0.5 below the foot to 8.5 above it and 2.2 to each
    // side, so the first two points lie within its bounds and 14 is clear of them.
    const struct {
        glm::vec3 offset;
        bool picked;
    } cases[] = {
        {{0.0f, 0.0f, 7.0f}, true},    // the crown
        {{1.5f, 0.0f, 3.0f}, true},    // the side of the trunk's cone
        {{0.0f, 0.0f, 14.0f}, false},  // the sky above it
    };
    for (const auto& c : cases) {
        const glm::vec2 at = cursorAt(foot + c.offset);
        s.doc.terrain.setCursor(true, at.x, at.y);
        s.hold(true);
        s.doc.terrain.update(0.02f);
        s.hold(false);
        s.doc.terrain.update(0.02f);
        EXPECT_EQ(s.doc.entities().primaryId() == pine, c.picked) << c.offset.z;
        // Clearing the selection stops a pick in one case from counting for the next.
        s.doc.entities().select(0, false);
    }
}
