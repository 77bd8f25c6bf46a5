#pragma once
// An audio event factory for tests and headless runs: it plays into a silent device and writes
// every operation on every event it made, and every one-shot, into one journal in call order.
#include <set>
#include <vector>

#include "VorlixCommon/Audio/AudioEventFactory.h"
#include "platform/audio/AudioDevice.h"

struct AudioCall {
    std::string event;
    // "start", "stop", "requestStop", "release", "syncTimeline", "setVolume",
    // "setParameterSmoothing", "setParameter", "set3DAttributes" or "playOneShot".
    std::string operation;
    std::string key;  // parameter name
    float value = 0.0f;  // stop flags as 0/1, the volume, the parameter value or smoothing count
    Vec3f position;
};

class AudioEventRecorder final : public AudioEventFactory {
public:
    // Installs the hooks; the destructor resets them.
    AudioEventRecorder();

    // Events of this name are refused (the hook answers an empty pointer), as for a missing bank.
    void refuse(const std::string& eventName);
    std::vector<AudioCall> calls() const;
    std::vector<AudioCall> calls(const std::string& event, const std::string& operation) const;
    std::size_t count(const std::string& event, const std::string& operation) const;
    // The instances made for a name, oldest first.
    std::vector<std::shared_ptr<AudioEvent>> instances(const std::string& event) const;
    void clear();

    void record(AudioCall call);

protected:
    std::shared_ptr<AudioEvent> makeEvent(const AudioEventDescription& description) override;

private:
    platform::audio::SilentAudioDevice m_silent;
    mutable std::mutex m_journalMutex;
    std::vector<AudioCall> m_calls;
    std::set<std::string> m_refused;
    std::vector<std::shared_ptr<AudioEvent>> m_instances;
};
