/*
 * Turns the corner combinations into display texts and a lookup from code to row once, at
 * construction; afterwards both are only read.
 */
#include "game/Gui/TileEditor/TileSettingsWindow.h"

#include <iomanip>
#include <sstream>

#include <MyGUI.h>

#include "TileEditorCommon/CornerPermutations.h"
#include "game/Gui/TileEditor/ReplaceHandler.h"
#include "game/Gui/TileEditor/WidgetLayout.h"

namespace tilebuilder {

TileSettingsWindow::TileSettingsWindow(MyGUI::Window* window, EditorCallbacks callbacks)
    : m_window(window),
      m_layout(std::make_unique<WidgetLayout>(window->findWidget("TileSettingsView")->castType<MyGUI::ScrollView>(), callbacks))
{
    replaceHandler(m_window->eventWindowButtonPressed, MyGUI::newDelegate(this, &TileSettingsWindow::onWindowButton));
    const auto& rows = cornerPermutations();
    std::ostringstream code;
    for (std::uint32_t i = 0; i < rows.size(); ++i) {
        m_names.push_back(formatCornerPermutation(rows[i][0], rows[i][1], rows[i][2], rows[i][3], i));
        // The width applies to one output only, so it is set on each pass: row 7 gives "07", row
        // 12 gives "12".
        code << std::setw(2) << std::setfill('0') << i;
        m_indexByCode[code.str()] = i;
        code.str("");
    }
}

// Defined here because the unique_ptr needs the complete WidgetLayout to delete it.
TileSettingsWindow::~TileSettingsWindow() = default;

void TileSettingsWindow::onWindowButton(MyGUI::Window*, const std::string&) { m_window->setVisible(false); }

}  // namespace tilebuilder
