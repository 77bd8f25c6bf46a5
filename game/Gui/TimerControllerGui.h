#pragma once
// The timer's window: whole seconds (0 to 59) and game ticks (0 to 40, 40 to a second) on two
// sliders that run from the largest value at the start, shown as seconds, milliseconds and the
// total in ticks. The sliders change only the labels; closing writes the delay, changed or not.
#include <cstdint>
#include <string>

#include "game/Gui/ControllerGuiBase.h"
#include "game/Gui/SettingsWindowSupport.h"

namespace MyGUI {
class ScrollBar;
class TextBox;
}  // namespace MyGUI

class TimerControllerGui : public ControllerGuiBase {
public:
    static constexpr const char* kLayout = "TimerGui.layout";
    static constexpr std::size_t kSecondsRange = 60;
    static constexpr std::size_t kTicksRange = 41;

    // The three captions of a delay, language tags unreplaced: "SS.", "mmm" with the seconds'
    // suffix and the tick total with the ticks' suffix. 40 ticks read as the next second.
    struct Labels {
        std::string seconds;
        std::string milliseconds;
        std::string ticks;
    };
    static Labels labelsFor(std::uint32_t seconds, std::uint32_t ticks);

    explicit TimerControllerGui(SettingsWindowServices services = {});
    ~TimerControllerGui() override;

    void initialize(const GuiFrame& frame) override;
    void reload(const GuiFrame& frame) override;
    bool close() override;
    bool onKeyEvent(const KeyEvent& event) override;
    void refresh() override;

    // The sliders' values (position 0 is the largest).
    std::uint32_t secondsValue() const;
    std::uint32_t ticksValue() const;
    void setSliderValues(std::uint32_t seconds, std::uint32_t ticks);
    void updateLabels();

private:
    void notifySliderMoved(MyGUI::ScrollBar* sender, std::size_t position);
    void notifyClose(MyGUI::Widget* sender);

    SettingsWindowServices m_services;
    MyGUI::ScrollBar* m_pSeconds = nullptr;
    MyGUI::ScrollBar* m_pTicks = nullptr;
    MyGUI::TextBox* m_pSecondsDisplay = nullptr;
    MyGUI::TextBox* m_pMillisecondsDisplay = nullptr;
    MyGUI::TextBox* m_pTickDisplay = nullptr;
};
