#pragma once
// The spring's window: one slider step per stiffness level of its definition.
#include "game/Gui/GenericScrollbarBase.h"

class SpringController;

class SpringControllerGui : public GenericScrollbarBase {
public:
    explicit SpringControllerGui(SettingsWindowServices services = {});

    const char* getLayoutName() const override { return "SpringGui.layout"; }
    std::uint32_t getStepCount() const override;
    float getValueFraction() const override;
    void applyFraction(float fraction) override;

private:
    SpringController* part() const;
};
