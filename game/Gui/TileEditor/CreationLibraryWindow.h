#pragma once
// The pop-up "ImportCreationWindow": the user's creations in the local blueprint folder; accepting
// one puts it into the open tile at the origin.
#include <string>

namespace MyGUI {
class ListBox;
class Window;
}  // namespace MyGUI

namespace tilebuilder {

class CreationLibraryWindow {
public:
    explicit CreationLibraryWindow(MyGUI::Window* window);
    MyGUI::Window* window() const { return m_window; }
    MyGUI::ListBox* list() const { return m_list; }
    // Fills the list from the local blueprint folder and shows the window.
    void open();
    void onAccept(MyGUI::ListBox* sender, std::size_t index);

private:
    void onWindowButton(MyGUI::Window* sender, const std::string& name);

    MyGUI::Window* m_window;
    MyGUI::ListBox* m_list;
};

}  // namespace tilebuilder
