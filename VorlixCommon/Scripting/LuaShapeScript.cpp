/*
 * Connects scripted parts to the Lua VM at three points. loadShapeScriptClass runs a script file
 * and reads the class's declaration into a ShapeScriptDefinition; setupShapeScript fills an
 * instance table with its handles and stores the table's registry reference on the part's
 * controller; the invoke functions decode a recorded call's payload and call the script method
 * with it. registerShapeScriptType hands the setup, the reference lookup and the callback list to
 * the manager.
 */
#include "VorlixCommon/Scripting/LuaShapeScript.h"

#include <cstring>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Interactables/ScriptController.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "VorlixCommon/Scripting/LuaNetwork.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/LuaScriptUtil.h"
#include "VorlixCommon/Scripting/LuaStorage.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"

namespace {

void logLuaChannelError(const std::string& text)
{
    logWrite(text, LogColour::Error, LogFlag::Error | LogFlag::Lua);
}

// Null when there is no object manager, no controller under the id, or a controller that is not a
// ScriptController.
std::shared_ptr<ScriptController> scriptControllerOf(std::uint32_t objectId)
{
    if (!g_vorlixGOMBase)
        return nullptr;
    return std::dynamic_pointer_cast<ScriptController>(g_vorlixGOMBase->getController(std::int32_t(objectId)));
}

void pushPayloadVec3(lua_State* L, const ScriptPayload::Vec3& v)
{
    pushVec3(L, {v[0], v[1], v[2]});
}

// Pushes self and the arguments the push function adds, then calls; false when the method is
// missing, the payload is damaged or the call failed.
template <typename Push>
bool invokeWith(LuaManager& manager, const LuaCallRecord& record, const ScriptCallback& callback, Push push)
{
    LuaVM& vm = *manager.getCurrentVM();
    LUA_STACK_GUARD(vm.state());
    if (!vm.prepareCallback(callback, record.scriptRef, record.env))
        return false;
    push(vm.state());
    return vm.call(0);
}

// Needs no arguments decoded from the payload, so the record goes straight to the manager.
bool invokeInteract(LuaManager& manager, const LuaCallRecord& record, const ScriptCallback& callback)
{
    return manager.callLuaCallback(record, callback);
}

// Serves two entries of the callback list. Decoding comes before any work on the VM, so a damaged
// payload leaves the Lua stack untouched. The method receives the position, two numbers and a
// text, in that order.
bool invokeProjectile(LuaManager& manager, const LuaCallRecord& record, const ScriptCallback& callback)
{
    const auto payload = ScriptPayload::decodeProjectile(record.payload, record.payloadSize);
    if (!payload)
        return false;
    return invokeWith(manager, record, callback, [&](lua_State* L) {
        pushPayloadVec3(L, payload->position);
        lua_pushnumber(L, payload->first);
        lua_pushnumber(L, payload->second);
        lua_pushlstring(L, payload->text.data(), payload->text.size());
    });
}

bool invokeSledgehammer(LuaManager& manager, const LuaCallRecord& record, const ScriptCallback& callback)
{
    const auto payload = ScriptPayload::decodeSledgehammer(record.payload, record.payloadSize);
    if (!payload)
        return false;
    return invokeWith(manager, record, callback, [&](lua_State* L) {
        pushPayloadVec3(L, payload->position);
        luaPushPlayer(L, std::uint32_t(payload->playerId));
    });
}

bool invokeExplosion(LuaManager& manager, const LuaCallRecord& record, const ScriptCallback& callback)
{
    const auto payload = ScriptPayload::decodeExplosion(record.payload, record.payloadSize);
    if (!payload)
        return false;
    return invokeWith(manager, record, callback, [&](lua_State* L) {
        pushPayloadVec3(L, payload->position);
        lua_pushnumber(L, payload->value);
    });
}

bool invokeCollision(LuaManager& manager, const LuaCallRecord& record, const ScriptCallback& callback)
{
    const auto payload = ScriptPayload::decodeCollision(record.payload, record.payloadSize);
    if (!payload)
        return false;
    return invokeWith(manager, record, callback, [&](lua_State* L) {
        // Only kind 1 carries a shape id. For other kinds a nil takes its place, so the vectors
        // keep the same argument positions.
        if (payload->kind == 1)
            luaPushShape(L, payload->id);
        else
            lua_pushnil(L);
        for (const auto& v : payload->vectors)
            pushPayloadVec3(L, v);
    });
}

// Invoke functions are matched to shapeCallbacks by position alone, so reordering either list
// sends payloads to the wrong decoder. Six entries get one; the seventh stays as copied.
std::array<ScriptCallback, 7> makeCallbacks()
{
    std::array<ScriptCallback, 7> callbacks = shapeCallbacks;
    const ScriptCallbackInvoke invokes[] = {invokeInteract,     invokeProjectile, invokeProjectile,
                                            invokeSledgehammer, invokeExplosion,  invokeCollision};
    for (std::size_t i = 0; i < 6; ++i)
        callbacks[i].invoke = invokes[i];
    return callbacks;
}

const std::array<ScriptCallback, 7>& shapeScriptCallbacks()
{
    // Static because registerShapeScriptType passes on a raw pointer to this array's data, which
    // must outlive that call.
    static const std::array<ScriptCallback, 7> callbacks = makeCallbacks();
    return callbacks;
}

// For error messages: a userdata is named by its own type, such as Quat, where Lua alone would say
// "userdata".
const char* typeNameOf(lua_State* L, int index)
{
    return lua_type(L, index) == LUA_TUSERDATA ? luaTypeName(L, index) : lua_typename(L, lua_type(L, index));
}

}  // namespace

