// The items a session, a world or a tile needs: present ones are followed to their dependencies,
// missing ones are downloaded once the player agreed, and items fetched only for a session are
// released when it ends.
#include <algorithm>
#include <sstream>

#include "VorlixCommon/Framework/Console.h"
#include "game/Content/SteamWorkshopManager.h"
#include "game/Services/PopUpManager.h"

using namespace platform::store;

namespace {

// Divides by 1024 * 1024 and keeps one decimal, so 1572864 bytes read "1.5 MB" and an item of a
// few bytes reads "0.0 MB".
std::string sizeText(std::uint64_t bytes)
{
    std::ostringstream text;
    text.precision(1);
    text << std::fixed << static_cast<double>(bytes) / (1024.0 * 1024.0) << " MB";
    return text.str();
}

}  // namespace

// Returns 0 when each item is present, 1 while some wait for an answer or a download, and 2 or 3
// when the game cannot be loaded. The list is also the work queue: dependencies of present items
// are appended to it and visited by the same loop. While the result is 1 it has to be called
// again, since consent given in between takes effect only here.
int SteamWorkshopManager::checkRequiredItems(std::vector<ContentId>& items, float& progress)
{
    // May be null; each item then counts as missing.
    UserGeneratedContentManager* registry = g_vorlixUserGeneratedContentManager;
    int status = 0;
    std::size_t found = 0;
    std::vector<std::uint64_t> unasked;
    if (items.size() > kMaxRequiredItems) {
        progress = 0.0f;
        pushMessage("This game needs more than " + std::to_string(kMaxRequiredItems) + " content items; it is not loaded.");
        return 3;
    }
    for (std::size_t index = 0; index < items.size(); ++index) {
        // A copy, because push_back below may reallocate the list and leave a reference dangling.
        const ContentId entry = items[index];
        if (ContentPtr content = registry != nullptr ? registry->getContent(entry) : ContentPtr()) {
            std::vector<ContentId> dependencies;
            // getDependencies throws on a malformed id and then hands back nothing, so the list
            // stays empty and the item itself still counts as found.
            try {
                dependencies = content->getDependencies();
            } catch (const std::exception&) {
                // Registered content passed the description check; nothing to follow otherwise.
            }
            for (const ContentId& dependency : dependencies) {
                // Skipping ids already listed is what ends the walk when two items depend on each
                // other.
                if (std::find(items.begin(), items.end(), dependency) == items.end()) items.push_back(dependency);
            }
            // Tested again after each item's additions, as the first test saw only the caller's
            // list.
            if (items.size() > kMaxRequiredItems) {
                progress = static_cast<float>(found) / static_cast<float>(items.size());
                pushMessage("This game needs more than " + std::to_string(kMaxRequiredItems) + " content items; it is not loaded.");
                return 3;
            }
            ++found;
            continue;
        }
        auto cached = m_itemDetails.find(entry.fileId);
        const bool unavailable = cached != m_itemDetails.end() &&
                                 (cached->second.result == WorkshopResult::FileNotFound || cached->second.result == WorkshopResult::Fail);
        // An item with file id 0 was not published, so there is nothing to ask the store for.
        if (entry.fileId == 0 || unavailable || m_pStore == nullptr) return failRequiredItem(items, index, found, progress, "");
        Consent& consent = m_consent[entry.fileId];
        // A subscription counts as consent and overrides an earlier refusal or a question still
        // open.
        if (consent != Consent::Approved && m_subscribedItems.count(entry.fileId) != 0) consent = Consent::Approved;
        if (consent == Consent::Declined) return failRequiredItem(items, index, found, progress, "Not downloaded: ");
        if (consent == Consent::Approved) requestItem(entry.fileId);
        if (consent == Consent::Unasked) unasked.push_back(entry.fileId);
        status = 1;
    }
    // One query at a time: while m_consentCall is set, new ids stay Unasked and a later check
    // collects them again.
    if (!unasked.empty() && m_consentCall == 0) askForItems(unasked);
    // The total includes dependencies added during the walk, so progress can fall: one present
    // item alone gives 1.0, but 0.33 once it brings in two missing ones. An empty list counts as
    // complete, which also avoids dividing by zero.
    progress = items.empty() ? 1.0f : static_cast<float>(found) / static_cast<float>(items.size());
    return status;
}

