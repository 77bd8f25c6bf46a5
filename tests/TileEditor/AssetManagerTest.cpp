// The tile editor's asset list: categories, listing order, first definitions, hidden assets and
// the defaults a placed asset takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TileEditorCommon/AssetManager.h"
#include "TileEditorCommon/Entities.h"
#include "support/TestSupport.h"

namespace {

using namespace tilebuilder;
namespace fs = std::filesystem;

// Writes two asset sets and a list naming them into a temporary folder, loads them through
// AssetManager and checks what can be listed and looked up. The same manager is then handed to
// Entities, whose placed assets draw their default colours from it. Load order matters: the pine
// is in both sets, and its expected name and category come from the set listed first. The colour
// steps at the end build on one another.
const char* kRock = "4f0e6b3c-9a57-4c1e-8d2b-6a3f1e9c7b21";
const char* kPine = "b8d2c61a-3e4f-4a7b-9c05-1d6e8f2a4b93";
const char* kFern = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";

TEST(TileAssetManager, ListsSetsByCategoryAndKeepsTheFirstDefinitionOfAUuid)
{
    testsupport::RecordingConsole console;
    testsupport::TempFolder folder;
    const fs::path root(folder.path());
    // The stream is a temporary, so it closes at the end of the statement and the file is complete
    // before the manager reads it.
    std::ofstream(root / "nature.json") << R"({"assetListRenderable": [
        {"uuid": ")" << kPine << R"(", "name": "Pine", "defaultColors": {"bark": "#5a4030", "needles": "#2f5a2a"}},
        {"uuid": "not a uuid", "name": "Broken"},
        {"uuid": ")" << kRock << R"(", "name": "Rock", "hidden": true}]})";
    std::ofstream(root / "more.json") << R"({"assetListRenderable": [
        {"uuid": ")" << kFern << R"(", "name": "Fern"},
        {"uuid": ")" << kPine << R"(", "name": "Second pine"}]})";
    // The second set names no category, which is what puts its assets under Uncategorized.
    std::ofstream(root / "list.json") << R"({"assetSetList": [
        {"assetSet": ")" << (root / "nature.json").string() << R"(", "category": "Nature"},
        {"assetSet": ")" << (root / "more.json").string() << R"("}]})";
    AssetManager assets;
    assets.loadAssetSetList((root / "list.json").string(), "icons/");

    EXPECT_EQ(assets.getCategories(), (std::vector<std::string>{"Nature", "Uncategorized"}));
    std::vector<Uuid> listed;
    // An empty category name asks for the assets of all categories.
    assets.getAssetsInCategory(listed, "");
    ASSERT_EQ(listed.size(), 2u) << "the hidden rock and the broken entry are not listed";
    EXPECT_EQ(listed[0].toString(), kPine);
    EXPECT_EQ(listed[1].toString(), kFern);
    listed.clear();
    assets.getAssetsInCategory(listed, "Uncategorized");
    // The second set has two entries, but its pine was already defined under Nature, so the fern
    // alone counts here.
    EXPECT_EQ(listed.size(), 1u);

    EXPECT_EQ(assets.definition(uuidFromString(kPine))->name, "Pine") << "the first definition wins";
    EXPECT_EQ(assets.findAssetByName("Rock").toString(), kRock) << "hidden assets are still found";
    // Name lookup is case sensitive, and a miss gives the nil uuid.
    EXPECT_TRUE(assets.findAssetByName("rock").isNil());
    // Colours are held with alpha in the top byte and red in the lowest: #5a4030 turns into FF,
    // 30, 40, 5A.
    EXPECT_EQ(assets.getDefaultColors(uuidFromString(kPine)).at("bark"), 0xFF30405Au);
    EXPECT_TRUE(assets.getDefaultColors(Uuid::generateRandom()).empty());

    // A placed asset without colours takes its kind's defaults.
    Entities entities;
    entities.setAssetManager(&assets);
    const int pine = entities.addAsset(uuidFromString(kPine), {1, 1, 0}, {}, 0.25f, {});
    EXPECT_EQ(entities.getEntity(pine)->colors.size(), 2u);
    const int red = entities.addAsset(uuidFromString(kPine), {1, 1, 0}, {}, 0.25f, {{"bark", 0xFF0000FFu}});
    EXPECT_EQ(entities.getEntity(red)->colors.at("bark"), 0xFF0000FFu);

    // The colour tools act on the selection's colours of one name, and restore the kind's default.
    entities.select(red, false);
    entities.setSelectionColor("bark", 0xFF00FF00u);
    EXPECT_EQ(entities.getEntityColor(red, "bark"), 0xFF00FF00u);
    EXPECT_EQ(entities.getEntityColor(pine, "bark"), 0xFF30405Au) << "not selected";
    // The return value is the default that was put back.
    EXPECT_EQ(entities.resetSelectionColor("bark"), 0xFF30405Au);
    EXPECT_EQ(entities.getEntityColor(red, "bark"), 0xFF30405Au);
    // A colour name the entity doesn't have reads as 0.
    EXPECT_EQ(entities.getEntityColor(red, "leaves"), 0u);
}

}  // namespace
