#pragma once
// Exchanges content folders with the store's workshop: follows the user's subscriptions, fetches
// item details, downloads items with a progress pop-up and registers their installed folders with
// the content registry, makes sure a session's required items are present (asking the player
// before anything is downloaded for it), and creates and uploads the user's own items.
//
// Main thread only: the synchronized update, the store's callback pump and the pop-ups' callbacks.
// Without a running store every store call is skipped and nothing can be downloaded.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/Content/UserGeneratedContentManager.h"
#include "game/Services/WorkshopManager.h"
#include "platform/store/LocalWorkshop.h"

class SteamWorkshopManager : public WorkshopManager {
public:
    using Details = platform::store::WorkshopItemDetails;
    using ContentPtr = std::shared_ptr<UserGeneratedContentBase>;

    struct WorkshopItem {
        Details m_details;
        std::uint64_t m_ownerSteamId = 0;
        // The store's name for the owner id (never the uploader's own "creator_name" tag).
        std::string m_creatorName;
        ContentPtr m_content;
    };

    struct DownloadData {
        Details m_details;
        bool m_downloading = true;
        platform::store::LocalWorkshop* m_pStore = nullptr;
        // The progress pop-up's poll: true keeps it open.
        bool getProgress(unsigned& total, unsigned& done, std::string& text);
    };

    struct WorkshopRequest {
        std::vector<ContentId> m_requiredItems;
        std::function<void()> m_onReady;
    };

    using SubscriptionListener = std::function<void(WorkshopItem*)>;
    using ListenerToken = std::uint64_t;

    // Most items a session may ask for, and their largest total size, before the player is asked.
    static constexpr std::size_t kMaxRequiredItems = 64;
    static constexpr std::uint64_t kMaxRequiredBytes = 1024ull * 1024 * 1024;

    // The store defaults to the process's workshop (null when the store does not run).
    explicit SteamWorkshopManager(platform::store::LocalWorkshop* store = platform::store::LocalWorkshop::get());
    ~SteamWorkshopManager() override;
    SteamWorkshopManager(const SteamWorkshopManager&) = delete;
    SteamWorkshopManager& operator=(const SteamWorkshopManager&) = delete;

    void start() override { initialize(); }
    void startSecondStep() override { refreshSubscribedItems(); }
    virtual void initialize();
    virtual void shutdown();
    void update() override;
    void refreshSubscribedItems();
    void refreshInstalledItems();

    WorkshopItem* getWorkshopItem(const ContentPtr& content) const;
    bool isWorkshopContent(const ContentPtr& content) const;
    bool isItemOwnedByLocalUser(const WorkshopItem* item) const;
    void openWorkshopBrowsePage(const std::string& tag);
    void openFileDetailsPage(std::uint64_t fileId);
    void openItemPage(const ContentPtr& content);
    bool requestItem(std::uint64_t fileId);
    void requestItemDetails(std::uint64_t fileId);
    // Called when an item a session installed becomes subscribed, or a subscribed one a session
    // uses is unsubscribed. The token removes the listener again; a screen removes its own before
    // it goes.
    ListenerToken addSubscriptionListener(SubscriptionListener listener);
    void removeSubscriptionListener(ListenerToken token);
    std::string getItemInstallFolder(std::uint64_t fileId) const;
    static std::string getFailureReasonText(int result);

    // Publishing.
    // False (with a message) while another creation is in flight.
    bool createItem(const ContentPtr& content, std::function<void()> callback);
    // The update handle, or 0 when no update was started (another one runs, or the content has
    // no workshop record).
    std::uint64_t publishItem(const std::string& previewPath, const ContentPtr& content);
    std::uint64_t getUpdateFileId() const { return m_updateFileId; }
    // The store's step of the update (0 once it is over, and always without a store) with the
    // bytes of its content sent so far and in all.
    int getItemUpdateProgress(std::uint64_t handle, std::uint64_t& processed, std::uint64_t& total) const;

