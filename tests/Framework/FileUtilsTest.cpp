/*
 * Checks file reading and its cache, folder checksums, path lookups, Base64 and a matrix helper
 * against real files in a temp folder. The functions under test are handed neither the directory
 * manager nor the cache; a test creates those objects first and the calls then take effect through
 * them. Path variables such as $GAME_DATA therefore resolve only after a manager has registered
 * them.
 */
#include "Framework/DirectoryManagerTestSupport.h"

#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/AllocationCounters.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace fs = std::filesystem;
using testsupport::TempFolder;
using testsupport::writeFile;

namespace {

// Members are built in the order declared, so the temp folder and console exist before the manager
// and outlive it. The constructor body then registers $GAME_DATA, which the tests use in their
// paths.
class FileUtilsTest : public ::testing::Test {
protected:
    FileUtilsTest() { m_manager.addPathVariable("$GAME_DATA", m_temp / "Data"); }

    TempFolder m_temp;
    testsupport::RecordingConsole m_console;
    DirectoryManager m_manager;
};

TEST_F(FileUtilsTest, ReadsWholeFilesZeroTerminated)
{
    // The explicit length of 5 keeps the bytes after the embedded zero; without it the string
    // would end at "ab".
    writeFile(m_temp / "Data/text.txt", std::string("ab\0cd", 5));
    writeFile(m_temp / "Data/empty.txt", "");
    fs::create_directories(m_temp / "Data/folder");

    const auto text = readFileToMemory("$GAME_DATA/text.txt");
    ASSERT_NE(text->data, nullptr);
    EXPECT_EQ(text->size, 5u);
    EXPECT_EQ(std::string(text->data, 5), std::string("ab\0cd", 5));
    // The terminator sits just past the counted bytes, so size stays 5 and data[5] can still be
    // read.
    EXPECT_EQ(text->data[5], '\0');

    const auto empty = readFileToMemory(m_temp / "Data/empty.txt");
    ASSERT_NE(empty->data, nullptr);
    EXPECT_EQ(empty->size, 0u);
    EXPECT_EQ(empty->data[0], '\0');

    // A missing file, a folder and a path that climbs out of the variable's folder all give a
    // valid holder with null data and size 0. Callers must therefore test data, not the returned
    // pointer; an empty file differs by having non-null data.
    for (const std::string& path : {std::string("$GAME_DATA/missing.txt"), std::string("$GAME_DATA/folder"),
                                    std::string("$GAME_DATA/../escape.txt")}) {
        const auto missing = readFileToMemory(path);
        ASSERT_TRUE(missing) << path;
        EXPECT_EQ(missing->data, nullptr) << path;
        EXPECT_EQ(missing->size, 0u) << path;
    }
}

TEST_F(FileUtilsTest, EachBufferIsOneCountedAllocation)
{
    writeFile(m_temp / "Data/a.txt", "abc");
    // The counters are global and may already be above zero, so the checks compare with these
    // starting values.
    const int made = g_allocationsMade;
    const int live = g_allocationsLive;
    {
        const auto file = readFileToMemory("$GAME_DATA/a.txt");
        EXPECT_EQ(g_allocationsMade, made + 1);
        EXPECT_EQ(g_allocationsLive, live + 1);
        // A failed read leaves the count of allocations made unchanged.
        readFileToMemory("$GAME_DATA/missing.txt");
        EXPECT_EQ(g_allocationsMade, made + 1);
    }
    EXPECT_EQ(g_allocationsLive, live);
}

TEST_F(FileUtilsTest, CacheFlagsStoreReuseAndRelease)
{
    writeFile(m_temp / "Data/a.txt", "first");
    // Two separate files only where the file system tells letter case apart, which this test
    // relies on.
    writeFile(m_temp / "Data/A.txt", "other");

    // Without a cache every flag is ignored.
    EXPECT_NE(readFileToMemory("$GAME_DATA/a.txt", 7), readFileToMemory("$GAME_DATA/a.txt", 7));

    // From here on the cache flags take effect, although no call receives this object.
    FileCache cache;
    // A failed read is not stored, so a file that appears later is not hidden by an empty entry.
    EXPECT_EQ(readFileToMemory("$GAME_DATA/missing.txt", FileReadFlag::Store)->data, nullptr);
    EXPECT_EQ(cache.size(), 0u);

    const auto stored = readFileToMemory("$GAME_DATA/a.txt", FileReadFlag::UseCache | FileReadFlag::Store);
    // The absolute spelling of the same file finds the entry; another letter case does not.
    EXPECT_EQ(readFileToMemory(m_temp / "Data/a.txt", FileReadFlag::UseCache), stored);
    EXPECT_EQ(std::string(readFileToMemory("$GAME_DATA/A.txt", FileReadFlag::UseCache)->data), "other");

    // Storing again leaves the earlier entry in place.
    writeFile(m_temp / "Data/a.txt", "second");
    readFileToMemory("$GAME_DATA/a.txt", FileReadFlag::Store);
    EXPECT_EQ(cache.find("$GAME_DATA/a.txt"), stored);

    // Marking does not drop the entry at once: this call still returns the stored buffer, and the
    // entry goes when releaseMarked runs.
    const auto reused = readFileToMemory("$GAME_DATA/a.txt", FileReadFlag::UseCache | FileReadFlag::MarkForRelease);
    EXPECT_EQ(reused, stored);
    cache.releaseMarked();
    EXPECT_EQ(cache.find("$GAME_DATA/a.txt"), nullptr);
    // The entry is gone, so this reads the disk again and gets "second".
    const auto fresh = readFileToMemory("$GAME_DATA/a.txt", FileReadFlag::UseCache | FileReadFlag::MarkForRelease);
    EXPECT_NE(fresh, stored);
    EXPECT_EQ(std::string(fresh->data), "second");
    EXPECT_EQ(std::string(stored->data), "first");  // holders keep their copy

    readFileToMemory("$GAME_DATA/a.txt", FileReadFlag::Store);
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
}

TEST_F(FileUtilsTest, FolderChecksumIsTheCrcOfFilesInPathOrder)
{
    // This is the standard CRC-32 check value for "123456789". The caller supplies the starting
    // value and the final inversion, which lets one running value pass through several files.
    EXPECT_EQ(crc32Update(0xFFFFFFFFu, "123456789", 9) ^ 0xFFFFFFFFu, 0xCBF43926u);

    const std::string folder = m_temp / "Data/Fonts";
    fs::create_directories(folder);
    std::uint32_t crc = 0xFFFFFFFFu;
    ASSERT_TRUE(computeFolderChecksum("$GAME_DATA/Fonts", crc, 0));
    // An existing folder without files succeeds and leaves the running value untouched.
    EXPECT_EQ(crc, 0xFFFFFFFFu);
    EXPECT_EQ(m_console.count("Found files: 0"), 1);

    // "a/x" < "b" < "b2/y" in byte order; the empty file adds nothing.
    writeFile(folder + "/b", "456");
    writeFile(folder + "/a/x", "123");
    writeFile(folder + "/b2/y", "789");
    writeFile(folder + "/b2/empty", "");
    const auto checksum = [&] {
        std::uint32_t value = 0xFFFFFFFFu;
        EXPECT_TRUE(computeFolderChecksum("$GAME_DATA/Fonts", value, 0));
        return value ^ 0xFFFFFFFFu;
    };
    // The contents join as "123" + "456" + "789", which gives the check value from above. Another
    // order, or mixing in file names, would change it.
    EXPECT_EQ(checksum(), 0xCBF43926u);
    EXPECT_EQ(m_console.count("Found files: 4"), 1);

    // Neither an empty folder nor a link back to the folder itself may alter the sum. Following
    // the link would count files again or never end.
    fs::create_directories(folder + "/zz/empty");
    fs::create_directory_symlink(folder, folder + "/loop");
    EXPECT_EQ(checksum(), 0xCBF43926u);

    // The same bytes now come in the order "456789123", so the sum changes though no file content
    // did.
    fs::rename(folder + "/a", folder + "/c");
    EXPECT_NE(checksum(), 0xCBF43926u);

    std::uint32_t missing = 0xFFFFFFFFu;
    // The false result is what tells a missing folder from an empty one, since both can leave the
    // value as it was.
    EXPECT_FALSE(computeFolderChecksum("$GAME_DATA/NoSuchFolder", missing, 0));
}

TEST(ReadTextFile, KeepsBytesAndDropsALeadingByteOrderMark)
{
    TempFolder temp;
    struct Case {
        std::string bytes;
        std::string text;
    };
    // Only a mark at the very start is dropped; the same three bytes after "x" stay, and so do the
    // line endings.
    const Case cases[] = {
        {"\xEF\xBB\xBF", ""},
        {"\xEF\xBB\xBF{\"a\":1}\r\n", "{\"a\":1}\r\n"},
        {"line1\r\nline2\n\n", "line1\r\nline2\n\n"},
        {"x\xEF\xBB\xBF", "x\xEF\xBB\xBF"},
    };
    for (const Case& c : cases) {
        writeFile(temp / "f.json", c.bytes);
        EXPECT_EQ(readTextFile(temp / "f.json"), c.text);
    }
    // A missing file gives the same empty string as an empty one, so the result cannot tell them
    // apart.
    EXPECT_EQ(readTextFile(temp / "missing.json"), "");
    // A folder is no text file: it reads as empty, as a shape-set list entry naming one must.
    fs::create_directories(temp / "folder.json");
    EXPECT_EQ(readTextFile(temp / "folder.json"), "");
}

TEST(PathExists, FindsFilesFoldersAndPatternsThroughVariables)
{
    testsupport::TempFolder temp;
    testsupport::writeFile(temp / "Data/save1.db", "1");
    testsupport::writeFile(temp / "Data/save2.db", "2");
    DirectoryManager manager;
    manager.addPathVariable("$GAME_DATA", temp / "Data");

    EXPECT_TRUE(pathExists("$GAME_DATA/save1.db"));
    EXPECT_TRUE(pathExists(temp / "Data/"));
    EXPECT_TRUE(pathExists("$GAME_DATA"));
    EXPECT_FALSE(pathExists("$GAME_DATA/missing.db"));
    testsupport::writeFile(temp / "outside.txt", "x");
    EXPECT_FALSE(pathExists("$GAME_DATA/../outside.txt"));  // refused: leaves the variable's folder

    // The 7 is a marker that shows a search without a match leaves the caller's value alone.
    std::uint64_t time = 7;
    EXPECT_FALSE(pathExistsFind("$GAME_DATA/*.txt", time));
    EXPECT_EQ(time, 7u);
    ASSERT_TRUE(pathExistsFind("$GAME_DATA/*.db", time));
    struct stat info {};
    ASSERT_EQ(::stat((temp / "Data/save1.db").c_str(), &info), 0);
    // 100-nanosecond units since 1601: a file written now lies far past the Unix epoch's value.
    const std::uint64_t unixEpoch = 11644473600ull * 10000000ull;
    // The pattern may match either save file, and both were written moments apart, so five seconds
    // of slack on each side covers both.
    EXPECT_GE(time, unixEpoch + static_cast<std::uint64_t>(info.st_mtim.tv_sec - 5) * 10000000ull);
    EXPECT_LE(time, unixEpoch + static_cast<std::uint64_t>(info.st_mtim.tv_sec + 5) * 10000000ull);
}

TEST(PathInsideFolder, LinksAreFollowedBeforeTheComparison)
{
    testsupport::TempFolder temp;
    testsupport::writeFile(temp / "Mod/Scripts/a.lua", "a");
    testsupport::writeFile(temp / "Modder/b.lua", "b");
    testsupport::writeFile(temp / "Outside/c.lua", "c");
    fs::create_directory_symlink(temp / "Outside", temp / "Mod/linkedOut");
    fs::create_symlink(temp / "Outside/c.lua", temp / "Mod/c.lua");
    fs::create_directory_symlink(temp / "Mod/Scripts", temp / "Mod/linkedIn");
    const std::string mod = temp / "Mod";
    const struct {
        std::string path;
        bool inside;
    } cases[] = {
        {temp / "Mod/Scripts/a.lua", true},
        {temp / "Mod/Scripts/not_yet.lua", true},
        {temp / "Mod/linkedIn/a.lua", true},
        {temp / "Mod/Scripts/../../Outside/c.lua", false},
        {temp / "Mod/linkedOut/c.lua", false},
        {temp / "Mod/c.lua", false},
        {temp / "Modder/b.lua", false},  // a sibling whose name starts with the folder's
        {mod, false},
        {mod + "/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isPathInsideFolder(c.path, mod), c.inside) << c.path;
    EXPECT_FALSE(isPathInsideFolder(temp / "Mod/Scripts/a.lua", ""));
}

TEST(Base64, LengthsRoundTripAndPadding)
{
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"", ""},
        {"M", "TQ"},
        {"Ma", "TWE"},
        {"Man", "TWFu"},
        {std::string("\xFF\x00\x7F", 3), "/wB/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base64Encode(c.bytes), c.text);
        EXPECT_EQ(base64Decode(c.text), c.bytes);
    }
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    EXPECT_EQ(base64Decode(base64Encode(all)), all);
    EXPECT_EQ(base64Decode("TQ=="), std::string("M\0\0", 3));  // padding decodes as zero bits
}

TEST(Base64, CharactersOutsideTheAlphabetAreAnError)
{
    for (const std::string& text : {std::string("TW E"), std::string("TW-u"), std::string("TW\xC3\xA9")})
        EXPECT_FALSE(base64Decode(text).has_value()) << text;
}

TEST(Mat4FromValues, ValuesFillColumns)
{
    const glm::mat4 m = makeMat4FromValues(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(m[0][1], 2.0f);
    EXPECT_EQ(m[1][0], 5.0f);
    EXPECT_EQ(m[3][2], 15.0f);
}

}  // namespace
