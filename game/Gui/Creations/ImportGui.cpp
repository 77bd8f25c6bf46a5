/*
 * Builds and drives the screen that lists stored blueprints, shows the selected one's preview,
 * parts and description, and lets the player edit, share or delete it. Widget handlers mostly
 * change the grid's selection or set m_bRefreshList; synchronizedUpdate then refreshes the list,
 * compares the selection with m_pShownBlueprint and calls showDetails when they differ.
 * showDetails starts a background job through startPreview, and its result returns on a later
 * update through deliverPreviews to onPreviewReady, which fills the parts grid and decides whether
 * Build is enabled. initialize must run before the widgets are used, and shutdown takes the
 * listener and the widgets down again.
 */
#include "game/Gui/Creations/ImportGui.h"

#include <MyGUI.h>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/renderer/CanvasHandler.h"
#include "game/Gui/FontHeights.h"
#include "game/Gui/GuiInput.h"
#include "game/Gui/GuiManager.h"
#include "game/Gui/SettingsWindowSupport.h"
#include "game/Gui/ToolTipGui.h"
#include "game/Content/SteamWorkshopManager.h"
#include "game/Content/UserGeneratedContentKinds.h"
#include "game/Gui/Creations/BlueprintLibrary.h"
#include "game/Gui/Creations/CreationSounds.h"
#include "game/Gui/Creations/CreationWidgets.h"
#include "game/Gui/Creations/ModelPreviewGenerator.h"
#include "game/Gui/Creations/PathText.h"
#include "game/Gui/Creations/ScrollBarFit.h"

namespace {

// `text` is asked at each event, so a tooltip can follow the widget's present state, such as
// enabled or read-only. Returning null means there is nothing to say and the event is ignored.
void bindImportToolTip(MyGUI::Widget* widget, std::function<const char*(MyGUI::Widget*)> text)
{
    widget->setNeedToolTip(true);
    widget->eventToolTip += lambdaDelegate([text = std::move(text)](MyGUI::Widget* sender,
                                                                        const MyGUI::ToolTipInfo& info) {
        // Looked up at each event instead of being captured, because the binding may outlast the
        // manager or exist before its tooltip window does.
        if (g_vorlixGuiManager == nullptr || !g_vorlixGuiManager->getToolTipGui()) return;
        const char* shown = text(sender);
        if (shown == nullptr) return;
        const bool show = info.type == MyGUI::ToolTipInfo::Show;
        // The event type is cast straight to ToolTipGui::Kind, so the two enumerations must keep
        // matching values. Anything but Show passes an empty text.
        g_vorlixGuiManager->getToolTipGui()->show(static_cast<ToolTipGui::Kind>(info.type), show ? shown : "",
                                                  info.point.left, info.point.top);
    });
}

// Composite widgets such as an edit box receive the mouse on their inner client widget, so
// tooltips, clicks and the wheel are bound there. A widget without a client stands for itself.
MyGUI::Widget* clientOf(MyGUI::Widget* widget)
{
    return widget->getClientWidget() != nullptr ? widget->getClientWidget() : widget;
}

}  // namespace

ImportGui::ImportGui(CreationScreenServices services, LiftBlueprintLinks& links)
    : m_services(std::move(services)), m_links(links)
{
}

// Cancels every job before waiting for the first, so that they wind down side by side and the
// total wait is not the sum of them all.
ImportGui::~ImportGui()
{
    // The preview jobs read the shape manager through a plain pointer, so none may outlive the
    // screen; cancelled, each stops at its next check.
    for (PreviewTask& task : m_vecPreviewTasks) task.cancel.cancel();
    // waitFor, unlike wait, never rethrows a job's error out of the destructor.
    for (PreviewTask& task : m_vecPreviewTasks)
        while (!task.job.waitFor(std::chrono::seconds(1))) {
        }
}

