/*
 * Keeps event descriptions, instances and buses in maps keyed by id and drives the device's voices
 * from them. A sound goes from a loaded or described event, through a path lookup, to an instance
 * that start may give a voice; update then advances it, ends it and frees it. The maps hold the
 * state and a voice is an optional extra (0 means none), so instances still move on with a null or
 * closed device. Setters store their value first and then send the instance's whole settings to
 * its voice. Calls that change an instance go through find, which hides released ones.
 */
#include "VorlixCommon/Audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "VorlixCommon/Audio/AudioDatabase.h"
#include "VorlixCommon/Framework/DirectoryManager.h"

namespace {

platform::audio::Vec3 toDeviceVector(const Vec3f& v)
{
    return {v.x, v.y, v.z};
}

// NaN and infinities become 0, since std::clamp would let a NaN through into the volume or pitch.
float clampedUnit(float value)
{
    return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

// Linear blend from low at 0 to high at 1; values outside that range are held at its ends. With
// low 0.5 and high 1.5, a value of 0.25 gives 0.75 and a value of 3 gives 1.5.
float parameterFactor(const AudioParameterEffect& effect, float value)
{
    return effect.low + (effect.high - effect.low) * clampedUnit(value);
}

}  // namespace

const char* audioErrorString(AudioResult result)
{
    switch (result) {
    case AudioResult::Ok: return "No errors.";
    case AudioResult::NotInitialized: return "The audio system has not been initialized.";
    case AudioResult::InvalidHandle: return "An invalid object handle was used.";
    case AudioResult::EventNotFound: return "The requested event could not be found.";
    case AudioResult::BankNotFound: return "The requested bank could not be found or read.";
    case AudioResult::BusNotFound: return "The requested bus could not be found.";
    case AudioResult::ParameterNotFound: return "The requested parameter could not be found.";
    case AudioResult::AlreadyLoaded: return "The bank is already loaded.";
    case AudioResult::InvalidArgument: return "An invalid parameter was passed to this function.";
    }
    // Reached by a number cast to AudioResult that matches no enumerator.
    return "Unknown error.";
}

AudioSystem::AudioSystem(platform::audio::AudioDevice* device) : m_device(device) {}

// The device outlives the system and may have other users, so voices still sounding have to be
// ended here.
AudioSystem::~AudioSystem()
{
    for (auto& [id, instance] : m_instances) stopVoice(instance);
}

bool AudioSystem::deviceOpen() const
{
    return m_device != nullptr && m_device->isOpen();
}

AudioResult AudioSystem::initialize(int voices)
{
    if (voices < 1) return AudioResult::InvalidArgument;
    m_voices = voices;
    m_bInitialized = true;
    // getBus refuses to work before m_bInitialized is set, so the master bus is made last. On a
    // repeated call it is found again and keeps its volume.
    AudioBusId master = 0;
    getBus("bus:/", master);
    return AudioResult::Ok;
}

// All three values are checked before the first is stored, so a refused call leaves the old
// settings whole.
AudioResult AudioSystem::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    if (!std::isfinite(dopplerScale) || !std::isfinite(distanceFactor) || !std::isfinite(rolloffScale) || distanceFactor <= 0.0f)
        return AudioResult::InvalidArgument;
    m_dopplerScale = dopplerScale;
    m_distanceFactor = distanceFactor;
    m_rolloffScale = rolloffScale;
    return AudioResult::Ok;
}

// The attributes are kept even without a device, so getListenerAttributes answers the same either
// way.
AudioResult AudioSystem::setListenerAttributes(const AudioAttributes3D& attributes)
{
    if (!m_bInitialized) return AudioResult::NotInitialized;
    m_listener = attributes;
    if (m_device) {
        platform::audio::ListenerAttributes listener;
        listener.position = toDeviceVector(attributes.position);
        listener.velocity = toDeviceVector(attributes.velocity);
        listener.forward = toDeviceVector(attributes.forward);
        listener.up = toDeviceVector(attributes.up);
        m_device->setListener(listener);
    }
    return AudioResult::Ok;
}

