#include "VorlixCommon/SaveGame/Database.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <iterator>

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

enum class Database::Sql : int {
    SetMods,
    LoadMods,
    SaveRigidBody,
    SaveRigidBodyBounds,
    SaveChildShape,
    SaveJoint,
    SaveController,
    SaveHarvestable,
    SaveHarvestableBounds,
    SaveContainer,
    SaveTool,
    DeleteRigidBody,
    DeleteRigidBodyBounds,
    DeleteChildShape,
    DeleteJoint,
    DeleteController,
    DeleteHarvestable,
    DeleteHarvestableBounds,
    DeleteContainer,
    DeleteTool,
    FindRigidBodiesInArea,
    LoadRigidBodies,
    LoadAllRigidBodies,
    LoadChildShapes,
    LoadJoints,
    LoadControllers,
    LoadControllersByHost,
    FindHarvestablesInArea,
    LoadHarvestables,
    LoadAllHarvestables,
    LoadAllContainers,
    LoadAllTools,
    LoadAllPlayers,
    SaveScriptData,
    SaveGenericData,
    SaveGenericDataUuid,
    DeleteScriptData,
    DeleteGenericData,
    DeleteGenericDataUuid,
    LoadAllScriptData,
    LoadScriptData,
    LoadGenericData,
    LoadAllGenericDataUuid,
    Count,
};

namespace {

// In the order of Database::Sql.
constexpr const char* kSqlText[] = {
    "UPDATE Game SET mods = ?",
    "SELECT mods FROM Game",
    "INSERT OR REPLACE INTO RigidBody (id, worldId, data) VALUES (?, ?, ?)",
    "INSERT OR REPLACE INTO RigidBodyBounds (id, minX, maxX, minY, maxY) VALUES(?, ?, ?, ?, ?)",
    "INSERT OR REPLACE INTO ChildShape (id, bodyId, data) VALUES(?, ?, ?)",
    "INSERT OR REPLACE INTO Joint (id, childShapeIdA, childShapeIdB, data) VALUES(?, ?, ?, ?)",
    "INSERT OR REPLACE INTO Controller (id, hostId, hostType, data) VALUES(?, ?, ?, ?)",
    "INSERT OR REPLACE INTO Harvestable (id, worldId, data) VALUES (?, ?, ?)",
    "INSERT OR REPLACE INTO HarvestableBounds (id, minX, maxX, minY, maxY) VALUES(?, ?, ?, ?, ?)",
    "INSERT OR REPLACE INTO Container (id, data) VALUES(?, ?)",
    "INSERT OR REPLACE INTO Tool (id, data) VALUES(?, ?)",
    "DELETE FROM RigidBody WHERE id=?",
    "DELETE FROM RigidBodyBounds WHERE id=?",
    "DELETE FROM ChildShape WHERE id=?",
    "DELETE FROM Joint WHERE id=?",
    "DELETE FROM Controller WHERE id=?",
    "DELETE FROM Harvestable WHERE id=?",
    "DELETE FROM HarvestableBounds WHERE id=?",
    "DELETE FROM Container WHERE id=?",
    "DELETE FROM Tool WHERE id=?",
    "SELECT RigidBody.id FROM RigidBody, RigidBodyBounds WHERE RigidBody.id=RigidBodyBounds.id AND "
    "worldId=? \t\t\t\t\t\t\t\t\t   \tAND maxX>=? AND minX<=? AND maxY>=? AND minY<=?",
    "SELECT data FROM RigidBody WHERE id=?",
    "SELECT id, data FROM RigidBody",
    "SELECT id, data FROM ChildShape WHERE bodyId=?",
    "SELECT id, data FROM Joint WHERE childShapeIdA=?",
    "SELECT data FROM Controller WHERE id=?",
    "SELECT data FROM Controller WHERE hostId=? AND hostType=?",
    "SELECT Harvestable.id FROM Harvestable, HarvestableBounds WHERE Harvestable.id=HarvestableBounds.id "
    "AND worldId=? \t\t\t\t\t\t\t\t\t   \tAND maxX>=? AND minX<=? AND maxY>=? AND minY<=?",
    "SELECT data FROM Harvestable WHERE id=?",
    "SELECT data FROM Harvestable",
    "SELECT data FROM Container",
    "SELECT data FROM Tool",
    "SELECT data FROM Player",
    "INSERT OR REPLACE INTO ScriptData (id, channel, worldId, flags, data) VALUES(?, ?, ?, ?, ?)",
    "INSERT OR REPLACE INTO GenericData (id, channel, worldId, flags, data) VALUES(?, ?, ?, ?, ?)",
    "INSERT OR REPLACE INTO GenericDataUuid (id, channel, data) VALUES(?, ?, ?)",
    "DELETE FROM ScriptData WHERE id=? AND channel=?",
    "DELETE FROM GenericData WHERE id=? AND channel=?",
    "DELETE FROM GenericDataUuid WHERE id=? AND channel=?",
    "SELECT data FROM ScriptData",
    "SELECT data FROM ScriptData WHERE (flags & ?) = ?",
    "SELECT data FROM GenericData WHERE (flags & ?) = ?",
    "SELECT data FROM GenericDataUuid",
};

// The most findings of the integrity check that an error text carries.
constexpr int kIntegrityFindings = 4;

}  // namespace

