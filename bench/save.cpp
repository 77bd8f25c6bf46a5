// Saves a world of shapes through the database task and loads it back by area, against raw
// SQLite inserting and selecting the same rows (same tables, same bytes, the same statements per
// key for the load) in one transaction.
// Prints the median of five runs after a warm-up run.
//
//   bench_save [shapes]      (default: 10,000 shapes on 100 bodies)
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <unistd.h>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/SaveGame/Database.h"
#include "VorlixCommon/SaveGame/DatabaseManager.h"
#include "Timing.h"

namespace {

// Timed rounds per side. The warm-up round in main comes on top of these and its times are
// dropped.
constexpr int kRuns = 5;
// Sets the number of bodies, not a hard limit per body: 250 shapes give 250 / 100 = 2 bodies with
// 125 shapes each. Fewer than 100 shapes still give one body.
constexpr int kShapesPerBody = 100;
// Shared by the object's writer, the reader in createObject and the raw row sizes. All three have
// to agree, or the two sides stop storing the same bytes.
constexpr std::size_t kCreationBytes = 40;

using bench::Clock;
using bench::millisecondsSince;

// A saved object of fixed size: 40 creation bytes and a u32 of state.
class BenchObject : public NetObj {
public:
    BenchObject(NetObjType type, std::int32_t id, std::int32_t parent) : NetObj(id), m_type(type), m_parent(parent) {}
    NetObjType getNetObjType() const override { return m_type; }
    NetObjTypeId getTypeId() const override
    {
        return m_type == NetObjType::Body ? NetObjTypeId::StaticBody : NetObjTypeId::BlockChildShape;
    }
    bool isPersistent() const override { return true; }
    void writeCreationData(BitStream& stream, bool) const override
    {
        std::uint8_t bytes[kCreationBytes];
        // Fills the block with the low byte of the id, so id 300 gives forty bytes of 44 (300 -
        // 256).
        std::fill(std::begin(bytes), std::end(bytes), std::uint8_t(m_iId));
        stream.writeBytes(bytes, sizeof(bytes));
    }
    void writeUpdateState(BitStream& stream, bool, bool) const override { stream.write(std::uint32_t(m_iId)); }