// The file name is compared as text with those of the loaded banks. On AlreadyLoaded `bank` still
// receives the id of the earlier load, so the caller can go on to use it.
AudioResult AudioSystem::loadBankFile(const std::string& audioFolder, const std::string& fileName, AudioBankId& bank)
{
    if (!m_bInitialized) return AudioResult::NotInitialized;
    for (const auto& [id, name] : m_banks) {
        if (name == fileName) {
            bank = id;
            return AudioResult::AlreadyLoaded;
        }
    }
    std::vector<AudioEventDescription> events;
    if (!AudioDatabase::readBankFile(deviceOpen() ? m_device : nullptr, audioFolder, fileName, events))
        return AudioResult::BankNotFound;
    // The id is taken only after the file was read: a failed load records no bank and leaves
    // `bank` untouched.
    bank = m_nextBank++;
    m_banks[bank] = fileName;
    for (const AudioEventDescription& event : events) {
        const AudioEventId id = describe(event);
        // describe resets the owner to 0, so the bank has to be written after it. An event name
        // found in two banks belongs to the one loaded last.
        m_descriptions[id].bank = bank;
    }
    return AudioResult::Ok;
}

// Bank ids start at 1, so events made known by describe alone, with owner 0, are not touched by an
// unload.
AudioResult AudioSystem::unloadBank(AudioBankId bank)
{
    if (!m_bInitialized) return AudioResult::NotInitialized;
    if (m_banks.erase(bank) == 0) return AudioResult::InvalidHandle;
    for (auto it = m_descriptions.begin(); it != m_descriptions.end();) {
        if (it->second.bank != bank) {
            ++it;
            continue;
        }
        // The instances are stopped but not erased; update frees those that were released. One
        // still held by a caller stays in the map, and start on it answers EventNotFound.
        for (auto& [id, instance] : m_instances) {
            if (instance.event == it->first) {
                stopVoice(instance);
                instance.state = AudioPlaybackState::Stopped;
            }
        }
        // The name is read from the description, so the path entry must go before the description
        // is erased.
        m_paths.erase(it->second.data.name);
        it = m_descriptions.erase(it);
    }
    return AudioResult::Ok;
}

std::vector<AudioEventDescription> AudioSystem::bankEvents(AudioBankId bank) const
{
    std::vector<AudioEventDescription> events;
    for (const auto& [id, description] : m_descriptions) {
        if (description.bank == bank) events.push_back(description.data);
    }
    return events;
}

// A known name keeps its id, so existing instances take up the new data at once. A new name gets
// the next number; numbers are not reused after an unload, so an old instance can't become
// attached to another event.
AudioEventId AudioSystem::describe(const AudioEventDescription& description)
{
    auto known = m_paths.find(description.name);
    const AudioEventId id = known != m_paths.end() ? known->second : m_nextEvent++;
    m_paths[description.name] = id;
    m_descriptions[id] = Description{description, 0};
    return id;
}

// On failure `id` is left as it was, so the result must be checked before using it.
AudioResult AudioSystem::lookupId(const std::string& path, AudioEventId& id) const
{
    if (!m_bInitialized) return AudioResult::NotInitialized;
    auto it = m_paths.find(path);
    if (it == m_paths.end()) return AudioResult::EventNotFound;
    id = it->second;
    return AudioResult::Ok;
}

AudioResult AudioSystem::getLength(AudioEventId id, int& milliseconds) const
{
    auto it = m_descriptions.find(id);
    if (it == m_descriptions.end()) return AudioResult::InvalidHandle;
    // Rounded to the nearest millisecond, as in update: 0.25 s gives 250.
    milliseconds = static_cast<int>(std::lround(it->second.data.length * 1000.0f));
    return AudioResult::Ok;
}

AudioResult AudioSystem::hasCue(AudioEventId id, bool& cue) const
{
    auto it = m_descriptions.find(id);
    if (it == m_descriptions.end()) return AudioResult::InvalidHandle;
    cue = it->second.data.hasCue;
    return AudioResult::Ok;
}

AudioResult AudioSystem::createInstance(AudioEventId id, AudioInstanceId& instance)
{
    if (!m_bInitialized) return AudioResult::NotInitialized;
    if (m_descriptions.count(id) == 0) return AudioResult::InvalidHandle;
    instance = m_nextInstance++;
    // The index operator creates the entry with its defaults: stopped, volume 1, no voice. Nothing
    // sounds until start.
    m_instances[instance].event = id;
    return AudioResult::Ok;
}

// Released instances count as unknown here, although they stay in the map until update frees them.
// The pointer is good until that entry is erased.
AudioSystem::Instance* AudioSystem::find(AudioInstanceId id)
{
    auto it = m_instances.find(id);
    return it == m_instances.end() || it->second.released ? nullptr : &it->second;
}

const AudioSystem::Instance* AudioSystem::find(AudioInstanceId id) const
{
    return const_cast<AudioSystem*>(this)->find(id);
}

