/*
 * Keeps a record for each workshop item that has content in the game and moves items from the
 * store into the content registry. Store callbacks and requestItem only put ids into queues;
 * update sends them as details queries, one at a time, and the answers register installed items,
 * start downloads or refresh details. update must therefore be called regularly, or nothing queued
 * goes on. Every result ends in m_itemDetails, failures too, so that whoever waits for an item
 * gets an answer. m_subscribedItems and m_sessionItems tell items the user subscribed to from
 * those loaded without a subscription.
 */
#include "game/Content/SteamWorkshopManager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "VorlixCommon/Constants/ErrorKinds.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "game/Services/PopUpManager.h"

namespace {
// An item gone from the store: the user's own folder forgets its id, so a share makes a new one.
void forgetFileId(UserGeneratedContentBase& content)
{
    if (const WriteResult written = content.setDescriptionUInt64("fileId", 0); !written)
        LOG_ERROR("The removed item's id was not taken out of '", printablePath(written.path()), "': ", written.reason());
}
} // namespace

namespace fs = std::filesystem;
using namespace platform::store;

SteamWorkshopManager* g_vorlixSteamWorkshopManager = nullptr;

namespace {

constexpr const char* kCommunitySite = "https://community.vorlix.invalid";
constexpr std::uint64_t kProgressSteps = 10000;

}  // namespace

// Letters, digits and "-_.~" pass unchanged and every other byte becomes % and two hex digits:
// "Two Words" gives "Two%20Words". It works on bytes, so one UTF-8 character can yield several
// groups.
std::string percentEncode(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string encoded;
    // The byte must be unsigned: a negative char is not a valid argument for std::isalnum and
    // would index outside `hex`.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return encoded;
}

// Polled by the progress pop-up; false means the download is over. It also clears m_downloading,
// which is the sign for update to take the entry out of m_downloads.
bool SteamWorkshopManager::DownloadData::getProgress(unsigned& total, unsigned& done, std::string& text)
{
    // Values for the early return, so the caller has a non-zero total even when the download is
    // already over.
    total = 1;
    done = 0;
    text = popUpPlainText(m_details.title);
    // Without a store the state is 0, which the test below takes as finished.
    const std::uint32_t state = m_pStore != nullptr ? m_pStore->getItemState(m_details.fileId) : 0;
    // A pending download counts as running only while its result is Ok. A failure recorded by
    // reportDownloadFailure, or below when the store gives no download info, therefore ends the
    // progress even if the store still shows the item as pending.
    if ((state & ItemState::Downloading) == 0 &&
        !((state & ItemState::DownloadPending) != 0 && m_details.result == WorkshopResult::Ok)) {
        m_downloading = false;
        return false;
    }
    std::uint64_t downloaded = 0;
    std::uint64_t bytes = 0;
    if (m_pStore->getItemDownloadInfo(m_details.fileId, downloaded, bytes)) {
        // In ten-thousandths: the GUI's bar multiplies the position by its width in int, which
        // byte counts of large items overflow. One more than the whole, so the bar never reaches
        // its end while the store works.
        total = kProgressSteps + 1;
        // 50 of 200 bytes gives 2500 out of 10001. A size of 0 would divide by zero and shows as
        // no progress; the min keeps the position within the whole if the store reports more bytes
        // than the size.
        done = bytes == 0 ? 0 : static_cast<unsigned>(std::min(downloaded, bytes) * kProgressSteps / bytes);
    } else {
        m_details.result = WorkshopResult::Fail;
    }
    return m_downloading;
}

