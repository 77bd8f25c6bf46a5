// The import screen's actions that reach beyond its window: building on the lift, retaking the
// thumbnail and sharing.
#include <MyGUI.h>

#include "game/Gui/Creations/CreationWidgets.h"

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/Network/ProtocolMessages.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/renderer/CanvasHandler.h"
#include "game/Content/SteamWorkshopManager.h"
#include "game/Content/UserGeneratedContentKinds.h"
#include "game/Gui/Creations/CreationSounds.h"
#include "game/Gui/Creations/ImportGui.h"
#include "game/Gui/Creations/ModelPreviewGenerator.h"
#include "game/Gui/Creations/PathText.h"

void ImportGui::onBuildClicked()
{
    const BlueprintPtr selected = m_blueprintGrid.getSelected();
    if (!selected) return;
    importCreation(selected);
    m_pPreviewGenerator->clear();
    if (m_pDeleteDialog->getVisible()) {
        m_pDeleteDialog->setVisible(false);
    } else {
        hideWindow(m_pWindow);
        m_pLoadingPanel->setVisible(false);
    }
}

void ImportGui::importCreation(const BlueprintPtr& blueprint)
{
    logInfo("Importing creation: ", blueprint->getBlueprintPath());
    const std::string text = readTextFile(blueprint->getBlueprintPath());
    if (text.empty()) return;
    ImportCreationRequest request;
    if (!compressText(text, request.creation)) {
        LOG_WARNING("The creation '", blueprint->getBlueprintPath(), "' is too large to send");
        return;
    }
    const std::shared_ptr<Lift> lift = m_services.lift();
    Client2ServerEvents* requests = m_services.requests();
    if (!lift || !lift->getBodies().empty() || requests == nullptr) return;
    request.liftId = std::uint32_t(lift->getId());
    requests->m_importCreation.push_back(std::move(request));
    playGuiSound("Blueprint - Build");
    m_links.setPendingImport(blueprint);
}

std::string ImportGui::getSharePreviewPath(const UserGeneratedContentBlueprint& blueprint)
{
    return g_workshopIconsFolder + "/" + getFileName(blueprint.getFolder()) + ".jpg";
}

void ImportGui::onShareClicked()
{
    const BlueprintPtr selected = m_blueprintGrid.getSelected();
    if (!selected || m_services.workshop == nullptr) return;
    SteamWorkshopManager& workshop = *m_services.workshop;
    const SteamWorkshopManager::WorkshopItem* item = workshop.getWorkshopItem(selected);
    if (item == nullptr && selected->isInUserFolder()) {
        // The item is made from the folder as it is on disk: a description that was not written
        // is not shared.
        const WriteResult described = selected->setDescriptionString("description", m_pDescriptionBox->getOnlyText().asUTF8());
        tellDescriptionWrite(described);
        if (!described) return;
        // The item's "fileId" is in description.json before the image is rendered and uploaded.
        workshop.createItem(selected, [this, selected] {
            m_bRefreshList = true;
            // The item exists from here on: the button offers the update, not a second share.
            if (m_pShownBlueprint == selected) updateShareCaption(selected);
            startShare(selected);
        });
    } else if (item != nullptr && workshop.isItemOwnedByLocalUser(item)) {
        startShare(selected);
    } else {
        // Someone else's item, or a downloaded copy the workshop holds no record of.
        m_services.message("ERROR_MESSAGE", "#{ALERT_NOT_THE_CREATOR_OF_BLUEPRINT}");
    }
}

void ImportGui::startShare(const BlueprintPtr& blueprint)
{
    if (!m_pCanvasHandler) {
        LOG_WARNING("No share image can be rendered for '", blueprint->getName(), "': nothing renders here");
        return;
    }
    const std::uint32_t id = m_pCanvasHandler->requestSave(kShareWidth, kShareHeight, getSharePreviewPath(*blueprint), true);
    if (id != 0) m_mapShareRequests[id] = blueprint;
}

void ImportGui::onNewThumbnailClicked()
{
    const BlueprintPtr selected = m_blueprintGrid.getSelected();
    if (!selected || !m_pCanvasHandler) return;
    const std::uint32_t id = m_pCanvasHandler->requestSave(kThumbnailSize, kThumbnailSize, selected->getIconPath(), false);
    if (id != 0) m_mapThumbnailRequests[id] = selected;
    playGuiSound("Blueprint - Camera");
}

void ImportGui::handleFinishedRender()
{
    if (!m_pCanvasHandler) return;
    bool saved = false;
    const std::uint32_t id = m_pCanvasHandler->popFinishedRequest(&saved);
    if (id == 0) return;
    // Handled requests go, so the maps do not grow for the whole session.
    if (const auto thumbnail = m_mapThumbnailRequests.find(id); thumbnail != m_mapThumbnailRequests.end()) {
        // A picture that could not be written leaves the old icon (the log has why).
        if (!saved) m_services.message("ERROR_MESSAGE", "#{ALERT_BLUEPRINT_NOT_SAVED}");
        thumbnail->second->prepare();
        m_bRefreshList = true;
        m_mapThumbnailRequests.erase(thumbnail);
    }
    if (const auto share = m_mapShareRequests.find(id); share != m_mapShareRequests.end()) {
        const BlueprintPtr blueprint = share->second;
        m_mapShareRequests.erase(share);
        if (!saved) {
            // The upload would carry an older picture, or none.
            m_services.message("ERROR_MESSAGE", "Upload failed\nThe share picture '" + printablePath(getSharePreviewPath(*blueprint)) +
                                                    "' could not be written; nothing was uploaded.");
        } else if (m_services.workshop != nullptr) {
            m_uUpdateHandle = m_services.workshop->publishItem(getSharePreviewPath(*blueprint), blueprint);
            logInfo("Uploading the blueprint '", blueprint->getFolder(), "' as workshop item ",
                    blueprint->getDescriptionUInt64("fileId"), m_uUpdateHandle != 0 ? "" : ": refused");
            playGuiSound("Blueprint - Share");
            m_pProgress->setProgressRange(0);
            m_pProgress->setProgressPosition(0);
            // A refused upload (another one runs) keeps the buttons.
            if (m_uUpdateHandle != 0) {
                m_pButtonPanel->setVisible(false);
                m_pLoadingPanel->setVisible(true);
            }
        }
    }
}

void ImportGui::updateUploadProgress()
{
    if (m_uUpdateHandle == 0) return;
    std::uint64_t processed = 0, total = 0;
    // Without a workshop no upload can be running.
    const int status = m_services.workshop != nullptr
                           ? m_services.workshop->getItemUpdateProgress(m_uUpdateHandle, processed, total)
                           : int(platform::store::UpdateStatus::Invalid);
    if (status == int(platform::store::UpdateStatus::UploadingContent)) {
        m_pProgress->setProgressRange(std::size_t(total));
        m_pProgress->setProgressPosition(std::size_t(processed));
    } else if (status == int(platform::store::UpdateStatus::Invalid)) {
        logInfo("The blueprint upload has ended");
        m_uUpdateHandle = 0;
        m_pLoadingPanel->setVisible(false);
        m_pButtonPanel->setVisible(true);
        m_pWorkshopButton->setVisible(true);
        updateShareCaption(m_pShownBlueprint);
    }
}