// Null once the event's bank was unloaded, so callers must handle an instance without a
// description.
const AudioSystem::Description* AudioSystem::descriptionOf(const Instance& instance) const
{
    auto it = m_descriptions.find(instance.event);
    return it == m_descriptions.end() ? nullptr : &it->second;
}

// A bus that getBus has not made yet counts as full gain, so an event may name a bus nobody asked
// for.
float AudioSystem::busVolume(const std::string& path) const
{
    auto id = m_busIds.find(path);
    if (id == m_busIds.end()) return 1.0f;
    auto volume = m_busVolumes.find(id->second);
    return volume == m_busVolumes.end() ? 1.0f : volume->second;
}

// Multiplies the instance's volume, its bus volume and one factor for each volume effect. Volume
// 0.8, bus 0.5 and a parameter at 0.25 with low 0 and high 1 give 0.1. Without a description only
// the instance's own volume is left.
float AudioSystem::effectiveVolume(const Instance& instance) const
{
    const Description* description = descriptionOf(instance);
    float volume = instance.volume;
    if (!description) return volume;
    volume *= busVolume(description->data.bus);
    for (const AudioParameterEffect& effect : description->data.parameterEffects) {
        if (effect.target != AudioParameterEffect::Target::Volume) continue;
        auto value = instance.parameters.find(effect.parameter);
        // A parameter that was not set counts as 0, which gives the effect's low end.
        volume *= parameterFactor(effect, value == instance.parameters.end() ? 0.0f : value->second);
    }
    return volume;
}

// Starts at 1 and multiplies the factors of the pitch effects; bus and instance volume play no
// part.
float AudioSystem::effectivePitch(const Instance& instance) const
{
    const Description* description = descriptionOf(instance);
    float pitch = 1.0f;
    if (!description) return pitch;
    for (const AudioParameterEffect& effect : description->data.parameterEffects) {
        if (effect.target != AudioParameterEffect::Target::Pitch) continue;
        auto value = instance.parameters.find(effect.parameter);
        pitch *= parameterFactor(effect, value == instance.parameters.end() ? 0.0f : value->second);
    }
    return pitch;
}

void AudioSystem::stopVoice(Instance& instance)
{
    if (instance.voice != 0 && m_device) m_device->stop(instance.voice);
    // Cleared even without a device, because start counts instances with a nonzero voice against
    // the budget.
    instance.voice = 0;
}

// Sends the whole set of settings each time, so a change to one value can't leave the others
// stale. Does nothing for an instance without a voice.
void AudioSystem::applyVoice(const Instance& instance) const
{
    if (instance.voice == 0 || !m_device) return;
    platform::audio::VoiceSettings settings;
    settings.position = toDeviceVector(instance.attributes.position);
    settings.velocity = toDeviceVector(instance.attributes.velocity);
    settings.volume = effectiveVolume(instance);
    settings.pitch = effectivePitch(instance);
    m_device->update(instance.voice, settings);
}

// Starting a playing instance again ends its old voice first. The instance counts as playing even
// if it gets no voice, and a later update doesn't give it one; only another start asks the device
// again.
AudioResult AudioSystem::start(AudioInstanceId id)
{
    Instance* instance = find(id);
    if (!instance) return AudioResult::InvalidHandle;
    const Description* description = descriptionOf(*instance);
    if (!description) return AudioResult::EventNotFound;
    // Must come before the count below, or a restarted instance would take up a place in the
    // budget against itself.
    stopVoice(*instance);
    instance->state = AudioPlaybackState::Playing;
    instance->cueTriggered = false;
    if (!deviceOpen()) return AudioResult::Ok;
    // Past the voice budget an instance plays on without sound, like a virtual voice.
    const auto sounding = std::count_if(m_instances.begin(), m_instances.end(), [](const auto& entry) { return entry.second.voice != 0; });
    if (sounding >= m_voices) return AudioResult::Ok;
    platform::audio::PlayRequest request;
    // An event without a sound name of its own plays the sound named like the event.
    request.sound = description->data.sound.empty() ? description->data.name : description->data.sound;
    request.position = toDeviceVector(instance->attributes.position);
    request.volume = effectiveVolume(*instance);
    request.pitch = effectivePitch(*instance);
    request.looping = description->data.looping;
    instance->voice = m_device->play(request);
    // A timeline position set before the start is carried over to the new voice; at 1500 the voice
    // begins 1.5 s in.
    if (instance->voice != 0 && instance->timelineMs > 0) m_device->setOffset(instance->voice, instance->timelineMs / 1000.0f);
    return AudioResult::Ok;
}

