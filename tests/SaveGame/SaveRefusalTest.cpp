// Saves the game refuses: a newer one, a damaged one, one whose upgrade fails, and names that are
// no regular file. A refused save is never written, not a byte; an accepted one is compacted.
#include "SaveGame/OldSaveGenerator.h"
#include "SaveGame/SaveTestSupport.h"
#include "support/TestSupport.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/SaveGame/Database.h"
#include "VorlixCommon/SaveGame/DatabaseManager.h"

#include <gtest/gtest.h>

namespace {

using savetest::readBytes;

// FNV-1a over the file's bytes; 0 for a file that is not there.
std::uint64_t checksum(const std::string& path)
{
    // An existing but empty file gives 0 as well, so a caller that demands a nonzero sum rules out
    // both cases.
    const auto bytes = readBytes(path);
    if (bytes.empty()) return 0;
    std::uint64_t hash = 14695981039346656037ull;
    // The XOR comes before the multiplication, which is the order that makes this the 1a variant.
    // The unsigned product wraps modulo 2^64, as the hash intends.
    for (std::uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

// A save with three child shapes of body 7 and the free pages of three large containers that
// were deleted again, so that compacting it changes its bytes.
void makeSave(const std::string& path, std::int32_t version)
{
    oldsave::makeFile(path, version, 5, 1, [](Database& db) {
        const std::vector<std::uint8_t> large(3000, 7);
        // Containers are written first and deleted afterwards, because SQLite keeps the pages of
        // deleted rows in the file until it is compacted.
        for (std::int32_t id = 1; id <= 3; ++id) db.saveContainer(id, large.data(), large.size());
        for (std::int32_t id = 1; id <= 3; ++id) db.deleteContainer(id);
        // These seven bytes have the layout that oldsave::row writes before its fields: type 1,
        // type id 0, the constant 1 and four id bytes. The same record goes into three rows, so
        // the rows differ only in the id passed beside it.
        const std::uint8_t shape[] = {1, 0, 1, 0, 0, 0, 1};
        for (std::int32_t id = 1; id <= 3; ++id) db.saveChildShape(id, 7, shape, sizeof(shape));
    });
}

// The index's declaration no longer matches the entries it holds: what a torn write or a bad
// copy leaves, and what plain reads never notice.
void redeclareShapeIndex(const std::string& path, const std::string& declaration)
{
    // Updating sqlite_master changes the text of the declaration but does not rebuild the index,
    // so the old entries stay under the new description. The declaration is pasted between single
    // quotes and must not contain one itself.
    savetest::rawExecute(path, "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql='" + declaration +
                                   "' WHERE name='ChildShape_bodyId_idx'; PRAGMA writable_schema=OFF;");
}

// A version-10 file whose child shape names a legacy shape id that no shape set knows.
void makeUnupgradableSave(const std::string& path)
{
    // Version 10 lies below both limits in makeFile, so this file has no GenericDataUuid table and
    // gains the old Player table.
    oldsave::makeFile(path, 10, 5, 1, [](Database& db) {
        // The pages freed here let the checksum reveal a compaction that ran before the upgrade
        // failed.
        const std::vector<std::uint8_t> large(3000, 7);
        db.saveContainer(1, large.data(), large.size());
        db.deleteContainer(1);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const auto body = oldsave::row(0, 1, 1, [&](BitStream& s) {
            s.write(1u);
            s.writeCompound(identity, 16);
            s.write(0u);
        });
        db.saveRigidBody(1, 0, Area{}, body.data(), body.size());
        // The literal types are part of the record layout: 1u is passed as an unsigned int and
        // 0x65 as a single byte, so changing a suffix or cast would shift the fields after it. The
        // third value, 31337, is the id that the expected error message repeats.
        const auto shape = oldsave::row(1, 0, 7, [](BitStream& s) {
            s.write(1u);
            s.write(1u);
            s.write(31337u);
            s.write(0u);
            s.write(1u);
            for (int i = 0; i < 3; ++i) s.write(0u);
            s.write(7u);
            s.write(std::uint8_t(0x65));
        });
        // The row is filed under body 1, the body saved just above, so the shape is no orphan.
        db.saveChildShape(7, 1, shape.data(), shape.size());
    });
}

// Members are destroyed in reverse order, so the manager goes first while the id provider and the
// console still exist. The provider is not handed to the manager, yet opening a save sets its
// counters, so it must be alive before openSaveFile is called.
struct Session {
    Session() { manager.createDatabase(); }
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    UniqueIdProvider ids;
    DatabaseManager manager;
};

// Each case builds a file, tries to open it and then to rewrite its description, and compares the
// checksum after both attempts. The reason is matched as a part of the exception text.
TEST(SaveRefusal, ARefusedSaveKeepsEveryByte)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"newer version", [](const std::string& path) { makeSave(path, 23); }, "newer than 22"},
        {"index over another column",
         [](const std::string& path) {
             // The index entries hold the bodyId 7 for all three rows, while the new declaration
             // promises the ids 1, 2 and 3. The integrity check looks for those keys and does not
             // find them.
             makeSave(path, 22);
             redeclareShapeIndex(path, "CREATE INDEX ChildShape_bodyId_idx ON ChildShape(id)");
         },
         "missing from index ChildShape_bodyId_idx"},
        {"index holding rows it must not",
         [](const std::string& path) {
             // Under this condition only the row with id 3 belongs in the index, but it still
             // holds three entries. The check therefore complains about the count and not about a
             // missing row.
             makeSave(path, 22);
             redeclareShapeIndex(path, "CREATE INDEX ChildShape_bodyId_idx ON ChildShape(bodyId) WHERE id > 2");
         },
         "wrong # of entries in index ChildShape_bodyId_idx"},
        {"damaged older version",
         [](const std::string& path) {
             // Version 20 would normally be upgraded, so this case also proves that the damage is
             // found before the upgrade writes anything.
             makeSave(path, 20);
             redeclareShapeIndex(path, "CREATE INDEX ChildShape_bodyId_idx ON ChildShape(id)");
         },
         "missing from index ChildShape_bodyId_idx"},
        {"upgrade fails", makeUnupgradableSave, "Missing UUID for Shape ID 31337"},
    };
    for (const Case& c : cases) {
        savetest::TempFolder temp;
        const std::string path = temp / "World.db";
        c.make(path);
        const std::uint64_t before = checksum(path);
        // A sum of 0 would mean that no file was made, and the comparisons below would then pass
        // without testing anything.
        ASSERT_NE(before, 0u) << c.name;
        {
            // The scope ends the session before the checksum is taken, so whatever closing the
            // database does to the file is covered too.
            Session session;
            try {
                session.manager.openSaveFile(path);
                // This records a failure without leaving the test, so the byte comparison and the
                // remaining cases still run.
                ADD_FAILURE() << c.name << ": opened";
            } catch (const std::exception& error) {
                EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << c.name << ": " << error.what();
            }
        }
        EXPECT_EQ(checksum(path), before) << c.name;

        // Rewriting its description from the menus refuses it alike.
        {
            testsupport::RecordingConsole console{testsupport::AssertMode::Record};
            DatabaseManager menu;
            SaveGameInfo info;
            // The file was made with mode 1, so a description that did get written would change
            // the bytes.
            info.m_iGameMode = 2;
            EXPECT_FALSE(menu.saveGameInfo(path, info)) << c.name;
        }
        EXPECT_EQ(checksum(path), before) << c.name;
        // SQLite creates this journal beside the file when it writes, so a leftover would betray a
        // write that had begun.
        EXPECT_FALSE(std::filesystem::exists(path + "-journal")) << c.name;
        EXPECT_FALSE(std::filesystem::exists(temp / "Backup")) << c.name;
    }
}