void ImportGui::initialize(const MyGUI::IntCoord& area, const GuiScale& scale)
{
    m_guiScale = scale;
    // Without a factory there is no canvas handler: the generator is then initialized with null
    // and the canvas is not attached further down, but the rest of the window is still built.
    if (m_services.makeCanvasHandler) m_pCanvasHandler = m_services.makeCanvasHandler();
    m_pPreviewGenerator = std::make_shared<ModelPreviewGenerator>();
    m_pPreviewGenerator->initialize(m_pCanvasHandler.get(), m_services.previewBatches);

    m_pWindow = MyGUI::Gui::getInstance().createWidget<MyGUI::Widget>("", area, MyGUI::Align::Default, "Overlapped");
    MyGUI::LayoutManager::getInstance().loadLayout("ImportGui.layout", "", m_pWindow);
    MyGUI::Widget* background = needWidget<MyGUI::Widget>(m_pWindow, "Background");
    // Authored for 1920 x 1080.
    scaleWidgetTree(background, scale);
    // Centres the background by its scaled size, so this must follow scaleWidgetTree. An area 2560
    // wide and a background scaled to 1280 give a left edge of (2560 - 1280) / 2 = 640.
    background->setPosition((area.width - background->getWidth()) / 2, (area.height - background->getHeight()) / 2);

    m_pTitle = needWidget<MyGUI::EditBox>(m_pWindow, "Title");
    m_pTitle->eventEditTextChange += lambdaDelegate([this](MyGUI::EditBox*) { onTitleChanged(); });
    bindImportToolTip(clientOf(m_pTitle), [](MyGUI::Widget*) { return " #{TOOL_TIP_IE_EDIT_NAME} "; });
    auto* canvas = needWidget<MyGUI::Canvas>(m_pWindow, "Preview");
    m_pPreviewGenerator->attachView(canvas);
    m_pWorkshopButton = needWidget<MyGUI::Widget>(m_pWindow, "WorkshopButton");
    MyGUI::Widget* browse = needWidget<MyGUI::Widget>(m_pWindow, "SteamWorkshop");
    m_pWorkshopButton->eventMouseButtonClick += lambdaDelegate([this](MyGUI::Widget*) {
        if (m_services.workshop != nullptr && m_blueprintGrid.getSelected())
            m_services.workshop->openItemPage(m_blueprintGrid.getSelected());
    });
    browse->eventMouseButtonClick += lambdaDelegate([this](MyGUI::Widget*) {
        if (m_services.workshop != nullptr) m_services.workshop->openWorkshopBrowsePage(UserGeneratedContentBlueprint::getTypeName());
    });
    for (MyGUI::Widget* workshop : {m_pWorkshopButton, browse}) {
        bindImportToolTip(workshop, [](MyGUI::Widget* sender) {
            return sender->getName() == "WorkshopButton" ? "  #{TOOL_TIP_IE_OPEN_IN_STEAM_WORKSHOP}  "
                                                         : "  #{TOOL_TIP_IE_BROWSE_WORKSHOP}  ";
        });
    }
    m_blueprintGrid.initialize(scale, needWidget<MyGUI::ItemBox>(m_pWindow, "ObjectGrid"),
                               needWidget<MyGUI::ScrollBar>(m_pWindow, "ObjectGridSlider"));
    MyGUI::Widget* parts = needWidget<MyGUI::Widget>(m_pWindow, "PartsPanel");
    m_shapeGrid.initialize(scale, needWidget<MyGUI::ItemBox>(parts, "ShapeGrid"), needWidget<MyGUI::ScrollBar>(parts, "Slider"));
    m_pButtonPanel = needWidget<MyGUI::Widget>(m_pWindow, "ButtonPanel");
    m_pBuild = needWidget<MyGUI::Button>(m_pWindow, "Build");
    m_pBuild->eventMouseButtonClick += lambdaDelegate([this](MyGUI::Widget*) { onBuildClicked(); });
    bindImportToolTip(m_pBuild, [](MyGUI::Widget* sender) {
        return sender->getEnabled() ? " #{TOOL_TIP_IE_BUILD_CREATION} " : " #{TOOL_TIP_IE_LIFT_OCCUPIED} ";
    });
    MyGUI::Widget* remove = needWidget<MyGUI::Button>(m_pWindow, "Delete");
    remove->eventMouseButtonClick += lambdaDelegate([this](MyGUI::Widget*) { onDeleteClicked(); });
    bindImportToolTip(remove, [](MyGUI::Widget*) { return " #{TOOL_TIP_IE_DELETE_BLUEPRINT} "; });
    m_pShare = needWidget<MyGUI::Button>(m_pWindow, "Share");
    m_pShare->eventMouseButtonClick += lambdaDelegate([this](MyGUI::Widget*) { onShareClicked(); });
    bindImportToolTip(m_pShare, [](MyGUI::Widget* sender) {
        return sender->castType<MyGUI::Button>()->getCaption() == "SHARE" ? " #{TOOL_TIP_IE_UPLOAD_TO_WORKSHOP} "
                                                                           : " #{TOOL_TIP_IE_UPDATE_ON_WORKSHOP} ";
    });
    m_pLoadingPanel = needWidget<MyGUI::Widget>(m_pWindow, "LoadingPanel");
    m_pProgress = needWidget<MyGUI::ProgressBar>(m_pWindow, "Progress");
    m_pPartsTab = needWidget<MyGUI::Button>(m_pWindow, "Parts");
    m_pDescriptionTab = needWidget<MyGUI::Button>(m_pWindow, "Description");
    for (MyGUI::Button* tab : {m_pPartsTab, m_pDescriptionTab})
        tab->eventMouseButtonClick += lambdaDelegate([this](MyGUI::Widget* sender) {
            selectTab(sender->castType<MyGUI::Button>());
            playGuiSound("Blueprint - Select");
        });
    m_pDescriptionBox = needWidget<MyGUI::EditBox>(m_pWindow, "DescriptionBox");
    m_pDescriptionBox->eventEditTextChange += lambdaDelegate([this](MyGUI::EditBox*) { onDescriptionChanged(); });
    // A read-only description, as showDetails sets for a blueprint outside the user folder, gets
    // no editing hint.
    bindImportToolTip(clientOf(m_pDescriptionBox), [this](MyGUI::Widget*) {
        return m_pDescriptionBox->getEditReadOnly() ? nullptr : " #{TOOL_TIP_IE_EDIT_DESCRIPTION} ";
    });
    // The wheel scrolls the edit box itself, so the slider is brought to the box's position
    // afterwards. The slider's own handler below carries the position the other way.
    clientOf(m_pDescriptionBox)->eventMouseWheel += lambdaDelegate([this](MyGUI::Widget*, int) {
        m_pDescriptionSlider->setScrollPosition(m_pDescriptionBox->getVScrollPosition());
    });
    m_pSaveIcon = needWidget<MyGUI::ImageBox>(m_pWindow, "SaveIcon");
    m_pSaveIcon->eventMouseButtonClick += lambdaDelegate([this](MyGUI::Widget*) { onNewThumbnailClicked(); });
    bindImportToolTip(m_pSaveIcon, [](MyGUI::Widget*) { return " #{TOOL_TIP_IE_NEW_THUMBNAIL} "; });
    m_pDescriptionSlider = needWidget<MyGUI::ScrollBar>(needWidget<MyGUI::Widget>(m_pWindow, "DescriptionPanel"), "Slider");
    m_pDescriptionSlider->eventScrollChangePosition += lambdaDelegate(
        [this](MyGUI::ScrollBar*, size_t position) { m_pDescriptionBox->setVScrollPosition(position); });
    needWidget<MyGUI::Widget>(m_pWindow, "Close")->eventMouseButtonClick +=
        lambdaDelegate([this](MyGUI::Widget*) { open(false, true); });
    m_pSearchBar = needWidget<MyGUI::EditBox>(m_pWindow, "SearchBar");
    // Only marks the list: the next synchronizedUpdate of the visible window filters once, however
    // many keys arrived in between.
    m_pSearchBar->eventEditTextChange += lambdaDelegate([this](MyGUI::EditBox*) { m_bRefreshList = true; });
    // Selects the whole text on a click, so that typing replaces the placeholder or the last
    // search instead of adding to it.
    clientOf(m_pSearchBar)->eventMouseButtonClick += lambdaDelegate([this](MyGUI::Widget*) {
        m_pSearchBar->setTextSelection(0, m_pSearchBar->getTextLength());
    });
    // An emptied box gets its placeholder back on losing focus. filterList treats that text as no
    // search, so the full list stays.
    m_pSearchBar->eventKeyLostFocus += lambdaDelegate([this](MyGUI::Widget*, MyGUI::Widget*) {
        m_pSearchBar->setTextSelection(0, 0);
        if (m_pSearchBar->getCaption().empty()) m_pSearchBar->setCaptionWithReplacing("#{STEAM_WORKSHOP_IMPORT_SEARCH_TEXT}");
    });
    m_pModsRequired = needWidget<MyGUI::Widget>(m_pWindow, "ModsRequired");
    for (MyGUI::EditBox* box : {m_pTitle, m_pDescriptionBox, m_pSearchBar}) passEscapeOn(box, m_services.textBoxEscape);

    if (m_pCanvasHandler) {
        m_pCanvasHandler->attachCanvas(canvas, MyGUI::TextureUsage::RenderTarget, MyGUI::PixelFormat::R8G8B8A8, false);
        m_pCanvasHandler->m_extraDefines = {"PREVIEW"};
    }
    // Needs both tab buttons and both panels, so it comes after they have been looked up.
    selectTab(m_pDescriptionTab);
    applyFontNames(m_pWindow, scale.y);
    buildDeleteDialog();
    // Token 0 means not registered, so a repeated initialize adds no second listener. The callback
    // only sets the flag, leaving the rebuild to synchronizedUpdate.
    if (m_services.library != nullptr && m_uListenerToken == 0)
        m_uListenerToken = m_services.library->addListener([this] { m_bRefreshList = true; });
    hideWindow(m_pWindow);
}

