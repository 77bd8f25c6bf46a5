#pragma once
// The audio system under the game's audio manager: sound banks, event descriptions looked up by
// path, event instances with parameters, cues, volume, 3-D placement and a timeline, gain groups
// ("buses") and the 3-D listener. It plays through an output device; without one (or with a
// closed one) it is silent and every instance keeps its whole state, so the manager and its tests
// see the same behaviour either way. Every operation answers an AudioResult; audioErrorString
// gives its text.
//
//   AudioSystem system(&device);
//   system.initialize(64);
//   AudioBankId bank; system.loadBankFile("$GAME_DATA/Audio", "Interactables.bank", bank);
//   AudioEventId id; system.lookupId("horn/horn", id);
//   AudioInstanceId horn; system.createInstance(id, horn);
//   system.start(horn); system.update();
//
// One thread at a time (the audio task); the device may be shared with other users.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "VorlixCommon/Audio/AudioEvent.h"
#include "platform/audio/AudioDevice.h"

enum class AudioResult : std::int32_t {
    Ok = 0,
    NotInitialized,
    InvalidHandle,
    EventNotFound,
    BankNotFound,
    BusNotFound,
    ParameterNotFound,
    AlreadyLoaded,
    InvalidArgument,
};
const char* audioErrorString(AudioResult result);

enum class AudioPlaybackState : std::int32_t { Playing = 0, Sustaining = 1, Stopped = 2, Starting = 3, Stopping = 4 };

struct AudioAttributes3D {
    Vec3f position;
    Vec3f velocity;
    Vec3f forward{0.0f, 1.0f, 0.0f};
    Vec3f up{0.0f, 0.0f, 1.0f};
};

using AudioBankId = std::uint32_t;
using AudioEventId = std::uint32_t;
using AudioInstanceId = std::uint32_t;
using AudioBusId = std::uint32_t;

class AudioSystem {
public:
    // `device` may be null; it must outlive the system.
    explicit AudioSystem(platform::audio::AudioDevice* device);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // Voices: the most instances that sound at once (at least 1). Until it succeeds every other
    // operation answers NotInitialized.
    AudioResult initialize(int voices);
    bool isInitialized() const { return m_bInitialized; }
    int voices() const { return m_voices; }
    // Once per audio frame, dt seconds after the last: advances the playing instances' timelines,
    // applies placement, volumes and parameters to their voices, stops one-shots whose sound ran
    // out (by their length, or when the device's voice ended) and frees released instances once
    // they stopped.
    AudioResult update(float dt = 0.0f);
    AudioResult setListenerAttributes(const AudioAttributes3D& attributes);
    AudioAttributes3D getListenerAttributes() const { return m_listener; }
    // Doppler, distance and roll-off scales, kept for the device's 3-D model.
    AudioResult set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);

    // A bank is a file of the folder's "Banks" (a plain file name); its events become known by
    // their paths. A file already loaded answers AlreadyLoaded.
    AudioResult loadBankFile(const std::string& audioFolder, const std::string& fileName, AudioBankId& bank);
    // Forgets the bank's events; their instances stop.
    AudioResult unloadBank(AudioBankId bank);
    std::vector<AudioEventDescription> bankEvents(AudioBankId bank) const;
    // Makes an event known without a bank (tests, generated sounds).
    AudioEventId describe(const AudioEventDescription& description);

    AudioResult lookupId(const std::string& path, AudioEventId& id) const;
    AudioResult getLength(AudioEventId id, int& milliseconds) const;
    AudioResult hasCue(AudioEventId id, bool& cue) const;
    AudioResult createInstance(AudioEventId id, AudioInstanceId& instance);

    AudioResult start(AudioInstanceId instance);
    AudioResult stop(AudioInstanceId instance, bool immediate);
    // The instance is freed once it has stopped.
    AudioResult release(AudioInstanceId instance);
    bool isValid(AudioInstanceId instance) const;
    AudioResult triggerCue(AudioInstanceId instance);
    AudioResult setVolume(AudioInstanceId instance, float volume);
    AudioResult setParameterValue(AudioInstanceId instance, const std::string& name, float value);
    // ParameterNotFound when the event has no parameter of that name.
    AudioResult hasParameter(AudioInstanceId instance, const std::string& name) const;
    AudioResult set3DAttributes(AudioInstanceId instance, const AudioAttributes3D& attributes);
    AudioResult getPlaybackState(AudioInstanceId instance, AudioPlaybackState& state) const;
    AudioResult getDescription(AudioInstanceId instance, AudioEventId& id) const;
    AudioResult setTimelinePosition(AudioInstanceId instance, int milliseconds);

    // A gain group by path; every event names the group it plays through ("bus:/" the master).
    AudioResult getBus(const std::string& path, AudioBusId& bus);
    AudioResult setBusVolume(AudioBusId bus, float volume);

    // What an instance holds, for tests and diagnostics; false for an unknown instance.
    struct InstanceState {
        std::string path;
        AudioPlaybackState state = AudioPlaybackState::Stopped;
        bool released = false;
        bool cueTriggered = false;
        float volume = 1.0f;
        int timelineMilliseconds = 0;
        AudioAttributes3D attributes;
        std::map<std::string, float> parameters;
        // Instance volume x bus volume x the parameters' volume effects.
        float effectiveVolume = 1.0f;
        std::uint32_t voice = 0;
    };
    bool inspect(AudioInstanceId instance, InstanceState& state) const;
    std::size_t instanceCount() const { return m_instances.size(); }

private:
    struct Description {
        AudioEventDescription data;
        AudioBankId bank = 0;
    };
    struct Instance {
        AudioEventId event = 0;
        AudioPlaybackState state = AudioPlaybackState::Stopped;
        bool released = false;
        bool cueTriggered = false;
        float volume = 1.0f;
        int timelineMs = 0;
        AudioAttributes3D attributes;
        std::map<std::string, float> parameters;
        std::uint32_t voice = 0;
    };
    bool deviceOpen() const;
    const Description* descriptionOf(const Instance& instance) const;
    float busVolume(const std::string& path) const;
    float effectiveVolume(const Instance& instance) const;
    float effectivePitch(const Instance& instance) const;
    void stopVoice(Instance& instance);
    void applyVoice(const Instance& instance) const;
    Instance* find(AudioInstanceId id);
    const Instance* find(AudioInstanceId id) const;

    platform::audio::AudioDevice* m_device;
    bool m_bInitialized = false;
    int m_voices = 0;
    float m_dopplerScale = 1.0f;
    float m_distanceFactor = 1.0f;
    float m_rolloffScale = 1.0f;
    AudioAttributes3D m_listener;
    AudioBankId m_nextBank = 1;
    std::map<AudioBankId, std::string> m_banks;
    std::map<AudioEventId, Description> m_descriptions;
    std::map<std::string, AudioEventId> m_paths;
    AudioEventId m_nextEvent = 1;
    std::map<AudioInstanceId, Instance> m_instances;
    AudioInstanceId m_nextInstance = 1;
    std::map<std::string, AudioBusId> m_busIds;
    std::map<AudioBusId, float> m_busVolumes;
    std::map<AudioBusId, std::string> m_busPaths;
};
