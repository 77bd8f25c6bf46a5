/*
 * Turns the first parent's power into a push on the host body, with a flame and a ground effect to
 * match. evaluate stores a pending 0 or 1, postSynchronize makes it the power in force together
 * with the level's numbers, onPhysicsTick pushes and casts a ray, and commit allows the next push.
 * The ray's result waits in m_groundRay until postSynchronize moves the ground effect. A level
 * change takes its own path: requestLevel records it, the client state carries it, and
 * readClientState adopts it. Clients steer their wobble phase by the received phase history.
 */
#include "VorlixCommon/Interactables/ThrusterController.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Effects/EffectManager.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Interactables/ControllerLinks.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsQueries.h"

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
// A list of 255 entries is already refused, so a kept list has at most 254 and its indexes fit the
// single byte of m_level.
constexpr std::size_t kMaxLevels = 255;
constexpr std::size_t kHistorySize = 10;
constexpr float kTick = 0.025f;

// Folds from above only: 6.5 becomes about 0.217, while exactly kTwoPi and negative values come
// back unchanged.
float wrapPhase(float phase)
{
    return phase > kTwoPi ? std::fmod(phase, kTwoPi) : phase;
}

// One generator per thread, seeded on that thread's first call, so constructing thrusters on
// several threads needs no lock.
std::mt19937& wobbleRandom()
{
    thread_local std::mt19937 generator{std::random_device{}()};
    return generator;
}

}  // namespace

ThrusterController::ThrusterController(std::uint32_t id) : ControllerBase(id)
{
    m_controllerType = ControllerType_Thruster;
    m_maxParentCount = 1;
    m_cycleSpeed = std::uniform_real_distribution<float>(kMinCycleSpeed, kMaxCycleSpeed)(wobbleRandom());
    m_cyclePhase = std::uniform_real_distribution<float>(0.0f, kTwoPi)(wobbleRandom());
    // Both flicker angles start together and drift apart in update, which advances them at
    // different rates.
    m_flickerA = m_flickerB = m_cyclePhase;
}

bool ThrusterController::loadDefinition(const Json::Value& typeData)
{
    // JsonCpp's const lookup by key must not be used on an array or a scalar, so a non-object is
    // replaced by the null value and ends in the last branch below.
    const Json::Value& levels = typeData.isObject() ? typeData["levels"] : Json::Value::nullSingleton();
    std::vector<Level> read;
    if (levels.isArray() && levels.size() >= kMaxLevels) {
        LOG_ERROR("Thruster level list max size: ", kMaxLevels, "; thruster ", getId(), " gets one default level");
    } else if (levels.isArray()) {
        for (const Json::Value& entry : levels) {
            Level level;
            if (entry.isObject()) {
                if (entry["averageForce"].isNumeric()) level.averageForce = entry["averageForce"].asFloat();
                if (entry["forceVariation"].isNumeric()) level.forceVariation = entry["forceVariation"].asFloat();
            }
            // An entry that is not an object still adds a default level, so later entries keep
            // their index.
            read.push_back(level);
        }
        if (read.empty()) LOG_ERROR("Thruster ", getId(), " has no levels; it gets one default level");
    } else {
        LOG_ERROR("Thruster ", getId(), " has no \"levels\" list; it gets one default level");
    }
    // m_levels must never be empty: clampLevel subtracts one from its size and applyLevel indexes
    // it.
    if (read.empty()) read.push_back(Level{});
    read.shrink_to_fit();
    m_levels = std::move(read);
    // Starts in the middle: five levels give index 2, four also give 2, and one gives 0.
    m_level = static_cast<std::uint8_t>(m_levels.size() / 2);
    applyLevel();
    return true;
}

// Takes 32 bits so that a large value is limited before it is narrowed: with five levels, 300
// becomes 4 and not the 44 a byte would keep.
std::uint8_t ThrusterController::clampLevel(std::uint32_t level) const
{
    return static_cast<std::uint8_t>(std::min<std::size_t>(level, m_levels.size() - 1));
}

// Copies the chosen level's numbers into the members the physics tick reads. It has to run after a
// change of m_level or m_levels for the push to follow.
void ThrusterController::applyLevel()
{
    m_level = clampLevel(m_level);
    m_averageForce = m_levels[m_level].averageForce;
    m_forceVariation = m_levels[m_level].forceVariation;
}

float ThrusterController::getLevelPower() const
{
    // Level 2 of five gives 2 / 4 = 0.5. The lower bound of 1 on the divisor makes a single level
    // give 0 instead of dividing by zero.
    return float(m_level) / std::max(float(m_levels.size()) - 1.0f, 1.0f);
}

