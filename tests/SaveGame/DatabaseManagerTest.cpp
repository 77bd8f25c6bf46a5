// The database task: records into rows, rows back into objects, failures, id counters and the
// game description.
#include "SaveGame/FakeSaveObjects.h"
#include "SaveGame/SaveTestSupport.h"
#include "support/TestSupport.h"

#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "ObjectModel/NetObjTestSupport.h"
#include "VorlixCommon/SaveGame/BlobDataManager.h"
#include "VorlixCommon/SaveGame/BlobDataUuidManager.h"
#include "VorlixCommon/SaveGame/Database.h"
#include "VorlixCommon/SaveGame/DatabaseManager.h"
#include "VorlixCommon/SaveGame/ObjectRecords.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

namespace {

using namespace savetest;

// Puts a DatabaseManager on a real save file and feeds it from fakes. A test queues objects in
// feed, calls manager.saveAll with a tick, waits for the task, and then looks at the rows through
// count, at the objects made in access, or at the texts in failures. Members are constructed in
// declaration order and destroyed in reverse, so feed and access, whose addresses the manager is
// given, exist before it and outlive it.
struct Session {
    explicit Session(const std::string& savePath) : path(savePath)
    {
        // The feed, the object access and the failure handler are set before the file is opened,
        // so they are in place for whatever opening and the first save do.
        manager.setChangeFeed(&feed);
        manager.setObjectAccess(&access);
        manager.setFailureHandler([this](const std::string& text) { failures.push_back(text); });
        manager.createDatabase();
        created = manager.openSaveFile(path);
    }
    // Asks the manager's own connection for one integer. Wait for the task first, or the rows of a
    // running save may not be there yet. Where a test selects an id, a COUNT(*) of 1 beside it
    // shows that the id belongs to the sole row.
    std::int32_t count(const char* sql) { return manager.getDatabase()->queryInt(sql); }

    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    // Not handed to the manager, yet opening a file moves its counters, as the counter test shows.
    // It is therefore declared ahead of the manager and exists before the constructor opens the
    // file.
    UniqueIdProvider ids;
    std::string path;
    FakeFeed feed;
    FakeAccess access;
    DatabaseManager manager;
    std::vector<std::string> failures;
    // What openSaveFile returned: true when the file was made new, false when an existing save was
    // opened.
    bool created = false;
};

// Saves two bodies with their shapes and one controller, then loads an area that reaches one body.
// It checks that the body comes back with everything hanging on it: controller 21 sits on shape
// 11, which sits on body 1.
TEST(SaveTask, ACreationSavedComesBackByArea)
{
    TempFolder temp;
    Session session(temp / "World.db");
    ASSERT_TRUE(session.created);
    auto near = body(1, 0, 5, 41);
    auto far = body(2, 100, 105, 42);
    auto shape = shapeOf(11, 1);
    auto farShape = shapeOf(12, 2);
    auto part = std::make_shared<FakeObject>(NetObjType::Interactable, NetObjTypeId::LeverController, 21,
                                             std::vector<std::uint8_t>{5, 5}, 77);
    part->m_parentId = 11;
    // The children are queued before their parents, and body 1 comes last. The save must not
    // depend on the order in which creations arrive.
    for (const auto& object : std::vector<std::shared_ptr<FakeObject>>{part, farShape, shape, far, near})
        session.feed.add(NetObjUpdateKind::Create, object);
    session.manager.saveAll(1, false);
    session.manager.waitForTask();
    EXPECT_EQ(session.count("SELECT COUNT(*) FROM RigidBody"), 2);
    EXPECT_EQ(session.count("SELECT hostId FROM Controller"), 11);

    std::vector<std::uint32_t> counts;
    // Body 1 was made with 0 to 5 and body 2 with 100 to 105. The area touches the first range and
    // stays far from the second, so a single body is expected.
    const float area[4] = {4, 6, 0, 0};
    // The request only starts the load. waitForTask lets the reading finish, and the callback has
    // run once deliverLoadedAreas returns. The callback writes to a local by reference, so both
    // calls must happen before the test's scope ends.
    session.manager.requestLoadArea(0, area, [&](std::uint32_t, const std::vector<std::uint32_t>& c) { counts = c; });
    session.manager.waitForTask();
    session.manager.deliverLoadedAreas();
    ASSERT_EQ(counts.size(), 11u);
    EXPECT_EQ(counts[0], 1u);

    // Ids from different object types share this map, which works because the test gives every
    // object its own number. A size of 3 leaves ids 1, 11 and 21, so body 2 and its shape 12 were
    // not created.
    std::map<std::int32_t, std::shared_ptr<FakeObject>> byId;
    for (const auto& object : session.access.m_created) byId[object->getId()] = object;
    ASSERT_EQ(byId.size(), 3u) << session.console.dump();
    EXPECT_EQ(byId[1]->m_state, 41u);
    EXPECT_EQ(byId[1]->m_creation, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(byId[11]->m_state, 111u);
    EXPECT_EQ(byId[21]->m_state, 77u);
    for (const auto& [id, object] : byId) EXPECT_TRUE(object->m_postLoaded) << id;

    // The same area again: those bodies are in the game now and are not selected twice.
    session.access.m_loadedBodies = {1};
    // Emptied so that the size check below proves the second callback ran, instead of passing on
    // the first load's counts.
    counts.clear();
    session.manager.requestLoadArea(0, area, [&](std::uint32_t, const std::vector<std::uint32_t>& c) { counts = c; });
    session.manager.waitForTask();
    session.manager.deliverLoadedAreas();
    ASSERT_EQ(counts.size(), 11u);
    EXPECT_EQ(counts[0], 0u);
}

// A tool's row stays: quickbar slots name the tool at every later load.
TEST(SaveTask, ARemoveRecordIsNineBytesAndKeepsAToolsRow)
{
    TempFolder temp;
    Session session(temp / "World.db");
    auto tool = std::make_shared<FakeObject>(NetObjType::Tool, NetObjTypeId::None, 6);
    BitStream record;
    session.manager.writeRemoveRecord(*tool, record);
    ASSERT_EQ(record.getNumberOfBytesUsed(), 9u);
    // The record starts with its length, high byte first, and the length counts its own two bytes:
    // 0 and 9 make 9, the full size of the record.
    EXPECT_EQ(record.getData()[0], 0);
    EXPECT_EQ(record.getData()[1], 9);

    session.feed.add(NetObjUpdateKind::Create, tool);
    session.manager.saveAll(1, false);
    session.manager.waitForTask();
    EXPECT_EQ(session.count("SELECT COUNT(*) FROM Tool"), 1);
    session.feed.add(NetObjUpdateKind::Destroy, tool);
    session.manager.saveAll(2, false);
    session.manager.waitForTask();
    EXPECT_EQ(session.count("SELECT COUNT(*) FROM Tool"), 1);
    // The assertion is raised once over both saves. Because the console records assertions instead
    // of stopping on them, the save runs to its end and the row can be counted afterwards.
    ASSERT_EQ(session.console.asserts.size(), 1u);
    EXPECT_EQ(session.console.asserts[0], "0 && \"Invalid database type\"");
}

TEST(SaveTask, ARecordTooLongForItsLengthIsLeftOutAndTheRestIsSaved)
{
    TempFolder temp;
    Session session(temp / "World.db");
    // A record's length has two bytes and so ends at 65535; 70000 bytes of creation data cannot
    // fit. The object is queued ahead of the small one, so a save that stopped here would lose the
    // small one too.
    auto huge = std::make_shared<FakeObject>(NetObjType::Container, NetObjTypeId::None, 1,
                                             std::vector<std::uint8_t>(70000, 0xAB));
    auto small = std::make_shared<FakeObject>(NetObjType::Container, NetObjTypeId::None, 2,
                                              std::vector<std::uint8_t>{1});
    session.feed.add(NetObjUpdateKind::Create, huge);
    session.feed.add(NetObjUpdateKind::Create, small);
    session.manager.saveAll(1, false);
    session.manager.waitForTask();
    // The id and the count together show which object was kept: one row, and it is number 2.
    EXPECT_EQ(session.count("SELECT id FROM Container"), 2);
    EXPECT_EQ(session.count("SELECT COUNT(*) FROM Container"), 1);
    EXPECT_TRUE(session.console.contains("more than a record holds")) << session.console.dump();
}

TEST(SaveTask, AFailedSaveRollsBackKeepsItsWorkAndWritesItWithTheNextSave)
{
    TempFolder temp;
    Session session(temp / "World.db");
    // Another connection holds the file: every write of the run is refused.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(session.path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // An exclusive transaction on a second connection locks the whole file, so the session's
    // writes fail although its own connection is in order.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    session.feed.add(NetObjUpdateKind::Create, body(1, 0, 1));
    session.feed.add(NetObjUpdateKind::Create, shapeOf(5, 1));
    session.manager.saveAll(1, false);
    session.manager.waitForTask();
    EXPECT_TRUE(session.manager.hasFailedWork());
    ASSERT_EQ(session.failures.size(), 1u);
    // 5 is SQLITE_BUSY, SQLite's result when another connection holds the lock. The player's
    // report has to carry it.
    EXPECT_NE(session.failures[0].find("Error code: 5"), std::string::npos) << session.failures[0];

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close_v2(other);

    // The new body is queued on top of the work held from the first save. Two bodies and one shape
    // in the file show that the held work was written together with the new, neither lost nor
    // written twice.
    session.feed.add(NetObjUpdateKind::Create, body(2, 0, 1));
    session.manager.saveAll(2, false);
    session.manager.waitForTask();
    EXPECT_FALSE(session.manager.hasFailedWork());
    EXPECT_EQ(session.count("SELECT COUNT(*) FROM RigidBody"), 2);
    EXPECT_EQ(session.count("SELECT COUNT(*) FROM ChildShape"), 1);
    EXPECT_EQ(session.failures.size(), 1u);
    // The connection is usable: no transaction was left open.
    EXPECT_NE(sqlite3_get_autocommit(session.manager.getDatabase()->handle()), 0);
}

// A file that may not be written and a full disk: the player's report and the log carry SQLite's
// reason, the report comes once however many saves fail, and nothing is lost meanwhile.
TEST(SaveTask, AFailedSaveSaysWhyOnce)
{
    struct Case {
        const char* name;
        const char* refuse;  // run on the task's own connection
        const char* allow;
        const char* reason;
    };
    const Case cases[] = {
        {"read-only", "PRAGMA query_only = 1", "PRAGMA query_only = 0", "attempt to write a readonly database"},
        // The file may not grow past the pages it has: SQLite's full disk.
        {"disk full", "PRAGMA max_page_count = 1", "PRAGMA max_page_count = 1000000", "database or disk is full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        // Made anew for each case, so the rows, the failure texts and the console lines of one
        // case cannot count towards the next.
        Session session(temp / "World.db");
        sqlite3* db = session.manager.getDatabase()->handle();
        ASSERT_EQ(sqlite3_exec(db, c.refuse, nullptr, nullptr, nullptr), SQLITE_OK);
        for (std::int32_t id = 1; id <= 3; ++id) {
            // 20000 bytes make the row need pages the file does not have yet. A small row could
            // fit into free space and be saved in spite of the page limit.
            session.feed.add(NetObjUpdateKind::Create,
                             std::make_shared<FakeObject>(NetObjType::Container, NetObjTypeId::None, id,
                                                          std::vector<std::uint8_t>(20000, 0xAB)));
            session.manager.saveAll(id, false);
            session.manager.waitForTask();
            EXPECT_TRUE(session.manager.hasFailedWork());
        }
        ASSERT_EQ(session.failures.size(), 1u);
        EXPECT_NE(session.failures[0].find(c.reason), std::string::npos) << session.failures[0];
        EXPECT_GE(session.console.count(c.reason), 1) << session.console.dump();

        ASSERT_EQ(sqlite3_exec(db, c.allow, nullptr, nullptr, nullptr), SQLITE_OK);
        // Nothing new is queued for this save. The three containers counted below can only come
        // from the work kept through the three failed ones.
        session.manager.saveAll(4, false);
        session.manager.waitForTask();
        EXPECT_FALSE(session.manager.hasFailedWork());
        EXPECT_EQ(session.count("SELECT COUNT(*) FROM Container"), 3);
        EXPECT_EQ(session.failures.size(), 1u);
    }
}

// A lasting fault that turns into another (the disk full, then the file read-only): the second
// is told with its own reason, once, and the kept failure is the second's, not the first's text.
TEST(SaveTask, ASecondDifferentFailureGivesItsOwnReason)
{
    TempFolder temp;
    Session session(temp / "World.db");
    sqlite3* db = session.manager.getDatabase()->handle();
    // Queues one large container, forces a save and waits, so one call stands for one complete
    // attempt.
    const auto saveOne = [&session](std::int32_t id) {
        session.feed.add(NetObjUpdateKind::Create,
                         std::make_shared<FakeObject>(NetObjType::Container, NetObjTypeId::None, id,
                                                      std::vector<std::uint8_t>(20000, 0xAB)));
        // Forced: tried at once, not after the pause a lasting failure waits.
        session.manager.saveAll(std::uint32_t(id), true);
        session.manager.waitForTask();
    };
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA max_page_count = 1", nullptr, nullptr, nullptr), SQLITE_OK);
    saveOne(1);
    saveOne(2);
    ASSERT_EQ(session.failures.size(), 1u);
    EXPECT_NE(session.failures[0].find("database or disk is full"), std::string::npos) << session.failures[0];

    // The page limit is lifted before writing is forbidden. With both in force, the text of the
    // second failure would not be certain.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA max_page_count = 1000000", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr), SQLITE_OK);
    saveOne(3);
    saveOne(4);
    // Four failed saves give two reports: saves 1 and 2 share the first, saves 3 and 4 the second.
    // A change of reason brings a new report, a repeat of the same reason does not.
    ASSERT_EQ(session.failures.size(), 2u) << "the new fault is told, once";
    EXPECT_NE(session.failures[1].find("attempt to write a readonly database"), std::string::npos) << session.failures[1];
    EXPECT_EQ(session.failures[1].find("disk is full"), std::string::npos) << session.failures[1];
    EXPECT_NE(session.manager.failureReason().find("readonly"), std::string::npos) << session.manager.failureReason();
    EXPECT_EQ(session.manager.failure().find("disk is full"), std::string::npos) << session.manager.failure();

    ASSERT_EQ(sqlite3_exec(db, "PRAGMA query_only = 0", nullptr, nullptr, nullptr), SQLITE_OK);
    saveOne(5);
    EXPECT_FALSE(session.manager.hasFailedWork());
    // The four held containers and the new one, all written by a single save once both obstacles
    // are gone.
    EXPECT_EQ(session.count("SELECT COUNT(*) FROM Container"), 5);
}

// A disk that stays full for a minute of play, a change every quarter second: the writes are
// tried again with a growing pause, not every tick; the log and the player hear of it once; a
// forced save still tries at once; when there is room again the held work goes into the file
// and the log says so, once.
TEST(SaveTask, ASaveThatKeepsFailingIsTriedLessOftenAndSaidOnce)
{
    TempFolder temp;
    Session session(temp / "World.db");
    sqlite3* db = session.manager.getDatabase()->handle();
    // Counts transactions begun, which stands for the number of times a save really tried to
    // write. It is atomic because SQLite calls the trace on whichever thread runs the statement,
    // and that need not be the test's.
    std::atomic<int> tries{0};
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* statement, void*) {
            const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
            if (sql != nullptr && std::strncmp(sql, "BEGIN", 5) == 0) ++*static_cast<std::atomic<int>*>(context);
            return 0;
        },
        &tries);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA max_page_count = 1", nullptr, nullptr, nullptr), SQLITE_OK);
    std::int32_t containers = 0;
    std::uint32_t tick = 1;
    // Plays the given number of ticks with a save at each one and a new container at every tenth,
    // at 1, 11, 21 and so on. It returns early once the log reports recovery. The wait is
    // waitForRun because waiting for the whole task may start another try of leftover work, which
    // would spoil the count of tries.
    const auto play = [&](std::uint32_t ticks) {
        for (const std::uint32_t end = tick + ticks; tick < end; ++tick) {
            if (tick % 10 == 1)
                session.feed.add(NetObjUpdateKind::Create,
                                 std::make_shared<FakeObject>(NetObjType::Container, NetObjTypeId::None, ++containers,
                                                              std::vector<std::uint8_t>(20000, 0xAB)));
            session.manager.saveAll(tick, false);
            session.manager.waitForRun();
            if (session.console.contains("Saving works again")) return;
        }
    };
    play(2400);
    EXPECT_TRUE(session.manager.hasFailedWork());
    // 2400 ticks ask for 2400 saves and queue 240 containers, yet only 3 to 10 may reach BEGIN.
    // The lower bound shows that retries go on, the upper one that the pause between them grows.
    EXPECT_GE(tries.load(), 3);
    EXPECT_LE(tries.load(), 10);
    ASSERT_EQ(session.failures.size(), 1u);
    EXPECT_NE(session.failures[0].find("database or disk is full"), std::string::npos) << session.failures[0];
    EXPECT_NE(session.manager.failure().find("database or disk is full"), std::string::npos);
    EXPECT_TRUE(session.console.contains("database or disk is full")) << session.console.dump();
    // The first try's lines alone: SQLite's result, the exception, the task's own.
    const int errorLines = session.console.errorCount();
    EXPECT_LE(errorLines, 3) << session.console.dump();

    const int before = tries.load();
    // A forced save ignores the pause and adds exactly one try. It fails as well, but must add
    // neither an error line nor a report, which the checks at the end confirm.
    session.manager.saveAll(tick++, true);
    session.manager.waitForRun();
    EXPECT_EQ(tries.load(), before + 1);

    ASSERT_EQ(sqlite3_exec(db, "PRAGMA max_page_count = 1000000", nullptr, nullptr, nullptr), SQLITE_OK);
    // One tick more than the longest pause, so a retry has to fall within this stretch wherever
    // the current pause began.
    play(DatabaseManager::kMaxRetryTicks + 1);
    EXPECT_EQ(session.console.count("Saving works again"), 1) << session.console.dump();
    EXPECT_FALSE(session.manager.hasFailedWork());
    EXPECT_TRUE(session.manager.failure().empty());
    EXPECT_EQ(session.count("SELECT COUNT(*) FROM Container"), containers);
    EXPECT_EQ(session.console.errorCount(), errorLines) << session.console.dump();
    EXPECT_EQ(session.failures.size(), 1u);
    // The trace holds the address of tries, which is destroyed before session. It is taken off
    // here so that statements run while the session closes cannot write to a dead counter.
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
}

TEST(SaveTask, ARecordShorterThanItsIndexFieldsIsLeftOutAndTheRestIsSaved)
{
    TempFolder temp;
    Session session(temp / "World.db");
    // Without the object access no type header is written: the body's record ends before the
    // world and bounds its table needs.
    BitStream records;
    // The access is missing for the first record alone and put back before the next two, so one
    // short record stands ahead of two whole ones in the same stream.
    session.manager.setObjectAccess(nullptr);
    session.manager.writeStoreRecord(NetObjUpdateKind::Create,
                                     FakeObject(NetObjType::Body, NetObjTypeId::DynamicBody, 1, {}, 0), records);
    session.manager.setObjectAccess(&session.access);
    session.manager.writeStoreRecord(NetObjUpdateKind::Create, *body(2, 0, 1), records);
    session.manager.writeStoreRecord(NetObjUpdateKind::Create,
                                     FakeObject(NetObjType::Container, NetObjTypeId::None, 3, {4}, 0), records);
    // Hands the joined records straight to the row writer, without feed or tick. The writer has to
    // step over the short record by its length to find body 2 and container 3 behind it.
    EXPECT_NO_THROW(session.manager.writeObjectRows(records.getData(), records.getNumberOfBytesUsed()));
    EXPECT_EQ(session.count("SELECT COUNT(*) FROM RigidBody"), 1);
    EXPECT_EQ(session.count("SELECT id FROM RigidBody"), 2);
    EXPECT_EQ(session.count("SELECT id FROM Container"), 3);
    EXPECT_TRUE(session.console.contains("too short for its index fields")) << session.console.dump();
}

TEST(SaveTask, ARecordTheFileKeepsRefusingIsDroppedAndTheSavesAfterItGoOn)
{
    TempFolder temp;
    Session session(temp / "World.db");
    // The file refuses the first body's row every time it is written.
    ASSERT_EQ(sqlite3_exec(session.manager.getDatabase()->handle(),
                           "CREATE TRIGGER RefuseFirstBody BEFORE INSERT ON RigidBody WHEN NEW.id = 1 "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    auto refused = body(1, 0, 1);
    session.feed.add(NetObjUpdateKind::Create, refused);
    // A wait may start another try of work a finished run left, so a save can take more than one
    // try: until the record is given up it stays at the head and nothing after it is written.
    std::uint32_t run = 0;
    // Ends when the log reports the drop, or after kMaxRecordTries saves, so a record that is
    // never given up fails the checks below instead of looping forever.
    while (!session.console.contains("is dropped") && run < DatabaseManager::kMaxRecordTries) {
        ++run;
        if (run == 2) session.feed.add(NetObjUpdateKind::Create, body(2, 0, 1));
        // Checked before each save: until the first body is given up, body 2 must not get past it
        // into the file.
        EXPECT_EQ(session.count("SELECT COUNT(*) FROM RigidBody"), 0) << "run " << run;
        session.manager.saveAll(run, false);
        session.manager.waitForTask();
    }
    // If the waits of the first save used up all the tries, body 2 was never queued in the loop.
    // It is queued here so that the final counts hold on either path.
    if (run < 2) {
        session.feed.add(NetObjUpdateKind::Create, body(2, 0, 1));
        session.manager.saveAll(run + 1, false);
        session.manager.waitForTask();
    }
    EXPECT_EQ(session.console.count("is dropped; the saves after it go on"), 1) << session.console.dump();
    EXPECT_FALSE(session.manager.hasFailedWork());
    EXPECT_EQ(session.count("SELECT COUNT(*) FROM RigidBody"), 1);
    EXPECT_EQ(session.count("SELECT id FROM RigidBody"), 2);
}

// The body is never queued as a creation; it is known through m_ticking alone. Saves at ticks 100
// and 2500 leave it unwritten, the one at 2400 writes it as periodic, and 2600 writes it because
// it is forced.
TEST(SaveTask, TickStateObjectsAreWrittenPeriodicallyOrWhenForced)
{
    TempFolder temp;
    Session session(temp / "World.db");
    auto moving = body(3, 0, 1, 1);
    session.feed.m_ticking.push_back(moving);
    // Gives the last byte of body 3's stored data, where its state ends, or -1 if there is no row.
    // This is enough because the states used here are small numbers.
    const auto savedState = [&] {
        BitStream out;
        session.manager.getDatabase()->loadRigidBodies({3}, out);
        return out.getNumberOfBytesUsed() == 0 ? -1 : static_cast<int>(out.getData()[out.getNumberOfBytesUsed() - 1]);
    };
    session.manager.saveAll(100, false);
    session.manager.waitForTask();
    EXPECT_EQ(savedState(), -1);
    session.manager.saveAll(2400, false);
    session.manager.waitForTask();
    EXPECT_EQ(savedState(), 1);
    moving->m_state = 2;
    session.manager.saveAll(2500, false);
    session.manager.waitForTask();
    EXPECT_EQ(savedState(), 1);
    session.manager.saveAll(2600, true);
    session.manager.waitForTask();
    EXPECT_EQ(savedState(), 2);
    // A destroyed object leaves the set with its remove record.
    moving->m_state = 3;
    // The feed drops the body and queues its removal together, as for a real destruction. If the
    // forced save still wrote the waiting body after removing it, the row would return with state
    // 3.
    session.feed.m_ticking.clear();
    session.feed.add(NetObjUpdateKind::Destroy, moving);
    session.manager.saveAll(2700, true);
    session.manager.waitForTask();
    EXPECT_EQ(savedState(), -1);
}

// An object unloaded with its area and made again from its row under the same id (the player
// walks off and comes back within the minute) leaves its old self waiting in the periodic set:
// the next periodic save must write the new self's state, not the one the old self left. The
// set's order is the objects' addresses, so the old self is the one placed last in it.
TEST(SaveTask, APartMadeAgainUnderItsIdIsSavedAsItIsNowNotAsItsOldSelfLeftIt)
{
    TempFolder temp;
    Session session(temp / "World.db");
    auto first = body(3, 0, 1, 1);
    auto second = body(3, 0, 1, 1);
    // owner_less orders shared pointers by what they own, so max picks the one a set ordered that
    // way visits last. If both were written, the old self would come second and its state 1 would
    // overwrite the new self's 7.
    auto old = std::max(first, second, std::owner_less<>());
    auto now = old == first ? second : first;
    const auto savedState = [&] {
        BitStream out;
        session.manager.getDatabase()->loadRigidBodies({3}, out);
        return out.getNumberOfBytesUsed() == 0 ? -1 : static_cast<int>(out.getData()[out.getNumberOfBytesUsed() - 1]);
    };
    session.feed.add(NetObjUpdateKind::Create, old);
    session.manager.saveAll(1, false);
    // This save puts the old self into the waiting set without writing its state, since tick 2 is
    // not a periodic one.
    session.feed.m_ticking = {old};
    session.manager.saveAll(2, false);
    session.manager.waitForTask();
    // Unloaded, then loaded again from its row: the feed now knows only the new self.
    session.feed.m_ticking = {now};
    now->m_state = 7;
    // The save at tick 3 lets the new self join the set while the old one may still be waiting
    // there. The periodic save at 2400 then has to choose between them.
    session.manager.saveAll(3, false);
    session.manager.saveAll(2400, false);
    session.manager.waitForTask();
    EXPECT_EQ(savedState(), 7);
}

TEST(SaveTask, CountersAreSeededAboveTheLargestIds)
{
    TempFolder temp;
    const std::string path = temp / "World.db";
    {
        Session session(path);
        EXPECT_EQ(session.ids.peekNextId(UniqueIdKind::Body), 1);
        EXPECT_EQ(session.ids.peekNextId(UniqueIdKind::Player), 1);
        session.feed.add(NetObjUpdateKind::Create, body(57, 0, 1));
        session.feed.add(NetObjUpdateKind::Create, shapeOf(9, 57));
        session.manager.saveAll(1, true);
        session.manager.waitForTask();
    }
    Session again(path);
    EXPECT_FALSE(again.created);
    // Each counter stands one above the largest stored id of its kind: body 57 gives 58 and shape
    // 9 gives 10. With no joint stored, that counter starts at 1.
    EXPECT_EQ(again.ids.peekNextId(UniqueIdKind::Body), 58);
    EXPECT_EQ(again.ids.peekNextId(UniqueIdKind::ChildShape), 10);
    EXPECT_EQ(again.ids.peekNextId(UniqueIdKind::Joint), 1);
}

TEST(SaveTask, ANewerSaveIsRefusedAndLeftUntouched)
{
    TempFolder temp;
    const std::string path = temp / "Future.db";
    {
        Database database;
        std::int32_t version = 0;
        ASSERT_EQ(database.open(path, version), Database::CreatedNew);
        // A new file carries version 22, as the game description test shows, so 23 is the nearest
        // version that counts as newer. The scope then closes the database before its bytes are
        // read for comparison.
        database.executeInt("UPDATE Game SET savegameversion = ?", 23);
    }
    const auto before = readBytes(path);
    testsupport::RecordingConsole console;
    DatabaseManager manager;
    manager.createDatabase();
    // Opening the save to play throws, while rewriting its description from a menu returns false.
    // Both paths must leave the file as it was, byte for byte.
    EXPECT_THROW(manager.openSaveFile(path), VersionMismatchException);
    SaveGameInfo info;
    info.m_iGameMode = 1;
    DatabaseManager menu;
    EXPECT_FALSE(menu.saveGameInfo(path, info));
    EXPECT_EQ(readBytes(path), before);
}

TEST(SaveTask, TheGameDescriptionRoundTrips)
{
    TempFolder temp;
    const std::string path = temp / "World.db";
    {
        Session session(path);
        SaveGameInfo fresh;
        EXPECT_TRUE(session.manager.readGameInfo(fresh));
        EXPECT_EQ(fresh.m_iVersion, 22);
        EXPECT_EQ(fresh.m_iGameMode, 0);
        EXPECT_TRUE(fresh.m_mods.empty());

        SaveGameInfo info;
        info.m_iSeed = 1234;
        info.m_iGameMode = 3;
        info.m_mods = {{77, Uuid::generateRandom()}, {0, Uuid::generateRandom()}};
        session.manager.writeGameInfo(info);
        BitStream blob;
        session.manager.getDatabase()->loadMods(blob);
        // Four bytes of count, then 8 bytes of id and 16 of uuid for each mod: 4 + 2 * 24 = 52.
        EXPECT_EQ(blob.getNumberOfBytesUsed(), 52u);
        SaveGameInfo back;
        EXPECT_TRUE(session.manager.readGameInfo(back));
        EXPECT_EQ(back.m_iSeed, 1234);
        EXPECT_EQ(back.m_iGameMode, 3);
        EXPECT_EQ(back.m_mods, info.m_mods);
    }
    // The session is closed by now, so the static call opens the file by its path alone. It also
    // puts that path into the result, which the menu can use to find the save again.
    const SaveGameInfo fetched = DatabaseManager::fetchGameInfo(path);
    EXPECT_EQ(fetched.m_iSeed, 1234);
    EXPECT_EQ(fetched.m_savePath, path);

    testsupport::RecordingConsole console;
    // A missing file gives an error value in the game mode instead of an exception. Neither
    // reading nor rewriting may leave a new, empty file at that path.
    EXPECT_EQ(DatabaseManager::fetchGameInfo(temp / "None.db").m_iGameMode, SaveGameInfo::kGameModeError);
    DatabaseManager menu;
    EXPECT_FALSE(menu.saveGameInfo(temp / "None.db", fetched));
    EXPECT_FALSE(std::filesystem::exists(temp / "None.db"));
    DatabaseManager rewrite;
    SaveGameInfo changed = fetched;
    changed.m_iSeed = 99;
    EXPECT_TRUE(rewrite.saveGameInfo(path, changed));
    EXPECT_EQ(DatabaseManager::fetchGameInfo(path).m_iSeed, 99);
}

// The count claims 1000000 mods, which would take 24 million bytes, but only 8 bytes follow it.
// The reader must compare the claim with what is there and leave the list empty.
TEST(SaveTask, ModsBlobsClaimingMoreThanTheyHoldAreRefused)
{
    BitStream blob;
    blob.write(std::uint32_t(1000000));
    blob.write(std::uint64_t(1));
    std::vector<SaveContentId> mods;
    EXPECT_FALSE(readModsBlob(blob, mods));
    EXPECT_TRUE(mods.empty());
}

}  // namespace

namespace {

using namespace savetest;

// Writes blob rows in one scope and reads them back in a second with new stores. loadSessionData
// brings in the first part; the rest follows when the script and generic blobs are loaded.
TEST(SaveTask, BlobRowsGoToTheFileAndComeBackInTwoPhases)
{
    TempFolder temp;
    const std::string path = temp / "World.db";
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    testsupport::ServerScope server;
    const Uuid content = Uuid::generateRandom();
    {
        UniqueIdProvider ids;
        BlobDataManager script{143, 142};
        BlobDataManager generic{145, 144};
        BlobDataUuidManager uuids;
        DatabaseManager manager;
        manager.setBlobStores(&script, &generic, &uuids);
        manager.createDatabase();
        manager.openSaveFile(path);
        // The sizes leave out the terminating zero, 7 for "initial" and 5 for "later", so the
        // strings read back further down are built from pointer and size.
        ASSERT_EQ(script.setData(BlobDataKey{1, 0, 1}, 7, "initial", 7), BlobResult::Success);
        ASSERT_EQ(script.setData(BlobDataKey{2, 0xFFFF, 41}, 2, "later", 5), BlobResult::Success);
        ASSERT_EQ(script.setData(BlobDataKey{3, 0, 1}, 7, "removed", 7), BlobResult::Success);
        ASSERT_EQ(generic.setData(BlobDataKey{0x80000001u, 0xFFFF, 4}, 3, "player", 6), BlobResult::Success);
        ASSERT_EQ(generic.setData(BlobDataKey{9, 0, 5}, 13, "not saved", 9), BlobResult::Success);
        ASSERT_EQ(uuids.setData({content, 1}, "storage", 7), BlobResult::Success);
        manager.saveAll(1, false);
        // Removed between two saves, so the second save has to take back the row the first one was
        // given. Of the three script blobs, two remain.
        ASSERT_EQ(script.removeData(BlobDataKey{3, 0, 1}), BlobResult::Success);
        manager.saveAll(2, false);
        manager.waitForTask();
        EXPECT_EQ(manager.getDatabase()->queryInt("SELECT COUNT(*) FROM ScriptData"), 2);
        EXPECT_EQ(manager.getDatabase()->queryInt("SELECT COUNT(*) FROM GenericData"), 1);
    }
    UniqueIdProvider ids;
    BlobDataManager script{143, 142};
    BlobDataManager generic{145, 144};
    BlobDataUuidManager uuids;
    DatabaseManager manager;
    manager.setBlobStores(&script, &generic, &uuids);
    manager.createDatabase();
    manager.openSaveFile(path);
    // The player counter stands above the unsigned id of the stored player.
    EXPECT_EQ(static_cast<std::uint32_t>(ids.peekNextId(UniqueIdKind::Player)), 0x80000002u);
    manager.loadSessionData();
    EXPECT_TRUE(script.hasData(BlobDataKey{1, 0, 1}));
    // Still absent after the first phase, although its row is in the file. The load further down
    // brings it in.
    EXPECT_FALSE(script.hasData(BlobDataKey{2, 0xFFFF, 41}));
    EXPECT_TRUE(generic.hasData(BlobDataKey{0x80000001u, 0xFFFF, 4}));
    manager.loadScriptBlobs(false);
    manager.loadGenericBlobs(false);
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    ASSERT_EQ(script.getData(BlobDataKey{2, 0xFFFF, 41}, data, size), BlobResult::Success);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "later");
    EXPECT_FALSE(script.hasData(BlobDataKey{3, 0, 1}));
    // The store accepted this blob, but it did not reach the table, which is why GenericData held
    // one row and not two.
    EXPECT_FALSE(generic.hasData(BlobDataKey{9, 0, 5}));
    ASSERT_EQ(uuids.getData({content, 1}, data, size), BlobResult::Success);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "storage");
    // Rows loaded from the file are not queued to be written again; the uuid store queues its
    // loaded rows once.
    std::vector<std::shared_ptr<BlobData>> queued;
    EXPECT_EQ(script.takeDatabaseUpdates(queued), 0u);
    std::vector<std::shared_ptr<BlobDataUuid>> uuidQueued;
    uuids.takeDatabaseUpdates(uuidQueued);
    EXPECT_EQ(uuidQueued.size(), 1u);
}

}  // namespace
