/*
 * Turns the contact pairs reported by physics into impact effects, vehicle crash sounds and
 * lasting rolling and sliding effects. Each frame, the pairs of each buffer are classified against
 * the previous buffer, merged, and extracted into events that carry material, size and speed.
 * Impacts and vehicle hits are gathered over all buffers and played at the end, nearest to the
 * camera first. Rolling and sliding contacts are queued instead, and a pool of effect pairs
 * matches them to running effects, which fade out once their contact is no longer reported.
 */
#include "game/Services/CollisionEffects.h"

#include <algorithm>
#include <cmath>

#include "VorlixCommon/Effects/EffectSetDefinition.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/MatrixMath.h"
#include "VorlixCommon/Physics/PhysicsProxy.h"

namespace {

// Side B may be a body, a terrain asset or anything else, which is treated as ground; side A is
// expected to be a body.
constexpr std::uint8_t kFxProxyTerrainAsset = 3;
constexpr std::uint8_t kFxProxyBody = 4;
// Compared with squared distances to spare the root; events exactly 1 apart stay separate.
constexpr float kFxMergeRadiusSquared = 1.0f;

Vec3f fxAdd(const Vec3f& a, const Vec3f& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3f fxSub(const Vec3f& a, const Vec3f& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3f fxScale(const Vec3f& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float fxDot(const Vec3f& a, const Vec3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float fxLength(const Vec3f& a) { return std::sqrt(fxDot(a, a)); }
float fxDistanceSquared(const Vec3f& a, const Vec3f& b)
{
    const Vec3f d = fxSub(a, b);
    return fxDot(d, d);
}

glm::quat fxRotationTo(const Vec3f& direction)
{
    const Quatf q = quatFromTo(direction);
    // glm's constructor takes w first.
    return glm::quat(q.w, q.x, q.y, q.z);
}

void reportSideANotBody(const char* source, int line)
{
    assertFailed("pair.m_proxyTypeA == PhysicsProxyType::Body", source, line);
}

// Merges a new event into an earlier one of the same material close by, or appends it.
void emitImpact(std::vector<CollisionEffectData>& impacts, const CollisionEffectData& event)
{
    // The first match wins and distance is measured to its running mean, so the result depends on
    // the order in which events arrive.
    for (CollisionEffectData& earlier : impacts) {
        if (earlier.material != event.material || fxDistanceSquared(earlier.position, event.position) >= kFxMergeRadiusSquared)
            continue;
        // Weights the earlier event by the contacts it already holds, which gives a running mean.
        // With mergeCount 1, k is 2: a mean of 0.3 and a new position of 0.9 give (0.9 + 0.6) / 3
        // = 0.5.
        const float k = static_cast<float>(earlier.mergeCount + 1);
        earlier.position = fxScale(fxAdd(event.position, fxScale(earlier.position, k)), 1.0f / (k + 1.0f));
        earlier.velocity = fxScale(fxAdd(event.velocity, fxScale(earlier.velocity, k)), 1.0f / (k + 1.0f));
        // Sizes add up, so a merged event can exceed the bound of 1 put on a single body; speed
        // keeps the strongest hit.
        earlier.size += event.size;
        earlier.speed = std::max(earlier.speed, event.speed);
        earlier.mergeCount += 1;
        return;
    }
    impacts.push_back(event);
}

// Body and material must agree and the point may have moved less than 1 since the entry's last
// position, so one body can hold several effects at distant points.
bool sidesMatch(const SustainedContactSide& s, const SustainedContactSide& t)
{
    return s.bodyId == t.bodyId && s.material == t.material && fxDistanceSquared(s.position, t.position) < 1.0f;
}

// Each call halves the older share, so later contacts weigh more: speeds 2, 4 and 8 give 3, then
// 5.5. Size and normal stay those of the first contact.
void blendSide(SustainedContactSide& into, const SustainedContactSide& from)
{
    into.position = fxScale(fxAdd(into.position, from.position), 0.5f);
    into.velocity = fxScale(fxAdd(into.velocity, from.velocity), 0.5f);
    into.speed = (into.speed + from.speed) * 0.5f;
}

// Called for each live entry on every update; the effect is turned to face against the motion, and
// one that has stopped by itself is started again.
void driveSustainedEffect(Effect& effect, const SustainedContactSide& side, bool withIntensity, float fade)
{
    effect.setPosition(side.position);
    const float length = fxLength(side.velocity);
    // Without motion there is no direction to face: the effect keeps +Z up.
    effect.setRotation(length > 0.0f ? fxRotationTo(fxScale(side.velocity, -1.0f / length)) : glm::quat(1, 0, 0, 0));
    effect.setParameter("Material", makeNumberValue(side.material));
    effect.setParameter("Size", makeNumberValue(side.size));
    effect.setParameter("Velocity", makeNumberValue(side.speed));
    if (withIntensity) effect.setParameter("Intensity", makeNumberValue(side.speed * fade));
    if (!effect.isPlaying()) effect.start();
}

}  // namespace

// --- Extraction -----------------------------------------------------------------------------

void CollisionEffectsExtracter::extractImpacts(const CollisionPair& pair, std::vector<CollisionEffectData>& impacts,
                                               std::map<std::int32_t, VehicleImpact>& vehicles) const
{
    // The closing speed along the normal, taken once from the bodies' linear velocities and once
    // from the contact points, so a spinning hit counts too. With normal (0,0,1), B at rest, A
    // moving at (0,0,-3) and its point at (2,0,-5), the result is max(3, 5) = 5; the sideways 2 is
    // ignored.
    const Vec3f& n = pair.normal;
    const float speed = std::max(std::fabs(fxDot(n, fxSub(pair.linearVelocityA, pair.linearVelocityB))),
                                 std::fabs(fxDot(n, fxSub(pair.pointVelocityA, pair.pointVelocityB))));

    // One side of a body: false when no child shape covers the contact point, which ends the pair.
    float massA = 0.0f;
    bool massAKnown = false;
    const auto bodySide = [&](std::int32_t id, std::uint32_t revision, const Vec3f& point, const Vec3f& velocity,
                              std::int32_t childIndex, float* mass) {
        CollisionWorldView::BodyInfo body;
        // A body that is gone or has changed since the contact yields no event, yet returns true
        // so that the other side is still handled.
        if (!m_world.body(id, body) || body.revision != revision) return true;
        CollisionEffectData event;
        if (!m_world.shapeMaterialAt(id, point, event.material)) return false;
        // Jointed bodies share one entry per group for the whole frame, filled by the first
        // contact that finds more than one moving body; later contacts of that group change
        // nothing. The size is the mean mass per moving body over 76800, so two bodies with a
        // total mass of 153600 give 1.
        if (vehicles.count(body.jointGroup) == 0) {
            int moving = 0;
            float massSum = 0.0f;
            m_world.movingJoinedBodies(id, moving, massSum);
            if (moving > 1)
                vehicles[body.jointGroup] = VehicleImpact{velocity, speed, static_cast<float>(moving),
                                                          massSum / (static_cast<float>(moving) * 76800.0f), point};
        }
        event.bodyId = id;
        event.childIndex = childIndex;
        event.size = std::min(body.mass * kCollisionMassScale, 1.0f);
        event.speed = speed;
        event.position = point;
        event.velocity = velocity;
        event.normal = n;
        // Only side A passes a pointer; its mass later sizes the ground's event.
        if (mass != nullptr) {
            *mass = body.mass;
            massAKnown = true;
        }
        emitImpact(impacts, event);
        return true;
    };

    if (pair.proxyTypeA != kFxProxyBody) {
        // Side B is still handled after the report, with A's mass unknown.
        reportSideANotBody("CollisionEffectsExtracter", 55);
    } else if (!bodySide(pair.idA, pair.revisionA, pair.pointA, pair.linearVelocityA, pair.childIndexA, &massA)) {
        return;
    }

    if (pair.proxyTypeB == kFxProxyBody) {
        // The result is not needed, as nothing follows side B.
        bodySide(pair.idB, pair.revisionB, pair.pointB, pair.linearVelocityB, pair.childIndexB, nullptr);
        return;
    }
    CollisionEffectData event;
    event.bodyId = pair.idB;
    event.childIndex = pair.childIndexB;
    event.speed = speed;
    event.position = pair.pointB;
    event.velocity = pair.linearVelocityB;
    event.normal = n;
    // A terrain asset pair without its asset data falls through to the ground case.
    if (pair.proxyTypeB == kFxProxyTerrainAsset && pair.terrainAsset != nullptr) {
        event.material = m_world.materialNamed(pair.terrainAsset->material);
        event.size = std::min(pair.terrainAsset->mass * kCollisionMassScale, 1.0f);
    } else {
        // The ground is as big as what hit it, without the upper bound.
        event.material = m_world.terrainMaterialAt(pair.pointA);
        // An unknown mass of A counts as 1 before scaling, so the ground still gets a small event.
        event.size = (massAKnown ? massA : 1.0f) * kCollisionMassScale;
    }
    emitImpact(impacts, event);
}

bool CollisionEffectsExtracter::extractRolling(const CollisionPair& pair, SustainedContact& contact) const
{
    return extractSustained(pair, SustainedKind::Rolling, contact);
}

bool CollisionEffectsExtracter::extractSliding(const CollisionPair& pair, SustainedContact& contact) const
{
    return extractSustained(pair, SustainedKind::Sliding, contact);
}

// Fills both sides of the contact. False means it must not be queued: side A is no body, or no
// shape of A covers the contact point. Trouble on side B never rejects the contact.
bool CollisionEffectsExtracter::extractSustained(const CollisionPair& pair, SustainedKind kind, SustainedContact& contact) const
{
    contact = SustainedContact();
    if (pair.proxyTypeA != kFxProxyBody) {
        reportSideANotBody("CollisionEffectsExtracter", 207);
        return false;
    }
    // The motion of the contact as a whole, the same for both sides.
    Vec3f velocity;
    float speed = 0.0f;
    if (kind == SustainedKind::Rolling) {
        // Half the sum is the mean of the body's and its contact point's velocity, taken from the
        // side where it is larger. Speed is the gap between the two, which comes from spin. With B
        // at rest, A moving at (4,0,0) and its point at (0,0,0), velocity is (2,0,0) and speed is
        // 4.
        const Vec3f sumA = fxAdd(pair.linearVelocityA, pair.pointVelocityA);
        const Vec3f sumB = fxAdd(pair.linearVelocityB, pair.pointVelocityB);
        velocity = fxScale(fxDot(sumA, sumA) > fxDot(sumB, sumB) ? sumA : sumB, 0.5f);
        speed = std::max(fxLength(fxSub(pair.pointVelocityA, pair.linearVelocityA)),
                         fxLength(fxSub(pair.pointVelocityB, pair.linearVelocityB)));
    } else {
        // Sliding follows the faster body, while its speed is how fast the two surfaces pass each
        // other at the contact.
        velocity = fxLength(pair.linearVelocityA) > fxLength(pair.linearVelocityB) ? pair.linearVelocityA : pair.linearVelocityB;
        speed = fxLength(fxSub(pair.pointVelocityA, pair.pointVelocityB));
    }

    float massA = 0.0f;
    CollisionWorldView::BodyInfo bodyA;
    // If A is gone or has changed, its material, size and motion keep their defaults and massA
    // stays 0, but the contact is still reported.
    if (m_world.body(pair.idA, bodyA) && bodyA.revision == pair.revisionA) {
        if (!m_world.shapeMaterialAt(pair.idA, pair.pointA, contact.a.material)) return false;
        contact.a.size = std::min(bodyA.mass * kCollisionMassScale, 1.0f);
        contact.a.velocity = velocity;
        contact.a.speed = speed;
        contact.a.normal = pair.normal;
        massA = bodyA.mass;
    }
    contact.a.bodyId = pair.idA;
    contact.a.childIndex = pair.childIndexA;
    contact.a.position = pair.pointA;

    if (pair.proxyTypeB == kFxProxyBody) {
        CollisionWorldView::BodyInfo bodyB;
        if (m_world.body(pair.idB, bodyB) && m_world.shapeMaterialAt(pair.idB, pair.pointB, contact.b.material)) {
            contact.b.size = std::min(bodyB.mass * kCollisionMassScale, 1.0f);
            contact.b.velocity = velocity;
            contact.b.speed = speed;
        } else {
            // The side keeps its default size and motion, so its effect gets material 0.
            contact.b.material = 0.0f;
        }
    } else if (pair.proxyTypeB == kFxProxyTerrainAsset && pair.terrainAsset != nullptr) {
        contact.b.material = m_world.materialNamed(pair.terrainAsset->material);
        contact.b.size = std::min(pair.terrainAsset->mass * kCollisionMassScale, 1.0f);
        contact.b.velocity = velocity;
        contact.b.speed = speed;
    } else {
        // Sized by what moves on it, without an upper bound; 0 when A's body was not found.
        contact.b.size = massA * kCollisionMassScale;
        contact.b.material = m_world.terrainMaterialAt(pair.pointA);
        contact.b.velocity = velocity;
        contact.b.speed = speed;
    }
    contact.b.normal = pair.normal;
    contact.b.bodyId = pair.idB;
    contact.b.childIndex = pair.childIndexB;
    contact.b.position = pair.pointB;
    return true;
}

// --- Sustained effects ----------------------------------------------------------------------

void CollisionEffectsSustained::initialize(const std::string& nameA, const std::string& nameB)
{
    m_nameA = nameA;
    m_nameB = nameB;
    m_pending.init(16, 8);
}

// Gives the contact to the entry that already shows it, or starts a new pair of effects.
void CollisionEffectsSustained::add(CollisionEffectsOutput& output, const SustainedContact& contact)
{
    for (Entry& entry : m_entries) {
        const bool same = sidesMatch(entry.a, contact.a) && sidesMatch(entry.b, contact.b);
        // Physics may report the same two bodies in swapped order; the sides are then exchanged so
        // that each effect stays with its own body.
        const bool crossed = !same && sidesMatch(entry.a, contact.b) && sidesMatch(entry.b, contact.a);
        if (!same && !crossed) continue;
        const SustainedContactSide& forA = same ? contact.a : contact.b;
        const SustainedContactSide& forB = same ? contact.b : contact.a;
        // The first report since the last update replaces the old state and restarts the fade;
        // further ones in the same update are blended in.
        if (entry.refreshed) {
            blendSide(entry.a, forA);
            blendSide(entry.b, forB);
        } else {
            entry.refreshed = true;
            entry.age = 0;
            entry.a = forA;
            entry.b = forB;
        }
        return;
    }
    // When the pool is full a new contact is dropped, while running entries can still be refreshed
    // above.
    if (m_entries.size() >= kMaxSustainedEffects) return;
    Entry entry;
    entry.a = contact.a;
    entry.b = contact.b;
    entry.effectA = output.createEffect(m_nameA);
    entry.effectB = output.createEffect(m_nameB);
    // The output may return no effect; the entry is kept all the same, and every later use tests
    // the pointer.
    if (entry.effectA) {
        entry.effectA->setPosition(entry.a.position);
        entry.effectA->start();
    }
    if (entry.effectB) {
        entry.effectB->setPosition(entry.b.position);
        entry.effectB->start();
    }
    m_entries.push_back(std::move(entry));
}

bool CollisionEffectsSustained::updateEntry(Entry& entry, std::uint32_t ticks, float dt)
{
    // Tested before ageing, so an entry that has just reached the limit is still driven once at
    // fade 0 and removed on the next update. A contact reported in between revives it, because
    // add() sets the age back to 0.
    if (entry.age >= kSustainedFadeTicks) {
        if (entry.effectA) entry.effectA->destroy();
        if (entry.effectB) entry.effectB->destroy();
        entry.effectA.reset();
        entry.effectB.reset();
        return false;
    }
    if (!entry.refreshed) {
        // Unreported, the effects coast along the last known motion.
        entry.a.position = fxAdd(entry.a.position, fxScale(entry.a.velocity, dt));
        entry.b.position = fxAdd(entry.b.position, fxScale(entry.b.velocity, dt));
        entry.age += ticks;
    }
    // The fade is the ticks left times 0.125, so 4 ticks left give 0.5. The min keeps the
    // subtraction from going below zero when the age jumps past the limit. Only side B's effect
    // receives it, as part of its intensity.
    const float fade = static_cast<float>(kSustainedFadeTicks - std::min(entry.age, kSustainedFadeTicks)) * 0.125f;
    if (entry.effectA) driveSustainedEffect(*entry.effectA, entry.a, false, fade);
    if (entry.effectB) driveSustainedEffect(*entry.effectB, entry.b, true, fade);
    // The contact has to be reported again before the next update, or the entry starts to coast
    // and age.
    entry.refreshed = false;
    return true;
}

void CollisionEffectsSustained::update(CollisionEffectsOutput& output, std::uint32_t ticks, float dt)
{
    // Queued contacts go in before ageing, so that a contact reported this frame neither coasts
    // nor expires. Each is copied out before its slot is popped.
    while (!m_pending.empty()) {
        const SustainedContact contact = m_pending.at(0);
        m_pending.popFront();
        add(output, contact);
    }
    // A bad time step would spoil the coasting positions for good, so it counts as no time passed.
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    for (std::size_t i = 0; i < m_entries.size();) {
        if (updateEntry(m_entries[i], ticks, dt)) {
            ++i;
        } else {
            // Erasing moves the next entry to index i, so i stays.
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// --- The frame ------------------------------------------------------------------------------

CollisionEffects::CollisionEffects(const CollisionWorldView& world, CollisionEffectsOutput& output)
    : m_output(output), m_extracter(world)
{
    m_rolling.initialize("Collision - RollingA", "Collision - RollingB");
    m_sliding.initialize("Collision - SlidingA", "Collision - SlidingB");
    // These lists are emptied and refilled for each buffer; reserving a full buffer's worth avoids
    // growing them during a frame.
    m_rollingPairs.reserve(kCollisionPairsPerBuffer);
    m_slidingPairs.reserve(kCollisionPairsPerBuffer);
    m_impactPairs.reserve(kCollisionPairsPerBuffer);
}

void CollisionEffects::update(const std::vector<Buffer>& buffers, const Vec3f& camera, float dt)
{
    std::vector<CollisionEffectData> impacts;
    std::map<std::int32_t, VehicleImpact> vehicles;
    std::uint32_t processed = 0;
    for (const Buffer& buffer : buffers) {
        // Buffers without pair storage are skipped and do not count as a tick; one with storage
        // but no pairs does.
        if (buffer.pairs == nullptr || !buffer.pairs->pairs) continue;
        ++processed;
        m_rollingPairs.clear();
        m_slidingPairs.clear();
        m_impactPairs.clear();
        for (std::int32_t i = 0; i < buffer.pairs->count; ++i) {
            const CollisionPair& pair = buffer.pairs->pairs[static_cast<std::size_t>(i)];
            if (pair.proxyTypeA != kFxProxyBody) reportSideANotBody("CollisionEffects", 150);
            // The same pair in the previous buffer, or null when there is none, lets the
            // classifier tell a new contact from a lasting one.
            const CollisionPair* previous = buffer.previous != nullptr ? findPreviousPair(*buffer.previous, pair) : nullptr;
            switch (classifyCollision(pair, previous)) {
            case CollisionClass::Impact: m_impactPairs.push_back(pair); break;
            case CollisionClass::Rolling: m_rollingPairs.push_back(pair); break;
            case CollisionClass::Sliding: m_slidingPairs.push_back(pair); break;
            case CollisionClass::None: break;
            }
        }
        // Pairs are merged within their class and buffer before extraction, which works on the
        // copies and leaves the buffer as it was.
        if (!m_rollingPairs.empty()) mergeCollisionPairs(m_rollingPairs);
        if (!m_slidingPairs.empty()) mergeCollisionPairs(m_slidingPairs);
        if (!m_impactPairs.empty()) mergeCollisionPairs(m_impactPairs);
        SustainedContact contact;
        for (const CollisionPair& pair : m_rollingPairs) {
            if (m_extracter.extractRolling(pair, contact)) m_rolling.queueContact(contact);
        }
        for (const CollisionPair& pair : m_slidingPairs) {
            if (m_extracter.extractSliding(pair, contact)) m_sliding.queueContact(contact);
        }
        for (const CollisionPair& pair : m_impactPairs) m_extracter.extractImpacts(pair, impacts, vehicles);
    }

    // Sorted by distance because only the first few are played; the stable sort keeps arrival
    // order among equals.
    std::stable_sort(impacts.begin(), impacts.end(), [&](const CollisionEffectData& a, const CollisionEffectData& b) {
        return fxDistanceSquared(a.position, camera) < fxDistanceSquared(b.position, camera);
    });
    // Gathered over the whole frame, each creation sounds once.
    for (const auto& [group, vehicle] : vehicles) {
        m_output.playVehicle({{"parts", vehicle.parts}, {"size", vehicle.size}, {"velocity", vehicle.speed}},
                             vehicle.position, vehicle.velocity);
    }
    const std::size_t played = std::min(impacts.size(), static_cast<std::size_t>(kMaxImpactEffectsPerFrame));
    for (std::size_t i = 0; i < played; ++i) {
        const CollisionEffectData& event = impacts[i];
        const std::map<std::string, TaggedValue> parameters{{"Size", makeNumberValue(event.size)},
                                                            {"Velocity", makeNumberValue(event.speed)},
                                                            {"Material", makeNumberValue(event.material)}};
        // A refusal ends the frame's impacts, and those farther from the camera are dropped.
        if (!m_output.playImpact(parameters, event.position, event.velocity, fxRotationTo(event.normal))) break;
    }
    // Runs even without contacts, so that old effects can end. Age grows by the buffers processed,
    // not by time: in a frame with none, unreported effects coast by dt but do not fade further.
    m_rolling.update(m_output, processed, dt);
    m_sliding.update(m_output, processed, dt);
}