AudioResult AudioSystem::stop(AudioInstanceId id, bool)
{
    Instance* instance = find(id);
    if (!instance) return AudioResult::InvalidHandle;
    // Plain sounds have no release section to fade through: both modes end the sound now.
    stopVoice(*instance);
    instance->state = AudioPlaybackState::Stopped;
    return AudioResult::Ok;
}

// Only marks the instance; a playing one sounds on until it ends. Later calls through find answer
// InvalidHandle, a second release included, so a looping instance has to be stopped or cued
// beforehand.
AudioResult AudioSystem::release(AudioInstanceId id)
{
    Instance* instance = find(id);
    if (!instance) return AudioResult::InvalidHandle;
    instance->released = true;
    return AudioResult::Ok;
}

// Unlike find, still true for a released instance until update has freed it.
bool AudioSystem::isValid(AudioInstanceId id) const
{
    return m_instances.count(id) != 0;
}

// An event without a cue answers Ok and nothing changes. For a one-shot only the flag is set, and
// it plays to its end.
AudioResult AudioSystem::triggerCue(AudioInstanceId id)
{
    Instance* instance = find(id);
    if (!instance) return AudioResult::InvalidHandle;
    const Description* description = descriptionOf(*instance);
    if (!description || !description->data.hasCue) return AudioResult::Ok;
    instance->cueTriggered = true;
    // Past its cue a looping sound plays out: it ends at the next update.
    if (instance->state == AudioPlaybackState::Playing && description->data.looping) instance->state = AudioPlaybackState::Stopping;
    return AudioResult::Ok;
}

AudioResult AudioSystem::setVolume(AudioInstanceId id, float volume)
{
    Instance* instance = find(id);
    if (!instance) return AudioResult::InvalidHandle;
    // Negative and non-finite volumes become 0; there is no upper bound, so values above 1
    // amplify.
    instance->volume = std::isfinite(volume) ? std::max(volume, 0.0f) : 0.0f;
    applyVoice(*instance);
    return AudioResult::Ok;
}

// Any name is stored, even one the event has no effect for; it then changes nothing audible. A
// non-finite value is refused and the old one stays.
AudioResult AudioSystem::setParameterValue(AudioInstanceId id, const std::string& name, float value)
{
    Instance* instance = find(id);
    if (!instance) return AudioResult::InvalidHandle;
    if (!std::isfinite(value)) return AudioResult::InvalidArgument;
    instance->parameters[name] = value;
    applyVoice(*instance);
    return AudioResult::Ok;
}

// Looks at the event's effects, not at the values set on the instance, so a parameter is known
// before it was first set.
AudioResult AudioSystem::hasParameter(AudioInstanceId id, const std::string& name) const
{
    const Instance* instance = find(id);
    if (!instance) return AudioResult::InvalidHandle;
    const Description* description = descriptionOf(*instance);
    if (!description) return AudioResult::EventNotFound;
    const auto& effects = description->data.parameterEffects;
    const bool known = std::any_of(effects.begin(), effects.end(), [&](const AudioParameterEffect& e) { return e.parameter == name; });
    return known ? AudioResult::Ok : AudioResult::ParameterNotFound;
}

AudioResult AudioSystem::set3DAttributes(AudioInstanceId id, const AudioAttributes3D& attributes)
{
    Instance* instance = find(id);
    if (!instance) return AudioResult::InvalidHandle;
    instance->attributes = attributes;
    applyVoice(*instance);
    return AudioResult::Ok;
}

AudioResult AudioSystem::getPlaybackState(AudioInstanceId id, AudioPlaybackState& state) const
{
    const Instance* instance = find(id);
    if (!instance) return AudioResult::InvalidHandle;
    state = instance->state;
    return AudioResult::Ok;
}

AudioResult AudioSystem::getDescription(AudioInstanceId id, AudioEventId& event) const
{
    const Instance* instance = find(id);
    if (!instance) return AudioResult::InvalidHandle;
    event = instance->event;
    return AudioResult::Ok;
}

// Works on stopped instances too: the position is kept for the next start. A one-shot placed at or
// past its length ends at the next update while playing.
AudioResult AudioSystem::setTimelinePosition(AudioInstanceId id, int milliseconds)
{
    Instance* instance = find(id);
    if (!instance) return AudioResult::InvalidHandle;
    if (milliseconds < 0) return AudioResult::InvalidArgument;
    instance->timelineMs = milliseconds;
    if (instance->voice != 0 && m_device) m_device->setOffset(instance->voice, milliseconds / 1000.0f);
    return AudioResult::Ok;
}

