// A save's set of files (the tile, its icon, its description) changes whole or not at all: a
// failure while the new files are put in place, at any one of them, leaves every file of the set
// as it was before the save, and says which file and why.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "TileEditorCommon/StagedFiles.h"
#include "support/FailingFolder.h"
#include "support/FailingFolderSync.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using tilebuilder::StagedFiles;

std::string bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every entry of the folder, name to contents ("<folder>" for a folder).
std::map<std::string, std::string> contents(const fs::path& folder)
{
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        found[entry.path().filename().string()] = entry.is_directory() ? "<folder>" : bytes(entry.path());
    return found;
}

TEST(StagedFilesTest, ACommitThatFailsAtAnyOneFileLeavesEveryFileOfTheSetAsItWas)
{
    const char* const names[] = {"Ridge.tile", "icon.png", "description.json"};
    enum class Way { FolderForTemporary, FileMountedReadOnly };
    const struct {
        Way way;
        const char* reason;
        // The set's first file is new: the save makes it, and a later failure takes it away.
        bool firstIsNew;
    } ways[] = {
        {Way::FolderForTemporary, "Not a directory", false},
        {Way::FolderForTemporary, "Not a directory", true},
        {Way::FileMountedReadOnly, "Device or resource busy", false},
    };
    for (const auto& way : ways) {
        for (std::size_t failing = 0; failing < std::size(names); ++failing) {
            SCOPED_TRACE(std::string(names[failing]) +
                         (way.way == Way::FolderForTemporary ? " (a folder where its new file was)" : " (mounted read-only)") +
                         (way.firstIsNew ? ", the first file new" : ""));
            // A folder renamed to a name nobody holds yet goes through: nothing fails there.
            if (way.firstIsNew && failing == 0) continue;
            testsupport::TempFolder temp;
            const fs::path folder = temp.path();
            for (std::size_t i = 0; i < std::size(names); ++i)
                if (!(way.firstIsNew && i == 0)) std::ofstream(folder / names[i]) << "old " << names[i];
            const std::map<std::string, std::string> before = contents(folder);

            StagedFiles staged;
            for (const char* name : names) {
                const std::string text = std::string("new ") + name;
                ASSERT_TRUE(staged.write((folder / name).string(), text.data(), text.size()));
            }
            const fs::path target = folder / names[failing];
            std::unique_ptr<testsupport::FailingMount> mount;
            if (way.way == Way::FolderForTemporary) {
                const std::string temporary = target.string() + ".saving";
                fs::remove(temporary);
                fs::create_directories(fs::path(temporary) / "inside");
            } else {
                if (!fs::exists(target)) continue;
                mount = std::make_unique<testsupport::FailingMount>(target.string(), testsupport::FailingMount::Kind::ReadOnly);
                if (!mount->ready()) {
                    std::cout << "[ SKIPPED  ] the read-only mount: " << mount->error() << "\n";
                    continue;
                }
            }
            testsupport::RecordingConsole console;
            EXPECT_FALSE(staged.commit());
            EXPECT_EQ(staged.failedStep(), StagedFiles::Step::PutInPlace);
            EXPECT_EQ(staged.failedPath(), target.string());
            EXPECT_EQ(staged.reason(), way.reason);
            mount.reset();

            std::map<std::string, std::string> after = contents(folder);
            if (way.way == Way::FolderForTemporary) after.erase(target.filename().string() + ".saving");
            EXPECT_EQ(after, before) << console.dump();
        }
    }
}

// A set whose renames all go through replaces every file and leaves no second name behind.
TEST(StagedFilesTest, ACommitThatLandsReplacesEveryFileAndKeepsNothingAside)
{
    testsupport::TempFolder temp;
    const fs::path folder = temp.path();
    std::ofstream(folder / "a.tile") << "old";
    StagedFiles staged;
    for (const char* name : {"a.tile", "b.png"}) ASSERT_TRUE(staged.write((folder / name).string(), "new", 3));
    ASSERT_TRUE(staged.commit());
    EXPECT_EQ(contents(folder), (std::map<std::string, std::string>{{"a.tile", "new"}, {"b.png", "new"}}));
}

// The renames last a power cut only once their folders are synced: each folder renamed into is
// synced once, and a sync that fails fails the commit, with the new files left in place.
TEST(StagedFilesTest, EachFolderRenamedIntoIsSyncedOnceAndAFailedSyncFailsTheCommit)
{
    testsupport::TempFolder temp;
    const fs::path folder = temp.path();
    fs::create_directories(folder / "icons");
    std::ofstream(folder / "a.tile") << "old";
    StagedFiles staged;
    for (const fs::path& file : {folder / "a.tile", folder / "icons/a.png", folder / "description.json"})
        ASSERT_TRUE(staged.write(file.string(), "new", 3));
    testsupport::RecordingConsole console;
    testsupport::FailingFolderSync failingSync;
    EXPECT_FALSE(staged.commit());
    EXPECT_EQ(failingSync.failedSyncs(), 2) << "the two folders, once each";
    EXPECT_EQ(staged.failedStep(), StagedFiles::Step::Sync);
    EXPECT_EQ(staged.failedPath(), (folder / "a.tile").string());
    EXPECT_EQ(staged.reason(), "the disk reported an error when asked to keep it (Input/output error), so it may not last a power cut");
    EXPECT_EQ(contents(folder), (std::map<std::string, std::string>{
                                    {"a.tile", "new"}, {"description.json", "new"}, {"icons", "<folder>"}}))
        << "the new files stay in place, and no old one is kept aside";
    EXPECT_EQ(bytes(folder / "icons/a.png"), "new");
}

}  // namespace
