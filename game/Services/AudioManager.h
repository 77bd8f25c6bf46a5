#pragma once
// Sound: banks, events and the collision sounds of a play session. Its frame task mixes beside
// the other chores.
#include <cstdint>

#include "VorlixCommon/Framework/Barrier.h"
#include "VorlixCommon/Framework/TaskManager.h"
#include "VorlixCommon/World/World.h"
#include "platform/audio/AudioDevice.h"

class AudioManager : public Task {
public:
    virtual void initialize() = 0;
    virtual void update() = 0;

    virtual bool hasCollisionAudio() const = 0;
    virtual void createCollisionAudio() = 0;
    virtual void destroyCollisionAudio() = 0;

    // The game state whose sounds play.
    virtual void setCurrentStateId(std::int32_t state) = 0;
    // Every playing sound stops at the next update (a load starts).
    virtual void stopSoundsOnNextUpdate() = 0;

    // Where the sounds are heard from: the camera listener drives the output's 3-D listener; the
    // player listener marks the character's head for the sounds that follow the player.
    virtual void setCameraListener(const platform::audio::ListenerAttributes& listener) = 0;
    virtual void setPlayerListener(const platform::audio::ListenerAttributes& listener) = 0;
};
