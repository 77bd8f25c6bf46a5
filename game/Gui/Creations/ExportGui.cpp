/*
 * Shows the creation on the player's lift and saves it as a blueprint. Opening fills the preview,
 * the part list and the text boxes; save picks an existing blueprint or makes a new one, requests
 * its icon and asks the host for the creation text. onExportReceived writes that text, and
 * synchronizedUpdate ends the save once text and icon are both settled. m_bSavePending covers the
 * whole save, m_bWaitingForExport only the wait for the host, and m_pPendingContent holds the
 * blueprint between those calls.
 */
#include "game/Gui/Creations/ExportGui.h"

#include <MyGUI.h>

#include <filesystem>

#include "TileEditorCommon/StagedFiles.h"
#include "VorlixCommon/Creations/BlueprintWriter.h"
#include "VorlixCommon/Creations/CreationImportPreview.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/renderer/CanvasHandler.h"
#include "game/Gui/FontHeights.h"
#include "game/Gui/GuiInput.h"
#include "game/Gui/GuiManager.h"
#include "game/Gui/SettingsWindowSupport.h"
#include "game/Gui/ToolTipGui.h"
#include "game/Content/UserGeneratedContentKinds.h"
#include "game/Gui/Creations/BlueprintLibrary.h"
#include "game/Gui/Creations/CreationSounds.h"
#include "game/Gui/Creations/CreationWidgets.h"
#include "game/Gui/Creations/ModelPreviewGenerator.h"
#include "game/Gui/Creations/ScrollBarFit.h"

namespace {

// Only the pointer to the text is captured, so the text must outlive the widget; the callers here
// pass string literals. The GUI manager is looked up at each event, and without it or its tool tip
// window nothing is shown.
void bindToolTip(MyGUI::Widget* widget, const char* text)
{
    widget->setNeedToolTip(true);
    widget->eventToolTip += lambdaDelegate([text](MyGUI::Widget*, const MyGUI::ToolTipInfo& info) {
        if (g_vorlixGuiManager == nullptr || !g_vorlixGuiManager->getToolTipGui()) return;
        g_vorlixGuiManager->getToolTipGui()->show(static_cast<ToolTipGui::Kind>(info.type), text, info.point.left,
                                                  info.point.top);
    });
}

std::set<std::shared_ptr<RigidBody>> liftBodies(const Lift& lift)
{
    std::set<std::shared_ptr<RigidBody>> bodies;
    for (const auto& body : lift.getBodies()) bodies.insert(body);
    return bodies;
}

}  // namespace

ExportGui::ExportGui(CreationScreenServices services, LiftBlueprintLinks& links)
    : m_services(std::move(services)), m_links(links)
{
}

ExportGui::~ExportGui() = default;

// Starts with the first body's box and widens it axis by axis: (0,0,0)-(2,1,1) and
// (-1,0,3)-(1,4,5) give (-1,0,0)-(2,4,5). An empty set leaves min and max as they were passed in.
void ExportGui::computeCreationBounds(const std::set<std::shared_ptr<RigidBody>>& bodies, Vec3i& min, Vec3i& max)
{
    bool first = true;
    for (const auto& body : bodies) {
        Vec3i low, high;
        body->getLocalAabb(low, high);
        if (first) {
            min = low;
            max = high;
            first = false;
            continue;
        }
        min = Vec3i(std::min(min.x, low.x), std::min(min.y, low.y), std::min(min.z, low.z));
        max = Vec3i(std::max(max.x, high.x), std::max(max.y, high.y), std::max(max.z, high.z));
    }
}

