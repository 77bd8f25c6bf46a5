// The tile editor with a terrain asset mod installed: the mod's assets join the library under
// their categories, and a tile saved with one of them names the mod in its description.
#include <gtest/gtest.h>

#include "Game/RecordingTileEditorInterface.h"
#include "ModContentSupport.h"
#include "TileEditorCommon/AssetManager.h"
#include "game/States/TileEditorState.h"

using namespace contenttest;

namespace {

// Runs the tile editor state with a registry that holds one terrain asset mod, then saves a tile
// and reads its description.json back. The registry has to be loaded and put in the global pointer
// before the state loads, since the asset library is checked right after that step. The fixture
// restores the pointer when the test ends.
const char* kModAsset = "6d6f6400-0000-4000-8000-0000000000c1";
const char* kModLocalId = "6d6f6400-0000-4000-8000-000000000004";

class TileEditorModAssets : public ModFixtures {
protected:
    // The registry is a member of this fixture, so the global would point at a destroyed object if
    // it were not put back here.
    void TearDown() override
    {
        g_vorlixUserGeneratedContentManager = m_previous;
        ModFixtures::TearDown();
    }
    // Read while the fixture is constructed, before the test body replaces the pointer.
    UserGeneratedContentManager* m_previous = g_vorlixUserGeneratedContentManager;
};

TEST_F(TileEditorModAssets, AModsAssetsJoinTheLibraryAndASavedTileNamesTheModOnce)
{
    ASSERT_TRUE(m_registry.loadContentFolder(install("FixtureAssets", g_modsFolder).string()));
    ASSERT_EQ(m_registry.getContentOfKind(5).size(), 1u);
    g_vorlixUserGeneratedContentManager = &m_registry;
    RecordingTileEditorInterface* windows = nullptr;
    // The state owns the interface the factory returns; windows only borrows it, so it may be used
    // no longer than the state keeps that object.
    TileEditorState state(nullptr, [&windows](auto) {
        auto interface = std::make_unique<RecordingTileEditorInterface>();
        windows = interface.get();
        return interface;
    });
    ASSERT_EQ(state.loadStep().status, LoadStepResult::Done);
    tilebuilder::TileEditor& editor = *state.editor();
    EXPECT_EQ(windows->m_categories, (std::vector<std::string>{"Rocks", "Uncategorized"}));
    std::vector<Uuid> rocks;
    editor.assets().getAssetsInCategory(rocks, "Rocks");
    ASSERT_FALSE(rocks.empty());
    EXPECT_EQ(rocks[0].toString(), kModAsset);
    EXPECT_TRUE(editor.assets().definition(rocks[0])->iconFolder.empty()) << "mod icons are the workshop folder's";

    tilebuilder::TileDescription description;
    description.width = description.height = 1;
    editor.newTile(description);
    // Two of the mod's rocks and an asset of no known content.
    editor.entities().addAsset(uuidFromString(kModAsset), {8, 8, 0}, {}, 0.25f, {});
    editor.entities().addAsset(uuidFromString(kModAsset), {16, 8, 0}, {}, 0.25f, {});
    // This id belongs to no content, so it must add nothing to the dependencies; with the two
    // rocks above, three placed assets have to come down to one entry.
    editor.entities().addAsset(Uuid::generateRandom(), {24, 8, 0}, {}, 0.25f, {});
    ASSERT_TRUE(editor.saveTileAs("Quarry", ""));
    fs::path saved;
    // Searches the whole tiles folder, so the test does not depend on the name of the folder the
    // save creates.
    for (const auto& entry : fs::recursive_directory_iterator(g_tilesFolder))
        if (entry.path().filename() == "Quarry.tile") saved = entry.path();
    ASSERT_FALSE(saved.empty());
    const Json::Value written = readJson(saved.parent_path() / "description.json");
    ASSERT_EQ(written["dependencies"].size(), 1u) << written.toStyledString();
    EXPECT_EQ(written["dependencies"][0]["localId"].asString(), kModLocalId);
    EXPECT_EQ(written["dependencies"][0]["fileId"].asUInt64(), 0u);
}

}  // namespace
