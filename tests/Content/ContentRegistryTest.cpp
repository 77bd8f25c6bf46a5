// The content registry: what the start-up scan registers and refuses, look-ups, listeners, the
// session's load with its conflict checks, and which folders a removal deletes.
#include <gtest/gtest.h>

#include "ContentTestSupport.h"
#include "game/Content/ContentFolderRemoval.h"
#include "game/Content/SavedContent.h"
#include "game/Content/UserGeneratedContentManager.h"

using namespace contenttest;

namespace {

// Writes content folders to disk and drives one registry over them, reading the outcome from its
// lists, the log, the pop-ups and the disk. Order matters throughout: initialize scans what is
// there at that moment, loadContentFolder and registerSavedContent bring in single folders, and
// listeners hear of additions and removals when the dispatch calls run. The helpers write files
// without registering anything, so a test decides when the registry sees them. Log and pop-ups
// gather over a whole test, and a step that counts them has to clear them or come first.
class ContentRegistry : public UserFolders {
protected:
    // Builds the text of a description.json. The name is pasted in without escaping, so it must
    // hold no quotes or backslashes. The file id is written as a number, since a text there makes
    // the description invalid.
    std::string withId(const std::string& type, const Uuid& id, std::uint64_t fileId = 0, const std::string& name = "")
    {
        return R"({"type":")" + type + R"(","localId":")" + id.toString() + R"(","fileId":)" + std::to_string(fileId) +
               R"(,"name":")" + name + R"("})";
    }
    // Writes a blueprint that loads: a description and a creation file. It has no icon, which is
    // logged but does not refuse it.
    std::string blueprint(const std::string& name, const Uuid& id, std::uint64_t fileId = 0)
    {
        const std::string folder = content(g_blueprintsFolder + "/" + name, withId("Blueprint", id, fileId, name));
        writeFile(folder + "/blueprint.json", "{}");
        return folder;
    }
    // Writes a block mod whose one shape set holds a part for each uuid in items, so that two mods
    // can be made to clash over a part. An empty list gives an empty partList, and such a mod
    // still registers.
    std::string mod(const std::string& name, const Uuid& id, const std::vector<std::string>& items, std::uint64_t fileId = 0)
    {
        const std::string folder = content(g_modsFolder + "/" + name, withId("Blocks and Parts", id, fileId, name));
        std::string parts;
        // The comma goes before every part but the first, because JSON allows none at the end.
        for (const std::string& item : items) parts += std::string(parts.empty() ? "" : ",") + R"({"uuid":")" + item + R"("})";
        writeFile(folder + "/Objects/Database/ShapeSets/parts.json", R"({"partList":[)" + parts + "]}");
        return folder;
    }

    // Each test starts with a registry of its own, since gtest builds a new fixture object per
    // test.
    UserGeneratedContentManager m_registry;
};

// Keeps the order of the list, so comparing the names compares their order too.
std::vector<std::string> namesOf(const UserGeneratedContentManager::ContentList& list)
{
    std::vector<std::string> names;
    for (const auto& item : list) names.push_back(item->getName());
    return names;
}

}  // namespace