// The question is a root widget of its own, apart from m_pWindow, which is why shutdown destroys
// both. Close and No reuse onDeleteClicked, whose toggle hides the open dialog.
void ImportGui::buildDeleteDialog()
{
    m_pDeleteDialog = buildConfirmation("#{MENU_YN_MESSAGE_DELETE_BLUEPRINT}", m_guiScale.y);
    for (const char* name : {"Close", "No"})
        needWidget<MyGUI::Widget>(m_pDeleteDialog, name)->eventMouseButtonClick +=
            lambdaDelegate([this](MyGUI::Widget*) { onDeleteClicked(); });
    needWidget<MyGUI::Widget>(m_pDeleteDialog, "Yes")->eventMouseButtonClick +=
        lambdaDelegate([this](MyGUI::Widget*) { onDeleteConfirmed(); });
}

// The order matters: the canvas is detached while the handler still exists, and the generator is
// released before the handler whose plain pointer it was given. The library's listener captures
// `this`, so it has to be removed before the screen is destroyed.
void ImportGui::shutdown()
{
    if (m_pCanvasHandler) m_pCanvasHandler->detachCanvas();
    m_pPreviewGenerator.reset();
    m_pCanvasHandler.reset();
    // getInstancePtr gives null when MyGUI is already gone, in which case the widgets are not
    // destroyed here.
    MyGUI::Gui* gui = MyGUI::Gui::getInstancePtr();
    for (MyGUI::Widget** root : {&m_pWindow, &m_pDeleteDialog})
        if (*root != nullptr && gui != nullptr) gui->destroyWidget(*root), *root = nullptr;
    if (m_services.library != nullptr && m_uListenerToken != 0) m_services.library->removeListener(m_uListenerToken);
    m_uListenerToken = 0;
}

