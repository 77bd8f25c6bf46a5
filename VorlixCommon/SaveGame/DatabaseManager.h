#pragma once
// The host's save-game task. It owns the open save file, opens or creates (or upgrades) it when a
// hosted session starts, seeds the session's id counters from it, loads containers, tools and
// stored blobs at start, and from then on turns every change of a persistent object and every
// queued blob row into update records that a background run writes into the file, one
// transaction per record. The same run answers load-area requests; the main thread later makes
// the selected objects and tells the requester how many of each kind arrived.
//
// Threads: every operation but execute() runs on the main thread. Queues are handed to the
// background run by moving them while no run is active, so nothing is locked.
//
// A run that fails (a statement refused, the disk full) rolls its transaction back, keeps the
// record that failed and every later one for the next run, and reports the failure once to the
// main thread (setFailureHandler); later saves are never lost behind it. While the failure lasts
// the writes are tried again with a growing pause between tries, quietly, and the log is told once
// when they work again.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/Task.h"
#include "VorlixCommon/Framework/TaskManager.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/SaveGame/SaveGameInfo.h"
#include "VorlixCommon/SaveGame/SaveGameTypes.h"
#include "VorlixCommon/SaveGame/SaveObjectAccess.h"

class Database;

constexpr int kSaveStreamCount = 11;
using SaveStreams = std::array<BitStream, kSaveStreamCount>;

// One queued unit of database work.
struct UpdateRecord {
    // The object records: the stream they were written into, handed over whole so that a save
    // of thousands of objects is not copied on its way to the file.
    BitStream m_data;
    std::uint32_t m_size = 0;  // bytes
    std::vector<std::shared_ptr<BlobData>> m_scriptBlobs;
    std::vector<std::shared_ptr<BlobData>> m_genericBlobs;
    std::vector<std::shared_ptr<BlobDataUuid>> m_uuidBlobs;
    // Runs of the database task whose write of this record failed.
    std::uint32_t m_failedTries = 0;
};

using LoadAreaCallback = std::function<void(std::uint32_t requestId, const std::vector<std::uint32_t>& counts)>;

struct LoadAreaRequest {
    std::uint32_t m_id = 0;
    LoadAreaCallback m_callback;
    std::uint32_t m_worldId = 0;
    Area m_area;
};

struct LoadAreaResult {
    std::uint32_t m_id = 0;
    LoadAreaCallback m_callback;
    std::vector<std::uint32_t> m_counts = std::vector<std::uint32_t>(kSaveStreamCount, 0);
    SaveStreams m_streams;
};

class DatabaseManager : public Task {
public:
    // Ticks between periodic writes of objects that change every tick (a minute at 40 ticks/s).
    static constexpr std::uint32_t kPeriodicSaveTicks = 2400;
    // Runs of the database task a failing save record is tried in before it is given up.
    static constexpr std::uint32_t kMaxRecordTries = 3;
    // Ticks from a failed write to the next try, doubled by each further failure up to the most
    // (half a minute at 40 ticks/s). A forced save tries at once.
    static constexpr std::uint32_t kFirstRetryTicks = 40;
    static constexpr std::uint32_t kMaxRetryTicks = 1200;

    DatabaseManager();
    ~DatabaseManager() override;

    // Optional collaborators; without them the corresponding work is skipped.
    void setChangeFeed(SaveChangeFeed* feed) { m_pChangeFeed = feed; }
    void setObjectAccess(SaveObjectAccess* access) { m_pObjectAccess = access; }
    void setBlobStores(KeyedBlobStore* script, KeyedBlobStore* generic, UuidBlobStore* uuid);
    // Called on the main thread with the error text when a background run failed; the failed
    // work stays queued and is tried again by the next run.
    void setFailureHandler(std::function<void(const std::string&)> handler) { m_failureHandler = std::move(handler); }

    void createDatabase();
    const std::shared_ptr<Database>& getDatabase() const { return m_database; }

    // True when the file did not exist and was created. Throws OpenSaveFailedException, and
    // VersionMismatchException for a file of a newer version (which is left untouched); lets
    // DatabaseException and UpgradeFailedException pass.
    bool openSaveFile(const std::string& path);
    void loadSessionData();
    void loadScriptBlobs(bool initial);
    void loadGenericBlobs(bool initial);
    void loadUuidBlobs();

    std::uint32_t requestLoadArea(std::uint16_t worldId, const float area[4], LoadAreaCallback callback);
    void deliverLoadedAreas();
    void saveAll(std::uint32_t tick, bool force);
    void waitForTask();
    // True when the last finished run failed and its work waits for the next one.
    bool hasFailedWork() const { return m_bRunFailed; }
    // Waits for the run in progress, if any, without starting another.
    void waitForRun();
    // Why the saves fail, from their first failure until they work again; empty while they work.
    const std::string& failure() const { return m_failure; }
    // The same failure's reason alone, in the words of the file's library and the system.
    const std::string& failureReason() const { return m_failureReason; }

    // The background run.
    void execute(float dt) override;

