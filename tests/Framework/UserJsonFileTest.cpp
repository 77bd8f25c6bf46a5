#include "Framework/DirectoryManagerTestSupport.h"

#include "VorlixCommon/Framework/UserJsonFile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using testsupport::TempFolder;
using testsupport::writeFile;

namespace {

TEST(UserJsonFile, WriteReplacesWholeFilesAndReportsFailures)
{
    TempFolder temp;
    const std::string path = temp / "settings.json";
    writeFile(path, "old contents that are longer than the new ones");
    EXPECT_TRUE(writeStringToFile(path, "new"));
    EXPECT_EQ(testsupport::readFile(path), "new");

    EXPECT_FALSE(writeStringToFile(temp / "no/such/folder/settings.json", "x"));
    EXPECT_FALSE(fs::exists(temp / "no"));

    // The target cannot be replaced: the write fails and whatever is there stays.
    fs::create_directories(temp / "blocked.json/inside");
    EXPECT_FALSE(writeStringToFile(temp / "blocked.json", "x"));
    EXPECT_TRUE(fs::is_directory(temp / "blocked.json/inside"));

    int entries = 0;
    for (const auto& entry : fs::directory_iterator(temp.path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 2) << "a temporary file was left behind";
}

TEST(CharacterJson, LoadsOnlyVersionOneObjectsInCompactForm)
{
    TempFolder temp;
    g_characterFilePath = temp / "character.json";
    const std::string untouched = "default description";
    const std::string refused[] = {
        "",
        "{\"version\": 2, \"hair\": 1}",
        "{\"hair\": 1}",
        "{\"version\": \"1\"}",
        "[1, 2]",
        "{\"version\": 1",
    };
    for (const std::string& contents : refused) {
        writeFile(g_characterFilePath, contents);
        std::string text = untouched;
        EXPECT_FALSE(loadCharacterJson(text)) << contents;
        EXPECT_EQ(text, untouched) << contents;
    }
    fs::remove(g_characterFilePath);
    std::string text = untouched;
    EXPECT_FALSE(loadCharacterJson(text));

    writeFile(g_characterFilePath,
              "\xEF\xBB\xBF// the player's look\n{\n  \"version\" : 1, /* body */ \"body\" : \"char_male\"\n}\n");
    ASSERT_TRUE(loadCharacterJson(text));
    EXPECT_EQ(text, "{\"body\":\"char_male\",\"version\":1}\n");

    EXPECT_TRUE(saveCharacterJson("{\"version\":1}"));
    EXPECT_EQ(testsupport::readFile(g_characterFilePath), "{\"version\":1}");
    g_characterFilePath.clear();
}

}  // namespace
