#include "platform/audio/AudioDevice.h"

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
    return voice;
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

}  // namespace platform::audio
