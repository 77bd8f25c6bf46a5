#pragma once
// The piston's window: how far it extends (0 to its length - 2 steps) and its speed level, on two
// sliders. Every move sends both at once, so the piston answers while the window is open; closing
// sends nothing.
#include "game/Gui/ControllerGuiBase.h"
#include "game/Gui/SettingsWindowSupport.h"

namespace MyGUI {
class ScrollBar;
}

class PistonControllerGui : public ControllerGuiBase {
public:
    static constexpr const char* kLayout = "PistonGui.layout";

    explicit PistonControllerGui(SettingsWindowServices services = {});
    ~PistonControllerGui() override;

    void initialize(const GuiFrame& frame) override;
    void reload(const GuiFrame& frame) override;
    bool close() override;
    bool onKeyEvent(const KeyEvent& event) override;
    void refresh() override;
    // Either slider moved: both values become the request.
    void onSliderMoved();

    MyGUI::ScrollBar* lengthSlider() const { return m_pLength; }
    MyGUI::ScrollBar* speedSlider() const { return m_pSpeed; }

private:
    void notifySliderMoved(MyGUI::ScrollBar* sender, std::size_t position);
    void notifyClose(MyGUI::Widget* sender);

    SettingsWindowServices m_services;
    MyGUI::ScrollBar* m_pLength = nullptr;
    MyGUI::ScrollBar* m_pSpeed = nullptr;
};
