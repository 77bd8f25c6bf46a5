#include "game/Network/StartAreaLoader.h"

#include <algorithm>

#include "VorlixCommon/SaveGame/DatabaseManager.h"
#include "game/Network/AreaRequests.h"
#include "game/SaveGame/SessionSave.h"

LoadStepResult StartAreaLoader::loadStartArea(SessionSave& save, const GOMBase* registry, bool areaLoadingMode,
                                              AreaRequests& areas)
{
    DatabaseManager& database = save.database();
    switch (m_bStartAreaLoadState) {
    case ELoadState::Loaded: return LoadStepResult::done();
    case ELoadState::Loading:
        // The load waits for the areas here rather than letting the player into a world whose
        // ground has not arrived yet.
        database.waitForTask();
        save.deliverLoadedAreas();
        // A request still unanswered (its run failed and is tried again) keeps the step going;
        // it is never reported done with part of the world missing.
        if (m_vecPendingStartAreaRequests->empty()) m_bStartAreaLoadState = ELoadState::Loaded;
        return LoadStepResult::inProgress(0.5f);
    case ELoadState::NotStarted: break;
    }

    std::weak_ptr<std::vector<std::uint32_t>> pending = m_vecPendingStartAreaRequests;
    const LoadAreaCallback answered = [pending](std::uint32_t requestId, const std::vector<std::uint32_t>& counts) {
        logLoadedArea(requestId, counts);
        auto ids = pending.lock();
        if (!ids) return;
        auto it = std::find(ids->begin(), ids->end(), requestId);
        if (it == ids->end()) return;
        *it = ids->back();
        ids->pop_back();
    };
    if (areaLoadingMode) {
        if (registry != nullptr) {
            areas.update(
                *registry,
                [&](std::uint16_t worldId, const float area[4]) { return database.requestLoadArea(worldId, area, answered); },
                m_vecPendingStartAreaRequests.get());
        }
    } else {
        const float area[4] = {-kStartAreaHalfSize, kStartAreaHalfSize, -kStartAreaHalfSize, kStartAreaHalfSize};
        const std::uint32_t id = database.requestLoadArea(0, area, answered);
        logAreaRequest(area, id);
        m_vecPendingStartAreaRequests->push_back(id);
    }
    database.loadScriptBlobs(false);
    database.loadGenericBlobs(false);
    m_bStartAreaLoadState = ELoadState::Loading;
    return LoadStepResult::inProgress(0.0f);
}
