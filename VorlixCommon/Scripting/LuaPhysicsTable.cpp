// vd.physics: rays, impulses, torques, explosions and gravity.
#include <algorithm>

#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsQueries.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaExplosion.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "VorlixCommon/Scripting/LuaObjectHandles.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/LuaRaycastResult.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"

// Carries out the explosions that explode requests. Returning false makes the script call fail
// with an effect-not-found error; while it is empty, explode succeeds without any effect.
std::function<bool(const LuaExplosionRequest&)> g_luaExplosionHandler;

namespace {

constexpr const char* kRayRefused = "Failed to cast ray.";
constexpr const char* kForceRefused = "Failed to apply force.";

btVector3 toBt(const LuaVec3& v)
{
    return btVector3(v.x, v.y, v.z);
}

// The physics the host registered for scripts, else that of the session's world.
PhysicsBase* sessionPhysics(lua_State* L)
{
    // An unset field reads as nil, for which lua_touserdata returns null, and that leads to world
    // 0 below.
    lua_getfield(L, LUA_REGISTRYINDEX, "PhysicsBasePtr");
    auto* physics = static_cast<PhysicsBase*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (physics)
        return physics;
    // The caller gets a plain pointer without ownership, and null when that world has no physics,
    // so each user tests it first.
    return getWorldPhysics(0).get();
}

// Takes a start, an end and an optional body to ignore, and returns a hit flag and a result
// record. Both come back on a miss too.
int raycast(lua_State* L)
{
    luaCheckArgCountRange(L, 2, 3);
    const LuaVec3 start = *checkVec3(L, 1);
    const LuaVec3 end = *checkVec3(L, 2);
    const std::shared_ptr<RigidBody> ignore = luaToOptionalBody(L, 3);
    // Comes after the argument checks, so an argument they reject is not charged for.
    luaChargeEngineUse(L, ScriptObjectKind::Raycast, kRayRefused);
    RaycastResult result;
    result.originWorld = toBt(start);
    // The direction spans the whole way to the end point and is not normalised: from (1,0,0) to
    // (1,0,5) it is (0,0,5). It is filled in before the cast, so the record has origin and
    // direction even without a physics world.
    result.directionWorld = toBt(end) - toBt(start);
    // The ray is cast in the ignored body's own world, or in world 0 when no body is given.
    std::shared_ptr<PhysicsBase> physics = getWorldPhysics(ignore ? ignore->getWorldId() : 0);
    bool hit = false;
    if (physics) {
        if (ignore) {
            CollisionObjectSet ignoreSet;
            if (const auto proxy = physics->getBodyPhysics(std::uint32_t(ignore->getId()))) {
                // A body has two collision objects here, the tick query object and the rigid body,
                // and the set has to name both for the ray to pass through.
                ignoreSet.insert(proxy->getTickQueryObject());
                ignoreSet.insert(proxy->getRigidBody());
            }
            hit = physics->rayTestShapeIndexIgnoring(toBt(start), result.directionWorld, result, ignoreSet);
        } else {
            hit = physics->rayTestShapeIndex(toBt(start), result.directionWorld, result);
        }
    }
    lua_pushboolean(L, hit ? 1 : 0);
    luaPushRaycastResult(L, toLuaRaycastRecord(result));
    return 2;
}

// The second argument is the ray itself, not an end point as in raycast: to reach (1,0,5) from
// (1,0,0) a script passes (0,0,5). A miss, or no physics, returns false and 1.0.
int distanceRaycast(lua_State* L)
{
    luaCheckArgCount(L, 2);
    const LuaVec3 start = *checkVec3(L, 1);
    const LuaVec3 ray = *checkVec3(L, 2);
    luaChargeEngineUse(L, ScriptObjectKind::Raycast, kRayRefused);
    PhysicsBase* physics = sessionPhysics(L);
    PhysicsHit hit;
    const bool found = physics && physics->rayTestClosest(EPhysicsCastWorld::TickRaycastWorld, toBt(start), toBt(ray), hit);
    lua_pushboolean(L, found ? 1 : 0);
    lua_pushnumber(L, found ? hit.fraction : 1.0f);
    return 2;
}

// The rotation of the body's proxy at the last tick, identity without one.
btMatrix3x3 bodyRotation(const RigidBody& body)
{
    const auto proxy = body.getBodyProxy();
    return proxy && proxy->getRigidBody() ? proxy->getTickCentreTransform().getBasis() : btMatrix3x3::getIdentity();
}

// Accepts a Body or a Shape handle and builds one ForceRequest from either. Without the third
// argument the impulse is taken as local, and without the fourth the offset is zero.
int applyImpulse(lua_State* L)
{
    serverOnly(L);
    luaCheckArgCountRange(L, 2, 4);
    luaL_checktype(L, 1, LUA_TUSERDATA);
    const std::string type = luaTypeName(L, 1);
    const LuaVec3 impulse = *checkVec3(L, 2);
    const bool worldSpace = lua_isnoneornil(L, 3) ? false : luaToBoolean(L, 3);
    const LuaVec3 offset = lua_isnoneornil(L, 4) ? LuaVec3{0, 0, 0} : *checkVec3(L, 4);
    ForceRequest request;
    if (type == "Body") {
        const auto body = luaToBody(L, 1);
        request.bodyId = body->getId();
        request.isWorldSpace = true;
        request.vector = toBt(impulse);
        request.point = toBt(offset);
        // Body requests are marked as world space in both cases, so a local impulse and its offset
        // must be rotated here. For a body turned 90 degrees about z, (1,0,0) becomes (0,1,0).
        if (!worldSpace) {
            const btMatrix3x3 rotation = bodyRotation(*body);
            request.vector = rotation * request.vector;
            request.point = rotation * request.point;
        }
    } else if (type == "Shape") {
        const auto shape = luaToShape(L, 1);
        const auto body = std::dynamic_pointer_cast<RigidBody>(shape->getParentBody());
        request.bodyId = body ? body->getId() : -1;
        // Unlike for a body, a local vector is not rotated here; the flag and the shape's local
        // frame travel with the request instead.
        request.isWorldSpace = worldSpace;
        request.localFrame = shape->getLocalTransform();
        request.vector = toBt(impulse);
        request.point = toBt(offset);
        if (worldSpace && body) {
            const auto proxy = body->getBodyProxy();
            if (proxy && proxy->getRigidBody()) {
                // Makes the point relative to the body's centre at the last tick. A shape at
                // (5,0,2) on a body centred at (4,0,2) with offset (0,0,1) gives (1,0,1).
                const btVector3 position = (body->getWorldTransform() * shape->getLocalTransform()).getOrigin();
                request.point = position - proxy->getTickCentreTransform().getOrigin() + toBt(offset);
            }
        }
    } else {
        // Characters join the registry with their own module.
        return luaL_error(L, "cannot apply impulse on '%s'", type.c_str());
    }
    // A zero vector is neither charged nor sent. A NaN length fails the comparison as well and is
    // dropped the same way.
    if (request.vector.length2() > 0.0f) {
        luaChargeEngineUse(L, ScriptObjectKind::Force, kForceRefused);
        if (PhysicsBase* physics = sessionPhysics(L))
            physics->pushImpulse(request);
    }
    return 0;
}

// Takes bodies only. A local torque is rotated into world space first, which is why the request is
// marked as world space either way.
int applyTorque(lua_State* L)
{
    serverOnly(L);
    luaCheckArgCountRange(L, 2, 3);
    const auto body = luaToBody(L, 1);
    const LuaVec3 torque = *checkVec3(L, 2);
    const bool worldSpace = lua_isnoneornil(L, 3) ? false : luaToBoolean(L, 3);
    ForceRequest request;
    request.bodyId = body->getId();
    request.isWorldSpace = true;
    request.vector = worldSpace ? toBt(torque) : bodyRotation(*body) * toBt(torque);
    if (request.vector.length2() > 0.0f) {
        luaChargeEngineUse(L, ScriptObjectKind::Force, kForceRefused);
        if (PhysicsBase* physics = sessionPhysics(L))
            physics->pushTorque(request);
    }
    return 0;
}

// Gathers the request, charges for it and hands it to g_luaExplosionHandler. The level is clamped
// while still 64 bits wide, because narrowing first would wrap 4294967297 to 1 instead of giving
// the maximum.
int explode(lua_State* L)
{
    serverOnly(L);
    luaCheckArgCountRange(L, 5, 7);
    LuaExplosionRequest request;
    const LuaVec3 position = *checkVec3(L, 1);
    request.position[0] = position.x;
    request.position[1] = position.y;
    request.position[2] = position.z;
    // A hostile script gets the nearest explosion it may have.
    request.level = std::int32_t(std::clamp<std::int64_t>(luaToInteger(L, 2), 0, kMaxScriptExplosionLevel));
    // A negative radius becomes 0 and one above the limit becomes the limit, without an error to
    // the script.
    request.destructionRadius = std::clamp(luaToFiniteNumber(L, 3), 0.0f, kMaxScriptExplosionRadius);
    request.impulseRadius = luaToFiniteNumber(L, 4);
    request.impulseStrength = luaToFiniteNumber(L, 5);
    request.effectName = lua_isnoneornil(L, 6) ? std::string() : luaToString(L, 6);
    // A spared shape, when given, has to be alive, since luaToShape raises an error for a handle
    // whose object is gone.
    if (!lua_isnoneornil(L, 7))
        request.sparedShapeId = luaToShape(L, 7)->getId();
    request.contentKey = LuaVM::fromState(L)->callerEnvironment(L);
    luaChargeEngineUse(L, ScriptObjectKind::Explosion, "Failed to explode.");
    if (g_luaExplosionHandler && !g_luaExplosionHandler(request))
        return luaL_error(L, "Effect not found: '%s'", request.effectName.c_str());
    return 0;
}

// Charged as a Force use, like impulses and torques. Without physics the call returns quietly and
// changes nothing.
int setGravity(lua_State* L)
{
    serverOnly(L);
    luaCheckArgCount(L, 1);
    const float gravity = luaToFiniteNumber(L, 1);
    luaChargeEngineUse(L, ScriptObjectKind::Force, kForceRefused);
    if (PhysicsBase* physics = sessionPhysics(L))
        physics->pushGravity(gravity);
    return 0;
}

// Limited to the server like setGravity but not charged; returns 0 when there is no physics.
int getGravity(lua_State* L)
{
    serverOnly(L);
    luaCheckArgCount(L, 0);
    PhysicsBase* physics = sessionPhysics(L);
    lua_pushnumber(L, physics ? physics->getGravity() : 0.0f);
    return 1;
}

const luaL_Reg kFunctions[] = {{"raycast", raycast},       {"distanceRaycast", distanceRaycast},
                               {"applyImpulse", applyImpulse}, {"applyTorque", applyTorque},
                               {"explode", explode},       {"setGravity", setGravity},
                               {"getGravity", getGravity}, {nullptr, nullptr}};

// Leaves one table on the stack with the names at Lua positions 1 to 8, so "invalid" is 1 and
// "body" is 4. A new name needs both the table size and the loop bound raised.
void pushTypes(lua_State* L)
{
    const char* names[] = {"invalid", "terrainSurface", "terrainAsset", "body", "lift", "character", "joint", "vision"};
    lua_createtable(L, 8, 0);
    for (int i = 0; i < 8; ++i) {
        lua_pushstring(L, names[i]);
        lua_rawseti(L, -2, i + 1);
    }
}
const LuaValueEntry kValues[] = {{"types", pushTypes}, {nullptr, nullptr}};

}  // namespace

// Puts the functions and the types value into the VM under the same table. It has no failure
// result of its own and returns true.
bool registerPhysicsTable(LuaVM& vm)
{
    LUA_STACK_GUARD(vm.state());
    luaRegisterFunctionTable(vm, "physics", kFunctions);
    vm.registerValueTable("vd.physics", kValues);
    return true;
}