TEST_F(ContentRegistry, TheScanRegistersEachKindAndRefusesWhatItCannotUse)
{
    // Without a type the item is still registered as a blueprint, so the folder it lies in settles
    // the kind.
    content(g_blueprintsFolder + "/untyped", R"({"name":"untyped"})");
    writeFile(g_blueprintsFolder + "/untyped/blueprint.json", "{}");
    // Types are matched by case: "blueprint" is unknown although "Blueprint" is not.
    content(g_blueprintsFolder + "/lower", R"({"type":"blueprint"})");
    // New items are written with version 0, so 1 already counts as made by a later game.
    content(g_blueprintsFolder + "/later", R"({"type":"Blueprint","version":1,"name":"Later"})");
    content(g_blueprintsFolder + "/broken", "{ not json");
    content(g_blueprintsFolder + "/wrong", R"({"type":"Blueprint","name":[1]})");
    content(g_blueprintsFolder + "/baduuid", R"({"type":"Blueprint","localId":"1234"})");
    writeFile(g_blueprintsFolder + "/nodescription/blueprint.json", "{}");
    // A mod without a single part is accepted.
    mod("mod", Uuid::generateRandom(), {});
    content(g_worldsFolder + "/w", withId("World", Uuid::generateRandom(), 0, "w"));
    writeFile(g_worldsFolder + "/w/w.json", "{}");
    content(g_worldsFolder + "/empty", withId("World", Uuid::generateRandom(), 0, "empty"));
    content(g_tilesFolder + "/t", withId("Tile", Uuid::generateRandom(), 0, "t"));
    writeFile(g_tilesFolder + "/t/t.tile", "TILE");
    content(g_tilesFolder + "/notile", withId("Tile", Uuid::generateRandom(), 0, "notile"));
    m_registry.initialize();

    EXPECT_EQ(namesOf(m_registry.getContentOfKind(EContentKind::Blueprint)), std::vector<std::string>{"untyped"});
    EXPECT_EQ(m_registry.getBlockMods().size(), 1u);
    EXPECT_EQ(m_registry.getWorlds().size(), 1u) << "a world without its world file is dropped";
    EXPECT_EQ(m_registry.getTiles().size(), 1u) << "a tile without its tile file is dropped";
    // None asks for every kind: one blueprint, one mod, one world and one tile make 4.
    EXPECT_EQ(m_registry.getContentOfKind(EContentKind::None).size(), 4u);
    EXPECT_TRUE(m_console.contains("Unknown UGC type: blueprint"));
    // The whole list is compared, so the other refused folders must raise no pop-up.
    EXPECT_EQ(m_popUps.messages, std::vector<std::string>{"ERROR_MESSAGE|Blueprint: Later\nThe content is created for a later version of the game"});
    EXPECT_TRUE(m_console.contains("wrong: invalid description (\"name\" is not text)")) << m_console.dump();
    EXPECT_TRUE(m_console.contains("baduuid: invalid description (\"localId\" is not a uuid)")) << m_console.dump();
}

TEST_F(ContentRegistry, LookUpsByIdPathAndName)
{
    const Uuid shared = Uuid::generateRandom();
    const Uuid other = Uuid::generateRandom();
    // First and Second share a local id and differ in their file ids, which makes the order of the
    // look-up visible below.
    blueprint("First", shared, 5);
    blueprint("Second", shared, 6);
    blueprint("Third", other, 7);
    content(g_blueprintsFolder + "/nil", R"({"type":"Blueprint","name":"nil"})");
    writeFile(g_blueprintsFolder + "/nil/blueprint.json", "{}");
    m_registry.initialize();
    ASSERT_EQ(m_registry.getBlueprints().size(), 4u);

    // The local id is tried before the file id: {6, shared} finds First, although file id 6 is
    // Second's. With an unknown local id the file id decides, so 6 then finds Second. An id with
    // neither part set finds nothing, not even the blueprint that was registered without ids.
    const struct {
        ContentId id;
        const char* found;
    } cases[] = {
        {{0, shared}, "First"}, {{6, shared}, "First"}, {{6, Uuid::generateRandom()}, "Second"},
        {{0, other}, "Third"},  {{0, Uuid()}, ""},      {{99, Uuid::generateRandom()}, ""},
    };
    for (const auto& c : cases) {
        auto found = m_registry.getContent(c.id);
        EXPECT_EQ(found ? found->getName() : "", c.found) << c.id.fileId << " " << c.id.localId.toString();
    }

    // The last argument asks for matching case: "THIRD" finds Third without it and nothing with
    // it.
    EXPECT_EQ(m_registry.findLocalContentByName(EContentKind::Blueprint, "name", "THIRD", false)->getName(), "Third");
    EXPECT_EQ(m_registry.findLocalContentByName(EContentKind::Blueprint, "name", "THIRD", true), nullptr);

    const Uuid modId = Uuid::generateRandom();
    mod("abc", modId, {});
    // This folder's name begins with the other's, so comparing paths as plain text could give its
    // files to "abc".
    mod("abcd", Uuid::generateRandom(), {});
    auto abc = m_registry.loadContentFolder(g_modsFolder + "/abc");
    auto abcd = m_registry.loadContentFolder(g_modsFolder + "/abcd");
    EXPECT_EQ(m_registry.getContentOfPath(g_modsFolder + "/abcd/Scripts/a.lua"), abcd) << "whole components only";
    // A path that starts with a mod's key is resolved as well as one on disk, while a game data
    // path belongs to no content.
    EXPECT_EQ(m_registry.getContentOfPath("$MOD_" + modId.toString() + "/Scripts/a.lua"), abc);
    EXPECT_EQ(m_registry.getContentOfPath("$GAME_DATA/Scripts/a.lua"), nullptr);
}

