#include "VorlixCommon/SaveGame/DatabaseManager.h"


#include <algorithm>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include <sqlite3.h>

#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/SaveGame/BlobData.h"
#include "VorlixCommon/SaveGame/Database.h"

namespace {

// A backlog at which the run asks for a thread of raised priority.
constexpr std::size_t kUrgentUpdateRecords = 8;
constexpr std::size_t kUrgentLoadRequests = 4;
// A guess at a stored record's size, to size the stream of a save up front.
constexpr std::size_t kTypicalRecordBytes = 64;

}  // namespace

DatabaseManager::DatabaseManager() = default;

DatabaseManager::~DatabaseManager()
{
    if (m_task.isStarted()) {
        try {
            m_task.wait();
        } catch (...) {
        }
    }
    m_updateQueue.clear();
    m_pendingUpdateQueue.clear();
    m_loadAreaResults.clear();
    m_database.reset();
}

void DatabaseManager::setBlobStores(KeyedBlobStore* script, KeyedBlobStore* generic, UuidBlobStore* uuid)
{
    m_pScriptStore = script;
    m_pGenericStore = generic;
    m_pUuidStore = uuid;
}

void DatabaseManager::createDatabase() { m_database = std::make_shared<Database>(); }

// Until the file is accepted at the end, it is only read: a save refused on the way (newer,
// damaged, or failing its upgrade) keeps every byte it had.
bool DatabaseManager::openSaveFile(const std::string& path)
{
    logInfo("Opening save file: '", path, "'");
    std::int32_t version = 0;
    const Database::OpenResult opened = m_database->open(path, version);
    if (opened == Database::OpenFailed) {
        const std::string& reason = m_database->getOpenError();
        throw OpenSaveFailedException(reason.empty() ? "Failed to open save file: '" + path + "'" : reason);
    }
    if (version > SaveGameVersion) {
        // Written by a newer program: its layouts are unknown here, so nothing may be written.
        m_database->close();
        throw VersionMismatchException("Save file '" + path + "' has version " + std::to_string(version) +
                                       ", newer than " + std::to_string(SaveGameVersion));
    }
    const bool upgrade = version < SaveGameVersion;
    if (upgrade) {
        logInfo("Upgrading save file: '", path, "' from version ", version, " to ", SaveGameVersion);
        m_database->close();
        if (!m_database->openReadOnly(path, version))
            throw OpenSaveFailedException("Failed to open save file: '" + path + "'");
        upgradeSaveFile(path, version);
    }
    seedIdCounters();
    // Accepted. An upgraded file was written anew just now and needs no compacting.
    if (opened == Database::OpenedExisting && !upgrade) m_database->finishOpen(version);
    return opened == Database::CreatedNew;
}

void DatabaseManager::seedIdCounters()
{
    static const std::pair<UniqueIdKind, const char*> kQueries[] = {
        {UniqueIdKind::Body, "SELECT MAX(id) FROM RigidBody"},
        {UniqueIdKind::Joint, "SELECT MAX(id) FROM Joint"},
        {UniqueIdKind::ChildShape, "SELECT MAX(id) FROM ChildShape"},
        {UniqueIdKind::Controller, "SELECT MAX(id) FROM Controller"},
        {UniqueIdKind::Container, "SELECT MAX(id) FROM Container"},
        {UniqueIdKind::Harvestable, "SELECT MAX(id) FROM Harvestable"},
        {UniqueIdKind::World, "SELECT MAX(id) FROM World"},
        {UniqueIdKind::Tool, "SELECT MAX(id) FROM Tool"},
        {UniqueIdKind::Player, "SELECT MAX(id) FROM GenericData WHERE channel = 4"},
        {UniqueIdKind::UnitData, "SELECT MAX(id) FROM GenericData WHERE channel = 6"},
    };
    std::int32_t maxima[std::size(kQueries)] = {};
    // MAX of an empty table is NULL, read as 0.
    for (std::size_t i = 0; i < std::size(kQueries); ++i) maxima[i] = m_database->queryInt(kQueries[i].second);
    if (g_vorlixUniqueIdProvider == nullptr) return;
    for (std::size_t i = 0; i < std::size(kQueries); ++i)
        g_vorlixUniqueIdProvider->setNextId(kQueries[i].first,
                                            static_cast<std::int32_t>(static_cast<std::uint32_t>(maxima[i]) + 1u));
}

