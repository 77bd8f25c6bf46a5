/*
 * Carries creation imports and exports from request to answer in three stages. A request starts a
 * background task and sets the client's running flag; update collects the ended tasks, does the
 * world work and queues answers; sendResults writes the queues out. Task and manager share one
 * result object through a shared pointer, and update reads it only once the task is done. An
 * import that does not fit its lift is turned into ghost bodies, which update then watches until
 * they are placed or expire.
 */
#include "VorlixCommon/Creations/CreationImportExportManager.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <list>
#include <utility>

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

// Through the session's task runner when there is one (it numbers the tasks), else straight on
// the task layer. The job is handed its run's cancellation token.
template <typename Job>
void startBackgroundJob(TaskHandle& handle, Job job)
{
    if (g_vorlixTaskManager != nullptr) {
        g_vorlixTaskManager->startJob(handle, std::move(job));
        return;
    }
    // The token is taken after the reset, so that the job and the handle agree on which run a
    // later cancel is meant for.
    handle.reset();
    platform::tasks::JobOptions options;
    options.token = handle.getCancellationToken();
    // The job and the token are kept inside the lambda, because both locals are gone once this
    // function returns while the task may still run.
    handle.m_task = platform::tasks::startJob([job = std::move(job), token = options.token] { job(token); }, options);
}

// True when the run threw; the run must have ended.
bool endedWithException(const TaskHandle& handle, const char* what)
{
    try {
        // Waiting is what brings an exception of the run over to this thread; without it a failed
        // run would look like a finished one.
        handle.wait();
    } catch (const std::exception& e) {
        LOG_ERROR(what, " task failed: ", e.what());
        return true;
    } catch (...) {
        LOG_ERROR(what, " task failed");
        return true;
    }
    return false;
}

}  // namespace

// The default clock is the steady one, so a change of the system time neither shortens nor
// stretches the life of a ghost.
CreationImportExportManager::CreationImportExportManager(ClientCommunication& owner)
    : m_owner(owner), m_clock(steadyNanoseconds)
{
}

CreationImportExportManager::~CreationImportExportManager()
{
    // The tasks hold only their own copies of what they read, but their ends must not outlive
    // the session that started them.
    for (ImportEntry& entry : m_imports) entry.task.cancel();
    for (ExportEntry& entry : m_exports) entry.task.cancel();
    // Every task has been told to stop before the first wait begins, so they wind down side by
    // side instead of one after the other.
    waitForTasks();
}

// The entries stay in their lists, because update still has to turn them into answers and free the
// clients.
void CreationImportExportManager::waitForTasks()
{
    for (ImportEntry& entry : m_imports) (void)endedWithException(entry.task, "Import");
    for (ExportEntry& entry : m_exports) (void)endedWithException(entry.task, "Export");
}

// The member pointer picks which of the client's flags to write. A user who has left in the
// meantime is passed over, so callers need no check of their own.
void CreationImportExportManager::setClientFlag(std::uint64_t userId, bool RequestClient::*flag, bool value)
{
    if (RequestClient* client = m_owner.findClient(userId)) client->*flag = value;
}

// The lift is checked here to turn down a hopeless request early, and again in onImportFinished,
// since it can vanish or gain bodies while the task runs. A second request during a running import
// is only logged, while a missing or occupied lift also queues an answer.
bool CreationImportExportManager::requestImport(RequestClient& client, std::uint32_t liftId, const CompressedText& text)
{
    if (client.importRunning) {
        LOG_WARNING_REMOTE("Client ", client.userId, " already importing creation.");
        return false;
    }
    logInfo("Importing creation requested by user: ", client.userId);
    GOMBase* registry = m_owner.services().registry;
    const auto lift = registry != nullptr ? registry->getLift(static_cast<std::int32_t>(liftId)) : nullptr;
    if (!lift || !lift->getBodies().empty()) {
        LOG_ERROR("Lift missing or has bodies!");
        queueImportResult(client.userId, Code::Unset);
        return false;
    }
    ImportEntry& entry = m_imports.emplace_back();
    entry.userId = client.userId;
    entry.liftId = liftId;
    entry.result = std::make_shared<ParsedImport>();
    // The job owns copies of the text and the hook and a share of the result, and does not touch
    // the manager or the entry.
    startBackgroundJob(entry.task, [result = entry.result, text, hook = m_importTaskHook](
                                       platform::tasks::CancellationToken token) {
        if (hook) hook();
        result->code = CreationImporter::decodeAndParse(text, result->root, [&token] { return token.isCanceled(); });
    });
    // Set last, so that the early returns above leave the client free to ask again.
    client.importRunning = true;
    return true;
}

