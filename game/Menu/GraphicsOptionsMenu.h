#pragma once
// The options screen's "Graphics" page: twelve integer settings, each stepped through its fixed
// values with Increase and Decrease and written at once; Default asks before it resets them.
#include <map>
#include <string>

#include "game/Menu/OptionRows.h"
#include "game/Menu/RestoreDialog.h"

namespace MyGUI {
class Widget;
}

class GraphicsOptionsMenu {
public:
    GraphicsOptionsMenu();
    void initialize(MyGUI::Widget* parent);
    // Every row from the settings store; items without a row are hidden.
    void refresh();
    MyGUI::Widget* panel() const { return m_pMainPanel; }
    const std::map<std::string, OptionRow>& rows() const { return m_rows; }

    void onChangeValue(MyGUI::Widget* sender);
    void onToggleRestoreDialog(MyGUI::Widget* sender);
    void onRestoreDefaults();
    RestoreDialog& restoreDialog() { return m_restoreDialog; }

private:
    MyGUI::Widget* m_pMainPanel = nullptr;
    RestoreDialog m_restoreDialog;
    std::map<std::string, OptionRow> m_rows;
};
