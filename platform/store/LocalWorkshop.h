#pragma once
// The store's workshop as a folder tree on this machine, shared by every program that points at
// the same root (each with its own user id):
//
//   <root>/items/<file id>/item.json     the published item's record (title, description, owner,
//                                         tags, key-value tags, state, update stamp, size)
//   <root>/items/<file id>/content/      the files of the last submitted update
//   <root>/items/<file id>/preview.png   the preview image of the last update, when one was given
//   <root>/users/<user id>/name          the user's store name, written when a program starts
//   <root>/users/<user id>/subscribed/<file id>     one empty file per subscription
//   <root>/users/<user id>/installed/<file id>/     the user's installed copy of the item
//   <root>/users/<user id>/installed/<file id>.stamp the update stamp of that copy
//
// Everything runs on the main thread. Answers never come back inside the call that asked: a
// query, an item creation or an update result is delivered by a later runCallbacks, downloads and
// uploads copy a bounded number of bytes per runCallbacks, and an update goes through the status
// steps one pump at a time. Links inside item folders are never followed or copied.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace platform::store {

using PublishedFileId = std::uint64_t;
using WorkshopUserId = std::uint64_t;
using WorkshopCall = std::uint64_t;
using UpdateHandle = std::uint64_t;

// Result codes of the store's calls.
namespace WorkshopResult {
inline constexpr int Ok = 1;
inline constexpr int Fail = 2;
inline constexpr int FileNotFound = 9;
inline constexpr int Busy = 10;
inline constexpr int InvalidParam = 8;
inline constexpr int AccessDenied = 15;
inline constexpr int LimitExceeded = 25;
inline constexpr int DataCorruption = 53;
inline constexpr int DiskFull = 54;
}  // namespace WorkshopResult

// Bits of getItemState.
namespace ItemState {
inline constexpr std::uint32_t Subscribed = 1;
inline constexpr std::uint32_t Installed = 4;
inline constexpr std::uint32_t NeedsUpdate = 8;
inline constexpr std::uint32_t Downloading = 16;
inline constexpr std::uint32_t DownloadPending = 32;
}  // namespace ItemState

// Steps of an item update, in the order they are gone through.
enum class UpdateStatus : int {
    Invalid = 0,
    PreparingConfig = 1,
    PreparingContent = 2,
    UploadingContent = 3,
    UploadingPreview = 4,
    CommittingChanges = 5,
};

struct WorkshopItemDetails {
    PublishedFileId fileId = 0;
    int result = 0;
    std::uint32_t appId = 0;
    std::string title;
    std::string description;
    WorkshopUserId owner = 0;
    std::vector<std::string> tags;
    std::vector<std::pair<std::string, std::string>> keyValueTags;
    std::uint64_t timeUpdated = 0;
    std::uint64_t fileSize = 0;
    std::uint32_t fileCount = 0;
};

struct WorkshopQueryResult {
    WorkshopCall call = 0;
    int result = 0;
    std::vector<WorkshopItemDetails> items;
};

struct WorkshopCreateResult {
    WorkshopCall call = 0;
    int result = 0;
    PublishedFileId fileId = 0;
    bool needsLegalAgreement = false;
};

struct WorkshopSubmitResult {
    WorkshopCall call = 0;
    int result = 0;
    PublishedFileId fileId = 0;
    bool needsLegalAgreement = false;
};

struct LocalWorkshopSettings {
    // Empty: $VORLIX_WORKSHOP_FOLDER, else $XDG_DATA_HOME (or ~/.local/share) + "/vorlix-workshop".
    std::string root;
    std::uint32_t appId = 7100;
    WorkshopUserId userId = 0;
    std::string userName;
    // Bytes a download or an upload copies per runCallbacks.
    std::uint64_t bytesPerPump = 512 * 1024;
    // An item larger than this, or with more files, is not uploaded or downloaded.
    std::uint64_t maxItemBytes = 512ull * 1024 * 1024;
    std::uint32_t maxItemFiles = 20000;
    // The user has not accepted the workshop agreement: creations and updates report it.
    bool needsLegalAgreement = false;
};

class LocalWorkshop {
public:
    struct Callbacks {
        std::function<void(std::uint32_t appId, PublishedFileId id)> itemInstalled;
        std::function<void(std::uint32_t appId, PublishedFileId id, int result)> itemDownloaded;
        std::function<void(std::uint32_t appId, PublishedFileId id)> itemSubscribed;
        std::function<void(std::uint32_t appId, PublishedFileId id)> itemUnsubscribed;
        std::function<void(std::uint32_t appId, PublishedFileId id)> itemDeleted;
    };
    using LogHook = std::function<void(int severity, const std::string& text)>;

    explicit LocalWorkshop(LocalWorkshopSettings settings);
    ~LocalWorkshop();
    LocalWorkshop(const LocalWorkshop&) = delete;
    LocalWorkshop& operator=(const LocalWorkshop&) = delete;