bool ImportGui::isVisible() const { return m_pWindow != nullptr && m_pWindow->getVisible(); }

void ImportGui::open(bool visible, bool playSound)
{
    // Before initialize, or after shutdown has destroyed the window, there is nothing to open or
    // close.
    if (m_pWindow == nullptr) return;
    if (visible) {
        m_pBuild->setEnabled(true);
        // Puts the placeholder back before refreshList reads the box, so each opening starts with
        // the unfiltered list.
        m_pSearchBar->setCaptionWithReplacing("#{STEAM_WORKSHOP_IMPORT_SEARCH_TEXT}");
        refreshList();
        logInfo("Import screen opened with ", m_vecBlueprints.size(), " blueprints");
        if (playSound) playGuiSound("Blueprint - Open");
        // Closing cleared the preview, but m_pShownBlueprint still holds the last selection.
        // Reopening on the same blueprint would therefore not reach showDetails, so the preview is
        // started here.
        if (const BlueprintPtr selected = m_blueprintGrid.getSelected()) startPreview(selected);
    } else {
        if (playSound) playGuiSound("Blueprint - Close");
        logInfo("Import screen closed");
        m_pPreviewGenerator->clear();
    }
    if (m_pDeleteDialog->getVisible()) {
        m_pDeleteDialog->setVisible(false);
        return;
    }
    if (visible)
        m_pWindow->setVisible(true);
    else
        hideWindow(m_pWindow);
    m_pLoadingPanel->setVisible(false);
}

