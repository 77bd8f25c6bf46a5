// "RaycastResult" values.
#include "VorlixCommon/Scripting/LuaRaycastResult.h"

#include <ostream>

#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/Physics/PhysicsQueries.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaObjectHandles.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"

namespace {

constexpr const char* kRaycastResult = "RaycastResult";
// The hit constants must agree with the numbers raycastTypeName switches on, since both interpret
// the same type field.
constexpr std::uint8_t kBodyHit = 4;
constexpr std::uint8_t kCharacterHit = 6;
constexpr std::uint8_t kJointHit = 7;

// Bullet's scalar may be built as double, hence the explicit narrowing to the float the record
// stores.
void copy(float out[3], const btVector3& v)
{
    out[0] = float(v.x());
    out[1] = float(v.y());
    out[2] = float(v.z());
}

// Shared entry of the getters and methods: exactly one argument, which must be a RaycastResult, or
// a Lua error is raised. The reference points into the userdata, so it is good only while the
// value stays alive, as it does on the stack during the call.
const LuaRaycastRecord& check(lua_State* L)
{
    luaCheckArgCount(L, 1);
    return *static_cast<const LuaRaycastRecord*>(luaL_checkudata(L, 1, kRaycastResult));
}

int pushVector(lua_State* L, const float v[3])
{
    pushVec3(L, {v[0], v[1], v[2]});
    return 1;
}

int getValid(lua_State* L)
{
    lua_pushboolean(L, check(L).valid ? 1 : 0);
    return 1;
}
int getOriginWorld(lua_State* L) { return pushVector(L, check(L).originWorld); }
int getDirectionWorld(lua_State* L) { return pushVector(L, check(L).directionWorld); }
int getNormalWorld(lua_State* L) { return pushVector(L, check(L).normalWorld); }
int getNormalLocal(lua_State* L) { return pushVector(L, check(L).normalLocal); }
int getPointWorld(lua_State* L) { return pushVector(L, check(L).pointWorld); }
int getPointLocal(lua_State* L) { return pushVector(L, check(L).pointLocal); }
int getType(lua_State* L)
{
    lua_pushstring(L, raycastTypeName(check(L).type));
    return 1;
}
int getFraction(lua_State* L)
{
    lua_pushnumber(L, check(L).fraction);
    return 1;
}

// The record holds an id and not the body, so the body is looked up anew on each call and the
// result depends on the world now, not at the time of the cast. Null for other kinds of hit,
// without an object manager, or when the lookup finds nothing.
std::shared_ptr<RigidBody> hitBody(const LuaRaycastRecord& record)
{
    if (record.type != kBodyHit || !g_vorlixGOMBase)
        return nullptr;
    return g_vorlixGOMBase->getBody(record.id);
}

int getBody(lua_State* L)
{
    const auto body = hitBody(check(L));
    // Returning no values makes an assignment in the script read nil; no error is raised for a hit
    // of another kind.
    if (!body)
        return 0;
    luaPushBody(L, body->getId());
    return 1;
}

int getShape(lua_State* L)
{
    const LuaRaycastRecord& record = check(L);
    const auto body = hitBody(record);
    // The index was recorded at the cast but the shape list is the current one, so both bounds are
    // checked before the access below. With 3 shapes, 0 to 2 pass; 3 and the default -1 do not.
    if (!body || record.shapeIndex < 0 || std::size_t(record.shapeIndex) >= body->getShapes().size())
        return 0;
    luaPushShape(L, body->getShapes()[std::size_t(record.shapeIndex)]->getId());
    return 1;
}

// Characters are not in the object registry yet: a character hit has no value to give.
int getCharacter(lua_State* L)
{
    check(L);
    return 0;
}

int getJoint(lua_State* L)
{
    const LuaRaycastRecord& record = check(L);
    // The kind is tested first because id is only a joint's id for a joint hit. The joint must
    // also still be found before a handle to it is pushed.
    if (record.type != kJointHit || !g_pLuaJointLinks || !g_pLuaJointLinks->getJoint(record.id))
        return 0;
    luaPushJoint(L, record.id);
    return 1;
}

// No entry has a setter. The body, shape, character and joint are missing here because they are
// methods in kMethods, called as result:getBody().
const LuaProperty kProperties[] = {{"valid", getValid, nullptr},
                                   {"originWorld", getOriginWorld, nullptr},
                                   {"directionWorld", getDirectionWorld, nullptr},
                                   {"normalWorld", getNormalWorld, nullptr},
                                   {"normalLocal", getNormalLocal, nullptr},
                                   {"pointWorld", getPointWorld, nullptr},
                                   {"pointLocal", getPointLocal, nullptr},
                                   {"type", getType, nullptr},
                                   {"fraction", getFraction, nullptr},
                                   {nullptr, nullptr, nullptr}};

int index(lua_State* L) { return luaPropertyIndex(L, kProperties); }
int newIndex(lua_State* L) { return luaPropertyNewIndex(L, kProperties); }

void print(const void* data, std::ostream& out)
{
    const auto& r = *static_cast<const LuaRaycastRecord*>(data);
    out << "<RaycastResult>\n- valid = " << (r.valid ? "true" : "false");
    // The pairs hold pointers into the record, which outlives the loop, so no vector is copied for
    // printing.
    const std::pair<const char*, const float*> vectors[] = {
        {"originWorld", r.originWorld}, {"directionWorld", r.directionWorld}, {"normalWorld", r.normalWorld},
        {"normalLocal", r.normalLocal}, {"pointWorld", r.pointWorld},         {"pointLocal", r.pointLocal}};
    for (const auto& [name, v] : vectors)
        out << "\n- " << name << " < x = " << v[0] << ", y = " << v[1] << ", z = " << v[2] << " >";
    out << "\n- type = " << raycastTypeName(r.type) << "\n- fraction = " << r.fraction;
}

// The last two entries are null: unlike Quat, this type supplies no function to write it to a bit
// stream or read it back.
const LuaUserdataDescriptor kDescriptor = {kRaycastResult, LuaTypeId::RaycastResult, print, nullptr, nullptr};
const luaL_Reg kMeta[] = {{"__newindex", newIndex}, {"__index", index}, {nullptr, nullptr}};
const luaL_Reg kMethods[] = {{"getBody", getBody}, {"getShape", getShape}, {"getCharacter", getCharacter},
                             {"getJoint", getJoint}, {nullptr, nullptr}};

}  // namespace

