// Creating a workshop item for local content and uploading the content folder as its update.
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "game/Content/SteamWorkshopManager.h"
#include "game/Services/PopUpManager.h"

using namespace platform::store;

namespace {

// Both result handlers call this before they look at the result code, so the notice also appears
// when the call itself failed.
void reportAgreement(bool needed)
{
    if (!needed) return;
    LOG_WARNING("The workshop agreement has not been accepted: the item stays hidden until it is");
    pushErrorPopUp("ERROR_MESSAGE", "#{STEAM_WORKSHOP_LEGAL_AGREEMENT}");
}

}  // namespace

// True means only that the request went out. The callback runs later, from onCreateItemResult, and
// only on success; a failed creation shows a message and drops it.
bool SteamWorkshopManager::createItem(const ContentPtr& content, std::function<void()> callback)
{
    VORLIX_ASSERT(callback);
    if (m_pStore == nullptr || !content) return false;
    // A second creation would leave the first item on the store with no "fileId" written anywhere.
    if (m_createItemCall != 0) {
        pushMessage("#{STEAM_WORKSHOP_FAILED_CREATE_ITEM}.\nAnother item is being created; try again when it is done.");
        return false;
    }
    // There is one slot for the content and callback awaiting a result, which is why a pending
    // creation has to be refused before this point.
    m_createItemContent = content;
    m_createItemCallback = std::move(callback);
    // The lambda holds a raw this, so it tests the weak pointer before touching any member: once
    // the manager is destroyed, even reading m_createItemCall would be invalid.
    std::weak_ptr<bool> alive = m_alive;
    m_createItemCall = m_pStore->createItem(m_pStore->appId(), [this, alive](const WorkshopCreateResult& result) {
        if (alive.expired() || result.call != m_createItemCall) return;
        onCreateItemResult(result);
    });
    return true;
}

void SteamWorkshopManager::onCreateItemResult(const WorkshopCreateResult& result)
{
    // The call id is cleared and the pending state moved into locals before anything else runs, so
    // the callback may start another creation without being refused or having its new state wiped.
    m_createItemCall = 0;
    ContentPtr content = std::move(m_createItemContent);
    std::function<void()> callback = std::move(m_createItemCallback);
    m_createItemContent.reset();
    m_createItemCallback = nullptr;
    reportAgreement(result.needsLegalAgreement);
    if (result.result != WorkshopResult::Ok) {
        pushMessage("#{STEAM_WORKSHOP_FAILED_CREATE_ITEM}.\n#{STEAM_WORKSHOP_FAILED_REASON}: " + getFailureReasonText(result.result));
        return;
    }
    auto item = std::make_unique<WorkshopItem>();
    item->m_content = content;
    item->m_ownerSteamId = m_pStore->localUserId();
    item->m_creatorName = m_pStore->localUserName();
    // The uploaded folder carries its own file id.
    if (content) {
        // A failed write is only logged; the item is still registered below and the callback still
        // runs.
        if (const WriteResult written = content->setDescriptionUInt64("fileId", result.fileId); !written)
            LOG_ERROR("The new item's id ", result.fileId, " was not written to '", printablePath(written.path()), "': ",
                      written.reason());
    }
    // Registration comes before the callback because publishItem finds the file id by searching
    // this map, so the callback can publish the new item straight away.
    m_workshopItems[result.fileId] = std::move(item);
    if (callback) callback();
}

std::uint64_t SteamWorkshopManager::publishItem(const std::string& previewPath, const ContentPtr& content)
{
    if (m_pStore == nullptr) return 0;
    if (m_updateFileId != 0) {
        pushMessage("Upload failed\nAnother upload is running; try again when it is done.");
        return 0;
    }
    std::uint64_t fileId = 0;
    // The map is keyed by file id, so finding content takes a scan. The match is by pointer:
    // another object describing the same folder is not found.
    for (const auto& [id, item] : m_workshopItems) {
        if (item->m_content == content) {
            fileId = id;
            break;
        }
    }
    // Null content needs its own test, since it would match a record whose m_content is null and
    // yield a nonzero id.
    if (fileId == 0 || !content) return 0;
    const UpdateHandle handle = m_pStore->startItemUpdate(m_pStore->appId(), fileId);
    if (handle == 0) return 0;
    // From here a nonzero id marks an upload as running. It is set only once a handle exists, so
    // the early returns above leave the next publish free to start.
    m_updateFileId = fileId;
    std::string title;
    std::string description;
    std::string type;
    // Texts read before an exception are kept: if "description" throws, the title is still sent
    // while the description and type stay empty.
    try {
        title = content->getDescriptionString("name");
        description = content->getDescriptionString("description");
        type = content->getDescriptionString("type");
    } catch (const std::exception&) {
        // Content that passed the registry's check reads; anything else goes up with empty texts.
    }
    m_pStore->setItemTitle(handle, title);
    m_pStore->setItemContent(handle, expandEnginePath(content->getFolder()));
    m_pStore->setItemDescription(handle, description);
    if (!previewPath.empty()) m_pStore->setItemPreview(handle, expandEnginePath(previewPath));
    m_pStore->setItemTags(handle, {type});
    // The old tag is removed first so that a repeated upload replaces the name instead of adding a
    // second value under the same key.
    m_pStore->removeItemKeyValueTags(handle, "creator_name");
    m_pStore->addItemKeyValueTag(handle, "creator_name", m_pStore->localUserName());
    std::weak_ptr<bool> alive = m_alive;
    m_submitItemUpdateCall = m_pStore->submitItemUpdate(handle, "", [this, alive](const WorkshopSubmitResult& result) {
        if (alive.expired() || result.call != m_submitItemUpdateCall) return;
        onSubmitItemUpdateResult(result);
    });
    return handle;
}

int SteamWorkshopManager::getItemUpdateProgress(std::uint64_t handle, std::uint64_t& processed, std::uint64_t& total) const
{
    // Both outputs are zeroed up front, so a caller gets 0 of 0 rather than stale numbers when
    // there is no store or handle.
    processed = total = 0;
    if (m_pStore == nullptr || handle == 0) return 0;
    return static_cast<int>(m_pStore->getItemUpdateProgress(handle, processed, total));
}

void SteamWorkshopManager::onSubmitItemUpdateResult(const WorkshopSubmitResult& result)
{
    m_submitItemUpdateCall = 0;
    reportAgreement(result.needsLegalAgreement);
    if (result.result == WorkshopResult::Ok) {
        openFileDetailsPage(m_updateFileId);
    } else {
        pushMessage("Upload failed\n" + getFailureReasonText(result.result));
    }
    // Cleared last because the details page above still needs the id, and on failure too, since
    // publishItem refuses every upload while it is nonzero.
    m_updateFileId = 0;
}
