#pragma once
// The creation screens' sounds ("Blueprint - Open", "- Close", "- Select", ...), 2-D.
#include "VorlixCommon/Audio/AudioManagerInterface.h"

inline void playGuiSound(const char* event)
{
    if (g_vorlixAudioManagerInterface != nullptr) g_vorlixAudioManagerInterface->playEvent(event);
}
