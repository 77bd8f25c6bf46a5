#pragma once
// The one gateway to a save file: a single SQLite connection and one operation per statement of
// the file format. Every statement is fixed text with bound parameters. Every SQLite call is
// checked against the result it must give; a mismatch is logged and thrown as DatabaseException.
//
// Load operations build no objects: they append the stored rows to bit streams as records with a
// length in front (16 bits for object rows, 32 bits for blob rows, counting the length field), so
// the database task and the upgrader can walk them.
//
// Only one Database exists in the process at a time: making one puts the SQLite library into its
// multi-threaded mode, which the library accepts only while no connection is open, and
// destroying one shuts the library down.
//
// The statements of the file format are prepared once per connection, on first use, and reset
// after each use: a save of thousands of rows would otherwise spend most of its time compiling
// the same few statements again. close() finalizes them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/SaveGame/SaveGameTypes.h"

struct sqlite3;
struct sqlite3_stmt;
class BitStream;
struct BlobDataKey;

class Database {
public:
    enum OpenResult : int {
        OpenFailed = 0,
        OpenedExisting = 1,
        CreatedNew = 2,
    };

    Database();
    ~Database();
    // Sets SQLite up for the whole process, once: its threading mode, then the library, which is
    // never shut down while the process runs. Every Database does it; code that opens
    // connections of its own calls it first.
    static void setUpLibrary();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens read-write; a missing file is created with the schema and a version-22 Game row when
    // allowCreate is set. An existing file is only read here, whatever its version or state, so
    // that a caller that refuses it leaves it byte for byte as it was; finishOpen() makes the
    // writes that belong to opening once the caller has accepted the file. Refused outright,
    // with the reason in getOpenError(): anything but a regular file (a pipe would block the
    // open for good), and a file whose structure or indexes are damaged.
    OpenResult open(const std::string& path, std::int32_t& version, bool allowCreate = true);
    bool openReadOnly(const std::string& path, std::int32_t& version);
    // Why the last open failed, for the player; empty after a successful open.
    const std::string& getOpenError() const { return m_openError; }
    // The writes of opening an existing file, for a file the caller has accepted: a version-20
    // file gains its uuid blob table, and the file is compacted.
    void finishOpen(std::int32_t version);
    // SQLite's findings about the open file's pages and indexes, at most a few lines; empty when
    // the file is whole.
    std::string checkIntegrity();
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // A transaction on the connection: BEGIN when made, COMMIT in commit(). One that ends without
    // its commit (an exception on the way out, or a COMMIT that failed) is rolled back, so what it
    // wrote goes into the file whole or not at all.
    class Transaction {
    public:
        explicit Transaction(Database& database);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

    private:
        Database& m_database;
        bool m_bCommitted = false;
    };
    // Undoes the transaction a failure left open; outside one (autocommit) there is nothing to do.
    void rollBackOpenTransaction();

    // ---- Generic statements ----------------------------------------------------------------------
    bool execute(const char* sql);
    bool executeInt(const char* sql, std::int32_t value);
    // Column 0 of the last row; -1 when there is no row (and for a NULL value read as 0).
    std::int32_t queryInt(const char* sql);
    int createTables();

    // ---- Game row -------------------------------------------------------------------------------
    void setMods(const void* data, std::size_t size);
    void loadMods(BitStream& out);

    // ---- Object rows ----------------------------------------------------------------------------
    void saveRigidBody(std::int32_t id, std::uint16_t worldId, const Area& bounds, const void* data, std::size_t size);
    void saveChildShape(std::int32_t id, std::int32_t bodyId, const void* data, std::size_t size);
    void saveJoint(std::int32_t id, std::int32_t childShapeA, std::int32_t childShapeB, const void* data,
                   std::size_t size);
    void saveController(std::int32_t id, std::int32_t hostId, std::uint8_t hostType, const void* data,
                        std::size_t size);
    void saveHarvestable(std::int32_t id, std::uint16_t worldId, const Area& bounds, const void* data,
                         std::size_t size);
    void saveContainer(std::int32_t id, const void* data, std::size_t size);
    void saveTool(std::int32_t id, const void* data, std::size_t size);