ThrusterController::~ThrusterController()
{
    if (m_flameEffect) m_flameEffect->destroy();
    if (m_groundEffect) m_groundEffect->destroy();
}

void ThrusterController::makeEffects()
{
    // evaluate calls this every time, so a thruster built before the effect manager exists gets
    // its effects later, and one that has its flame creates no second.
    if (m_flameEffect || g_vorlixEffectManager == nullptr) return;
    m_flameEffect = g_vorlixEffectManager->createEffectOnHost("Thruster", static_cast<std::int32_t>(getId()));
    m_groundEffect = g_vorlixEffectManager->createEffect("Thruster - Ground effect");
}

void ThrusterController::evaluate()
{
    makeEffects();
    if (!getHostBodyProxy()) return;
    // Power is a switch here: a parent at 0.3 gives the full 1, and the strength comes from the
    // level alone. m_power is left as it is until postSynchronize.
    m_pendingPower = (!m_parentList.empty() && m_parentList.front()->getPower() > 0.0f) ? 1.0f : 0.0f;
    if (m_pendingPower > 0.0f) {
        m_flameRunning = true;
        if (m_flameEffect && !m_flameEffect->isPlaying()) m_flameEffect->start();
    } else if (m_flameRunning) {
        m_flameRunning = false;
        // The ground effect is the physics tick's to move; it is stopped once the frame is done.
        m_flameStopped = true;
        if (m_flameEffect) m_flameEffect->stop();
    }
    if (!m_flameEffect) return;
    Vec3f position, velocity, axisA, axisB;
    getAudioAttributes(position, velocity, axisA, axisB);
    m_flameEffect->setParameter(
        "velocity", makeNumberValue(std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z)));
    m_flameEffect->setParameter("power", makeNumberValue(getLevelPower()));
    m_groundEffect->setParameter("power", makeNumberValue(getLevelPower()));
}

// Runs on the world's task while evaluate may run on the session's, in either order: it touches
// neither the effects nor anything evaluate writes, and leaves what its ray found for
// postSynchronize.
void ThrusterController::onPhysicsTick()
{
    // A client replaces its own phase with the one received for the playback tick, then advances
    // it below like the server does.
    if (!SharedCore::isServer() && !m_phaseHistory.empty()) {
        float phase = 0.0f;
        if (lookupPhase(controllerLinks().getPlaybackTick(), phase)) m_cyclePhase = phase;
    }
    // The step is 0.005 to 0.0125 radians, so a full circle takes roughly 1257 ticks at the
    // slowest speed and 503 at the fastest.
    m_cyclePhase = wrapPhase(m_cyclePhase + m_cycleSpeed * kTick);
    // The phase has moved on by now, but the push and the ray happen at most once between two
    // commits.
    if (m_forceApplied) return;
    std::shared_ptr<BodyPhysicsProxy> proxy = getHostBodyProxy();
    btTransform frame;
    if (!proxy || !getHostSimulationTransform(frame)) return;
    btRigidBody* rigidBody = proxy->getRigidBody();
    if (!rigidBody) return;

    const btMatrix3x3& basis = frame.getBasis();
    // The columns are the part's axes in world space. With the default level the push along x, y
    // and z is (200, 0, -7500) at phase 0 and (0, 200, -7500) a quarter circle later: the side
    // force turns but keeps its size.
    const btVector3 x = basis.getColumn(0), y = basis.getColumn(1), z = basis.getColumn(2);
    const btVector3& centre = frame.getOrigin();
    // Pushes against the part's outward axis, towards the body, with the side force circling.
    const btVector3 force = (x * (m_forceVariation * std::cos(m_cyclePhase)) +
                             y * (m_forceVariation * std::sin(m_cyclePhase)) + z * -m_averageForce) *
                            m_power;
    // Switched off it leaves the body alone: a resting creation carrying it stays resting.
    if (m_power != 0.0f) {
        // Bullet's applyForce does not wake a sleeping body, so without this the push would not
        // move it.
        if (rigidBody->getActivationState() == ISLAND_SLEEPING) rigidBody->activate();
        // The offset from the centre of mass is what makes a thruster mounted off centre also turn
        // the body.
        rigidBody->applyForce(force, centre - rigidBody->getCenterOfMassPosition());
        noteBodyWritten(rigidBody);
    }

    if (std::shared_ptr<RigidBody> body = getHostBody()) {
        if (std::shared_ptr<PhysicsBase> physics = getWorldPhysics(body->getWorldId())) {
            PhysicsHit hit;
            // Starts half a unit out along the axis the exhaust leaves by. The ray is cast with
            // the power off too, so the ground distance stays current.
            const btVector3 from = centre + z * kRayStart;
            if (!physics->rayTestClosest(EPhysicsCastWorld::InterpolatedRaycastWorld, from, z * kRayLength, hit)) {
                m_groundRay = GroundRay{GroundRay::Missed};
            } else if (hit.proxyType == PhysicsProxyType::TerrainSurface || hit.proxyType == PhysicsProxyType::TerrainAsset) {
                m_groundRay = GroundRay{GroundRay::Terrain, hit.fraction, hit.point, hit.normal};
            } else {
                m_groundRay = GroundRay{GroundRay::Other};
            }
        }
    }
    // Set even when the power was zero, but not when a missing body or frame returned early, so
    // such a tick can be tried again before the next commit.
    m_forceApplied = true;
}