    // Required items. Status 0 all registered, 1 ask again later, 2 an unpublished item is
    // missing, 3 a published item cannot be had (or the player declined it).
    int checkRequiredItems(std::vector<ContentId>& items, float& progress) override;
    void queueRequest(const std::vector<ContentId>& items, std::function<void()> onReady);
    void releaseSessionItems() override;
    bool findUnpublishedDependency(ContentId& unpublished, const ContentPtr& content) const;

    const std::set<std::uint64_t>& getSubscribedItems() const { return m_subscribedItems; }
    const std::set<std::uint64_t>& getSessionItems() const { return m_sessionItems; }
    const std::map<std::uint64_t, std::unique_ptr<WorkshopItem>>& getWorkshopItems() const { return m_workshopItems; }

private:
    enum class QueryKind { Install, Download, Refresh };
    enum class Consent { Unasked, Asking, Approved, Declined };

    void sendDetailsQuery(std::deque<std::uint64_t>& queue, QueryKind kind);
    void onQueryCompleted(const platform::store::WorkshopQueryResult& result, QueryKind kind);
    void onInstallResult(Details details);
    void onItemDetails(Details details);
    void removeItem(WorkshopItem* item);
    void onContentRemoved(const UserGeneratedContentManager::ContentList& removed);
    void startDownloadProgress(const Details& details);
    void reportDownloadFailure(std::uint64_t fileId, int result);
    void onWorkshopItemUpdatedOrInstalled(std::uint32_t appId, std::uint64_t fileId);
    void onWorkshopItemDownloaded(std::uint32_t appId, std::uint64_t fileId, int result);
    void onWorkshopItemSubscribed(std::uint32_t appId, std::uint64_t fileId);
    void onWorkshopItemUnsubscribed(std::uint32_t appId, std::uint64_t fileId);
    void onWorkshopItemDeleted(std::uint32_t appId, std::uint64_t fileId);
    void onCreateItemResult(const platform::store::WorkshopCreateResult& result);
    void onSubmitItemUpdateResult(const platform::store::WorkshopSubmitResult& result);
    void askForItems(const std::vector<std::uint64_t>& ids);
    void onConsentDetails(const platform::store::WorkshopQueryResult& result);
    int failRequiredItem(const std::vector<ContentId>& items, std::size_t index, std::size_t found, float& progress,
                         const std::string& reason);
    void pushMessage(const std::string& text) const;
    void notifySubscriptionListeners(WorkshopItem* item);

    platform::store::LocalWorkshop* m_pStore = nullptr;
    std::function<void()> m_createItemCallback;
    ContentPtr m_createItemContent;
    std::vector<std::pair<ListenerToken, SubscriptionListener>> m_subscriptionListeners;
    ListenerToken m_nextListenerToken = 1;
    std::uint64_t m_updateFileId = 0;
    platform::store::WorkshopCall m_createItemCall = 0;
    platform::store::WorkshopCall m_submitItemUpdateCall = 0;
    platform::store::WorkshopCall m_queryCall = 0;
    std::map<std::uint64_t, std::unique_ptr<WorkshopItem>> m_workshopItems;
    std::deque<std::uint64_t> m_installQueue;
    std::deque<std::uint64_t> m_downloadQueue;
    std::deque<std::uint64_t> m_refreshQueue;
    std::map<std::uint64_t, Details> m_itemDetails;
    std::set<std::uint64_t> m_subscribedItems;
    std::set<std::uint64_t> m_sessionItems;
    std::set<std::uint64_t> m_pendingInstallQueries;
    std::set<std::uint64_t> m_pendingDownloadQueries;
    std::deque<std::unique_ptr<DownloadData>> m_downloads;
    std::deque<std::unique_ptr<WorkshopRequest>> m_requests;
    // The player's answer per item a session needs that the user does not subscribe to.
    std::map<std::uint64_t, Consent> m_consent;
    platform::store::WorkshopCall m_consentCall = 0;
    UserGeneratedContentManager::ListenerToken m_removedListener = 0;
    // Stays true while the object lives; callbacks posted to the store check it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

extern SteamWorkshopManager* g_vorlixSteamWorkshopManager;

// Percent-encodes everything but unreserved characters, for URL query values.
std::string percentEncode(const std::string& text);
