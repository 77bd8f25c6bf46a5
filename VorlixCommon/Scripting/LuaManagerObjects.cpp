// The engine objects a content's scripts make the host hold or do: windows kept, shots in flight,
// particle systems alive and sounds playing, and rays, explosions and particle systems each tick, every one counted
// against its content's bound.
#include "VorlixCommon/Scripting/LuaManager.h"

#include <algorithm>

#include "VorlixCommon/Audio/AudioManagerInterface.h"
#include "VorlixCommon/Effects/ParticleSystemManager.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Projectiles/ProjectileManager.h"
#include "VorlixCommon/Projectiles/ProjectileWorldState.h"

// Counts what each content's scripts ask of the engine and refuses a request once that content is
// at its bound. chargeEngineUse covers uses that expire by themselves: per-tick counters that
// beginObjectTick zeroes, and shots that retireShots ages out of a ring. keepEngineObject and
// letGoEngineObject cover objects that stay until let go; there the content's count, the
// m_keptObjects entry and the VM's held bytes have to change together. Bindings come in through
// luaChargeEngineUse, which turns a refusal into a Lua error. beginObjectTick has to run each
// tick, because m_objectTick drives the shot ring too.
static_assert(LuaManager::kMaxProjectileTickOffset == std::int32_t(ProjectileManager::kRelayTickWindow),
              "a script's shot may be offset as far as a peer's is relayed");
// The shot ring has one slot per tick of this span, so a shot that could fly longer would drop out
// of the count while still in the air.
static_assert(LuaManager::kProjectileFlightTicks ==
                  ProjectileWorldState::kLifeTicks + std::uint32_t(LuaManager::kMaxProjectileTickOffset),
              "a shot is counted for as long as it may fly");

namespace {

struct KindText {
    const char* what;
    const char* when;
};

// By ScriptObjectKind.
constexpr KindText kKindTexts[kScriptObjectKinds] = {
    {"windows", "kept at once"},
    {"projectiles", "in flight"},
    {"raycasts", "a tick"},
    {"explosions", "a tick"},
    {"particle systems", "a tick"},
    {"sounds", "a tick"},
    {"impulses, torques and gravity changes", "a tick"},
    {"area triggers", "kept at once"},
};

// A given when replaces the table's phrase, for kinds bounded in two ways: a particle bound of 8
// with "alive" ends in "bound of 8 particle systems alive."
std::string refusalText(ScriptObjectKind kind, std::uint32_t bound, const char* when = nullptr)
{
    const KindText& text = kKindTexts[std::size_t(kind)];
    return logConcat("the content's scripts reached their bound of ", bound, " ", text.what, " ",
                     when != nullptr ? when : text.when, ".");
}

}  // namespace

// Only the per-tick counters restart. Kept objects and shots in flight outlive a tick, and shots
// are aged later, when their content next fires.
void LuaManager::beginObjectTick()
{
    ++m_objectTick;
    for (auto& [content, objects] : m_contentObjects)
        objects.thisTick.fill(0);
}

// A shot is counted in the slot of its tick modulo the ring's length and leaves the count when
// that slot comes round again. With 100 slots, a shot of tick 7 sits in slot 7 and is taken off at
// tick 107. A second call in the same tick takes no step, so it cannot wipe shots just charged.
void LuaManager::retireShots(ContentObjects& objects)
{
    if (objects.shotsByTick.empty())
        objects.shotsByTick.assign(kProjectileFlightTicks, 0);
    const std::uint64_t behind = m_objectTick - objects.shotsUpToTick;
    // One full round empties the ring, so a content silent for 1000 ticks still costs no more than
    // one pass over the slots.
    for (std::uint64_t step = 1; step <= behind && step <= kProjectileFlightTicks; ++step) {
        std::uint32_t& slot = objects.shotsByTick[(objects.shotsUpToTick + step) % kProjectileFlightTicks];
        objects.shotsInFlight -= slot;
        slot = 0;
    }
    objects.shotsUpToTick = m_objectTick;
}

// Splits a world-wide limit evenly among the contents that run and are not stopped, capped per
// content. A world of 1000 with three running gives 333 each, or 200 if perContent is 200. The
// share shrinks as contents start; one already above it keeps what it has but gets no more.
std::uint32_t LuaManager::worldShare(std::uint32_t world, std::uint32_t perContent) const
{
    std::uint32_t running = 0;
    for (const auto& [env, content] : m_contents)
        running += !content.stopped && content.running > 0 ? 1 : 0;
    return std::min(world / (running > 0 ? running : 1), perContent);
}

std::uint32_t LuaManager::projectileShare() const
{
    return worldShare(std::uint32_t(ProjectileWorldState::kMaxInstances), m_objectLimits.projectilesPerContent);
}

// The key under which both particle systems and sounds are counted; a hash of 0 becomes 1, so no
// content has the key 0.
std::uint64_t LuaManager::particleOwner(const Uuid& content)
{
    const std::uint64_t key = std::hash<Uuid>{}(content);
    return key != 0 ? key : 1;
}

void LuaManager::chargeRefusedCall()
{
    if (m_luaVM)
        m_luaVM->limits().chargeRefusedCall();
}