// One statement in use: bound, stepped and finished with every result checked. A statement of
// the file format comes from the connection's set and goes back to it reset, with its bindings
// cleared; a statement of the caller's own text is prepared for this use and finalized. One
// left by an exception is reset or finalized without a check, so the connection stays usable
// and can close.
class Database::Statement {
public:
    Statement(const Database& database, const char* sql, int line) : m_database(database), m_line(line)
    {
        const int result = sqlite3_prepare_v2(database.m_db, sql, -1, &m_statement, nullptr);
        m_database.checkResult(result, SQLITE_OK, line);
    }
    Statement(Database& database, Sql sql, int line) : m_database(database), m_line(line)
    {
        const auto index = static_cast<std::size_t>(sql);
        if (database.m_statements.empty()) {
            database.m_statements.assign(std::size(kSqlText), nullptr);
            database.m_statementBusy.assign(std::size(kSqlText), false);
        }
        if (database.m_statementBusy[index]) {
            const int result = sqlite3_prepare_v2(database.m_db, kSqlText[index], -1, &m_statement, nullptr);
            m_database.checkResult(result, SQLITE_OK, line);
            return;
        }
        if (database.m_statements[index] == nullptr) {
            const int result = sqlite3_prepare_v3(database.m_db, kSqlText[index], -1, SQLITE_PREPARE_PERSISTENT,
                                                  &database.m_statements[index], nullptr);
            m_database.checkResult(result, SQLITE_OK, line);
        }
        m_statement = database.m_statements[index];
        database.m_statementBusy[index] = true;
        m_owner = &database;
        m_index = index;
    }
    ~Statement()
    {
        if (m_statement == nullptr) return;
        if (m_owner != nullptr) {
            sqlite3_reset(m_statement);
            sqlite3_clear_bindings(m_statement);
            m_owner->m_statementBusy[m_index] = false;
        } else {
            sqlite3_finalize(m_statement);
        }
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
    // The area index refuses a box with a side that is not a number or a minimum above its
    // maximum, and with it the whole save record; such bounds (a body flung out of all reach by
    // the physics) are stored as the box they span, a side that is not finite as 0.
    Statement& bindBounds(int first, const Area& bounds)
    {
        const auto finite = [](float value) { return std::isfinite(value) ? value : 0.0f; };
        const float x0 = finite(bounds.minX), x1 = finite(bounds.maxX), y0 = finite(bounds.minY), y1 = finite(bounds.maxY);
        return bindArea(first, Area{std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1)});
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
    // The end of a use: a cached statement is reset for the next one, any other finalized.
    void finalize()
    {
        sqlite3_stmt* statement = m_statement;
        m_statement = nullptr;
        if (m_owner != nullptr) {
            m_owner->m_statementBusy[m_index] = false;
            const int reset = sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
            m_database.checkResult(reset, SQLITE_OK, m_line);
            return;
        }
        m_database.checkResult(sqlite3_finalize(statement), SQLITE_OK, m_line);
    }

    std::int32_t columnInt(int column) const { return sqlite3_column_int(m_statement, column); }
    std::string columnText(int column) const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return text != nullptr ? std::string(text) : std::string();
    }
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
    // Set for a statement of the connection's set.
    Database* m_owner = nullptr;
    std::size_t m_index = 0;
};

