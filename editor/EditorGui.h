#pragma once
// The GUI library under the editor: its platform over the renderer's device, the resource
// folders the editor's layouts, skins and fonts come from, one draw per frame, and the window
// input handed on to it. Everything here runs on the main thread with the renderer started.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GuiPlatform;
namespace MyGUI {
class Gui;
}

namespace ordwright {

class EditorGui {
public:
    EditorGui();
    ~EditorGui();
    EditorGui(const EditorGui&) = delete;
    EditorGui& operator=(const EditorGui&) = delete;

    // Folders searched for GUI files, in this order (each recursively). False when the platform
    // cannot start (no renderer device); then no GUI exists and nothing is drawn.
    bool start(int width, int height, const std::vector<std::string>& folders);
    void shutdown();
    bool isStarted() const { return m_bStarted; }

    void draw();
    void resize(int width, int height);

    // Each says whether the GUI took the event. Key codes are the window's scan codes.
    bool keyPress(std::uint32_t scanCode);
    bool keyRelease(std::uint32_t scanCode);
    bool text(const std::string& utf8);
    bool mousePress(int x, int y, int button);
    bool mouseRelease(int x, int y, int button);
    bool mouseMove(int x, int y, int wheel);

private:
    std::shared_ptr<MyGUI::Gui> m_gui;
    std::shared_ptr<GuiPlatform> m_platform;
    bool m_bStarted = false;
};

}  // namespace ordwright
