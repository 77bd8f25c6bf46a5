#pragma once
// The window "TileSettingsWindow": the 46 tile corner combinations as texts and an index by their
// two-digit code, a row layout over "TileSettingsView", and a caption button that closes it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/Gui/TileEditor/EditorCallbacks.h"

namespace MyGUI {
class Widget;
class Window;
}  // namespace MyGUI

namespace tilebuilder {

class WidgetLayout;

class TileSettingsWindow {
public:
    TileSettingsWindow(MyGUI::Window* window, EditorCallbacks callbacks);
    ~TileSettingsWindow();

    MyGUI::Window* window() const { return m_window; }
    const std::vector<std::string>& names() const { return m_names; }
    const std::map<std::string, std::uint32_t>& indexByCode() const { return m_indexByCode; }

private:
    void onWindowButton(MyGUI::Window* sender, const std::string& name);

    MyGUI::Window* m_window;
    std::unique_ptr<WidgetLayout> m_layout;
    std::vector<std::string> m_names;
    std::map<std::string, std::uint32_t> m_indexByCode;
};

}  // namespace tilebuilder
