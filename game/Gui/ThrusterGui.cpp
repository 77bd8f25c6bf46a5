/*
 * Turns the thruster's power level into a slider fraction and a chosen fraction back into a
 * request for the nearest level.
 */
#include "game/Gui/ThrusterGui.h"

#include <MyGUI.h>

#include <cmath>

#include "VorlixCommon/Interactables/ThrusterController.h"

ThrusterGui::ThrusterGui(SettingsWindowServices services) : GenericScrollbarBase(ControllerType_Thruster, std::move(services)) {}

ThrusterController* ThrusterGui::part() const { return dynamic_cast<ThrusterController*>(m_controller.get()); }

std::uint32_t ThrusterGui::getStepCount() const
{
    const auto* thruster = part();
    // Without a thruster the slider still has 6 steps, but its value reads 0 and applyFraction
    // requests nothing.
    return thruster != nullptr ? std::uint32_t(thruster->getLevels().size()) : 6u;
}

float ThrusterGui::getValueFraction() const
{
    const auto* thruster = part();
    const std::uint32_t n = getStepCount();
    return thruster != nullptr && n > 1 ? float(thruster->getLevel()) / float(n - 1) : 0.0f;
}

void ThrusterGui::applyFraction(float fraction)
{
    const std::uint32_t n = getStepCount();
    // With 11 levels, 0.32 gives floor(3.2 + 0.5) = level 3.
    if (auto* thruster = part(); thruster != nullptr && n > 0)
        thruster->requestLevel(static_cast<std::uint8_t>(std::floor(fraction * float(n - 1) + 0.5f)));
}
