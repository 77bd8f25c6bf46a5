// Item descriptions: the current language over English per item, session mods over both, and the
// fallbacks; bad member names and mods without a language folder are skipped.
#include <gtest/gtest.h>

#include "ContentTestSupport.h"
#include "game/Content/UserGeneratedContentManager.h"
#include "game/Session/Managers/InventoryItemDescriptions.h"

using namespace contenttest;

namespace {

// Writes small English, German and mod description files into the test's folders, loads them
// through InventoryItemDescriptions and checks which entry wins for each item. The first test
// loads its mods through the registry before load(), because their texts are expected in the
// result. The second calls loadFile directly on missing, empty and malformed files, then with a
// language name that contains a path. Results are read through the getters and through a snapshot
// that has to outlive clear().
class ItemDescriptions : public UserFolders {
protected:
    // Builds one JSON member whose description is the title plus " text", so a single argument
    // fixes both expected strings. The keywords go in as ready JSON text with their quotes: "Pipe"
    // with "metal" gives "title":"Pipe","description":"Pipe text","keywords":["metal"]. Empty
    // keywords leave the member out altogether.
    std::string entry(const Uuid& id, const std::string& title, const std::string& keywords = "")
    {
        return "\"" + id.toString() + R"(": {"title":")" + title + R"(","description":")" + title + " text\"" +
               (keywords.empty() ? "" : R"(,"keywords":[)" + keywords + "]") + "}";
    }
    // Takes the members already joined by commas and adds only the outer braces, so one call holds
    // the whole file for a language.
    void languageFile(const std::string& language, const std::string& members)
    {
        writeFile(g_gameDataFolder + "/Gui/Language/" + language + "/InventoryItemDescriptions.json", "{" + members + "}");
    }
    UserGeneratedContentManager m_registry;
};

}  // namespace

TEST_F(ItemDescriptions, LanguageOverridesEnglishAndModsOverrideBothPerItem)
{
    const Uuid onlyEnglish = Uuid::generateRandom();
    const Uuid both = Uuid::generateRandom();
    const Uuid modded = Uuid::generateRandom();
    const Uuid modOwn = Uuid::generateRandom();
    languageFile("English", entry(onlyEnglish, "Plank", R"("wood")") + "," + entry(both, "Pipe", R"("metal")") + "," +
                                entry(modded, "Cube"));
    // Repeats only one English item, without keywords, next to a key that is no uuid. The bad key
    // must cost only itself, not the rest of the file.
    languageFile("German", entry(both, "Rohr") + ",\"not-a-uuid\": {\"title\":\"x\"}");
    const Uuid modId = Uuid::generateRandom();
    const std::string mod = content(g_modsFolder + "/rails", R"({"type":"Blocks and Parts","name":"Rails","localId":")" +
                                                                 modId.toString() + "\"}");
    writeFile(mod + "/Gui/Language/German/inventoryDescriptions.json",
              "{" + entry(modded, "Schiene", R"("rail","track")") + "," + entry(modOwn, "Weiche") + "}");
    // This mod has no Gui/Language folder. Its local id is not kept, so the test reads it back
    // from the registry by folder once initialize() has run.
    const std::string bare = content(g_modsFolder + "/bare", R"({"type":"Blocks and Parts","name":"Bare","localId":")" +
                                                                  Uuid::generateRandom().toString() + "\"}");
    m_registry.initialize();
    ASSERT_EQ(m_registry.loadContent({{0, modId}, contentIdOf(*m_registry.getContentOfPath(bare))}), 0);

    InventoryItemDescriptions descriptions("German");
    descriptions.load();
    EXPECT_EQ(g_vorlixInventoryItemDescriptions, &descriptions);
    const auto table = descriptions.snapshot();
    EXPECT_EQ(descriptions.getTitle(onlyEnglish), "Plank");
    EXPECT_EQ(table->at(onlyEnglish).keywords, std::vector<std::string>{"wood"});
    EXPECT_EQ(descriptions.getTitle(both), "Rohr");
    EXPECT_TRUE(table->at(both).keywords.empty()) << "the language's entry replaces the English one whole";
    EXPECT_EQ(descriptions.getTitle(modded), "Schiene");
    // The mod's name comes first, then the entry's own keywords; an entry without keywords, like
    // modOwn, still gets the name.
    EXPECT_EQ(table->at(modded).keywords, (std::vector<std::string>{"Rails", "rail", "track"}));
    EXPECT_EQ(table->at(modOwn).keywords, std::vector<std::string>{"Rails"});
    EXPECT_EQ(descriptions.getDescription(modOwn), "Weiche text");

    const Uuid unknown = Uuid::generateRandom();
    EXPECT_EQ(descriptions.getTitle(unknown), "#{TOOL_TIP_IE_BLOCK_NOT_FOUND}");
    EXPECT_EQ(descriptions.getDescription(unknown), unknown.toString() + " has no description yet.");
    EXPECT_TRUE(m_console.contains("Invalid UUID: 'not-a-uuid'")) << m_console.dump();
    // Counts over the whole load, so a single failed lookup for the bare mod would show here.
    EXPECT_EQ(m_console.count("Could not find"), 0) << "a mod without a language folder is not looked in";

    descriptions.clear();
    EXPECT_EQ(descriptions.getTitle(both), "#{TOOL_TIP_IE_BLOCK_NOT_FOUND}");
    EXPECT_EQ(table->at(both).title, "Rohr") << "a reader's snapshot stays as it was";
}

TEST_F(ItemDescriptions, MissingEmptyAndBrokenFilesAreReportedAndSkipped)
{
    writeFile(m_root / "empty.json", "");
    writeFile(m_root / "broken.json", "{ \"a\": ");
    InventoryItemDescriptions descriptions("../evil");
    descriptions.loadFile(m_root / "empty.json", "");
    descriptions.loadFile(m_root / "broken.json", "");
    descriptions.loadFile(m_root / "#{LANGUAGE}/x.json", "");
    // An empty file gets the same report as a missing one; only text that does not parse gets the
    // other message.
    EXPECT_TRUE(m_console.contains("Could not find '" + (m_root / "empty.json") + "'"));
    EXPECT_TRUE(m_console.contains("Failed to parse '" + (m_root / "broken.json") + "'"));
    EXPECT_TRUE(m_console.contains("Could not find '" + (m_root / "#{LANGUAGE}/x.json") + "'"));
    EXPECT_TRUE(descriptions.snapshot()->empty());

    // A language that would leave the language folder reads English.
    const Uuid item = Uuid::generateRandom();
    // Both files exist, so the title tells which was read. Putting "../evil" in place of the
    // language would turn lang/../evil/x.json into evil/x.json and give "evil".
    writeFile(m_root / "lang/English/x.json", "{" + entry(item, "safe") + "}");
    writeFile(m_root / "evil/x.json", "{" + entry(item, "evil") + "}");
    descriptions.loadFile(m_root / "lang/#{LANGUAGE}/x.json", "");
    EXPECT_EQ(descriptions.getTitle(item), "safe");
}
