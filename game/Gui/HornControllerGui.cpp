/*
 * Connects the sound slider window to the held horn: a chosen fraction becomes a pitch request,
 * and refresh reads the horn's sound event and pitch back.
 */
#include "game/Gui/HornControllerGui.h"

#include "VorlixCommon/Interactables/HornController.h"

HornControllerGui::HornControllerGui(SettingsWindowServices services) : SoundSliderGui(ControllerType_Horn, std::move(services)) {}

void HornControllerGui::applyFraction(float fraction)
{
    HornController* held = horn();
    // With no horn held, nothing is stored or previewed.
    if (held == nullptr) return;
    held->requestPitch(fraction);
    m_fLastPitch = fraction;
    playPreview(fraction);
}

void HornControllerGui::refresh()
{
    SoundSliderGui::refresh();
    if (const HornController* held = horn()) {
        m_eventName = held->getAudioEventName();
        m_fLastPitch = held->getPitch();
    }
}
