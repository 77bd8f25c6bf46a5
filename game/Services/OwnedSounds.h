#pragma once
// What the audio manager counts for the owners of sounds (a script content each): every sound an
// owner asked for, from the request until it ends, is stopped or dropped, so that an owner's
// looping sounds stay within its share of the voices. Counts belong to a session: a load or a
// new game starts every owner's count at zero at once, and the sounds of the session before
// are stopped at the next audio frame, queued ones dropped at the next synchronisation.
//
// The main side (any thread) asks and reads; the audio task starts, stops and releases. One mutex
// guards it all.
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "VorlixCommon/Audio/AudioSystem.h"

class OwnedSounds {
public:
    // A sound asked for: counted at once. The session it belongs to, for its request.
    std::uint32_t requested(std::uint64_t owner);
    // The owner's sounds of the current session that have not ended.
    std::uint32_t count(std::uint64_t owner) const;
    // Every sound of the owner stops: queued ones at the next synchronisation, playing ones at
    // the next audio frame.
    void stop(std::uint64_t owner);
    // A load or the menu: the session ends.
    void newSession();

    // Synchronisation: the stops asked for so far go to the audio side.
    void handOver();
    // Synchronisation, after handOver: true when the queued request's owner was stopped or its
    // session ended; the request is dropped then, and no longer counted.
    bool dropsQueued(std::uint64_t owner, std::uint32_t session);
    // Audio side: the request made no sound.
    void notMade(std::uint64_t owner, std::uint32_t session);
    // Audio side: the request's sound started.
    void started(AudioInstanceId instance, std::uint64_t owner, std::uint32_t session);
    // Audio side: stops the sounds of stopped owners and of ended sessions, and releases every
    // owned sound that ended.
    void update(AudioSystem& system);

private:
    struct Key {
        std::uint64_t owner = 0;
        std::uint32_t session = 0;
        bool operator<(const Key& other) const
        {
            return owner != other.owner ? owner < other.owner : session < other.session;
        }
        bool operator==(const Key& other) const = default;
    };
    // With m_mutex held.
    void release(const Key& key);
    bool stopped(const Key& key) const;

    mutable std::mutex m_mutex;
    std::uint32_t m_session = 1;
    std::map<Key, std::uint32_t> m_counts;
    // Stops asked for since the last synchronisation, and those the audio side applies next.
    std::vector<Key> m_stopsMain;
    std::vector<Key> m_stopsAudio;
    std::map<AudioInstanceId, Key> m_instances;
};