void DatabaseManager::loadSessionData()
{
    updateModList();
    loadScriptBlobs(true);
    loadGenericBlobs(true);
    loadUuidBlobs();
    {
        SaveStreams streams;
        m_database->loadAllContainers(streams[static_cast<int>(NetObjType::Container)]);
        createObjects(streams);
    }
    {
        SaveStreams streams;
        m_database->loadAllTools(streams[static_cast<int>(NetObjType::Tool)]);
        createObjects(streams);
    }
}

// ---- Collecting changes -----------------------------------------------------------------------------

namespace {

std::pair<int, std::int32_t> periodicKey(const NetObj& object)
{
    return {static_cast<int>(object.getNetObjType()), object.getId()};
}

}  // namespace

void DatabaseManager::saveAll(std::uint32_t tick, bool force)
{
    m_uTick = tick;
    BitStream stream;
    bool wrote = false;
    if (m_pChangeFeed != nullptr) {
        std::array<std::vector<SaveChange>, kSaveStreamCount> changes;
        for (int type = 0; type < kSaveStreamCount; ++type) {
            std::vector<std::shared_ptr<NetObj>> ticking;
            m_pChangeFeed->getTickStateObjects(static_cast<NetObjType>(type), ticking);
            for (auto& object : ticking)
                if (object && object->isPersistent()) m_periodicSaveSet[periodicKey(*object)] = object;
            m_pChangeFeed->takeChanges(static_cast<NetObjType>(type), changes[type]);
        }
        // The stream grows once to about the size it will need, instead of doubling its way there
        // and copying what it holds each time.
        std::size_t changeCount = 0;
        for (const auto& list : changes) changeCount += list.size();
        stream.setWriteOffset(changeCount * kTypicalRecordBytes * 8);
        stream.setWriteOffset(0);
        for (std::uint8_t type : m_removeOrder) {
            for (const SaveChange& change : changes[type]) {
                if (!change.object || !change.object->isPersistent() || change.kind != NetObjUpdateKind::Destroy)
                    continue;
                writeRemoveRecord(*change.object, stream);
                m_periodicSaveSet.erase(periodicKey(*change.object));
                wrote = true;
            }
        }
        for (std::uint8_t type : m_storeOrder) {
            for (const SaveChange& change : changes[type]) {
                if (!change.object || !change.object->isPersistent()) continue;
                if (writeStoreRecord(change.kind, *change.object, stream)) {
                    m_periodicSaveSet.erase(periodicKey(*change.object));
                    wrote = true;
                }
            }
        }
    }
    if (tick >= m_lastPeriodicSaveTick + kPeriodicSaveTicks || force) {
        for (const auto& [key, object] : m_periodicSaveSet) wrote = writeStoreRecord(NetObjUpdateKind::Update, *object, stream) || wrote;
        m_periodicSaveSet.clear();
        m_lastPeriodicSaveTick = tick;
    }

    UpdateRecord record;
    if (m_pScriptStore != nullptr) m_pScriptStore->takeDatabaseUpdates(record.m_scriptBlobs);
    if (m_pGenericStore != nullptr) m_pGenericStore->takeDatabaseUpdates(record.m_genericBlobs);
    if (m_pUuidStore != nullptr) m_pUuidStore->takeDatabaseUpdates(record.m_uuidBlobs);
    if (wrote || !record.m_scriptBlobs.empty() || !record.m_genericBlobs.empty() || !record.m_uuidBlobs.empty()) {
        if (stream.getNumberOfBitsUsed() > 0) {
            record.m_size = static_cast<std::uint32_t>(stream.getNumberOfBytesUsed());
            VORLIX_ASSERT(stream.getNumberOfBitsUsed() == record.m_size * 8);
            record.m_data = std::move(stream);
        }
        m_updateQueue.push_back(std::move(record));
    }
    startTask(force);
}

// ---- Background runs -------------------------------------------------------------------------------

