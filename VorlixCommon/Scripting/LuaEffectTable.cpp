// vd.effect and the Effect value: client scripts play an effect set once, or hold a handle on one
// that they start, stop, move and parameterise. A handle is free in the world or bound to a host
// interactable part; a bound one only takes offsets.
#include <ostream>
#include <sstream>

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Effects/EffectManager.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaObjectHandles.h"
#include "VorlixCommon/Scripting/LuaClientTables.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"
#include "VorlixCommon/Scripting/LuaVM.h"

namespace {

constexpr const char* kEffect = "Effect";
constexpr std::uint32_t kEffectTypeId = 20005;

// The value: the effect's id, and the host it was made on (-1: free), which never changes; the
// account of the state's limits its effect is charged to until the handle is collected.
struct LuaEffectHandle {
    std::int32_t id = 0;
    std::int32_t hostId = -1;
    std::uint32_t account = LuaLimits::kGameAccount;
};

// What a kept effect costs the host: the effect with its shared count, and its node in the
// manager's table.
constexpr std::size_t kEffectHeldBytes = LuaLimits::blockCost(sizeof(Effect) + 16) + LuaLimits::blockCost(64);

const LuaEffectHandle& effectHandle(lua_State* L, int index)
{
    return *static_cast<const LuaEffectHandle*>(luaL_checkudata(L, index, kEffect));
}

// The set's name as known to the manager: as given, else prefixed with the running content's
// uuid; raises "Effect not found" with the name as given.
std::string knownEffectName(lua_State* L, const std::string& name)
{
    if (g_vorlixEffectManager == nullptr)
        luaL_error(L, "Effect not found: '%s'", name.c_str());
    if (g_vorlixEffectManager->findEffectSet(hashName64(name)) != nullptr)
        return name;
    if (LuaVM* vm = LuaVM::fromState(L)) {
        const Uuid content = vm->callerEnvironment(L);
        if (!content.isNil()) {
            const std::string prefixed = content.toString() + name;
            if (g_vorlixEffectManager->findEffectSet(hashName64(prefixed)) != nullptr)
                return prefixed;
        }
    }
    luaL_error(L, "Effect not found: '%s'", name.c_str());
    return {};
}

Vec3f toVec3f(const LuaVec3& v) { return {v.x, v.y, v.z}; }
glm::quat toGlmQuat(const LuaQuat& q) { return glm::quat(q.w, q.x, q.y, q.z); }

int playEffect(lua_State* L)
{
    clientOnly(L);
    luaCheckArgCountRange(L, 2, 4);
    const std::string name = luaToString(L, 1);
    const Vec3f position = toVec3f(*checkVec3(L, 2));
    const Vec3f velocity = lua_isnoneornil(L, 3) ? Vec3f{} : toVec3f(*checkVec3(L, 3));
    const glm::quat rotation = lua_isnoneornil(L, 4) ? glm::quat(1.0f, 0.0f, 0.0f, 0.0f) : toGlmQuat(*checkQuat(L, 4));
    const std::string known = knownEffectName(L, name);
    g_vorlixEffectManager->playEffect(known, position, velocity, rotation);
    return 0;
}

int createEffect(lua_State* L)
{
    clientOnly(L);
    luaCheckArgCountRange(L, 1, 2);
    const std::string name = luaToString(L, 1);
    std::int32_t hostId = -1;
    if (!lua_isnoneornil(L, 2))
        hostId = luaToInteractable(L, 2)->getId();
    const std::string known = knownEffectName(L, name);
    // Charged to the calling content like the memory its script allocates: a content past its
    // share at the cap is refused.
    LuaVM* vm = LuaVM::fromState(L);
    const std::uint32_t account = vm ? vm->context().account : LuaLimits::kGameAccount;
    if (vm && !vm->limits().chargeHeld(account, kEffectHeldBytes))
        return luaL_error(L, "not enough memory");
    const std::shared_ptr<Effect> effect = g_vorlixEffectManager->createEffectOnHost(known, hostId);
    if (!effect) {
        if (vm)
            vm->limits().releaseHeld(account, kEffectHeldBytes);
        return 0;
    }
    pushLuaValue(L, kEffect, LuaEffectHandle{effect->getId(), hostId, vm ? account : LuaLimits::kGameAccount});
    return 1;
}

// ---- Effect ---------------------------------------------------------------------------------------

std::shared_ptr<Effect> findEffect(std::int32_t id)
{
    std::shared_ptr<Effect> effect = g_vorlixEffectManager ? g_vorlixEffectManager->getEffect(id) : nullptr;
    return effect && !effect->isDestroyed() ? effect : nullptr;
}

struct LiveEffect {
    std::shared_ptr<Effect> effect;
    bool bound = false;
};

LiveEffect liveEffect(lua_State* L, int arguments)
{
    clientOnly(L);
    luaCheckArgCount(L, arguments);
    const LuaEffectHandle& handle = effectHandle(L, 1);
    LiveEffect live{findEffect(handle.id), handle.hostId != -1};
    if (!live.effect)
        luaL_error(L, "%s does not exist", kEffect);
    return live;
}

void warnUnused(lua_State* L, const char* text)
{
    LuaVM* vm = LuaVM::fromState(L);
    if (!vm || vm->admitContentLine(L))
        logWrite(text, 14, LogFlag::Warning | LogFlag::Lua);
}

int effectGetId(lua_State* L)
{
    luaCheckArgCount(L, 1);
    lua_pushnumber(L, double(effectHandle(L, 1).id));
    return 1;
}

int effectStart(lua_State* L)
{
    liveEffect(L, 1).effect->start();
    return 0;
}

int effectStop(lua_State* L)
{
    liveEffect(L, 1).effect->stop();
    return 0;
}

int effectIsPlaying(lua_State* L)
{
    lua_pushboolean(L, liveEffect(L, 1).effect->isPlaying() ? 1 : 0);
    return 1;
}

// Setters that only mean something on a free effect (or only on a bound one) warn and keep the effect
// as it is when called on the other kind.
template <typename Read, typename Apply>
int effectPlacementSetter(lua_State* L, bool forBound, const char* unusedWarning, Read read, Apply apply)
{
    const auto effect = liveEffect(L, 2);
    const auto value = read(L);
    if (effect.bound != forBound)
        warnUnused(L, unusedWarning);
    else
        apply(*effect.effect, value);
    return 0;
}

Vec3f readEffectVec3(lua_State* L) { return toVec3f(*checkVec3(L, 2)); }
glm::quat readEffectQuat(lua_State* L) { return toGlmQuat(*checkQuat(L, 2)); }

int effectSetPosition(lua_State* L)
{
    return effectPlacementSetter(L, false, "setPosition does nothing on effects bound to a host interactable",
                                 readEffectVec3, [](Effect& effect, const Vec3f& v) { effect.setPosition(v); });
}

int effectSetVelocity(lua_State* L)
{
    return effectPlacementSetter(L, false, "setVelocity does nothing on effects bound to a host interactable",
                                 readEffectVec3, [](Effect& effect, const Vec3f& v) { effect.setVelocity(v); });
}

int effectSetRotation(lua_State* L)
{
    return effectPlacementSetter(L, false, "setRotation does nothing on effects bound to a host interactable",
                                 readEffectQuat, [](Effect& effect, const glm::quat& q) { effect.setRotation(q); });
}

int effectSetOffsetPosition(lua_State* L)
{
    return effectPlacementSetter(
        L, true, "setOffsetPosition does nothing on effects that are not bound to a host interactable",
        readEffectVec3, [](Effect& effect, const Vec3f& v) { effect.setOffsetPosition(v); });
}

int effectSetOffsetRotation(lua_State* L)
{
    return effectPlacementSetter(
        L, true, "setOffsetRotation does nothing on effects that are not bound to a host interactable",
        readEffectQuat, [](Effect& effect, const glm::quat& q) { effect.setOffsetRotation(q); });
}

int effectSetParameter(lua_State* L)
{
    const auto effect = liveEffect(L, 3);
    const std::string name = luaToString(L, 2);
    const float value = luaToFiniteNumber(L, 3);
    effect.effect->setParameter(name, makeNumberValue(value));
    return 0;
}

// A handle no script holds any more takes its effect with it.
int effectGc(lua_State* L)
{
    const LuaEffectHandle& handle = effectHandle(L, 1);
    if (const auto effect = findEffect(handle.id))
        effect->destroy();
    if (LuaVM* vm = LuaVM::fromState(L))
        vm->limits().releaseHeld(handle.account, kEffectHeldBytes);
    return 0;
}

const LuaProperty kEffectProperties[] = {{"id", effectGetId, nullptr}, {nullptr, nullptr, nullptr}};
int effectIndex(lua_State* L) { return luaPropertyIndex(L, kEffectProperties); }
int effectNewIndex(lua_State* L) { return luaPropertyNewIndex(L, kEffectProperties); }
int effectEq(lua_State* L) { return luaHandleEq(L, kEffect); }
void effectPrint(const void* data, std::ostream& out) { luaPrintHandle(kEffect, data, out); }

int effectToString(lua_State* L)
{
    std::ostringstream text;
    effectPrint(luaL_checkudata(L, 1, kEffect), text);
    lua_pushstring(L, text.str().c_str());
    return 1;
}

const LuaUserdataDescriptor kEffectDescriptor = {kEffect, kEffectTypeId, effectPrint, nullptr, nullptr};
const luaL_Reg kEffectMeta[] = {{"__index", effectIndex}, {"__newindex", effectNewIndex}, {"__eq", effectEq},
                                {"__tostring", effectToString}, {"__gc", effectGc}, {nullptr, nullptr}};
const luaL_Reg kEffectMethods[] = {{"getId", effectGetId},
                                   {"start", effectStart},
                                   {"stop", effectStop},
                                   {"isPlaying", effectIsPlaying},
                                   {"setPosition", effectSetPosition},
                                   {"setVelocity", effectSetVelocity},
                                   {"setRotation", effectSetRotation},
                                   {"setOffsetPosition", effectSetOffsetPosition},
                                   {"setOffsetRotation", effectSetOffsetRotation},
                                   {"setParameter", effectSetParameter},
                                   {nullptr, nullptr}};
const luaL_Reg kEffectFunctions[] = {{"playEffect", playEffect}, {"createEffect", createEffect}, {nullptr, nullptr}};

}  // namespace

bool registerEffectTable(LuaVM& vm)
{
    LUA_STACK_GUARD(vm.state());
    vm.registerUserdataType(kEffectDescriptor, kEffectMeta, kEffectMethods);
    luaRegisterFunctionTable(vm, "effect", kEffectFunctions);
    return true;
}