bool CreationImportExportManager::requestExport(RequestClient& client, std::uint32_t liftId)
{
    if (client.exportRunning) {
        LOG_WARNING_REMOTE("Client ", client.userId, " already exporting creation.");
        return false;
    }
    GOMBase* registry = m_owner.services().registry;
    const auto lift = registry != nullptr ? registry->getLift(static_cast<std::int32_t>(liftId)) : nullptr;
    // The document is taken now, while nothing else changes the objects; the task only renders
    // and packs it.
    Json::Value document = blueprint::buildLiftTree(lift, 0, m_owner.services().shapes);
    ExportEntry& entry = m_exports.emplace_back();
    // The user id travels inside the result, because update moves the whole object into the send
    // queue.
    entry.result = std::make_shared<CreationExportLiftResult>();
    entry.result->userId = client.userId;
    startBackgroundJob(entry.task, [result = entry.result, document = std::move(document),
                                    liftId](platform::tasks::CancellationToken token) {
        // A cancelled run leaves the text empty, which reads the same as an empty lift.
        if (token.isCanceled()) return;
        const std::string text = blueprint::renderBlueprint(document);
        // A creation too large for one message is sent as nothing, as an empty lift is.
        if (!text.empty() && !compressText(text, result->text)) {
            LOG_WARNING("Creation of lift ", liftId, " is too large to send (", text.size(), " bytes)");
            result->text = {};
        }
    });
    client.exportRunning = true;
    return true;
}

void CreationImportExportManager::refuseImport(std::uint64_t userId) { queueImportResult(userId, Code::Unset); }

void CreationImportExportManager::refuseExport(std::uint64_t userId) { m_exportResults.push_back({userId, {}}); }

void CreationImportExportManager::queueImportResult(std::uint64_t userId, Code code, const Uuid& failedShape)
{
    ImportResult result;
    result.userId = userId;
    result.record.result = static_cast<std::uint8_t>(code);
    // The client names the shape after the code-5 alert; every other answer leaves the place 0.
    if (code == Code::ObjectCreationFailed) result.record.shapeUuid = failedShape;
    m_importResults.push_back(result);
}