bool DatabaseManager::startTask(bool force)
{
    if (m_bTaskStarted && !m_task.isDone()) return !m_updateQueue.empty() || !m_loadAreaRequestQueue.empty();
    takeFailureReport();
    // While a failure lasts, the writes wait out the pause since the last try (the disk stays full
    // for a while, mostly); area loads only read and go on meanwhile.
    const bool writesDue = force || !m_bFailing || m_uTick - m_uFailedTick >= m_uRetryTicks;
    const bool writes = writesDue && (!m_updateQueue.empty() || !m_pendingUpdateQueue.empty());
    if (!writes && m_loadAreaRequestQueue.empty() && m_pendingLoadAreaRequestQueue.empty()) return false;

    if (writes) {
        // Work a failed run left behind goes first, so records are written in the order they were
        // made.
        m_pendingUpdateQueue.splice(m_pendingUpdateQueue.end(), m_updateQueue);
        VORLIX_ASSERT(m_updateQueue.empty());
    }
    m_loadedBodyIds.clear();
    m_loadedHarvestableIds.clear();
    if (m_pObjectAccess != nullptr) m_pObjectAccess->getLoadedIds(m_loadedBodyIds, m_loadedHarvestableIds);
    m_pendingLoadAreaRequestQueue.splice(m_pendingLoadAreaRequestQueue.end(), m_loadAreaRequestQueue);
    VORLIX_ASSERT(m_loadAreaRequestQueue.empty());

    const bool urgent = force || (writes && m_pendingUpdateQueue.size() >= kUrgentUpdateRecords) ||
                        m_pendingLoadAreaRequestQueue.size() >= kUrgentLoadRequests;
    m_bRunWrites = writes;
    m_bRunQuiet = m_bFailing;
    m_bReportTaken = false;
    m_bRunFailed = false;
    m_bTaskStarted = true;
    runTaskAsync(m_task, this, urgent);
    return false;
}

// Main thread, no run active: once per finished run.
void DatabaseManager::takeFailureReport()
{
    if (!m_bTaskStarted || m_bReportTaken) return;
    m_bReportTaken = true;
    if (m_bRunFailed) {
        if (!m_bFailing) {
            m_bFailing = true;
            m_failure = m_runFailure;
            m_failureReason = m_runReason;
            m_uFailedTick = m_uTick;
            m_uRetryTicks = kFirstRetryTicks;
            if (m_failureHandler) m_failureHandler(m_runFailure);
        } else if (m_bRunWrites) {
            m_uFailedTick = m_uTick;
            m_uRetryTicks = std::min(m_uRetryTicks * 2, kMaxRetryTicks);
        }
        // A lasting fault's later tries stay quiet; a different one (the disk full, then the
        // folder read-only) is told with its own reason, not the first one's.
        if (m_bFailing && m_runReason != m_failureReason) {
            m_failure = m_runFailure;
            m_failureReason = m_runReason;
            if (m_failureHandler) m_failureHandler(m_runFailure);
        }
        return;
    }
    if (m_bFailing && m_bRunWrites) {
        logInfo("Saving works again: the saves held back since \"", m_failure, "\" are written");
        m_bFailing = false;
        m_failure.clear();
        m_failureReason.clear();
        m_uRetryTicks = 0;
    }
}

void DatabaseManager::execute(float)
{
    // The tries after the first failure of a lasting fault say nothing: on a full disk the log
    // would grow by every one of them.
    if (m_database) m_database->setFailureLogging(!m_bRunQuiet);
    try {
        if (m_bRunWrites) writeUpdates();
        loadAreas();
    } catch (const std::exception& error) {
        rollBackOpenTransaction();
        m_runFailure = error.what();
        m_runReason = error.what();
        if (auto* database = dynamic_cast<const DatabaseException*>(&error))
            m_runFailure = "Saving failed. " + std::string(database->what()) + " (" + database->getDetails() + ")";
        if (!m_bRunQuiet) LOG_ERROR("Background save failed, work kept for the next try: ", m_runFailure);
        m_bRunFailed = true;
    }
    if (m_database) m_database->setFailureLogging(true);
}

void DatabaseManager::rollBackOpenTransaction()
{
    if (m_database) m_database->rollBackOpenTransaction();
}

namespace {

// Failures that a later try may not meet again: the file busy or locked by another program, the
// disk full, the file unreadable or read-only for a while.
bool mayPass(const std::exception& error)
{
    const auto* database = dynamic_cast<const DatabaseException*>(&error);
    if (database == nullptr) return false;
    switch (database->getResultCode() & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_INTERRUPT:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
        return true;
    default:
        return false;
    }
}

}  // namespace

