// Terrain asset mods, tiles, worlds and blueprints: what each finds and refuses, the asset sets
// it loads, and the file helpers that keep content inside its folder.
#include <gtest/gtest.h>

#include "ModContentSupport.h"
#include "game/Content/ContentFiles.h"

using namespace contenttest;

namespace {

// Installs copies of fixture content, loads them through m_registry and checks the paths found or
// the exact text of the refusal. The table of broken asset mods damages one copy per row and
// compares its single pop-up, which begins with kAssets. The last two tests call
// copyFolderRecursive, copyFileOverwrite and resolveModPath directly, without loading anything.
// Paths and links that lead out of a mod point at m_canary, and canaryCopied then tells whether
// the canary came through.
const std::string kAssets = "ERROR_MESSAGE|Asset mod: Fixture Assets";
// The uuid of the first renderable in Sets/rocks.json, the one editAsset changes. Refusals quote
// it once the uuid itself has been read, so it must stay equal to the fixture's.
const char* kAsset = "6d6f6400-0000-4000-8000-0000000000c1";

// One way to damage an installed asset mod, with the pop-up that loading it must then raise.
struct BrokenAssets {
    const char* name;
    // Gets the folder of the installed copy and the canary's path, for damage that has to name a
    // real file outside the mod.
    std::function<void(const fs::path& mod, const fs::path& canary)> breakIt;
    // "$MOD_ID" in this text stands for the copy's directory key, which is known only after its id
    // is drawn. An empty text means that the loop builds the message, because it contains the
    // canary's path.
    std::string popUp;
};

// Changes the first renderable of rocks.json in place, which is why the expected messages speak of
// section 0 or of kAsset.
void editAsset(const fs::path& mod, const std::function<void(Json::Value&)>& edit)
{
    editJson(mod / "Sets/rocks.json", [&](Json::Value& root) { edit(root["assetListRenderable"][0]); });
}

}  // namespace

class ContentKinds : public ModFixtures {
protected:
    // Installs the fixture under the given folder name and loads it. The cast does not check the
    // kind, so the fixture has to be an asset mod; a refused load stays null through the cast, and
    // the caller must test for that.
    std::shared_ptr<UserGeneratedContentAssetMod> assetMod(const std::string& name = "FixtureAssets")
    {
        auto content = m_registry.loadContentFolder(install("FixtureAssets", g_modsFolder, name).string());
        return std::static_pointer_cast<UserGeneratedContentAssetMod>(content);
    }
};

TEST_F(ContentKinds, AnAssetModLoadsItsSetsWithPathsUnderItsKeyAndLoadsAgainTheSame)
{
    const auto mod = assetMod();
    // A refusal is told in a pop-up, so that text is printed first and the log only when there is
    // none.
    ASSERT_TRUE(mod) << (m_popUps.messages.empty() ? m_console.dump() : m_popUps.messages[0]);
    const std::string key = mod->getDirectoryKey();
    // The sets are read after joining the session, and leaving it empties them again, as the end
    // of this test checks.
    ASSERT_TRUE(mod->addToSession());
    ASSERT_EQ(mod->getAssetSets().size(), 2u);
    EXPECT_EQ(mod->getAssetSets()[0].first, "Rocks");
    EXPECT_EQ(mod->getAssetSets()[1].first, "Uncategorized");
    const Json::Value& rock = mod->getAssetSets()[0].second["assetListRenderable"][0];
    // Loading rewrites the paths inside the JSON: "$MOD_DATA/Textures/rock_dif.png" becomes the
    // mod's own key followed by "/Textures/rock_dif.png", so that a path still tells which mod it
    // belongs to.
    EXPECT_EQ(rock["col"].asString(), key + "/Mesh/rock.obj");
    const Json::Value& textures = rock["renderable"]["lodList"][0]["subMeshList"][0]["textureList"];
    EXPECT_EQ(textures[0].asString(), key + "/Textures/rock_dif.png");
    // An empty texture slot stays empty instead of becoming a bare key, and a game data path stays
    // as written. The slots keep their positions.
    EXPECT_EQ(textures[1].asString(), "");
    EXPECT_EQ(textures[2].asString(), "$GAME_DATA/Objects/Textures/Blocks/blk_bricks_nor.png");
    // Submeshes can also stand in a map by name instead of a list, and their textures are
    // rewritten in the same way.
    EXPECT_EQ(mod->getAssetSets()[1].second["assetListRenderable"][0]["renderable"]["lodList"][0]["subMeshMap"]["stone"]["textureList"][0]
                  .asString(),
              key + "/Textures/rock_dif.png");
    EXPECT_EQ(mod->getAssetUuids().size(), 2u);
    EXPECT_EQ(mod->getAssetUuids().count(uuidFromString(kAsset)), 1u);

    // This is a copy, not a reference. A reference would follow the reload, and the sets would be
    // compared with themselves.
    const auto first = mod->getAssetSets();
    // Joins again without leaving first: sets that were appended rather than replaced would number
    // four here.
    ASSERT_TRUE(mod->addToSession());
    EXPECT_EQ(mod->getAssetSets(), first) << "a second load replaces the sets";
    ASSERT_TRUE(mod->removeFromSession());
    EXPECT_TRUE(mod->getAssetSets().empty());
    EXPECT_TRUE(mod->getAssetUuids().empty());
    ASSERT_TRUE(mod->addToSession());
    EXPECT_EQ(mod->getAssetSets(), first);
}

