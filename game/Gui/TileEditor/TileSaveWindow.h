#pragma once
// The pop-up "SaveWindow": saves the open tile under the name typed in "SaveAsText", in place when
// it is the open tile's own name, else as a new tile.
namespace MyGUI {
class EditBox;
class Widget;
class Window;
}  // namespace MyGUI

namespace tilebuilder {

class TileSaveWindow {
public:
    explicit TileSaveWindow(MyGUI::Window* window);
    MyGUI::Window* window() const { return m_window; }
    void onSave(MyGUI::Widget* sender);

private:
    void onCancel(MyGUI::Widget* sender);

    MyGUI::Window* m_window;
    MyGUI::EditBox* m_name;
};

}  // namespace tilebuilder
