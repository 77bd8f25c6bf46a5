// The save file's statements: the format's SQL texts in the order of Database::Sql, and the
// statement wrapper both the connection's code and the row code use. Included by Database.cpp and
// DatabaseRows.cpp only.
#pragma once

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/SaveGame/Database.h"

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