void ImportGui::focusSearchBar()
{
    MyGUI::InputManager::getInstance().setKeyFocusWidget(m_pSearchBar);
    m_pSearchBar->setTextSelection(0, m_pSearchBar->getTextLength());
}

// open comes first because it drops any search and rebuilds the list; only then can selectByName
// find a blueprint that was just saved.
void ImportGui::showSavedBlueprint(const std::string& name)
{
    open(true, false);
    m_blueprintGrid.selectByName(name);
    // Build stays off until the next preview result lets onPreviewReady decide again.
    m_pBuild->setEnabled(false);
}

// Hands finished results to their callbacks on the updating thread, so the callbacks may touch
// widgets. A callback must not call startPreview: that appends to the vector being walked here and
// would invalidate the iteration.
void ImportGui::deliverPreviews()
{
    for (PreviewTask& task : m_vecPreviewTasks) {
        if (!task.job.isDone() || !task.callback) continue;
        // A skipped job never filled its result, so its callback is dropped without a call.
        if (!task.job.wasSkipped() && task.result) task.callback(*task.result);
        task.callback = nullptr;
    }
    std::erase_if(m_vecPreviewTasks, [](const PreviewTask& task) { return task.job.isDone(); });
}

void ImportGui::synchronizedUpdate(float dt)
{
    // These three run before the visibility check, so finished jobs, uploads and renders are still
    // dealt with while the window is hidden.
    deliverPreviews();
    updateUploadProgress();
    handleFinishedRender();
    if (!isVisible()) return;
    // Refreshing precedes the selection check below, so a selection made by refreshList has its
    // details shown in the same update.
    if (m_bRefreshList) {
        refreshList();
        m_bRefreshList = false;
    }
    if (m_blueprintGrid.getSelected() != m_pShownBlueprint) {
        m_pShownBlueprint = m_blueprintGrid.getSelected();
        showDetails(m_pShownBlueprint);
    }
    m_pPreviewGenerator->update(dt);
    m_blueprintGrid.syncSelection();
}

