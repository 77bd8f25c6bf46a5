// The save file's schema, its statements and the record streams its loads return.
#include "SaveGame/SaveTestSupport.h"
#include "support/TestSupport.h"

#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/SaveGame/BlobData.h"
#include "VorlixCommon/SaveGame/Database.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>

namespace {

using savetest::rawQuery;

// Writes two uppercase digits per used byte, high half first, so the byte 12 becomes "0C". The
// record tests below compare whole streams as such text.
std::string hex(const BitStream& stream)
{
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < stream.getNumberOfBytesUsed(); ++i) {
        text += digits[stream.getData()[i] >> 4];
        text += digits[stream.getData()[i] & 15];
    }
    return text;
}

TEST(SaveDatabase, ANewFileHoldsTheSchemaAndOneGameRow)
{
    savetest::TempFolder temp;
    const std::string path = temp / "World.db";
    {
        Database database;
        std::int32_t version = 0;
        EXPECT_EQ(database.open(path, version), Database::CreatedNew);
        EXPECT_EQ(version, 22);
    }
    // The row comes back as one string, its columns joined by '|' and a blob shown as an X''
    // literal. The 22 is the same version that open reported.
    EXPECT_EQ(rawQuery(path, "SELECT * FROM Game"), std::vector<std::string>{"22|0|0|X'00000000'"});
    // In LIKE an underscore matches exactly one character, so '%Bounds_%' drops names that go on
    // after "Bounds", such as the R-tree's own RigidBodyBounds_node, but keeps RigidBodyBounds
    // itself. The 'sqlite_%' part drops SQLite's internal tables and automatic indexes.
    const auto names = rawQuery(path, "SELECT name FROM sqlite_master WHERE type IN ('table','index') AND name NOT "
                                      "LIKE 'sqlite_%' AND name NOT LIKE '%Bounds_%' ORDER BY name");
    // The list must stay in the byte order that ORDER BY name gives: RigidBodyBounds comes before
    // RigidBody_worldId_idx because 'B' sorts before '_'.
    const std::vector<std::string> expected = {"ChildShape", "ChildShape_bodyId_idx", "Container", "Controller",
        "Controller_hostId_hostType_idx", "Game", "GenericData", "GenericDataUuid", "Harvestable", "HarvestableBounds",
        "Joint", "Joint_childShapeIdA_idx", "Joint_childShapeIdB_idx", "RigidBody", "RigidBodyBounds",
        "RigidBody_worldId_idx", "ScriptData", "Tool", "World"};
    EXPECT_EQ(names, expected);
    // SQLite keeps the text of the statement, so this compares it exactly, down to the spaces
    // inside the parentheses. The column order it fixes, minX, maxX, minY, maxY, is also the order
    // of the values in Area.
    EXPECT_EQ(rawQuery(path, "SELECT sql FROM sqlite_master WHERE name='RigidBodyBounds'").at(0),
              "CREATE VIRTUAL TABLE RigidBodyBounds USING rtree( id, minX, maxX, minY, maxY )");
    EXPECT_EQ(rawQuery(path, "SELECT name FROM sqlite_master WHERE name='Character'").size(), 0u);

    // Opened again: an existing file.
    Database database;
    std::int32_t version = 0;
    EXPECT_EQ(database.open(path, version), Database::OpenedExisting);
    EXPECT_EQ(version, 22);
}

// Saves the same ten bytes as two kinds of row and compares the streams, because the two loads put
// lengths of different width before the data.
TEST(SaveDatabase, LoadsFrameRowsWithTheirLengths)
{
    savetest::TempFolder temp;
    Database database;
    std::int32_t version = 0;
    ASSERT_EQ(database.open(temp / "World.db", version), Database::CreatedNew);
    const std::uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    database.saveContainer(3, ten, sizeof(ten));
    database.saveScriptData(BlobDataKey{5, 2, 3}, 7, ten, sizeof(ten));

    BitStream objects;
    database.loadAllContainers(objects);
    // The length takes two bytes, high byte first, and counts itself: 2 + 10 = 12, or 000C. The
    // container's id 3 does not appear in the stream.
    EXPECT_EQ(hex(objects), "000C0102030405060708090A");
    BitStream blobs;
    database.loadAllScriptData(blobs);
    // Here the length takes four bytes and again counts itself: 4 + 10 = 14, or 0000000E. Neither
    // the key nor the flags are part of the record.
    EXPECT_EQ(hex(blobs), "0000000E0102030405060708090A");
}

