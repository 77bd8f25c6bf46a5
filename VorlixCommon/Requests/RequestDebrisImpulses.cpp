// The request manager's outward effects of a tick: debris messages to the players near a blast,
// and the push of its impulse points.
#include <cmath>
#include <map>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Requests/RequestManager.h"

namespace {

// Sends the debris messages and applies the blast pushes gathered during a tick. Single parts are
// sent first, and the count for each player is handed to the block pass, which may use up whatever
// the part limit has left. Both passes walk their list by a prime stride and empty it at the end,
// so nothing is carried into the next tick. Impulse points work apart from this: each casts rays
// over a sphere, sums the hits per object and gives every object one capped push.
bool inReach(const RequestPlayer& player, const btVector3& position)
{
    return player.characterPosition->distance(position) <= RequestManager::kDebrisReach;
}

// A prime stride above n visits every entry once, and a limited selection is spread over the
// whole blast instead of taking its first entries.
std::uint32_t strideFor(std::uint32_t n, std::uint32_t limit) { return nextPrime(n / limit + n); }

}  // namespace

// counters needs a slot for each player, set to zero beforehand: an empty list returns without
// writing, and players with no position are skipped.
void RequestManager::playDebrisPartEffects(const std::vector<RequestPlayer>& players,
                                           std::vector<std::uint32_t>& counters)
{
    const auto n = static_cast<std::uint32_t>(m_debrisPartEffects.size());
    if (n == 0)
        return;
    const std::uint32_t limit = m_debrisPartMaxInstances;
    const std::uint32_t stride = strideFor(n, limit);
    // With 10 entries and a limit of 5, the stride is the prime after 10 / 5 + 10 = 12, so 13. The
    // walk starts at 13 % 10 = 3 and goes 3, 6, 9, 2, 5, 8, 1, 4, 7, 0, meeting each entry once.
    const std::uint32_t start = stride % n;
    for (std::size_t i = 0; i < players.size(); ++i) {
        const RequestPlayer& player = players[i];
        if (!player.characterPosition)
            continue;
        std::uint32_t sent = 0;
        // Kept in 64 bits so that index + stride cannot wrap before the modulo.
        std::uint64_t index = start;
        for (std::uint32_t step = 0; step < n; ++step) {
            const DebrisPartEffect& entry = m_debrisPartEffects[index];
            if (inReach(player, entry.position)) {
                BitStream message;
                writeDebrisEffectMessage(message, m_debrisPartEffectHash, entry.parameters, entry.position,
                                         entry.rotation);
                m_services->queueEffectMessageToUser(player.userId, message);
                if (++sent >= limit)
                    break;
            }
            index = (index + stride) % n;
        }
        counters[i] = sent;
    }
    m_debrisPartEffects.clear();
}

// Must run after playDebrisPartEffects with the same players in the same order, since counters is
// matched to them by index.
void RequestManager::playDebrisBlockEffects(const std::vector<RequestPlayer>& players,
                                            const std::vector<std::uint32_t>& counters)
{
    const auto n = static_cast<std::uint32_t>(m_debrisBlocks.size());
    if (n == 0) {
        m_debrisBlockParams.clear();
        return;
    }
    const std::uint32_t limit = m_debrisBlockMaxInstances;
    const std::uint32_t stride = strideFor(n, limit);
    const std::uint32_t start = stride % n;
    for (std::size_t i = 0; i < players.size(); ++i) {
        const RequestPlayer& player = players[i];
        // With a part limit of 20 and 5 parts sent, 15 are left: the first 15 blocks go out under
        // the part effect, and up to the block limit follow under the block effect. The comparison
        // keeps the unsigned subtraction from wrapping.
        const std::uint32_t partLeft =
            m_debrisPartMaxInstances > counters[i] ? m_debrisPartMaxInstances - counters[i] : 0;
        if (!player.characterPosition)
            continue;
        std::uint32_t sent = 0;
        std::uint64_t index = start;
        for (std::uint32_t step = 0; step < n; ++step) {
            const DebrisBlock& block = m_debrisBlocks[index];
            if (inReach(player, block.position)) {
                const DebrisBlockParams& shared = m_debrisBlockParams[block.index];
                const std::uint64_t set = sent < partLeft ? m_debrisPartEffectHash : m_debrisBlockEffectHash;
                btVector3 away = block.position - shared.centre;
                // A block exactly at the centre has no direction, and normalising a zero vector
                // would divide by zero.
                if (away.length2() > 0.0f)
                    away.normalize();
                BitStream message;
                writeDebrisEffectMessage(message, set, shared.parameters, block.position,
                                         orientationFromReferenceAxis(away));
                m_services->queueEffectMessageToUser(player.userId, message);
                if (++sent >= limit + partLeft)
                    break;
            }
            index = (index + stride) % n;
        }
    }
    // block.index points into m_debrisBlockParams, so the two lists have to be cleared together.
    m_debrisBlocks.clear();
    m_debrisBlockParams.clear();
}

