/*
 * Queues removals and pushes and carries them out in the host's tick. Each removal request is
 * checked when it is taken out, changes shapes through the services, then either leaves debris for
 * the end of the tick or sends an effect at once, and notes its body as touched. Touched bodies
 * are settled only after both removal queues have run dry, so a body hit many times is split once.
 * The global pointer and the two script hooks are set and cleared together with the registered
 * instance.
 */
#include "VorlixCommon/Requests/RequestManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Scripting/LuaExplosion.h"
#include "VorlixCommon/Scripting/LuaShapeDestruction.h"

RequestManager* g_vorlixRequestManager = nullptr;

namespace {

constexpr const char* kDebrisPartSet = "Explosion - DebrisPart";
constexpr const char* kDebrisBlockSet = "Explosion - DebrisBlock";

// Stores the bit pattern, not a converted number: 1.0f becomes 0x3F800000. memcpy is used because
// reading a float through an integer pointer is undefined behaviour. The tag tells this 32-bit
// payload from a colour, which has the same size.
TaggedValue floatValue(float value)
{
    TaggedValue tagged;
    tagged.tag = 3;
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    tagged.setU32(0, bits);
    return tagged;
}

TaggedValue colorValue(std::uint32_t color)
{
    TaggedValue tagged;
    tagged.tag = 2;
    tagged.setU32(0, color);
    return tagged;
}

TaggedValue networkIdValue(std::uint16_t id)
{
    TaggedValue tagged;
    tagged.tag = 1;
    tagged.setU16(id);
    return tagged;
}

}  // namespace

// One instance at a time may be registered. The hooks capture nothing and look the global up on
// each call, so they hold no pointer of their own to this object.
RequestManager::RequestManager(std::shared_ptr<RequestManagerServices> services) : m_services(std::move(services))
{
    VORLIX_ASSERT(g_vorlixRequestManager == nullptr);
    g_vorlixRequestManager = this;
    // Scripts' part removals wait for the tick like every other removal.
    g_luaShapeDestructionQueue = [](const ShapeDestructionRequest& request) {
        if (g_vorlixRequestManager)
            g_vorlixRequestManager->requestShapeDestruction(request);
    };
    g_luaExplosionHandler = [](const LuaExplosionRequest& request) {
        // With no manager registered the script gets true, the same answer onScriptExplosion gives
        // without services.
        return g_vorlixRequestManager == nullptr || g_vorlixRequestManager->onScriptExplosion(request);
    };
}

RequestManager::~RequestManager()
{
    // Only the registered instance clears the global and the hooks; any other leaves them to their
    // owner.
    if (g_vorlixRequestManager == this) {
        g_vorlixRequestManager = nullptr;
        g_luaShapeDestructionQueue = nullptr;
        g_luaExplosionHandler = nullptr;
    }
}

// The hashes are set even without services; only the limits fall back to the default, when there
// are no services or the set does not exist.
void RequestManager::initDebrisEffects()
{
    const auto limitOf = [this](const char* name) {
        if (!m_services)
            return kDefaultDebrisLimit;
        const std::optional<std::uint32_t> maxInstances = m_services->effectSetMaxInstances(name);
        if (!maxInstances)
            return kDefaultDebrisLimit;
        // A limit of 0 would divide by zero in the stride; one effect per player is the least.
        return std::max<std::uint32_t>(*maxInstances, 1);
    };
    m_debrisPartEffectHash = hashName64(kDebrisPartSet);
    m_debrisPartMaxInstances = limitOf(kDebrisPartSet);
    m_debrisBlockEffectHash = hashName64(kDebrisBlockSet);
    m_debrisBlockMaxInstances = limitOf(kDebrisBlockSet);
}

// Only appends. Whether the body still exists and the shape may be removed is decided when the
// tick takes the request out, since earlier requests can change both.
void RequestManager::requestBlockRegion(const BlockRegionRequest& request)
{
    if (m_services && m_services->isServer())
        m_blockRegionRequests.push_back(request);
}

void RequestManager::requestShapeDestruction(const ShapeDestructionRequest& request)
{
    if (m_services && m_services->isServer())
        m_shapeDestructionRequests.push_back(request);
}