TEST(SaveDatabase, BlobKeysLandInTheirColumnsAndKeepUnsignedIds)
{
    savetest::TempFolder temp;
    const std::string path = temp / "World.db";
    {
        Database database;
        std::int32_t version = 0;
        ASSERT_EQ(database.open(path, version), Database::CreatedNew);
        const std::uint8_t byte = 9;
        // The key's values are id, world and channel in that order, while the query further down
        // selects id, channel, world and flags. So {5, 2, 3} with flags 7 reads back as 5|3|2|7,
        // and swapped columns would show.
        database.saveScriptData(BlobDataKey{5, 2, 3}, 7, &byte, 1);
        database.saveGenericData(BlobDataKey{0x80000005u, 0xFFFF, 4}, 3, &byte, 1);
        // The column holds 2147483653, which does not fit a signed 32-bit result. queryInt returns
        // the low 32 bits, here -2147483643, and the caller gets the id back by casting to
        // unsigned.
        EXPECT_EQ(database.queryInt("SELECT MAX(id) FROM GenericData WHERE channel = 4"),
                  static_cast<std::int32_t>(0x80000005u));
    }
    EXPECT_EQ(rawQuery(path, "SELECT id, channel, worldId, flags FROM ScriptData"),
              std::vector<std::string>{"5|3|2|7"});
    // Stored positive, so MAX(id) sees it above every smaller id.
    EXPECT_EQ(rawQuery(path, "SELECT id, worldId FROM GenericData"), std::vector<std::string>{"2147483653|65535"});
}

// A row is selected when its flags, masked with the first number, equal the second. A mask of 0
// with value 0 therefore selects every row.
TEST(SaveDatabase, FlagSelectionsPickTheirRows)
{
    savetest::TempFolder temp;
    Database database;
    std::int32_t version = 0;
    ASSERT_EQ(database.open(temp / "World.db", version), Database::CreatedNew);
    const std::uint8_t byte = 1;
    // The flags double as the id, which keeps the three keys distinct. In binary the flags are
    // 111, 110 and 011.
    for (std::uint8_t flags : {std::uint8_t(7), std::uint8_t(6), std::uint8_t(3)})
        database.saveScriptData(BlobDataKey{flags, 0, 1}, flags, &byte, 1);
    struct Case {
        std::uint32_t mask, value;
        std::size_t rows;
    };
    // Traced over flags 7, 6 and 3: mask 1 with value 1 takes 7 and 3, mask 1 with value 0 takes
    // 6, and mask 4 with value 4 takes 7 and 6.
    for (const Case& c : {Case{0, 0, 3}, Case{1, 1, 2}, Case{1, 0, 1}, Case{4, 4, 2}}) {
        BitStream out;
        database.loadScriptData(out, c.mask, c.value);
        // Each record is a four-byte length and one data byte, so the number of rows can be read
        // off as bytes used divided by 5.
        EXPECT_EQ(out.getNumberOfBytesUsed(), c.rows * 5) << c.mask << "/" << c.value;
    }
}

TEST(SaveDatabase, AreaQueriesIncludeTheirEdgesAndFilterByWorld)
{
    savetest::TempFolder temp;
    Database database;
    std::int32_t version = 0;
    ASSERT_EQ(database.open(temp / "World.db", version), Database::CreatedNew);
    const std::uint8_t byte = 0;
    // Bodies 1 and 2 share world 0 with a gap from 10 to 20 on X. Body 3 has the same box as body
    // 1 but lies in world 1, so only the world filter can tell those two apart.
    database.saveRigidBody(1, 0, Area{0, 10, 0, 10}, &byte, 1);
    database.saveRigidBody(2, 0, Area{20, 30, 0, 10}, &byte, 1);
    database.saveRigidBody(3, 1, Area{0, 10, 0, 10}, &byte, 1);
    database.saveHarvestable(4, 0, Area{-5, -3, -5, -3}, &byte, 1);
    struct Case {
        const char* name;
        std::uint16_t world;
        Area area;
        std::vector<std::int32_t> bodies;
    };
    // The first area starts at X 10, exactly where body 1 ends, and must still find it. The second
    // runs from 10.5 to 19.5 and touches neither box.
    const Case cases[] = {
        {"touching the right edge", 0, Area{10, 15, 5, 6}, {1}},
        {"between the two", 0, Area{10.5f, 19.5f, 0, 10}, {}},
        {"spanning both", 0, Area{5, 25, 5, 6}, {1, 2}},
        {"other world", 1, Area{0, 1, 0, 1}, {3}},
    };
    for (const Case& c : cases) {
        std::vector<std::int32_t> ids;
        database.findRigidBodiesInArea(ids, c.world, c.area);
        // Sorted so that the comparison does not depend on the order in which the area index
        // returns its rows.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.bodies) << c.name;
    }
    std::vector<std::int32_t> harvestables;
    // The stored box ends at -3 on both axes and the query begins there, so the two share a single
    // corner point, which counts as a hit.
    database.findHarvestablesInArea(harvestables, 0, Area{-3, 0, -3, 0});
    EXPECT_EQ(harvestables, std::vector<std::int32_t>{4});
    database.deleteHarvestable(4);
    // Emptied by hand, so that the id found before the deletion cannot be left over in the second
    // result.
    harvestables.clear();
    database.findHarvestablesInArea(harvestables, 0, Area{-3, 0, -3, 0});
    EXPECT_TRUE(harvestables.empty());
}