    NetObjType m_type;
    // The id of the body a shape hangs on, written into the shape's type header. Bodies pass 0,
    // and it is not written for them.
    std::int32_t m_parent;
};

// Keeps its objects by type, as the game's feed does, so that the feed's own bookkeeping does not
// count as the task's.
class BenchFeed : public SaveChangeFeed {
public:
    void add(const std::shared_ptr<BenchObject>& object)
    {
        // The type's number is the index, so it has to stay below kSaveStreamCount.
        m_byType[static_cast<int>(object->getNetObjType())].push_back(object);
    }
    void takeChanges(NetObjType type, std::vector<SaveChange>& out) override
    {
        // Appends to `out` and leaves the feed's own list as it is, so a second call would report
        // every object as created again. runTask builds a new feed for each run and asks for one
        // save.
        const auto& objects = m_byType[static_cast<int>(type)];
        out.reserve(out.size() + objects.size());
        for (const auto& object : objects) out.push_back({NetObjUpdateKind::Create, object});
    }
    void getTickStateObjects(NetObjType, std::vector<std::shared_ptr<NetObj>>&) override {}

private:
    std::array<std::vector<std::shared_ptr<BenchObject>>, kSaveStreamCount> m_byType;
};

class BenchAccess : public SaveObjectAccess {
public:
    void writeTypeHeader(const NetObj& object, BitStream& stream) override
    {
        // The cast is unchecked. It holds because the feed hands out only BenchObjects and
        // createObject makes nothing else.
        const auto& bench = static_cast<const BenchObject&>(object);
        if (object.getNetObjType() == NetObjType::Body) {
            // Every body gets the same bounds, 0 to 10 on both axes, which lie inside the -1 to 11
            // area asked for later. The load therefore selects the whole world. With the 16-bit
            // zero before them they take 2 + 4 * 4 = 18 bytes, the index part of the raw body row.
            const float bounds[4] = {0, 10, 0, 10};
            stream.write(std::uint16_t(0));
            stream.writeCompound(bounds, 4);
        } else {
            // Four bytes, the index part of the raw shape row.
            stream.write(static_cast<std::uint32_t>(bench.m_parent));
        }
    }
    std::shared_ptr<NetObj> createObject(NetObjType type, NetObjTypeId, std::int32_t id, BitStream& stream) override
    {
        std::uint8_t bytes[kCreationBytes];
        // A stream too short for the creation bytes yields no object and is not counted in `made`.
        if (!stream.readBytes(bytes, sizeof(bytes))) return nullptr;
        ++made;
        // The parent is set to 0 because a loaded object is only counted, never saved again.
        return std::make_shared<BenchObject>(type, id, 0);
    }
    void readUpdateState(NetObj&, BitStream& stream) override
    {
        // Takes the state written by writeUpdateState off the stream and drops the value.
        std::uint32_t state = 0;
        (void)stream.read(state);
    }
    void postLoad(NetObj&) override {}
    void getLoadedIds(std::vector<std::int32_t>&, std::vector<std::int32_t>&) override {}
    int made = 0;
};

struct Times {
    double save = 0, load = 0;
    int loaded = 0;
};

Times runTask(const std::string& path, int shapes)
{
    // Each run starts without the previous run's file, so it inserts into empty tables instead of
    // replacing rows.
    std::filesystem::remove(path);
    // The feed and the access object are declared outside the manager's scope because the manager
    // holds pointers to both and must be destroyed first.
    BenchFeed feed;
    BenchAccess access;
    const int bodies = std::max(1, shapes / kShapesPerBody);
    for (int b = 1; b <= bodies; ++b) feed.add(std::make_shared<BenchObject>(NetObjType::Body, b, 0));
    // Deals the shapes out in turn: with 100 bodies, shapes 1, 101 and 201 go to body 1 and shape
    // 100 to body 100. runRaw uses the same formula.
    for (int s = 1; s <= shapes; ++s) feed.add(std::make_shared<BenchObject>(NetObjType::Shape, s, 1 + (s - 1) % bodies));
    Times times;
    {
        DatabaseManager manager;
        manager.setChangeFeed(&feed);
        manager.setObjectAccess(&access);
        manager.createDatabase();
        manager.openSaveFile(path);
        // The clock starts once the file is open, so creating the tables is not part of the save
        // time. runRaw leaves it out as well.
        auto start = Clock::now();
        manager.saveAll(1, true);
        // The save runs as a task, so the clock may stop only after this wait.
        manager.waitForTask();
        times.save = millisecondsSince(start);

        start = Clock::now();
        const float area[4] = {-1, 11, -1, 11};
        manager.requestLoadArea(0, area, {});
        manager.waitForTask();
        // Delivery counts towards the load time, and `made` is read only after it.
        manager.deliverLoadedAreas();
        times.load = millisecondsSince(start);
        times.loaded = access.made;
    }
    return times;
}

// Ends the whole process on a mismatch, so no times are printed for a run with a failed statement.
// An insert is expected to give SQLITE_DONE, other calls SQLITE_OK.
void check(int result, int expected)
{
    if (result != expected) {
        std::fprintf(stderr, "sqlite result %d, expected %d\n", result, expected);
        std::exit(1);
    }
}

// The same rows written and read with one prepared statement per table.
Times runRaw(const std::string& path, int shapes)
{
    std::filesystem::remove(path);
    {
        // The schema comes from the gateway, so both sides write into identical tables.
        Database database;
        std::int32_t version = 0;
        database.open(path, version);
    }
    sqlite3* db = nullptr;
    // Opened without the create flag, so a missing file is an error here rather than a new, empty
    // database.
    check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const int bodies = std::max(1, shapes / kShapesPerBody);
    // Row sizes as the task stores them: head, index fields, creation data, state.
    std::vector<std::uint8_t> row(7 + 4 + kCreationBytes + 4, 1);
    // 7 + 18 + 40 + 4 = 69 bytes, against 55 for a shape's row.
    std::vector<std::uint8_t> bodyRow(7 + 18 + kCreationBytes + 4, 1);
    Times times;
    auto start = Clock::now();
    // One transaction for all rows; without it SQLite would commit every insert on its own, and
    // the commits would dominate the time.
    check(sqlite3_exec(db, "BEGIN TRANSACTION", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* body = nullptr;
    sqlite3_stmt* bounds = nullptr;
    sqlite3_stmt* shape = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO RigidBody (id, worldId, data) VALUES (?, ?, ?)", -1, &body, nullptr), SQLITE_OK);
    check(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO RigidBodyBounds (id, minX, maxX, minY, maxY) VALUES(?, ?, ?, ?, ?)", -1, &bounds, nullptr), SQLITE_OK);
    check(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO ChildShape (id, bodyId, data) VALUES(?, ?, ?)", -1, &shape, nullptr), SQLITE_OK);
    for (int b = 1; b <= bodies; ++b) {
        sqlite3_bind_int64(body, 1, b);
        sqlite3_bind_int64(body, 2, 0);
        sqlite3_bind_blob(body, 3, bodyRow.data(), int(bodyRow.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(body), SQLITE_DONE);
        // A statement must be reset before it can be bound and stepped again. The reset keeps the
        // old bindings, so each round overwrites all of them.
        sqlite3_reset(body);
        sqlite3_bind_int64(bounds, 1, b);
        sqlite3_bind_double(bounds, 2, 0);
        sqlite3_bind_double(bounds, 3, 10);
        sqlite3_bind_double(bounds, 4, 0);
        sqlite3_bind_double(bounds, 5, 10);
        check(sqlite3_step(bounds), SQLITE_DONE);
        sqlite3_reset(bounds);
    }
    for (int s = 1; s <= shapes; ++s) {
        sqlite3_bind_int64(shape, 1, s);
        sqlite3_bind_int64(shape, 2, 1 + (s - 1) % bodies);
        sqlite3_bind_blob(shape, 3, row.data(), int(row.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(shape), SQLITE_DONE);
        sqlite3_reset(shape);
    }
    sqlite3_finalize(body);
    sqlite3_finalize(bounds);
    sqlite3_finalize(shape);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    times.save = millisecondsSince(start);

    // The load by area asks what the task asks, statement for statement: the bodies in the area,
    // their rows, their shapes, the joints of each shape, the controllers each shape and joint
    // hosts, and the harvestables in the area.
    start = Clock::now();
    check(sqlite3_exec(db, "BEGIN TRANSACTION", nullptr, nullptr, nullptr), SQLITE_OK);
    std::size_t bytes = 0;
    const auto prepare = [&](const char* sql) {
        sqlite3_stmt* statement = nullptr;
        check(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK);
        return statement;
    };
    // Steps through a bound statement: each row's id (column 0, when `idColumn`) and its data.
    const auto rows = [&](sqlite3_stmt* statement, bool idColumn, std::vector<std::int32_t>* ids) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // The id is read from column 0 whatever `idColumn` says, so pass `ids` only with a
            // statement that selects the id first.
            if (ids != nullptr) ids->push_back(sqlite3_column_int(statement, 0));
            const int data = idColumn ? 1 : 0;
            // A row whose data is not a blob, such as NULL, adds no bytes.
            if (sqlite3_column_type(statement, data) == SQLITE_BLOB) {
                bytes += std::size_t(sqlite3_column_bytes(statement, data));
                (void)sqlite3_column_blob(statement, data);
            }
        }
        sqlite3_reset(statement);
    };
    // Appends the ids whose bounds overlap the area in world 0. The four area values are bound in
    // the order of the conditions: maxX >= -1, minX <= 11, maxY >= -1, minY <= 11.
    const auto inArea = [&](const char* sql, std::vector<std::int32_t>& ids) {
        sqlite3_stmt* find = prepare(sql);
        sqlite3_bind_int64(find, 1, 0);
        const double area[4] = {-1, 11, -1, 11};
        for (int i = 0; i < 4; ++i) sqlite3_bind_double(find, 2 + i, area[i]);
        while (sqlite3_step(find) == SQLITE_ROW) ids.push_back(sqlite3_column_int(find, 0));
        sqlite3_finalize(find);
    };
    std::vector<std::int32_t> bodyIds, shapeIds, jointIds, harvestableIds;
    inArea("SELECT RigidBody.id FROM RigidBody, RigidBodyBounds WHERE RigidBody.id=RigidBodyBounds.id AND worldId=? "
           "AND maxX>=? AND minX<=? AND maxY>=? AND minY<=?",
           bodyIds);
    sqlite3_stmt* bodyData = prepare("SELECT data FROM RigidBody WHERE id=?");
    sqlite3_stmt* shapeRows = prepare("SELECT id, data FROM ChildShape WHERE bodyId=?");
    for (std::int32_t id : bodyIds) {
        sqlite3_bind_int64(bodyData, 1, id);
        rows(bodyData, false, nullptr);
    }
    for (std::int32_t id : bodyIds) {
        sqlite3_bind_int64(shapeRows, 1, id);
        rows(shapeRows, true, &shapeIds);
    }
    // No joints, controllers or harvestables are inserted, so these queries find nothing, yet
    // their lookups are part of the cost. By default the load runs 1 + 100 + 100 + 10,000 + 10,000
    // + 1 = 20,202 queries.
    sqlite3_stmt* joints = prepare("SELECT id, data FROM Joint WHERE childShapeIdA=?");
    for (std::int32_t id : shapeIds) {
        sqlite3_bind_int64(joints, 1, id);
        rows(joints, true, &jointIds);
    }
    sqlite3_stmt* controllers = prepare("SELECT data FROM Controller WHERE hostId=? AND hostType=?");
    // Host type 1 goes with shape ids and 2 with joint ids. This has to follow the joint loop,
    // which fills `jointIds`.
    for (const auto& [ids, hostType] : {std::pair{&shapeIds, 1}, std::pair{&jointIds, 2}}) {
        for (std::int32_t id : *ids) {
            sqlite3_bind_int64(controllers, 1, id);
            sqlite3_bind_int64(controllers, 2, hostType);
            rows(controllers, false, nullptr);
        }
    }
    for (sqlite3_stmt* statement : {bodyData, shapeRows, joints, controllers}) sqlite3_finalize(statement);
    inArea("SELECT Harvestable.id FROM Harvestable, HarvestableBounds WHERE Harvestable.id=HarvestableBounds.id "
           "AND worldId=? AND maxX>=? AND minX<=? AND maxY>=? AND minY<=?",
           harvestableIds);
    // Bodies and shapes together, 100 + 10,000 = 10,100 by default, to set beside the count of
    // objects the task made.
    times.loaded = int(bodyIds.size() + shapeIds.size());
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    times.load = millisecondsSince(start);
    sqlite3_close_v2(db);
    return times;
}

using bench::median;

}  // namespace

// Runs both sides once untimed, then in turn, so that a drift in the machine's load reaches both.
// A ratio above 1 means the task took longer than raw SQLite.
int main(int argc, char** argv)
{
    // Text that is not a number reads as 0 and is raised to 1 shape.
    const int shapes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    // A writable array, because mkdtemp puts the folder's real name over the X's.
    char folder[] = "/tmp/vorlix-bench-save-XXXXXX";
    if (::mkdtemp(folder) == nullptr) return 1;
    const std::string taskPath = std::string(folder) + "/task.db";
    const std::string rawPath = std::string(folder) + "/raw.db";

    runTask(taskPath, shapes);
    runRaw(rawPath, shapes);
    std::vector<double> taskSave, taskLoad, rawSave, rawLoad;
    int loaded = 0, rawLoaded = 0;
    for (int run = 0; run < kRuns; ++run) {
        const Times task = runTask(taskPath, shapes);
        const Times raw = runRaw(rawPath, shapes);
        taskSave.push_back(task.save);
        taskLoad.push_back(task.load);
        rawSave.push_back(raw.save);
        rawLoad.push_back(raw.load);
        loaded = task.loaded;
        rawLoaded = raw.loaded;
    }
    std::printf("%-8s %-12s %14s %14s %10s %10s\n", "shapes", "step", "task_ms", "raw_sqlite_ms", "ratio",
                "rows");
    // The row count here is the shapes alone; the bodies are written too but not counted.
    std::printf("%-8d %-12s %14.2f %14.2f %10.2f %10d\n", shapes, "save", median(taskSave), median(rawSave),
                median(taskSave) / median(rawSave), shapes);
    // Prints the task's count and the raw count from the last run. Equal numbers show that both
    // sides loaded the same amount, without which the ratio means little.
    std::printf("%-8d %-12s %14.2f %14.2f %10.2f %10d/%d\n", shapes, "load_area", median(taskLoad), median(rawLoad),
                median(taskLoad) / median(rawLoad), loaded, rawLoaded);
    std::filesystem::remove_all(folder);
    return 0;
}
