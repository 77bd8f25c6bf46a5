/*
 * Drives EditorWorld and MapEditorState without a GUI or device: the terrain build, the check for
 * required workshop items, the camera and the state's load steps. The world reports cells to
 * rebuild through the function given to setCellsChanged, which tests collect in a list of batches.
 * That function is set before createTerrain, since the first call already reports the whole world;
 * the call after it answers Done. Tests about later changes clear the list once the terrain
 * stands. A fake workshop answers with the code and share a test has put in its fields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Terrain/EditorScriptTerrainGenerator.h"
#include "game/Services/WorkshopManager.h"
#include "game/States/MapEditorState.h"
#include "game/WorldBuilder/EditorWorld.h"
#include "game/WorldBuilder/WorldEditTools.h"
#include "support/TestSupport.h"

namespace {

using namespace worldbuilder;

// The code decides the load: 0 lets it go on, 1 means items are still downloading with share as
// progress, 2 and 3 make it fail. The counter shows how often the session's items were given up.
struct FakeWorkshop : WorkshopManager {
    void start() override {}
    void startSecondStep() override {}
    void update() override {}
    int checkRequiredItems(std::vector<ContentId>&, float& progress) override
    {
        progress = share;
        return code;
    }
    void releaseSessionItems() override { ++released; }
    int code = 0;
    float share = 0.0f;
    int released = 0;
};

// The game's data under $GAME_DATA; a scratch folder for scripts of the test's own.
class WorldBuilderFixture : public ::testing::Test {
protected:
    WorldBuilderFixture() { (void)directories.addPathVariable("$GAME_DATA", VORLIX_DATA_DIR "/Data"); }

    // Runs one frame without input after the build, so that the camera offset is there before a
    // test reads it, and empties the list so that it holds only what comes later. A failed ASSERT
    // leaves just this helper, not the test that called it.
    void loadWorld()
    {
        world.setCellsChanged([this](const std::vector<IntPos>& cells) { changed.push_back(cells); });
        ASSERT_EQ(world.createTerrain(nullptr).status, LoadStepResult::InProgress);
        world.updateCamera(0, 0, 1.0f / 60, 0, 0);
        changed.clear();
    }

    // Members are destroyed from last to first, so the world goes while the path variables and the
    // recording console still exist.
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    DirectoryManager directories;
    EditorWorld world;
    std::vector<std::vector<IntPos>> changed;
};

TEST_F(WorldBuilderFixture, TheTerrainIsBuiltOnceOverEveryCell)
{
    world.setCellsChanged([this](const std::vector<IntPos>& cells) { changed.push_back(cells); });
    EXPECT_EQ(world.createTerrain(nullptr).progress, 1.0f);
    ASSERT_EQ(changed.size(), 1u);
    // 22 x 22 cells in a single batch, with x running fastest: the entry after (-11, -11) is (-10,
    // -11).
    ASSERT_EQ(changed[0].size(), 484u);
    EXPECT_EQ(changed[0][0], (IntPos{-11, -11}));
    EXPECT_EQ(changed[0][1], (IntPos{-10, -11}));
    EXPECT_EQ(changed[0].back(), (IntPos{10, 10}));
    EXPECT_EQ(world.createTerrain(nullptr).status, LoadStepResult::Done);
    ASSERT_NE(world.generator(), nullptr);
    EXPECT_TRUE(world.generator()->isScriptLoaded()) << log.dump();
}

TEST_F(WorldBuilderFixture, RequiredItemsDecideTheLoad)
{
    FakeWorkshop workshop;
    struct Case {
        int code;
        float share;
        LoadStepResult expected;
    };
    // Codes 2 and 3 report different shares, 0.0 and 0.7, but both must end with the progress of a
    // failed step, so the share may not leak into a failure.
    for (const Case& c : {Case{0, 0.0f, LoadStepResult::done()}, Case{1, 0.5f, LoadStepResult::inProgress(0.5f)},
                          Case{2, 0.0f, LoadStepResult::failed("", true)}, Case{3, 0.7f, LoadStepResult::failed("", true)}}) {
        workshop.code = c.code;
        workshop.share = c.share;
        const LoadStepResult result = world.checkRequiredItems(&workshop);
        EXPECT_EQ(result.status, c.expected.status) << c.code;
        EXPECT_FLOAT_EQ(result.progress, c.expected.progress) << c.code;
        // A failure is named; the workshop's own message has told the player which item.
        EXPECT_EQ(result.status == LoadStepResult::Failed, !result.reason.empty()) << c.code;
        EXPECT_EQ(result.shown, c.expected.shown) << c.code;
    }
}

TEST(EditorWorldCells, DirtyCellsOutsideTheWorldAreNotRebuilt)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    testsupport::TempFolder data;
    std::filesystem::create_directories(data / "Scripts/tools/terrain");
    // Cells run from -11 to 10, so x = -12 and x = 11 lie one step outside on either side and only
    // (3, 4) may be reported. The script hands out the same three cells on each call.
    std::ofstream(data / "Scripts/tools/terrain/terrain_builder.lua")
        << "function popDirtyCells() return { { x = -12, y = 0 }, { x = 3, y = 4 }, { x = 11, y = 11 } } end\n";
    DirectoryManager directories;
    (void)directories.addPathVariable("$GAME_DATA", data.path());
    EditorWorld world;
    std::vector<std::vector<IntPos>> changed;
    world.setCellsChanged([&](const std::vector<IntPos>& cells) { changed.push_back(cells); });
    world.createTerrain(nullptr);
    // Drops the batch of the full build, so that what is left comes from refreshDirtyCells alone.
    changed.clear();
    world.refreshDirtyCells();
    ASSERT_EQ(changed.size(), 1u) << log.dump();
    EXPECT_EQ(changed[0], (std::vector<IntPos>{{3, 4}}));
}

TEST_F(WorldBuilderFixture, CameraOrbitsScrollsWithinTheWorldAndFindsTheGround)
{
    loadWorld();
    // The camera stands 1600 from its target at a pitch of 45 degrees: the height is 1600 * 0.7071
    // = 1131.37, and the same length along the ground splits into 800 on each axis.
    EXPECT_NEAR(world.offset.x, -800.0f, 0.01f);
    EXPECT_NEAR(world.offset.y, -800.0f, 0.01f);
    EXPECT_NEAR(world.offset.z, 1131.37f, 0.01f);
    // Live orbit deltas never pass the pitch limits and leave yaw and pitch as they are.
    world.updateCamera(0, 0, 0.01f, 0, 5.0f);
    // A delta of 5 radians is held at the upper limit, practically straight above the target, so
    // the height becomes the full distance of 1600 while the stored pitch stays at a quarter of
    // pi.
    EXPECT_NEAR(world.offset.z, 1600.0f, 0.01f);
    EXPECT_EQ(world.pitch, 0.7853982f);
    world.updateCamera(0, 0, 0.01f, 0, 0);

    // The centre of the frame looks at the smoothed target; a point back projects to its pixel.
    const Vec3f centre = world.screenToGround(0.5f, 0.5f);
    EXPECT_NEAR(centre.x, world.smoothedTarget.x, 0.5f);
    EXPECT_NEAR(centre.y, world.smoothedTarget.y, 0.5f);
    EXPECT_EQ(centre.z, 0.0f);
    // screenToGround takes fractions of the frame and projectToScreen gives pixels of the size
    // passed in, so (0.3, 0.6) has to come back as (576, 648).
    const Vec3f ground = world.screenToGround(0.3f, 0.6f);
    const glm::vec2 pixel = world.projectToScreen(ground, 1920, 1080);
    EXPECT_NEAR(pixel.x, 0.3f * 1920, 0.5f);
    EXPECT_NEAR(pixel.y, 0.6f * 1080, 0.5f);
    // Far above the frame's top the ray passes over the horizon.
    EXPECT_EQ(world.screenToGround(0.5f, -1.5f), (Vec3f{0, 0, 0}));

    // Strafing right from the default heading runs to the +x and -y edges of the world.
    for (int i = 0; i < 200; ++i) world.updateCamera(1.0f, 0.0f, 0.1f, 0, 0);
    // Exact comparison is possible because the target is clamped to the edge, 11 cells of 64 units
    // from the centre.
    EXPECT_EQ(world.target.x, 704.0f);
    EXPECT_EQ(world.target.y, -704.0f);
    // The default heading points to +x and +y. Moving forward therefore brings y to its upper edge
    // while x stays clamped where it was.
    for (int i = 0; i < 200; ++i) world.updateCamera(0.0f, 1.0f, 0.1f, 0, 0);
    EXPECT_EQ(world.target.x, 704.0f);
    EXPECT_EQ(world.target.y, 704.0f);
    // Left and backward together cancel out along y and add up along -x. It takes more steps
    // because the target has to cross the whole width from 704 to -704.
    for (int i = 0; i < 400; ++i) world.updateCamera(-1.0f, -1.0f, 0.1f, 0, 0);
    EXPECT_EQ(world.target.x, -704.0f);
    EXPECT_EQ(world.target.z, 0.0f);
}

TEST_F(WorldBuilderFixture, StateLoadsStepByStepAndLeavesClean)
{
    FakeWorkshop workshop;
    MapEditorState::Services services;
    services.workshop = &workshop;
    MapEditorState state(nullptr, services);
    // With all items present the fourth call passes the item check and builds the terrain in the
    // same step: 0.85 plus the build's progress of 1.0 times 0.05 gives 0.9. The sixth call then
    // answers Done.
    const float expected[] = {0.01f, 0.05f, 0.1f, 0.85f + 1.0f * 0.049999952f, 0.95f};
    for (float progress : expected) {
        const LoadStepResult step = state.loadStep();
        EXPECT_EQ(step.status, LoadStepResult::InProgress);
        EXPECT_FLOAT_EQ(step.progress, progress);
    }
    EXPECT_EQ(state.loadStep().status, LoadStepResult::Done);
    EXPECT_EQ(state.getGameStateType(), GameState_MapEditorState);
    EXPECT_EQ(state.getClearColour(), (Vec3f{30.0f / 255.0f, 30.0f / 255.0f, 30.0f / 255.0f}));
    MouseButtonEvent click;
    EXPECT_FALSE(state.onMousePress(&click));

    // A pending request is set first to show that leave clears it, along with dropping the world
    // and giving up the workshop items once.
    state.setRequestedState(GameState_MenuState);
    state.leave();
    EXPECT_EQ(state.getRequestedState(), GameState_None);
    EXPECT_EQ(state.world(), nullptr);
    EXPECT_EQ(workshop.released, 1);

    // Loading again starts over; items still downloading hold the fourth step.
    workshop.code = 1;
    workshop.share = 0.4f;
    for (int i = 0; i < 3; ++i) state.loadStep();
    // While items download, the load stays at its fourth step and reports their share inside the
    // range 0.1 to 0.85: 0.1 + 0.4 * 0.75 = 0.4. Calling again must not move it on.
    for (int i = 0; i < 2; ++i) {
        const LoadStepResult waiting = state.loadStep();
        EXPECT_EQ(waiting.status, LoadStepResult::InProgress);
        EXPECT_FLOAT_EQ(waiting.progress, 0.1f + 0.4f * 0.75f);
    }
    workshop.code = 2;
    EXPECT_EQ(state.loadStep().status, LoadStepResult::Failed);
    state.leave();
}

}  // namespace