// Bounds the area index would refuse (and with them the whole record) are kept as the box they
// span, a side that is not finite as 0.
TEST(SaveDatabase, BoundsTheAreaIndexRefusesAreStoredAsTheBoxTheySpan)
{
    savetest::TempFolder temp;
    Database database;
    std::int32_t version = 0;
    ASSERT_EQ(database.open(temp / "World.db", version), Database::CreatedNew);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        Area bounds;
        Area inside;
    };
    // Traced by case: X from 10 to 0 is turned round into 0 to 10, and Y likewise into 20 to 30. A
    // NaN minimum becomes 0, giving X 0 to 5. Both infinite Y sides become 0, leaving a flat box
    // at Y 0, which the query from -1 to 1 crosses.
    const Case cases[] = {
        {Area{10, 0, 30, 20}, Area{4, 6, 24, 26}},
        {Area{nan, 5, 100, 105}, Area{1, 2, 101, 102}},
        {Area{200, 205, -inf, inf}, Area{201, 202, -1, 1}},
    };
    const std::uint8_t byte = 0;
    // All rows are saved before the first query, so each query must find its own id and none of
    // the others. Ids start at 1, one above the case's index.
    for (std::int32_t i = 0; i < std::int32_t(std::size(cases)); ++i) {
        ASSERT_NO_THROW(database.saveRigidBody(i + 1, 0, cases[i].bounds, &byte, 1));
        ASSERT_NO_THROW(database.saveHarvestable(i + 1, 0, cases[i].bounds, &byte, 1));
    }
    for (std::int32_t i = 0; i < std::int32_t(std::size(cases)); ++i) {
        std::vector<std::int32_t> bodies, harvestables;
        database.findRigidBodiesInArea(bodies, 0, cases[i].inside);
        database.findHarvestablesInArea(harvestables, 0, cases[i].inside);
        EXPECT_EQ(bodies, std::vector<std::int32_t>{i + 1}) << "case " << i;
        EXPECT_EQ(harvestables, std::vector<std::int32_t>{i + 1}) << "case " << i;
    }
}

TEST(SaveDatabase, PerKeyLoadsFollowTheListAndSkipMissingIds)
{
    savetest::TempFolder temp;
    Database database;
    std::int32_t version = 0;
    ASSERT_EQ(database.open(temp / "World.db", version), Database::CreatedNew);
    // Each body stores its own id as its single data byte, which lets the loaded stream show which
    // row came from where.
    for (std::uint8_t id : {std::uint8_t(1), std::uint8_t(2), std::uint8_t(3)})
        database.saveRigidBody(id, 0, Area{}, &id, 1);
    BitStream out;
    database.loadRigidBodies({3, 9, 1}, out);
    // Each record is a two-byte length of 3 and the data byte. Body 3 comes first because the list
    // names it first, and the missing id 9 leaves no bytes behind, not even an empty record.
    EXPECT_EQ(hex(out), "000303000301");
    BitStream none;
    database.loadRigidBodies({}, none);
    EXPECT_EQ(none.getNumberOfBitsUsed(), 0u);

    // Deleting a body leaves its child shapes: the keys are not enforced.
    database.saveChildShape(7, 1, &version, 1);
    database.deleteRigidBody(1);
    std::vector<std::int32_t> shapeIds;
    BitStream shapes;
    // The list holds body ids, not shape ids: asking for body 1 returns shape 7 although the
    // body's row is already gone.
    database.loadChildShapes({1}, shapeIds, shapes);
    EXPECT_EQ(shapeIds, std::vector<std::int32_t>{7});
}