TEST(SaveRefusal, ADamagedSaveIsNamedAsSuchToThePlayer)
{
    savetest::TempFolder temp;
    const std::string path = temp / "World.db";
    makeSave(path, 22);
    redeclareShapeIndex(path, "CREATE INDEX ChildShape_bodyId_idx ON ChildShape(id)");
    Session session;
    try {
        session.manager.openSaveFile(path);
        // FAIL returns from the test, and the closed state below is checked only after the
        // expected exception.
        FAIL() << "opened";
    } catch (const OpenSaveFailedException& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("Failed to open save file: '" + path + "'"), std::string::npos) << text;
        EXPECT_NE(text.find("damaged"), std::string::npos) << text;
    }
    // The manager keeps its Database object after the failure, but that object must no longer hold
    // the file open.
    EXPECT_FALSE(session.manager.getDatabase()->isOpen());
}

TEST(SaveRefusal, AnAcceptedSaveIsCompacted)
{
    savetest::TempFolder temp;
    const std::string path = temp / "World.db";
    makeSave(path, 22);
    const std::size_t before = readBytes(path).size();
    {
        Session session;
        // False means that an existing file was opened; a newly created one gives true.
        EXPECT_FALSE(session.manager.openSaveFile(path));
        EXPECT_EQ(session.manager.getDatabase()->queryInt("SELECT COUNT(*) FROM ChildShape"), 3);
        // The highest shape id in the file is 3, so opening must move the counter on to 4, or new
        // shapes would reuse saved ids.
        EXPECT_EQ(session.ids.peekNextId(UniqueIdKind::ChildShape), 4);
    }
    // The size is read after the session has closed the file. It shrinks by the pages of the three
    // deleted containers.
    EXPECT_LT(readBytes(path).size(), before);
}

