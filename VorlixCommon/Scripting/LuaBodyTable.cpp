// "Body" values: the rigid bodies of creations, and vd.body.
#include <set>

#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaObjectHandles.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"

namespace {

constexpr const char* kBody = "Body";

// Insists on exactly one argument, then resolves it to a live body or raises a Lua error, so the
// getters use the result without a null check.
std::shared_ptr<RigidBody> checkBody(lua_State* L)
{
    luaCheckArgCount(L, 1);
    return luaToBody(L, 1);
}

int getId(lua_State* L)
{
    // Only the handle is read, with no look-up in the object model, so the id can still be had
    // after the body is gone.
    luaCheckArgCount(L, 1);
    lua_pushnumber(L, luaHandleId(L, 1, kBody));
    return 1;
}

int getMass(lua_State* L)
{
    lua_pushnumber(L, checkBody(L)->getMass());
    return 1;
}

// A body without a physics proxy answers zero vectors. Scripts run while the worlds step: they read
// the proxy's copies of the last tick, never the simulated body itself.
template <typename Read>
int pushProxyVector(lua_State* L, Read read)
{
    const auto body = checkBody(L);
    const std::shared_ptr<BodyPhysicsProxy> proxy = body->getBodyProxy();
    btVector3 v(0, 0, 0);
    // Both the proxy and its simulated body must be there; otherwise v keeps its zeros and the
    // script gets a vector, not an error.
    if (proxy && proxy->getRigidBody())
        v = read(*proxy);
    pushVec3(L, {float(v.x()), float(v.y()), float(v.z())});
    return 1;
}

int getWorldPosition(lua_State* L)
{
    return pushProxyVector(L, [](BodyPhysicsProxy& p) { return p.getTickCentreTransform().getOrigin(); });
}

int getVelocity(lua_State* L)
{
    return pushProxyVector(L, [](BodyPhysicsProxy& p) { return p.m_tickLinearVelocity; });
}

int getAngularVelocity(lua_State* L)
{
    return pushProxyVector(L, [](BodyPhysicsProxy& p) { return p.m_tickAngularVelocity; });
}

int getShapes(lua_State* L)
{
    const auto body = checkBody(L);
    const auto& shapes = body->getShapes();
    lua_createtable(L, int(shapes.size()), 0);
    int index = 1;
    for (const auto& shape : shapes) {
        luaPushShape(L, shape->getId());
        // The shape just pushed is on top, so the table is at -2; lua_rawseti pops the shape, and
        // keys run from 1.
        lua_rawseti(L, -2, index++);
    }
    return 1;
}

int getCreationShapes(lua_State* L)
{
    const auto body = checkBody(L);
    RigidBody::BodySet bodies;
    body->getCreationBodies(bodies);
    // The body itself is put in here, so the result covers it whether or not getCreationBodies
    // did.
    bodies.insert(body);
    // The set drops repeated ids and sorts them: bodies with shapes 7, 3 and 5 give the list 3, 5,
    // 7, whatever order the bodies come in.
    std::set<std::int32_t> ids;
    for (const auto& member : bodies) {
        for (const auto& shape : member->getShapes())
            ids.insert(shape->getId());
    }
    lua_createtable(L, int(ids.size()), 0);
    int index = 1;
    for (const std::int32_t id : ids) {
        luaPushShape(L, id);
        lua_rawseti(L, -2, index++);
    }
    return 1;
}

int getCreationBodies(lua_State* L)
{
    const auto body = checkBody(L);
    RigidBody::BodySet bodies;
    body->getCreationBodies(bodies);
    bodies.insert(body);
    lua_createtable(L, int(bodies.size()), 0);
    int index = 1;
    // The order is that of BodySet; unlike in getCreationShapes, nothing sorts by id here.
    for (const auto& member : bodies) {
        luaPushBody(L, member->getId());
        lua_rawseti(L, -2, index++);
    }
    return 1;
}

// The same getters stand in kMethods, so body.mass and body:getMass() give the same value. The
// lists of shapes and bodies are methods only.
const LuaProperty kProperties[] = {{"id", getId, nullptr},
                                   {"mass", getMass, nullptr},
                                   {"worldPosition", getWorldPosition, nullptr},
                                   {"velocity", getVelocity, nullptr},
                                   {"angularVelocity", getAngularVelocity, nullptr},
                                   {nullptr, nullptr, nullptr}};

// Supplies bodyPrint, bodyDeserialize, bodyNewIndex, bodyIndex and bodyEq, which the tables below
// name.
LUA_HANDLE_TYPE_FUNCTIONS(body, kBody)

const LuaUserdataDescriptor kDescriptor = {kBody, LuaTypeId::Body, bodyPrint, luaSerializeHandle, bodyDeserialize};
const luaL_Reg kMeta[] = {{"__newindex", bodyNewIndex}, {"__index", bodyIndex}, {"__eq", bodyEq}, {nullptr, nullptr}};
const luaL_Reg kMethods[] = {{"getId", getId},
                             {"getMass", getMass},
                             {"getWorldPosition", getWorldPosition},
                             {"getVelocity", getVelocity},
                             {"getAngularVelocity", getAngularVelocity},
                             {"getShapes", getShapes},
                             {"getCreationShapes", getCreationShapes},
                             {"getCreationBodies", getCreationBodies},
                             {nullptr, nullptr}};

}  // namespace

void luaPushBody(lua_State* L, std::int32_t id)
{
    luaPushHandle(L, kBody, id);
}

// A missing object model counts as a missing body. luaL_error does not return, so callers never
// see null.
std::shared_ptr<RigidBody> luaToBody(lua_State* L, int index)
{
    const std::int32_t id = luaHandleId(L, index, kBody);
    std::shared_ptr<RigidBody> body = g_vorlixGOMBase ? g_vorlixGOMBase->getBody(id) : nullptr;
    if (!body)
        luaL_error(L, "%s does not exist", kBody);
    return body;
}

// An absent or nil argument gives null, but a handle whose body is gone still raises the error of
// luaToBody.
std::shared_ptr<RigidBody> luaToOptionalBody(lua_State* L, int index)
{
    if (lua_isnoneornil(L, index))
        return nullptr;
    return luaToBody(L, index);
}

bool registerBodyTable(LuaVM& vm)
{
    LUA_STACK_GUARD(vm.state());
    vm.registerUserdataType(kDescriptor, kMeta, kMethods);
    // The same list fills vd.body, so vd.body.getMass(b) works as b:getMass() does.
    luaRegisterFunctionTable(vm, "body", kMethods);
    return true;
}