TEST(SaveDatabase, QueryIntGivesTheLastRowOrMinusOne)
{
    savetest::TempFolder temp;
    Database database;
    std::int32_t version = 0;
    ASSERT_EQ(database.open(temp / "World.db", version), Database::CreatedNew);
    // The table is still empty, so the statement yields no row and the result is -1. A caller
    // cannot tell this from a stored -1.
    EXPECT_EQ(database.queryInt("SELECT id FROM Tool"), -1);
    const std::uint8_t byte = 0;
    database.saveTool(4, &byte, 1);
    database.saveTool(9, &byte, 1);
    // The rows arrive as 4 and then 9, and the later one wins. A query meant for one value should
    // therefore yield one row.
    EXPECT_EQ(database.queryInt("SELECT id FROM Tool ORDER BY id"), 9);
    database.deleteTool(9);
    EXPECT_EQ(database.queryInt("SELECT MAX(id) FROM Tool"), 4);
}

// SQLite is set up for the process, not for one file: a save opened while another is in use (a
// session's save beside the one a new game is making), or a raw connection beside both, leaves
// each usable, and neither going takes the library from under the rest.
TEST(SaveDatabase, SavesOpenAndGoWhileOthersAreInUse)
{
    savetest::TempFolder temp;
    const std::uint8_t byte = 0;
    Database first;
    std::int32_t version = 0;
    ASSERT_EQ(first.open(temp / "first.db", version), Database::CreatedNew);
    first.saveTool(1, &byte, 1);
    // The first round creates second.db and the next reopens it. In both, the second Database goes
    // away at the end of the round while the first stays open.
    for (int round = 0; round < 2; ++round) {
        Database second;
        ASSERT_EQ(second.open(temp / "second.db", version), round == 0 ? Database::CreatedNew : Database::OpenedExisting);
        second.saveTool(10 + round, &byte, 1);
        // The raw connection opens and goes while both Database objects are still open, and it
        // must see the tool just saved: 10 in the first round, 11 in the next.
        EXPECT_EQ(rawQuery(temp / "second.db", "SELECT MAX(id) FROM Tool"), std::vector<std::string>{std::to_string(10 + round)});
    }
    // Written after the other connections have gone, which would fail if one of them had shut the
    // library down.
    first.saveTool(2, &byte, 1);
    EXPECT_EQ(first.queryInt("SELECT MAX(id) FROM Tool"), 2);
}

TEST(SaveDatabase, AWriteToAReadOnlyFileThrowsWithItsResult)
{
    savetest::TempFolder temp;
    const std::string path = temp / "World.db";
    {
        Database database;
        std::int32_t version = 0;
        ASSERT_EQ(database.open(path, version), Database::CreatedNew);
    }
    testsupport::RecordingConsole console;
    Database database;
    std::int32_t version = 0;
    // Opening succeeds and the version is still read; the refusal comes with the first write.
    ASSERT_TRUE(database.openReadOnly(path, version));
    EXPECT_EQ(version, 22);
    const std::uint8_t byte = 0;
    try {
        database.saveTool(1, &byte, 1);
        FAIL() << "no exception";
    } catch (const DatabaseException& error) {
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // details begin with the code. Result 8 is SQLITE_READONLY.
        EXPECT_EQ(error.getDetails().rfind("Error code: 8", 0), 0u) << error.getDetails();
    }
    EXPECT_TRUE(console.contains("Database result was: 8")) << console.dump();
}