void RequestManager::requestImpulsePoint(const ImpulsePointRequest& request)
{
    if (m_services && m_services->isServer())
        m_impulsePointQueueDelayed.push_back(request);
}

void RequestManager::onGameTick(std::uint32_t)
{
    if (!m_services || !m_services->isServer())
        return;
    // Due pushes go first and the delayed ones move up afterwards. A push queued together with a
    // removal before tick N is moved up in N, while the removal is done and the body split, and is
    // applied in N+1. Swapping before impulseOnPoints would push the body while it is still whole.
    impulseOnPoints();
    swapDelayedImpulses();
    removeBlocks();
    removeParts();
    processTouchedBodies();
    const std::vector<RequestPlayer> players = m_services->players();
    // One slot per player, at the same index as in players. The part pass can change the counts
    // and the block pass reads what it left, so the two calls must keep this order and share one
    // player list.
    std::vector<std::uint32_t> counters(players.size(), 0);
    playDebrisPartEffects(players, counters);
    playDebrisBlockEffects(players, counters);
}

void RequestManager::swapDelayedImpulses()
{
    // The due pushes were already applied this tick; without the clear, the swap would put them
    // into the delayed queue and they would come round again.
    m_impulsePointQueue.clear();
    m_impulsePointQueue.swap(m_impulsePointQueueDelayed);
    VORLIX_ASSERT(m_impulsePointQueueDelayed.empty());
}

void RequestManager::touchBody(std::int32_t bodyId)
{
    const auto id = static_cast<std::uint32_t>(bodyId);
    if (std::find(m_touchedBodyIds.begin(), m_touchedBodyIds.end(), id) == m_touchedBodyIds.end())
        m_touchedBodyIds.push_back(id);
}

// Settles each touched body once, then checks each lift once. Lifts wait until all bodies are
// settled: if bodies 7 and 9 both rest on lift 3, it is validated a single time, after both have
// been split or destroyed.
void RequestManager::processTouchedBodies()
{
    std::vector<std::uint32_t> lifts;
    for (const std::uint32_t id : m_touchedBodyIds) {
        const auto bodyId = static_cast<std::int32_t>(id);
        if (!m_services->bodyExists(bodyId))
            continue;
        const std::uint32_t lift = m_services->settleBody(bodyId);
        if (lift != 0 && std::find(lifts.begin(), lifts.end(), lift) == lifts.end())
            lifts.push_back(lift);
    }
    m_touchedBodyIds.clear();
    for (const std::uint32_t lift : lifts)
        m_services->validateLiftBodies(lift);
}

// Trial division over numbers divisible by neither 2 nor 3. From 24 the first candidate is 25,
// which 5 divides; 26, 27 and 28 are skipped, and 29 is returned.
std::uint32_t nextPrime(std::uint32_t x)
{
    if (x < 2)
        return 2;
    if (x < 3)
        return 3;
    // The 64-bit counter keeps the step past the largest 32-bit x from wrapping to 0.
    for (std::uint64_t candidate = std::uint64_t{x} + 1;; ++candidate) {
        if (candidate % 2 == 0 || candidate % 3 == 0)
            continue;
        // Below 25 a number without the factors 2 and 3 is prime, as its smallest other factor
        // would be at least 5.
        if (candidate < 25)
            return static_cast<std::uint32_t>(candidate);
        bool prime = true;
        // Primes above 3 lie next to a multiple of 6, so testing k and k + 2 in steps of 6 covers
        // 5, 7, 11, 13 and so on.
        for (std::uint64_t k = 5; k * k <= candidate; k += 6) {
            if (candidate % k == 0 || candidate % (k + 2) == 0) {
                prime = false;
                break;
            }
        }
        if (prime)
            return static_cast<std::uint32_t>(candidate);
    }
}

