#pragma once
// The audio device over the system's OpenAL implementation. Sounds are loaded by name from sound
// files before they are played; a request for a sound that was never loaded, or any request while
// no output device could be opened, plays nothing and answers voice 0, so a machine without sound
// hardware runs the game silently.
#include <map>
#include <memory>

#include "platform/audio/AudioDevice.h"

namespace platform::audio {

class OpenAlAudioDevice final : public AudioDevice {
public:
    OpenAlAudioDevice();
    ~OpenAlAudioDevice() override;
    OpenAlAudioDevice(const OpenAlAudioDevice&) = delete;
    OpenAlAudioDevice& operator=(const OpenAlAudioDevice&) = delete;

    // False when the device (or the default one for an empty name) cannot be opened.
    bool open(const std::string& deviceName) override;
    void close() override;
    bool isOpen() const override;
    void setListener(const ListenerAttributes& attributes) override;
    ListenerAttributes getListener() const override;
    void setMasterGain(float gain) override;
    float getMasterGain() const override;
    VoiceId play(const PlayRequest& request) override;
    void update(VoiceId voice, const VoiceSettings& settings) override;
    void setOffset(VoiceId voice, float seconds) override;
    void stop(VoiceId voice) override;
    bool isPlaying(VoiceId voice) const override;

    bool loadSound(const std::string& sound, const std::string& path) override;

private:
    struct State;
    void releaseFinishedVoices();

    mutable std::mutex m_mutex;
    std::unique_ptr<State> m_state;
    ListenerAttributes m_listener;
    float m_masterGain = 1.0f;
};

}  // namespace platform::audio