// A save in a folder that may not be written into: the journal cannot be made beside it. The
// reason names the folder and the system's own words, not what SQLite's last look around found.
// Each try runs in a child process that turns the folder unwritable under an open save: as an
// ordinary user (root may write anywhere), or with the folder mounted read-only in a mount
// namespace of its own.
TEST(SaveDatabase, AWriteInAFolderThatMayNotBeWrittenSaysWhy)
{
    using std::filesystem::perms;
    // One way of making the folder unwritable, with the system error it must lead to. The
    // preparation is a plain function pointer, so its lambda can capture nothing and gets the
    // folder as its argument.
    struct Case {
        const char* name;
        int error;
        // In the child, once the save is open: empty when done, else why it cannot be.
        std::string (*prepare)(const std::string& folder);
    };
    const Case cases[] = {
        {"no write permission", EACCES,
         [](const std::string& folder) -> std::string {
             // Takes the write bits from the folder and leaves the save file alone, so what fails
             // is creating a new file beside it.
             std::filesystem::permissions(folder, perms::owner_write | perms::group_write | perms::others_write,
                                          std::filesystem::perm_options::remove);
             // Root ignores permission bits, so the child gives up root first. The group must
             // change before the user, since after setuid the process may no longer change its
             // group.
             if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return "cannot drop root";
             return {};
         }},
        {"read-only file system", EROFS,
         [](const std::string& folder) -> std::string {
             // A namespace of its own, with mounts set private, keeps the change from reaching the
             // parent. Binding the folder onto itself makes it a mount point that can be remounted
             // read-only alone; a bind mount takes the read-only flag in a second call. The save's
             // descriptor was opened through the earlier mount, while a journal opened by path
             // meets the new one.
             if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                 ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                 ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                 return std::string("no read-only mount: ") + std::strerror(errno);
             return {};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        savetest::TempFolder temp;
        const std::string folder = temp / "Saves";
        const std::string path = folder + "/World.db";
        std::filesystem::create_directory(folder);
        {
            Database database;
            std::int32_t version = 0;
            ASSERT_EQ(database.open(path, version), Database::CreatedNew);
        }
        // The child may go on as another user, who needs access to the enclosing temporary folder
        // to reach the save. The save file is opened up as well, so that the folder is the only
        // thing refusing the write.
        std::filesystem::permissions(std::filesystem::path(folder).parent_path(), perms::all);
        std::filesystem::permissions(path, perms::all);
        // The child sends its outcome as text through this pipe, because a failed expectation
        // recorded there would be lost with the child's memory.
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        // Forked because dropping root and changing mounts affect a whole process and could not be
        // undone for the tests that follow.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeEnds[0]);
            // Stays as it is when the save unexpectedly succeeds, and then fails the parent's
            // search for the folder's name.
            std::string reason = "no failure";
            try {
                // Opened while the folder may still be written, as a game in progress has it.
                Database database;
                std::int32_t version = 0;
                const std::uint8_t byte = 0;
                if (database.open(path, version) != Database::OpenedExisting) {
                    reason = "not opened: " + database.getOpenError();
                } else {
                    // The folder is changed between open and save, so the failure belongs to the
                    // write and not to opening the file.
                    const std::string unavailable = c.prepare(folder);
                    if (unavailable.empty()) database.saveTool(1, &byte, 1);
                    else reason = "unavailable: " + unavailable;
                }
            } catch (const DatabaseException& error) {
                reason = error.what();
            }
            (void)!::write(pipeEnds[1], reason.data(), reason.size());
            ::_exit(0);
        }
        ::close(pipeEnds[1]);
        std::string reason;
        char buffer[512];
        // The read returns 0 once every write end is closed. The parent has closed its own copy by
        // now, without which this loop would wait forever after the child's exit.
        for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) reason.append(buffer, got);
        ::close(pipeEnds[0]);
        ::waitpid(child, nullptr, 0);
        // Gives the owner full access again; without write permission on the folder an ordinary
        // user could not remove the file inside it.
        std::filesystem::permissions(folder, perms::owner_all);
        // Some systems do not let the test drop root or mount anything. That case is then printed
        // and passed over instead of failing.
        if (reason.rfind("unavailable: ", 0) == 0) {
            std::printf("%s: not tried here (%s)\n", c.name, reason.c_str());
            continue;
        }
        EXPECT_NE(reason.find("the folder '" + folder + "' may not be written"), std::string::npos) << reason;
        EXPECT_NE(reason.find(std::strerror(c.error)), std::string::npos) << reason;
        // The "no such file" text must be absent, as it would send the player looking for a
        // missing file when the folder is what refuses.
        EXPECT_EQ(reason.find(std::strerror(ENOENT)), std::string::npos) << reason;
    }
}

// A file system that fails every write while `failing` is set, as one whose mount turns
// read-only under an open save does: SQLite's unix files with their write replaced.
struct FailingWrites {
    // This copy is what gets registered. The members are static because SQLite calls plain
    // functions and passes no FailingWrites object to them.
    static inline sqlite3_vfs vfs{};
    static inline sqlite3_vfs* real = nullptr;
    static inline sqlite3_io_methods methods{};
    static inline const sqlite3_io_methods* realMethods = nullptr;
    static inline bool failing = false;