// A null store is allowed: the manager still becomes the global instance, but gets no callbacks,
// and the methods that need the store return early.
SteamWorkshopManager::SteamWorkshopManager(LocalWorkshop* store) : m_pStore(store)
{
    VORLIX_ASSERT(g_vorlixSteamWorkshopManager == nullptr);
    g_vorlixSteamWorkshopManager = this;
    if (m_pStore == nullptr) return;
    LocalWorkshop::Callbacks callbacks;
    // The callbacks hold a plain `this`, so they have to be taken back before the manager goes;
    // the destructor does that with an empty set.
    callbacks.itemInstalled = [this](std::uint32_t app, std::uint64_t id) { onWorkshopItemUpdatedOrInstalled(app, id); };
    callbacks.itemDownloaded = [this](std::uint32_t app, std::uint64_t id, int result) { onWorkshopItemDownloaded(app, id, result); };
    callbacks.itemSubscribed = [this](std::uint32_t app, std::uint64_t id) { onWorkshopItemSubscribed(app, id); };
    callbacks.itemUnsubscribed = [this](std::uint32_t app, std::uint64_t id) { onWorkshopItemUnsubscribed(app, id); };
    callbacks.itemDeleted = [this](std::uint32_t app, std::uint64_t id) { onWorkshopItemDeleted(app, id); };
    m_pStore->setCallbacks(std::move(callbacks));
}

SteamWorkshopManager::~SteamWorkshopManager()
{
    shutdown();
    *m_alive = false;
    if (m_pStore != nullptr) m_pStore->setCallbacks({});
    if (g_vorlixSteamWorkshopManager == this) g_vorlixSteamWorkshopManager = nullptr;
}

void SteamWorkshopManager::pushMessage(const std::string& text) const { pushErrorPopUp(std::string(ErrorKind::ErrorMessage), text); }

// Makes a record for each registered content that has a store id and queues its details. The
// listener comes last and keeps the records in step when content is removed later. Without a
// content manager there are no records and no listener.
void SteamWorkshopManager::initialize()
{
    m_updateFileId = 0;
    if (g_vorlixUserGeneratedContentManager == nullptr) return;
    for (const ContentPtr& content : g_vorlixUserGeneratedContentManager->getContentOfKind(EContentKind::None)) {
        const std::uint64_t id = contentIdOf(*content).fileId;
        // Id 0 marks content that was never shared, or whose item is gone from the store (see
        // forgetFileId).
        if (id == 0) continue;
        auto item = std::make_unique<WorkshopItem>();
        item->m_content = content;
        requestItemDetails(id);
        // Records are keyed by store id, so if two contents carry the same id, the later one
        // replaces the earlier.
        m_workshopItems[id] = std::move(item);
    }
    m_removedListener = g_vorlixUserGeneratedContentManager->addContentRemovedListener(
        EContentKind::None, [this](const UserGeneratedContentManager::ContentList& removed) { onContentRemoved(removed); });
}

void SteamWorkshopManager::shutdown()
{
    if (g_vorlixUserGeneratedContentManager != nullptr && m_removedListener != 0) {
        g_vorlixUserGeneratedContentManager->removeContentRemovedListener(EContentKind::None, m_removedListener);
    }
    // Zero means no listener is registered, which makes a second call, such as the one from the
    // destructor, do nothing.
    m_removedListener = 0;
}

// Every subscribed id is requested, and requestItem decides whether there is anything to fetch.
void SteamWorkshopManager::refreshSubscribedItems()
{
    if (m_pStore == nullptr) return;
    for (std::uint64_t id : m_pStore->getSubscribedItems()) {
        requestItem(id);
        m_subscribedItems.insert(id);
    }
}

void SteamWorkshopManager::refreshInstalledItems()
{
    if (m_pStore == nullptr) return;
    std::vector<std::uint64_t> ids;
    for (const auto& [id, item] : m_workshopItems) {
        // The user's own folder is the source of the item, so the store's copy must not be fetched
        // for it.
        if (item->m_content && item->m_content->isInUserFolder()) continue;
        const std::uint32_t state = m_pStore->getItemState(id);
        if ((state & ItemState::Installed) != 0 && (state & ItemState::NeedsUpdate) != 0) ids.push_back(id);
    }
    for (std::uint64_t id : ids) requestItem(id);
}

