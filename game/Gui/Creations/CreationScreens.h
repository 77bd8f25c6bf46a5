#pragma once
// The creation screens of a play session: the blueprint library, the import and the export
// screen, and what they share (the lift's source blueprint, the preview batches). Using one's own
// lift opens the export screen when bodies stand on it, else the import screen.
// Reached through g_vorlixCreationScreens while it lives; main thread only.
#include <memory>
#include <string>

#include <MyGUI_Types.h>

#include "game/Gui/GuiFrame.h"
#include "game/Gui/Creations/CreationScreenServices.h"

class BlueprintLibrary;
class CreationBatchManager;
class ExportGui;
class ImportGui;
class Lift;

class CreationScreens {
public:
    // The game's services (the local player's lift, the request queues, the frame renderer).
    CreationScreens();
    explicit CreationScreens(CreationScreenServices services);
    ~CreationScreens();

    // Builds both windows (again after a resize); a layout that lacks a widget leaves the
    // screens off, logged.
    void initialize(const MyGUI::IntCoord& area, const GuiScale& scale);
    void shutdown();
    void synchronizedUpdate(float dt);
    void preRender(float dt);
    void onOwnLiftUsed(const Lift& lift);
    void onExportReceived(const std::string& text);
    // Where an Escape in the screens' text boxes goes; set before the first initialize.
    void setTextBoxEscape(std::function<void()> escape) { m_services.textBoxEscape = std::move(escape); }

    BlueprintLibrary& library() { return *m_library; }
    ImportGui& importGui() { return *m_import; }
    ExportGui& exportGui() { return *m_export; }
    bool isReady() const { return m_bReady; }
    LiftBlueprintLinks& links() { return m_links; }

private:
    std::unique_ptr<BlueprintLibrary> m_library;
    std::unique_ptr<CreationBatchManager> m_previewBatches;
    CreationScreenServices m_services;
    LiftBlueprintLinks m_links;
    std::unique_ptr<ImportGui> m_import;
    std::unique_ptr<ExportGui> m_export;
    bool m_bReady = false;
    bool m_bBuilt = false;
};

extern CreationScreens* g_vorlixCreationScreens;