    // The file object was set up by the real file system, so it can be handed on unchanged. While
    // failing is set nothing reaches the disk.
    static int write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
    {
        if (failing) return SQLITE_IOERR_WRITE;
        return realMethods->xWrite(file, data, amount, offset);
    }
    // Lets the real file system open the file and then swaps its method table. It passes real and
    // not its own first argument, so the original code works on its own structure.
    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
    {
        const int result = real->xOpen(real, name, file, flags, outFlags);
        if (result != SQLITE_OK || file->pMethods == nullptr) return result;
        // The table is copied once, from the first file opened, and the write function is replaced
        // in the copy. Reads, locks and the rest still run the original functions.
        if (realMethods == nullptr) {
            realMethods = file->pMethods;
            methods = *realMethods;
            methods.xWrite = &FailingWrites::write;
        }
        // A file with a different method table keeps it, because the replaced write forwards to
        // the saved table and would call the wrong function for such a file.
        if (file->pMethods == realMethods) file->pMethods = &methods;
        return result;
    }
    // The default file system while it lives.
    FailingWrites()
    {
        real = sqlite3_vfs_find(nullptr);
        // Copying the whole structure carries over the size SQLite must allocate for each file
        // object, which the real open function relies on.
        vfs = *real;
        vfs.zName = "failing-writes";
        vfs.xOpen = &FailingWrites::open;
        // The 1 makes this the default, so a Database that names no file system is opened through
        // it.
        sqlite3_vfs_register(&vfs, 1);
    }
    ~FailingWrites() { sqlite3_vfs_unregister(&vfs); }
};

// A write that fails part-way (the save's mount turned read-only during it) is only "disk I/O
// error" in SQLite's words: the reason names the save's folder and the system's reason.
TEST(SaveDatabase, AWriteThatFailsUnderWayNamesTheFolderAndTheReason)
{
    testsupport::RecordingConsole console;
    savetest::TempFolder temp;
    const std::string path = temp / "World.db";
    { Database first; }  // the library is set up before another file system joins it
    // Declared before the Database so that it is destroyed after it: the file system must remain
    // registered while a connection uses it.
    FailingWrites failingWrites;
    Database database;
    std::int32_t version = 0;
    ASSERT_EQ(database.open(path, version), Database::CreatedNew);
    // Set after open, so the schema is written normally and the first failing write belongs to
    // saveTool.
    FailingWrites::failing = true;
    std::string reason;
    try {
        const std::uint8_t byte = 0;
        database.saveTool(1, &byte, 1);
    } catch (const DatabaseException& error) {
        reason = error.what();
    }
    // Cleared before the Database is destroyed, so that closing it, and any later use of this file
    // system, can write again.
    FailingWrites::failing = false;
    const std::string folder = std::filesystem::path(path).parent_path().string();
    EXPECT_NE(reason.find("disk I/O error"), std::string::npos) << reason;
    EXPECT_NE(reason.find("'" + folder + "'"), std::string::npos) << reason;
    // The folder's file system is fine by now: the failed write's own words.
    EXPECT_NE(reason.find(std::strerror(EIO)), std::string::npos) << reason;
}

TEST(SaveDatabase, OpenFailuresAreReportedByResult)
{
    savetest::TempFolder temp;
    testsupport::RecordingConsole console;
    Database database;
    std::int32_t version = 0;
    // The enclosing folder "missing" does not exist, and open does not create it.
    EXPECT_EQ(database.open(temp / "missing/World.db", version), Database::OpenFailed);
    EXPECT_TRUE(console.contains("Failed to create save file: '")) << console.dump();
    // The last argument forbids creating a file. The check after it makes sure that the failed
    // attempt left no empty file behind.
    EXPECT_EQ(database.open(temp / "None.db", version, false), Database::OpenFailed);
    EXPECT_FALSE(std::filesystem::exists(temp / "None.db"));
    EXPECT_FALSE(database.openReadOnly(temp / "None.db", version));
    // A file that is not a save.
    {
        FILE* file = std::fopen((temp / "Text.db").c_str(), "w");
        std::fputs("not a database at all, just some words that fill a page", file);
        std::fclose(file);
    }
    // SQLite looks at a file's contents when it first reads them, not when it opens the file, so
    // open has to read before it can report success. After the failure the object must not count
    // as open.
    EXPECT_EQ(database.open(temp / "Text.db", version), Database::OpenFailed);
    EXPECT_FALSE(database.isOpen());
}