bool setupShapeScript(LuaManager& manager, std::uint32_t objectId, std::int32_t scriptRef, std::uint32_t instanceId)
{
    const std::shared_ptr<ScriptController> controller = scriptControllerOf(objectId);
    if (!controller)
        return false;
    lua_State* L = manager.getCurrentVM()->state();
    LUA_STACK_GUARD(L);
    // Stored on the controller so that getShapeScriptRef can later find the instance table from
    // the object id.
    controller->setScriptRef(scriptRef);
    // Pushes the instance table; each push and lua_setfield pair below adds one field and leaves
    // the table on top again.
    lua_rawgeti(L, LUA_REGISTRYINDEX, scriptRef);
    luaPushInteractable(L, controller->getId());
    lua_setfield(L, -2, "interactable");
    const auto host = controller->getHostChildShape();
    // Without a host part the handle is made with id -1, so a real id is never invented.
    luaPushShape(L, host ? host->getId() : -1);
    lua_setfield(L, -2, "shape");
    LuaNetwork network;
    network.objectId = objectId;
    network.scriptRef = scriptRef;
    network.instanceId = instanceId;
    network.worldId = controller->getWorldId();
    network.scriptTypeID = std::uint8_t(ScriptTypeId::Shape);
    luaPushNetwork(L, network);
    lua_setfield(L, -2, "network");
    // Storage is given on the server only; setup on a client does not add this field.
    if (manager.isServer()) {
        luaPushStorage(L, LuaStorage{objectId, 1});
        lua_setfield(L, -2, "storage");
    }
    // Order matters: when pushJson fails it pushes nothing, so lua_setfield must be skipped or it
    // would take the instance table itself as the value.
    if (!controller->getScriptData().isNull() && LuaScriptUtil::pushJson(L, controller->getScriptData()))
        lua_setfield(L, -2, "data");
    lua_pop(L, 1);
    return true;
}

std::int32_t getShapeScriptRef(std::uint32_t objectId)
{
    const std::shared_ptr<ScriptController> controller = scriptControllerOf(objectId);
    return controller ? controller->getScriptRef() : -1;
}

bool registerShapeScriptType(LuaManager& manager)
{
    static ScriptType type;
    type.name = "Shape";
    type.scriptTypeID = ScriptTypeId::Shape;
    type.setup = setupShapeScript;
    type.scriptRefOf = getShapeScriptRef;
    type.callbacks = shapeScriptCallbacks().data();
    manager.registerScriptType(type);
    return true;
}

