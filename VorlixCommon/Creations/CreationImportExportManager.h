#pragma once
// Serves the two requests about whole creations: a creation text put onto the requesting
// player's empty lift (155) and the creation standing on the player's lift sent back as text
// (156). A creation that does not fit above the lift stays as a ghost creation for the player to
// place, and goes after five minutes if it is not placed.
//
// The slow work runs on background tasks: an import's text is unpacked, parsed and its sizes
// checked there, and an export's document is rendered and packed there. What touches the world
// stays on the main thread: the export's document is taken from the lift when the request comes
// (nothing else changes the objects during the packet dispatch), and the import's objects are
// made, placed and registered in the update that finds its task done. Every import ends in an
// answer unless the creation stands on the lift, and every outcome frees the client for its next
// import. Tasks still running when the manager goes are cancelled and waited for.
//
// Main thread.
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "VorlixCommon/Creations/CreationImporter.h"
#include "VorlixCommon/Framework/TaskManager.h"
#include "VorlixCommon/Network/ProtocolMessages.h"
#include "VorlixCommon/Network/RequestRecords.h"

class ClientCommunication;
class NetworkSendInterface;
struct RequestClient;

class CreationImportExportManager {
public:
    // Ghost creations nobody placed are taken away after this long.
    static constexpr float kGhostLifetimeSeconds = 300.0f;

    explicit CreationImportExportManager(ClientCommunication& owner);
    // Cancels the tasks still running and waits for them.
    ~CreationImportExportManager();

    // Refused (false, logged) while an import of the same client runs.
    bool requestImport(RequestClient& client, std::uint32_t liftId, const CompressedText& text);
    // Refused (false, logged) while an export of the same client runs.
    bool requestExport(RequestClient& client, std::uint32_t liftId);
    // Answers an import request that was refused before any work (a lift that is not the
    // sender's): 155 with code Unset.
    void refuseImport(std::uint64_t userId);
    // Answers an export request that was refused before any work: 156 with nothing.
    void refuseExport(std::uint64_t userId);
    void update();
    void sendResults(NetworkSendInterface& send);

    // Blocks until every task started so far has ended; their results wait for the next update.
    void waitForTasks();
    std::size_t runningTaskCount() const { return m_imports.size() + m_exports.size(); }

    // Nanoseconds of a monotonic clock; tests set their own.
    void setClock(std::function<std::uint64_t()> clock) { m_clock = std::move(clock); }
    // Runs at the start of every import task, on the task's thread (tests make tasks fail).
    void setImportTaskHook(std::function<void()> hook) { m_importTaskHook = std::move(hook); }
    std::size_t pendingGhostCount() const { return m_ghosts.size(); }

private:
    // What an import task hands back: the parsed document, or the code of why there is none.
    struct ParsedImport {
        CreationImport::ResultCode code = CreationImport::ResultCode::JsonException;
        Json::Value root;
    };
    struct ImportEntry {
        std::uint64_t userId = 0;
        std::uint32_t liftId = 0;
        TaskHandle task;
        std::shared_ptr<ParsedImport> result;
    };
    // What an export task hands back: the packed text for the user (nothing for an empty lift).
    struct CreationExportLiftResult {
        std::uint64_t userId = 0;
        CompressedText text;
    };
    struct ExportEntry {
        TaskHandle task;
        std::shared_ptr<CreationExportLiftResult> result;
    };
    struct ImportResult {
        std::uint64_t userId = 0;
        ImportResultRecord record;
    };
    struct Ghost {
        CreationImport import;
        std::uint64_t startTime = 0;
    };

    void onImportFinished(ImportEntry& entry);
    void queueImportResult(std::uint64_t userId, CreationImport::ResultCode code, const Uuid& failedShape = {});
    // True when the creation now stands on the lift or waits as a ghost creation.
    bool place(CreationImport& import);
    void setClientFlag(std::uint64_t userId, bool RequestClient::*flag, bool value);

    ClientCommunication& m_owner;
    std::list<ImportEntry> m_imports;
    std::list<ExportEntry> m_exports;
    std::deque<ImportResult> m_importResults;
    std::deque<CreationExportLiftResult> m_exportResults;
    std::vector<Ghost> m_ghosts;
    std::function<std::uint64_t()> m_clock;
    std::function<void()> m_importTaskHook;
};
