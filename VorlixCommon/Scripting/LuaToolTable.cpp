// The Tool value of a scripted tool's instance (its field `tool`) and vd.tool. The value holds the
// tool's id only; every method but getId looks the tool up again and hands its request to the
// tool's client behaviour.
#include <ostream>
#include <sstream>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaClientTables.h"
#include "VorlixCommon/Scripting/LuaObjectHandles.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"
#include "VorlixCommon/Scripting/LuaVM.h"
#include "VorlixCommon/Tools/IToolImpl.h"
#include "VorlixCommon/Tools/ScriptToolPresentation.h"
#include "VorlixCommon/Tools/Tool.h"
#include "VorlixCommon/Tools/ToolManagerBase.h"
#include "VorlixCommon/renderer/RenderableLoader.h"

namespace {

constexpr const char* kTool = "Tool";
// Key of this type in the VM's map of userdata types. It must be unique: a second type with the
// same id is logged and not registered.
constexpr std::uint32_t kToolTypeId = 20002;

std::uint32_t toolValueId(lua_State* L, int index)
{
    // Raises a Lua error for a value of another type. luaPushTool passes the id as signed, and
    // reading it as unsigned restores it: 3000000000 goes in as -1294967296 and comes out as
    // 3000000000.
    return *static_cast<const std::uint32_t*>(luaL_checkudata(L, index, kTool));
}

struct LiveTool {
    std::shared_ptr<Tool> tool;
    ScriptToolPresentation* presentation = nullptr;
};

// A tool without a client behaviour of its own drops requests and reads defaults.
ScriptToolPresentation& noPresentation()
{
    // One object serves all tools without a presentation, for the life of the process.
    static ScriptToolPresentation none;
    return none;
}

// The common prologue: client side, the argument count, the tool itself.
LiveTool liveTool(lua_State* L, int least, int most)
{
    clientOnly(L);
    // The counts include the tool itself as argument 1, so tool:updateAnimation(name, time)
    // arrives with three arguments.
    if (least == most)
        luaCheckArgCount(L, least);
    else
        luaCheckArgCountRange(L, least, most);
    const std::uint32_t id = toolValueId(L, 1);
    // A missing tool manager ends in the same error as an unknown id.
    std::shared_ptr<Tool> tool = g_vorlixToolManagerBase ? g_vorlixToolManagerBase->getTool(id) : nullptr;
    if (!tool)
        luaL_error(L, "%s does not exist", kTool);
    // The cast gives null both for a tool with no implementation and for one of another class, so
    // both fall back to noPresentation and callers need no null check.
    auto* presentation = dynamic_cast<ScriptToolPresentation*>(tool->getImplementation().get());
    return {tool, presentation ? presentation : &noPresentation()};
}
LiveTool liveTool(lua_State* L, int count) { return liveTool(L, count, count); }

// An absent or nil weight becomes -1, which the presentation receives as an ordinary number; a
// script that passes -1 itself is therefore treated the same.
float optionalWeight(lua_State* L, int index) { return lua_isnoneornil(L, index) ? -1.0f : luaToFiniteNumber(L, index); }

btVector3 toolVec3(lua_State* L, int index)
{
    // The components are copied out, so the result does not depend on the Lua value staying on the
    // stack.
    const LuaVec3& v = *checkVec3(L, index);
    return btVector3(v.x, v.y, v.z);
}

// The casts keep this correct where Bullet is built with double precision.
void pushToolVec3(lua_State* L, const btVector3& v) { pushVec3(L, {float(v.x()), float(v.y()), float(v.z())}); }

// The strings of a table, in its traversal order; a value of another type is refused at its slot.
std::vector<std::string> renderableList(lua_State* L, int index)
{
    // The index must be absolute, as the key and value pushed during the walk would shift a
    // negative one.
    luaCheckTable(L, index);
    std::vector<std::string> paths;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        // Tests the exact type, since lua_isstring would accept numbers too. With the tool at 1,
        // the table at 2 and the key at 3, the value refused is at slot 4, whatever its place in
        // the table.
        if (lua_type(L, -1) != LUA_TSTRING)
            luaArgTypeError(L, lua_gettop(L), "string");
        paths.emplace_back(lua_tostring(L, -1));
        // Removes the value only; lua_next needs the key to find the next pair.
        lua_pop(L, 1);
    }
    return paths;
}

// Leaves exactly one value on the stack, nil or a table, so callers can return 1 in both cases.
void pushAnimationInfo(lua_State* L, const std::optional<ScriptToolPresentation::AnimationInfo>& info)
{
    if (!info) {
        lua_pushnil(L);
        return;
    }
    lua_createtable(L, 0, 3);
    lua_pushstring(L, info->name.c_str());
    // Pops the value just pushed and leaves the table on top for the next field.
    lua_setfield(L, -2, "name");
    lua_pushnumber(L, double(info->duration));
    lua_setfield(L, -2, "duration");
    lua_pushboolean(L, info->looping ? 1 : 0);
    lua_setfield(L, -2, "looping");
}