// Builds the rotation from the angle between the axes and their cross product. For d = (1, 0, 0)
// the dot product is 0, the angle 90 degrees and the axis nearly +y, giving about (0, 0.707, 0,
// 0.707). A zero d gives angle 0 and so the identity.
btQuaternion orientationFromReferenceAxis(const btVector3& d)
{
    btVector3 reference(0.0f, 0.0001f, 0.9999f);
    // An exact match would leave no cross product, so the reference is tilted slightly the other
    // way.
    if (d == reference)
        reference = btVector3(0.0f, -0.0001f, 0.9999f);
    const float lengths = std::sqrt(d.length2() * reference.length2());
    // Rounding can take the ratio just past 1, where acos returns NaN; the clamp prevents that.
    const float angle = lengths == 0.0f ? 0.0f : std::acos(std::clamp(reference.dot(d) / lengths, -1.0f, 1.0f));
    btVector3 axis = reference.cross(d);
    // A direction along the reference (either way) has no axis; turning about x is as good as any.
    if (axis.length2() == 0.0f)
        axis = btVector3(1.0f, 0.0f, 0.0f);
    btQuaternion q(axis.normalized(), angle);
    // Same sign as the conversion from a rotation matrix, which makes its largest component
    // positive.
    const float values[4] = {q.x(), q.y(), q.z(), q.w()};
    int largest = 3;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(values[i]) > std::fabs(values[largest]))
            largest = i;
    // Negating all four components keeps the rotation. For d = (-1, 0, -1) about (0, -0.924, 0,
    // 0.383) becomes (0, 0.924, 0, -0.383).
    if (values[largest] < 0.0f)
        q = btQuaternion(-q.x(), -q.y(), -q.z(), -q.w());
    return q;
}

void writeDebrisEffectMessage(BitStream& stream, std::uint64_t setKey, const EffectParameters& parameters,
                              const btVector3& position, const btQuaternion& rotation)
{
    stream.write(setKey);
    // The count goes ahead of the pairs because their number varies; names are sent as 64-bit
    // hashes.
    stream.write(static_cast<std::uint32_t>(parameters.size()));
    for (const auto& [name, value] : parameters) {
        stream.write(hashName64(name));
        writeTaggedValue(value, stream);
    }
    const float where[3] = {position.x(), position.y(), position.z()};
    const float velocity[3] = {0.0f, 0.0f, 0.0f};
    const float turn[4] = {rotation.x(), rotation.y(), rotation.z(), rotation.w()};
    stream.writeCompound(where, 3);
    stream.writeCompound(velocity, 3);
    stream.writeCompound(turn, 4);
}

// ---- Removal ------------------------------------------------------------------------------------

bool RequestManager::isRemovable(const Uuid& shapeUuid, std::uint8_t level, std::uint8_t force) const
{
    if (force != 0)
        return true;
    const std::optional<int> quality = m_services->qualityLevel(shapeUuid);
    return quality && *quality != 0 && *quality <= static_cast<int>(level);
}

// Other sources, explosions among them, get an empty name, which callers take as nothing to send.
std::string RequestManager::effectNameFor(const Uuid& shapeUuid, std::uint8_t source) const
{
    if (source == DestructionSource_Projectile)
        return m_services->materialEffectName(shapeUuid, "destroyEffectProjectile");
    if (source == DestructionSource_Sledgehammer)
        return m_services->materialEffectName(shapeUuid, "destroyEffectHammer");
    return {};
}