// The session runs commit at the end of every tick, with the world's task held between its ticks:
// the one place, ordered against both tasks, where the next tick's push is allowed.
void ThrusterController::commit()
{
    ControllerBase::commit();
    m_forceApplied = false;
}

void ThrusterController::postSynchronize(std::uint32_t)
{
    // The only place where m_power changes, so ticks before this call still push with the earlier
    // value. applyLevel then brings in a level that readClientState stored without applying.
    m_power = m_pendingPower;
    applyLevel();
    updateGroundEffect();
}

void ThrusterController::updateGroundEffect()
{
    // The stop comes before the ray result, so a terrain hit from the same frame can still set the
    // distance again below.
    if (m_flameStopped) {
        m_flameStopped = false;
        m_groundDistance = 1.0f;
        if (m_groundEffect) {
            m_groundEffect->setParameter("ground_distance", makeNumberValue(1.0f));
            m_groundEffect->stop();
        }
    }
    // Taken and reset, so a frame without a new ray leaves the effect where it was instead of
    // handling an old hit twice.
    const GroundRay ray = m_groundRay;
    m_groundRay = GroundRay{};
    switch (ray.result) {
    case GroundRay::NotCast:
    // Something other than terrain was hit: the effect keeps its last distance, place and playing
    // state.
    case GroundRay::Other:
        return;
    case GroundRay::Missed:
        m_groundDistance = 1.0f;
        if (m_groundEffect) {
            m_groundEffect->setParameter("ground_distance", makeNumberValue(1.0f));
            m_groundEffect->stop();
        }
        return;
    case GroundRay::Terrain:
        m_groundDistance = ray.fraction;
        if (m_groundEffect) {
            m_groundEffect->setParameter("ground_distance", makeNumberValue(ray.fraction));
            m_groundEffect->setPosition(Vec3f{ray.point.x(), ray.point.y(), ray.point.z()});
            // Turns the effect's z axis onto the terrain normal, so it lies flat on a slope.
            const glm::quat turn =
                quatFromTo(glm::vec3(0.0f, 0.0f, 1.0f), glm::vec3(ray.normal.x(), ray.normal.y(), ray.normal.z()));
            m_groundEffect->setRotation(turn);
            // The ray also reports terrain under an idle thruster, so the flame must be playing
            // before the ground effect may start.
            if (m_flameEffect && m_flameEffect->isPlaying() && !m_groundEffect->isPlaying()) m_groundEffect->start();
        }
        return;
    }
}

void ThrusterController::update(float dt)
{
    const bool active = m_power != 0.0f;
    const float w = dt * kTwoPi;
    // w is one full turn per unit of dt, so the pose angle makes ten turns in that time and the
    // flickers 3.7 and 7.3.
    m_poseAngle = wrapPhase(m_poseAngle + 10.0f * w);
    m_flickerA = wrapPhase(m_flickerA + 3.7f * w);
    m_flickerB = wrapPhase(m_flickerB + 7.3f * w);
    // Fades over a tenth of a unit of dt in either direction. The limits keep the pose weights
    // within 0 to 1.
    m_flame = std::clamp(m_flame + (active ? dt : -dt) * 10.0f, 0.0f, 1.0f);
    if (m_flameEffect) {
        m_flameEffect->setParameter("radius", makeNumberValue(m_flame * 1.75f));
        // The two sines move the factor between 0.8 and 1.0, so a full flame has an intensity of
        // 1.6 to 2.0.
        m_flameEffect->setParameter(
            "intensity", makeNumberValue(((std::sin(m_flickerA) + std::sin(m_flickerB)) * 0.05f + 0.9f) * m_flame * 2.0f));
    }
}

float ThrusterController::getPoseWeight(std::int32_t index) const
{
    const float d = float(m_levels.size()) - 1.0f;
    const float t = float(m_level) / (d <= 0.0f ? 1.0f : d);
    // s swings between 0 and m_flame. At half level (t = 0.5) with a full flame, s = 1 gives
    // weights 0.5, 0, 0.5 and s = 0 gives 0, 0.5, 0. With the flame out only pose 1 remains,
    // showing the level.
    const float s = (std::sin(m_poseAngle) + 1.0f) * 0.5f * m_flame;
    switch (index) {
    case 0: return (1.0f - t) * s;
    case 1: return (1.0f - s) * t;
    case 2: return s * t;
    default: return 0.0f;
    }
}

