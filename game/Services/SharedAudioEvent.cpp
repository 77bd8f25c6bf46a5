/*
 * Moves positions between a pool of silent ones and a list of playing emitters. An update first
 * returns the emitters that left their range to the pool, then tries to start one from the pool's
 * front, so it relies on sortPositions having brought a near position there. Distances are
 * compared squared throughout, which spares the square roots.
 */
#include "game/Services/SharedAudioEvent.h"

#include <algorithm>

#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "VorlixCommon/Framework/Console.h"

namespace {

float sharedDistance2(const Vec3f& a, const Vec3f& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

const Vec3f kSharedForward{0.0f, 1.0f, 0.0f};
const Vec3f kSharedUp{0.0f, 0.0f, 1.0f};

}  // namespace

SharedAudioEvent::SharedAudioEvent() : m_positions(10, 10, true) {}

bool SharedAudioEvent::isValidAsset(const std::string& asset) const
{
    return std::find(validAssets.begin(), validAssets.end(), asset) != validAssets.end();
}

void SharedAudioEvent::addPosition(const Vec3f& position)
{
    for (int i = 0; i < m_positions.count(); ++i) {
        if (m_positions.at(i) == position) return;
    }
    m_positions.push(position);
}

void SharedAudioEvent::removePosition(const Vec3f& position)
{
    for (int i = 0; i < m_positions.count(); ++i) {
        if (m_positions.at(i) == position) {
            // The first free position takes its place.
            m_positions.at(i) = m_positions.at(0);
            m_positions.popFront();
            return;
        }
    }
    for (std::size_t i = 0; i < m_events.size(); ++i) {
        if (m_events[i].position == position) {
            stopEmitter(i);
            return;
        }
    }
}

// The last emitter fills the gap, so the list's order is not kept and the index afterwards names a
// different emitter or the end.
void SharedAudioEvent::stopEmitter(std::size_t index)
{
    if (m_events[index].event) {
        m_events[index].event->requestStop(true);
        m_events[index].event->release(false);
    }
    m_events[index] = m_events.back();
    m_events.pop_back();
}

void SharedAudioEvent::sortPositions(const Vec3f& listener)
{
    const int count = m_positions.count();
    if (count < 2) return;
    // The pass runs from the back and carries the smaller distance forward, so the nearest
    // position ends at index 0 while the rest are only partly ordered. Squared distances 9, 4, 1
    // become 9, 1, 4 and then 1, 9, 4.
    float carried = sharedDistance2(m_positions.at(count - 1), listener);
    for (int i = count - 2; i >= 0; --i) {
        const float d = sharedDistance2(m_positions.at(i), listener);
        if (carried < d) {
            std::swap(m_positions.at(i), m_positions.at(i + 1));
        } else {
            carried = d;
        }
    }
}

void SharedAudioEvent::update(const Vec3f& listener, const CreateEvent& createEvent)
{
    const float max2 = maxDistance * maxDistance;
    const float min2 = minDistance * minDistance;
    const float stop2 = stopDistance * stopDistance;
    // Backwards, because stopEmitter moves the last emitter into the freed place, and that one has
    // been checked by then.
    for (std::size_t i = m_events.size(); i-- > 0;) {
        const float d = sharedDistance2(m_events[i].position, listener);
        // Stopping and starting use different near limits. With maximum 50, minimum 10 and stop 5,
        // a position starts from 10 up to below 50, and once playing it goes on until it is 5 or
        // nearer, or beyond 50.
        if (d > max2 || d <= stop2) {
            // The position is copied to the pool first, since stopEmitter overwrites this entry.
            m_positions.push(m_events[i].position);
            stopEmitter(i);
        } else if (m_events[i].event) {
            m_events[i].event->set3DAttributes(m_events[i].position, Vec3f{}, kSharedForward, kSharedUp);
        }
    }
    if (m_events.size() >= maxEvents || m_positions.empty()) return;
    float d = sharedDistance2(m_positions.at(0), listener);
    // Each free position is looked at once at most, so a pool of positions all too close ends.
    for (int looked = 0; looked < m_positions.count(); ++looked) {
        if (d >= max2) return;
        if (d >= min2) {
            Emitter emitter;
            emitter.position = m_positions.at(0);
            m_positions.popFront();
            emitter.event = createEvent ? createEvent(event) : nullptr;
            if (emitter.event) {
                emitter.event->set3DAttributes(emitter.position, Vec3f{}, kSharedForward, kSharedUp);
                emitter.event->start();
            }
            // An emitter without an event is kept too: it counts towards maxEvents and holds its
            // position out of the pool until it leaves the range.
            m_events.push_back(emitter);
            return;
        }
        // The nearest free position is too close: it waits at the end of the pool.
        const Vec3f tooClose = m_positions.at(0);
        m_positions.popFront();
        m_positions.push(tooClose);
        d = sharedDistance2(m_positions.at(0), listener);
        // Two positions too close in a row end the search for this update.
        if (d < min2) return;
    }
}

void SharedAudioEvent::reset()
{
    m_positions = Queue<Vec3f>(10, 10, true);
    for (Emitter& emitter : m_events) {
        if (!emitter.event) continue;
        emitter.event->requestStop(true);
        emitter.event->release(false);
    }
    m_events.clear();
}
