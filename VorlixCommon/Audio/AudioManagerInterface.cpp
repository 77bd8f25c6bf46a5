/*
 * Holds the one definition of the global pointer, null at startup.
 */
#include "VorlixCommon/Audio/AudioManagerInterface.h"

AudioManagerInterface* g_vorlixAudioManagerInterface = nullptr;
