#pragma once
// The window in which the player saves the creation on the lift as a blueprint: a turning
// preview, the parts list, the name and the description, Save (a new blueprint, or over the
// registered one of the same name after a question) and Delete (clears the lift after a question).
//
// A save runs over several frames: the icon render and the export request (156) go out at once;
// the host's answer is written as blueprint.json (over an existing blueprint, together with its
// new description, both or neither); the finished render completes the save, which
// registers a new blueprint and hands over to the import screen. A save that could not write its
// files shows an error and registers nothing. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <MyGUI_Types.h>

#include "VorlixCommon/Framework/Vec3i.h"
#include "VorlixCommon/Framework/WriteResult.h"
#include "game/Gui/GuiFrame.h"
#include "game/Gui/Creations/CreationScreenServices.h"
#include "game/Gui/Creations/ShapeGridGui.h"

class UserGeneratedContentBlueprint;
class CanvasHandler;
class ModelPreviewGenerator;
class RigidBody;
namespace MyGUI {
class Button;
class EditBox;
class ScrollBar;
class Widget;
}  // namespace MyGUI

class ExportGui {
public:
    static constexpr std::uint32_t kIconSize = 128;

    ExportGui(CreationScreenServices services, LiftBlueprintLinks& links);
    ~ExportGui();

    void initialize(const MyGUI::IntCoord& area, const GuiScale& scale);
    void reload(const MyGUI::IntCoord& area, const GuiScale& scale);
    void synchronizedUpdate(float dt);
    void preRender(float dt);
    void open(bool open);
    bool isVisible() const;
    // The host's blueprint text for the pending save.
    void onExportReceived(const std::string& text);
    // Called with the saved blueprint's name when a save completes.
    std::function<void(const std::string& name)> showSavedBlueprint = [](const std::string&) {};

    // Widget actions, public for the window's own handlers and for tests.
    void onSaveClicked();
    void save();
    void onDeleteConfirmed();
    void toggleDeleteDialog();
    void toggleOverwriteDialog();
    void selectTab(MyGUI::Button* tab);
    void onNameChanged();
    void onDescriptionChanged();

    bool isSavePending() const { return m_bSavePending; }
    bool isWaitingForExport() const { return m_bWaitingForExport; }
    MyGUI::Widget* window() const { return m_pWindow; }
    MyGUI::EditBox* nameBox() const { return m_pNameBox; }
    MyGUI::EditBox* descriptionBox() const { return m_pDescriptionBox; }
    MyGUI::Widget* deleteDialog() const { return m_pDeleteDialog; }
    MyGUI::Widget* overwriteDialog() const { return m_pOverwriteDialog; }
    ModelPreviewGenerator* preview() const { return m_pPreview.get(); }
    CanvasHandler* canvasHandler() const { return m_pCanvasHandler.get(); }

    // The creation's bounds in grid cells: the union of the bodies' own boxes.
    static void computeCreationBounds(const std::set<std::shared_ptr<RigidBody>>& bodies, Vec3i& min, Vec3i& max);

private:
    void buildWindow(const MyGUI::IntCoord& area);
    MyGUI::Widget* buildDialog(const MyGUI::IntCoord& area, const char* message, bool overwrite);
    // `reason`, the file system's, is shown under the message when there is one.
    void failSave(const std::string& why, const std::string& reason = {});
    std::uint32_t requestIcon(const UserGeneratedContentBlueprint& blueprint);
    // Writes the host's creation text, with the overwritten blueprint's new description if any.
    WriteResult writeCreation(const std::string& text);

    CreationScreenServices m_services;
    LiftBlueprintLinks& m_links;
    std::shared_ptr<ModelPreviewGenerator> m_pPreview;
    ShapeGridGui m_shapeGrid;
    GuiScale m_scale;
    MyGUI::Widget* m_pWindow = nullptr;
    MyGUI::EditBox* m_pNameBox = nullptr;
    MyGUI::EditBox* m_pDescriptionBox = nullptr;
    MyGUI::ScrollBar* m_pDescriptionSlider = nullptr;
    MyGUI::Widget* m_pDeleteDialog = nullptr;
    MyGUI::Widget* m_pOverwriteDialog = nullptr;
    MyGUI::Button* m_pPartsTab = nullptr;
    MyGUI::Button* m_pDescriptionTab = nullptr;
    MyGUI::Widget* m_pButtonPanel = nullptr;
    MyGUI::Widget* m_pSave = nullptr;
    std::unique_ptr<CanvasHandler> m_pCanvasHandler;
    bool m_bSavePending = false;
    bool m_bWaitingForExport = false;
    bool m_bRegisterNew = false;
    // A file of the save could not be written: the save ends without registering.
    bool m_bSaveFailed = false;
    // Why the creation's file could not be written, as the user reads it.
    std::string m_saveFailure;
    std::shared_ptr<UserGeneratedContentBlueprint> m_pPendingContent;
    // The description typed for a blueprint being overwritten: written with its creation.
    std::optional<std::string> m_pendingDescription;
};