// Call this before the engine acts: true means the use is already counted, and nothing here gives
// a charge back. On false the counter is unchanged and refusal holds the text.
bool LuaManager::chargeEngineUse(const Uuid& content, ScriptObjectKind kind, std::string& refusal)
{
    ContentObjects& objects = m_contentObjects[content];
    if (kind == ScriptObjectKind::Projectile) {
        // Has to come before the count is read and raised: it drops expired shots and empties the
        // slot that this tick's shots are about to use.
        retireShots(objects);
        const std::uint32_t share = projectileShare();
        if (objects.shotsInFlight >= share) {
            chargeRefusedCall();
            refusal = refusalText(kind, share);
            return false;
        }
        ++objects.shotsInFlight;
        ++objects.shotsByTick[m_objectTick % kProjectileFlightTicks];
        return true;
    }
    const std::uint32_t bound = kind == ScriptObjectKind::Raycast     ? m_objectLimits.raycastsPerContentTick
                                : kind == ScriptObjectKind::Explosion ? m_objectLimits.explosionsPerContentTick
                                : kind == ScriptObjectKind::Particle  ? m_objectLimits.particlesPerContentTick
                                : kind == ScriptObjectKind::Sound     ? m_objectLimits.soundsPerContentTick
                                                                      : m_objectLimits.forcesPerContentTick;
    std::uint32_t& used = objects.thisTick[std::size_t(kind)];
    if (used >= bound) {
        chargeRefusedCall();
        refusal = refusalText(kind, bound);
        return false;
    }
    // Particle systems have a second bound on those alive, asked of the manager by owner key;
    // without a manager only the tick's bound applies.
    if (kind == ScriptObjectKind::Particle && g_vorlixParticleSystemManager != nullptr) {
        const std::uint32_t share =
            worldShare(ParticleSystemManager::kMaxSystems, m_objectLimits.particlesPerContent);
        if (g_vorlixParticleSystemManager->ownedSystems(particleOwner(content)) >= share) {
            chargeRefusedCall();
            refusal = refusalText(kind, share, "alive");
            return false;
        }
    }
    if (kind == ScriptObjectKind::Sound && g_vorlixAudioManagerInterface != nullptr) {
        const std::uint32_t voices = g_vorlixAudioManagerInterface->voiceCount();
        // A voice count of 0 would make the share 0 and refuse every sound, so then only the
        // content's own cap counts.
        const std::uint32_t share =
            voices != 0 ? worldShare(voices, m_objectLimits.soundsPerContent) : m_objectLimits.soundsPerContent;
        if (g_vorlixAudioManagerInterface->ownedSounds(particleOwner(content)) >= share) {
            chargeRefusedCall();
            refusal = refusalText(kind, share, "playing");
            return false;
        }
    }
    ++used;
    return true;
}

bool LuaManager::keepEngineObject(const Uuid& content, ScriptObjectKind kind, std::uint64_t key, std::size_t bytes,
                                  bool (*stillLive)(std::uint64_t key), std::string& refusal)
{
    // Keeping a key again replaces its old entry instead of counting twice: a content at 4 of 4
    // drops to 3, then returns to 4. If the call is then refused, the old entry stays gone.
    letGoEngineObject(key);
    std::uint32_t& kept = m_contentObjects[content].kept[std::size_t(kind)];
    const std::uint32_t bound =
        kind == ScriptObjectKind::Trigger ? m_objectLimits.triggersPerContent : m_objectLimits.windowsPerContent;
    if (kept >= bound && stillLive) {
        // Keys are gathered first because letGoEngineObject erases from m_keptObjects, which would
        // invalidate the iterator of the loop above.
        std::vector<std::uint64_t> gone;
        for (const auto& [otherKey, object] : m_keptObjects)
            if (object.kind == kind && object.content == content && !stillLive(otherKey))
                gone.push_back(otherKey);
        for (const std::uint64_t goneKey : gone)
            letGoEngineObject(goneKey);
    }
    // kept refers to the same counter that letGoEngineObject lowers, so room made by the sweep is
    // seen here.
    if (kept >= bound) {
        chargeRefusedCall();
        refusal = refusalText(kind, bound);
        return false;
    }
    // Memory is claimed before the count goes up, so a failure here leaves nothing to undo.
    if (!m_luaVM->holdObject(key, bytes)) {
        refusal = "not enough memory";
        return false;
    }
    ++kept;
    m_keptObjects[key] = KeptObject{content, kind};
    return true;
}

// An unknown key is ignored, so letting go twice is harmless. The entry itself says whose count to
// lower.
void LuaManager::letGoEngineObject(std::uint64_t key)
{
    const auto found = m_keptObjects.find(key);
    if (found == m_keptObjects.end())
        return;
    --m_contentObjects[found->second.content].kept[std::size_t(found->second.kind)];
    m_keptObjects.erase(found);
    if (m_luaVM)
        m_luaVM->releaseObject(key);
}

std::uint32_t LuaManager::keptEngineObjects(const Uuid& content, ScriptObjectKind kind) const
{
    const auto found = m_contentObjects.find(content);
    return found == m_contentObjects.end() ? 0 : found->second.kept[std::size_t(kind)];
}

// luaL_error does not return, so a refusal ends the calling binding at this point. Without a
// manager or VM the use goes uncounted and the binding carries on.
void luaChargeEngineUse(lua_State* L, ScriptObjectKind kind, const char* failure)
{
    LuaManager* manager = LuaManager::fromState(L);
    LuaVM* vm = LuaVM::fromState(L);
    if (manager == nullptr || vm == nullptr)
        return;
    std::string refusal;
    if (!manager->chargeEngineUse(vm->callerEnvironment(L), kind, refusal))
        luaL_error(L, "%s %s", failure, refusal.c_str());
}
