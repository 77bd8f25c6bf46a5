/*
 * Holds the state of one sound event and mirrors it to a single device voice, whose id is m_voice,
 * 0 meaning none. start builds a voice from the stored placement, volume and parameters; later
 * changes are stored first and then sent by applyToVoice, so they also count for the next start.
 * stop, requestStop and release all go through halt, and release additionally bars any new start.
 */
#include "VorlixCommon/Audio/AudioEvent.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/audio/AudioDevice.h"

namespace {
// Longest smoothing window kept; larger requests are held to it.
constexpr std::size_t kMaxSmoothing = 64;

platform::audio::Vec3 toDevice(const Vec3f& v)
{
    return {v.x, v.y, v.z};
}
}  // namespace

AudioEvent::AudioEvent(AudioEventDescription description, platform::audio::AudioDevice* device,
                       std::function<std::uint64_t()> clockMilliseconds)
    : m_description(std::move(description)), m_device(device), m_clock(std::move(clockMilliseconds))
{
}

// Without this a looping voice would play on with nobody holding its id. After a release m_voice
// is 0, so the device is not touched.
AudioEvent::~AudioEvent()
{
    if (m_device && m_voice) m_device->stop(m_voice);
}

void AudioEvent::start()
{
    if (m_bReleased) return;
    if (m_device) {
        // The old voice must end before its id is overwritten, or nothing could stop it any more.
        if (m_voice) m_device->stop(m_voice);
        platform::audio::PlayRequest request;
        request.sound = soundName();
        request.position = toDevice(m_position);
        request.volume = voiceVolume();
        request.pitch = voicePitch();
        request.looping = m_description.looping;
        m_voice = m_device->play(request);
        // A syncTimeline made before the start had no voice to move, so its position is applied
        // now.
        if (m_voice && m_timeline > 0.0f) m_device->setOffset(m_voice, m_timeline);
    }
    // Set even when the device gave no voice, so the owner sees the same state with or without
    // sound.
    m_bPlaying = true;
}

void AudioEvent::stop(bool)
{
    halt();
}

void AudioEvent::requestStop(bool)
{
    halt();
}

void AudioEvent::halt()
{
    if (m_device && m_voice) m_device->stop(m_voice);
    m_voice = 0;
    m_bPlaying = false;
}

bool AudioEvent::isPlaying() const
{
    if (!m_bPlaying) return false;
    // A one-shot that ran out on a real device is over; a voice the device could not start (0)
    // keeps the state its owner set.
    return !m_device || m_voice == 0 || m_device->isPlaying(m_voice);
}

void AudioEvent::release(bool)
{
    halt();
    m_bReleased = true;
}

// A released event returns before it reads the clock, which may belong to an owner that is gone.
// With a length of 2.5 s and a clock of 6200 ms, 6200 % 2500 gives 1200, so the timeline stands at
// 1.2 s.
void AudioEvent::syncTimeline()
{
    if (m_bReleased || m_description.length <= 0.0f || !m_clock) return;
    const auto lengthMs = static_cast<std::uint64_t>(std::llround(m_description.length * 1000.0f));
    // A length under half a millisecond rounds to 0, which would divide by zero below.
    if (lengthMs == 0) return;
    m_timeline = static_cast<float>(m_clock() % lengthMs) / 1000.0f;
    if (m_device && m_voice) m_device->setOffset(m_voice, m_timeline);
}

void AudioEvent::setVolume(float volume)
{
    m_volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    applyToVoice();
}

// The first call for a name fixes its window; later calls are ignored and keep the history. A
// count of zero or less becomes 1, so the window is never empty when setParameter pops from it and
// divides by its size.
void AudioEvent::setParameterSmoothing(const std::string& name, std::int32_t count)
{
    Parameter& parameter = m_parameters[name];
    if (parameter.smoothed) return;
    parameter.smoothed = true;
    parameter.window.assign(std::clamp<std::size_t>(count > 0 ? static_cast<std::size_t>(count) : 1, 1, kMaxSmoothing), 0.0f);
}

// With a window of 4, setting 1 twice is heard as 0.25 and then 0.5. The value is stored as given
// and held to 0..1 only where an effect uses it. The voice is updated only if an effect names the
// parameter.
void AudioEvent::setParameter(const std::string& name, float value)
{
    Parameter& parameter = m_parameters[name];
    if (parameter.smoothed) {
        parameter.window.pop_front();
        parameter.window.push_back(value);
        value = std::accumulate(parameter.window.begin(), parameter.window.end(), 0.0f) /
                static_cast<float>(parameter.window.size());
    }
    parameter.heard = value;
    const auto& effects = m_description.parameterEffects;
    if (std::any_of(effects.begin(), effects.end(), [&](const AudioParameterEffect& e) { return e.parameter == name; }))
        applyToVoice();
}

float AudioEvent::getParameter(const std::string& name) const
{
    auto it = m_parameters.find(name);
    return it == m_parameters.end() ? 0.0f : it->second.heard;
}

void AudioEvent::set3DAttributes(const Vec3f& position, const Vec3f& velocity, const Vec3f&, const Vec3f&)
{
    m_position = position;
    m_velocity = velocity;
    applyToVoice();
}

void AudioEvent::applyToVoice() const
{
    if (!m_device || !m_voice) return;
    platform::audio::VoiceSettings settings;
    settings.position = toDevice(m_position);
    settings.velocity = toDevice(m_velocity);
    settings.volume = voiceVolume();
    settings.pitch = voicePitch();
    m_device->update(m_voice, settings);
}

namespace {
float effectFactor(const AudioParameterEffect& effect, float value)
{
    // NaN would pass through clamp unchanged, so values that are not finite count as 0.
    const float t = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    return effect.low + (effect.high - effect.low) * t;
}
}  // namespace

// Effects multiply. A parameter never set reads as 0, so its effect applies `low` from the start
// rather than leaving the pitch alone; voiceVolume works the same way.
float AudioEvent::voicePitch() const
{
    float pitch = 1.0f;
    for (const AudioParameterEffect& effect : m_description.parameterEffects) {
        if (effect.target == AudioParameterEffect::Target::Pitch) pitch *= effectFactor(effect, getParameter(effect.parameter));
    }
    return pitch;
}

float AudioEvent::voiceVolume() const
{
    float volume = m_volume;
    for (const AudioParameterEffect& effect : m_description.parameterEffects) {
        if (effect.target == AudioParameterEffect::Target::Volume) volume *= effectFactor(effect, getParameter(effect.parameter));
    }
    return volume;
}

const std::string& AudioEvent::soundName() const
{
    return m_description.sound.empty() ? m_description.name : m_description.sound;
}