void ImportGui::preRender(float dt)
{
    if (!isVisible()) return;
    m_pPreviewGenerator->preRender(dt);
    // Both sync flags are taken while the list is built, and null stands for a grid whose slider
    // needs no move this frame.
    for (MyGUI::ItemBox* box : {m_shapeGrid.takeSliderSync() ? m_shapeGrid.itemBox() : nullptr,
                                m_blueprintGrid.takeSliderSync() ? m_blueprintGrid.itemBox() : nullptr}) {
        if (box == nullptr) continue;
        MyGUI::ScrollBar* bar = box == m_shapeGrid.itemBox() ? m_shapeGrid.scrollBar() : m_blueprintGrid.scrollBar();
        // The offset is signed but the scroll position is not: an offset of -3 would turn into a
        // huge position, so it is raised to 0 first.
        if (bar != nullptr) bar->setScrollPosition(std::size_t(std::max(0, box->getViewOffset().top)));
    }
}

// Keeps the names that contain the search text, ignoring case: "car" keeps "Race Car" and "Cargo"
// and drops "Truck". An empty search, or the placeholder itself, keeps the whole list.
void ImportGui::filterList(std::vector<BlueprintPtr>& list, const std::string& search, const std::string& placeholder)
{
    const std::string wanted = toLowerCase(search);
    if (wanted.empty() || wanted == toLowerCase(placeholder)) return;
    std::erase_if(list, [&](const BlueprintPtr& blueprint) {
        return toLowerCase(blueprint->getName()).find(wanted) == std::string::npos;
    });
}

void ImportGui::refreshList()
{
    // Without a library the list is empty and takes the same path as a search that matches
    // nothing.
    m_vecBlueprints = m_services.library != nullptr ? m_services.library->getBlueprints() : std::vector<BlueprintPtr>();
    filterList(m_vecBlueprints, m_pSearchBar->getOnlyText().asUTF8(), languageText("#{STEAM_WORKSHOP_IMPORT_SEARCH_TEXT}"));
    m_blueprintGrid.setItems(m_vecBlueprints);
    if (m_vecBlueprints.empty()) {
        m_pModsRequired->setVisible(false);
        m_pTitle->setCaptionWithReplacing("#{STEAM_WORKSHOP_IMPORT_NO_BLUEPRINT}");
        m_pTitle->setEnabled(false);
        m_pWorkshopButton->setVisible(false);
        m_pPreviewGenerator->clear();
        m_pDescriptionBox->setEnabled(false);
    } else if (!m_pShownBlueprint) {
        // Selects the first entry only when no blueprint is shown, as on the first opening or
        // after a deletion, so a refresh does not pull the player away from the present one.
        m_blueprintGrid.selectByName(m_vecBlueprints.front()->getName());
    }
}

// Update is offered only for a blueprint in the user folder with a nonzero fileId. A downloaded
// one reads Share even if it carries an id, and so does null.
void ImportGui::updateShareCaption(const BlueprintPtr& blueprint)
{
    const bool published = blueprint && blueprint->isInUserFolder() && blueprint->getDescriptionUInt64("fileId") != 0;
    m_pShare->setCaptionWithReplacing(published ? "#{STEAM_WORKSHOP_IMPORT_UPDATE}" : "#{STEAM_WORKSHOP_IMPORT_SHARE}");
}