void ExportGui::initialize(const MyGUI::IntCoord& area, const GuiScale& scale)
{
    m_scale = scale;
    // The canvas handler is made first because the preview receives its raw pointer, and both must
    // exist before buildWindow attaches them to the canvas.
    if (m_services.makeCanvasHandler) m_pCanvasHandler = m_services.makeCanvasHandler();
    m_pPreview = std::make_shared<ModelPreviewGenerator>();
    m_pPreview->initialize(m_pCanvasHandler.get(), m_services.previewBatches);
    buildWindow(area);
    m_pDeleteDialog = buildDialog(area, "#{MENU_YN_MESSAGE_DELETE_FROM_LIFT}", false);
    m_pOverwriteDialog = buildDialog(area, "#{MENU_YN_MESSAGE_OVERWRITE_BLUEPRINT}", true);
    hideWindow(m_pWindow);
    // Clears the state of any save; reload puts a running one back after this call.
    m_bSavePending = m_bWaitingForExport = m_bRegisterNew = m_bSaveFailed = false;
    m_pPendingContent.reset();
}

// Throws std::runtime_error when the layout lacks a bound widget or has it with another type;
// CreationScreens::initialize catches that.
void ExportGui::buildWindow(const MyGUI::IntCoord& area)
{
    MyGUI::Gui& gui = MyGUI::Gui::getInstance();
    m_pWindow = gui.createWidget<MyGUI::Widget>("", area, MyGUI::Align::Default, "Overlapped");
    MyGUI::LayoutManager::getInstance().loadLayout("ExportGui.layout", "", m_pWindow);
    MyGUI::Widget* background = needWidget<MyGUI::Widget>(m_pWindow, "Background");
    // Authored for 1920 x 1080.
    scaleWidgetTree(background, m_scale);
    background->setPosition((area.width - background->getWidth()) / 2, (area.height - background->getHeight()) / 2);

    m_pNameBox = needWidget<MyGUI::EditBox>(m_pWindow, "Title");
    // The client widget, where the skin has one, lies over the text and gets the mouse, so the
    // tool tip is bound there and not to the box around it.
    bindToolTip(m_pNameBox->getClientWidget() != nullptr ? m_pNameBox->getClientWidget() : m_pNameBox,
                " #{TOOL_TIP_IE_EDIT_NAME} ");
    m_pNameBox->eventEditTextChange += lambdaDelegate([this](MyGUI::EditBox*) { onNameChanged(); });

    MyGUI::Widget* parts = needWidget<MyGUI::Widget>(m_pWindow, "PartsPanel");
    // Looked up below the parts panel, because the description panel has a widget called "Slider"
    // too.
    m_shapeGrid.initialize(m_scale, needWidget<MyGUI::ItemBox>(parts, "ShapeGrid"),
                           needWidget<MyGUI::ScrollBar>(parts, "Slider"));

    m_pDescriptionBox = needWidget<MyGUI::EditBox>(m_pWindow, "DescriptionBox");
    m_pDescriptionBox->eventEditTextChange += lambdaDelegate([this](MyGUI::EditBox*) { onDescriptionChanged(); });
    MyGUI::Widget* descriptionClient =
        m_pDescriptionBox->getClientWidget() != nullptr ? m_pDescriptionBox->getClientWidget() : m_pDescriptionBox;
    bindToolTip(descriptionClient, " #{TOOL_TIP_IE_EDIT_DESCRIPTION}");
    // m_pDescriptionSlider is assigned a few lines further down; the handler reads the member only
    // when the wheel turns, so binding it this early works.
    descriptionClient->eventMouseWheel += lambdaDelegate([this](MyGUI::Widget*, int) {
        m_pDescriptionSlider->setScrollPosition(m_pDescriptionBox->getVScrollPosition());
    });
    for (MyGUI::EditBox* box : {m_pNameBox, m_pDescriptionBox}) passEscapeOn(box, m_services.textBoxEscape);
    m_pDescriptionSlider = needWidget<MyGUI::ScrollBar>(needWidget<MyGUI::Widget>(m_pWindow, "DescriptionPanel"), "Slider");
    m_pDescriptionSlider->eventScrollChangePosition += lambdaDelegate(
        [this](MyGUI::ScrollBar*, size_t position) { m_pDescriptionBox->setVScrollPosition(position); });

    m_pButtonPanel = needWidget<MyGUI::Widget>(m_pWindow, "ButtonPanel");
    m_pSave = needWidget<MyGUI::Widget>(m_pWindow, "Save");
    m_pSave->eventMouseButtonClick += lambdaDelegate([this](MyGUI::Widget*) { onSaveClicked(); });
    bindToolTip(m_pSave, " #{TOOL_TIP_IE_SAVE_CREATION} ");
    MyGUI::Widget* remove = needWidget<MyGUI::Widget>(m_pWindow, "Delete");
    remove->eventMouseButtonClick += lambdaDelegate([this](MyGUI::Widget*) { toggleDeleteDialog(); });
    bindToolTip(remove, " #{TOOL_TIP_IE_REMOVE_FROM_LIFT} ");
    m_pPartsTab = needWidget<MyGUI::Button>(m_pWindow, "Parts");
    m_pDescriptionTab = needWidget<MyGUI::Button>(m_pWindow, "Description");
    for (MyGUI::Button* tab : {m_pPartsTab, m_pDescriptionTab})
        tab->eventMouseButtonClick += lambdaDelegate([this](MyGUI::Widget* sender) {
            selectTab(sender->castType<MyGUI::Button>());
            playGuiSound("Blueprint - Select");
        });
    needWidget<MyGUI::Widget>(m_pWindow, "Close")->eventMouseButtonClick +=
        lambdaDelegate([this](MyGUI::Widget*) { open(false); });

    // selectTab uses both tabs, both panels and the two text boxes, so it has to follow their
    // look-ups.
    selectTab(m_pDescriptionTab);
    auto* canvas = needWidget<MyGUI::Canvas>(m_pWindow, "ModelView");
    m_pPreview->attachView(canvas);
    if (m_pCanvasHandler) {
        m_pCanvasHandler->attachCanvas(canvas, MyGUI::TextureUsage::RenderTarget, MyGUI::PixelFormat::R8G8B8A8, false);
        // Matches the PREVIEW variants that CreationScreens adds to the block shader.
        m_pCanvasHandler->m_extraDefines = {"PREVIEW"};
    }
    applyFontNames(m_pWindow, m_scale.y);
}