// Nothing is downloaded for a session before the player saw what and how much.
void SteamWorkshopManager::askForItems(const std::vector<std::uint64_t>& ids)
{
    // Marked before the query so that the next check does not collect the same ids again.
    for (std::uint64_t id : ids) m_consent[id] = Consent::Asking;
    std::weak_ptr<bool> alive = m_alive;
    m_consentCall = m_pStore->queryItemDetails(ids, [this, alive, ids](const WorkshopQueryResult& result) {
        // The alive test comes first because m_consentCall is read through this. An answer to any
        // other call is dropped.
        if (alive.expired() || result.call != m_consentCall) return;
        m_consentCall = 0;
        WorkshopQueryResult answer = result;
        // A failed query becomes one Fail entry per id, so onConsentDetails records the items as
        // unavailable instead of leaving them at Asking.
        if (answer.result != WorkshopResult::Ok) {
            answer.items.clear();
            for (std::uint64_t id : ids) answer.items.push_back(Details{id, WorkshopResult::Fail});
        }
        onConsentDetails(answer);
    });
}

// Separates items the store lacks from items to ask about, then puts one question for the whole
// batch, so the player accepts or refuses them together.
void SteamWorkshopManager::onConsentDetails(const WorkshopQueryResult& result)
{
    std::vector<std::uint64_t> ids;
    std::uint64_t bytes = 0;
    std::string list;
    for (const Details& details : result.items) {
        ids.push_back(details.fileId);
        if (details.result != WorkshopResult::Ok) {
            // The store does not have it: the next check reports it as missing.
            m_itemDetails[details.fileId] = details;
            m_consent[details.fileId] = Consent::Unasked;
            continue;
        }
        bytes += details.fileSize;
        list += "\n" + popUpPlainText(details.title.empty() ? std::to_string(details.fileId) : details.title) + " (" +
                sizeText(details.fileSize) + ")";
    }
    // Changes only entries still Asking: an item the store lacks was set back to Unasked, and one
    // subscribed to meanwhile may already be Approved. Using find adds no entry once
    // releaseSessionItems has cleared the map.
    auto answer = [this, ids](Consent consent) {
        for (std::uint64_t id : ids) {
            auto found = m_consent.find(id);
            if (found != m_consent.end() && found->second == Consent::Asking) found->second = consent;
        }
    };
    if (list.empty()) return;
    // The limit applies to the sum of this batch, not to single items; a sum exactly at the limit
    // is still asked about.
    if (bytes > kMaxRequiredBytes) {
        answer(Consent::Declined);
        pushMessage("This game needs workshop items of " + sizeText(bytes) + ", more than the " + sizeText(kMaxRequiredBytes) +
                    " a game may download:" + list);
        return;
    }
    if (g_vorlixPopUpManager == nullptr) {
        LOG_WARNING("Workshop items a game needs were not downloaded: nobody can be asked");
        answer(Consent::Declined);
        return;
    }
    logInfo("Asking whether to download ", ids.size(), " workshop items of ", sizeText(bytes), " for this game");
    // The pop-up can outlive the manager, so both handlers test alive before answer touches
    // m_consent. They only record the choice; the next checkRequiredItems acts on it.
    std::weak_ptr<bool> alive = m_alive;
    g_vorlixPopUpManager->pushYesNoMessage(
        "#{STEAM_WORKSHOP_DOWNLOADING}", "This game needs workshop items you do not have:" + list + "\nDownload them?",
        [alive, answer] {
            if (!alive.expired()) answer(Consent::Approved);
        },
        [alive, answer] {
            if (!alive.expired()) answer(Consent::Declined);
        });
}

