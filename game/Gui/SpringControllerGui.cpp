/*
 * Maps the spring's stiffness level to a slider fraction and a chosen fraction back to a level
 * request, over n - 1 intervals.
 */
#include "game/Gui/SpringControllerGui.h"

#include <MyGUI.h>

#include <cmath>

#include "VorlixCommon/Interactables/SpringController.h"

SpringControllerGui::SpringControllerGui(SettingsWindowServices services) : GenericScrollbarBase(ControllerType_Spring, std::move(services)) {}

SpringController* SpringControllerGui::part() const { return dynamic_cast<SpringController*>(m_controller.get()); }

std::uint32_t SpringControllerGui::getStepCount() const
{
    const auto* spring = part();
    return spring != nullptr ? std::uint32_t(spring->getStiffnessLevels().size()) : 0u;
}

float SpringControllerGui::getValueFraction() const
{
    const auto* spring = part();
    const std::uint32_t n = getStepCount();
    // With 5 levels, level 2 shows as 2 / 4 = 0.5. A single level would divide by zero, so it
    // reads 0.
    return spring != nullptr && n > 1 ? float(spring->getStiffnessLevel()) / float(n - 1) : 0.0f;
}

void SpringControllerGui::applyFraction(float fraction)
{
    const std::uint32_t n = getStepCount();
    // n is unsigned, so with no levels n - 1 would wrap to a huge factor.
    if (auto* spring = part(); spring != nullptr && n > 0)
        spring->requestStiffnessLevel(static_cast<std::uint8_t>(std::lround(fraction * float(n - 1))));
}