// False only for an item whose content lies in the user's own folder. True means the store is
// responsible for the item, not that something was queued: a running download, or an installed
// item that is registered and up to date, also returns true.
bool SteamWorkshopManager::requestItem(std::uint64_t fileId)
{
    auto found = m_workshopItems.find(fileId);
    if (found != m_workshopItems.end() && found->second->m_content && found->second->m_content->isInUserFolder()) return false;
    if (m_pStore == nullptr) return true;
    const std::uint32_t state = m_pStore->getItemState(fileId);
    if ((state & (ItemState::Downloading | ItemState::DownloadPending)) != 0) return true;
    // Installed on disk but not yet registered, for example after a restart. The pending set lets
    // an id into the queue once, and it stays there until the answer arrives.
    if ((state & ItemState::Installed) != 0 && found == m_workshopItems.end() && m_pendingInstallQueries.insert(fileId).second) {
        m_installQueue.push_back(fileId);
    }
    // The first test holds when no flag other than Subscribed is set, so the store has neither
    // installed nor begun to fetch the item. An installed item without a record that also needs an
    // update goes into both queues.
    if ((state & ~ItemState::Subscribed) == 0 || (state & ItemState::NeedsUpdate) != 0) {
        if (m_pendingDownloadQueries.insert(fileId).second) m_downloadQueue.push_back(fileId);
    }
    return true;
}

void SteamWorkshopManager::requestItemDetails(std::uint64_t fileId)
{
    // The refresh queue has no pending set, so the queue itself is searched for duplicates.
    if (fileId == 0 || std::find(m_refreshQueue.begin(), m_refreshQueue.end(), fileId) != m_refreshQueue.end()) return;
    m_refreshQueue.push_back(fileId);
}

void SteamWorkshopManager::update()
{
    // One query at a time; a non-zero m_queryCall means an answer is still due. Installs go before
    // downloads and downloads before refreshes, so refreshes may wait while there is other work.
    if (m_pStore != nullptr && m_queryCall == 0) {
        if (!m_installQueue.empty()) {
            sendDetailsQuery(m_installQueue, QueryKind::Install);
        } else if (!m_downloadQueue.empty()) {
            sendDetailsQuery(m_downloadQueue, QueryKind::Download);
        } else if (!m_refreshQueue.empty()) {
            sendDetailsQuery(m_refreshQueue, QueryKind::Refresh);
        }
    }
    // Only the front request is looked at, so requests finish in the order they were made and a
    // waiting one holds up those behind it.
    if (!m_requests.empty()) {
        WorkshopRequest& request = *m_requests.front();
        float progress = 0.0f;
        const int status = checkRequiredItems(request.m_requiredItems, progress);
        if (status != 1) {
            // Status 1 keeps the request waiting, 0 runs its callback, and any other value drops
            // it without one. The callback is copied out and the request popped before the call,
            // because `request` dies with the pop and the callback may itself change m_requests.
            std::function<void()> onReady = status == 0 ? request.m_onReady : nullptr;
            m_requests.pop_front();
            if (onReady) onReady();
        }
    }
    // Stops at the first download still running; one that finished behind it is handled after it.
    // The details are copied first, since pop_front destroys the entry.
    while (!m_downloads.empty() && !m_downloads.front()->m_downloading) {
        Details details = m_downloads.front()->m_details;
        m_downloads.pop_front();
        onItemDetails(details);
    }
}

// Sends the whole queue as one query and empties it, so ids added from now on wait for the next
// one.
void SteamWorkshopManager::sendDetailsQuery(std::deque<std::uint64_t>& queue, QueryKind kind)
{
    std::vector<std::uint64_t> ids(queue.begin(), queue.end());
    queue.clear();
    std::weak_ptr<bool> alive = m_alive;
    m_queryCall = m_pStore->queryItemDetails(std::move(ids), [this, alive, kind](const WorkshopQueryResult& result) {
        // The weak pointer is tested first: once m_alive is gone, `this` may no longer be used. An
        // answer with another call number belongs to a query that is no longer waited for.
        if (alive.expired() || result.call != m_queryCall) return;
        // Cleared before the results are handled, whatever they are, so a failed query does not
        // block the next one.
        m_queryCall = 0;
        onQueryCompleted(result, kind);
    });
}