MyGUI::Widget* ExportGui::buildDialog(const MyGUI::IntCoord& area, const char* message, bool overwrite)
{
    MyGUI::Widget* dialog = buildConfirmation(message, m_scale.y);
    (void)area;
    // "Close" and "No" both toggle, which hides a dialog that is showing. "Yes" leaves the hiding
    // to save or onDeleteConfirmed.
    const auto toggle = [this, overwrite](MyGUI::Widget*) { overwrite ? toggleOverwriteDialog() : toggleDeleteDialog(); };
    needWidget<MyGUI::Widget>(dialog, "Close")->eventMouseButtonClick += lambdaDelegate(toggle);
    needWidget<MyGUI::Widget>(dialog, "No")->eventMouseButtonClick += lambdaDelegate(toggle);
    needWidget<MyGUI::Widget>(dialog, "Yes")->eventMouseButtonClick += lambdaDelegate([this, overwrite](MyGUI::Widget*) {
        overwrite ? save() : onDeleteConfirmed();
    });
    return dialog;
}

void ExportGui::reload(const MyGUI::IntCoord& area, const GuiScale& scale)
{
    const bool visible = isVisible();
    // The preview was given the handler's raw pointer, so it is released first, and both go before
    // the window that owns their canvas.
    m_pPreview.reset();
    m_pCanvasHandler.reset();
    MyGUI::Gui& gui = MyGUI::Gui::getInstance();
    // Each member is set to null along with its widget, so none points to a destroyed one if
    // initialize throws.
    for (MyGUI::Widget** root : {&m_pWindow, &m_pDeleteDialog, &m_pOverwriteDialog})
        if (*root != nullptr) gui.destroyWidget(*root), *root = nullptr;
    // The save in progress goes on across the rebuild.
    const bool pending = m_bSavePending, waiting = m_bWaitingForExport, registerNew = m_bRegisterNew,
               failed = m_bSaveFailed;
    auto content = m_pPendingContent;
    initialize(area, scale);
    m_bSavePending = pending, m_bWaitingForExport = waiting, m_bRegisterNew = registerNew, m_bSaveFailed = failed;
    m_pPendingContent = std::move(content);
    // initialize ends with the window hidden, whatever it was before.
    m_pWindow->setVisible(visible);
}