// These strings reach scripts through the type property, so changing one changes what a script
// compares against. The numbers have gaps: 0, 8 and those above 9 give "unknown", while 1, the
// default of a fresh record, gives "invalid".
const char* raycastTypeName(std::uint8_t type)
{
    switch (type) {
    case 1: return "invalid";
    case 2: return "terrainSurface";
    case 3: return "terrainAsset";
    case 4: return "body";
    case 5: return "lift";
    case 6: return "character";
    case 7: return "joint";
    case 9: return "vision";
    default: return "unknown";
    }
}

// Copies the fields by value, so the record does not depend on the physics result's lifetime.
LuaRaycastRecord toLuaRaycastRecord(const RaycastResult& result)
{
    LuaRaycastRecord record;
    record.valid = result.valid;
    copy(record.originWorld, result.originWorld);
    copy(record.directionWorld, result.directionWorld);
    copy(record.normalWorld, result.normalWorld);
    copy(record.normalLocal, result.normalLocal);
    copy(record.pointWorld, result.pointWorld);
    copy(record.pointLocal, result.pointLocal);
    record.type = std::uint8_t(result.type);
    record.id = result.id;
    // The physics layer's extra field is what getShape uses as the index into a body's shapes; it
    // is only read that way for body hits.
    record.shapeIndex = result.extra;
    record.fraction = result.fraction;
    return record;
}

void luaPushRaycastResult(lua_State* L, const LuaRaycastRecord& record)
{
    pushLuaValue(L, kRaycastResult, record);
}

bool registerRaycastResultTable(LuaVM& vm)
{
    LUA_STACK_GUARD(vm.state());
    vm.registerUserdataType(kDescriptor, kMeta, kMethods);
    // No functions are passed for this table: what a script can do with a result is reached
    // through the value itself.
    luaRegisterFunctionTable(vm, "raycastResult", nullptr);
    return true;
}