void SteamWorkshopManager::onQueryCompleted(const WorkshopQueryResult& result, QueryKind kind)
{
    if (result.result != WorkshopResult::Ok) {
        // The ids it carried would otherwise stay pending for the whole run, and a session that
        // needs one of them would wait for ever: they are cached as failed instead.
        LOG_WARNING("Workshop details query failed with result ", result.result);
        std::set<std::uint64_t>& pending = kind == QueryKind::Install ? m_pendingInstallQueries : m_pendingDownloadQueries;
        // Refresh ids are in no pending set. When such a query fails, the details known so far
        // stay as they are.
        if (kind != QueryKind::Refresh) {
            for (std::uint64_t id : pending) {
                Details failed;
                failed.fileId = id;
                failed.result = WorkshopResult::Fail;
                m_itemDetails[id] = failed;
            }
            pending.clear();
        }
        return;
    }
    for (const Details& details : result.items) {
        if (kind == QueryKind::Install) {
            onInstallResult(details);
        } else if (kind == QueryKind::Download) {
            // Removed before the download starts, so a later request for the same item can be
            // queued again.
            m_pendingDownloadQueries.erase(details.fileId);
            // The details are stored before the download is tried, because reportDownloadFailure
            // takes the title from m_itemDetails.
            onItemDetails(details);
            if (m_pStore->downloadItem(details.fileId, false)) {
                startDownloadProgress(details);
            } else {
                reportDownloadFailure(details.fileId, details.result);
            }
        } else {
            onItemDetails(details);
        }
    }
}

// Handles an item the store reports as installed. New content is loaded and recorded, content
// already registered is prepared again, and a record whose content has left the registry is
// dropped. Each path ends in onItemDetails, so the outcome is cached in all cases. `details` is a
// copy because the result may be changed to Fail on the way.
void SteamWorkshopManager::onInstallResult(Details details)
{
    const std::uint64_t id = details.fileId;
    m_pendingInstallQueries.erase(id);
    const std::string folder = getItemInstallFolder(id);
    std::error_code error;
    // The store calls the item installed but its folder is not there. The user is told, and Fail
    // is cached so that nobody goes on waiting.
    if (folder.empty() || !fs::is_directory(folder, error)) {
        details.result = WorkshopResult::Fail;
        pushMessage("#{STEAM_WORKSHOP_FAILED_FIND_FOLDER} " + popUpPlainText(details.title) + "\n#{STEAM_WORKSHOP_ACTION_VERIFY_INTEGRITY}");
        onItemDetails(details);
        return;
    }
    WorkshopItem* item = nullptr;
    auto found = m_workshopItems.find(id);
    if (found == m_workshopItems.end()) {
        ContentPtr content = g_vorlixUserGeneratedContentManager != nullptr
                                 ? g_vorlixUserGeneratedContentManager->loadContentFolder(folder)
                                 : ContentPtr();
        if (content) {
            auto record = std::make_unique<WorkshopItem>();
            record->m_content = content;
            item = record.get();
            m_workshopItems[id] = std::move(record);
            // Loaded although the user has not subscribed. The mark lets a later subscription tell
            // the listeners instead of requesting the item again.
            if (m_subscribedItems.count(id) == 0) m_sessionItems.insert(id);
            logInfo("Registered workshop item ", id, " from ", printablePath(folder));
        } else {
            // Refused (a newer version, an invalid description, missing files): a session that
            // needs it is told so instead of waiting for it.
            LOG_WARNING("Workshop item ", id, " in ", printablePath(folder), " could not be registered");
            details.result = WorkshopResult::Fail;
        }
    } else if (g_vorlixUserGeneratedContentManager != nullptr &&
               g_vorlixUserGeneratedContentManager->hasContent(found->second->m_content)) {
        // The content object stays the same, so pointers held elsewhere remain valid while prepare
        // runs on it again.
        found->second->m_content->prepare();
        item = found->second.get();
    } else {
        LOG_ERROR(details.title, "\nContent no longer exists!");
        m_workshopItems.erase(found);
        onItemDetails(details);
        return;
    }
    // `item` is null when the registration was refused. With FileNotFound there are no details
    // worth copying, so the record keeps the old ones.
    if (item != nullptr && details.result != WorkshopResult::FileNotFound) {
        item->m_details = details;
        item->m_ownerSteamId = details.owner;
        // The store needs no null check here: without one getItemInstallFolder returns an empty
        // path, and the method has already left.
        item->m_creatorName = m_pStore->getPersonaName(details.owner);
    }
    onItemDetails(details);
}