// Runs three passes in a fixed order: ended imports, ended exports, then ghosts. Tasks still
// running are stepped over, so this does not block on them.
void CreationImportExportManager::update()
{
    GOMBase* registry = m_owner.services().registry;
    for (auto it = m_imports.begin(); it != m_imports.end();) {
        if (!it->task.isDone()) {
            ++it;
            continue;
        }
        // A run that threw may have left the result half written, so both code and root are
        // overwritten. onImportFinished then takes its ordinary error path and answers with
        // JsonException.
        if (endedWithException(it->task, "Import")) {
            LOG_ERROR(" Json importer exception");
            it->result->code = Code::JsonException;
            it->result->root = Json::Value();
        }
        // Keeps a failure in one import from stopping the passes over the others. The entry is
        // erased either way, so it is not tried again.
        try {
            onImportFinished(*it);
        } catch (const std::exception& e) {
            LOG_ERROR("Creation import of user ", it->userId, " failed: ", e.what());
            setClientFlag(it->userId, &RequestClient::importRunning, false);
        }
        it = m_imports.erase(it);
    }
    for (auto it = m_exports.begin(); it != m_exports.end();) {
        if (!it->task.isDone()) {
            ++it;
            continue;
        }
        // A failed task is answered as an empty lift: the client is not left waiting.
        if (endedWithException(it->task, "Export")) it->result->text = {};
        // The flag is freed before the result is moved from, as the user id is read out of that
        // result.
        setClientFlag(it->result->userId, &RequestClient::exportRunning, false);
        m_exportResults.push_back(std::move(*it->result));
        it = m_exports.erase(it);
    }

    // Read after the import pass: a ghost filed in that pass started no later than this, so with a
    // monotonic clock the unsigned subtraction below cannot wrap.
    const std::uint64_t now = m_clock();
    // Walks backwards because an erase shifts only the ghosts behind it, and those have been
    // looked at already.
    for (std::size_t i = m_ghosts.size(); i-- > 0;) {
        Ghost& ghost = m_ghosts[i];
        // A ghost has at least one body, since place is called only for imports that made some.
        const auto& first = ghost.import.bodies.front();
        if (first->getShapeCount() == 0) {
            // The player placed it: its shapes went to the bodies the lift made for them.
            m_ghosts.erase(m_ghosts.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (static_cast<float>(now - ghost.startTime) / 1e9f >= kGhostLifetimeSeconds) {
            // The age is in nanoseconds, so 60,000,000,000 counts as 60 seconds. The ghost's
            // record is dropped even when there is no registry to take the objects from.
            if (registry != nullptr) ghost.import.discardObjects(*registry);
            m_ghosts.erase(m_ghosts.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// Decides how an import ends. The objects are made on this thread from the parsed document, and
// each failure after the client is found queues one answer before returning or discarding.
void CreationImportExportManager::onImportFinished(ImportEntry& entry)
{
    RequestClient* client = m_owner.findClient(entry.userId);
    if (client == nullptr) {
        // Nothing was made yet: the objects are made only here, for a client still present.
        LOG_WARNING("Player was removed before import finnished");
        return;
    }
    // Cleared ahead of all the checks, so that none of the returns below leaves the client locked
    // out of importing.
    client->importRunning = false;
    const ParsedImport& parsed = *entry.result;
    if (parsed.code != Code::OK) {
        queueImportResult(entry.userId, parsed.code);
        return;
    }
    GOMBase* registry = m_owner.services().registry;
    const ShapeManager* shapes = m_owner.services().shapes;
    const auto lift = registry != nullptr ? registry->getLift(static_cast<std::int32_t>(entry.liftId)) : nullptr;
    // Time has passed since the request: the lift may be gone, be occupied or belong to another
    // user by now. The null test must stay first, as the others read through the pointer.
    if (!lift || !lift->getBodies().empty() || lift->getOwnerId() != entry.userId || shapes == nullptr) {
        LOG_WARNING("Lift was removed before import finnished");
        queueImportResult(entry.userId, Code::Unset);
        return;
    }
    CreationImport import;
    import.worldId = 0;
    import.userId = entry.userId;
    import.liftId = entry.liftId;
    CreationImporter importer(*registry, *shapes, import.worldId, CreationImporter::kAllStatic);
    importer.importDocument(import, parsed.root, btTransform::getIdentity());
    bool kept = false;
    if (import.resultCode == Code::OK) {
        if (import.bodies.empty()) {
            LOG_ERROR("No bodies found in the import");
            queueImportResult(entry.userId, Code::Unset);
        } else {
            kept = place(import);
            if (!kept) queueImportResult(entry.userId, Code::Unset);
        }
    } else {
        queueImportResult(entry.userId, import.resultCode, import.failedShape);
    }
    // Unless the creation stands on the lift or waits as a ghost, whatever the import still holds
    // is taken out of the world again. This covers an importer error as well as a failed
    // placement.
    if (!kept) import.discardObjects(*registry);
}

// Relies on the caller having checked registry and lift and having made sure that bodies is not
// empty; front is read below without a test.
bool CreationImportExportManager::place(CreationImport& import)
{
    GOMBase& registry = *m_owner.services().registry;
    const auto lift = registry.getLift(static_cast<std::int32_t>(import.liftId));
    std::list<std::shared_ptr<BodyPhysicsProxy>> proxies;
    // The physics must exist before the fit is tested, because both the placement box and the set
    // of ignored objects are taken from these proxies.
    for (const auto& body : import.bodies) proxies.push_back(body->rebuildPhysics(true));
    const Vec3i anchor = Lift::computePlacementBox(proxies, import.boundsMin, import.boundsMax);
    // The lift's own base and platform, and the new bodies where they were made, are no obstacles.
    CollisionObjectSet ignored;
    lift->collectRigidBodies(ignored);
    for (const auto& proxy : proxies) {
        if (!proxy) continue;
        for (btCollisionObject* object :
             {static_cast<btCollisionObject*>(proxy->getRigidBody()), proxy->getTickQueryObject(), proxy->getInterpolatedQueryObject()}) {
            if (object != nullptr) ignored.insert(object);
        }
    }
    // The loop above adds no null, but collectRigidBodies may have put one in.
    ignored.erase(nullptr);
    std::int32_t level = 0;
    const bool fits = Lift::placeCreation(ignored, import.boundsMin, import.boundsMax, 0, lift->getPosition(), anchor,
                                          level, import.worldId);
    if (fits) {
        // level was filled in by placeCreation, so the lift is brought to the height that was
        // found to fit before the bodies are attached.
        lift->setLevel(level);
        lift->resetLevel(level);
        lift->attachBodies(std::list<std::shared_ptr<RigidBody>>(import.bodies.begin(), import.bodies.end()), anchor);
        lift->validateBodies();
        return true;
    }
    // Ghost bodies in place of the static ones, for the player to place with the lift tool.
    for (auto& body : import.bodies) {
        // The ghost is copied from the body while that still exists, and only then is the body
        // destroyed and its slot taken over. If a copy fails, each slot holds either a ghost or an
        // untouched body, so the caller's discard reaches them all.
        auto ghost = createGhostCopy(registry, body, body->getStoredTransform());
        if (!ghost) return false;
        body->destroy();
        body = ghost;
    }
    ImportResult result;
    result.userId = import.userId;
    result.record.bodyId = static_cast<std::uint32_t>(import.bodies.front()->getId());
    result.record.result = static_cast<std::uint8_t>(Code::InvalidPlacement);
    // Bounds from (-2, 0, 0) to (6, 4, 3) are sent as the size (8, 4, 3).
    const Vec3i size = import.boundsMax - import.boundsMin;
    result.record.placementSize = {size.x, size.y, size.z};
    m_importResults.push_back(result);
    // The ghost keeps its own copy of the import, because the caller's goes out of scope.
    // Returning true then keeps the caller from discarding the bodies that copy refers to.
    m_ghosts.push_back({import, m_clock()});
    return true;
}

// Empties both queues, import answers first and each queue in the order it was filled.
void CreationImportExportManager::sendResults(NetworkSendInterface& send)
{
    while (!m_importResults.empty()) {
        // Copied out before the pop, which would leave a reference to the front dangling.
        const ImportResult result = m_importResults.front();
        m_importResults.pop_front();
        BitStream message;
        message.write(static_cast<std::uint8_t>(ID_C_IMPORT_RESULT));
        writeRecord(message, result.record);
        sendReliable(send, result.userId, message);
    }
    while (!m_exportResults.empty()) {
        const CreationExportLiftResult result = std::move(m_exportResults.front());
        m_exportResults.pop_front();
        BitStream message;
        message.write(static_cast<std::uint8_t>(ID_C_CREATION_DATA));
        // An empty text is written too, so a refused or failed export still reaches the client as
        // a message.
        writeCompressedText(message, result.text);
        sendReliable(send, result.userId, message);
    }
}
