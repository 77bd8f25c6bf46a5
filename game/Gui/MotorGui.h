#pragma once
// The engine's window: one slider step per gear, the top gear at the start of the slider; its title
// names the kind of engine.
#include "game/Gui/GenericScrollbarBase.h"

class MotorController;

class MotorGui : public GenericScrollbarBase {
public:
    explicit MotorGui(SettingsWindowServices services = {});

    const char* getLayoutName() const override { return "MotorGui.layout"; }
    std::uint32_t getStepCount() const override;
    float getValueFraction() const override;
    void applyFraction(float fraction) override;
    void refresh() override;
    bool isInverted() const override { return true; }

protected:
    bool stepsWithMovementKeys() const override { return true; }

private:
    MotorController* part() const;
};