// Descriptors of this process open on the file.
int descriptorsOn(const std::string& path)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // Each entry links to the path that was opened, and the comparison is by text, so the path
        // must be absolute and without links of its own. An entry that cannot be read gives an
        // empty path and is not counted.
        if (std::filesystem::read_symlink(entry.path(), error) == path) ++count;
    }
    return count;
}

// Statements are kept prepared between operations; closing must still let go of the file, or a
// save could not be moved aside or opened again cleanly.
TEST(SaveDatabase, ClosingLetsGoOfTheFileItsStatementsWereMadeFor)
{
    savetest::TempFolder temp;
    const std::string path = temp / "World.db";
    Database database;
    std::int32_t version = 0;
    ASSERT_EQ(database.open(path, version), Database::CreatedNew);
    // Going round three times runs the same operations on statements that are already prepared, so
    // values or rows left from an earlier round would show in the counts.
    for (std::int32_t round = 0; round < 3; ++round) {
        const std::uint8_t byte = static_cast<std::uint8_t>(round);
        database.saveRigidBody(round + 1, 0, Area{0, 1, 0, 1}, &byte, 1);
        database.saveTool(round + 1, &byte, 1);
        std::vector<std::int32_t> ids;
        database.findRigidBodiesInArea(ids, 0, Area{0, 1, 0, 1});
        EXPECT_EQ(ids.size(), static_cast<std::size_t>(round + 1));
        BitStream tools;
        database.loadAllTools(tools);
        // A tool's record is a two-byte length and one data byte, so the rounds give 3, 6 and 9
        // bytes.
        EXPECT_EQ(tools.getNumberOfBytesUsed(), static_cast<std::size_t>(3 * (round + 1)));
    }
    // Shows that the count can see the open file; otherwise the 0 after close would prove nothing.
    EXPECT_GT(descriptorsOn(path), 0);
    database.close();
    EXPECT_EQ(descriptorsOn(path), 0);
    // Opened again on the same object, the statements are made anew for the new connection.
    ASSERT_EQ(database.open(path, version), Database::OpenedExisting);
    BitStream tools;
    database.loadAllTools(tools);
    EXPECT_EQ(tools.getNumberOfBytesUsed(), 9u);
}

// Older and newer files, made by setting the version of a new file.
std::string fileOfVersion(const savetest::TempFolder& temp, std::int32_t version, bool withUuidTable)
{
    const std::string path = temp / ("v" + std::to_string(version) + ".db");
    Database database;
    std::int32_t current = 0;
    // An ASSERT cannot be used here, since it returns without a value and this function returns a
    // string.
    EXPECT_EQ(database.open(path, current), Database::CreatedNew);
    database.executeInt("UPDATE Game SET savegameversion = ?", version);
    // Dropping the table gives an old file the shape it should have, and in a newer file leaves a
    // gap that an unwanted repair would fill.
    if (!withUuidTable) database.execute("DROP TABLE GenericDataUuid");
    return path;
}

TEST(SaveDatabase, AVersion20FileGainsTheUuidBlobTable)
{
    savetest::TempFolder temp;
    const std::string path = fileOfVersion(temp, 20, false);
    Database database;
    std::int32_t version = 0;
    EXPECT_EQ(database.open(path, version), Database::OpenedExisting);
    // Opening reports the stored version and does not raise it to 22, so the caller can decide
    // before anything is upgraded.
    EXPECT_EQ(version, 20);
    // Once the caller has accepted the file.
    database.finishOpen(version);
    EXPECT_EQ(database.queryInt("SELECT COUNT(*) FROM sqlite_master WHERE name='GenericDataUuid'"), 1);
}

TEST(SaveDatabase, ANewerFileIsOpenedWithoutAnyChange)
{
    savetest::TempFolder temp;
    const std::string path = fileOfVersion(temp, 23, false);
    // Read after the helper's Database is gone, so its writes are already in the file.
    const auto before = savetest::readBytes(path);
    {
        Database database;
        std::int32_t version = 0;
        EXPECT_EQ(database.open(path, version), Database::OpenedExisting);
        EXPECT_EQ(version, 23);
    }
    // Compares the whole file, so even a rewritten version number or a restored table would fail.
    EXPECT_EQ(savetest::readBytes(path), before);
}

}  // namespace
