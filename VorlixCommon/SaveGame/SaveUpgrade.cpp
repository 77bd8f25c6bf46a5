// Bringing a save file of an older version to the current one. Everything is read from the old
// file, converted, and written into a new file beside it; only a new file that passed its checks
// replaces the old one, which moves into the Backup folder. Until then the old file stays where
// it was, untouched, so a failure at any point leaves the save as it was.
#include <ctime>
#include <filesystem>
#include <system_error>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/SaveGame/BlobData.h"
#include "VorlixCommon/SaveGame/Database.h"
#include "VorlixCommon/SaveGame/DatabaseBlobUpgrader.h"
#include "VorlixCommon/SaveGame/DatabaseManager.h"
#include "VorlixCommon/SaveGame/ObjectRecords.h"

namespace {

// Rebuilds an old save at the current version in a temporary file, then swaps it into place.
// upgradeSaveFile loads the rows into memory streams, has DatabaseBlobUpgrader convert them,
// stores the results through the same m_database and renames the files. For versions below 12,
// addLegacyControllers adds controller records between loading and converting. The caller must
// have the old file open in m_database; on success it is open on the new one.
const Uuid kSpotLightUuid = uuidFromString("ed27f5e2-cac5-4a32-a5d9-49f116acc6af");

// Writes one store record of object type 3. The host id and type appear twice: first as the index
// fields, then, after the repeated id, in the creation data. nextId is raised before use and
// shared between calls, so 40 gives 41, then 42. The fixed part is 31 bytes, and typeId 25 adds
// six more.
void appendController(BitStream& controllers, std::uint8_t typeId, std::int32_t& nextId, std::uint32_t hostId,
                      std::uint8_t hostType)
{
    const auto id = static_cast<std::uint32_t>(++nextId);
    const std::size_t start = controllers.getWriteOffset();
    controllers.write(std::uint16_t(0));
    controllers.write(std::uint8_t(3));
    controllers.write(typeId);
    controllers.write(std::uint8_t(DbStore));
    controllers.write(id);
    controllers.write(hostId);
    controllers.write(hostType);
    controllers.write(id);
    controllers.write(hostId);
    controllers.write(hostType);
    controllers.write(std::uint32_t(0));
    controllers.write(std::uint32_t(0));
    if (typeId == 25) {
        controllers.write(0xDF7F00FFu);
        controllers.write(std::uint8_t(50));
        controllers.write(std::uint8_t(25));
    }
    finishRecord(controllers, start);
}

// Walks from record head to record head without reading the bodies, and rewinds before and after
// so that the stream can be read again from its beginning.
std::size_t countRecords(BitStream& stream)
{
    std::size_t count = 0;
    stream.resetReadPointer();
    ObjectRecordHead head;
    while (readObjectRecordHead(stream, head)) {
        ++count;
        stream.setReadOffset(head.start + (head.length - 2u) * 8u);
    }
    stream.resetReadPointer();
    return count;
}

// Turns saves/world.db into saves/Backup/world_ plus the local time plus .db; a path without a
// slash uses ./Backup. The dot is searched for in the file name alone, so one in a folder name is
// not taken for an extension.
std::string backupNameFor(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = file.find_last_of('.');
    const std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : file.substr(dot);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32] = {};
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%d_%H-%M-%S", &local);
    return folder + "/Backup/" + stem + "_" + stamp + extension;
}

}  // namespace