TEST(SaveRefusal, OpeningOnlyReadsUntilTheFileIsAccepted)
{
    savetest::TempFolder temp;
    const std::string path = temp / "World.db";
    makeSave(path, 20);
    // makeFile drops this table for versions below 21. Checking that it is absent ensures that the
    // count of 1 further down comes from finishOpen.
    ASSERT_TRUE(savetest::rawQuery(path, "SELECT name FROM sqlite_master WHERE name='GenericDataUuid'").empty());
    const std::size_t size = readBytes(path).size();
    const std::uint64_t before = checksum(path);
    Database database;
    std::int32_t version = 0;
    ASSERT_EQ(database.open(path, version), Database::OpenedExisting);
    EXPECT_EQ(version, 20);
    // The database is still open here: open has reported the version but must not have upgraded or
    // compacted anything yet.
    EXPECT_EQ(checksum(path), before);
    // Accepted: the version-20 file gains its uuid blob table and is compacted.
    database.finishOpen(version);
    EXPECT_EQ(database.queryInt("SELECT COUNT(*) FROM sqlite_master WHERE name='GenericDataUuid'"), 1);
    database.close();
    // The file ends up smaller although it gained a table, because the freed container pages
    // outweigh it.
    EXPECT_LT(readBytes(path).size(), size);
}

