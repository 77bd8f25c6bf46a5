#pragma once
// Makes the game's audio event instances on one device and serves the engine's audio hooks with
// them. Event names the factory was not told about still make instances: looping, of unknown
// length, and silent unless the device has a sound of that name. The sound banks
// (AudioDatabase.h) describe the events and give game code's names for them.
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "VorlixCommon/Audio/AudioEvent.h"

class AudioEventFactory {
public:
    // `device` may be null (no output at all) and must outlive the factory and its events.
    explicit AudioEventFactory(platform::audio::AudioDevice* device);
    // Resets the hooks when this factory installed them.
    virtual ~AudioEventFactory();
    AudioEventFactory(const AudioEventFactory&) = delete;
    AudioEventFactory& operator=(const AudioEventFactory&) = delete;

    void describe(const AudioEventDescription& description);
    // Game code's name for a described event; a later alias of the same name replaces the earlier.
    void setAlias(const std::string& gameEvent, const std::string& audioEvent);
    // What an instance of the name would be: through its alias to a described event, else a
    // described event of that name, else a looping event of unknown length that plays the
    // device's sound of that name. The result keeps the asked name.
    AudioEventDescription descriptionOf(const std::string& eventName) const;
    std::shared_ptr<AudioEventInterface> create(const std::string& eventName);
    // A fire-and-forget 3-D sound.
    void playOneShot(const std::string& eventName, const Vec3f& position, const Vec3f& velocity);
    // A one-shot with parameters: an event set up, started and released to end by itself.
    void playWithParameters(const std::string& eventName, const std::map<std::string, float>& parameters,
                            const Vec3f& position, const Vec3f& velocity);
    // Stops every live event this factory made (a load begins); their owners may start them again.
    void stopAll();
    // Releases every live event for good: afterwards none of them touches the device or the
    // factory, so both may go while parts still hold their events.
    void releaseAll();
    // Points the controller, lift, joint and request audio hooks at this factory.
    void installHooks();
    // Milliseconds since the factory was made: the clock every event's timeline follows.
    std::uint64_t clockMilliseconds() const;

protected:
    virtual std::shared_ptr<AudioEvent> makeEvent(const AudioEventDescription& description);
    platform::audio::AudioDevice* device() const { return m_device; }

private:
    std::vector<std::shared_ptr<AudioEventInterface>> liveEvents() const;

    platform::audio::AudioDevice* m_device;
    std::chrono::steady_clock::time_point m_epoch;
    mutable std::mutex m_mutex;
    std::map<std::string, AudioEventDescription> m_descriptions;
    std::map<std::string, std::string> m_aliases;
    std::vector<std::weak_ptr<AudioEventInterface>> m_made;
    bool m_bHooksInstalled = false;
};
