#pragma once
// The pop-up "ShareWindow": lists the local tiles the current user made, previews the selected one
// and publishes it to the workshop: every piece of user content it depends on must be published
// first, a workshop item is created when the tile has none, a fresh preview is rendered and the
// upload's steps show in a progress pop-up.
#include <cstdint>
#include <memory>
#include <string>

namespace MyGUI {
class ImageBox;
class ListBox;
class TextBox;
class Widget;
class Window;
}  // namespace MyGUI

class UserGeneratedContentBase;

namespace tilebuilder {

class TileShareWindow {
public:
    using ContentPtr = std::shared_ptr<UserGeneratedContentBase>;

    explicit TileShareWindow(MyGUI::Window* window);
    MyGUI::Window* window() const { return m_window; }
    MyGUI::ListBox* list() const { return m_list; }
    MyGUI::ImageBox* preview() const { return m_image; }
    std::uint64_t uploadHandle() const { return m_uploadHandle; }

    void open();
    void onSelect(MyGUI::ListBox* sender, std::size_t index);
    void onShare(MyGUI::Widget* sender);
    void upload(const ContentPtr& content, const std::string& tilePath);
    bool onUploadProgress(unsigned& total, unsigned& processed, std::string& text);
    // The text of an upload step; empty for a step without one.
    static const char* stepText(int status);
    // 64-bit byte counts as the progress bar's 32-bit position and range, in proportion.
    static void scaleByteCounts(std::uint64_t done, std::uint64_t all, unsigned& processed, unsigned& total);
    // The preview image the upload sends.
    static std::string previewPath();

private:
    void onCancel(MyGUI::Widget* sender);
    // The content item of a tile of the user's folder, registered on first use.
    static ContentPtr contentOf(const std::string& tilePath);

    MyGUI::Window* m_window;
    MyGUI::ListBox* m_list;
    MyGUI::ImageBox* m_image;
    MyGUI::TextBox* m_userField;
    std::uint64_t m_uploadHandle = 0;
    std::string m_stepText;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

}  // namespace tilebuilder
