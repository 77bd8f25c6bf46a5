#pragma once
// The pop-up "LoadWindow": lists the user's tiles, those of subscribed workshop items and then the
// game's, previews the selected one,
// opens it (after the workshop items it needs are there) or deletes it. Only the user's own
// tiles can be deleted.
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace MyGUI {
class ImageBox;
class ListBox;
class TextBox;
class Widget;
class Window;
}  // namespace MyGUI

namespace tilebuilder {

class TileLoadWindow {
public:
    explicit TileLoadWindow(MyGUI::Window* window);
    MyGUI::Window* window() const { return m_window; }
    MyGUI::ListBox* list() const { return m_list; }
    MyGUI::ImageBox* preview() const { return m_image; }

    void open();
    void onSelect(MyGUI::ListBox* sender, std::size_t index);
    void onLoad(MyGUI::Widget* sender);
    void onDelete(MyGUI::Widget* sender);
    bool isUserTile(const std::string& path) const { return m_userTiles.count(path) != 0; }

private:
    void onCancel(MyGUI::Widget* sender);
    std::string selectedPath(std::size_t& index) const;
    static void loadNow(const std::string& path);
    // The installed tiles of workshop items, by their files' paths.
    static std::vector<std::string> subscribedTiles();
    void deleteTile(const std::string& path);

    MyGUI::Window* m_window;
    MyGUI::ListBox* m_list;
    MyGUI::ImageBox* m_image;
    MyGUI::TextBox* m_userField;
    MyGUI::Widget* m_deleteButton;
    std::set<std::string> m_userTiles;
    // Answers that come after the window went away find it expired.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

}  // namespace tilebuilder
