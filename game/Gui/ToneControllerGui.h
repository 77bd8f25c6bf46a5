#pragma once
// The tone's window: its pitch in 25 steps, its volume on a second slider and its sound ("Retro"
// or "Dance"). Pitch drags are asked for once the mouse button is up and heard as a released
// note; a new volume is asked for with the next update, a new sound at once. A tone opens the
// window whose layout its definition names.
#include <array>

#include "game/Gui/SoundSliderGui.h"

namespace MyGUI {
class Button;
class ScrollBar;
}  // namespace MyGUI

class ToneController;

class ToneControllerGui : public SoundSliderGui {
public:
    static constexpr std::size_t kVolumeRange = 101;

    explicit ToneControllerGui(SettingsWindowServices services = {});

    bool tryOpen(std::shared_ptr<ControllerBase> controller) override;
    void initialize(const GuiFrame& frame) override;
    void update() override;
    void refresh() override;
    const char* getLayoutName() const override { return "ToneGui.layout"; }
    std::uint32_t getStepCount() const override { return 25; }
    void applyFraction(float fraction) override;
    // A sound button by its index: another sound than the tone's is asked for and heard.
    void onModeClick(std::size_t index);
    MyGUI::ScrollBar* volumeSlider() const { return m_pVolume; }

private:
    ToneController* tone() const;
    void showMode();
    void notifyModeClick(MyGUI::Widget* sender);

    std::uint8_t m_uSelectedMode = 0;
    MyGUI::ScrollBar* m_pVolume = nullptr;
    std::array<MyGUI::Button*, 2> m_modeButtons{};
};

// The drum's tones: the same window over its own layout.
class DrumToneControllerGui : public ToneControllerGui {
public:
    using ToneControllerGui::ToneControllerGui;
    const char* getLayoutName() const override { return "ToneGui_Drum.layout"; }
};