// Makes the bus on first request, at full gain, and gives the same id from then on. Paths must
// begin with "bus:/".
AudioResult AudioSystem::getBus(const std::string& path, AudioBusId& bus)
{
    if (!m_bInitialized) return AudioResult::NotInitialized;
    if (path.rfind("bus:/", 0) != 0) return AudioResult::BusNotFound;
    auto it = m_busIds.find(path);
    if (it == m_busIds.end()) {
        // Buses are not removed, so size plus one is a fresh number; the master, made first by
        // initialize, gets 1.
        const AudioBusId id = static_cast<AudioBusId>(m_busIds.size() + 1);
        it = m_busIds.emplace(path, id).first;
        m_busVolumes[id] = 1.0f;
        m_busPaths[id] = path;
    }
    bus = it->second;
    return AudioResult::Ok;
}

AudioResult AudioSystem::setBusVolume(AudioBusId bus, float volume)
{
    auto it = m_busVolumes.find(bus);
    if (it == m_busVolumes.end()) return AudioResult::InvalidHandle;
    const float value = std::isfinite(volume) ? std::max(volume, 0.0f) : 0.0f;
    // An unchanged volume skips the walk over all instances below.
    if (it->second == value) return AudioResult::Ok;
    it->second = value;
    for (const auto& [id, instance] : m_instances) applyVoice(instance);
    return AudioResult::Ok;
}

// Moves each instance on by one frame, then frees it if it is both released and stopped. With 16
// ms steps a one-shot of 50 ms that began at 0 stands at 16, 32, 48 and 64, and ends in the fourth
// update, with or without a voice.
AudioResult AudioSystem::update(float dt)
{
    if (!m_bInitialized) return AudioResult::NotInitialized;
    // A zero, negative or non-finite dt moves no timeline, but voices are still checked and
    // refreshed.
    const int stepMs = std::isfinite(dt) && dt > 0.0f ? static_cast<int>(std::lround(dt * 1000.0f)) : 0;
    for (auto it = m_instances.begin(); it != m_instances.end();) {
        Instance& instance = it->second;
        const Description* description = descriptionOf(instance);
        if (instance.state == AudioPlaybackState::Stopping) {
            stopVoice(instance);
            instance.state = AudioPlaybackState::Stopped;
        } else if (instance.state == AudioPlaybackState::Playing) {
            instance.timelineMs += stepMs;
            const bool oneShot = description && !description->data.looping;
            const int lengthMs = description ? static_cast<int>(std::lround(description->data.length * 1000.0f)) : 0;
            // A length of 0 can't end a one-shot by time; then the end of its voice does.
            const bool ranOut = oneShot && lengthMs > 0 && instance.timelineMs >= lengthMs;
            // Voice 0 is left out, or an instance playing without sound would look as if it had
            // ended.
            const bool voiceEnded = instance.voice != 0 && m_device && !m_device->isPlaying(instance.voice);
            if (!description || ranOut || (oneShot && voiceEnded)) {
                stopVoice(instance);
                instance.state = AudioPlaybackState::Stopped;
            } else {
                // Keeps a loop's position inside its length: 1990 plus 20 in a 2000 ms loop
                // becomes 10.
                if (description && description->data.looping && lengthMs > 0) instance.timelineMs %= lengthMs;
                applyVoice(instance);
            }
        }
        // Checked after the state change above, so a released instance that ends in this pass is
        // freed in the same pass. erase gives the next iterator, so the loop must not advance it
        // again.
        if (instance.released && instance.state == AudioPlaybackState::Stopped) {
            it = m_instances.erase(it);
        } else {
            ++it;
        }
    }
    return AudioResult::Ok;
}

// Reads the map directly instead of using find, so released instances can be seen until they are
// freed. The path is empty once the event was forgotten.
bool AudioSystem::inspect(AudioInstanceId id, InstanceState& state) const
{
    auto it = m_instances.find(id);
    if (it == m_instances.end()) return false;
    const Instance& instance = it->second;
    const Description* description = descriptionOf(instance);
    state.path = description ? description->data.name : std::string();
    state.state = instance.state;
    state.released = instance.released;
    state.cueTriggered = instance.cueTriggered;
    state.volume = instance.volume;
    state.timelineMilliseconds = instance.timelineMs;
    state.attributes = instance.attributes;
    state.parameters = instance.parameters;
    state.effectiveVolume = effectiveVolume(instance);
    state.voice = instance.voice;
    return true;
}
