/*
 * Stands in for a sound output by keeping books: play hands out voice ids and logs requests,
 * update and stop change the records of voices still playing, and the getters return copies of
 * those records. One mutex guards all of this state, so calls may come from several threads.
 * Closing only clears the open flag, which play and loadSound check; the recorded history stays.
 */
#include "platform/audio/AudioDevice.h"

#include "platform/audio/SoundFile.h"

namespace platform::audio {

bool SilentAudioDevice::open(const std::string& deviceName)
{
    std::lock_guard lock(m_mutex);
    m_bOpen = true;
    m_deviceName = deviceName;
    return true;
}

void SilentAudioDevice::close()
{
    std::lock_guard lock(m_mutex);
    m_bOpen = false;
}

bool SilentAudioDevice::isOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_bOpen;
}

void SilentAudioDevice::setListener(const ListenerAttributes& attributes)
{
    std::lock_guard lock(m_mutex);
    m_listener = attributes;
}

ListenerAttributes SilentAudioDevice::getListener() const
{
    std::lock_guard lock(m_mutex);
    return m_listener;
}

void SilentAudioDevice::setMasterGain(float gain)
{
    std::lock_guard lock(m_mutex);
    m_masterGain = gain;
}

float SilentAudioDevice::getMasterGain() const
{
    std::lock_guard lock(m_mutex);
    return m_masterGain;
}

// The sound name is not checked against the loaded sounds, so an unknown name gets a voice too.
VoiceId SilentAudioDevice::play(const PlayRequest& request)
{
    std::lock_guard lock(m_mutex);
    if (!m_bOpen)
        return 0;
    const VoiceId voice = m_nextVoice++;
    // Voice ids wrap past 2^32 - 1; 0 stays reserved for "not played".
    if (m_nextVoice == 0)
        m_nextVoice = 1;
    m_played.push_back({voice, request});
    m_playing.insert(voice);
    return voice;
}

void SilentAudioDevice::update(VoiceId voice, const VoiceSettings& settings)
{
    std::lock_guard lock(m_mutex);
    // Without this test a stopped or unknown id would gain a settings entry. Settings given
    // earlier remain readable after the voice stops.
    if (m_playing.count(voice)) m_settings[voice] = settings;
}

void SilentAudioDevice::setOffset(VoiceId, float) {}

void SilentAudioDevice::stop(VoiceId voice)
{
    std::lock_guard lock(m_mutex);
    // erase returns 0 for a voice that is not playing, so stopping one twice records it once.
    if (m_playing.erase(voice)) m_stopped.push_back(voice);
}

bool SilentAudioDevice::isPlaying(VoiceId voice) const
{
    std::lock_guard lock(m_mutex);
    return m_playing.count(voice) != 0;
}

VoiceSettings SilentAudioDevice::getSettings(VoiceId voice) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_settings.find(voice);
    // The request's own values are not copied here: a voice played at volume 0.25 reports 1.0
    // until its first update.
    return it == m_settings.end() ? VoiceSettings{} : it->second;
}

std::vector<VoiceId> SilentAudioDevice::getStopped() const
{
    std::lock_guard lock(m_mutex);
    return m_stopped;
}

std::vector<SilentAudioDevice::Played> SilentAudioDevice::getPlayed() const
{
    std::lock_guard lock(m_mutex);
    return m_played;
}

std::string SilentAudioDevice::getDeviceName() const
{
    std::lock_guard lock(m_mutex);
    return m_deviceName;
}

bool SilentAudioDevice::loadSound(const std::string& sound, const std::string& path)
{
    // isOpen takes the mutex itself and std::mutex is not recursive, so this call must stay ahead
    // of the lock below. Decoding also runs unlocked, so a long file does not hold up other
    // callers.
    if (!isOpen()) return false;
    DecodedSound decoded;
    if (!decodeSoundFile(path, decoded)) return false;
    std::lock_guard lock(m_mutex);
    m_sounds.insert(sound);
    return true;
}

bool SilentAudioDevice::hasSound(const std::string& sound) const
{
    std::lock_guard lock(m_mutex);
    return m_sounds.count(sound) > 0;
}

}  // namespace platform::audio