TEST_F(ContentKinds, BrokenAndHostileAssetModsAreRefusedWithTheirFirstProblem)
{
    const std::vector<BrokenAssets> cases = {
        {"no list", [](const fs::path& mod, const fs::path&) { fs::remove(mod / "Database/assetsets.json"); }, kAssets + "\nMissing assetsets.json!"},
        {"list does not parse", [](const fs::path& mod, const fs::path&) { writeFile(mod / "Database/assetsets.json", "{"); },
         kAssets + "\nFailed to parse assetsets.json!"},
        {"no assetSetList", [](const fs::path& mod, const fs::path&) { writeFile(mod / "Database/assetsets.json", "{}"); },
         kAssets + "\nassetsets.json missing assetSetList section!"},
        {"entry without assetSet",
         [](const fs::path& mod, const fs::path&) { editJson(mod / "Database/assetsets.json", [](Json::Value& r) { r["assetSetList"][1].removeMember("assetSet"); }); },
         kAssets + "\nFile: assetsets.json\nassetSetList entry index 1 is missing assetSet entry!"},
        {"asset without uuid, second set never opened",
         [](const fs::path& mod, const fs::path&) {
             // Two faults at once: the first set lacks a uuid and the second does not parse. The
             // one pop-up names the first, so loading stops there. With no uuid to quote, the
             // message gives the index of the section.
             editAsset(mod, [](Json::Value& a) { a.removeMember("uuid"); });
             writeFile(mod / "Sets/more.json", "{");
         },
         kAssets + "\nFile: $MOD_ID/Sets/rocks.json\nassetListRenderable section 0 missing uuid entry!"},
        {"uuid that is no uuid", [](const fs::path& mod, const fs::path&) { editAsset(mod, [](Json::Value& a) { a["uuid"] = "rock"; }); },
         kAssets + "\nFile: $MOD_ID/Sets/rocks.json\nUuid: rock\nInvalid uuid!"},
        {"missing set file", [](const fs::path& mod, const fs::path&) { fs::remove(mod / "Sets/more.json"); },
         kAssets + "\n$MOD_ID/Sets/more.json does not exist!"},
        {"empty subMeshList",
         [](const fs::path& mod, const fs::path&) { editAsset(mod, [](Json::Value& a) { a["renderable"]["lodList"][0]["subMeshList"] = Json::arrayValue; }); },
         kAssets + "\nFile: $MOD_ID/Sets/rocks.json\nUuid: " + kAsset + "\nLod index 0\nNo texture containing subMesh entries found!"},
        {"missing texture", [](const fs::path& mod, const fs::path&) { fs::remove(mod / "Textures/rock_dif.png"); },
         kAssets + "\nFile: $MOD_ID/Sets/rocks.json\nUuid: " + kAsset + "\nLod index 0, submesh index 0\n$MOD_DATA/Textures/rock_dif.png does not exist!"},
        {"renderable as text", [](const fs::path& mod, const fs::path&) { editAsset(mod, [](Json::Value& a) { a["renderable"] = "x"; }); },
         kAssets + "\nFile: $MOD_ID/Sets/rocks.json\nUuid: " + kAsset + "\nrenderable is not an object!"},
        {"set from the game data",
         [](const fs::path& mod, const fs::path&) {
             // A set file may not come from the game data, although a texture may, as the bricks
             // texture in the fixture shows.
             editJson(mod / "Database/assetsets.json",
                      [](Json::Value& r) { r["assetSetList"][0]["assetSet"] = "$GAME_DATA/Terrain/Database/AssetSets/nature.json"; });
         },
         kAssets + "\nFile: assetsets.json\nassetSetList entry index 0 names a path outside the mod: $GAME_DATA/Terrain/Database/AssetSets/nature.json"},
        {"collision mesh through ../",
         [](const fs::path& mod, const fs::path&) { editAsset(mod, [](Json::Value& a) { a["col"] = "$MOD_DATA/../../../../Canary/canary.png"; }); },
         kAssets + "\nFile: $MOD_ID/Sets/rocks.json\nUuid: " + kAsset + "\nPath outside the mod: $MOD_DATA/../../../../Canary/canary.png"},
        {"absolute mesh",
         [](const fs::path& mod, const fs::path& canary) { editAsset(mod, [&](Json::Value& a) { a["renderable"]["lodList"][0]["mesh"] = canary.string(); }); },
         ""},
    };
    int index = 0;
    for (const BrokenAssets& broken : cases) {
        SCOPED_TRACE(broken.name);
        // The damage stays on disk, so each row works on its own copy: Broken0, Broken1 and so on.
        const fs::path mod = install("FixtureAssets", g_modsFolder, "Broken" + std::to_string(index++));
        // The copies would otherwise share the fixture's local id. The key in the expected message
        // is built from this id as well.
        const std::string id = Uuid::generateRandom().toString();
        editJson(mod / "description.json", [&](Json::Value& d) { d["localId"] = id; });
        broken.breakIt(mod, m_canary);
        m_popUps.messages.clear();
        EXPECT_FALSE(m_registry.loadContentFolder(mod.string()));
        // One fault must give exactly one pop-up. The assert also guards the read of the first
        // message below.
        ASSERT_EQ(m_popUps.messages.size(), 1u);
        std::string expected = broken.popUp.empty() ? kAssets + "\nFile: $MOD_ID/Sets/rocks.json\nUuid: " + kAsset +
                                                          "\nLod index 0: Path outside the mod: " + m_canary.string()
                                                    : broken.popUp;
        // Replaces the first "$MOD_ID", seven characters long, so "$MOD_ID/Sets/rocks.json"
        // becomes "$MOD_" plus the id and "/Sets/rocks.json". A "$MOD_DATA" later in the text does
        // not match and stays. Messages without the mark are left as they are.
        if (const std::size_t at = expected.find("$MOD_ID"); at != std::string::npos) expected.replace(at, 7, "$MOD_" + id);
        EXPECT_EQ(m_popUps.messages[0], expected);
    }
    EXPECT_FALSE(canaryCopied());
}

