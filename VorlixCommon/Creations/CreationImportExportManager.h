#pragma once
// Serves the two requests about whole creations: a creation text put onto the requesting
// player's empty lift (155) and the creation standing on the player's lift sent back as text
// (156). Requests are taken during the packet dispatch and carried out in the next update; the
// answers leave with the next sendResults. A creation that does not fit above the lift stays as a
// ghost creation for the player to place, and goes after five minutes if it is not placed.
//
// Main thread.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "VorlixCommon/Creations/CreationImporter.h"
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
    ~CreationImportExportManager();

    // Refused (false, logged) while an import of the same client runs.
    bool requestImport(RequestClient& client, std::uint32_t liftId, const CompressedText& text);
    bool requestExport(RequestClient& client, std::uint32_t liftId);
    void update();
    void sendResults(NetworkSendInterface& send);

    // Nanoseconds of a monotonic clock; tests set their own.
    void setClock(std::function<std::uint64_t()> clock) { m_clock = std::move(clock); }
    std::size_t pendingGhostCount() const { return m_ghosts.size(); }

private:
    struct ImportTask {
        std::uint64_t userId = 0;
        std::uint32_t liftId = 0;
        CompressedText text;
    };
    struct ExportTask {
        std::uint64_t userId = 0;
        std::uint32_t liftId = 0;
    };
    struct ExportResult {
        std::uint64_t userId = 0;
        CompressedText text;
    };
    struct ImportResult {
        std::uint64_t userId = 0;
        ImportResultRecord record;
    };
    struct Ghost {
        CreationImport import;
        std::uint64_t startTime = 0;
    };

    void onImportFinished(CreationImport& import);
    // True when the creation now stands on the lift or waits as a ghost creation.
    bool place(CreationImport& import);

    ClientCommunication& m_owner;
    std::deque<ImportTask> m_importTasks;
    std::deque<ExportTask> m_exportTasks;
    std::deque<ImportResult> m_importResults;
    std::deque<ExportResult> m_exportResults;
    std::vector<Ghost> m_ghosts;
    std::function<std::uint64_t()> m_clock;
};
