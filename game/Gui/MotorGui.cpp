/*
 * Shows a motor's gears as steps on the scrollbar window of GenericScrollbarBase, turning gear
 * numbers into fractions of the slider and back.
 */
#include "game/Gui/MotorGui.h"

#include <MyGUI.h>

#include <cmath>

#include "VorlixCommon/Interactables/MotorController.h"

MotorGui::MotorGui(SettingsWindowServices services) : GenericScrollbarBase(ControllerType_PetrolMotor, ControllerType_ElectricMotor, std::move(services)) {}

MotorController* MotorGui::part() const { return dynamic_cast<MotorController*>(m_controller.get()); }

// Nine steps stand in while no motor is attached.
std::uint32_t MotorGui::getStepCount() const
{
    const auto* motor = part();
    return motor != nullptr ? std::uint32_t(motor->getGears().size()) : 9u;
}

// The last gear maps to 1: with 9 gears, gear 2 gives 2 / 8 = 0.25. A single gear gives 0 instead
// of dividing by zero.
float MotorGui::getValueFraction() const
{
    const auto* motor = part();
    const std::uint32_t n = getStepCount();
    return motor != nullptr && n > 1 ? float(motor->getGear()) / float(n - 1) : 0.0f;
}

// Rounds to the nearest gear: with 9 gears, 0.3 becomes floor(2.4 + 0.5) = 2.
void MotorGui::applyFraction(float fraction)
{
    const std::uint32_t n = getStepCount();
    if (auto* motor = part(); motor != nullptr && n > 0)
        motor->requestGear(static_cast<std::uint8_t>(std::floor(fraction * float(n - 1) + 0.5f)));
}

void MotorGui::refresh()
{
    GenericScrollbarBase::refresh();
    if (title() != nullptr && m_controller)
        title()->setCaptionWithReplacing(m_controller->getControllerType() == ControllerType_PetrolMotor
                                             ? "#{CONTROLLER_MOTOR_GAS_ENGINE}"
                                             : "#{CONTROLLER_MOTOR_ELECTRIC_ENGINE}");
}
