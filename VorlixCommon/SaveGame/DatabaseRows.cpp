// The save file's rows: the game row, the object rows and the keyed blob rows, each written,
// deleted, found and read through the format's own statements.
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
#include "VorlixCommon/SaveGame/DatabaseStatement.h"
#include "VorlixCommon/SaveGame/SaveSchema.h"

// ---- Game row ------------------------------------------------------------------------------------

void Database::setMods(const void* data, std::size_t size)
{
    // The UPDATE has no WHERE, so it rewrites the mods of whatever Game row exists. With no row it
    // changes nothing and still succeeds. A null data pointer stores NULL.
    Statement statement(*this, Sql::SetMods, __LINE__);
    statement.bindBlob(1, data, size).run();
    // The explicit finalize checks the reset's result. The destructor alone would hand the
    // statement back unchecked, which is meant for the way out through an exception.
    statement.finalize();
}

// Length 0 appends the bare bytes with no length before them, so the reader must take the whole
// stream as one list.
void Database::loadMods(BitStream& out) { loadAll(Sql::LoadMods, out, 0); }

// ---- Object rows -----------------------------------------------------------------------------------

void Database::saveRigidBody(std::int32_t id, std::uint16_t worldId, const Area& bounds, const void* data,
                             std::size_t size)
{
    // The row and its box are two statements, so only a transaction around the call makes them one
    // change. Both are needed: the area search joins the tables by id and misses a body without a
    // box.
    Statement row(*this, Sql::SaveRigidBody, __LINE__);
    row.bindInt(1, id).bindInt(2, worldId).bindBlob(3, data, size).run();
    row.finalize();
    Statement box(*this, Sql::SaveRigidBodyBounds, __LINE__);
    // Fills parameters 2 to 5 in the order minX, maxX, minY, maxY. A box given as minX 5, maxX 3
    // is stored as 3 to 5.
    box.bindInt(1, id).bindBounds(2, bounds).run();
    box.finalize();
}

void Database::saveChildShape(std::int32_t id, std::int32_t bodyId, const void* data, std::size_t size)
{
    // bodyId is the column loadChildShapes searches by, so a shape saved under the wrong body
    // would load with that one.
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
    // A host is named by id and type together, since loadControllersByHost compares both.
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

// The line is the calling method's, so a failed check points at the kind of delete that asked and
// not at this shared helper. An id with no row is no error: the DELETE matches nothing and
// finishes normally.
void Database::deleteById(Sql sql, std::int32_t id, int line)
{
    Statement statement(*this, sql, line);
    statement.bindInt(1, id).run();
    statement.finalize();
}

void Database::deleteRigidBody(std::int32_t id)
{
    // The box lives in a table of its own and needs its own DELETE, or it would stay behind in the
    // area index.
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
    // Any overlap counts, touching edges included: for an area with x from 0 to 64, a box from 64
    // to 70 passes because 70 >= 0 and 64 <= 64. The ids are appended to what the vector already
    // holds.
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
    // One statement serves all keys, bound anew for each. Records come out in key order; a key
    // without rows adds nothing, a key given twice loads its rows twice, and an empty list leaves
    // the stream as it was.
    Statement statement(*this, sql, __LINE__);
    for (std::int32_t key : keys) {
        statement.bindInt(1, key);
        while (statement.nextRow()) {
            if (ids != nullptr) {
                // The id is taken before the record is framed, so a row too long for its record is
                // left out of the stream while its id is still returned. The ids can therefore
                // outnumber the records.
                ids->push_back(statement.columnInt(0));
                statement.appendRecord(1, out, 2);
            } else {
                statement.appendRecord(0, out, 2);
            }
        }
        // SQLite refuses to bind a statement that has been stepped and not reset, so the next key
        // would fail without this.
        statement.reset();
    }
    statement.finalize();
}

// lengthBytes picks the framing: 0 for none, 2 or 4 for a length that includes itself. A row of 10
// bytes read with 4 is preceded by 14.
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
    // Not keyed, so loadPerKey does not fit. An overlong row still gives its id here too.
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
    // Joints are searched by their first shape only, so a joint between shapes 7 and 9 comes once
    // for the keys 7 and 9, and not at all for 9 alone.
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
        // Needed before the next host can be bound.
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
    // The id is bound as its raw bytes, and deleteGenericDataUuid binds it the same way; the two
    // must agree for a delete to find the row.
    Statement row(*this, Sql::SaveGenericDataUuid, __LINE__);
    row.bindBlob(1, id.data(), Uuid::kSize).bindInt(2, channel).bindBlob(3, data, size).run();
    row.finalize();
}

void Database::deleteScriptData(std::uint32_t id, std::uint32_t channel)
{
    // Id and channel alone select the row; the stored worldId and flags play no part.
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

// Blob rows get a 4-byte length, so they are not held to the 65533 bytes of an object row.
void Database::loadAllScriptData(BitStream& out) { loadAll(Sql::LoadAllScriptData, out, 4); }

void Database::loadScriptData(BitStream& out, std::uint32_t mask, std::uint32_t value)
{
    Statement statement(*this, Sql::LoadScriptData, __LINE__);
    // A row is loaded when its flags, cut down to the mask, equal the value. With mask 3 and value
    // 1, flags 5 match (5 & 3 = 1) and flags 3 do not. Mask 0 with value 0 loads all rows; a value
    // with a bit outside the mask loads none.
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

// Only the data column is read, so the id and channel reach the reader only if the stored bytes
// contain them.
void Database::loadAllGenericDataUuid(BitStream& out) { loadAll(Sql::LoadAllGenericDataUuid, out, 4); }
