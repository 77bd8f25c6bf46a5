/*
 * Keeps a count for each owner and session, and a map from started instances to that pair. A
 * request adds one to the count; dropsQueued, notMade or update takes one back. A stop is only
 * recorded at first: handOver passes it to the audio side, where dropsQueued and update apply it,
 * and update then forgets it.
 */
#include "game/Services/OwnedSounds.h"

#include <algorithm>

std::uint32_t OwnedSounds::requested(std::uint64_t owner)
{
    std::lock_guard lock(m_mutex);
    ++m_counts[Key{owner, m_session}];
    return m_session;
}

std::uint32_t OwnedSounds::count(std::uint64_t owner) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_counts.find(Key{owner, m_session});
    return found == m_counts.end() ? 0 : found->second;
}

void OwnedSounds::stop(std::uint64_t owner)
{
    if (owner == 0) return;
    std::lock_guard lock(m_mutex);
    m_stopsMain.push_back(Key{owner, m_session});
}

void OwnedSounds::newSession()
{
    std::lock_guard lock(m_mutex);
    // Old counts are not wiped: count looks under the new session and finds none, while the old
    // entries shrink as their sounds are released.
    ++m_session;
}

void OwnedSounds::handOver()
{
    std::lock_guard lock(m_mutex);
    m_stopsAudio.insert(m_stopsAudio.end(), m_stopsMain.begin(), m_stopsMain.end());
    m_stopsMain.clear();
}

bool OwnedSounds::stopped(const Key& key) const
{
    // An ended session counts as stopped without a recorded stop: once m_session goes from 1 to 2,
    // the key {5, 1} is stopped.
    return key.session != m_session || std::find(m_stopsAudio.begin(), m_stopsAudio.end(), key) != m_stopsAudio.end();
}

bool OwnedSounds::dropsQueued(std::uint64_t owner, std::uint32_t session)
{
    if (owner == 0) return false;
    std::lock_guard lock(m_mutex);
    const Key key{owner, session};
    if (!stopped(key)) return false;
    release(key);
    return true;
}

void OwnedSounds::notMade(std::uint64_t owner, std::uint32_t session)
{
    if (owner == 0) return;
    std::lock_guard lock(m_mutex);
    release(Key{owner, session});
}

void OwnedSounds::started(AudioInstanceId instance, std::uint64_t owner, std::uint32_t session)
{
    std::lock_guard lock(m_mutex);
    m_instances[instance] = Key{owner, session};
}

void OwnedSounds::update(AudioSystem& system)
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_instances.begin(); it != m_instances.end();) {
        const auto [instance, key] = *it;
        AudioPlaybackState state = AudioPlaybackState::Stopped;
        // A one-shot that follows the player may have been released as it ended.
        const bool valid = system.isValid(instance) && system.getPlaybackState(instance, state) == AudioResult::Ok;
        if (valid && !stopped(key) && state != AudioPlaybackState::Stopped) {
            ++it;
            continue;
        }
        if (valid) {
            system.stop(instance, true);
            system.release(instance);
        }
        release(key);
        it = m_instances.erase(it);
    }
    // Cleared only after the whole pass, so one stop reaches all of the owner's instances, yet not
    // sounds handed over later in the same session.
    m_stopsAudio.clear();
}

// An entry is erased at zero, so 2 becomes 1 and then disappears; a missing key is ignored.
void OwnedSounds::release(const Key& key)
{
    const auto found = m_counts.find(key);
    if (found == m_counts.end()) return;
    if (--found->second == 0) m_counts.erase(found);
}
