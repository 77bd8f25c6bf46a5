#pragma once
// The pop-up "NewWindow": a size from "SizeList" starts a new empty tile of that many cells a side.
namespace MyGUI {
class ListBox;
class Widget;
class Window;
}  // namespace MyGUI

namespace tilebuilder {

class TileCreateWindow {
public:
    explicit TileCreateWindow(MyGUI::Window* window);
    MyGUI::Window* window() const { return m_window; }
    // Cells a side for a size list entry; 0 for any other text.
    static int sizeOf(const char* entry);
    void onCreate(MyGUI::Widget* sender);

private:
    void onCancel(MyGUI::Widget* sender);

    MyGUI::Window* m_window;
    MyGUI::ListBox* m_sizeList;
};

}  // namespace tilebuilder