TEST_F(ContentRegistry, CollectContentIdsCompletesAndDropsRepeats)
{
    const Uuid a = Uuid::generateRandom();
    const Uuid b = Uuid::generateRandom();
    blueprint("A", a, 5);
    blueprint("B", b, 7);
    m_registry.initialize();
    const ContentId A{5, a};
    // D and E are unknown to the registry, so there is nothing to complete them with.
    const ContentId D{0, Uuid::generateRandom()};
    const ContentId E{0, Uuid::generateRandom()};

    // The entry {0, b} gains the file id 7, the second A is dropped and the unknown D stays as it
    // is. The first places keep their order.
    std::vector<ContentId> ids{A, {0, b}, A, D};
    // The answer tells whether an entry was completed, which the next case separates from a mere
    // removal of repeats.
    EXPECT_TRUE(m_registry.collectContentIds(ids));
    EXPECT_EQ(ids, (std::vector<ContentId>{A, {7, b}, D}));

    ids = {A, A, D, E};
    EXPECT_FALSE(m_registry.collectContentIds(ids)) << "dropping repeats alone changes nothing worth writing";
    EXPECT_EQ(ids, (std::vector<ContentId>{A, D, E}));

    // File id 5 is registered with another local id, and the registered one replaces the one given
    // here.
    ids = {{5, Uuid::generateRandom()}};
    EXPECT_TRUE(m_registry.collectContentIds(ids));
    EXPECT_EQ(ids, std::vector<ContentId>{A}) << "a file id gives the entry its local id";
}

TEST_F(ContentRegistry, LoadContentAnswersEachOutcome)
{
    // First and Second both get this part, which is the conflict tested below; Third shares
    // nothing with them.
    const std::string item = Uuid::generateRandom().toString();
    const Uuid first = Uuid::generateRandom();
    const Uuid second = Uuid::generateRandom();
    const Uuid world = Uuid::generateRandom();
    mod("First", first, {item, Uuid::generateRandom().toString()});
    mod("Second", second, {item});
    mod("Third", Uuid::generateRandom(), {Uuid::generateRandom().toString()});
    content(g_worldsFolder + "/w", withId("World", world, 0, "w"));
    writeFile(g_worldsFolder + "/w/w.json", "{}");
    m_registry.initialize();
    // Third's id was not kept when it was drawn, so it is taken from the registered item.
    const ContentId third = contentIdOf(*m_registry.findLocalContentByName(EContentKind::BlockMod, "name", "Third", true));

    // The answers in this test: 0 when everything loaded, 1 when two mods hold the same part, 2
    // when an id is not registered, 3 when a registered item fails to load.
    EXPECT_EQ(m_registry.loadContent({third, {0, world}}), 0);
    EXPECT_EQ(m_registry.getContentOfItem(item)->getName(), "First") << "outside a session every mod is searched";
    m_registry.unloadContent({third, {0, world}});
    EXPECT_EQ(m_registry.loadedCount(), 0u);

    // The pop-up names both mods and the uuid they share.
    EXPECT_EQ(m_registry.loadContent({{0, first}, {0, second}}), 1);
    EXPECT_EQ(m_popUps.messages, std::vector<std::string>{"ERROR_MESSAGE|#{UGC_ERROR_ID_CONFLICT} First #{UGC_AND_CONTENT} Second\n" + item});
    m_registry.unloadContent({{0, first}, {0, second}});
    EXPECT_TRUE(m_registry.getSessionBlockMods().empty());

    // Cleared so that the error count below covers this load alone.
    m_console.clear();
    // One id is unknown and the other is good. Nothing counts as loaded afterwards, so a missing
    // item keeps the good one out as well.
    EXPECT_EQ(m_registry.loadContent({{3, Uuid::generateRandom()}, third}), 2);
    EXPECT_EQ(m_registry.loadedCount(), 0u);
    EXPECT_EQ(m_console.errorCount(), 1);
    EXPECT_TRUE(m_console.contains("Content not found! {"));
    m_registry.unloadContent({third});

    // The world was registered by the scan and loses its file afterwards. The registry still knows
    // its id, so the answer is 3 and not 2.
    std::filesystem::remove(g_worldsFolder + "/w/w.json");
    EXPECT_EQ(m_registry.loadContent({{0, world}}), 3) << "a world whose file is gone fails to load";
}