// The place where each answer ends up. It updates the item's record if there is one, deals with
// items the store no longer has, and caches the result under the id.
void SteamWorkshopManager::onItemDetails(Details details)
{
    const std::uint64_t id = details.fileId;
    auto found = m_workshopItems.find(id);
    if (found != m_workshopItems.end()) {
        WorkshopItem* item = found->second.get();
        if (details.result != WorkshopResult::FileNotFound) {
            item->m_details = details;
            item->m_ownerSteamId = details.owner;
            if (m_pStore != nullptr) item->m_creatorName = m_pStore->getPersonaName(details.owner);
        } else if (item->m_content && item->m_content->isInUserFolder()) {
            forgetFileId(*item->m_content);
            removeItem(item);
        }
    } else if (details.result == WorkshopResult::FileNotFound) {
        // The store no longer knows the item and there is no record, but a copy may still be
        // installed. If its description.json reads and passes the checks, title and text come from
        // there and the result becomes Ok, so the local copy can still be used.
        UserGeneratedContentBase local(getItemInstallFolder(id));
        if (!local.getFolder().empty() && local.readDescription(local.getFolder() + "/description.json") &&
            local.checkDescription().empty()) {
            details.result = WorkshopResult::Ok;
            // The cuts count bytes, not characters.
            details.title = local.getDescriptionString("name").substr(0, 128);
            details.description = local.getDescriptionString("description").substr(0, 7999);
        }
    }
    m_itemDetails[id] = details;
}

// Also ends the subscription at the store if there is one. Erasing the record destroys `item`, so
// the caller must not use the pointer afterwards.
void SteamWorkshopManager::removeItem(WorkshopItem* item)
{
    for (auto it = m_workshopItems.begin(); it != m_workshopItems.end(); ++it) {
        if (it->second.get() != item) continue;
        if (m_subscribedItems.count(it->first) != 0 && m_pStore != nullptr) m_pStore->unsubscribeItem(it->first);
        m_workshopItems.erase(it);
        return;
    }
}

// Compares content pointers, not ids. Only the records go; subscriptions and cached details stay.
void SteamWorkshopManager::onContentRemoved(const UserGeneratedContentManager::ContentList& removed)
{
    std::erase_if(m_workshopItems, [&](const auto& entry) {
        return std::find(removed.begin(), removed.end(), entry.second->m_content) != removed.end();
    });
}

void SteamWorkshopManager::startDownloadProgress(const Details& details)
{
    auto download = std::make_unique<DownloadData>();
    download->m_details = details;
    download->m_pStore = m_pStore;
    // The plain pointer stays valid while the deque changes, because the deque holds unique_ptrs
    // and the entry itself does not move.
    DownloadData* entry = download.get();
    m_downloads.push_back(std::move(download));
    std::weak_ptr<bool> alive = m_alive;
    if (g_vorlixPopUpManager != nullptr) {
        // The entry lives until the update finds it finished, which the poll reports first.
        g_vorlixPopUpManager->pushProgress("#{STEAM_WORKSHOP_DOWNLOADING}", popUpPlainText(details.title),
                                           [alive, entry](unsigned& total, unsigned& done, std::string& text) {
                                               // `alive` must be tested before `entry` is touched,
                                               // since the pop-up can outlive the manager that owns
                                               // the entry.
                                               return !alive.expired() && entry->getProgress(total, done, text);
                                           });
    }
}

// Tells the user and the log why a download failed. The item is named by its cached title, or by
// its number when no details have arrived.
void SteamWorkshopManager::reportDownloadFailure(std::uint64_t fileId, int result)
{
    auto known = m_itemDetails.find(fileId);
    const std::string title = known != m_itemDetails.end() ? known->second.title : std::to_string(fileId);
    for (auto& download : m_downloads) {
        if (download->m_details.fileId == fileId) {
            // This makes getProgress stop treating a pending state as running. The entry stays in
            // m_downloads until update removes it and caches this result through onItemDetails.
            download->m_details.result = result;
            break;
        }
    }
    const std::string text = "#{STEAM_WORKSHOP_FAILED_DOWNLOAD}:\n" + popUpPlainText(title) + "\n#{STEAM_WORKSHOP_FAILED_REASON}: " +
                             getFailureReasonText(result);
    LOG_ERROR(text);
    pushMessage(text);
}

