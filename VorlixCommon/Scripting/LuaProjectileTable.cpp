// vd.projectile: the mass of a projectile kind, and shots fired by the local player (client
// scripts) or from a part (host scripts). Flight, networking and hits belong to the projectile
// manager; this table checks the arguments, picks the source and hands over.
#include <algorithm>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/Projectiles/ProjectileManager.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "VorlixCommon/Scripting/LuaObjectHandles.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"

namespace {

constexpr std::uint8_t kFiredByCharacter = 1;
constexpr std::uint8_t kFiredByShape = 0;

btVector3 toBtVector(const LuaVec3& v) { return btVector3(v.x, v.y, v.z); }

btVector3 optionalVec3(lua_State* L, int index, const btVector3& fallback)
{
    return lua_isnoneornil(L, index) ? fallback : toBtVector(*checkVec3(L, index));
}

// A shot offset further than a peer's shot may be would sit in the world unflown for as long as
// the offset: it is brought to the furthest a peer's is relayed.
std::int32_t optionalTickOffset(lua_State* L, int index)
{
    if (lua_isnoneornil(L, index))
        return 0;
    return std::int32_t(std::clamp<std::int64_t>(luaToInteger(L, index), -LuaManager::kMaxProjectileTickOffset,
                                                 LuaManager::kMaxProjectileTickOffset));
}

constexpr const char* kFireRefused = "Failed to fire.";

int getProjectileMass(lua_State* L)
{
    luaCheckArgCount(L, 1);
    const std::string name = luaToString(L, 1);
    // An unknown name is the manager's warning, answered with its first kind.
    lua_pushnumber(L, g_vorlixProjectileManager ? double(g_vorlixProjectileManager->getDefinition(name).mass) : 0.0);
    return 1;
}

int playerFire(lua_State* L)
{
    clientOnly(L);
    luaCheckArgCountRange(L, 3, 6);
    const std::string name = luaToString(L, 1);
    const btVector3 position = toBtVector(*checkVec3(L, 2));
    const btVector3 velocity = toBtVector(*checkVec3(L, 3));
    const btVector3 remoteStart = optionalVec3(L, 4, position);
    const btVector3 localStart = optionalVec3(L, 5, position);
    const std::int32_t tickOffset = optionalTickOffset(L, 6);

    PlayerBase* player = g_pLuaPlayerLinks ? g_pLuaPlayerLinks->getPlayerByUserId(Character::s_localUserId) : nullptr;
    if (player == nullptr) {
        if (LuaVM::fromState(L)->admitContentLine(L))
            LOG_ERROR_CH(LogFlag::Lua, "Could not find player!");
        return 0;
    }
    if (g_vorlixProjectileManager == nullptr)
        return 0;
    luaChargeEngineUse(L, ScriptObjectKind::Projectile, kFireRefused);
    g_vorlixProjectileManager->fire(name, kFiredByCharacter, std::uint32_t(player->getCharacterId()), position,
                                    velocity, remoteStart, localStart, tickOffset);
    return 0;
}

int shapeFire(lua_State* L)
{
    serverOnly(L);
    luaCheckArgCountRange(L, 4, 5);
    const std::shared_ptr<ChildShape> shape = luaToShape(L, 1);
    const std::string name = luaToString(L, 2);
    const btVector3 position = toBtVector(*checkVec3(L, 3));
    const btVector3 velocity = toBtVector(*checkVec3(L, 4));
    const std::int32_t tickOffset = optionalTickOffset(L, 5);
    if (g_vorlixProjectileManager == nullptr)
        return 0;
    luaChargeEngineUse(L, ScriptObjectKind::Projectile, kFireRefused);
    g_vorlixProjectileManager->fire(name, kFiredByShape, std::uint32_t(shape->getId()), position, velocity,
                                    position, position, tickOffset);
    return 0;
}

const luaL_Reg kProjectileFunctions[] = {{"getProjectileMass", getProjectileMass},
                                         {"playerFire", playerFire},
                                         {"shapeFire", shapeFire},
                                         {nullptr, nullptr}};

}  // namespace

bool registerProjectileTable(LuaVM& vm)
{
    LUA_STACK_GUARD(vm.state());
    luaRegisterFunctionTable(vm, "projectile", kProjectileFunctions);
    return true;
}