TEST_F(ContentKinds, TilesAndWorldsFindTheirFilesByTheirEnding)
{
    // The folder name differs from the fixture's, which separates what follows the folder from
    // what follows the local id.
    const fs::path tile = install("FixtureTile", g_tilesFolder, "renamed");
    const auto tileContent = std::static_pointer_cast<UserGeneratedContentTile>(m_registry.loadContentFolder(tile.string()));
    ASSERT_TRUE(tileContent) << m_console.dump();
    EXPECT_EQ(tileContent->getDirectoryKey(), "$TILE_6d6f6400-0000-4000-8000-000000000002") << "the key follows the local id";
    // getTilePath gives a path that has to be expanded before it can be compared with a place on
    // disk.
    EXPECT_EQ(expandEnginePath(tileContent->getTilePath()), tile.string() + "/ridge.tile");
    EXPECT_TRUE(fs::is_regular_file(g_workshopIconsFolder + "/renamed.png")) << "the cached icon takes the folder's name";

    const fs::path upper = install("FixtureTile", g_tilesFolder, "upper");
    // The first tile still holds the fixture's id, and a key taken by another folder refuses an
    // item. With the same id this load could fail for that reason instead of for its files.
    editJson(upper / "description.json", [](Json::Value& d) { d["localId"] = Uuid::generateRandom().toString(); });
    fs::rename(upper / "ridge.tile", upper / "ridge.TILE");
    writeFile(upper / "ridge.tile.bak", "not a tile");
    EXPECT_FALSE(m_registry.loadContentFolder(upper.string())) << "neither x.TILE nor x.tile.bak is a tile file";
    EXPECT_TRUE(m_console.contains("No .tile file found for Fixture Tile"));

    const fs::path world = install("FixtureWorld", g_worldsFolder);
    // Two files that must not be taken for the world: one does not end in .json, the other does
    // but is named like a description.
    writeFile(world / "world.json.bak", "{}");
    writeFile(world / "old_description.json", "{}");
    const auto worldContent = std::static_pointer_cast<UserGeneratedContentWorld>(m_registry.loadContentFolder(world.string()));
    ASSERT_TRUE(worldContent);
    EXPECT_EQ(expandEnginePath(worldContent->getWorldPath()), world.string() + "/fixture_world.json");

    const fs::path empty = install("FixtureWorld", g_worldsFolder, "empty");
    editJson(empty / "description.json", [](Json::Value& d) { d["localId"] = Uuid::generateRandom().toString(); });
    // description.json is still there and ends in .json too, yet it must not count as the world
    // file.
    fs::remove(empty / "fixture_world.json");
    EXPECT_FALSE(m_registry.loadContentFolder(empty.string()));
    EXPECT_TRUE(m_popUps.messages.empty()) << "tiles and worlds refuse without a pop-up";
}