// ---- Methods ------------------------------------------------------------------------------------

int toolGetId(lua_State* L)
{
    // Skips liveTool, so the id can still be read after the tool is gone.
    luaCheckArgCount(L, 1);
    // A double holds any 32-bit id exactly, and large ids stay positive.
    lua_pushnumber(L, double(toolValueId(L, 1)));
    return 1;
}

int toolUpdateAnimation(lua_State* L)
{
    // The arguments are converted before the presentation is called, so one that raises an error
    // leaves the animation unchanged. The other update methods keep this order.
    LiveTool live = liveTool(L, 3, 4);
    const std::string name = luaToString(L, 2);
    const float time = luaToFiniteNumber(L, 3);
    live.presentation->updateAnimation(name, time, optionalWeight(L, 4));
    return 0;
}

int toolSetMovementAnimation(lua_State* L)
{
    // Both names are required; the tool makes the third argument.
    LiveTool live = liveTool(L, 3);
    const std::string state = luaToString(L, 2);
    const std::string name = luaToString(L, 3);
    live.presentation->setMovementAnimation(state, name);
    return 0;
}

int toolUpdateMovementAnimation(lua_State* L)
{
    // Takes no animation name, so time moves to slot 2 and the optional weight to slot 3.
    LiveTool live = liveTool(L, 2, 3);
    const float time = luaToFiniteNumber(L, 2);
    live.presentation->updateMovementAnimation(time, optionalWeight(L, 3));
    return 0;
}

int toolUpdateJoint(lua_State* L)
{
    // The joint name and angles are required, and only the weight in slot 4 may be left out.
    LiveTool live = liveTool(L, 3, 4);
    const std::string joint = luaToString(L, 2);
    const btVector3 angles = toolVec3(L, 3);
    live.presentation->updateJoint(joint, angles, optionalWeight(L, 4));
    return 0;
}

int toolUpdateCamera(lua_State* L)
{
    // All four values are required; the weight has no default here, unlike in updateAnimation.
    LiveTool live = liveTool(L, 5);
    const float distance = luaToFiniteNumber(L, 2);
    const float fieldOfView = luaToFiniteNumber(L, 3);
    const btVector3 offset = toolVec3(L, 4);
    const float weight = luaToFiniteNumber(L, 5);
    live.presentation->updateCamera(distance, fieldOfView, offset, weight);
    return 0;
}

int toolUpdateFpAnimation(lua_State* L)
{
    // Slots 4 and 5 are optional. To set looping without a weight, a script passes nil in slot 4,
    // which gives weight -1.
    LiveTool live = liveTool(L, 3, 5);
    const std::string name = luaToString(L, 2);
    const float time = luaToFiniteNumber(L, 3);
    const float weight = optionalWeight(L, 4);
    const bool looping = lua_isnoneornil(L, 5) ? false : luaToBoolean(L, 5);
    live.presentation->updateFpAnimation(name, time, weight, looping);
    return 0;
}

int toolUpdateFpCamera(lua_State* L)
{
    // There is no distance as in updateCamera, so each shared value sits one slot earlier, and
    // slot 5 holds the bob.
    LiveTool live = liveTool(L, 5);
    const float fieldOfView = luaToFiniteNumber(L, 2);
    const btVector3 offset = toolVec3(L, 3);
    const float weight = luaToFiniteNumber(L, 4);
    const float bob = luaToFiniteNumber(L, 5);
    live.presentation->updateFpCamera(fieldOfView, offset, weight, bob);
    return 0;
}

// The member pointer is a template argument, so each reader becomes a plain C function of its own
// that fits in kToolMethods without an upvalue. The templates below work the same way.
template <bool (ScriptToolPresentation::*Read)() const>
int toolReadFlag(lua_State* L)
{
    LiveTool live = liveTool(L, 1);
    lua_pushboolean(L, (live.presentation->*Read)() ? 1 : 0);
    return 1;
}

template <btVector3 (ScriptToolPresentation::*Read)() const>
int toolReadVector(lua_State* L)
{
    LiveTool live = liveTool(L, 1);
    pushToolVec3(L, (live.presentation->*Read)());
    return 1;
}

template <btVector3 (ScriptToolPresentation::*Read)(const std::string&) const>
int toolReadJoint(lua_State* L)
{
    LiveTool live = liveTool(L, 2);
    // The joint name is read after the lookup, so a missing tool is reported before a bad name.
    pushToolVec3(L, (live.presentation->*Read)(luaToString(L, 2)));
    return 1;
}

template <void (ScriptToolPresentation::*Set)(bool)>
int toolSetFlag(lua_State* L)
{
    LiveTool live = liveTool(L, 2);
    (live.presentation->*Set)(luaToBoolean(L, 2));
    return 0;
}

