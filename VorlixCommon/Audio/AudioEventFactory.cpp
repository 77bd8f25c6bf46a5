/*
 * Resolves event names to descriptions, makes instances from them and keeps only weak pointers to
 * these, so their owners decide how long they live. create and playOneShot both look names up
 * through descriptionOf, but a one-shot goes straight to the device without an instance. stopAll
 * and releaseAll act on the strong pointers that liveEvents collects. m_mutex guards the
 * descriptions, aliases and instance list, and is not held while an event or the device is called.
 */
#include "VorlixCommon/Audio/AudioEventFactory.h"

#include "VorlixCommon/Constants/Hooks.h"
#include "platform/audio/AudioDevice.h"

AudioEventFactory::AudioEventFactory(platform::audio::AudioDevice* device)
    : m_device(device), m_epoch(std::chrono::steady_clock::now())
{
}

AudioEventFactory::~AudioEventFactory()
{
    // The hooks hold lambdas with this factory's pointer, which would dangle after it is gone.
    if (m_bHooksInstalled) resetAudioHooks();
}

// Instances already made keep their own copy, so a new description affects only later ones.
void AudioEventFactory::describe(const AudioEventDescription& description)
{
    std::lock_guard lock(m_mutex);
    m_descriptions[description.name] = description;
}

void AudioEventFactory::setAlias(const std::string& gameEvent, const std::string& audioEvent)
{
    std::lock_guard lock(m_mutex);
    m_aliases[gameEvent] = audioEvent;
}

AudioEventDescription AudioEventFactory::descriptionOf(const std::string& eventName) const
{
    std::lock_guard lock(m_mutex);
    auto alias = m_aliases.find(eventName);
    // An alias is followed once only; an alias that names another alias is not resolved further.
    // The reference may point into the map, so it is good only while the lock is held.
    const std::string& described = alias != m_aliases.end() ? alias->second : eventName;
    auto it = m_descriptions.find(described);
    AudioEventDescription description = it != m_descriptions.end() ? it->second : AudioEventDescription{described};
    // The sound must be settled before the name is overwritten. If "Lift" is an alias of
    // "event:/lift", the result is named "Lift" but plays "event:/lift".
    if (description.sound.empty()) description.sound = description.name;
    description.name = eventName;
    return description;
}

std::shared_ptr<AudioEventInterface> AudioEventFactory::create(const std::string& eventName)
{
    if (eventName.empty()) return nullptr;
    std::shared_ptr<AudioEventInterface> event = makeEvent(descriptionOf(eventName));
    // An override of makeEvent may refuse with null. The lock is taken only now because
    // descriptionOf locks the same mutex, which is not recursive.
    if (event) {
        std::lock_guard lock(m_mutex);
        // Dropping dead entries at each creation keeps the list from growing with every event ever
        // made.
        std::erase_if(m_made, [](const std::weak_ptr<AudioEventInterface>& made) { return made.expired(); });
        m_made.push_back(event);
    }
    return event;
}

// The strong pointers keep the events alive for the caller after the lock is released.
std::vector<std::shared_ptr<AudioEventInterface>> AudioEventFactory::liveEvents() const
{
    std::vector<std::shared_ptr<AudioEventInterface>> live;
    std::lock_guard lock(m_mutex);
    for (const auto& made : m_made) {
        if (auto event = made.lock()) live.push_back(std::move(event));
    }
    return live;
}

void AudioEventFactory::stopAll()
{
    for (const auto& event : liveEvents()) {
        if (event->isPlaying()) event->stop(false);
    }
}

void AudioEventFactory::releaseAll()
{
    // Stopped events are released too, since their owners could otherwise start them again.
    for (const auto& event : liveEvents()) event->release(false);
}

std::shared_ptr<AudioEvent> AudioEventFactory::makeEvent(const AudioEventDescription& description)
{
    // The event calls back into this factory for the time, so it must be released before the
    // factory goes.
    return std::make_shared<AudioEvent>(description, m_device, [this] { return clockMilliseconds(); });
}

// No instance is made, so stopAll and releaseAll do not reach this voice. The description's
// looping flag is not carried over.
void AudioEventFactory::playOneShot(const std::string& eventName, const Vec3f& position, const Vec3f& velocity)
{
    if (!m_device || eventName.empty()) return;
    platform::audio::PlayRequest request;
    request.sound = descriptionOf(eventName).sound;
    request.position = {position.x, position.y, position.z};
    const platform::audio::VoiceId voice = m_device->play(request);
    // The velocity can only follow in an update once the voice exists.
    if (voice) m_device->update(voice, {request.position, {velocity.x, velocity.y, velocity.z}, 1.0f, 1.0f});
}

void AudioEventFactory::playWithParameters(const std::string& eventName, const std::map<std::string, float>& parameters,
                                           const Vec3f& position, const Vec3f& velocity)
{
    const auto event = create(eventName);
    if (!event) return;
    // Parameters and placement come before start, which reads them into its play request.
    for (const auto& [name, value] : parameters) event->setParameter(name, value);
    event->set3DAttributes(position, velocity, Vec3f{0.0f, 1.0f, 0.0f}, Vec3f{0.0f, 0.0f, 1.0f});
    event->start();
    event->release(true);
}

void AudioEventFactory::installHooks()
{
    // The lambda's name hides the member function, hence the explicit this-> in its body.
    const auto create = [this](const std::string& name) { return this->create(name); };
    controllerCreateAudioEventHook = create;
    liftCreateAudioEventHook = create;
    springJointCreateAudioEventHook = create;
    pistonJointCreateAudioEventHook = create;
    controllerPlayAudioHook = [this](const std::string& name, const Vec3f& position, const Vec3f& velocity, bool) {
        playOneShot(name, position, velocity);
    };
    // The host plays what its requests sound like; a broadcast one is meant for every player,
    // the host's own among them.
    clientCommunicationPlayAudioHook = [this](const std::string& name, const AudioParameters& parameters,
                                              const Vec3f& position, const Vec3f& velocity, bool) {
        playWithParameters(name, parameters, position, velocity);
    };
    m_bHooksInstalled = true;
}

// A steady clock does not jump when the system time is changed, so neither do the timelines.
std::uint64_t AudioEventFactory::clockMilliseconds() const
{
    const auto elapsed = std::chrono::steady_clock::now() - m_epoch;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}