void RequestManager::removeBlocks()
{
    while (!m_blockRegionRequests.empty()) {
        // A copy, because pop_front destroys the element.
        const BlockRegionRequest request = m_blockRegionRequests.front();
        m_blockRegionRequests.pop_front();
        if (!m_services->bodyExists(request.bodyId))
            continue;
        // Read before the cut, so the debris is placed by the pose the body had while still whole.
        const btTransform toWorld = m_services->bodySimulationTransform(request.bodyId);
        EffectParameters parameters;
        parameters["Material"] = floatValue(m_services->materialSoundId(request.shapeUuid));
        if (const std::optional<RequestChildShape> hit = m_services->childShape(request.childShapeId))
            parameters["Color"] = colorValue(hit->color);

        // The region as a box of its size placed at regionMin: from (2, 0, 0) to (5, 1, 1) the
        // size is (3, 1, 1).
        const CellBox requestBox{request.regionMax - request.regionMin, CellFace::All};
        std::vector<RequestChildShape> candidates;
        for (const RequestChildShape& shape : m_services->childShapes(request.bodyId)) {
            if (!shape.isBlock)
                continue;
            if (cellBoxesTouch(shape.box, shape.gridPosition, requestBox, request.regionMin) != 2)
                continue;
            if (isRemovable(shape.shapeUuid, request.level, request.force))
                candidates.push_back(shape);
        }
        // The ids keep the order of candidates, because cuts[i] is matched with candidates[i]
        // below.
        std::vector<std::int32_t> candidateIds;
        for (const RequestChildShape& candidate : candidates)
            candidateIds.push_back(candidate.id);
        const std::vector<BlockCut> cuts =
            candidateIds.empty() ? std::vector<BlockCut>{}
                                 : m_services->removeBlockRegion(request.bodyId, candidateIds, request.regionMin,
                                                                 request.regionMax);
        for (std::size_t i = 0; i < cuts.size() && i < candidates.size(); ++i) {
            const BlockCut& cut = cuts[i];
            if (!cut.done || request.source != DestructionSource_Explosion)
                continue;
            parameters["Renderable"] = networkIdValue(m_services->renderableId(request.shapeUuid));
            parameters["Color"] = colorValue(candidates[i].color);
            // The mass is read after the cut, so it no longer has to match the body that was hit.
            parameters["Size"] = floatValue(m_services->bodyMass(request.bodyId) * 1.3020834e-05f);
            // Taken before the push, so it is the index of the entry about to be added, which all
            // cells of this cut then share.
            const auto paramsIndex = static_cast<std::uint32_t>(m_debrisBlockParams.size());
            m_debrisBlockParams.push_back({parameters, request.position});
            // A player never gets more than the two limits' worth, so cells beyond the cap would
            // only cost memory and distance tests; a huge block cut open stops adding there.
            for (int x = cut.first.x; x < cut.last.x && m_debrisBlocks.size() < kMaxDebrisBlocks; ++x)
                for (int y = cut.first.y; y < cut.last.y && m_debrisBlocks.size() < kMaxDebrisBlocks; ++y)
                    for (int z = cut.first.z; z < cut.last.z && m_debrisBlocks.size() < kMaxDebrisBlocks; ++z)
                        m_debrisBlocks.push_back(
                            {paramsIndex, toWorld * (btVector3(float(x), float(y), float(z)) * 0.25f)});
        }
        if (request.source != DestructionSource_Explosion) {
            const std::string effect = effectNameFor(request.shapeUuid, request.source);
            if (!effect.empty())
                m_services->sendEffect(effect, &parameters, request.position - request.direction * 0.125f,
                                    orientationFromReferenceAxis(request.direction));
        }
        touchBody(request.bodyId);
    }
}

// A second request for the same part finds no child shape any more and is dropped without another
// effect. The shape is fetched before it is destroyed because its colour is still needed for the
// debris.
void RequestManager::removeParts()
{
    while (!m_shapeDestructionRequests.empty()) {
        const ShapeDestructionRequest request = m_shapeDestructionRequests.front();
        m_shapeDestructionRequests.pop_front();
        if (!m_services->bodyExists(request.bodyId))
            continue;
        const std::optional<RequestChildShape> shape = m_services->childShape(request.childShapeId);
        if (!shape || !isRemovable(shape->shapeUuid, request.level, request.force))
            continue;
        if (!m_services->destroyChildShape(request.bodyId, request.childShapeId))
            continue;
        if (request.source == DestructionSource_Explosion) {
            DebrisPartEffect debris;
            debris.parameters["Material"] = floatValue(m_services->materialSoundId(request.shapeUuid));
            debris.parameters["Renderable"] = networkIdValue(m_services->renderableId(request.shapeUuid));
            debris.parameters["Color"] = colorValue(shape->color);
            debris.position = request.position;
            // Debris faces back against the direction, whereas the effect of a direct hit is
            // turned along it.
            debris.rotation = orientationFromReferenceAxis(-request.direction);
            m_debrisPartEffects.push_back(std::move(debris));
        } else {
            const std::string effect = effectNameFor(request.shapeUuid, request.source);
            // The effect starts 0.125 back along the direction, half a cell for a unit vector: a
            // hit at x = 1 moving along +x plays at x = 0.875.
            if (!effect.empty())
                m_services->sendEffect(effect, nullptr, request.position - request.direction * 0.125f,
                                    orientationFromReferenceAxis(request.direction));
        }
        touchBody(request.bodyId);
    }
}