bool ExportGui::isVisible() const { return m_pWindow != nullptr && m_pWindow->getVisible(); }

// Closing works from the top down: a visible overwrite dialog, else a visible delete dialog, uses
// up the call, and the window itself closes only when neither shows. Opening needs a lift; without
// one the window is hidden.
void ExportGui::open(bool open)
{
    if (m_pWindow == nullptr) return;
    if (!open) {
        if (m_pOverwriteDialog->getVisible()) {
            m_pOverwriteDialog->setVisible(false);
            return;
        }
        if (m_pDeleteDialog->getVisible()) {
            m_pDeleteDialog->setVisible(false);
            return;
        }
        selectTab(m_pDescriptionTab);
        m_pPreview->clear();
        playGuiSound("Blueprint - Close");
        logInfo("Export screen closed");
        hideWindow(m_pWindow);
        return;
    }
    const std::shared_ptr<Lift> lift = m_services.lift();
    if (!lift) {
        hideWindow(m_pWindow);
        return;
    }
    // Linked before getBlueprint reads the link below, so a creation that was just imported shows
    // its blueprint's name and description. Taking the slot empties it, so the blueprint is linked
    // once.
    if (auto built = m_links.takePendingImportBlueprint()) m_links.setBlueprint(std::uint32_t(lift->getId()), built);
    const std::set<std::shared_ptr<RigidBody>> bodies = liftBodies(*lift);
    m_pPreview->clear();
    Vec3i min, max;
    computeCreationBounds(bodies, min, max);
    if (m_services.shapes != nullptr) {
        ImportPreviewResult preview;
        // The creation reaches the preview as exported JSON parsed back into preview bodies.
        // Without a shape manager the preview gets the bounds and no bodies.
        buildImportPreviewFromText(blueprint::exportLiftToJson(lift, 0, m_services.shapes), preview, *m_services.shapes);
        m_pPreview->setBodies(preview.bodies, min, max);
    } else {
        m_pPreview->setBodies({}, min, max);
    }
    ShapeGridGui::PartCounts counts;
    ShapeGridGui::countShapes(bodies, counts);
    m_shapeGrid.setShapes(counts);
    if (const auto blueprint = m_links.getBlueprint(std::uint32_t(lift->getId()))) {
        // Stored names go in through setOnlyText, which keeps a '#' as plain text; the
        // placeholders below need setCaptionWithReplacing to turn their language tags into words.
        m_pNameBox->setOnlyText(blueprint->getName());
        m_pDescriptionBox->setOnlyText(blueprint->getDescriptionString("description"));
    } else {
        m_pNameBox->setCaptionWithReplacing("#{STEAM_WORKSHOP_EXPORT_UNNAMED}");
        m_pDescriptionBox->setCaptionWithReplacing("#{STEAM_WORKSHOP_NO_DESCRIPTION}");
    }
    // Fits the scroll bar to the text just put into the box.
    onDescriptionChanged();
    playGuiSound("Blueprint - Open");
    logInfo("Export screen opened on lift ", lift->getId(), " with ", bodies.size(), " bodies");
    m_pWindow->setVisible(m_services.lift() != nullptr);
}

// Drops characters from the end until the drawn text fits the box, measuring again after each cut.
// If "Tower12" is one character too wide, "Tower1" stays. Working on UTF-32 removes a whole code
// point at a time, so no multi-byte character is split.
void ExportGui::onNameChanged()
{
    MyGUI::UString::utf32string text = m_pNameBox->getOnlyText().asUTF32();
    while (!text.empty() && m_pNameBox->getTextSize().width > m_pNameBox->getWidth()) {
        text.pop_back();
        m_pNameBox->setOnlyText(MyGUI::UString(text));
    }
}