// One transaction per record, its blob rows included, so a record is written whole or not at
// all; a record leaves the queue once its transaction has committed. A record that fails is kept
// for the next run while the failure may pass (the file busy, the disk full); one that the file
// itself refuses kMaxRecordTries runs in a row is given up, so that it cannot hold back every save
// after it.
void DatabaseManager::writeUpdates()
{
    while (!m_pendingUpdateQueue.empty()) {
        UpdateRecord& record = m_pendingUpdateQueue.front();
        try {
            Database::Transaction transaction(*m_database);
            if (record.m_size > 0) writeObjectRows(record.m_data);
            writeBlobRows(record);
            transaction.commit();
        } catch (const std::exception& error) {
            if (mayPass(error) || ++record.m_failedTries < kMaxRecordTries) throw;
            rollBackOpenTransaction();
            LOG_ERROR("A save record of ", record.m_size, " bytes failed ", record.m_failedTries,
                      " times and is dropped; the saves after it go on: ", error.what());
        }
        m_pendingUpdateQueue.pop_front();
    }
}

void DatabaseManager::writeBlobRows(const UpdateRecord& record)
{
    const auto writeKeyed = [this](const std::vector<std::shared_ptr<BlobData>>& blobs, bool script) {
        for (const auto& blob : blobs) {
            if (blob->getSize() == 0) {
                if (script)
                    m_database->deleteScriptData(blob->m_key.id, blob->m_key.channel);
                else
                    m_database->deleteGenericData(blob->m_key.id, blob->m_key.channel);
                continue;
            }
            BitStream bytes;
            blob->write(bytes);
            if (script)
                m_database->saveScriptData(blob->m_key, blob->m_u8Flags, bytes.getData(), bytes.getNumberOfBytesUsed());
            else
                m_database->saveGenericData(blob->m_key, blob->m_u8Flags, bytes.getData(), bytes.getNumberOfBytesUsed());
        }
    };
    writeKeyed(record.m_scriptBlobs, true);
    writeKeyed(record.m_genericBlobs, false);
    for (const auto& blob : record.m_uuidBlobs) {
        if (blob->getSize() == 0) {
            m_database->deleteGenericDataUuid(blob->m_id, blob->m_uChannel);
            continue;
        }
        BitStream bytes;
        blob->write(bytes);
        m_database->saveGenericDataUuid(blob->m_id, blob->m_uChannel, bytes.getData(), bytes.getNumberOfBytesUsed());
    }
}

void DatabaseManager::loadAreas()
{
    std::vector<std::int32_t> takenBodies;
    std::vector<std::int32_t> takenHarvestables;
    while (!m_pendingLoadAreaRequestQueue.empty()) {
        const LoadAreaRequest& request = m_pendingLoadAreaRequestQueue.front();
        LoadAreaResult result;
        result.m_id = request.m_id;
        result.m_callback = request.m_callback;
        Database::Transaction transaction(*m_database);
        loadAreaBodies(request, result, takenBodies);
        loadAreaHarvestables(request, result, takenHarvestables);
        transaction.commit();
        m_loadAreaResults.push_back(std::move(result));
        m_pendingLoadAreaRequestQueue.pop_front();
    }
    m_loadedBodyIds.clear();
    m_loadedHarvestableIds.clear();
}

void DatabaseManager::waitForRun()
{
    if (m_bTaskStarted) m_task.wait();
    takeFailureReport();
}

void DatabaseManager::waitForTask()
{
    while (startTask(true)) {
        if (m_bTaskStarted) m_task.wait();
    }
    if (m_bTaskStarted) m_task.wait();
    takeFailureReport();
}

std::uint32_t DatabaseManager::requestLoadArea(std::uint16_t worldId, const float area[4], LoadAreaCallback callback)
{
    LoadAreaRequest request;
    request.m_id = m_nextLoadAreaRequestId++;
    request.m_callback = std::move(callback);
    request.m_worldId = worldId;
    request.m_area = Area{area[0], area[1], area[2], area[3]};
    m_loadAreaRequestQueue.push_back(std::move(request));
    return m_loadAreaRequestQueue.back().m_id;
}

void DatabaseManager::deliverLoadedAreas()
{
    if (m_bTaskStarted && !m_task.isDone()) return;
    takeFailureReport();
    while (!m_loadAreaResults.empty()) {
        LoadAreaResult result = std::move(m_loadAreaResults.front());
        m_loadAreaResults.pop_front();
        createObjects(result.m_streams);
        if (result.m_callback) result.m_callback(result.m_id, result.m_counts);
    }
}
