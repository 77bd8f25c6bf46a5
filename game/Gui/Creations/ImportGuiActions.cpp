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
#include "game/Gui/Creations/BlueprintContent.h"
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

std::string ImportGui::getSharePreviewPath(const BlueprintContent& blueprint)
{
    return g_workshopIconsFolder + "/" + getFileName(blueprint.getFolder()) + ".jpg";
}

void ImportGui::onShareClicked()
{
    const BlueprintPtr selected = m_blueprintGrid.getSelected();
    if (!selected || !m_pCanvasHandler) return;
    if (!selected->isInUserFolder()) {
        m_services.message("ERROR_MESSAGE", "#{ALERT_NOT_THE_CREATOR_OF_BLUEPRINT}");
        return;
    }
    selected->setDescriptionString("description", m_pDescriptionBox->getOnlyText().asUTF8());
    const std::uint32_t id = m_pCanvasHandler->requestSave(kShareWidth, kShareHeight, getSharePreviewPath(*selected), true);
    if (id != 0) m_mapShareRequests[id] = selected;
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
    const std::uint32_t id = m_pCanvasHandler->popFinishedRequest();
    if (id == 0) return;
    // Handled requests go, so the maps do not grow for the whole session.
    if (const auto thumbnail = m_mapThumbnailRequests.find(id); thumbnail != m_mapThumbnailRequests.end()) {
        thumbnail->second->prepare();
        m_bRefreshList = true;
        m_mapThumbnailRequests.erase(thumbnail);
    }
    if (const auto share = m_mapShareRequests.find(id); share != m_mapShareRequests.end()) {
        // Publishing needs the workshop, which this build does not have yet.
        logInfo("Share image written for '", share->second->getName(), "': no workshop to publish it to");
        playGuiSound("Blueprint - Share");
        m_mapShareRequests.erase(share);
    }
}