// ---- Impulse points -----------------------------------------------------------------------------

void fibonacciSphereDirections(std::vector<btVector3>& directions)
{
    // The golden angle, about 2.39996 radians. Turning by it from point to point spreads the
    // directions evenly round the sphere.
    const float golden = (3.0f - std::sqrt(5.0f)) * 3.1415927f;
    const int n = RequestManager::kImpulseDirections;
    for (int i = 0; i < n; ++i) {
        // The step is 2 / 1352 and the offset half of that, so y runs from about -0.99926 to
        // 0.99926 and the root below stays real. Both constants are tied to kImpulseDirections and
        // must change with it.
        const float y = float(i) * 0.00147929f - 1.0f + 0.000739645f;
        const float r = std::sqrt(1.0f - y * y);
        const float phi = float((i + 1) % n) * golden;
        directions.emplace_back(std::cos(phi) * r, y, std::sin(phi) * r);
    }
}

void RequestManager::impulseOnPoints()
{
    while (!m_impulsePointQueue.empty()) {
        // A copy, because pop_front destroys the queued entry before the request is used.
        const ImpulsePointRequest request = m_impulsePointQueue.front();
        m_impulsePointQueue.pop_front();
        if (request.radius <= 0.0f) {
            // Only this push is refused; the others due in this tick still land.
            logErrorAt("RequestManager", 375, 0, "Failed to use non-positive radius: ", request.radius);
            continue;
        }
        applyImpulsePoint(request);
    }
}

// The push does not fade with distance inside the radius; the radius only sets how far the rays
// go. Shapes are keyed by their own id, so a body with several shapes hit gets a separate push for
// each.
void RequestManager::applyImpulsePoint(const ImpulsePointRequest& request)
{
    constexpr float kImpulsePerMagnitude = 40.0f;
    constexpr float kMassFactor = 0.01f;
    const float n = float(kImpulseDirections);
    std::vector<btVector3> directions;
    directions.reserve(kImpulseDirections);
    fibonacciSphereDirections(directions);

    // Keyed by id rather than object address; each object still gets one accumulated push.
    std::map<std::int32_t, btVector3> characters;
    struct ShapePush {
        std::int32_t bodyId;
        float mass;
        btVector3 impulse;
    };
    std::map<std::int32_t, ShapePush> shapes;
    const auto accumulate = [n](btVector3& total, bool fresh, const btVector3& impulse) {
        // The first ray to reach an object sets its direction and full strength; later rays each
        // add 1/1352 of theirs.
        total = fresh ? impulse : total + impulse / n;
    };

    for (btVector3 d : directions) {
        d.normalize();
        const RequestRayHit hit = m_services->rayTest(request.position, request.position + d * request.radius);
        if (hit.kind == RequestRayHit::Kind::Character) {
            if (!m_services->characterExists(hit.objectId))
                continue;
            // With magnitude 2 each ray carries 2 * 40 = 80. The first gives the character 80, and
            // a later one adds 80 / 1352, about 0.06.
            const btVector3 impulse = d * request.magnitude * kImpulsePerMagnitude;
            auto [it, fresh] = characters.try_emplace(hit.objectId, impulse);
            accumulate(it->second, fresh, impulse);
        } else if (hit.kind == RequestRayHit::Kind::ChildShape) {
            const std::optional<RequestChildShape> shape = m_services->childShapeAt(hit.objectId, hit.childShapeIndex);
            if (!shape)
                continue;
            // Scaled by mass, so heavy and light shapes gain similar speed: mass 100 at magnitude
            // 2 gives 100 * 2 * 0.01 * 40 = 80.
            const btVector3 impulse = d * request.magnitude * shape->mass * kMassFactor * kImpulsePerMagnitude;
            auto [it, fresh] = shapes.try_emplace(shape->id, ShapePush{hit.objectId, shape->mass, impulse});
            accumulate(it->second.impulse, fresh, impulse);
        }
    }

    for (const auto& [characterId, total] : characters) {
        const float length = total.length();
        if (length <= 0.0f)
            continue;
        // The cap is the strength of one ray, so later rays can turn the push but not raise it
        // above that. A sum of 80.06 at magnitude 2 is cut back to 80.
        const float cap = request.magnitude * kImpulsePerMagnitude;
        m_services->addCharacterImpulse(characterId, total / length * std::min(length, cap));
    }
    for (const auto& [childShapeId, push] : shapes) {
        const float length = push.impulse.length();
        if (length <= 0.0f)
            continue;
        const float cap = push.mass * request.magnitude * kMassFactor * kImpulsePerMagnitude;
        const btVector3 impulse = push.impulse / length * std::min(length, cap);
        if (impulse.length2() > 0.0f)
            m_services->pushChildShapeImpulse(push.bodyId, childShapeId, impulse);
    }
}
