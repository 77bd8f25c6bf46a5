#pragma once
// The thruster's window: one slider step per power level, the top level at the start of the
// slider.
#include "game/Gui/GenericScrollbarBase.h"

class ThrusterController;

class ThrusterGui : public GenericScrollbarBase {
public:
    explicit ThrusterGui(SettingsWindowServices services = {});

    const char* getLayoutName() const override { return "ThrusterGui.layout"; }
    std::uint32_t getStepCount() const override;
    float getValueFraction() const override;
    void applyFraction(float fraction) override;
    bool isInverted() const override { return true; }

protected:
    bool stepsWithMovementKeys() const override { return true; }

private:
    ThrusterController* part() const;
};