Database::Database()
{
    static_assert(std::size(kSqlText) == static_cast<std::size_t>(Sql::Count), "a text for every statement");
    setUpLibrary();
}

// The threading mode may only be set while the library is not initialised, and shutting it down
// pulls it from under every connection still open: both are for the process, never for one
// connection. Set up by whoever comes first, it stays up; a library some other code of the
// process initialised first keeps its own threading mode, which is safe too.
void Database::setUpLibrary()
{
    static const int result = [] {
        sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
        return sqlite3_initialize();
    }();
    checkGlobalResult(result, SQLITE_OK, __LINE__);
}

Database::~Database()
{
    if (m_db != nullptr) {
        finalizeStatements();
        const int result = sqlite3_close_v2(m_db);
        m_db = nullptr;
        if (result != SQLITE_OK) logDatabaseError(__LINE__, "Database result was: " + std::to_string(result) + ", expected: 0");
    }
}

// SQLite's own words for the last failure, and the system's when a file operation under it failed
// (the disk full, a file that may not be written): what the player and the log are told.
std::string Database::failureReason() const
{
    if (m_db == nullptr) return {};
    std::string reason = sqlite3_errmsg(m_db);
    // A file SQLite could not make or open (the journal beside the save, mostly): its system error
    // is that of whatever it looked at last, often a file that does not exist. The save's folder
    // and the file are asked directly instead.
    const int primary = sqlite3_extended_errcode(m_db) & 0xFF;
    if (primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY) {
        const char* file = sqlite3_db_filename(m_db, "main");
        if (file != nullptr && *file != 0) {
            const std::string path = file;
            const std::size_t slash = path.find_last_of('/');
            const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
            if (::access(folder.c_str(), W_OK | X_OK) != 0)
                return reason + " (the folder '" + folder + "' may not be written: " + std::strerror(errno) + ")";
            if (::access(file, W_OK) != 0)
                return reason + " (the file '" + path + "' may not be written: " + std::strerror(errno) + ")";
        }
    }
    const int systemError = sqlite3_system_errno(m_db);
    if (systemError != 0) reason += std::string(" (") + std::strerror(systemError) + ")";
    return reason;
}

void Database::checkResult(int result, int expected, int line) const
{
    if (result == expected) return;
    const int extended = m_db != nullptr ? (sqlite3_extended_errcode(m_db) >> 8) : 0;
    const std::string reason = failureReason();
    if (m_bLogFailures)
        logDatabaseError(line, "Database result was: " + std::to_string(result) + ", " + std::to_string(extended) +
                               ", expected: " + std::to_string(expected) + " : Database(" + std::to_string(line) +
                               "): " + reason);
    throw DatabaseException(reason, result, extended, m_bLogFailures);
}

void Database::checkGlobalResult(int result, int expected, int line)
{
    if (result == expected) return;
    logDatabaseError(line, "Database result was: " + std::to_string(result) + ", expected: " + std::to_string(expected) +
                               " : Database(" + std::to_string(line) + ")");
    throw DatabaseException("", result, 0);
}