void ImportGui::showDetails(const BlueprintPtr& blueprint)
{
    // Parts and preview of the previous blueprint go first, so that they are not seen beside the
    // new name while the job runs; for null the method ends there.
    m_shapeGrid.clear();
    m_pPreviewGenerator->clear();
    if (!blueprint) return;
    const bool local = blueprint->isInUserFolder();
    // Null when there is no workshop service or it holds no record of the blueprint. The creator
    // line is then left out and the workshop button hidden.
    const SteamWorkshopManager::WorkshopItem* item =
        m_services.workshop != nullptr ? m_services.workshop->getWorkshopItem(blueprint) : nullptr;
    // Store texts are shown as they are (setOnlyText): no tags, no colours.
    m_pTitle->setOnlyText(blueprint->getName());
    m_pTitle->setEnabled(local);
    // The creator is the store's name for the item's owner, never a name the uploader chose. A
    // downloaded blueprint the workshop holds no record of shows its description alone.
    std::string text = blueprint->getDescriptionString("description");
    if (!local && item != nullptr) text = "Creator: " + item->m_creatorName + "\n" + text;
    m_pDescriptionBox->setOnlyText(text);
    m_pDescriptionBox->setEnabled(true);
    m_pDescriptionBox->setEditReadOnly(!local);
    startPreview(blueprint);
    m_pWorkshopButton->setVisible(item != nullptr);
    updateShareCaption(blueprint);
    m_pSaveIcon->setVisible(local);
    // Off until onPreviewReady knows whether the parts exist and the lift is empty.
    m_pBuild->setEnabled(false);
    m_pModsRequired->setVisible(false);
    updateScrollBar(m_pDescriptionBox, m_pDescriptionSlider);
    wrapEditBoxText(m_pDescriptionBox);
    // The box is reused between blueprints, so slider and text both return to the top rather than
    // keep the last one's position.
    m_pDescriptionSlider->setScrollPosition(0);
    m_pDescriptionBox->setVScrollPosition(0);
    selectTab(m_pDescriptionTab);
}

void ImportGui::startPreview(const BlueprintPtr& blueprint)
{
    // Earlier jobs are cancelled even when the new blueprint is null. They stay in the vector
    // until deliverPreviews finds them done.
    for (PreviewTask& task : m_vecPreviewTasks) task.cancel.cancel();
    if (!blueprint) return;
    PreviewTask task;
    // Shared between the task and the job's closure, so the job has somewhere to write for as long
    // as it runs.
    task.result = std::make_shared<ImportPreviewResult>();
    task.callback = [this](ImportPreviewResult& result) { onPreviewReady(result); };
    platform::tasks::JobOptions options;
    options.token = task.cancel.token();
    const ShapeManager* shapes = m_services.shapes;
    task.job = platform::tasks::startJob(
        [path = blueprint->getBlueprintPath(), shapes, result = task.result, token = task.cancel.token()] {
            if (shapes == nullptr) return;
            *result = CreationImportPreviewTask(path, *shapes).run(token);
        },
        options);
    m_vecPreviewTasks.push_back(std::move(task));
}

// Runs from deliverPreviews. Build needs both conditions: every part known to the shape manager,
// and a lift without bodies. Having no lift at all counts as free.
void ImportGui::onPreviewReady(ImportPreviewResult& result)
{
    if (!result.bodies.empty()) {
        m_pPreviewGenerator->clear();
        Vec3i min = result.cellBoundsMin, max = result.cellBoundsMax;
        // Bodies without usable bounds get a box at the origin, so the generator is not handed an
        // inverted one.
        if (result.boundsEmpty()) min = max = Vec3i(0, 0, 0);
        m_pPreviewGenerator->setPreviewBodies(result.bodies, min, max);
    }
    bool liftFree = true;
    if (const std::shared_ptr<Lift> lift = m_services.lift()) liftFree = lift->getBodies().empty();
    ShapeGridGui::PartCounts counts;
    bool allKnown = true;
    for (const auto& [uuid, count] : result.partCounts) {
        // One unknown part is enough to stop: the counts gathered so far are dropped, so the grid
        // shows no partial list, and the notice about required mods appears.
        if (m_services.shapes == nullptr || m_services.shapes->findShapeEntry(uuid) == nullptr) {
            allKnown = false;
            counts.clear();
            break;
        }
        // Counts arrive as 64-bit and the grid holds 32-bit ones, so larger values are capped:
        // 3,000,000,000 becomes 2,147,483,647 instead of a negative number.
        counts[uuid] = static_cast<std::int32_t>(std::min<std::int64_t>(count, 0x7FFFFFFF));
    }
    m_shapeGrid.setShapes(counts);
    m_pBuild->setEnabled(allKnown && liftFree);
    m_pModsRequired->setVisible(!allKnown);
}

