#pragma once
// The blueprint library: the player's blueprints filtered by a search text, the chosen one's
// turning preview, parts list and description, and its actions: build it on the lift, delete it,
// retake its thumbnail, share it. The name and description of a local blueprint are edited in
// place. Previews are built on background tasks and handed back by the per-frame update.
// Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <MyGUI_Types.h>

#include "VorlixCommon/Creations/CreationImportPreview.h"
#include "VorlixCommon/Framework/WriteResult.h"
#include "game/Gui/GuiFrame.h"
#include "game/Gui/Creations/BlueprintGridGui.h"
#include "game/Gui/Creations/CreationScreenServices.h"
#include "game/Gui/Creations/ShapeGridGui.h"
#include "platform/tasks/TaskLayer.h"

class UserGeneratedContentBlueprint;
class CanvasHandler;
class ModelPreviewGenerator;
namespace MyGUI {
class Button;
class EditBox;
class ImageBox;
class ProgressBar;
class ScrollBar;
class Widget;
}  // namespace MyGUI

class ImportGui {
public:
    using BlueprintPtr = std::shared_ptr<UserGeneratedContentBlueprint>;
    static constexpr std::uint32_t kThumbnailSize = 128;
    static constexpr std::uint32_t kShareWidth = 1920;
    static constexpr std::uint32_t kShareHeight = 1080;

    ImportGui(CreationScreenServices services, LiftBlueprintLinks& links);
    ~ImportGui();

    void initialize(const MyGUI::IntCoord& area, const GuiScale& scale);
    void shutdown();
    void synchronizedUpdate(float dt);
    void preRender(float dt);
    void open(bool visible, bool playSound);
    bool isVisible() const;
    void focusSearchBar();
    void showSavedBlueprint(const std::string& name);

    // Actions, public for the window's handlers and for tests.
    void refreshList();
    // Drops every blueprint whose lower-case name does not hold the lower-case search text; an
    // empty search, or one equal to the placeholder, keeps all.
    static void filterList(std::vector<BlueprintPtr>& list, const std::string& search, const std::string& placeholder);
    void showDetails(const BlueprintPtr& blueprint);
    void startPreview(const BlueprintPtr& blueprint);
    void onPreviewReady(ImportPreviewResult& result);
    void onBuildClicked();
    void importCreation(const BlueprintPtr& blueprint);
    void onDeleteClicked();
    void onDeleteConfirmed();
    void onNewThumbnailClicked();
    void onShareClicked();
    void startShare(const BlueprintPtr& blueprint);
    void onTitleChanged();
    void tellDescriptionWrite(const WriteResult& written);
    void onDescriptionChanged();
    void selectTab(MyGUI::Button* tab);
    static std::string getSharePreviewPath(const UserGeneratedContentBlueprint& blueprint);

    BlueprintGridGui& blueprintGrid() { return m_blueprintGrid; }
    ShapeGridGui& shapeGrid() { return m_shapeGrid; }
    ModelPreviewGenerator* preview() const { return m_pPreviewGenerator.get(); }
    CanvasHandler* canvasHandler() const { return m_pCanvasHandler.get(); }
    const std::vector<BlueprintPtr>& listed() const { return m_vecBlueprints; }
    BlueprintPtr shownBlueprint() const { return m_pShownBlueprint; }
    MyGUI::Widget* window() const { return m_pWindow; }
    MyGUI::Widget* deleteDialog() const { return m_pDeleteDialog; }
    MyGUI::EditBox* searchBar() const { return m_pSearchBar; }
    MyGUI::EditBox* title() const { return m_pTitle; }
    MyGUI::EditBox* descriptionBox() const { return m_pDescriptionBox; }
    MyGUI::Widget* buildButton() const { return m_pBuild; }
    MyGUI::Button* shareButton() const { return m_pShare; }
    std::size_t pendingPreviewCount() const { return m_vecPreviewTasks.size(); }
    std::uint64_t uploadHandle() const { return m_uUpdateHandle; }
    MyGUI::Widget* buttonPanel() const { return m_pButtonPanel; }
    MyGUI::Widget* loadingPanel() const { return m_pLoadingPanel; }
    MyGUI::ProgressBar* progressBar() const { return m_pProgress; }
    MyGUI::Widget* workshopButton() const { return m_pWorkshopButton; }

private:
    struct PreviewTask {
        platform::tasks::CancellationSource cancel;
        platform::tasks::JobHandle job;
        std::shared_ptr<ImportPreviewResult> result;
        std::function<void(ImportPreviewResult&)> callback;
    };
    void buildDeleteDialog();
    void deliverPreviews();
    void handleFinishedRender();
    void updateUploadProgress();
    // "Update" once the local blueprint has its workshop item, else "Share".
    void updateShareCaption(const BlueprintPtr& blueprint);

    CreationScreenServices m_services;
    LiftBlueprintLinks& m_links;
    std::unique_ptr<CanvasHandler> m_pCanvasHandler;
    std::shared_ptr<ModelPreviewGenerator> m_pPreviewGenerator;
    ShapeGridGui m_shapeGrid;
    BlueprintGridGui m_blueprintGrid;
    GuiScale m_guiScale;
    std::uint64_t m_uUpdateHandle = 0;
    MyGUI::Widget* m_pWindow = nullptr;
    MyGUI::EditBox* m_pTitle = nullptr;
    bool m_bDescriptionWriteFailed = false;
    MyGUI::Widget* m_pDeleteDialog = nullptr;
    MyGUI::Button* m_pPartsTab = nullptr;
    MyGUI::Button* m_pDescriptionTab = nullptr;
    MyGUI::ImageBox* m_pSaveIcon = nullptr;
    MyGUI::EditBox* m_pDescriptionBox = nullptr;
    MyGUI::ScrollBar* m_pDescriptionSlider = nullptr;
    MyGUI::Widget* m_pButtonPanel = nullptr;
    MyGUI::Widget* m_pLoadingPanel = nullptr;
    MyGUI::ProgressBar* m_pProgress = nullptr;
    MyGUI::Widget* m_pBuild = nullptr;
    MyGUI::Button* m_pShare = nullptr;
    MyGUI::EditBox* m_pSearchBar = nullptr;
    MyGUI::Widget* m_pModsRequired = nullptr;
    MyGUI::Widget* m_pWorkshopButton = nullptr;
    std::vector<BlueprintPtr> m_vecBlueprints;
    BlueprintPtr m_pShownBlueprint;
    std::map<std::uint32_t, BlueprintPtr> m_mapThumbnailRequests;
    std::map<std::uint32_t, BlueprintPtr> m_mapShareRequests;
    bool m_bRefreshList = false;
    std::vector<PreviewTask> m_vecPreviewTasks;
    std::uint32_t m_uListenerToken = 0;
};