std::string SteamWorkshopManager::getFailureReasonText(int result)
{
    switch (result) {
    case WorkshopResult::AccessDenied: return "#{STEAM_WORKSHOP_FAILED_REASON_ACCESS_DENIED}";
    case WorkshopResult::DataCorruption: return "#{STEAM_WORKSHOP_FAILED_REASON_DATA_CORRUPTION}";
    case WorkshopResult::DiskFull: return "#{STEAM_WORKSHOP_FAILED_REASON_DISK_FULL}";
    // Codes without a text of their own are shown as a number, so they can still be looked up.
    default: return "#{STEAM_WORKSHOP_FAILED_REASON_ERROR_CODE}: " + std::to_string(result);
    }
}

void SteamWorkshopManager::onWorkshopItemUpdatedOrInstalled(std::uint32_t appId, std::uint64_t fileId)
{
    // The store may report items of other apps as well, and those must not enter the queues. The
    // other callbacks begin with the same test.
    if (m_pStore == nullptr || appId != m_pStore->appId()) return;
    // Unlike requestItem, this queues the id even when the item has a record, so that
    // onInstallResult prepares the existing content again after an update.
    m_installQueue.push_back(fileId);
    m_pendingInstallQueries.insert(fileId);
}

void SteamWorkshopManager::onWorkshopItemDownloaded(std::uint32_t appId, std::uint64_t fileId, int result)
{
    if (m_pStore == nullptr || appId != m_pStore->appId()) return;
    if (result == WorkshopResult::Ok) {
        // The store's installed callback follows and queues the install; nothing to do twice.
        return;
    }
    reportDownloadFailure(fileId, result);
}

// A new subscription normally just requests the item. If it was already loaded for the session
// there is nothing to fetch: the listeners are told, and it changes from a session item to a
// subscribed one.
void SteamWorkshopManager::onWorkshopItemSubscribed(std::uint32_t appId, std::uint64_t fileId)
{
    if (m_pStore == nullptr || appId != m_pStore->appId()) return;
    m_subscribedItems.insert(fileId);
    if (m_sessionItems.count(fileId) == 0) {
        requestItem(fileId);
        return;
    }
    auto found = m_workshopItems.find(fileId);
    if (found == m_workshopItems.end()) {
        LOG_WARNING("Subscribed workshop item ", fileId, " has no record; it is requested again");
        // The mark is removed before the new request, so that the item counts as an ordinary
        // subscription from here on.
        m_sessionItems.erase(fileId);
        requestItem(fileId);
        return;
    }
    notifySubscriptionListeners(found->second.get());
    m_sessionItems.erase(fileId);
}

// Has three outcomes: the user's own content only loses the subscription, content used by the
// running session stays loaded as a session item, and anything else is removed from the registry
// along with its record.
void SteamWorkshopManager::onWorkshopItemUnsubscribed(std::uint32_t appId, std::uint64_t fileId)
{
    if (m_pStore == nullptr || appId != m_pStore->appId()) return;
    auto found = m_workshopItems.find(fileId);
    if (found == m_workshopItems.end()) return;
    WorkshopItem* item = found->second.get();
    if (item->m_content && item->m_content->isInUserFolder()) {
        m_subscribedItems.erase(fileId);
        return;
    }
    bool inSession = false;
    if (g_vorlixUserGeneratedContentManager != nullptr && item->m_content) {
        const ContentId id = contentIdOf(*item->m_content);
        for (const ContentPtr& content : g_vorlixUserGeneratedContentManager->getSessionContent()) {
            // Compares content ids rather than pointers, so the item is also found if the session
            // list holds another object for the same content.
            inSession = inSession || contentIdOf(*content) == id;
        }
    }
    if (inSession) {
        // Called before the sets change, so a listener that asks isWorkshopContent still gets true
        // for this item.
        notifySubscriptionListeners(item);
        m_sessionItems.insert(fileId);
        m_subscribedItems.erase(fileId);
        return;
    }
    if (g_vorlixUserGeneratedContentManager != nullptr) g_vorlixUserGeneratedContentManager->removeContent(item->m_content);
    m_workshopItems.erase(found);
    m_subscribedItems.erase(fileId);
}