void ExportGui::onDescriptionChanged()
{
    updateScrollBar(m_pDescriptionBox, m_pDescriptionSlider);
    wrapEditBoxText(m_pDescriptionBox);
    // Read last, after the fitting and wrapping have run, so the slider shows the box's present
    // position.
    m_pDescriptionSlider->setScrollPosition(m_pDescriptionBox->getVScrollPosition());
}

void ExportGui::selectTab(MyGUI::Button* tab)
{
    m_pPartsTab->setStateSelected(false);
    m_pDescriptionTab->setStateSelected(false);
    tab->setStateSelected(true);
    // The panels follow the tabs' selected states, so these must be set first; exactly one panel
    // ends up visible.
    needWidget<MyGUI::Widget>(m_pWindow, "PartsPanel")->setVisible(m_pPartsTab->getStateSelected());
    needWidget<MyGUI::Widget>(m_pWindow, "DescriptionPanel")->setVisible(m_pDescriptionTab->getStateSelected());
    if (tab != m_pDescriptionTab || m_services.library == nullptr) return;
    // Only the translated placeholder is replaced, with the description of a registered blueprint
    // of exactly this name. Any other text in the box stays.
    if (m_pDescriptionBox->getOnlyText().asUTF8() != languageText("#{STEAM_WORKSHOP_NO_DESCRIPTION}")) return;
    if (const auto known = m_services.library->findLocalContentByName(m_pNameBox->getOnlyText().asUTF8(), false))
        m_pDescriptionBox->setOnlyText(known->getDescriptionString("description"));
}

void ExportGui::toggleDeleteDialog() { m_pDeleteDialog->setVisible(!m_pDeleteDialog->getVisible()); }

void ExportGui::toggleOverwriteDialog() { m_pOverwriteDialog->setVisible(!m_pOverwriteDialog->getVisible()); }

void ExportGui::onSaveClicked()
{
    const std::string name = m_pNameBox->getOnlyText().asUTF8();
    // Case is ignored, so "Tower" asks before replacing "tower". save repeats the same look-up and
    // must keep the same case rule, or the question would be about a different blueprint from the
    // one written.
    if (m_services.library != nullptr && m_services.library->findLocalContentByName(name, true))
        toggleOverwriteDialog();
    else
        save();
}

// Returns 0 without a canvas handler. save does not keep the number; synchronizedUpdate polls the
// handler for the finished request instead.
std::uint32_t ExportGui::requestIcon(const UserGeneratedContentBlueprint& blueprint)
{
    if (!m_pCanvasHandler) return 0;
    return m_pCanvasHandler->requestSave(kIconSize, kIconSize, blueprint.getIconPath(), false);
}

// why goes to the log only; reason is added to the player's message on a new line when there is
// one.
void ExportGui::failSave(const std::string& why, const std::string& reason)
{
    LOG_ERROR("Saving the blueprint failed: ", why);
    m_services.message("ERROR_MESSAGE", reason.empty() ? "#{ALERT_BLUEPRINT_NOT_SAVED}" : "#{ALERT_BLUEPRINT_NOT_SAVED}\n" + reason);
}

