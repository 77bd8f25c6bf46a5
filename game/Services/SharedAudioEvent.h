#pragma once
// One sound shared by many emitter positions (the placed instances of a terrain asset): only the
// nearest few positions inside a distance band play it. The free positions are kept roughly
// sorted by distance to the listener (one bubble pass per frame); at most "max events" emitters
// play, at most one starts per update, and an emitter that leaves the band stops and gives its
// position back. Runs on the audio task, except reset (at the frame's synchronisation).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/Framework/Queue.h"

class AudioEventInterface;

class SharedAudioEvent {
public:
    using CreateEvent = std::function<std::shared_ptr<AudioEventInterface>(const std::string& eventName)>;

    SharedAudioEvent();

    std::string id;
    std::string event;
    float maxDistance = 0.0f;
    float minDistance = 0.0f;
    float stopDistance = 0.0f;
    std::uint32_t maxEvents = 0;
    std::vector<std::string> validAssets;

    bool isValidAsset(const std::string& asset) const;
    // A position not already free joins the pool.
    void addPosition(const Vec3f& position);
    // Takes the position out of the pool, or stops the emitter that plays there.
    void removePosition(const Vec3f& position);
    void sortPositions(const Vec3f& listener);
    void update(const Vec3f& listener, const CreateEvent& createEvent);
    void reset();

    const Queue<Vec3f>& positions() const { return m_positions; }
    struct Emitter {
        std::shared_ptr<AudioEventInterface> event;
        Vec3f position;
    };
    const std::vector<Emitter>& emitters() const { return m_events; }

private:
    void stopEmitter(std::size_t index);

    std::vector<Emitter> m_events;
    Queue<Vec3f> m_positions;
};
