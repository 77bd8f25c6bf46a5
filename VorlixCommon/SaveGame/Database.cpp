#include "VorlixCommon/SaveGame/Database.h"

#include <sqlite3.h>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/SaveGame/BlobData.h"
#include "VorlixCommon/SaveGame/SaveSchema.h"

namespace {

// The longest row an object record with a 16-bit length can carry.
constexpr std::size_t kMaxObjectRowBytes = 0xFFFF - 2;

void logDatabaseError(int line, const std::string& text)
{
    logWrite(formatLogText("Database", line, text), LogColour::Error, LogFlag::Error);
}

}  // namespace

// One prepared statement: bound, stepped and finalized with every result checked. A statement
// left by an exception is finalized without a check, so the connection can close.
class Database::Statement {
public:
    Statement(const Database& database, const char* sql, int line) : m_database(database), m_line(line)
    {
        const int result = sqlite3_prepare_v2(database.m_db, sql, -1, &m_statement, nullptr);
        m_database.checkResult(result, SQLITE_OK, line);
    }
    ~Statement()
    {
        if (m_statement != nullptr) sqlite3_finalize(m_statement);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bindInt(int index, std::int64_t value)
    {
        m_database.checkResult(sqlite3_bind_int64(m_statement, index, value), SQLITE_OK, m_line);
        return *this;
    }
    Statement& bindDouble(int index, double value)
    {
        m_database.checkResult(sqlite3_bind_double(m_statement, index, value), SQLITE_OK, m_line);
        return *this;
    }
    // SQLite copies the bytes at bind time; a null pointer binds NULL.
    Statement& bindBlob(int index, const void* data, std::size_t size)
    {
        const int result = data == nullptr ? sqlite3_bind_null(m_statement, index)
                                           : sqlite3_bind_blob64(m_statement, index, data, size, SQLITE_TRANSIENT);
        m_database.checkResult(result, SQLITE_OK, m_line);
        return *this;
    }
    Statement& bindArea(int first, const Area& area)
    {
        return bindDouble(first, area.minX).bindDouble(first + 1, area.maxX).bindDouble(first + 2, area.minY)
            .bindDouble(first + 3, area.maxY);
    }

    void run() { m_database.checkResult(sqlite3_step(m_statement), SQLITE_DONE, m_line); }
    // True while a row is there; the step that ends the rows is checked for SQLITE_DONE.
    bool nextRow()
    {
        const int result = sqlite3_step(m_statement);
        if (result == SQLITE_ROW) return true;
        m_database.checkResult(result, SQLITE_DONE, m_line);
        return false;
    }
    void reset() { m_database.checkResult(sqlite3_reset(m_statement), SQLITE_OK, m_line); }
    void finalize()
    {
        sqlite3_stmt* statement = m_statement;
        m_statement = nullptr;
        m_database.checkResult(sqlite3_finalize(statement), SQLITE_OK, m_line);
    }

    std::int32_t columnInt(int column) const { return sqlite3_column_int(m_statement, column); }
    // Appends the column's bytes as a record whose length counts its own lengthBytes.
    void appendRecord(int column, BitStream& out, int lengthBytes) const
    {
        const int size = sqlite3_column_bytes(m_statement, column);
        const void* data = sqlite3_column_blob(m_statement, column);
        if (lengthBytes == 2) {
            // A longer row cannot be framed; it is reported and left out, so the records that
            // follow stay readable.
            if (static_cast<std::size_t>(size) > kMaxObjectRowBytes) {
                logDatabaseError(m_line, "Row of " + std::to_string(size) + " bytes is too long for a record, skipped");
                return;
            }
            out.write(static_cast<std::uint16_t>(size + 2));
        } else if (lengthBytes == 4) {
            out.write(static_cast<std::uint32_t>(size + 4));
        }
        if (size > 0) out.writeBytes(data, static_cast<std::size_t>(size));
    }

private:
    const Database& m_database;
    int m_line;
    sqlite3_stmt* m_statement = nullptr;
};

Database::Database() { checkGlobalResult(sqlite3_config(SQLITE_CONFIG_MULTITHREAD), SQLITE_OK, __LINE__); }

Database::~Database()
{
    if (m_db != nullptr) {
        const int result = sqlite3_close_v2(m_db);
        m_db = nullptr;
        if (result != SQLITE_OK) logDatabaseError(__LINE__, "Database result was: " + std::to_string(result) + ", expected: 0");
    }
    const int result = sqlite3_shutdown();
    if (result != SQLITE_OK) logDatabaseError(__LINE__, "Database result was: " + std::to_string(result) + ", expected: 0");
}

void Database::checkResult(int result, int expected, int line) const
{
    if (result == expected) return;
    const int extended = m_db != nullptr ? (sqlite3_extended_errcode(m_db) >> 8) : 0;
    logDatabaseError(line, "Database result was: " + std::to_string(result) + ", " + std::to_string(extended) +
                               ", expected: " + std::to_string(expected) + " : Database(" + std::to_string(line) + ")");
    throw DatabaseException("", result, extended);
}

void Database::checkGlobalResult(int result, int expected, int line)
{
    if (result == expected) return;
    logDatabaseError(line, "Database result was: " + std::to_string(result) + ", expected: " + std::to_string(expected) +
                               " : Database(" + std::to_string(line) + ")");
    throw DatabaseException("", result, 0);
}

Database::OpenResult Database::open(const std::string& path, std::int32_t& version, bool allowCreate)
{
    VORLIX_ASSERT(m_db == nullptr);
    const std::string expanded = expandEnginePath(path);
    int result = sqlite3_open_v2(expanded.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    if (result == SQLITE_CANTOPEN) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        if (!allowCreate) {
            logDatabaseError(__LINE__, "Failed to open save file: '" + path + "'");
            return OpenFailed;
        }
        result = sqlite3_open_v2(expanded.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (result != SQLITE_OK) {
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            logDatabaseError(__LINE__, "Failed to create save file: '" + path + "'");
            return OpenFailed;
        }
        initialiseNewFile();
        version = SaveGameVersion;
        return CreatedNew;
    }
    if (result != SQLITE_OK) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        logDatabaseError(__LINE__, "Failed to open save file: '" + path + "'");
        return OpenFailed;
    }
    try {
        // A file whose creation was cut short holds no table at all: it is made again.
        if (allowCreate && queryInt("SELECT COUNT(*) FROM sqlite_master") == 0) {
            initialiseNewFile();
            version = SaveGameVersion;
            return CreatedNew;
        }
        version = queryInt("SELECT savegameversion FROM Game");
    } catch (const DatabaseException&) {
        // Not a save file (no Game table), or an unreadable one.
        close();
        logDatabaseError(__LINE__, "Failed to open save file: '" + path + "'");
        return OpenFailed;
    }
    // A file of a newer program is left exactly as it is; the caller refuses it.
    if (version > SaveGameVersion) return OpenedExisting;
    if (version == 20 &&
        !execute("CREATE TABLE IF NOT EXISTS GenericDataUuid( id BINARY( 16 ), channel INTEGER, data BLOB, PRIMARY "
                 "KEY( id, channel ) );"))
        return OpenFailed;
    execute("VACUUM");
    return OpenedExisting;
}

// The schema and its Game row go in as one transaction: a file cut short while it is being made
// is either empty or complete.
void Database::initialiseNewFile()
{
    execute("BEGIN TRANSACTION");
    createTables();
    executeInt("INSERT INTO Game VALUES (?, 0, 0, 0)", SaveGameVersion);
    BitStream mods;
    mods.write(std::uint32_t(0));
    setMods(mods.getData(), mods.getNumberOfBytesUsed());
    execute("COMMIT");
}

bool Database::openReadOnly(const std::string& path, std::int32_t& version)
{
    VORLIX_ASSERT(m_db == nullptr);
    const std::string expanded = expandEnginePath(path);
    if (sqlite3_open_v2(expanded.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return false;
    }
    try {
        version = queryInt("SELECT savegameversion FROM Game");
    } catch (const DatabaseException&) {
        close();
        return false;
    }
    return true;
}

void Database::close()
{
    if (m_db == nullptr) return;
    sqlite3* db = m_db;
    m_db = nullptr;
    checkGlobalResult(sqlite3_close_v2(db), SQLITE_OK, __LINE__);
}

bool Database::execute(const char* sql)
{
    Statement statement(*this, sql, __LINE__);
    statement.run();
    statement.finalize();
    return true;
}

bool Database::executeInt(const char* sql, std::int32_t value)
{
    Statement statement(*this, sql, __LINE__);
    statement.bindInt(1, value).run();
    statement.finalize();
    return true;
}

std::int32_t Database::queryInt(const char* sql)
{
    Statement statement(*this, sql, __LINE__);
    std::int32_t value = -1;
    while (statement.nextRow()) value = statement.columnInt(0);
    statement.finalize();
    return value;
}

int Database::createTables()
{
    const char* rest = kSaveSchemaText;
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    int result = sqlite3_prepare_v2(m_db, rest, -1, &statement, &tail);
    while (result == SQLITE_OK && statement != nullptr) {
        const int step = sqlite3_step(statement);
        const int finalized = sqlite3_finalize(statement);
        statement = nullptr;
        checkResult(step, SQLITE_DONE, __LINE__);
        checkResult(finalized, SQLITE_OK, __LINE__);
        rest = tail;
        result = sqlite3_prepare_v2(m_db, rest, -1, &statement, &tail);
    }
    if (statement != nullptr) sqlite3_finalize(statement);
    return result;
}

// ---- Game row ------------------------------------------------------------------------------------

void Database::setMods(const void* data, std::size_t size)
{
    Statement statement(*this, "UPDATE Game SET mods = ?", __LINE__);
    statement.bindBlob(1, data, size).run();
    statement.finalize();
}

void Database::loadMods(BitStream& out) { loadAll("SELECT mods FROM Game", out, 0); }

// ---- Object rows -----------------------------------------------------------------------------------

void Database::saveRigidBody(std::int32_t id, std::uint16_t worldId, const Area& bounds, const void* data,
                             std::size_t size)
{
    Statement row(*this, "INSERT OR REPLACE INTO RigidBody (id, worldId, data) VALUES (?, ?, ?)", __LINE__);
    row.bindInt(1, id).bindInt(2, worldId).bindBlob(3, data, size).run();
    row.finalize();
    Statement box(*this, "INSERT OR REPLACE INTO RigidBodyBounds (id, minX, maxX, minY, maxY) VALUES(?, ?, ?, ?, ?)",
                  __LINE__);
    box.bindInt(1, id).bindArea(2, bounds).run();
    box.finalize();
}

void Database::saveChildShape(std::int32_t id, std::int32_t bodyId, const void* data, std::size_t size)
{
    Statement row(*this, "INSERT OR REPLACE INTO ChildShape (id, bodyId, data) VALUES(?, ?, ?)", __LINE__);
    row.bindInt(1, id).bindInt(2, bodyId).bindBlob(3, data, size).run();
    row.finalize();
}

void Database::saveJoint(std::int32_t id, std::int32_t childShapeA, std::int32_t childShapeB, const void* data,
                         std::size_t size)
{
    Statement row(*this, "INSERT OR REPLACE INTO Joint (id, childShapeIdA, childShapeIdB, data) VALUES(?, ?, ?, ?)",
                  __LINE__);
    row.bindInt(1, id).bindInt(2, childShapeA).bindInt(3, childShapeB).bindBlob(4, data, size).run();
    row.finalize();
}

void Database::saveController(std::int32_t id, std::int32_t hostId, std::uint8_t hostType, const void* data,
                              std::size_t size)
{
    Statement row(*this, "INSERT OR REPLACE INTO Controller (id, hostId, hostType, data) VALUES(?, ?, ?, ?)",
                  __LINE__);
    row.bindInt(1, id).bindInt(2, hostId).bindInt(3, hostType).bindBlob(4, data, size).run();
    row.finalize();
}

void Database::saveHarvestable(std::int32_t id, std::uint16_t worldId, const Area& bounds, const void* data,
                               std::size_t size)
{
    Statement row(*this, "INSERT OR REPLACE INTO Harvestable (id, worldId, data) VALUES (?, ?, ?)", __LINE__);
    row.bindInt(1, id).bindInt(2, worldId).bindBlob(3, data, size).run();
    row.finalize();
    Statement box(*this,
                  "INSERT OR REPLACE INTO HarvestableBounds (id, minX, maxX, minY, maxY) VALUES(?, ?, ?, ?, ?)",
                  __LINE__);
    box.bindInt(1, id).bindArea(2, bounds).run();
    box.finalize();
}

void Database::saveContainer(std::int32_t id, const void* data, std::size_t size)
{
    Statement row(*this, "INSERT OR REPLACE INTO Container (id, data) VALUES(?, ?)", __LINE__);
    row.bindInt(1, id).bindBlob(2, data, size).run();
    row.finalize();
}

void Database::saveTool(std::int32_t id, const void* data, std::size_t size)
{
    Statement row(*this, "INSERT OR REPLACE INTO Tool (id, data) VALUES(?, ?)", __LINE__);
    row.bindInt(1, id).bindBlob(2, data, size).run();
    row.finalize();
}

void Database::deleteById(const char* sql, std::int32_t id, int line)
{
    Statement statement(*this, sql, line);
    statement.bindInt(1, id).run();
    statement.finalize();
}

void Database::deleteRigidBody(std::int32_t id)
{
    deleteById("DELETE FROM RigidBody WHERE id=?", id, __LINE__);
    deleteById("DELETE FROM RigidBodyBounds WHERE id=?", id, __LINE__);
}
void Database::deleteChildShape(std::int32_t id) { deleteById("DELETE FROM ChildShape WHERE id=?", id, __LINE__); }
void Database::deleteJoint(std::int32_t id) { deleteById("DELETE FROM Joint WHERE id=?", id, __LINE__); }
void Database::deleteController(std::int32_t id) { deleteById("DELETE FROM Controller WHERE id=?", id, __LINE__); }
void Database::deleteHarvestable(std::int32_t id)
{
    deleteById("DELETE FROM Harvestable WHERE id=?", id, __LINE__);
    deleteById("DELETE FROM HarvestableBounds WHERE id=?", id, __LINE__);
}
void Database::deleteContainer(std::int32_t id) { deleteById("DELETE FROM Container WHERE id=?", id, __LINE__); }
// Without it a tool that was put away came back with the next load.
void Database::deleteTool(std::int32_t id) { deleteById("DELETE FROM Tool WHERE id=?", id, __LINE__); }

void Database::findInArea(const char* sql, std::vector<std::int32_t>& ids, std::uint16_t worldId, const Area& area)
{
    Statement statement(*this, sql, __LINE__);
    statement.bindInt(1, worldId).bindArea(2, area);
    while (statement.nextRow()) ids.push_back(statement.columnInt(0));
    statement.finalize();
}

void Database::findRigidBodiesInArea(std::vector<std::int32_t>& ids, std::uint16_t worldId, const Area& area)
{
    findInArea("SELECT RigidBody.id FROM RigidBody, RigidBodyBounds WHERE RigidBody.id=RigidBodyBounds.id AND "
               "worldId=? \t\t\t\t\t\t\t\t\t   \tAND maxX>=? AND minX<=? AND maxY>=? AND minY<=?",
               ids, worldId, area);
}

void Database::findHarvestablesInArea(std::vector<std::int32_t>& ids, std::uint16_t worldId, const Area& area)
{
    findInArea("SELECT Harvestable.id FROM Harvestable, HarvestableBounds WHERE Harvestable.id=HarvestableBounds.id "
               "AND worldId=? \t\t\t\t\t\t\t\t\t   \tAND maxX>=? AND minX<=? AND maxY>=? AND minY<=?",
               ids, worldId, area);
}

// With ids: the statement selects (id, data) and the ids found are appended too.
void Database::loadPerKey(const char* sql, const std::vector<std::int32_t>& keys, std::vector<std::int32_t>* ids,
                          BitStream& out)
{
    Statement statement(*this, sql, __LINE__);
    for (std::int32_t key : keys) {
        statement.bindInt(1, key);
        while (statement.nextRow()) {
            if (ids != nullptr) {
                ids->push_back(statement.columnInt(0));
                statement.appendRecord(1, out, 2);
            } else {
                statement.appendRecord(0, out, 2);
            }
        }
        statement.reset();
    }
    statement.finalize();
}

void Database::loadAll(const char* sql, BitStream& out, int lengthBytes)
{
    Statement statement(*this, sql, __LINE__);
    while (statement.nextRow()) statement.appendRecord(0, out, lengthBytes);
    statement.finalize();
}

void Database::loadRigidBodies(const std::vector<std::int32_t>& ids, BitStream& out)
{
    loadPerKey("SELECT data FROM RigidBody WHERE id=?", ids, nullptr, out);
}

void Database::loadAllRigidBodies(std::vector<std::int32_t>& ids, BitStream& out)
{
    Statement statement(*this, "SELECT id, data FROM RigidBody", __LINE__);
    while (statement.nextRow()) {
        ids.push_back(statement.columnInt(0));
        statement.appendRecord(1, out, 2);
    }
    statement.finalize();
}

void Database::loadChildShapes(const std::vector<std::int32_t>& bodyIds, std::vector<std::int32_t>& ids,
                               BitStream& out)
{
    loadPerKey("SELECT id, data FROM ChildShape WHERE bodyId=?", bodyIds, &ids, out);
}

void Database::loadJoints(const std::vector<std::int32_t>& childShapeIds, std::vector<std::int32_t>& ids,
                          BitStream& out)
{
    loadPerKey("SELECT id, data FROM Joint WHERE childShapeIdA=?", childShapeIds, &ids, out);
}

void Database::loadControllers(const std::vector<std::int32_t>& ids, BitStream& out)
{
    loadPerKey("SELECT data FROM Controller WHERE id=?", ids, nullptr, out);
}

void Database::loadControllersByHost(const std::vector<HostKey>& hosts, BitStream& out)
{
    Statement statement(*this, "SELECT data FROM Controller WHERE hostId=? AND hostType=?", __LINE__);
    for (const HostKey& host : hosts) {
        statement.bindInt(1, host.hostId).bindInt(2, host.hostType);
        while (statement.nextRow()) statement.appendRecord(0, out, 2);
        statement.reset();
    }
    statement.finalize();
}

void Database::loadHarvestables(const std::vector<std::int32_t>& ids, BitStream& out)
{
    loadPerKey("SELECT data FROM Harvestable WHERE id=?", ids, nullptr, out);
}

void Database::loadAllHarvestables(BitStream& out) { loadAll("SELECT data FROM Harvestable", out, 2); }
void Database::loadAllContainers(BitStream& out) { loadAll("SELECT data FROM Container", out, 2); }
void Database::loadAllTools(BitStream& out) { loadAll("SELECT data FROM Tool", out, 2); }
void Database::loadAllPlayers(BitStream& out) { loadAll("SELECT data FROM Player", out, 2); }

// ---- Blob rows -------------------------------------------------------------------------------------

// Key values are unsigned and bound as such, so an id of 2^31 or more keeps its value and the
// MAX(id) seeding of the id counters sees it.
void Database::saveBlobRow(const char* sql, const BlobDataKey& key, std::uint8_t flags, const void* data,
                           std::size_t size)
{
    Statement row(*this, sql, __LINE__);
    row.bindInt(1, key.id).bindInt(2, key.channel).bindInt(3, key.worldId).bindInt(4, flags).bindBlob(5, data, size).run();
    row.finalize();
}

void Database::saveScriptData(const BlobDataKey& key, std::uint8_t flags, const void* data, std::size_t size)
{
    saveBlobRow("INSERT OR REPLACE INTO ScriptData (id, channel, worldId, flags, data) VALUES(?, ?, ?, ?, ?)", key,
                flags, data, size);
}

void Database::saveGenericData(const BlobDataKey& key, std::uint8_t flags, const void* data, std::size_t size)
{
    saveBlobRow("INSERT OR REPLACE INTO GenericData (id, channel, worldId, flags, data) VALUES(?, ?, ?, ?, ?)", key,
                flags, data, size);
}

void Database::saveGenericDataUuid(const Uuid& id, std::uint32_t channel, const void* data, std::size_t size)
{
    Statement row(*this, "INSERT OR REPLACE INTO GenericDataUuid (id, channel, data) VALUES(?, ?, ?)", __LINE__);
    row.bindBlob(1, id.data(), Uuid::kSize).bindInt(2, channel).bindBlob(3, data, size).run();
    row.finalize();
}

void Database::deleteScriptData(std::uint32_t id, std::uint32_t channel)
{
    Statement row(*this, "DELETE FROM ScriptData WHERE id=? AND channel=?", __LINE__);
    row.bindInt(1, id).bindInt(2, channel).run();
    row.finalize();
}

void Database::deleteGenericData(std::uint32_t id, std::uint32_t channel)
{
    Statement row(*this, "DELETE FROM GenericData WHERE id=? AND channel=?", __LINE__);
    row.bindInt(1, id).bindInt(2, channel).run();
    row.finalize();
}

void Database::deleteGenericDataUuid(const Uuid& id, std::uint32_t channel)
{
    Statement row(*this, "DELETE FROM GenericDataUuid WHERE id=? AND channel=?", __LINE__);
    row.bindBlob(1, id.data(), Uuid::kSize).bindInt(2, channel).run();
    row.finalize();
}

void Database::loadAllScriptData(BitStream& out) { loadAll("SELECT data FROM ScriptData", out, 4); }

void Database::loadScriptData(BitStream& out, std::uint32_t mask, std::uint32_t value)
{
    Statement statement(*this, "SELECT data FROM ScriptData WHERE (flags & ?) = ?", __LINE__);
    statement.bindInt(1, mask).bindInt(2, value);
    while (statement.nextRow()) statement.appendRecord(0, out, 4);
    statement.finalize();
}

void Database::loadGenericData(BitStream& out, std::uint32_t mask, std::uint32_t value)
{
    Statement statement(*this, "SELECT data FROM GenericData WHERE (flags & ?) = ?", __LINE__);
    statement.bindInt(1, mask).bindInt(2, value);
    while (statement.nextRow()) statement.appendRecord(0, out, 4);
    statement.finalize();
}

void Database::loadAllGenericDataUuid(BitStream& out) { loadAll("SELECT data FROM GenericDataUuid", out, 4); }