void ExportGui::save()
{
    const std::shared_ptr<Lift> lift = m_services.lift();
    Client2ServerEvents* requests = m_services.requests();
    // There is one pending blueprint, so a second save is turned away while the host's answer is
    // still awaited.
    if (!lift || m_bWaitingForExport || m_services.library == nullptr || requests == nullptr) {
        m_pOverwriteDialog->setVisible(false);
        return;
    }
    BlueprintLibrary& library = *m_services.library;
    const std::string name = m_pNameBox->getOnlyText().asUTF8();
    const std::string description = m_pDescriptionBox->getOnlyText().asUTF8();
    // Leftovers of an earlier save would otherwise fail this one or put an old description into
    // its blueprint.
    m_bSaveFailed = false;
    m_saveFailure.clear();
    m_pendingDescription.reset();
    if (const auto existing = library.findLocalContentByName(name, true)) {
        // A blueprint outside the user's own folders is refused before its icon or the creation is
        // requested, so its files stay untouched.
        if (!existing->isInUserFolder()) {
            m_services.message("ERROR_MESSAGE", "#{ALERT_NOT_THE_CREATOR_OF_BLUEPRINT}");
            return;
        }
        // Written with the creation once the host sends it, so that the two change together.
        if (description != languageText("#{STEAM_WORKSHOP_NO_DESCRIPTION}")) m_pendingDescription = description;
        // If the box still holds the placeholder, m_pendingDescription stays unset and
        // writeCreation replaces the creation alone.
        requestIcon(*existing);
        m_pPendingContent = existing;
        m_bRegisterNew = false;
    } else {
        const auto created = library.createLocalBlueprint();
        if (!created) {
            failSave("no folder for a new blueprint in '" + library.folder() + "'");
            m_pOverwriteDialog->setVisible(false);
            return;
        }
        // A new blueprint's texts are written at once, unlike an overwritten one's: nothing older
        // can be lost, and the whole folder can go if a later step fails.
        WriteResult described = created->setDescriptionString("name", name);
        if (described) described = created->setDescriptionString("description", description);
        if (!described) {
            std::error_code ignored;
            // The error_code form keeps a failed removal from throwing, so the write error is
            // still reported.
            created->removeDirectoryKey();
            std::filesystem::remove_all(created->getFolder(), ignored);
            failSave("could not write '" + created->getDescriptionPath() + "': " + described.reason(), described.sentence());
            m_pOverwriteDialog->setVisible(false);
            return;
        }
        requestIcon(*created);
        m_pPendingContent = created;
        m_bRegisterNew = true;
    }
    // Only the lift's id is sent; the creation text comes back through onExportReceived.
    requests->m_exportCreation.push_back(std::uint32_t(lift->getId()));
    m_links.setBlueprint(std::uint32_t(lift->getId()), library.findLocalContentByName(name, false));
    playGuiSound("Blueprint - Save");
    m_bSavePending = true;
    m_bWaitingForExport = true;
    m_pOverwriteDialog->setVisible(false);
}

void ExportGui::onExportReceived(const std::string& text)
{
    if (!m_pPendingContent || !m_bWaitingForExport) {
        LOG_WARNING("A creation text came from the host with no save waiting for it: ignored");
        return;
    }
    // Lowered before the outcome is known, so that after a failure synchronizedUpdate also moves
    // on and ends the save.
    m_bWaitingForExport = false;
    if (text.empty()) {
        // Failures are only noted here. synchronizedUpdate reports them and removes a new
        // blueprint's folder, which it does after the icon request has finished when there is a
        // canvas handler.
        m_bSaveFailed = true;
        LOG_ERROR("The host sent no creation for the blueprint '", m_pPendingContent->getFolder(), "'");
        return;
    }
    if (const WriteResult written = writeCreation(text); !written) {
        m_bSaveFailed = true;
        m_saveFailure = written.sentence();
        LOG_ERROR("Could not write '", written.path(), "': ", written.reason());
    }
}

