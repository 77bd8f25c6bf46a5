#pragma once
// The audio event instance of the game: it keeps its whole state (playing, parameters with their
// smoothing, volume, 3-D placement, timeline) whether or not a device plays it, and drives one
// voice of the device while it plays. Without a device, or on a device that cannot play the
// sound, it is silent and behaves the same to its owner.
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "VorlixCommon/Audio/AudioEventInterface.h"

namespace platform::audio {
class AudioDevice;
}

// What one parameter of an event changes on its playing voice: the parameter's value, held to
// 0..1, maps linearly from `low` (at 0) to `high` (at 1), and multiplies the voice's pitch or volume.
struct AudioParameterEffect {
    enum class Target { Pitch, Volume };
    std::string parameter;
    Target target = Target::Pitch;
    float low = 1.0f;
    float high = 1.0f;
};

struct AudioEventDescription {
    std::string name;
    bool looping = true;
    // Seconds; 0 keeps the timeline at its start.
    float length = 0.0f;
    // The device's sound the event plays; empty plays the sound named like the event.
    std::string sound;
    std::vector<AudioParameterEffect> parameterEffects;
    // The event ends on its cue: a looping sound plays out once the cue is triggered.
    bool hasCue = false;
    // Path of the gain group the event plays through.
    std::string bus = "bus:/";
};

class AudioEvent : public AudioEventInterface {
public:
    // `device` may be null and must outlive the event. `clockMilliseconds` is the shared audio
    // clock that syncTimeline reads.
    AudioEvent(AudioEventDescription description, platform::audio::AudioDevice* device,
               std::function<std::uint64_t()> clockMilliseconds);
    ~AudioEvent() override;
    AudioEvent(const AudioEvent&) = delete;
    AudioEvent& operator=(const AudioEvent&) = delete;

    void start() override;
    // Fading needs the event's release cue, which plain sounds do not have: both forms stop now.
    void stop(bool allowFadeOut) override;
    void requestStop(bool immediate) override;
    bool isPlaying() const override;
    void release(bool allowFadeOut) override;
    void syncTimeline() override;
    void setVolume(float volume) override;
    void setParameterSmoothing(const std::string& name, std::int32_t count) override;
    void setParameter(const std::string& name, float value) override;
    void set3DAttributes(const Vec3f& position, const Vec3f& velocity, const Vec3f& forward, const Vec3f& up) override;
    const std::string& getName() const override { return m_description.name; }

    // The parameter's value as the event hears it (the average when smoothed); 0 when never set.
    float getParameter(const std::string& name) const;
    float getVolume() const { return m_volume; }
    Vec3f getPosition() const { return m_position; }
    Vec3f getVelocity() const { return m_velocity; }
    // Seconds into the event where the last syncTimeline put it.
    float getTimelinePosition() const { return m_timeline; }
    bool isReleased() const { return m_bReleased; }

private:
    // A smoothed parameter hears the mean of its window, which starts as zeros so that a
    // smoothed value rises from silence rather than jumping to its first setting.
    struct Parameter {
        bool smoothed = false;
        std::deque<float> window;
        float heard = 0.0f;
    };
    void applyToVoice() const;
    // The voice's settings: placement, and volume and pitch after the parameters' effects.
    float voicePitch() const;
    float voiceVolume() const;
    const std::string& soundName() const;
    // Every way of stopping ends here, so an override of one form never sees the others.
    void halt();

    AudioEventDescription m_description;
    platform::audio::AudioDevice* m_device;
    std::function<std::uint64_t()> m_clock;
    std::uint32_t m_voice = 0;
    bool m_bPlaying = false;
    bool m_bReleased = false;
    float m_volume = 1.0f;
    float m_timeline = 0.0f;
    Vec3f m_position;
    Vec3f m_velocity;
    std::map<std::string, Parameter> m_parameters;
};