TEST_F(ContentRegistry, ListenersHearEachFrameByKindAndGoByToken)
{
    std::vector<std::string> heard;
    // Makes a listener that adds one line per call: its own name, then the names of the items. The
    // lines therefore show how often and in what order listeners were called, and which items came
    // together.
    auto listener = [&](const char* who) {
        return [&heard, who](const UserGeneratedContentManager::ContentList& items) {
            std::string line = who;
            for (const auto& item : items) line += " " + item->getName();
            heard.push_back(line);
        };
    };
    // The token is the handle for removing this one listener; modsB, under the same kind, must go
    // on hearing.
    const auto firstMods = m_registry.addContentAddedListener(EContentKind::BlockMod, listener("modsA"));
    m_registry.addContentAddedListener(EContentKind::BlockMod, listener("modsB"));
    m_registry.addContentAddedListener(EContentKind::None, listener("all"));
    const auto removed = m_registry.addContentRemovedListener(EContentKind::None, listener("removed"));
    mod("M", Uuid::generateRandom(), {});
    blueprint("B", Uuid::generateRandom());
    m_registry.initialize();
    EXPECT_TRUE(heard.empty()) << "nothing before the dispatch";
    m_registry.dispatchContentAdded();
    // The listeners for mods hear M alone. The one for None gets both kinds in a single call.
    EXPECT_EQ(heard, (std::vector<std::string>{"modsA M", "modsB M", "all B M"}));

    heard.clear();
    m_registry.removeContentAddedListener(EContentKind::BlockMod, firstMods);
    // Nothing was added since the last dispatch, so modsB and the None listener stay silent too.
    m_registry.dispatchContentAdded();
    EXPECT_TRUE(heard.empty()) << "delivered once";
    for (const auto& item : m_registry.getContentOfKind(EContentKind::None)) m_registry.removeContent(item);
    mod("N", Uuid::generateRandom(), {});
    m_registry.loadContentFolder(g_modsFolder + "/N");
    m_registry.dispatchContentAdded();
    m_registry.dispatchContentRemoved();
    // modsA is gone by now. The two removed items arrive in one call, after the additions because
    // the removals are dispatched second.
    EXPECT_EQ(heard, (std::vector<std::string>{"modsB N", "all N", "removed B M"}));
    m_registry.removeContentRemovedListener(EContentKind::None, removed);
}

TEST_F(ContentRegistry, AFolderKeyTakenByAnotherFolderRefusesTheItem)
{
    const Uuid id = Uuid::generateRandom();
    // One local id in two folders means that both claim the same "$MOD_" key.
    mod("original", id, {});
    mod("copy", id, {});
    m_registry.initialize();
    ASSERT_EQ(m_registry.getBlockMods().size(), 1u);
    const std::string kept = m_registry.getBlockMods()[0]->getFolder();
    // The order in which a folder is listed is not fixed, so either one may come first. The test
    // asks which was kept and takes the other as refused.
    const std::string refused = kept == g_modsFolder + "/original" ? g_modsFolder + "/copy" : g_modsFolder + "/original";
    ASSERT_EQ(m_popUps.messages.size(), 1u);
    EXPECT_NE(m_popUps.messages[0].find(refused), std::string::npos) << m_popUps.messages[0];
    EXPECT_NE(m_popUps.messages[0].find(kept), std::string::npos) << m_popUps.messages[0];
    // The refused folder must not have moved the key away from the one that was kept.
    EXPECT_EQ(m_directories->expandPath("$MOD_" + id.toString()), kept);
}

