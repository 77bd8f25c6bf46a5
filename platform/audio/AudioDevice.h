#pragma once
// The audio output device under the audio system: open and close, the 3-D listener, and voices
// that play a named sound and can be moved, changed and stopped. SilentAudioDevice is the device
// used where there is no sound output (tests, machines without an audio device): it plays nothing
// and records what it was asked.
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace platform::audio {

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    bool operator==(const Vec3&) const = default;
};

// Metres and metres per second; forward and up are unit vectors.
struct ListenerAttributes {
    Vec3 position;
    Vec3 velocity;
    Vec3 forward{0.0f, 1.0f, 0.0f};
    Vec3 up{0.0f, 0.0f, 1.0f};
    bool operator==(const ListenerAttributes&) const = default;
};

struct PlayRequest {
    std::string sound;
    Vec3 position;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool positional = true;
    bool looping = false;
    bool operator==(const PlayRequest&) const = default;
};

// What a playing voice may change after it started.
struct VoiceSettings {
    Vec3 position;
    Vec3 velocity;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool operator==(const VoiceSettings&) const = default;
};

using VoiceId = std::uint32_t;  // 0 means "not played"

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // An empty name opens the default device.
    virtual bool open(const std::string& deviceName) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual void setListener(const ListenerAttributes& attributes) = 0;
    virtual ListenerAttributes getListener() const = 0;
    // Scales everything the device plays (0 silences it, 1 leaves it as it is).
    virtual void setMasterGain(float gain) = 0;
    virtual float getMasterGain() const = 0;
    // Returns the voice that plays the request, or 0 when the device is closed.
    virtual VoiceId play(const PlayRequest& request) = 0;
    // Unknown or finished voices are ignored.
    virtual void update(VoiceId voice, const VoiceSettings& settings) = 0;
    virtual void setOffset(VoiceId voice, float seconds) = 0;
    virtual void stop(VoiceId voice) = 0;
    // False for voice 0, a stopped voice and a one-shot that ran out.
    virtual bool isPlaying(VoiceId voice) const = 0;
    // Decodes a sound file (any format the decoder reads, as 16-bit samples) and keeps it under
    // the name `sound`, replacing one loaded before. False, with nothing kept, when the device is
    // closed or the file unreadable.
    virtual bool loadSound(const std::string& sound, const std::string& path) = 0;
};

class SilentAudioDevice final : public AudioDevice {
public:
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
    // A silent voice plays until it is stopped.
    bool isPlaying(VoiceId voice) const override;
    // Decodes the file to check it and keeps only the name.
    bool loadSound(const std::string& sound, const std::string& path) override;
    bool hasSound(const std::string& sound) const;

    // Requests played since the device was created, in order, with their voices.
    struct Played {
        VoiceId voice;
        PlayRequest request;
    };
    std::vector<Played> getPlayed() const;
    std::string getDeviceName() const;
    // The last settings given to a voice; the defaults when it got none.
    VoiceSettings getSettings(VoiceId voice) const;
    std::vector<VoiceId> getStopped() const;

private:
    mutable std::mutex m_mutex;
    bool m_bOpen = false;
    std::string m_deviceName;
    ListenerAttributes m_listener;
    float m_masterGain = 1.0f;
    VoiceId m_nextVoice = 1;
    std::vector<Played> m_played;
    std::vector<VoiceId> m_stopped;
    std::map<VoiceId, VoiceSettings> m_settings;
    std::set<VoiceId> m_playing;
    std::set<std::string> m_sounds;
};

}  // namespace platform::audio
