/*
 * Moves the platform in fixed steps toward a whole-numbered level and turns the owner's key into
 * changes of that level. On the client a direction passes from setRequestedDirection to
 * writeAction. On the server readAction stores it and applyDirection turns it into setLevel. The
 * new level reaches the peers through the update state, and applyTick lets the height follow it,
 * then places the proxies, moves the carried bodies and decides on the sound.
 */
#include "VorlixCommon/ObjectModel/Lift/Lift.h"

#include <algorithm>
#include <cmath>

#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/IntegerGridTransform.h"
#include "VorlixCommon/Physics/PhysicsProxy.h"

#define LIFT_ASSERT_TEXT(condition, text) \
    do { if (!(condition)) ::assertFailed(text, ::logSourceName(__FILE__), __LINE__); } while (0)

// The hook is looked up at each call, so one installed after start-up is still found.
std::function<std::shared_ptr<AudioEventInterface>(const std::string&)> Lift::s_createAudioEvent =
    [](const std::string& name) { return liftCreateAudioEventHook ? liftCreateAudioEventHook(name) : nullptr; };

namespace {
constexpr float kReachedEpsilon = 1.1920929e-07f;

std::int32_t signOf(std::int64_t value)
{
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}
}  // namespace

std::int32_t Lift::clampLevel(std::int64_t level)
{
    // Out-of-range levels stop at the ends: -3 becomes 0 and 25 becomes 20.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(level, 0, kMaxLevel));
}

Lift::Lift(std::int32_t id, std::uint16_t worldId, const std::uint64_t& ownerId)
    : NetObj(id), m_uWorldId(worldId), m_ownerId(ownerId)
{
}

Lift::Lift(std::int32_t id) : NetObj(id) {}

Lift::~Lift()
{
    // The proxies free their rigid bodies and query objects, which still point at the shapes.
    m_baseProxy.reset();
    m_platformProxy.reset();
    // A Bullet compound does not own its child shapes, so the boxes and the column are deleted one
    // by one after the compounds that point at them.
    delete m_pBaseCompound;
    delete m_pPlatformCompound;
    delete m_pBaseBoxX;
    delete m_pBaseBoxY;
    delete m_pColumnShape;
    delete m_pPlatformBoxX;
    delete m_pPlatformBoxY;
}

void Lift::destroy()
{
    LIFT_ASSERT_TEXT(m_bodySet_s.empty(), "m_bodySet_s.size() == 0");
    LIFT_ASSERT_TEXT(SharedCore::isServer(), "SharedCore::isServer()");
    // Destroying a lift that still carries bodies would leave them naming a dead lift.
    if (!m_bodySet_s.empty()) return;
    NetObj::destroy();
}

void Lift::resetLevel(std::int32_t level)
{
    // Target, height and previous level all become equal, so the next applyTick sees neither a
    // step nor a changed level: the platform stands there at once, without travel or sound.
    m_level = clampLevel(level);
    m_height = static_cast<float>(m_level);
    m_displayHeight = m_height;
    m_previousLevel = m_height;
    m_activeDirection = 0;
    m_requestedDirection = 0;
    m_owedDirection = 0;
    m_bHoldWaiting = false;
}

// ---- Network and save forms ---------------------------------------------------------------------

void Lift::writeCreationData(BitStream& stream, bool) const
{
    stream.write(m_ownerId);
    stream.write(m_uWorldId);
    writeVec3i(stream, m_position);
    stream.write(m_level);
}

void Lift::readCreationData(BitStream& stream, bool)
{
    // Read into locals first, in the order writeCreationData uses, so a stream that ends early
    // leaves the lift's fields untouched.
    std::uint64_t owner = 0;
    std::uint16_t world = 0;
    Vec3i position;
    std::int32_t level = 0;
    if (!stream.read(owner) || !stream.read(world) || !readVec3i(stream, position) || !stream.read(level)) {
        logInfo("Lift ", m_iId, ": creation data too short");
        return;
    }
    m_ownerId = owner;
    m_uWorldId = world;
    m_position = position;
    resetLevel(level);
}

void Lift::writeUpdateState(BitStream& stream, bool, bool) const
{
    stream.write(m_level);
}

void Lift::readUpdateState(BitStream& stream, bool)
{
    std::int32_t level = 0;
    if (!stream.read(level)) {
        logInfo("Lift ", m_iId, ": update state too short");
        return;
    }
    // Only the target changes here. The height stays, and applyTick walks it to the new level,
    // unlike resetLevel, which jumps.
    m_level = clampLevel(level);
    bumpRevision();
}

// ---- Level and direction ------------------------------------------------------------------------