template <void (ScriptToolPresentation::*Set)(float)>
int toolSetNumber(lua_State* L)
{
    LiveTool live = liveTool(L, 2);
    (live.presentation->*Set)(luaToFiniteNumber(L, 2));
    return 0;
}

template <std::optional<ScriptToolPresentation::AnimationInfo> (ScriptToolPresentation::*Read)(const std::string&) const>
int toolReadAnimationInfo(lua_State* L)
{
    LiveTool live = liveTool(L, 2);
    // An animation without info reaches the script as nil rather than as an error.
    pushAnimationInfo(L, (live.presentation->*Read)(luaToString(L, 2)));
    return 1;
}

// The bool returned by Queue is dropped, and the script gets no result.
template <bool (ScriptToolPresentation::*Queue)(const std::vector<std::string>&)>
int toolQueueRenderables(lua_State* L)
{
    LiveTool live = liveTool(L, 2);
    (live.presentation->*Queue)(renderableList(L, 2));
    return 0;
}

int toolSetMovementSlowDown(lua_State* L)
{
    LiveTool live = liveTool(L, 2);
    // Goes to the tool itself, so it takes effect on tools without a presentation too.
    live.tool->setMovementSlowDown(luaToBoolean(L, 2));
    return 0;
}

int toolIsLocal(lua_State* L)
{
    LiveTool live = liveTool(L, 1);
    // Two kinds of id are involved: the local player is found by user id, but the tool stores the
    // player's own id, which is compared below. With no links or no local player the answer is
    // false.
    const PlayerBase* local =
        g_pLuaPlayerLinks ? g_pLuaPlayerLinks->getPlayerByUserId(Character::s_localUserId) : nullptr;
    lua_pushboolean(L, local != nullptr && live.tool->getPlayerId() == std::int32_t(local->getId()) ? 1 : 0);
    return 1;
}

int toolGetMovementSpeedFraction(lua_State* L)
{
    LiveTool live = liveTool(L, 1);
    // Widened to double, the number type of Lua.
    lua_pushnumber(L, double(live.presentation->getMovementSpeedFraction()));
    return 1;
}

// ---- The type -----------------------------------------------------------------------------------

const LuaProperty kToolProperties[] = {{"id", toolGetId, nullptr}, {nullptr, nullptr, nullptr}};
int toolIndex(lua_State* L) { return luaPropertyIndex(L, kToolProperties); }
int toolNewIndex(lua_State* L) { return luaPropertyNewIndex(L, kToolProperties); }
void toolPrint(const void* data, std::ostream& out) { luaPrintHandle(kTool, data, out); }
int toolToString(lua_State* L)
{
    // Shares toolPrint with the descriptor, so tostring and the VM's own printing give the same
    // text.
    std::ostringstream text;
    toolPrint(luaL_checkudata(L, 1, kTool), text);
    lua_pushstring(L, text.str().c_str());
    return 1;
}

// The VM stores the address of this descriptor, so it needs static storage. The two nulls stand
// where the Uuid descriptor has its serialize and deserialize functions; a Tool has neither.
const LuaUserdataDescriptor kToolDescriptor = {kTool, kToolTypeId, toolPrint, nullptr, nullptr};
const luaL_Reg kToolMeta[] = {
    {"__newindex", toolNewIndex}, {"__index", toolIndex}, {"__tostring", toolToString}, {nullptr, nullptr}};