bool ThrusterController::onInteract(const std::shared_ptr<NetObj>&)
{
    return controllerOpenGuiHook ? controllerOpenGuiHook(self()) : false;
}

void ThrusterController::writeCreationData(BitStream& stream, bool toDatabase) const
{
    ControllerBase::writeCreationData(stream, toDatabase);
    stream.write(m_cycleSpeed);
    stream.write(m_cyclePhase);
}

void ThrusterController::readCreationData(BitStream& stream, bool fromDatabase)
{
    ControllerBase::readCreationData(stream, fromDatabase);
    float speed = 0.0f, phase = 0.0f;
    // Both values are read before either is used, so a short record changes neither.
    if (!stream.read(speed) || !stream.read(phase)) return;
    // Out-of-range or non-finite values from a peer or a file keep the local draw.
    if (speed >= kMinCycleSpeed && speed <= kMaxCycleSpeed) m_cycleSpeed = speed;
    if (phase >= 0.0f && phase <= kTwoPi) m_cyclePhase = m_flickerA = m_flickerB = phase;
}

void ThrusterController::writeUpdateState(BitStream& stream, bool toDatabase, bool initial) const
{
    ControllerBase::writeUpdateState(stream, toDatabase, initial);
    stream.write(m_level);
}

void ThrusterController::readUpdateState(BitStream& stream, bool fromDatabase)
{
    ControllerBase::readUpdateState(stream, fromDatabase);
    std::uint8_t level = 0;
    if (!stream.read(level)) return;
    // The index comes from the stream and must be limited to this thruster's own list before
    // applyLevel uses it.
    m_level = clampLevel(level);
    applyLevel();
}

void ThrusterController::writeTickState(BitStream& stream) const
{
    stream.write(m_cyclePhase);
}

void ThrusterController::readTickState(std::int32_t tick, BitStream& stream)
{
    float phase = 0.0f;
    if (!stream.read(phase) || !std::isfinite(phase)) return;
    // Drops the oldest entry first, which holds the history at ten. Entries are kept in order of
    // arrival, and lookupPhase relies on that being tick order.
    if (m_phaseHistory.size() == kHistorySize) m_phaseHistory.erase(m_phaseHistory.begin());
    m_phaseHistory.push_back(PhaseEntry{static_cast<std::uint32_t>(tick), phase});
}

bool ThrusterController::lookupPhase(std::uint32_t tick, float& phase) const
{
    if (m_phaseHistory.empty()) return false;
    // A tick outside the history takes the phase of the nearest end; nothing is extrapolated.
    if (tick <= m_phaseHistory.front().tick) {
        phase = m_phaseHistory.front().phase;
        return true;
    }
    for (std::size_t i = 1; i < m_phaseHistory.size(); ++i) {
        const PhaseEntry& older = m_phaseHistory[i - 1];
        const PhaseEntry& newer = m_phaseHistory[i];
        // Skipping a pair with equal ticks also keeps the division below from having a zero
        // divisor.
        if (tick > newer.tick || newer.tick == older.tick) continue;
        // Between tick 100 at phase 1.0 and tick 104 at phase 1.04, tick 101 gives f = 0.25 and
        // phase 1.01.
        const float f = float(tick - older.tick) / float(newer.tick - older.tick);
        phase = older.phase * (1.0f - f) + newer.phase * f;
        return true;
    }
    phase = m_phaseHistory.back().phase;
    return true;
}

void ThrusterController::requestLevel(std::uint8_t level)
{
    // m_level stays unchanged here; the dirty flag marks the request as waiting to be sent.
    m_pendingLevel = clampLevel(level);
    m_clientStateDirty = true;
}

void ThrusterController::writeClientState(BitStream& stream) const
{
    stream.write(m_pendingLevel);
}

void ThrusterController::readClientState(BitStream& stream)
{
    std::uint8_t level = 0;
    if (!stream.read(level)) return;
    m_level = clampLevel(level);
    markChanged();
}

void ThrusterController::saveJson(Json::Value& object) const
{
    object["level"] = static_cast<Json::UInt>(m_level);
}

void ThrusterController::loadJson(const Json::Value& object, std::int32_t, bool)
{
    const Json::Value& level = object["level"];
    // A missing, negative or non-integer level counts as 0. The loaded value goes out as a
    // request, just like one made by a player.
    requestLevel(clampLevel(level.isUInt() ? level.asUInt() : 0));
}