// A toggle: it opens the question from the Delete button and closes it from Close or No. Without a
// selection it does nothing.
void ImportGui::onDeleteClicked()
{
    if (m_blueprintGrid.getSelected()) m_pDeleteDialog->setVisible(!m_pDeleteDialog->getVisible());
}

void ImportGui::onDeleteConfirmed()
{
    m_pDeleteDialog->setVisible(false);
    // Held in a local shared pointer, so the blueprint stays alive while the library removes it.
    const BlueprintPtr selected = m_blueprintGrid.getSelected();
    if (!selected || m_services.library == nullptr) return;
    m_services.library->removeContent(selected);
    if (const std::shared_ptr<Lift> lift = m_services.lift()) m_links.setBlueprint(std::uint32_t(lift->getId()), nullptr);
    playGuiSound("Blueprint - Delete");
    // Must be empty before the refresh, since refreshList picks a new entry only when none is
    // shown.
    m_pShownBlueprint.reset();
    m_bRefreshList = true;
}

void ImportGui::onTitleChanged()
{
    const BlueprintPtr selected = m_blueprintGrid.getSelected();
    if (!selected) return;
    // Trimmed as UTF-32, where one element is one code point, so a name in any script is never cut
    // inside a character's encoding.
    MyGUI::UString::utf32string text = m_pTitle->getOnlyText().asUTF32();
    // The width is measured by the box itself, so each shortened text is set back before the next
    // test. If "Big Truck" is one letter too wide, "Big Truc" is what stays and is stored below.
    while (!text.empty() && m_pTitle->getTextSize().width > m_pTitle->getWidth()) {
        text.pop_back();
        m_pTitle->setOnlyText(MyGUI::UString(text));
    }
    tellDescriptionWrite(selected->setDescriptionString("name", m_pTitle->getOnlyText().asUTF8()));
}

// Name and description share one flag. Three failed keys give three log lines but one message;
// after a successful write, the next failure is shown again.
void ImportGui::tellDescriptionWrite(const WriteResult& written)
{
    // Each key typed writes the description again: a failing folder is told once, until a write
    // goes through again.
    if (written) {
        m_bDescriptionWriteFailed = false;
        return;
    }
    LOG_ERROR("The blueprint's description was not written to '", printablePath(written.path()), "': ", written.reason());
    if (!m_bDescriptionWriteFailed) m_services.message("ERROR_MESSAGE", "#{ALERT_BLUEPRINT_NOT_SAVED}\n" + written.sentence());
    m_bDescriptionWriteFailed = true;
}

void ImportGui::onDescriptionChanged()
{
    const BlueprintPtr selected = m_blueprintGrid.getSelected();
    if (!selected) return;
    // The slider's range is renewed for the new text before its position is set from the box.
    updateScrollBar(m_pDescriptionBox, m_pDescriptionSlider);
    wrapEditBoxText(m_pDescriptionBox);
    m_pDescriptionSlider->setScrollPosition(m_pDescriptionBox->getVScrollPosition());
    tellDescriptionWrite(selected->setDescriptionString("description", m_pDescriptionBox->getOnlyText().asUTF8()));
}

// `tab` must be one of the two tab buttons: both are deselected first, and each panel's visibility
// is then read from its own button's state, so exactly one panel shows.
void ImportGui::selectTab(MyGUI::Button* tab)
{
    m_pPartsTab->setStateSelected(false);
    m_pDescriptionTab->setStateSelected(false);
    tab->setStateSelected(true);
    needWidget<MyGUI::Widget>(m_pWindow, "PartsPanel")->setVisible(m_pPartsTab->getStateSelected());
    needWidget<MyGUI::Widget>(m_pWindow, "DescriptionPanel")->setVisible(m_pDescriptionTab->getStateSelected());
}