// Joints of typeId 4 get a controller of typeId 23 with host type 2, and shapes with the spotlight
// uuid get one of typeId 25 with host type 1. Joints go first, so with nextId 40 and two such
// joints the first light gets 43.
void DatabaseManager::addLegacyControllers(BitStream& shapes, BitStream& joints, BitStream& controllers,
                                           std::int32_t nextId)
{
    // Moves the write position behind the controllers already loaded, so the new records follow
    // them instead of overwriting them.
    controllers.setWriteOffset(controllers.getNumberOfBitsUsed());
    ObjectRecordHead head;
    joints.resetReadPointer();
    while (readObjectRecordHead(joints, head)) {
        if (head.typeId == 4) appendController(controllers, 23, nextId, head.id, 2);
        joints.setReadOffset(head.start + (head.length - 2u) * 8u);
    }
    joints.resetReadPointer();
    shapes.resetReadPointer();
    while (readObjectRecordHead(shapes, head)) {
        Uuid uuid;
        if (shapes.ignoreBytes(4 + 4) && shapes.read(uuid) && uuid == kSpotLightUuid)
            appendController(controllers, 25, nextId, head.id, 1);
        shapes.setReadOffset(head.start + (head.length - 2u) * 8u);
    }
    shapes.resetReadPointer();
}

