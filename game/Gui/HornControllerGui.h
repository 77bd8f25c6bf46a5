/*
 * Adapts the shared sound slider window to a horn by overriding its layout, its step count and how
 * values are applied and read.
 */
#pragma once
// The horn's window: its pitch in 11 steps.
#include "game/Gui/SoundSliderGui.h"

class HornControllerGui : public SoundSliderGui {
public:
    explicit HornControllerGui(SettingsWindowServices services = {});

    const char* getLayoutName() const override { return "HornGui.layout"; }
    std::uint32_t getStepCount() const override { return 11; }
    void applyFraction(float fraction) override;
    void refresh() override;
};
