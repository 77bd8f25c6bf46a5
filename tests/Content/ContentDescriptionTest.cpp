// description.json: what creating, reading, setting and saving do to the file, and which
// documents the registry refuses as invalid.
#include <gtest/gtest.h>

#include "ContentTestSupport.h"
#include "game/Content/UserGeneratedContentManager.h"

using namespace contenttest;

namespace {

// Follows description.json from disk into an item and back to disk. The tests write a file under
// the blueprints folder, read it with readDescription, then look at the getters, at the text
// checkDescription returns, or at the file after a setter. Reading and judging are separate steps:
// a missing or unparsable file fails readDescription, while a member of the wrong type passes it
// and is reported by checkDescription afterwards.
class ContentDescription : public UserFolders {};

}  // namespace

TEST_F(ContentDescription, ANewItemHasTypeVersionAndLocalIdInKeyOrder)
{
    UserGeneratedContentManager registry;
    auto blueprint = registry.createLocalBlueprint();
    const std::string id = blueprint->getContentId().localId.toString();
    // The file is compared as one text, so the member order, the indent of three spaces, the
    // spaces round the colons and the last line break all count.
    EXPECT_EQ(readFile(blueprint->getFolder() + "/description.json"),
              "{\n   \"localId\" : \"" + id + "\",\n   \"type\" : \"Blueprint\",\n   \"version\" : 0\n}\n");
    EXPECT_EQ(blueprint->getDirectoryKey(), "$BLUEPRINT_" + id);
    // The key already leads to the folder here, although the item is not registered yet.
    EXPECT_EQ(m_directories->expandPath("$BLUEPRINT_" + id + "/blueprint.json"), blueprint->getFolder() + "/blueprint.json");
    EXPECT_EQ(blueprint->getContentId().fileId, 0u) << "not published";
    EXPECT_FALSE(registry.hasContent(blueprint)) << "registered only once its files are written";
}

TEST_F(ContentDescription, ReadingSettingAndSavingKeepWhatTheFileHolds)
{
    // The text version, the empty localId, the unknown member, the null list and the leading
    // comment each have a check below that shows what a read and a save make of them.
    const std::string folder = content(g_blueprintsFolder + "/a",
                                       "// made by hand\n{ \"version\": \"1\", \"localId\": \"\", \"fileId\": 5, \"extra\": [1, 2],"
                                       " \"dependencies\": null }");
    UserGeneratedContentBase item(folder);
    ASSERT_TRUE(item.readDescription(folder + "/description.json"));
    EXPECT_EQ(item.getVersion(), 0u) << "a text version reads as 0";
    EXPECT_EQ(item.getContentId(), ContentId{}) << "an empty localId gives the nil id, whatever fileId holds";
    EXPECT_TRUE(item.getDependencies().empty());
    // Setting an empty list over null must leave null in the file, not turn it into [].
    EXPECT_TRUE(item.setDependencies(std::vector<ContentId>{}).ok());
    EXPECT_TRUE(item.setDescriptionString("name", "Crane").ok());
    // No save is called before this read, so the setters themselves must have written the file.
    const std::string saved = readFile(folder + "/description.json");
    // The text "1" is saved as the number 0, the value getVersion gave, though nothing set the
    // version.
    EXPECT_NE(saved.find("\"version\" : 0"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"dependencies\" : null"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"extra\" : [ 1, 2 ]"), std::string::npos) << saved;
    EXPECT_NE(saved.find("// made by hand"), std::string::npos) << saved;

    const Uuid dependency = Uuid::generateRandom();
    // Both entries share one local id, so the file id alone keeps them apart. They go in as 9, 3
    // and come back as 3, 9.
    EXPECT_TRUE(item.setDependencies(std::set<ContentId, ContentIdLess>{{9, dependency}, {3, dependency}}).ok());
    EXPECT_EQ(item.getDependencies(), (std::vector<ContentId>{{3, dependency}, {9, dependency}}));

    UserGeneratedContentBase missing(g_blueprintsFolder + "/none");
    EXPECT_FALSE(missing.readDescription(g_blueprintsFolder + "/none/description.json"));
    EXPECT_EQ(m_console.errorCount(), 0) << "a missing file is no error";
    writeFile(g_blueprintsFolder + "/bad/description.json", "{ nope");
    UserGeneratedContentBase bad(g_blueprintsFolder + "/bad");
    EXPECT_FALSE(bad.readDescription(g_blueprintsFolder + "/bad/description.json"));
    EXPECT_TRUE(m_console.contains("Failed to parse UGC description file: " + g_blueprintsFolder + "/bad/description.json"));
}

TEST_F(ContentDescription, WrongTypesAndBadUuidsMakeTheDescriptionInvalid)
{
    const std::string uuid = Uuid::generateRandom().toString();
    // Every row is well-formed JSON, even "[1]", so the verdict has to come from checkDescription
    // and not from the parser.
    const struct {
        const char* description;
        std::string json;
        bool valid;
    } cases[] = {
        {"every member right", R"({"type":"Blueprint","version":0,"fileId":7,"name":"n","description":"d","localId":")" + uuid +
                                   R"(","dependencies":[{"fileId":1,"localId":")" + uuid + R"("}]})", true},
        {"nothing but an object", "{}", true},
        {"a number for the name", R"({"name":5})", false},
        {"a negative file id", R"({"fileId":-1})", false},
        {"a text file id", R"({"fileId":"7"})", false},
        {"an array version", R"({"version":[1]})", false},
        {"a local id that is no uuid", R"({"localId":"not-a-uuid"})", false},
        {"a number local id", R"({"localId":12})", false},
        {"dependencies that are no list", R"({"dependencies":{}})", false},
        {"a dependency without local id", R"({"dependencies":[{"fileId":1}]})", false},
        {"a dependency with a bad uuid", R"({"dependencies":[{"fileId":1,"localId":"x"}]})", false},
        {"an array document", "[1]", false},
    };
    for (const auto& c : cases) {
        writeFile(g_blueprintsFolder + "/c/description.json", c.json);
        UserGeneratedContentBase item(g_blueprintsFolder + "/c");
        ASSERT_TRUE(item.readDescription(g_blueprintsFolder + "/c/description.json")) << c.description;
        // checkDescription answers with the problem as text, and an empty text means valid.
        EXPECT_EQ(item.checkDescription().empty(), c.valid) << c.description << ": " << item.checkDescription();
        // The getters run for valid rows alone: what passes the check must be readable without an
        // exception.
        if (c.valid) {
            EXPECT_NO_THROW(item.getContentId()) << c.description;
            EXPECT_NO_THROW(item.getDependencies()) << c.description;
        }
    }
}
