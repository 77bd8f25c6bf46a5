#pragma once
// One instance of a sound event, as the interactables, lifts and joints hold it. The audio manager
// makes them through the create hooks (Constants/Hooks.h); an empty pointer from a hook means the
// part stays silent, so every caller checks the pointer before use.
#include <cstdint>
#include <string>

#include "VorlixCommon/Framework/MathTypes.h"

class AudioEventInterface {
public:
    virtual ~AudioEventInterface() = default;

    // (Re)starts the event from its beginning.
    virtual void start() = 0;
    // Ends the event; with allowFadeOut it may run out through its release cue.
    virtual void stop(bool allowFadeOut) = 0;
    // immediate false lets the event fade out.
    virtual void requestStop(bool immediate) = 0;
    virtual bool isPlaying() const = 0;
    // Stops at once; the instance plays nothing afterwards, whatever is asked of it.
    virtual void release(bool allowFadeOut) = 0;
    // Puts the timeline at the audio clock (milliseconds) modulo the event's length, so every
    // instance of a looping event plays the same passage at the same moment.
    virtual void syncTimeline() = 0;
    // 0 to 1.
    virtual void setVolume(float volume) = 0;
    // Later values of the parameter are averaged over the last `count` settings.
    virtual void setParameterSmoothing(const std::string& name, std::int32_t count) = 0;
    virtual void setParameter(const std::string& name, float value) = 0;
    virtual void set3DAttributes(const Vec3f& position, const Vec3f& velocity, const Vec3f& forward,
                                 const Vec3f& up) = 0;
    virtual const std::string& getName() const = 0;
};