TEST_F(ContentRegistry, OnlyFoldersDirectlyInTheUsersContentFoldersAreDeleted)
{
    // Another user beside this one whose name this user's name begins.
    const std::string neighbour = g_userFolder + "3";
    const std::string neighbourBlueprint = content(neighbour + "/Blueprints/theirs", withId("Blueprint", Uuid::generateRandom(), 0, "theirs"));
    writeFile(neighbourBlueprint + "/blueprint.json", "{}");
    const std::string linkedTarget = content(neighbour + "/Blueprints/linked", withId("Blueprint", Uuid::generateRandom(), 0, "linked"));
    writeFile(linkedTarget + "/blueprint.json", "{}");
    writeFile(linkedTarget + "/sub/file", "x");
    // The link itself lies in the user's own folder, but what it points at belongs to the
    // neighbour. A removal that followed it would delete the neighbour's blueprint.
    std::filesystem::create_directory_symlink(linkedTarget, g_blueprintsFolder + "/link");
    const std::string workshop = content(m_root / "workshop/items/7", withId("Blueprint", Uuid::generateRandom(), 7, "workshop"));
    writeFile(workshop + "/blueprint.json", "{}");
    const std::string own = blueprint("own", Uuid::generateRandom());
    writeFile(own + "/sub/file", "x");
    m_registry.initialize();
    // The scan does not reach the neighbour's folder or the workshop, so these two are loaded by
    // hand to be registered like the rest.
    auto theirs = m_registry.loadContentFolder(neighbourBlueprint);
    auto fromStore = m_registry.loadContentFolder(workshop);
    ASSERT_TRUE(theirs && fromStore);
    ASSERT_EQ(m_registry.getBlueprints().size(), 4u) << "own, link, theirs and the workshop's";
    EXPECT_FALSE(theirs->isInUserFolder()) << "User_123 is not inside User_12";

    // A picture of the whole tree, taken before every item is removed, so that damage anywhere
    // shows and not just in the folders named here.
    auto before = treeOf(m_root.path());
    for (const auto& item : m_registry.getContentOfKind(EContentKind::None)) m_registry.removeContent(item);
    m_registry.dispatchContentRemoved();
    auto after = treeOf(m_root.path());
    // Takes the own folder and what lies in it out of the earlier picture, leaving what must still
    // be there. erase gives the next entry, so the loop steps on by itself only when nothing was
    // erased.
    for (auto it = before.begin(); it != before.end();) {
        it = it->first.rfind("data/Osterik/Vandrel/User/User_12/Blueprints/own", 0) == 0 ? before.erase(it) : std::next(it);
    }
    EXPECT_EQ(after, before) << "only the own folder went";
    EXPECT_FALSE(std::filesystem::exists(own));
    EXPECT_TRUE(m_console.contains("Removed the folder " + own));
    // A folder that is kept is logged with the reason.
    EXPECT_TRUE(m_console.contains("Kept the folder " + g_blueprintsFolder + "/link of removed content: it is a link")) << m_console.dump();

    std::string canonical;
    const auto roots = currentUserContentFolders();
    // The check answers with the reason for a refusal. A content folder, a path through a link and
    // the root each have their own.
    EXPECT_EQ(checkRemovableContentFolder(g_blueprintsFolder, roots, canonical), "it is a content folder itself");
    EXPECT_EQ(checkRemovableContentFolder(g_blueprintsFolder + "/link/sub", roots, canonical), "its path passes through a link");
    EXPECT_EQ(checkRemovableContentFolder("/", roots, canonical), "it is a root");
}

TEST_F(ContentRegistry, TheNameCacheIsWrittenOnlyWhenItHoldsNames)
{
    // The comment in this file would not survive being written anew, so the unchanged text shows
    // that a shutdown without names leaves the file alone.
    writeFile(g_contentCacheFilePath, "// kept\n{}");
    m_registry.initialize();
    m_registry.shutdown();
    EXPECT_EQ(readFile(g_contentCacheFilePath), "// kept\n{}");

    const Uuid id = Uuid::generateRandom();
    blueprint("Named", id);
    // The scan is already over, so the blueprint is loaded by its folder. That is enough for its
    // name to reach the cache at shutdown.
    m_registry.loadContentFolder(g_blueprintsFolder + "/Named");
    m_registry.shutdown();
    UserGeneratedContentManager* previous = g_vorlixUserGeneratedContentManager;
    // The global is cleared while a second registry lives in the block below, and put back once
    // that one is gone.
    g_vorlixUserGeneratedContentManager = nullptr;
    {
        UserGeneratedContentManager next;
        // With its folder removed before the scan, the name can come from the cache file alone.
        std::filesystem::remove_all(g_blueprintsFolder + "/Named");
        next.initialize();
        EXPECT_EQ(next.getCachedName({0, id}), "Named") << "names outlive their content";
        // An id without a cached name gives an empty text, not an error.
        EXPECT_EQ(next.getCachedName({0, Uuid::generateRandom()}), "");
    }
    g_vorlixUserGeneratedContentManager = previous;
}

