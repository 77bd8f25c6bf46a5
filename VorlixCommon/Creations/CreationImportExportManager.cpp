#include "VorlixCommon/Creations/CreationImportExportManager.h"

#include <chrono>
#include <cmath>
#include <list>

#include "VorlixCommon/Creations/BlueprintWriter.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/Network/NetworkSendInterface.h"
#include "VorlixCommon/ObjectModel/Bodies/GhostBody.h"
#include "VorlixCommon/ObjectModel/Bodies/GhostCopy.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Requests/ClientCommunication.h"

namespace {

using Code = CreationImport::ResultCode;

std::uint64_t steadyNanoseconds()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void sendReliable(NetworkSendInterface& send, std::uint64_t userId, const BitStream& message)
{
    (void)send.send(&userId, message.getData(), static_cast<std::uint32_t>(message.getNumberOfBytesUsed()),
                    GameServer2ClientCh);
}

}  // namespace

CreationImportExportManager::CreationImportExportManager(ClientCommunication& owner)
    : m_owner(owner), m_clock(steadyNanoseconds)
{
}

CreationImportExportManager::~CreationImportExportManager() = default;

bool CreationImportExportManager::requestImport(RequestClient& client, std::uint32_t liftId, const CompressedText& text)
{
    if (client.importRunning) {
        LOG_WARNING_REMOTE("Client ", client.userId, " already importing creation.");
        return false;
    }
    m_importTasks.push_back({client.userId, liftId, text});
    client.importRunning = true;
    return true;
}

bool CreationImportExportManager::requestExport(RequestClient& client, std::uint32_t liftId)
{
    m_exportTasks.push_back({client.userId, liftId});
    return true;
}

void CreationImportExportManager::update()
{
    GOMBase* registry = m_owner.services().registry;
    const ShapeManager* shapes = m_owner.services().shapes;
    while (!m_importTasks.empty()) {
        ImportTask task = std::move(m_importTasks.front());
        m_importTasks.pop_front();
        if (registry == nullptr || shapes == nullptr) {
            if (RequestClient* client = m_owner.findClient(task.userId)) client->importRunning = false;
            continue;
        }
        CreationImporter importer(*registry, *shapes, 0, CreationImporter::kAllStatic);
        CreationImport import = importer.import(task.liftId, task.text, task.userId);
        onImportFinished(import);
    }
    while (!m_exportTasks.empty()) {
        const ExportTask task = m_exportTasks.front();
        m_exportTasks.pop_front();
        ExportResult result;
        result.userId = task.userId;
        const auto lift = registry != nullptr ? registry->getLift(static_cast<std::int32_t>(task.liftId)) : nullptr;
        const std::string text = blueprint::exportLiftToJson(lift, 0, shapes);
        // A creation too large for one message is sent as nothing, as an empty lift is.
        if (!text.empty() && !compressText(text, result.text)) {
            LOG_WARNING("Creation of lift ", task.liftId, " is too large to send (", text.size(), " bytes)");
            result.text = {};
        }
        m_exportResults.push_back(std::move(result));
    }

    const std::uint64_t now = m_clock();
    for (std::size_t i = m_ghosts.size(); i-- > 0;) {
        Ghost& ghost = m_ghosts[i];
        const auto& first = ghost.import.bodies.front();
        if (first->getShapeCount() == 0) {
            // The player placed it: its shapes went to the bodies the lift made for them.
            m_ghosts.erase(m_ghosts.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (static_cast<float>(now - ghost.startTime) / 1e9f >= kGhostLifetimeSeconds) {
            if (registry != nullptr) ghost.import.discardObjects(*registry);
            m_ghosts.erase(m_ghosts.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void CreationImportExportManager::onImportFinished(CreationImport& import)
{
    GOMBase& registry = *m_owner.services().registry;
    RequestClient* client = m_owner.findClient(import.userId);
    if (client == nullptr) {
        LOG_WARNING("Player was removed before import finnished");
        import.discardObjects(registry);
        return;
    }
    bool kept = false;
    if (import.resultCode == Code::OK) {
        const auto lift = registry.getLift(static_cast<std::int32_t>(import.liftId));
        if (!lift || !lift->getBodies().empty())
            LOG_WARNING("Lift was removed before import finnished");
        else if (import.bodies.empty())
            LOG_ERROR("No bodies found in the import");
        else
            kept = place(import);
    } else if (static_cast<std::uint8_t>(import.resultCode) >= static_cast<std::uint8_t>(Code::JsonParseFailed)) {
        ImportResult result;
        result.userId = import.userId;
        result.record.result = static_cast<std::uint8_t>(import.resultCode);
        m_importResults.push_back(result);
    }
    client->importRunning = false;
    if (!kept) import.discardObjects(registry);
}

bool CreationImportExportManager::place(CreationImport& import)
{
    GOMBase& registry = *m_owner.services().registry;
    const auto lift = registry.getLift(static_cast<std::int32_t>(import.liftId));
    std::list<std::shared_ptr<BodyPhysicsProxy>> proxies;
    for (const auto& body : import.bodies) proxies.push_back(body->rebuildPhysics(true));
    const Vec3i anchor = Lift::computePlacementBox(proxies, import.boundsMin, import.boundsMax);
    std::int32_t level = 0;
    const bool fits = Lift::placeCreation({}, import.boundsMin, import.boundsMax, 0, lift->getPosition(), anchor, level,
                                          import.worldId);
    if (fits) {
        lift->setLevel(level);
        lift->resetLevel(level);
        lift->attachBodies(std::list<std::shared_ptr<RigidBody>>(import.bodies.begin(), import.bodies.end()), anchor);
        lift->validateBodies();
        return true;
    }
    // Ghost bodies in place of the static ones, for the player to place with the lift tool.
    for (auto& body : import.bodies) {
        auto ghost = createGhostCopy(registry, body, body->getStoredTransform());
        if (!ghost) return false;
        body->destroy();
        body = ghost;
    }
    ImportResult result;
    result.userId = import.userId;
    result.record.bodyId = static_cast<std::uint32_t>(import.bodies.front()->getId());
    result.record.result = static_cast<std::uint8_t>(Code::InvalidPlacement);
    const Vec3i size = import.boundsMax - import.boundsMin;
    result.record.placementSize = {size.x, size.y, size.z};
    m_importResults.push_back(result);
    m_ghosts.push_back({import, m_clock()});
    return true;
}

void CreationImportExportManager::sendResults(NetworkSendInterface& send)
{
    while (!m_importResults.empty()) {
        const ImportResult result = m_importResults.front();
        m_importResults.pop_front();
        BitStream message;
        message.write(static_cast<std::uint8_t>(ID_C_IMPORT_RESULT));
        writeRecord(message, result.record);
        sendReliable(send, result.userId, message);
    }
    while (!m_exportResults.empty()) {
        const ExportResult result = std::move(m_exportResults.front());
        m_exportResults.pop_front();
        BitStream message;
        message.write(static_cast<std::uint8_t>(ID_C_CREATION_DATA));
        writeCompressedText(message, result.text);
        sendReliable(send, result.userId, message);
    }
}