TEST_F(ContentKinds, ABlueprintWithoutItsCreationFileIsRefusedWithAPopUp)
{
    // No blueprint.json is written, which is fatal. A missing icon, in the second half, costs a
    // log line and the cached icon but not the load.
    content(g_blueprintsFolder + "/b", R"({"type":"Blueprint","name":"Lost"})");
    EXPECT_FALSE(m_registry.loadContentFolder(g_blueprintsFolder + "/b"));
    EXPECT_EQ(m_popUps.messages, std::vector<std::string>{"ERROR_MESSAGE|Blueprint: Lost\nMissing blueprint file!"});
    EXPECT_TRUE(m_console.contains("Blueprint without blueprint file"));

    content(g_blueprintsFolder + "/c", R"({"type":"Blueprint","name":"Plain"})");
    writeFile(g_blueprintsFolder + "/c/blueprint.json", "{}");
    EXPECT_TRUE(m_registry.loadContentFolder(g_blueprintsFolder + "/c"));
    EXPECT_TRUE(m_console.contains("Blueprint: 'Plain' Missing icon file!"));
    EXPECT_FALSE(fs::exists(g_workshopIconsFolder + "/c.png"));
}

TEST_F(ContentKinds, CopiesSkipLinksAndKeepFilesThatAreThere)
{
    const fs::path icons = fs::path(m_root / "Icons");
    writeFile(icons / "a.png", "new a");
    writeFile(icons / "sub/b.png", "b");
    // A link to a file and a link to a folder: following either one would bring the canary into
    // the copy.
    fs::create_symlink(m_canary, icons / "linked.png");
    fs::create_directory_symlink(m_canary.parent_path(), icons / "linkedFolder");
    const fs::path target = fs::path(m_root / "data") / "IconsCopy";
    // The same name with other text is already at the target, so an overwriting copy would show as
    // "new a".
    writeFile(target / "a.png", "old a");
    copyFolderRecursive(icons.string(), target.string());
    // treeOf gives a folder the value "/" and a file its text. The whole map is compared, so an
    // entry made for either link would fail the test.
    EXPECT_EQ(treeOf(target), (std::map<std::string, std::string>{{"a.png", "old a"}, {"sub", "/"}, {"sub/b.png", "b"}}));

    // The answer is true even with a link as the source, so true alone does not say that the
    // canary stayed out; the next line asks that.
    EXPECT_TRUE(copyFileOverwrite((icons / "linked.png").string(), (target / "x.png").string()));
    EXPECT_FALSE(canaryCopied());
}

TEST_F(ContentKinds, ModPathsStayInsideTheMod)
{
    const std::string key = "$MOD_1";
    const struct {
        const char* text;
        // ModOnly refuses "$GAME_DATA", while ModOrGameData lets such a path through unchanged.
        ModPathRule rule;
        // Empty means refused. Otherwise "$MOD_DATA" gives way to the key, so
        // "$MOD_DATA/Objects/a.obj" becomes "$MOD_1/Objects/a.obj".
        const char* resolved;
    } cases[] = {
        {"$MOD_DATA/Objects/a.obj", ModPathRule::ModOnly, "$MOD_1/Objects/a.obj"},
        {"$GAME_DATA/Objects/a.obj", ModPathRule::ModOrGameData, "$GAME_DATA/Objects/a.obj"},
        {"$GAME_DATA/Objects/a.obj", ModPathRule::ModOnly, ""},
        {"$MOD_DATA", ModPathRule::ModOrGameData, ""},
        {"$MOD_DATA/", ModPathRule::ModOrGameData, ""},
        {"$MOD_DATA/a/../../b", ModPathRule::ModOrGameData, ""},
        {"$MOD_DATA/./a", ModPathRule::ModOrGameData, ""},
        {"$MOD_DATA/a//b", ModPathRule::ModOrGameData, ""},
        {"$MOD_DATA/a\\..\\b", ModPathRule::ModOrGameData, ""},
        {"$MOD_DATAX/a", ModPathRule::ModOrGameData, ""},
        {"$MOD_2/a", ModPathRule::ModOrGameData, ""},
        {"/etc/passwd", ModPathRule::ModOrGameData, ""},
        {"Objects/a.obj", ModPathRule::ModOrGameData, ""},
    };
    // A path is judged by its components: dots, empty parts and backslashes are refused, and so is
    // a prefix that merely begins alike, as in "$MOD_DATAX/a". The key of another mod, "$MOD_2",
    // is no way in either.
    for (const auto& entry : cases) EXPECT_EQ(resolveModPath(entry.text, key, entry.rule), entry.resolved) << entry.text;
    // The 13 covers the whole text: nine characters for "$MOD_DATA", then the slash, the a, the
    // line break and the b. A line break within a path is refused.
    EXPECT_EQ(resolveModPath(std::string("$MOD_DATA/a\nb", 13), key, ModPathRule::ModOnly), "");
}
