/*
 * Maps the spot light's luminance of 0 to 100 to the slider's fraction and back.
 */
#include "game/Gui/LightControllerGui.h"

#include <MyGUI.h>

#include <cmath>

#include "VorlixCommon/Interactables/SpotLightController.h"

LightControllerGui::LightControllerGui(SettingsWindowServices services) : GenericScrollbarBase(ControllerType_SpotLight, std::move(services)) {}

SpotLightController* LightControllerGui::part() const { return dynamic_cast<SpotLightController*>(m_controller.get()); }

std::uint32_t LightControllerGui::getStepCount() const
{
    return m_controller ? 20u : 0u;
}

float LightControllerGui::getValueFraction() const
{
    const auto* light = part();
    return light != nullptr ? float(light->getLuminance()) * 0.01f : 0.0f;
}

void LightControllerGui::applyFraction(float fraction)
{
    // Adding 0.5 rounds to the nearest percent; without it a product just under 35 would be cut to
    // 34.
    if (auto* light = part()) light->requestLuminance(static_cast<std::uint8_t>(static_cast<int>(fraction * 100.0f + 0.5f)));
}
