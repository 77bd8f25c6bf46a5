#include "game/WorldBuilder/PendingDependencies.h"

#include <algorithm>

#include "game/Content/UserGeneratedContentBase.h"
#include "game/Services/ContentManager.h"
#include "game/Services/WorkshopManager.h"

namespace worldbuilder {

void PendingDependencies::add(const std::vector<ContentId>& ids)
{
    for (const ContentId& id : ids) {
        if (std::find(m_pending.begin(), m_pending.end(), id) == m_pending.end()) m_pending.push_back(id);
    }
    std::sort(m_pending.begin(), m_pending.end(), ContentIdLess());
}

void PendingDependencies::update(WorkshopManager* workshop, ContentManager* content, const std::vector<ContentId>& inSession)
{
    if (m_pending.empty()) return;
    // The check appends the dependencies of what it finds; those are loaded with the rest.
    std::vector<ContentId> items = m_pending;
    float progress = 0.0f;
    const int result = workshop != nullptr ? workshop->checkRequiredItems(items, progress) : 0;
    if (result == 1) return;
    if (result == 0 && content != nullptr) {
        const auto holds = [](const std::vector<ContentId>& list, const ContentId& id) {
            return std::find(list.begin(), list.end(), id) != list.end();
        };
        std::vector<ContentId> fresh;
        for (const ContentId& id : items) {
            if (!holds(inSession, id) && !holds(m_loaded, id) && !holds(fresh, id)) fresh.push_back(id);
        }
        if (!fresh.empty()) {
            // The session counts what it holds in all, so its answer to a later load is not a
            // verdict on these items: they are unloaded with the rest when the builder is left.
            content->loadContent(fresh);
            m_loaded.insert(m_loaded.end(), fresh.begin(), fresh.end());
        }
    }
    m_pending.clear();
}

void PendingDependencies::unloadAll(ContentManager* content)
{
    if (content != nullptr && !m_loaded.empty()) content->unloadContent(m_loaded);
    m_loaded.clear();
    m_pending.clear();
}

}  // namespace worldbuilder