// SQLite opens whatever the name points at and then reads it: a named pipe (or a pipe in the
// place of the file's journal, which is read to see whether a transaction is to be rolled back)
// blocks that read until something writes into it, which may be never. Only regular files are
// opened; a name that does not exist yet is left to SQLite. stat follows links, so a link to a
// save file still opens.
bool Database::refuseUnusablePath(const std::string& path, const std::string& expanded)
{
    for (const std::string& name : {expanded, expanded + "-journal"}) {
        struct stat info {};
        if (::stat(name.c_str(), &info) != 0 || S_ISREG(info.st_mode)) continue;
        m_openError = "Failed to open save file: '" + path + "'\n" +
                      (name == expanded ? std::string("It is not a regular file.")
                                        : "Its journal '" + name + "' is not a regular file.");
        logDatabaseError(__LINE__, m_openError);
        return true;
    }
    return false;
}

Database::OpenResult Database::open(const std::string& path, std::int32_t& version, bool allowCreate)
{
    VORLIX_ASSERT(m_db == nullptr);
    m_openError.clear();
    const std::string expanded = expandEnginePath(path);
    if (refuseUnusablePath(path, expanded)) return OpenFailed;
    const auto fail = [&](int line, const std::string& text) {
        if (m_db != nullptr) {
            finalizeStatements();
            sqlite3_close_v2(m_db);
            m_db = nullptr;
        }
        m_openError = text;
        logDatabaseError(line, text);
        return OpenFailed;
    };
    int result = openConnection(expanded, SQLITE_OPEN_READWRITE);
    if (result == SQLITE_CANTOPEN) {
        if (!allowCreate) return fail(__LINE__, "Failed to open save file: '" + path + "'");
        result = openConnection(expanded, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (result != SQLITE_OK) return fail(__LINE__, "Failed to create save file: '" + path + "'");
        initialiseNewFile();
        version = SaveGameVersion;
        return CreatedNew;
    }
    if (result != SQLITE_OK) return fail(__LINE__, "Failed to open save file: '" + path + "'");
    std::string damage;
    try {
        // A file whose creation was cut short holds no table at all: it is made again.
        if (allowCreate && queryInt("SELECT COUNT(*) FROM sqlite_master") == 0) {
            initialiseNewFile();
            version = SaveGameVersion;
            return CreatedNew;
        }
        version = queryInt("SELECT savegameversion FROM Game");
        // A file of a newer program is refused by the caller for its version alone.
        if (version > SaveGameVersion) return OpenedExisting;
        // Damaged indexes read without complaint and give wrong answers (rows an area query
        // never finds, saves that replace the wrong row), so a damaged file is refused before
        // anything is read from it or written into it. Repairing it would rewrite the player's
        // only copy; it is left exactly as it is.
        damage = checkIntegrity();
    } catch (const DatabaseException& error) {
        // Not a save file (no Game table), or an unreadable one.
        return fail(__LINE__, "Failed to open save file: '" + path + "'\n" + error.what());
    }
    if (!damage.empty())
        return fail(__LINE__, "Failed to open save file: '" + path + "'\nThe file is damaged and was left as it is:\n" +
                                  damage);
    return OpenedExisting;
}

void Database::finishOpen(std::int32_t version)
{
    if (version == 20)
        execute("CREATE TABLE IF NOT EXISTS GenericDataUuid( id BINARY( 16 ), channel INTEGER, data BLOB, PRIMARY "
                "KEY( id, channel ) );");
    execute("VACUUM");
}

std::string Database::checkIntegrity()
{
    const std::string sql = "PRAGMA integrity_check(" + std::to_string(kIntegrityFindings) + ")";
    Statement statement(*this, sql.c_str(), __LINE__);
    std::string findings;
    while (statement.nextRow()) {
        const std::string line = statement.columnText(0);
        if (line == "ok") continue;
        if (!findings.empty()) findings += "\n";
        findings += line;
    }
    statement.finalize();
    return findings;
}

// The schema and its Game row go in as one transaction: a file cut short while it is being made
// is either empty or complete.
void Database::initialiseNewFile()
{
    Transaction transaction(*this);
    createTables();
    executeInt("INSERT INTO Game VALUES (?, 0, 0, 0)", SaveGameVersion);
    BitStream mods;
    mods.write(std::uint32_t(0));
    setMods(mods.getData(), mods.getNumberOfBytesUsed());
    transaction.commit();
}

int Database::openConnection(const std::string& expanded, int flags)
{
    const int result = sqlite3_open_v2(expanded.c_str(), &m_db, flags, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    return result;
}

Database::Transaction::Transaction(Database& database) : m_database(database) { m_database.execute("BEGIN TRANSACTION"); }

Database::Transaction::~Transaction()
{
    if (!m_bCommitted) m_database.rollBackOpenTransaction();
}

void Database::Transaction::commit()
{
    m_database.execute("COMMIT");
    m_bCommitted = true;
}

void Database::rollBackOpenTransaction()
{
    if (m_db != nullptr && sqlite3_get_autocommit(m_db) == 0) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Database::openReadOnly(const std::string& path, std::int32_t& version)
{
    VORLIX_ASSERT(m_db == nullptr);
    m_openError.clear();
    const std::string expanded = expandEnginePath(path);
    if (refuseUnusablePath(path, expanded)) return false;
    if (openConnection(expanded, SQLITE_OPEN_READONLY) != SQLITE_OK) return false;
    try {
        version = queryInt("SELECT savegameversion FROM Game");
    } catch (const DatabaseException&) {
        close();
        return false;
    }
    return true;
}

void Database::finalizeStatements()
{
    for (sqlite3_stmt*& statement : m_statements) {
        if (statement != nullptr) sqlite3_finalize(statement);
        statement = nullptr;
    }
    m_statements.clear();
    m_statementBusy.clear();
}

void Database::close()
{
    if (m_db == nullptr) return;
    finalizeStatements();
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
    Statement statement(*this, Sql::SetMods, __LINE__);
    statement.bindBlob(1, data, size).run();
    statement.finalize();
}

void Database::loadMods(BitStream& out) { loadAll(Sql::LoadMods, out, 0); }

// ---- Object rows -----------------------------------------------------------------------------------

void Database::saveRigidBody(std::int32_t id, std::uint16_t worldId, const Area& bounds, const void* data,
                             std::size_t size)
{
    Statement row(*this, Sql::SaveRigidBody, __LINE__);
    row.bindInt(1, id).bindInt(2, worldId).bindBlob(3, data, size).run();
    row.finalize();
    Statement box(*this, Sql::SaveRigidBodyBounds, __LINE__);
    box.bindInt(1, id).bindBounds(2, bounds).run();
    box.finalize();
}

void Database::saveChildShape(std::int32_t id, std::int32_t bodyId, const void* data, std::size_t size)
{
    Statement row(*this, Sql::SaveChildShape, __LINE__);
    row.bindInt(1, id).bindInt(2, bodyId).bindBlob(3, data, size).run();
    row.finalize();
}

void Database::saveJoint(std::int32_t id, std::int32_t childShapeA, std::int32_t childShapeB, const void* data,
                         std::size_t size)
{
    Statement row(*this, Sql::SaveJoint, __LINE__);
    row.bindInt(1, id).bindInt(2, childShapeA).bindInt(3, childShapeB).bindBlob(4, data, size).run();
    row.finalize();
}

void Database::saveController(std::int32_t id, std::int32_t hostId, std::uint8_t hostType, const void* data,
                              std::size_t size)
{
    Statement row(*this, Sql::SaveController, __LINE__);
    row.bindInt(1, id).bindInt(2, hostId).bindInt(3, hostType).bindBlob(4, data, size).run();
    row.finalize();
}

void Database::saveHarvestable(std::int32_t id, std::uint16_t worldId, const Area& bounds, const void* data,
                               std::size_t size)
{
    Statement row(*this, Sql::SaveHarvestable, __LINE__);
    row.bindInt(1, id).bindInt(2, worldId).bindBlob(3, data, size).run();
    row.finalize();
    Statement box(*this, Sql::SaveHarvestableBounds, __LINE__);
    box.bindInt(1, id).bindBounds(2, bounds).run();
    box.finalize();
}

void Database::saveContainer(std::int32_t id, const void* data, std::size_t size)
{
    Statement row(*this, Sql::SaveContainer, __LINE__);
    row.bindInt(1, id).bindBlob(2, data, size).run();
    row.finalize();
}

void Database::saveTool(std::int32_t id, const void* data, std::size_t size)
{
    Statement row(*this, Sql::SaveTool, __LINE__);
    row.bindInt(1, id).bindBlob(2, data, size).run();
    row.finalize();
}

void Database::deleteById(Sql sql, std::int32_t id, int line)
{
    Statement statement(*this, sql, line);
    statement.bindInt(1, id).run();
    statement.finalize();
}

void Database::deleteRigidBody(std::int32_t id)
{
    deleteById(Sql::DeleteRigidBody, id, __LINE__);
    deleteById(Sql::DeleteRigidBodyBounds, id, __LINE__);
}
void Database::deleteChildShape(std::int32_t id) { deleteById(Sql::DeleteChildShape, id, __LINE__); }
void Database::deleteJoint(std::int32_t id) { deleteById(Sql::DeleteJoint, id, __LINE__); }
void Database::deleteController(std::int32_t id) { deleteById(Sql::DeleteController, id, __LINE__); }
void Database::deleteHarvestable(std::int32_t id)
{
    deleteById(Sql::DeleteHarvestable, id, __LINE__);
    deleteById(Sql::DeleteHarvestableBounds, id, __LINE__);
}
void Database::deleteContainer(std::int32_t id) { deleteById(Sql::DeleteContainer, id, __LINE__); }
// Without it a tool that was put away came back with the next load.
void Database::deleteTool(std::int32_t id) { deleteById(Sql::DeleteTool, id, __LINE__); }

void Database::findInArea(Sql sql, std::vector<std::int32_t>& ids, std::uint16_t worldId, const Area& area)
{
    Statement statement(*this, sql, __LINE__);
    statement.bindInt(1, worldId).bindArea(2, area);
    while (statement.nextRow()) ids.push_back(statement.columnInt(0));
    statement.finalize();
}

void Database::findRigidBodiesInArea(std::vector<std::int32_t>& ids, std::uint16_t worldId, const Area& area)
{
    findInArea(Sql::FindRigidBodiesInArea, ids, worldId, area);
}

void Database::findHarvestablesInArea(std::vector<std::int32_t>& ids, std::uint16_t worldId, const Area& area)
{
    findInArea(Sql::FindHarvestablesInArea, ids, worldId, area);
}

// With ids: the statement selects (id, data) and the ids found are appended too.
void Database::loadPerKey(Sql sql, const std::vector<std::int32_t>& keys, std::vector<std::int32_t>* ids,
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

void Database::loadAll(Sql sql, BitStream& out, int lengthBytes)
{
    Statement statement(*this, sql, __LINE__);
    while (statement.nextRow()) statement.appendRecord(0, out, lengthBytes);
    statement.finalize();
}

void Database::loadRigidBodies(const std::vector<std::int32_t>& ids, BitStream& out)
{
    loadPerKey(Sql::LoadRigidBodies, ids, nullptr, out);
}

void Database::loadAllRigidBodies(std::vector<std::int32_t>& ids, BitStream& out)
{
    Statement statement(*this, Sql::LoadAllRigidBodies, __LINE__);
    while (statement.nextRow()) {
        ids.push_back(statement.columnInt(0));
        statement.appendRecord(1, out, 2);
    }
    statement.finalize();
}

void Database::loadChildShapes(const std::vector<std::int32_t>& bodyIds, std::vector<std::int32_t>& ids,
                               BitStream& out)
{
    loadPerKey(Sql::LoadChildShapes, bodyIds, &ids, out);
}

void Database::loadJoints(const std::vector<std::int32_t>& childShapeIds, std::vector<std::int32_t>& ids,
                          BitStream& out)
{
    loadPerKey(Sql::LoadJoints, childShapeIds, &ids, out);
}

void Database::loadControllers(const std::vector<std::int32_t>& ids, BitStream& out)
{
    loadPerKey(Sql::LoadControllers, ids, nullptr, out);
}

void Database::loadControllersByHost(const std::vector<HostKey>& hosts, BitStream& out)
{
    Statement statement(*this, Sql::LoadControllersByHost, __LINE__);
    for (const HostKey& host : hosts) {
        statement.bindInt(1, host.hostId).bindInt(2, host.hostType);
        while (statement.nextRow()) statement.appendRecord(0, out, 2);
        statement.reset();
    }
    statement.finalize();
}

void Database::loadHarvestables(const std::vector<std::int32_t>& ids, BitStream& out)
{
    loadPerKey(Sql::LoadHarvestables, ids, nullptr, out);
}

void Database::loadAllHarvestables(BitStream& out) { loadAll(Sql::LoadAllHarvestables, out, 2); }
void Database::loadAllContainers(BitStream& out) { loadAll(Sql::LoadAllContainers, out, 2); }
void Database::loadAllTools(BitStream& out) { loadAll(Sql::LoadAllTools, out, 2); }
void Database::loadAllPlayers(BitStream& out) { loadAll(Sql::LoadAllPlayers, out, 2); }

// ---- Blob rows -------------------------------------------------------------------------------------

// Key values are unsigned and bound as such, so an id of 2^31 or more keeps its value and the
// MAX(id) seeding of the id counters sees it.
void Database::saveBlobRow(Sql sql, const BlobDataKey& key, std::uint8_t flags, const void* data, std::size_t size)
{
    Statement row(*this, sql, __LINE__);
    row.bindInt(1, key.id).bindInt(2, key.channel).bindInt(3, key.worldId).bindInt(4, flags).bindBlob(5, data, size).run();
    row.finalize();
}

void Database::saveScriptData(const BlobDataKey& key, std::uint8_t flags, const void* data, std::size_t size)
{
    saveBlobRow(Sql::SaveScriptData, key, flags, data, size);
}

void Database::saveGenericData(const BlobDataKey& key, std::uint8_t flags, const void* data, std::size_t size)
{
    saveBlobRow(Sql::SaveGenericData, key, flags, data, size);
}

void Database::saveGenericDataUuid(const Uuid& id, std::uint32_t channel, const void* data, std::size_t size)
{
    Statement row(*this, Sql::SaveGenericDataUuid, __LINE__);
    row.bindBlob(1, id.data(), Uuid::kSize).bindInt(2, channel).bindBlob(3, data, size).run();
    row.finalize();
}

void Database::deleteScriptData(std::uint32_t id, std::uint32_t channel)
{
    Statement row(*this, Sql::DeleteScriptData, __LINE__);
    row.bindInt(1, id).bindInt(2, channel).run();
    row.finalize();
}

void Database::deleteGenericData(std::uint32_t id, std::uint32_t channel)
{
    Statement row(*this, Sql::DeleteGenericData, __LINE__);
    row.bindInt(1, id).bindInt(2, channel).run();
    row.finalize();
}

void Database::deleteGenericDataUuid(const Uuid& id, std::uint32_t channel)
{
    Statement row(*this, Sql::DeleteGenericDataUuid, __LINE__);
    row.bindBlob(1, id.data(), Uuid::kSize).bindInt(2, channel).run();
    row.finalize();
}

void Database::loadAllScriptData(BitStream& out) { loadAll(Sql::LoadAllScriptData, out, 4); }

void Database::loadScriptData(BitStream& out, std::uint32_t mask, std::uint32_t value)
{
    Statement statement(*this, Sql::LoadScriptData, __LINE__);
    statement.bindInt(1, mask).bindInt(2, value);
    while (statement.nextRow()) statement.appendRecord(0, out, 4);
    statement.finalize();
}

void Database::loadGenericData(BitStream& out, std::uint32_t mask, std::uint32_t value)
{
    Statement statement(*this, Sql::LoadGenericData, __LINE__);
    statement.bindInt(1, mask).bindInt(2, value);
    while (statement.nextRow()) statement.appendRecord(0, out, 4);
    statement.finalize();
}

void Database::loadAllGenericDataUuid(BitStream& out) { loadAll(Sql::LoadAllGenericDataUuid, out, 4); }