// registerUserdataType puts these in the same metatable as kToolMeta, after it, so a method named
// like a metamethod would replace it. The null entry ends the list.
const luaL_Reg kToolMethods[] = {
    {"getId", toolGetId},
    {"updateAnimation", toolUpdateAnimation},
    {"setMovementAnimation", toolSetMovementAnimation},
    {"updateMovementAnimation", toolUpdateMovementAnimation},
    {"getAnimationInfo", toolReadAnimationInfo<&ScriptToolPresentation::getAnimationInfo>},
    {"updateJoint", toolUpdateJoint},
    {"updateCamera", toolUpdateCamera},
    {"setTpRenderables", toolQueueRenderables<&ScriptToolPresentation::queueTpRenderables>},
    {"updateFpAnimation", toolUpdateFpAnimation},
    {"getFpAnimationInfo", toolReadAnimationInfo<&ScriptToolPresentation::getFpAnimationInfo>},
    {"setFpRenderables", toolQueueRenderables<&ScriptToolPresentation::queueFpRenderables>},
    {"updateFpCamera", toolUpdateFpCamera},
    {"isCrouching", toolReadFlag<&ScriptToolPresentation::isCrouching>},
    {"isSprinting", toolReadFlag<&ScriptToolPresentation::isSprinting>},
    {"isOnGround", toolReadFlag<&ScriptToolPresentation::isOnGround>},
    {"setBlockSprint", toolSetFlag<&ScriptToolPresentation::setBlockSprint>},
    {"setMovementSlowDown", toolSetMovementSlowDown},
    {"isLocal", toolIsLocal},
    {"isInFirstPersonView", toolReadFlag<&ScriptToolPresentation::isInFirstPersonView>},
    {"setDispersionFraction", toolSetNumber<&ScriptToolPresentation::setDispersionFraction>},
    {"setCrossHairAlpha", toolSetNumber<&ScriptToolPresentation::setCrossHairAlpha>},
    {"setInteractionTextSuppressed", toolSetFlag<&ScriptToolPresentation::setInteractionTextSuppressed>},
    {"getPosition", toolReadVector<&ScriptToolPresentation::getPosition>},
    {"getDirection", toolReadVector<&ScriptToolPresentation::getDirection>},
    {"getMovementVelocity", toolReadVector<&ScriptToolPresentation::getMovementVelocity>},
    {"getRelativeMoveDirection", toolReadVector<&ScriptToolPresentation::getRelativeMoveDirection>},
    {"getMovementSpeedFraction", toolGetMovementSpeedFraction},
    {"getTpJointPos", toolReadJoint<&ScriptToolPresentation::getTpJointPos>},
    {"getTpJointDir", toolReadJoint<&ScriptToolPresentation::getTpJointDir>},
    {"getFpJointPos", toolReadJoint<&ScriptToolPresentation::getFpJointPos>},
    {nullptr, nullptr}};

// ---- vd.tool ------------------------------------------------------------------------------------

// Scripts name renderables below a path variable, never outside one.
bool isScriptRenderablePath(const std::string& path)
{
    // "$GAME_DATA/a.json" passes; "Data/a.json" and "$GAME_DATA/../a.json" do not. Two dots in a
    // row are refused anywhere, so "$GAME_DATA/a..json" fails as well.
    return !path.empty() && path[0] == '$' && path.find("..") == std::string::npos;
}

int toolPreloadRenderables(lua_State* L)
{
    clientOnly(L);
    luaCheckArgCount(L, 1);
    luaCheckTable(L, 1);
    // A nil key starts the traversal.
    lua_pushnil(L);
    while (lua_next(L, 1) != 0) {
        // A value of another type stops the whole call with an error, though entries visited
        // earlier have already been loaded.
        if (lua_type(L, -1) != LUA_TSTRING)
            luaArgTypeError(L, lua_gettop(L), "string");
        // Copied before the pop, because Lua guarantees the pointer only while the string is on
        // the stack.
        const std::string path = lua_tostring(L, -1);
        lua_pop(L, 1);
        // Empty entries are passed over without a log line.
        if (path.empty())
            continue;
        if (!isScriptRenderablePath(path)) {
            // Limits the log lines per content unless developer mode is on. The entry is skipped
            // either way, and the walk goes on.
            if (LuaVM::fromState(L)->admitContentLine(L))
                LOG_ERROR_CH(LogFlag::Lua, "A tool script may not load the renderable '", path, "'");
            continue;
        }
        // Loaded once and let go: its resources stay cached for the tool's later uses.
        RenderableLoadOptions options;
        options.materialListPath = "$GAME_DATA/Character/Materials/charactermaterials.json";
        // Released at the end of each pass. The load's result is dropped, so the script is not
        // told of a failure.
        std::shared_ptr<RenderableMetaData> meta;
        (void)RenderableUtil::loadRenderable(path, meta, false, options);
    }
    return 0;
}

void pushInteractState(lua_State* L)
{
    // Must leave one value on top, as registerValueTable stores it under the entry's name.
    lua_createtable(L, 0, 4);
    const std::pair<const char*, int> states[] = {{"null", 0}, {"start", 1}, {"hold", 2}, {"stop", 3}};
    for (const auto& [name, value] : states) {
        lua_pushnumber(L, value);
        lua_setfield(L, -2, name);
    }
}

const luaL_Reg kToolFunctions[] = {{"preloadRenderables", toolPreloadRenderables}, {nullptr, nullptr}};
const LuaValueEntry kToolValues[] = {{"interactState", pushInteractState}, {nullptr, nullptr}};

}  // namespace

bool registerToolTable(LuaVM& vm)
{
    LUA_STACK_GUARD(vm.state());
    vm.registerUserdataType(kToolDescriptor, kToolMeta, kToolMethods);
    luaRegisterFunctionTable(vm, "tool", kToolFunctions);
    // Must follow the function table: registerValueTable fills a table that already exists and
    // does not create one.
    vm.registerValueTable("vd.tool", kToolValues);
    return true;
}

void luaPushTool(lua_State* L, std::uint32_t toolId) { luaPushHandle(L, kTool, std::int32_t(toolId)); }