WriteResult ExportGui::writeCreation(const std::string& text)
{
    UserGeneratedContentBlueprint& content = *m_pPendingContent;
    // Without a pending description, as for a new blueprint, the creation is the only file to
    // write.
    if (!m_pendingDescription) return writeStringToFile(content.getBlueprintPath(), text);
    // An overwritten blueprint's creation and description are one set: a failure at either leaves
    // both as they were, and the blueprint in the library keeps its old description.
    Json::Value description = content.getDescription();
    // jsoncpp allows access by key only on an object or null, so a description of another kind is
    // replaced by an empty object.
    if (!description.isObject()) description = Json::Value(Json::objectValue);
    description["description"] = *m_pendingDescription;
    const std::string descriptionText = writeDescriptionText(description);
    tilebuilder::StagedFiles staged;
    // The && chain reaches commit only when both files are staged; a failure at the second one
    // leaves the first uncommitted.
    const bool written = staged.write(expandEnginePath(content.getBlueprintPath()), text.data(), text.size()) &&
                         staged.write(expandEnginePath(content.getDescriptionPath()), descriptionText.data(), descriptionText.size()) &&
                         staged.commit();
    // After a failed folder sync the new files are in place all the same.
    if (written || staged.failedStep() == tilebuilder::StagedFiles::Step::Sync)
        content.adoptDescription(content.getDescriptionPath(), std::move(description));
    // A failed sync is still returned as a failure, although the description has been adopted
    // above.
    return written ? WriteResult::success() : WriteResult::failure(staged.failedPath(), staged.reason());
}

void ExportGui::synchronizedUpdate(float dt)
{
    if (m_pPreview && isVisible()) m_pPreview->update(dt);
    if (!m_bSavePending || m_pWindow == nullptr) return;
    if (m_bWaitingForExport) {
        // Repeated on every update, so a button that reload has built anew is disabled as well.
        m_pSave->setEnabled(false);
        return;
    }
    m_pSave->setEnabled(true);
    // Starts true so that a save without a canvas handler passes the icon test below.
    bool iconSaved = true;
    // Without a renderer there is no icon to wait for.
    if (m_pCanvasHandler && m_pCanvasHandler->popFinishedRequest(&iconSaved) == 0) return;
    const std::string name = m_pNameBox->getOnlyText().asUTF8();
    m_bSavePending = false;
    // The move leaves m_pPendingContent null and the save is no longer pending, so success and
    // failure both end it here, and a further text from the host is ignored.
    auto content = std::move(m_pPendingContent);
    if (m_bSaveFailed || !iconSaved || !content) {
        // Only a new blueprint loses its folder; an overwritten one stays where it is.
        if (content && m_bRegisterNew) {
            // A new blueprint that could not be written completely is not kept.
            std::error_code ignored;
            content->removeDirectoryKey();
            std::filesystem::remove_all(content->getFolder(), ignored);
        }
        m_bRegisterNew = false;
        // If both parts failed, the log names the icon, while the player's message still carries
        // the reason kept from writing the creation.
        failSave(iconSaved ? "its creation could not be written" : "its icon could not be written", m_saveFailure);
        return;
    }
    content->prepare();
    // An overwritten blueprint came from the library and is already registered.
    if (m_bRegisterNew && m_services.library != nullptr) {
        m_bRegisterNew = false;
        m_services.library->addContent(content);
    }
    logInfo("Blueprint saved: '", content->getFolder(), "'");
    m_pPreview->clear();
    hideWindow(m_pWindow);
    // CreationScreens routes this to the import screen. The name is the one in the box when the
    // save ends, not when it was requested.
    showSavedBlueprint(name);
}

void ExportGui::preRender(float dt)
{
    if (m_pPreview && isVisible()) m_pPreview->preRender(dt);
}

void ExportGui::onDeleteConfirmed()
{
    // The screen is emptied and hidden in any case; the request to the host goes out only when
    // both a lift and the queues are there.
    m_pDeleteDialog->setVisible(false);
    m_shapeGrid.clear();
    hideWindow(m_pWindow);
    m_pPreview->clear();
    const std::shared_ptr<Lift> lift = m_services.lift();
    Client2ServerEvents* requests = m_services.requests();
    if (!lift || requests == nullptr) return;
    requests->m_clearLift.push_back(std::uint32_t(lift->getId()));
    logInfo("Clearing lift ", lift->getId());
    // Drops the link, so the next opening shows the unnamed placeholders and not the removed
    // creation's blueprint.
    m_links.setBlueprint(std::uint32_t(lift->getId()), nullptr);
    playGuiSound("Blueprint - Delete");
}
