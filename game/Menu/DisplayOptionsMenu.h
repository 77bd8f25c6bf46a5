#pragma once
// The options screen's "Display" page: field of view, display mode, vehicle camera mode,
// resolution, vertical sync and language. Field of view, vertical sync and language are stored as
// they change; the window's size and mode and the vehicle camera mode only by Apply, which shows
// them at once and takes them back unless the player keeps them within the count-down.
#include <cstdint>
#include <string>
#include <vector>

#include "game/Menu/RestoreDialog.h"

namespace MyGUI {
class Widget;
}

class DisplayOptionsMenu {
public:
    static constexpr float kAcceptSeconds = 16.0f;

    // Lists the language folders of the game data (by name).
    DisplayOptionsMenu();
    void initialize(MyGUI::Widget* parent);
    void setVisible(bool show);
    MyGUI::Widget* panel() const { return m_pMainPanel; }
    void update(float dt);

    // With no widget each only refreshes its row.
    void onFovClick(MyGUI::Widget* sender);
    void onDisplayModeClick(MyGUI::Widget* sender);
    void onVehicleCameraModeClick(MyGUI::Widget* sender);
    void onResolutionClick(MyGUI::Widget* sender);
    void onVerticalSyncClick(MyGUI::Widget* sender);
    void onLanguageClick(MyGUI::Widget* sender);
    void onApply(MyGUI::Widget* sender);
    void onRevertDisplay();
    void onKeepDisplay();
    void onRestoreDefaults();
    void onToggleRestoreDialog(MyGUI::Widget* sender);

    bool isAcceptPending() const { return m_bAcceptPending; }
    bool isAcceptDialogVisible() const { return m_acceptDialog.isVisible(); }
    float acceptSecondsLeft() const { return m_fAcceptSecondsLeft; }
    const std::vector<std::string>& languages() const { return m_languages; }
    RestoreDialog& restoreDialog() { return m_restoreDialog; }
    RestoreDialog& acceptDialog() { return m_acceptDialog; }
    // The "Value" caption of a row ("FOV", "DisplayMode", ...), tags replaced.
    std::string valueText(const std::string& row) const;

private:
    void readStoredDisplay();
    void applyDisplay();
    void setValue(MyGUI::Widget* row, const std::string& text, bool replaceTags);
    void showFov();
    void showResolution();
    void showDisplayMode();
    void showVehicleCameraMode();
    void showVerticalSync();
    void storeLanguage();

    MyGUI::Widget* m_pMainPanel = nullptr;
    RestoreDialog m_restoreDialog;
    RestoreDialog m_acceptDialog;
    std::int32_t m_iFovIndex = 1;
    std::vector<float> m_fovValues;
    std::int32_t m_iLanguageIndex = 0;
    std::vector<std::string> m_languages;
    std::int32_t m_iVerticalSync = 0;
    std::int32_t m_iResolutionIndex = -1;
    std::int32_t m_iPreviousResolutionIndex = -1;
    std::int32_t m_iDisplayMode = 3;
    std::int32_t m_iPreviousDisplayMode = 3;
    std::int32_t m_iVehicleCameraMode = 2;
    std::int32_t m_iPreviousVehicleCameraMode = 2;
    bool m_bAcceptPending = false;
    float m_fAcceptSecondsLeft = 0.0f;
    MyGUI::Widget* m_pFovRow = nullptr;
    MyGUI::Widget* m_pDisplayModeRow = nullptr;
    MyGUI::Widget* m_pVehicleCameraModeRow = nullptr;
    MyGUI::Widget* m_pResolutionRow = nullptr;
    MyGUI::Widget* m_pVSyncRow = nullptr;
    MyGUI::Widget* m_pLanguageRow = nullptr;
};