// Each way out pops the one field it pushed, so the class table is on top again for the next read.
// The number goes through a signed 64-bit integer, dropping any fraction: 2.7 gives 2, and -1
// wraps to 0xFFFFFFFF.
bool readIntegerField(lua_State* L, std::uint32_t* out, const char* field, const std::string& className)
{
    LuaVM::fromState(L)->pushField(-1, field);
    if (lua_isnoneornil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    // Only values of number type: a numeric string is reported as a bad value rather than read.
    if (lua_type(L, -1) != LUA_TNUMBER) {
        logLuaChannelError("On loading: bad value for '" + className + "." + field + "' (integer expected, got " +
                           typeNameOf(L, -1) + ")");
        lua_pop(L, 1);
        return false;
    }
    *out = std::uint32_t(std::int64_t(lua_tonumber(L, -1)));
    lua_pop(L, 1);
    return true;
}

bool readColorField(lua_State* L, float out[4], const char* field, const std::string& className)
{
    LuaVM::fromState(L)->pushField(-1, field);
    if (lua_isnoneornil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    if (lua_type(L, -1) != LUA_TUSERDATA || std::strcmp(luaTypeName(L, -1), LuaUserdataName::Color) != 0) {
        logLuaChannelError("On loading: bad value for '" + className + "." + field + "' (Color expected, got " +
                           typeNameOf(L, -1) + ")");
        lua_pop(L, 1);
        return false;
    }
    // Copies 16 bytes straight from the userdata, relying on a Color beginning with its four
    // floats. The type test above must stay ahead of this.
    std::memcpy(out, lua_touserdata(L, -1), 4 * sizeof(float));
    lua_pop(L, 1);
    return true;
}

// Runs the file in its content environment, then looks the class up there by name. False when the
// file does not load or the name is not a table, in which case out is untouched.
bool loadShapeScriptClass(LuaManager& manager, ShapeScriptDefinition& out, const std::string& path,
                          const std::string& className)
{
    const Uuid env = manager.getContentEnvironment(path);
    // Content code never runs under the nil key.
    if (env.isNil())
        return false;
    LuaVM& vm = *manager.getCurrentVM();
    lua_State* L = vm.state();
    LUA_STACK_GUARD(L);
    const int top = lua_gettop(L);
    const bool loaded = vm.doFile(path, env);
    // Drops whatever the file left on the stack, whether or not it loaded, before the lookup by
    // relative index.
    lua_settop(L, top);
    if (!loaded)
        return false;
    if (!vm.pushEnvField(className.c_str(), env))
        return false;
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    // The results are ignored on purpose of the defaults: a missing or mistyped field keeps the
    // value out came with and does not stop the load.
    readIntegerField(L, &out.maxChildCount, "maxChildCount", className);
    readIntegerField(L, &out.maxParentCount, "maxParentCount", className);
    readIntegerField(L, &out.connectionInput, "connectionInput", className);
    readIntegerField(L, &out.connectionOutput, "connectionOutput", className);
    readColorField(L, out.colorNormal, "colorNormal", className);
    readColorField(L, out.colorHighlight, "colorHighlight", className);
    readIntegerField(L, &out.poseWeightCount, "poseWeightCount", className);
    // The flag index is the position in shapeCallbacks, the same order makeCallbacks relies on.
    // Anything but a function counts as undefined.
    for (std::size_t i = 0; i < 6; ++i) {
        vm.pushField(-1, shapeCallbacks[i].name);
        out.callbacks[i] = lua_isfunction(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    // The one field value that fails the load: 5 is logged, lowered to 3 and answered with false,
    // though the other fields are already in out. A negative number is caught too, as it wrapped
    // to a large unsigned value.
    if (out.poseWeightCount > 3) {
        logLuaChannelError("On loading: bad value for '" + className + ".poseWeightCount' (maximum value 3)");
        out.poseWeightCount = 3;
        return false;
    }
    return true;
}