    void deleteRigidBody(std::int32_t id);
    void deleteChildShape(std::int32_t id);
    void deleteJoint(std::int32_t id);
    void deleteController(std::int32_t id);
    void deleteHarvestable(std::int32_t id);
    void deleteContainer(std::int32_t id);
    void deleteTool(std::int32_t id);

    void findRigidBodiesInArea(std::vector<std::int32_t>& ids, std::uint16_t worldId, const Area& area);
    void loadRigidBodies(const std::vector<std::int32_t>& ids, BitStream& out);
    void loadAllRigidBodies(std::vector<std::int32_t>& ids, BitStream& out);
    void loadChildShapes(const std::vector<std::int32_t>& bodyIds, std::vector<std::int32_t>& ids, BitStream& out);
    void loadJoints(const std::vector<std::int32_t>& childShapeIds, std::vector<std::int32_t>& ids, BitStream& out);
    void loadControllers(const std::vector<std::int32_t>& ids, BitStream& out);
    void loadControllersByHost(const std::vector<HostKey>& hosts, BitStream& out);
    void findHarvestablesInArea(std::vector<std::int32_t>& ids, std::uint16_t worldId, const Area& area);
    void loadHarvestables(const std::vector<std::int32_t>& ids, BitStream& out);
    void loadAllHarvestables(BitStream& out);
    void loadAllContainers(BitStream& out);
    void loadAllTools(BitStream& out);
    void loadAllPlayers(BitStream& out);

    // ---- Blob rows ------------------------------------------------------------------------------
    void saveScriptData(const BlobDataKey& key, std::uint8_t flags, const void* data, std::size_t size);
    void saveGenericData(const BlobDataKey& key, std::uint8_t flags, const void* data, std::size_t size);
    void saveGenericDataUuid(const Uuid& id, std::uint32_t channel, const void* data, std::size_t size);
    void deleteScriptData(std::uint32_t id, std::uint32_t channel);
    void deleteGenericData(std::uint32_t id, std::uint32_t channel);
    void deleteGenericDataUuid(const Uuid& id, std::uint32_t channel);
    void loadAllScriptData(BitStream& out);
    // Rows whose flags satisfy (flags & mask) == value; mask 0 and value 0 select every row.
    void loadScriptData(BitStream& out, std::uint32_t mask, std::uint32_t value);
    void loadGenericData(BitStream& out, std::uint32_t mask, std::uint32_t value);
    void loadAllGenericDataUuid(BitStream& out);

    // SQLite's message for the last failure, with the system's error text when there is one.
    std::string failureReason() const;
    // Logs "Database result was: ..." and throws DatabaseException when result != expected; the
    // exception's text is failureReason().
    void checkResult(int result, int expected, int line) const;
    static void checkGlobalResult(int result, int expected, int line);
    // Off: checkResult throws without its log lines. For the quiet tries of a save that keeps
    // failing; set on the thread that uses the connection.
    void setFailureLogging(bool on) { m_bLogFailures = on; }

    sqlite3* handle() const { return m_db; }

private:
    class Statement;
    // The fixed statements of the file format, each prepared at most once per connection.
    enum class Sql : int;

    void initialiseNewFile();
    // sqlite3_open_v2 into m_db; a connection that did not open is closed again (SQLite hands out a
    // handle even then) and m_db left null. Returns SQLite's result.
    int openConnection(const std::string& expanded, int flags);
    bool refuseUnusablePath(const std::string& path, const std::string& expanded);
    void finalizeStatements();
    void saveBlobRow(Sql sql, const BlobDataKey& key, std::uint8_t flags, const void* data, std::size_t size);
    void deleteById(Sql sql, std::int32_t id, int line);
    void findInArea(Sql sql, std::vector<std::int32_t>& ids, std::uint16_t worldId, const Area& area);
    void loadPerKey(Sql sql, const std::vector<std::int32_t>& keys, std::vector<std::int32_t>* ids, BitStream& out);
    void loadAll(Sql sql, BitStream& out, int lengthBytes);

    sqlite3* m_db = nullptr;
    // Indexed by Sql; null until first used. A statement in use is marked busy, so that a use
    // nested inside another gets a statement of its own instead of resetting the outer one.
    std::vector<sqlite3_stmt*> m_statements;
    std::vector<bool> m_statementBusy;
    std::string m_openError;
    bool m_bLogFailures = true;
};
