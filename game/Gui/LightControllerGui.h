#pragma once
// The spot light's window: its brightness in 20 steps of the slider, 0 to 100 percent.
#include "game/Gui/GenericScrollbarBase.h"

class SpotLightController;

class LightControllerGui : public GenericScrollbarBase {
public:
    explicit LightControllerGui(SettingsWindowServices services = {});

    const char* getLayoutName() const override { return "LightGui.layout"; }
    std::uint32_t getStepCount() const override;
    float getValueFraction() const override;
    void applyFraction(float fraction) override;

private:
    SpotLightController* part() const;
};