// The version decides which further tables are read: a file of version 17 supplies containers,
// script data and players, but no harvestables, tools or generic data.
void DatabaseManager::upgradeSaveFile(const std::string& path, std::int32_t version)
{
    Database& database = *m_database;
    SaveStreams objects;
    std::vector<std::int32_t> bodyIds, shapeIds, jointIds;
    database.loadAllRigidBodies(bodyIds, objects[0]);
    database.loadChildShapes(bodyIds, shapeIds, objects[1]);
    database.loadJoints(shapeIds, jointIds, objects[2]);
    if (version < 12) {
        database.loadControllers(shapeIds, objects[3]);
        std::int32_t largest = 0;
        // New controller ids start above the largest shape id: shapes 3, 9 and 7 make the first
        // one 10, and no shapes make it 1.
        for (std::int32_t id : shapeIds) largest = std::max(largest, id);
        addLegacyControllers(objects[1], objects[2], objects[3], largest);
    } else {
        std::vector<HostKey> hosts;
        for (std::int32_t id : shapeIds) hosts.push_back({1, id});
        for (std::int32_t id : jointIds) hosts.push_back({2, id});
        database.loadControllersByHost(hosts, objects[3]);
    }
    if (version >= 13) database.loadAllContainers(objects[4]);
    if (version >= 19) {
        database.loadAllHarvestables(objects[5]);
        database.loadAllTools(objects[8]);
    }
    BitStream scripts, generic, players;
    if (version >= 16 && version < 19) database.loadAllScriptData(scripts);
    if (version >= 19) {
        database.loadScriptData(scripts, 0, 0);
        database.loadGenericData(generic, 0, 0);
    }
    if (version < 19) database.loadAllPlayers(players);
    SaveGameInfo info;
    readGameInfo(info);
    // Everything needed is now in memory, and the same Database object is about to open the
    // temporary file.
    database.close();

    DatabaseBlobUpgrader upgrader(version);
    SaveStreams upgraded;
    BitStream playersAsGeneric, upgradedScripts, upgradedGeneric;
    upgrader.upgradeObjects(version, objects, upgraded);
    upgrader.upgradePlayers(version, players, playersAsGeneric);
    DatabaseBlobUpgrader::upgradeScriptData(version, scripts, upgradedScripts);
    // Players are loaded only below version 19 and generic rows only from 19 on, so at most one of
    // these two calls has loaded rows behind it. Converted players enter as version 19 data,
    // whatever the version of the file.
    DatabaseBlobUpgrader::upgradeGenericData(19, playersAsGeneric, upgradedGeneric);
    DatabaseBlobUpgrader::upgradeGenericData(version, generic, upgradedGeneric);

    const std::string expanded = expandEnginePath(path);
    const std::string temporary = expanded + ".upgrading";
    std::error_code ignored;
    // Leftovers of an interrupted run must go, since the open below has to report CreatedNew.
    std::filesystem::remove(temporary, ignored);
    std::filesystem::remove(temporary + "-journal", ignored);
    try {
        std::int32_t newVersion = 0;
        if (database.open(temporary, newVersion) != Database::CreatedNew)
            throw UpgradeFailedException("Failed to create '" + temporary + "'");
        writeGameInfo(info);
        Database::Transaction transaction(database);
        const auto storeBlobs = [&](BitStream& stream, bool script) {
            stream.resetReadPointer();
            std::uint32_t length = 0;
            while (stream.read(length) && length >= 4) {
                // The length counts its own four bytes: a value of 40 leaves 36 bytes to the next
                // blob. Jumping to end keeps the walk in step even when blob.read fails; a length
                // below 4 ends the loop.
                const std::size_t end = stream.getReadOffset() + (length - 4u) * 8u;
                BlobData blob;
                if (blob.read(stream)) {
                    BitStream bytes;
                    blob.write(bytes);
                    if (script)
                        database.saveScriptData(blob.m_key, blob.m_u8Flags, bytes.getData(), bytes.getNumberOfBytesUsed());
                    else
                        database.saveGenericData(blob.m_key, blob.m_u8Flags, bytes.getData(), bytes.getNumberOfBytesUsed());
                }
                stream.setReadOffset(end);
            }
        };
        storeBlobs(upgradedScripts, true);
        storeBlobs(upgradedGeneric, false);
        for (std::uint8_t type : m_storeOrder) {
            BitStream& stream = upgraded[type];
            if (stream.getNumberOfBitsUsed() == 0) continue;
            VORLIX_ASSERT(stream.getNumberOfBitsUsed() == stream.getNumberOfBytesUsed() * 8);
            writeObjectRows(stream.getData(), stream.getNumberOfBytesUsed());
        }
        transaction.commit();

        // The new file must be whole and hold every converted row before it may replace the old.
        const bool whole = database.queryInt("SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'") == 0;
        // The id is the primary key of these tables, so two records with the same id cannot make
        // two rows and the counts would differ.
        const bool complete =
            database.queryInt("SELECT COUNT(*) FROM RigidBody") == std::int32_t(countRecords(upgraded[0])) &&
            database.queryInt("SELECT COUNT(*) FROM ChildShape") == std::int32_t(countRecords(upgraded[1])) &&
            database.queryInt("SELECT COUNT(*) FROM Joint") == std::int32_t(countRecords(upgraded[2])) &&
            database.queryInt("SELECT COUNT(*) FROM Controller") == std::int32_t(countRecords(upgraded[3])) &&
            database.queryInt("SELECT savegameversion FROM Game") == SaveGameVersion;
        database.close();
        // Thrown inside the try block on purpose: the handler below deletes the temporary file,
        // and its isOpen test allows for the database being closed already.
        if (!whole || !complete) throw UpgradeFailedException("Failed to create '" + path + "'");
    } catch (...) {
        rollBackOpenTransaction();
        if (database.isOpen()) database.close();
        std::filesystem::remove(temporary, ignored);
        std::filesystem::remove(temporary + "-journal", ignored);
        throw;
    }

    const std::string backup = backupNameFor(path);
    const std::string backupExpanded = expandEnginePath(backup);
    std::filesystem::create_directories(std::filesystem::path(backupExpanded).parent_path(), ignored);
    std::error_code moved;
    // From here until the second rename no file stands at path, so if that one fails the backup is
    // moved back before the exception leaves.
    std::filesystem::rename(expanded, backupExpanded, moved);
    if (moved) {
        std::filesystem::remove(temporary, ignored);
        throw UpgradeFailedException("Failed to backup '" + path + "\nto '" + backup + "'\n" + moved.message());
    }
    std::error_code placed;
    std::filesystem::rename(temporary, expanded, placed);
    if (placed) {
        std::filesystem::rename(backupExpanded, expanded, ignored);
        std::filesystem::remove(temporary, ignored);
        throw UpgradeFailedException("Failed to create '" + path + "'\n" + placed.message());
    }
    logInfo("Created backup: '", backup, "'");
    std::int32_t current = 0;
    // saveGameInfo writes its Game row next, so m_database has to be open on the new file under
    // the original path.
    if (database.open(path, current) != Database::OpenedExisting || current != SaveGameVersion)
        throw UpgradeFailedException("Failed to create '" + path + "'");
}
