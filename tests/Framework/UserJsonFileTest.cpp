/*
 * Checks how per-user JSON files are written and how the character file is read. A write must
 * either replace the whole file or leave the old one untouched, with no temporary file remaining,
 * so the tests compare contents and count folder entries after each outcome. The character
 * functions take their path from a global, which the tests point into a temporary folder and clear
 * at the end.
 */
#include "Framework/DirectoryManagerTestSupport.h"

#include "VorlixCommon/Framework/UserJsonFile.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using testsupport::TempFolder;
using testsupport::writeFile;

namespace {

// Counts files and folders directly inside the folder, not those further down.
int entriesIn(const std::string& folder)
{
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        (void)entry;
        ++entries;
    }
    return entries;
}

TEST(UserJsonFile, WriteReplacesWholeFilesAndReportsFailures)
{
    TempFolder temp;
    const std::string path = temp / "settings.json";
    // The old text is the longer one, so a write that did not cut the file would leave a tail
    // behind.
    writeFile(path, "old contents that are longer than the new ones");
    EXPECT_TRUE(writeStringToFile(path, "new").ok());
    EXPECT_EQ(testsupport::readFile(path), "new");

    EXPECT_EQ(writeStringToFile(temp / "no/such/folder/settings.json", "x").reason(), "the folder does not exist");
    // The missing folders are not created on the way to the failure.
    EXPECT_FALSE(fs::exists(temp / "no"));

    // The target cannot be replaced: the write fails and whatever is there stays.
    fs::create_directories(temp / "blocked.json/inside");
    EXPECT_EQ(writeStringToFile(temp / "blocked.json", "x").reason(), "Is a directory");
    EXPECT_TRUE(fs::is_directory(temp / "blocked.json/inside"));

    // The two are settings.json and the blocked.json folder.
    EXPECT_EQ(entriesIn(temp.path()), 2) << "a temporary file was left behind";
}

// The disk refuses the new contents part-way (a file-size limit below their length fails like a
// full disk after the first bytes): the write is reported failed and the old file stays whole.
TEST(UserJsonFile, AWriteThatFailsHalfWayLeavesTheOldFileWhole)
{
    TempFolder temp;
    g_characterFilePath = temp / "character.json";
    struct Case {
        const char* name;
        std::string path;
        std::function<WriteResult(const std::string&)> write;
    };
    const std::string anyFile = temp / "settings.json";
    const Case cases[] = {
        {"any per-user file", anyFile, [&](const std::string& text) { return writeStringToFile(anyFile, text); }},
        {"character file", g_characterFilePath, saveCharacterJson},
    };
    const std::string old = "{\"version\":1,\"hair\":3}\n";
    // More than 8000 bytes, so the limit of 4096 is reached in the middle of the write.
    const std::string longer = "{\"version\":1,\"description\":\"" + std::string(8000, 'n') + "\"}\n";
    for (const Case& c : cases) {
        writeFile(c.path, old);
        bool limited = false;
        // Starts as a success, so the failure checked below can only come from the write itself.
        WriteResult written = WriteResult::success();
        {
            // The limit holds only inside this block, and it must be lifted before the later write
            // that has to succeed.
            testsupport::FileSizeLimit limit(4096);
            limited = limit.isActive();
            written = c.write(longer);
        }
        ASSERT_TRUE(limited) << "cannot limit the file size here";
        EXPECT_FALSE(written) << c.name;
        EXPECT_EQ(written.reason(), "File too large") << c.name;
        EXPECT_EQ(testsupport::readFile(c.path), old) << c.name;
        EXPECT_EQ(entriesIn(temp.path()), 1) << c.name << ": a temporary file was left behind";

        // The same write without the limit goes through: the limit was what refused it.
        EXPECT_TRUE(c.write(longer).ok()) << c.name;
        EXPECT_EQ(testsupport::readFile(c.path), longer) << c.name;
        // The next case expects exactly one entry in the folder, so this file has to go.
        fs::remove(c.path);
    }
    g_characterFilePath.clear();
}

TEST(CharacterJson, LoadsOnlyVersionOneObjectsInCompactForm)
{
    TempFolder temp;
    g_characterFilePath = temp / "character.json";
    const std::string untouched = "default description";
    // An empty file, a wrong version, none at all, a version given as text, an array instead of an
    // object, and an object that is never closed.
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
        // A refused file leaves the caller's text alone, so a default set beforehand survives.
        EXPECT_EQ(text, untouched) << contents;
    }
    fs::remove(g_characterFilePath);
    std::string text = untouched;
    EXPECT_FALSE(loadCharacterJson(text));

    writeFile(g_characterFilePath,
              "\xEF\xBB\xBF// the player's look\n{\n  \"version\" : 1, /* body */ \"body\" : \"char_male\"\n}\n");
    ASSERT_TRUE(loadCharacterJson(text));
    // The byte order mark, comments and spacing are gone, the keys come out in alphabetical order
    // and a line end is added.
    EXPECT_EQ(text, "{\"body\":\"char_male\",\"version\":1}\n");

    EXPECT_TRUE(saveCharacterJson("{\"version\":1}").ok());
    // Saving writes the text exactly as given, without compacting it or adding a line end.
    EXPECT_EQ(testsupport::readFile(g_characterFilePath), "{\"version\":1}");
    g_characterFilePath.clear();
}

}  // namespace