// Builds the player's message and the status that checkRequiredItems returns. index must lie
// within items, which also keeps the progress division away from zero.
int SteamWorkshopManager::failRequiredItem(const std::vector<ContentId>& items, std::size_t index, std::size_t found,
                                           float& progress, const std::string& reason)
{
    const ContentId& entry = items[index];
    UserGeneratedContentManager* registry = g_vorlixUserGeneratedContentManager;
    std::vector<std::string> affected;
    // Looks for present items that name the missing one as a dependency. Items that are missing
    // themselves are skipped, since their dependencies cannot be read.
    for (std::size_t other = 0; other < items.size(); ++other) {
        if (other == index || items[other] == entry) continue;
        ContentPtr content = registry != nullptr ? registry->getContent(items[other]) : ContentPtr();
        if (!content) continue;
        std::vector<ContentId> dependencies;
        try {
            dependencies = content->getDependencies();
        } catch (const std::exception&) {
        }
        if (std::find(dependencies.begin(), dependencies.end(), entry) == dependencies.end()) continue;
        const std::string name = popUpPlainText(content->getName());
        // Two affected items with the same name are listed once.
        if (std::find(affected.begin(), affected.end(), name) == affected.end()) affected.push_back(name);
    }
    // The label is the cached name, else the file id, else the local id. With the reason "Not
    // downloaded: ", no cached name and file id 42, the text starts "Not downloaded: Unable to
    // find steam file id 42".
    const std::string name = registry != nullptr ? popUpPlainText(registry->getCachedName(entry)) : std::string();
    std::string text = reason;
    if (!name.empty()) {
        text += "Unable to find " + name;
    } else if (entry.fileId != 0) {
        text += "Unable to find steam file id " + std::to_string(entry.fileId);
    } else {
        text += "One of the required items haven't been published by its creator. Local id: " + entry.localId.toString();
    }
    if (!affected.empty()) {
        text += ".\nAffected items:\n";
        for (std::size_t i = 0; i < affected.size(); ++i) text += (i == 0 ? "" : ", ") + affected[i];
    }
    pushMessage(text);
    progress = static_cast<float>(found) / static_cast<float>(items.size());
    return entry.fileId != 0 ? 3 : 2;
}

// Only stores the request with its own copy of the list; nothing is checked and onReady is not
// called here.
void SteamWorkshopManager::queueRequest(const std::vector<ContentId>& items, std::function<void()> onReady)
{
    auto request = std::make_unique<WorkshopRequest>();
    request->m_requiredItems = items;
    request->m_onReady = std::move(onReady);
    m_requests.push_back(std::move(request));
}

void SteamWorkshopManager::releaseSessionItems()
{
    for (std::uint64_t id : m_sessionItems) {
        auto found = m_workshopItems.find(id);
        if (found == m_workshopItems.end()) {
            LOG_WARNING("Session workshop item ", id, " has no record any more; nothing to release");
            continue;
        }
        // Has to come before the erase, which drops the record that m_content is read from.
        if (g_vorlixUserGeneratedContentManager != nullptr) g_vorlixUserGeneratedContentManager->removeContent(found->second->m_content);
        m_workshopItems.erase(found);
        logInfo("Released workshop item ", id, " of the session");
    }
    m_sessionItems.clear();
    // The next session asks again.
    m_consent.clear();
}

// Returns true when there is nothing to report, which includes null content and unreadable
// dependencies; unpublished is then left as it was. On false it holds the first dependency without
// a file id.
bool SteamWorkshopManager::findUnpublishedDependency(ContentId& unpublished, const ContentPtr& content) const
{
    if (!content) return true;
    std::vector<ContentId> dependencies;
    try {
        dependencies = content->getDependencies();
    } catch (const std::exception&) {
        return true;
    }
    for (const ContentId& dependency : dependencies) {
        if (dependency.fileId == 0) {
            unpublished = dependency;
            return false;
        }
    }
    return true;
}