// Nothing but a regular file is opened: SQLite would block for good reading a pipe, whether the
// pipe stands in the place of the save or of its journal.
TEST(SaveRefusal, OnlyRegularFilesAreOpened)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {"the save is a pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"its journal is a pipe",
         [](const std::string& path) {
             // The save itself is valid here. SQLite looks for a journal beside a database to roll
             // back unfinished writes, so this pipe could block it just as well.
             makeSave(path, 22);
             ASSERT_EQ(::mkfifo((path + "-journal").c_str(), 0600), 0);
         }},
        {"the save is a folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
        {"the save is a link to a pipe",
         [](const std::string& path) {
             ASSERT_EQ(::mkfifo((path + ".pipe").c_str(), 0600), 0);
             std::filesystem::create_symlink(path + ".pipe", path);
         }},
    };
    // Reading a pipe would block the test itself.
    const auto contents = [](const std::string& path) {
        // is_regular_file follows links, so a link to a pipe gives 0 like the pipe itself, and a
        // folder does too.
        return std::filesystem::is_regular_file(path) ? checksum(path) : 0u;
    };
    for (const Case& c : cases) {
        savetest::TempFolder temp;
        const std::string path = temp / "World.db";
        c.make(path);
        const auto before = contents(path);
        {
            Session session;
            try {
                session.manager.openSaveFile(path);
                ADD_FAILURE() << c.name << ": opened";
            } catch (const OpenSaveFailedException& error) {
                EXPECT_NE(std::string(error.what()).find("is not a regular file"), std::string::npos)
                    << c.name << ": " << error.what();
            }
        }
        {
            // The read-only path reports the refusal by its return value, where openSaveFile
            // throws.
            Database database;
            std::int32_t version = 0;
            EXPECT_FALSE(database.openReadOnly(path, version)) << c.name;
        }
        {
            testsupport::RecordingConsole console{testsupport::AssertMode::Record};
            EXPECT_EQ(DatabaseManager::fetchGameInfo(path).m_iGameMode, SaveGameInfo::kGameModeError) << c.name;
            DatabaseManager menu;
            EXPECT_FALSE(menu.saveGameInfo(path, SaveGameInfo{})) << c.name;
        }
        // In the journal case this compares the real save's bytes. In the others both sides are 0
        // unless a regular file with contents has taken the place of the pipe, folder or link.
        EXPECT_EQ(contents(path), before) << c.name;
    }

    // A link to a save is followed.
    savetest::TempFolder temp;
    makeSave(temp / "Real.db", 22);
    std::filesystem::create_symlink(temp / "Real.db", temp / "World.db");
    Session session;
    EXPECT_FALSE(session.manager.openSaveFile(temp / "World.db"));
}

}  // namespace

namespace {

// A save cut short, one whose header was overwritten, and one another program holds under its
// write lock are refused, the file and SQLite's reason named.
TEST(SaveRefusal, ACutGarbledOrLockedSaveIsRefusedWithItsReason)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"cut to half its bytes",
         [](const std::string& path) { std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2); },
         "database disk image is malformed"},
        {"its header garbled",
         [](const std::string& path) {
             // The mode r+b overwrites in place without cutting the file. The 23 characters cover
             // the 16-byte signature with which an SQLite file starts, while the size stays the
             // same.
             std::FILE* file = std::fopen(path.c_str(), "r+b");
             std::fputs("not a save file at all!", file);
             std::fclose(file);
         },
         "file is not a database"},
        {"locked by another program", [](const std::string&) {}, "database is locked"},
    };
    for (const Case& c : cases) {
        savetest::TempFolder temp;
        const std::string path = temp / "World.db";
        makeSave(path, 22);
        c.make(path);
        sqlite3* other = nullptr;
        // The lock is chosen by the case's name, so this text must stay equal to the one in the
        // table.
        const bool lock = std::string(c.name) == "locked by another program";
        if (lock) {
            ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
            // An exclusive transaction keeps out readers as well as writers. SQLite applies its
            // locks between connections of one process too, so a second connection can play the
            // other program.
            ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        {
            Session session;
            try {
                session.manager.openSaveFile(path);
                ADD_FAILURE() << c.name << ": opened";
            } catch (const OpenSaveFailedException& error) {
                const std::string text = error.what();
                EXPECT_NE(text.find("Failed to open save file: '" + path + "'"), std::string::npos) << c.name << ": " << text;
                EXPECT_NE(text.find(c.reason), std::string::npos) << c.name << ": " << text;
            }
        }
        // The lock is held until the session is gone, then released before the temporary folder is
        // removed.
        if (other != nullptr) {
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        }
    }
}

}  // namespace
