#pragma once
// Content that tiles added while the world builder is open depend on. It waits here until the
// workshop has every item, then the world builder's session loads it, so a tile placed from a
// freshly installed user tile or mod finds its assets. What was loaded this way is unloaded when
// the world builder is left.
#include <vector>

#include "game/Application/ContentIdRef.h"

class ContentManager;
class WorkshopManager;

namespace worldbuilder {

class PendingDependencies {
public:
    // Appends the ids not pending yet; the list stays in content id order.
    void add(const std::vector<ContentId>& ids);
    // One check a frame: while the workshop is still fetching (1) the ids stay pending; when all
    // are there (0) they are loaded, but for what the session already holds; any other answer
    // drops them.
    void update(WorkshopManager* workshop, ContentManager* content, const std::vector<ContentId>& inSession);
    void unloadAll(ContentManager* content);

    const std::vector<ContentId>& pending() const { return m_pending; }
    const std::vector<ContentId>& loaded() const { return m_loaded; }

private:
    std::vector<ContentId> m_pending;
    std::vector<ContentId> m_loaded;
};

}  // namespace worldbuilder
