/*
 * Checks the file name helpers: stripping folder and extension, judging content names, listing by
 * extension and removing a tree. The first two work on strings alone, while the others act on real
 * files in a TempFolder made for each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Framework/DirectoryManagerTestSupport.h"
#include "VorlixCommon/Framework/FileNameUtils.h"

namespace {

using testsupport::TempFolder;
using testsupport::writeFile;

TEST(FileNameUtils, FileNameWithoutExtension)
{
    struct Case {
        const char* path;
        const char* name;
    };
    // Both slash kinds separate folders, and only the last extension goes, so c.tar.gz gives
    // c.tar. The dot in dir.old belongs to a folder and cuts nothing.
    for (const Case& c : {Case{"$GAME_DATA/Terrain/Tiles/hills_01.tile", "hills_01"}, Case{"a\\b\\c.tar.gz", "c.tar"},
                          Case{"plain", "plain"}, Case{"folder/", ""}, Case{"dir.old/file", "file"}, Case{"", ""}})
        EXPECT_EQ(getFileNameWithoutExtension(c.path), c.name) << c.path;
}

TEST(FileNameUtils, ContentFileNames)
{
    struct Case {
        const char* name;
        bool valid;
    };
    for (const Case& c : {Case{"Hills", true}, Case{"my world 2", true}, Case{"?", true}, Case{"*", true},
                          Case{"", false}, Case{".", false}, Case{"..", false}, Case{"a/b", false},
                          Case{"a\\b", false}, Case{"../x", false}, Case{" lead", false}, Case{"trail ", false},
                          Case{"trail.", false}, Case{"a:b", false}, Case{"a<b", false}, Case{"a|b", false},
                          Case{"a\"b", false}, Case{"tab\there", false}})
        EXPECT_EQ(isValidContentFileName(c.name), c.valid) << '"' << c.name << '"';
}

TEST(FileNameUtils, ListingTakesRegularFilesEndingInTheExtension)
{
    TempFolder folder;
    writeFile(folder / "Hills.json", "{}");
    writeFile(folder / "x.json.bak", "{}");
    writeFile(folder / "notes.txt", "");
    std::filesystem::create_directories(folder / "data.json");
    // The link's name matches and its target is a regular file, so a type check that follows links
    // would list it wrongly.
    std::filesystem::create_symlink(folder / "notes.txt", folder / "link.json");
    std::vector<std::string> files = listFilesWithExtension(folder.path(), ".json");
    EXPECT_EQ(files, std::vector<std::string>{folder / "Hills.json"});
    EXPECT_TRUE(listFilesWithExtension(folder / "missing", ".json").empty());
}

TEST(FileNameUtils, RemoveFolderTreeRemovesOnlyWhatIsNamed)
{
    TempFolder folder;
    writeFile(folder / "a/one.json", "1");
    writeFile(folder / "a/sub/two.json", "2");
    writeFile(folder / "keep.json", "k");
    // The result is false for a removed file, a removed tree and a path that never existed, so the
    // test looks at the file system to see what went.
    EXPECT_FALSE(removeFolderTree(folder / "keep.json"));
    EXPECT_FALSE(std::filesystem::exists(folder / "keep.json"));
    EXPECT_TRUE(std::filesystem::exists(folder / "a/one.json"));
    EXPECT_FALSE(removeFolderTree(folder / "a"));
    EXPECT_FALSE(std::filesystem::exists(folder / "a"));
    EXPECT_FALSE(removeFolderTree(folder / "never-there"));
}

}  // namespace