    // ---- Game description (main thread) ---------------------------------------------------------
    bool readGameInfo(SaveGameInfo& info);
    void writeGameInfo(const SaveGameInfo& info);
    // Lets the content list repair the mods list; writes it back when it changed.
    void updateModList(const std::function<bool(std::vector<SaveContentId>&)>& resolveContentIds = {});
    // Rewrites the description of a save that no session has open. Opens existing files only.
    // Logs its failures and lets no exception out; false when nothing was written.
    bool saveGameInfo(const std::string& path, const SaveGameInfo& info);
    static SaveGameInfo fetchGameInfo(const std::string& path);

    // ---- Records (any thread that owns the stream) ----------------------------------------------
    // Appends the object's store record for kinds 2 and 4. False when nothing was written: another
    // kind, or a record longer than a 16-bit length can frame (logged and left out).
    bool writeStoreRecord(NetObjUpdateKind kind, const NetObj& object, BitStream& stream);
    void writeRemoveRecord(const NetObj& object, BitStream& stream);

    // ---- Upgrade (main thread, no run active) ---------------------------------------------------
    void upgradeSaveFile(const std::string& path, std::int32_t version);
    // Files below version 12: a spring controller for every spring joint and a spot light
    // controller for every spot light part, with ids above nextId.
    static void addLegacyControllers(BitStream& shapes, BitStream& joints, BitStream& controllers, std::int32_t nextId);

    // ---- Background run pieces, public for the upgrade and the tests ----------------------------
    void writeObjectRows(const std::uint8_t* data, std::size_t size);
    // The records of the stream, read from its start.
    void writeObjectRows(BitStream& stream);
    void createObjects(SaveStreams& streams);

private:
    bool startTask(bool force);
    void takeFailureReport();
    void writeUpdates();
    void writeBlobRows(const UpdateRecord& record);
    void loadAreas();
    void loadAreaBodies(const LoadAreaRequest& request, LoadAreaResult& result, std::vector<std::int32_t>& taken);
    void loadAreaHarvestables(const LoadAreaRequest& request, LoadAreaResult& result,
                              std::vector<std::int32_t>& taken);
    void loadBodyChildren(const std::vector<std::int32_t>& bodyIds, SaveStreams& streams);
    void readObjectRecords(NetObjUpdateKind kind, NetObjType type, BitStream& stream, struct CreatedObjects& created);
    void seedIdCounters();
    void rollBackOpenTransaction();

    std::shared_ptr<Database> m_database;
    std::uint32_t m_nextLoadAreaRequestId = 1;
    std::uint32_t m_lastPeriodicSaveTick = 0;
    TaskHandle m_task;
    bool m_bTaskStarted = false;

    const std::vector<std::uint8_t> m_removeOrder{8, 3, 2, 1, 0, 5, 4};
    const std::vector<std::uint8_t> m_storeOrder{4, 5, 0, 1, 2, 3, 8};
    const std::vector<std::pair<std::uint8_t, std::uint8_t>> m_loadPasses{
        {4, 2}, {4, 4}, {5, 2}, {5, 4}, {8, 2}, {8, 4}, {0, 2}, {1, 2}, {1, 4}, {0, 4}, {2, 2}, {2, 4}, {3, 2}, {3, 4}};

    // By type and id: an object made again under its id (unloaded with its area and loaded back)
    // takes its old self's place, so the periodic save never writes the old self over it.
    std::map<std::pair<int, std::int32_t>, std::shared_ptr<NetObj>> m_periodicSaveSet;
    std::list<UpdateRecord> m_updateQueue;
    std::list<UpdateRecord> m_pendingUpdateQueue;
    std::list<LoadAreaRequest> m_loadAreaRequestQueue;
    std::list<LoadAreaRequest> m_pendingLoadAreaRequestQueue;
    std::vector<std::int32_t> m_loadedBodyIds;
    std::vector<std::int32_t> m_loadedHarvestableIds;
    std::list<LoadAreaResult> m_loadAreaResults;

    // Written by the run; the main thread reads the text only once the run has finished.
    std::atomic<bool> m_bRunFailed{false};
    std::string m_runFailure;
    std::string m_runReason;
    std::function<void(const std::string&)> m_failureHandler;
    // Main thread. A failure lasts from the first failed run until a run writes the held work.
    bool m_bFailing = false;
    std::string m_failure;
    std::string m_failureReason;
    std::uint32_t m_uTick = 0;  // of the last saveAll
    std::uint32_t m_uFailedTick = 0;
    std::uint32_t m_uRetryTicks = 0;
    bool m_bReportTaken = true;
    // Set before the run starts: whether it writes the update queue, and whether its failure is
    // one more try of a lasting one (not logged again).
    bool m_bRunWrites = true;
    bool m_bRunQuiet = false;

    SaveChangeFeed* m_pChangeFeed = nullptr;
    SaveObjectAccess* m_pObjectAccess = nullptr;
    KeyedBlobStore* m_pScriptStore = nullptr;
    KeyedBlobStore* m_pGenericStore = nullptr;
    UuidBlobStore* m_pUuidStore = nullptr;
};