// The description loses its store id and the record goes, but the content itself stays registered
// and usable.
void SteamWorkshopManager::onWorkshopItemDeleted(std::uint32_t appId, std::uint64_t fileId)
{
    if (m_pStore == nullptr || appId != m_pStore->appId()) return;
    auto found = m_workshopItems.find(fileId);
    if (found == m_workshopItems.end()) return;
    if (found->second->m_content) forgetFileId(*found->second->m_content);
    m_workshopItems.erase(found);
}

SteamWorkshopManager::ListenerToken SteamWorkshopManager::addSubscriptionListener(SubscriptionListener listener)
{
    // Tokens only count up, so a removed listener's token does not come back for a later one.
    // notifySubscriptionListeners relies on this when it looks for a token.
    const ListenerToken token = m_nextListenerToken++;
    m_subscriptionListeners.emplace_back(token, std::move(listener));
    return token;
}

void SteamWorkshopManager::removeSubscriptionListener(ListenerToken token)
{
    std::erase_if(m_subscriptionListeners, [token](const auto& entry) { return entry.first == token; });
}

void SteamWorkshopManager::notifySubscriptionListeners(WorkshopItem* item)
{
    // A listener may remove itself, or another, while it is called.
    const auto listeners = m_subscriptionListeners;
    for (const auto& [token, listener] : listeners) {
        // The loop runs over a copy, so each listener is looked up in the live list just before
        // its call; one removed by an earlier listener is skipped. One added meanwhile is not in
        // the copy and is first called the next time.
        const bool registered = std::any_of(m_subscriptionListeners.begin(), m_subscriptionListeners.end(),
                                            [token = token](const auto& entry) { return entry.first == token; });
        if (registered && listener) listener(item);
    }
}

SteamWorkshopManager::WorkshopItem* SteamWorkshopManager::getWorkshopItem(const ContentPtr& content) const
{
    for (const auto& [id, item] : m_workshopItems) {
        if (item->m_content == content) return item.get();
    }
    return nullptr;
}

// Only a subscription counts: content loaded just for the session gives false.
bool SteamWorkshopManager::isWorkshopContent(const ContentPtr& content) const
{
    return content && m_subscribedItems.count(contentIdOf(*content).fileId) != 0;
}

// The owner comes with the store's details, so the answer means something only after they have
// arrived.
bool SteamWorkshopManager::isItemOwnedByLocalUser(const WorkshopItem* item) const
{
    return item != nullptr && m_pStore != nullptr && item->m_ownerSteamId == m_pStore->localUserId();
}

void SteamWorkshopManager::openWorkshopBrowsePage(const std::string& tag)
{
    if (m_pStore == nullptr) return;
    // The tag is encoded because a space, "&" or "#" in it would break up the query string.
    m_pStore->activateOverlayToWebPage(std::string(kCommunitySite) + "/workshop/browse/?appid=" + std::to_string(m_pStore->appId()) +
                                       "&requiredtags[]=" + percentEncode(tag));
}

void SteamWorkshopManager::openFileDetailsPage(std::uint64_t fileId)
{
    if (m_pStore == nullptr) return;
    m_pStore->activateOverlayToWebPage(std::string(kCommunitySite) + "/sharedfiles/filedetails/?id=" + std::to_string(fileId));
}

void SteamWorkshopManager::openItemPage(const ContentPtr& content)
{
    // The ids are collected first, so the map is not being walked while the store opens the pages.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, item] : m_workshopItems) {
        if (item->m_content == content) ids.push_back(id);
    }
    for (std::uint64_t id : ids) openFileDetailsPage(id);
}

std::string SteamWorkshopManager::getItemInstallFolder(std::uint64_t fileId) const
{
    if (m_pStore == nullptr) return {};
    std::string folder = m_pStore->getItemInstallInfo(fileId);
    // The rest of the code joins and compares paths with '/', for example when it appends
    // "/description.json".
    std::replace(folder.begin(), folder.end(), '\\', '/');
    return folder;
}
