/*
 * Keeps a journal of the calls made on audio events while they run as usual on a device of the
 * recorder's own. makeEvent supplies instances whose overrides record a call and then pass it on
 * to AudioEvent; one-shots are recorded where the controller hook plays them. m_journalMutex
 * guards the journal, the refused names and the list of instances, and the queries return copies
 * made under it.
 */
#include "VorlixCommon/Audio/AudioEventRecorder.h"

#include "VorlixCommon/Constants/Hooks.h"

namespace {

// Each override records before the base class acts, so the journal shows what was asked even if
// the event was released and ignores it. The flags of stop, requestStop and release are stored as
// 1 or 0 in the value. Queries such as isPlaying leave no entry.
class RecordingAudioEvent final : public AudioEvent {
public:
    RecordingAudioEvent(const AudioEventDescription& description, platform::audio::AudioDevice* device,
                        std::function<std::uint64_t()> clock, AudioEventRecorder* recorder)
        : AudioEvent(description, device, std::move(clock)), m_recorder(recorder)
    {
    }

    void start() override
    {
        note("start");
        AudioEvent::start();
    }
    void stop(bool allowFadeOut) override
    {
        note("stop", "", allowFadeOut);
        AudioEvent::stop(allowFadeOut);
    }
    void requestStop(bool immediate) override
    {
        note("requestStop", "", immediate);
        AudioEvent::requestStop(immediate);
    }
    void release(bool allowFadeOut) override
    {
        note("release", "", allowFadeOut);
        AudioEvent::release(allowFadeOut);
    }
    void syncTimeline() override
    {
        note("syncTimeline");
        AudioEvent::syncTimeline();
    }
    void setVolume(float volume) override
    {
        note("setVolume", "", volume);
        AudioEvent::setVolume(volume);
    }
    void setParameterSmoothing(const std::string& name, std::int32_t count) override
    {
        note("setParameterSmoothing", name, static_cast<float>(count));
        AudioEvent::setParameterSmoothing(name, count);
    }
    void setParameter(const std::string& name, float value) override
    {
        note("setParameter", name, value);
        AudioEvent::setParameter(name, value);
    }
    void set3DAttributes(const Vec3f& position, const Vec3f& velocity, const Vec3f& forward, const Vec3f& up) override
    {
        // note would store getPosition(), which still holds the old place at this moment, so the
        // new position is recorded directly. Velocity and directions are not kept.
        m_recorder->record({getName(), "set3DAttributes", "", 0.0f, position});
        AudioEvent::set3DAttributes(position, velocity, forward, up);
    }

private:
    void note(const char* operation, const std::string& key = "", float value = 0.0f)
    {
        m_recorder->record({getName(), operation, key, value, getPosition()});
    }

    // Not owned; the recorder must exist for as long as its events are called.
    AudioEventRecorder* m_recorder;
};

}  // namespace

// The base class is built before m_silent, so it may only store the address; the device is opened
// afterwards in the body.
AudioEventRecorder::AudioEventRecorder() : AudioEventFactory(&m_silent)
{
    m_silent.open("");
    installHooks();
    // Must follow installHooks, which would overwrite it. The request hook needs no replacement,
    // since the event made by playWithParameters records its own calls.
    controllerPlayAudioHook = [this](const std::string& name, const Vec3f& position, const Vec3f& velocity, bool) {
        record({name, "playOneShot", "", 0.0f, position});
        playOneShot(name, position, velocity);
    };
}

// Affects only later creations; instances already made go on working.
void AudioEventRecorder::refuse(const std::string& eventName)
{
    std::lock_guard lock(m_journalMutex);
    m_refused.insert(eventName);
}

std::shared_ptr<AudioEvent> AudioEventRecorder::makeEvent(const AudioEventDescription& description)
{
    std::lock_guard lock(m_journalMutex);
    // Compares the name that was asked for, not the one behind an alias. create passes the null on
    // to its caller.
    if (m_refused.count(description.name)) return nullptr;
    auto event = std::make_shared<RecordingAudioEvent>(description, device(), [this] { return clockMilliseconds(); },
                                                       this);
    // This strong pointer keeps the event alive after its owner drops it, so it can still be
    // examined and stopAll and releaseAll still reach it.
    m_instances.push_back(event);
    return event;
}

void AudioEventRecorder::record(AudioCall call)
{
    std::lock_guard lock(m_journalMutex);
    m_calls.push_back(std::move(call));
}

std::vector<AudioCall> AudioEventRecorder::calls() const
{
    std::lock_guard lock(m_journalMutex);
    return m_calls;
}

std::vector<AudioCall> AudioEventRecorder::calls(const std::string& event, const std::string& operation) const
{
    std::lock_guard lock(m_journalMutex);
    std::vector<AudioCall> out;
    for (const AudioCall& call : m_calls)
        if (call.event == event && call.operation == operation) out.push_back(call);
    return out;
}

std::size_t AudioEventRecorder::count(const std::string& event, const std::string& operation) const
{
    // Takes no lock itself: calls locks the same mutex, and locking it twice would hang.
    return calls(event, operation).size();
}

std::vector<std::shared_ptr<AudioEvent>> AudioEventRecorder::instances(const std::string& event) const
{
    std::lock_guard lock(m_journalMutex);
    std::vector<std::shared_ptr<AudioEvent>> out;
    for (const auto& instance : m_instances)
        if (instance->getName() == event) out.push_back(instance);
    return out;
}

// Empties only the journal; refused names and collected instances remain.
void AudioEventRecorder::clear()
{
    std::lock_guard lock(m_journalMutex);
    m_calls.clear();
}