// An editor that has just written a content folder registers it once, however often it saves.
TEST_F(ContentRegistry, ASavedFolderIsRegisteredOnceAndAtOnce)
{
    m_registry.initialize();
    std::vector<std::string> heard;
    m_registry.addContentAddedListener(EContentKind::Blueprint, [&heard](const auto& added) {
        for (const auto& item : added) heard.push_back(item->getName());
    });
    const Uuid savedId = Uuid::generateRandom();
    const std::string folder = blueprint("Saved", savedId);
    // The item comes back at once, before any dispatch. Listeners still hear of it through
    // dispatchContentAdded.
    const auto first = registerSavedContent(m_registry, folder);
    ASSERT_NE(first, nullptr) << m_console.dump();
    // The slash at the end must not make it another folder: the same item comes back, not an equal
    // one.
    EXPECT_EQ(registerSavedContent(m_registry, folder + "/"), first) << "saved again in place";
    EXPECT_EQ(namesOf(m_registry.getContentOfKind(EContentKind::Blueprint)), std::vector<std::string>{"Saved"});
    m_registry.dispatchContentAdded();
    EXPECT_EQ(heard, std::vector<std::string>{"Saved"});
    // There is no such folder, and the answer is null.
    EXPECT_EQ(registerSavedContent(m_registry, g_blueprintsFolder + "/nothing"), nullptr);

    // Saved again with a new name: the registered item reads it; a description that now names
    // another item is not taken.
    writeFile(folder + "/description.json", withId("Blueprint", savedId, 0, "Renamed"));
    // The local id is unchanged, so the registered item takes the new name.
    EXPECT_EQ(registerSavedContent(m_registry, folder)->getName(), "Renamed");
    // The id now differs from the registered one, so the item keeps what it read before, and the
    // name stays "Renamed".
    writeFile(folder + "/description.json", withId("Blueprint", Uuid::generateRandom(), 0, "Stolen"));
    EXPECT_EQ(registerSavedContent(m_registry, folder)->getName(), "Renamed");
}

// Content whose folder the user deleted while the game ran is gone: a new game that names it is
// refused instead of started without it.
TEST_F(ContentRegistry, ContentWhoseFolderWasDeletedIsNoLongerFound)
{
    const Uuid id = Uuid::generateRandom();
    const std::string folder = mod("Deleted", id, {});
    m_registry.initialize();
    ContentManager::ItemInfo info;
    ASSERT_TRUE(m_registry.contentInfo({0, id}, info));
    EXPECT_EQ(info.name, "Deleted");
    // The registry is not told of this and no scan follows, so contentInfo has to notice by itself
    // that the folder is gone.
    fs::remove_all(folder);
    EXPECT_FALSE(m_registry.contentInfo({0, id}, info));
}

TEST_F(ContentRegistry, ABlueprintsFilesAreFoundOnceByTheScanAndLookedAtAgainOnALaterLoad)
{
    const std::string withIcon = blueprint("withicon", Uuid::generateRandom());
    writeFile(withIcon + "/icon.png", "png");
    blueprint("noicon", Uuid::generateRandom());
    m_registry.initialize();

    ASSERT_EQ(m_registry.getBlueprints().size(), 2u);
    // The missing icon is logged, yet both blueprints are registered.
    EXPECT_TRUE(m_console.contains("Blueprint: 'noicon' Missing icon file!")) << m_console.dump();
    EXPECT_FALSE(m_console.contains("'withicon' Missing icon file!")) << m_console.dump();

    // A load after the scan finds what is there now.
    const auto found = m_registry.getContentOfPath(withIcon + "/description.json");
    ASSERT_TRUE(found);
    // The item was registered by the scan; loading it again succeeds while its files are in place.
    EXPECT_TRUE(found->load());
    // What the scan found must not be remembered for later loads. If it were, the next load would
    // succeed without the file.
    fs::remove(withIcon + "/blueprint.json");
    EXPECT_FALSE(found->load()) << "the creation file is gone";
}
