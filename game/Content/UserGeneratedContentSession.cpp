// The registry's play session: the content a session names is loaded with its uuid conflict
// checks and unloaded again, and content lists are completed against the registry.
#include <mutex>
#include <set>

#include "VorlixCommon/Constants/ErrorKinds.h"
#include "VorlixCommon/Framework/Console.h"
#include "game/Content/UserGeneratedContentManager.h"
#include "game/Services/PopUpManager.h"

// Takes the ids in order and stops at the first failure. What was taken up before it stays in the
// session lists; nothing is rolled back here, and unloadContent() is the method that empties them.
int UserGeneratedContentManager::loadContent(const std::vector<ContentId>& ids)
{
    for (const ContentId& id : ids) {
        ContentPtr content = getContent(id);
        if (!content) {
            LOG_ERROR("Content not found! {", id.localId.toString(), "}, ", id.fileId);
            // Leaving the loop is enough to report the gap, because the final count no longer
            // matches: with three ids and the second missing, the session list holds 1 item, and 1
            // against 3 gives 2.
            break;
        }
        if (!content->load()) {
            LOG_ERROR("Could not load ", content->getName(), " {", id.localId.toString(), "}");
            return 3;
        }
        {
            // The lock covers just this push. getSessionBlockMods() below takes the same mutex,
            // which is not recursive, so holding it any longer would deadlock.
            std::unique_lock lock(m_mutex);
            m_vecSessionContent.push_back(content);
        }
        std::shared_ptr<UserGeneratedContentBlockMod> mod;
        if (content->getContentKind() == EContentKind::BlockMod) {
            mod = std::static_pointer_cast<UserGeneratedContentBlockMod>(content);
            // Compares with the mods accepted so far. This one joins that list at the end of its
            // turn, so it is not compared with itself, and a clash is found before addToSession()
            // runs.
            for (const auto& other : getSessionBlockMods()) {
                const std::string conflict = mod->findItemConflict(*other);
                if (conflict.empty()) continue;
                pushErrorPopUp(std::string(ErrorKind::ErrorMessage), "#{UGC_ERROR_ID_CONFLICT} " + other->getName() +
                                                                          " #{UGC_AND_CONTENT} " + mod->getName() + "\n" + conflict);
                return 1;
            }
            const std::string core = mod->findCoreItemConflict();
            if (!core.empty()) {
                pushErrorPopUp(std::string(ErrorKind::ErrorMessage),
                               "#{UGC_ERROR_ID_CONFLICT} " + mod->getName() + " #{UGC_AND_CORE_GAME}\n" + core);
                return 1;
            }
        }
        if (!content->addToSession()) {
            LOG_ERROR("Could not add ", content->getName(), " {", id.localId.toString(), "} to the game");
            return 3;
        }
        if (mod) {
            // Reached after addToSession() succeeded, so a mod that was refused is not in the list
            // that later mods are checked against.
            std::unique_lock lock(m_mutex);
            m_vecSessionBlockMods.push_back(mod);
        }
    }
    std::shared_lock lock(m_mutex);
    // Compares the whole session list with the ids of this call, so the list has to be empty when
    // loading starts.
    return m_vecSessionContent.size() == ids.size() ? 0 : 2;
}

void UserGeneratedContentManager::unloadContent(const std::vector<ContentId>& ids)
{
    for (const ContentId& id : ids) {
        ContentPtr content = getContent(id);
        if (!content) continue;
        content->removeFromSession();
        if (content->getContentKind() != EContentKind::BlockMod) continue;
        // Taken anew for each mod and released at the end of the turn, since getContent() in the
        // next turn needs the mutex itself.
        std::unique_lock lock(m_mutex);
        for (auto it = m_vecSessionBlockMods.begin(); it != m_vecSessionBlockMods.end(); ++it) {
            // The last mod fills the gap, so removal does not keep the load order. The loop has to
            // end here, as pop_back() invalidates iterators to the last element.
            if (contentIdOf(**it) == id) {
                *it = m_vecSessionBlockMods.back();
                m_vecSessionBlockMods.pop_back();
                break;
            }
        }
    }
    std::unique_lock lock(m_mutex);
    // Drops the complete list whichever ids were passed, which readies the count for the next
    // loadContent().
    m_vecSessionContent.clear();
}

std::size_t UserGeneratedContentManager::loadedCount() const
{
    std::shared_lock lock(m_mutex);
    return m_vecSessionContent.size();
}

UserGeneratedContentManager::ContentList UserGeneratedContentManager::getSessionContent() const
{
    std::shared_lock lock(m_mutex);
    return m_vecSessionContent;
}

std::vector<std::shared_ptr<UserGeneratedContentBlockMod>> UserGeneratedContentManager::getSessionBlockMods() const
{
    std::shared_lock lock(m_mutex);
    return m_vecSessionBlockMods;
}

bool UserGeneratedContentManager::collectContentIds(std::vector<ContentId>& ids) const
{
    // A list of copied pointers, so the loops below run without holding the lock.
    const ContentList content = getContentOfKind(EContentKind::None);
    bool updated = false;
    bool repeated = false;
    std::set<std::uint64_t> seen;
    for (ContentId& entry : ids) {
        // An entry without a file id is matched by its local id and takes over the file id; one
        // with a file id is matched by that and takes over the registered local id.
        if (entry.fileId == 0) {
            for (const ContentPtr& item : content) {
                const ContentId own = contentIdOf(*item);
                if (own.localId != entry.localId) continue;
                entry.fileId = own.fileId;
                updated = true;
                break;
            }
            continue;
        }
        if (!repeated && !seen.insert(entry.fileId).second) repeated = true;
        for (const ContentPtr& item : content) {
            const ContentId own = contentIdOf(*item);
            if (own.fileId != entry.fileId || own.localId == entry.localId) continue;
            entry.localId = own.localId;
            updated = true;
            break;
        }
    }
    if (repeated) {
        std::vector<ContentId> kept;
        std::set<std::uint64_t> keptIds;
        for (const ContentId& entry : ids) {
            // The first entry of each file id stays and order is kept: file ids 7, 9, 7 become 7,
            // 9. Entries whose file id is still 0 are all kept, as 0 does not identify anything.
            if (entry.fileId == 0 || keptIds.insert(entry.fileId).second) kept.push_back(entry);
        }
        ids.swap(kept);
    }
    return updated;
}
