#include "VorlixCommon/SaveGame/Database.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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
#include "VorlixCommon/SaveGame/DatabaseStatement.h"
#include "VorlixCommon/SaveGame/SaveSchema.h"

namespace {

// The most findings of the integrity check that an error text carries.
constexpr int kIntegrityFindings = 4;

}  // namespace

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
    // A write that failed under way (the folder's mount turned read-only) is a disk I/O error in
    // SQLite's words: the folder and the system's reason say which and why.
    const int primary = sqlite3_extended_errcode(m_db) & 0xFF;
    const int systemError = sqlite3_system_errno(m_db);
    if (primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY || primary == SQLITE_IOERR) {
        const char* file = sqlite3_db_filename(m_db, "main");
        if (file != nullptr && *file != 0) {
            const std::string path = file;
            const std::size_t slash = path.find_last_of('/');
            const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
            if (::access(folder.c_str(), W_OK | X_OK) != 0)
                return reason + " (the folder '" + folder + "' may not be written: " + std::strerror(errno) + ")";
            if (::access(file, W_OK) != 0)
                return reason + " (the file '" + path + "' may not be written: " + std::strerror(errno) + ")";
            if (primary == SQLITE_IOERR) {
                // SQLite keeps no system error for a failed write of an open file: the folder's
                // file system is asked what it is now.
                int cause = systemError;
                struct statvfs space {};
                if (cause == 0 && ::statvfs(folder.c_str(), &space) == 0)
                    cause = (space.f_flag & ST_RDONLY) != 0 ? EROFS : space.f_bavail == 0 ? ENOSPC : 0;
                return reason + " (writing in the folder '" + folder + "': " + std::strerror(cause != 0 ? cause : EIO) + ")";
            }
        }
    }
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