    // Creates the tree and the user's folders and writes the user's name; on success this is the
    // process's workshop (get()) until the object goes away.
    bool init();
    static LocalWorkshop* get();

    const std::string& root() const { return m_root; }
    std::uint32_t appId() const { return m_settings.appId; }
    WorkshopUserId localUserId() const { return m_settings.userId; }
    const std::string& localUserName() const { return m_settings.userName; }
    // The store's name for a user id; empty when the user never ran a program on this tree.
    std::string getPersonaName(WorkshopUserId user) const;

    void setCallbacks(Callbacks callbacks);
    void setLogHook(LogHook hook);

    // Subscriptions of the local user, in ascending id order.
    std::vector<PublishedFileId> getSubscribedItems() const;
    std::uint32_t getNumSubscribedItems() const;
    std::uint32_t getItemState(PublishedFileId id) const;
    // The installed copy's folder; empty when the item is not installed.
    std::string getItemInstallInfo(PublishedFileId id) const;
    bool getItemDownloadInfo(PublishedFileId id, std::uint64_t& downloaded, std::uint64_t& total) const;

    // The subscription callbacks come on the next runCallbacks; subscribing starts a download of
    // an item that is not installed or is out of date.
    WorkshopCall subscribeItem(PublishedFileId id);
    WorkshopCall unsubscribeItem(PublishedFileId id);
    // False for id 0. The download copies over later pumps and ends with itemDownloaded and,
    // on success, itemInstalled.
    bool downloadItem(PublishedFileId id, bool highPriority);

    WorkshopCall queryItemDetails(std::vector<PublishedFileId> ids, std::function<void(const WorkshopQueryResult&)> done);
    WorkshopCall createItem(std::uint32_t appId, std::function<void(const WorkshopCreateResult&)> done);

    // 0 when the id is not an item of this application.
    UpdateHandle startItemUpdate(std::uint32_t appId, PublishedFileId id);
    bool setItemTitle(UpdateHandle handle, const std::string& title);
    bool setItemDescription(UpdateHandle handle, const std::string& description);
    bool setItemContent(UpdateHandle handle, const std::string& folder);
    bool setItemPreview(UpdateHandle handle, const std::string& imagePath);
    bool setItemTags(UpdateHandle handle, const std::vector<std::string>& tags);
    bool removeItemKeyValueTags(UpdateHandle handle, const std::string& key);
    bool addItemKeyValueTag(UpdateHandle handle, const std::string& key, const std::string& value);
    WorkshopCall submitItemUpdate(UpdateHandle handle, const std::string& changeNote,
                                  std::function<void(const WorkshopSubmitResult&)> done);
    UpdateStatus getItemUpdateProgress(UpdateHandle handle, std::uint64_t& processed, std::uint64_t& total) const;

    // The owner takes an item off the store; the local program hears itemDeleted.
    bool deleteItem(PublishedFileId id);

    // The overlay's web view: the page is logged and kept, newest last.
    void activateOverlayToWebPage(const std::string& url);
    const std::vector<std::string>& overlayPages() const { return m_overlayPages; }

    // Stand-in knob: the next n details queries fail with the given result.
    void failNextQueries(int count, int result);

    // Main thread, once per frame.
    void runCallbacks();

private:
    struct Transfer;
    struct Update;
    struct PendingCall {
        std::uint64_t readyAtPump = 0;
        std::function<void()> deliver;
    };

    std::string itemFolder(PublishedFileId id) const;
    std::string userFolder(WorkshopUserId user) const;
    bool readItem(PublishedFileId id, WorkshopItemDetails& details) const;
    bool writeItem(const WorkshopItemDetails& details) const;
    std::uint64_t installedStamp(PublishedFileId id) const;
    void post(std::function<void()> deliver);
    void log(int severity, const std::string& text) const;
    void stepTransfers();
    void stepUpdates();
    bool finishDownload(Transfer& transfer);
    int commitUpdate(Update& update);

    LocalWorkshopSettings m_settings;
    std::string m_root;
    Callbacks m_callbacks;
    LogHook m_logHook;
    std::uint64_t m_uPumps = 0;
    WorkshopCall m_nextCall = 1;
    std::deque<PendingCall> m_pending;
    std::deque<std::unique_ptr<Transfer>> m_downloads;
    std::map<UpdateHandle, std::unique_ptr<Update>> m_updates;
    std::vector<std::string> m_overlayPages;
    int m_iFailQueries = 0;
    int m_iFailResult = WorkshopResult::Fail;
};

// Every regular file below the folder (links and other kinds skipped), with paths relative to it
// in sorted order and their sizes. False when the folder cannot be listed or the limits are passed.
bool listWorkshopFiles(const std::string& folder, std::vector<std::pair<std::string, std::uint64_t>>& files,
                       std::uint64_t maxBytes, std::uint32_t maxFiles);

}  // namespace platform::store