void Lift::setLevel(std::int32_t level)
{
    LIFT_ASSERT_TEXT(SharedCore::isServer(), "SharedCore::isServer()");
    const std::int32_t old = m_level;
    m_level = clampLevel(level);
    // Compared after clamping, so asking for 21 at level 20 marks nothing.
    if (m_level != old) markChanged();
}

void Lift::applyDirection()
{
    // A direction still held goes before an owed one, which counts only once the key is up.
    const std::int32_t direction = m_activeDirection != 0 ? m_activeDirection : m_owedDirection;
    if (direction == 0) return;
    const float level = static_cast<float>(m_level);
    float next = m_height;
    if (level > m_height) next = std::min(m_height + kStep, level);
    else if (level < m_height) next = std::max(m_height - kStep, level);
    // Looks one step ahead without moving. Going up to level 5, a height of 4.9 would land on 5,
    // so level 6 is asked for now and the platform does not pause. From 4.5 it would reach only
    // 4.6625, so the call waits.
    if (std::fabs(next - level) >= kReachedEpsilon) return;
    setLevel(m_level + direction);
    m_owedDirection = 0;
}

void Lift::setRequestedDirection(std::int32_t direction)
{
    const std::int32_t d = signOf(direction);
    // Overwriting the unsent direction with 0 would lose a short tap, so the hold is only noted
    // here and clearActionPending brings it up.
    if (d == 0 && m_bActionPending && m_requestedDirection != 0) {
        m_bHoldWaiting = true;
        return;
    }
    m_bHoldWaiting = false;
    m_bActionPending = d != m_requestedDirection;
    m_requestedDirection = d;
}

void Lift::clearActionPending()
{
    m_bActionPending = false;
    if (!m_bHoldWaiting) return;
    m_bHoldWaiting = false;
    m_requestedDirection = 0;
    // Pending again at once, so the hold goes out as an action of its own: a tap sends +1, then 0.
    m_bActionPending = true;
}

void Lift::writeAction(BitStream& stream) const
{
    stream.write(m_requestedDirection);
}

bool Lift::readAction(BitStream& stream)
{
    std::int32_t direction = 0;
    if (!stream.read(direction)) return false;
    m_activeDirection = signOf(direction);
    // A hold leaves the owed direction alone. If +1 and 0 both arrive before applyDirection runs,
    // the active direction is 0 but the owed +1 still moves the lift one level.
    if (m_activeDirection != 0) m_owedDirection = m_activeDirection;
    m_bActionPending = true;
    return true;
}

// ---- Per tick -----------------------------------------------------------------------------------

void Lift::applyTick()
{
    const float level = static_cast<float>(m_level);
    const bool changed = level != m_previousLevel;
    const float old = m_height;
    // The min and max make the last step land exactly on the level, which the equality tests in
    // moveBodies and updateSound rely on. One level takes seven ticks: six full steps make 0.975,
    // the seventh covers the remaining 0.025.
    if (level > old) m_height = std::min(old + kStep, level);
    else if (level < old) m_height = std::max(old - kStep, level);

    updatePhysicsProxies();

    const float step = m_height - old;
    // Runs once more with a step of 0 after the last moving tick, so the bodies are set to rest
    // again and one more update is queued for them.
    if (step != 0.0f || m_lastStep != 0.0f) moveBodies(step);
    updateSound(changed, step, level);

    m_lastStep = step;
    m_previousLevel = level;
}

void Lift::updateSound(bool changed, float step, float level)
{
    // The event itself is driven by the audio layer; here only whether it plays is decided, so
    // a silent peer follows the same rules. The stop test rounds the height against this tick's
    // direction of travel: judged by the previous tick's, a platform starting upward from rest
    // would stop its sound in the very tick that started it.
    const auto h = static_cast<std::int32_t>(static_cast<float>(m_activeDirection) + m_height);
    // Pushing against an end makes no sound: height 20 with direction +1 gives 21, height 0 with
    // -1 gives -1.
    if (h >= 0 && h <= kMaxLevel && !m_bSoundPlaying && changed) m_bSoundPlaying = true;
    if (m_bSoundPlaying) {
        // Rounds back against the travel, so the result equals the level only on arrival: rising
        // to 6, a height of 5.975 gives 5 and the sound goes on.
        const float s = step > 0.0f ? std::floor(m_height) : std::ceil(m_height);
        if (s == level) m_bSoundPlaying = false;
    }
}

void Lift::initialize()
{
    m_bActionPending = false;
    m_lastStep = 0.0f;
    buildProxy(false);
    buildProxy(true);
    m_usageSound = s_createAudioEvent ? s_createAudioEvent("Lift usage") : nullptr;
    m_bSoundPlaying = false;
    markChanged();
}
