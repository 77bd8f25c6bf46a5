// "Interactable" values: the interactive parts (controllers), and vd.interactable.
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Interactables/ScriptController.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/Interactables/ControllerLinks.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaObjectHandles.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"

namespace {

// Lets scripts inspect and drive interactive parts through handles that hold an id, not a pointer.
// Apart from reading the id, calls resolve the handle through luaToInteractable, which finds the
// controller afresh and raises an error if it is gone or marked for destruction. Setters then
// demand a scripted controller: active and power change on the host, pose weights and UV frames on
// clients. Related shapes, bodies, joints and controllers go back to the script as new handles.
constexpr const char* kInteractable = "Interactable";

// Pairs a controller type number with its Lua name. The number is stored because row position
// alone doesn't give it.
struct TypeRow {
    std::uint32_t value;
    const char* name;
};
// Lua names of the controller types; pointLight (18) stands before spotLight (17).
constexpr TypeRow kTypeRows[] = {
    {1, "electricEngine"}, {2, "gasEngine"}, {3, "steering"},  {4, "seat"},   {5, "controller"},
    {6, "button"},         {7, "lever"},     {8, "sensor"},    {9, "thruster"}, {10, "radio"},
    {11, "horn"},          {12, "tone"},     {13, "logic"},    {14, "timer"}, {15, "particlePreview"},
    {16, "spring"},        {18, "pointLight"}, {17, "spotLight"}, {19, "chest"}, {20, "scripted"},
    {21, "piston"},        {22, "simpleInteractive"}};

// Never returns null: a number without a row gets the fallback text, so the result can go straight
// into lua_pushstring or an error format.
const char* typeName(std::uint32_t value)
{
    for (const TypeRow& row : kTypeRows) {
        if (row.value == value)
            return row.name;
    }
    return "unknown iTtype";
}

// count is the exact number of arguments, the handle included, so a setter with one value passes
// 2. Where a caller uses the result within one expression, the temporary shared pointer keeps the
// controller alive until that expression ends.
std::shared_ptr<ControllerBase> check(lua_State* L, int count = 1)
{
    luaCheckArgCount(L, count);
    return luaToInteractable(L, 1);
}

// Reads the id out of the handle without a lookup, so it still answers for a part that has been
// destroyed.
int getId(lua_State* L)
{
    luaCheckArgCount(L, 1);
    lua_pushnumber(L, luaHandleId(L, 1, kInteractable));
    return 1;
}

int getType(lua_State* L)
{
    lua_pushstring(L, typeName(check(L)->getControllerType()));
    return 1;
}

int getColorNormal(lua_State* L)
{
    luaPushPackedColor(L, check(L)->getColorNormal());
    return 1;
}

int getColorHighlight(lua_State* L)
{
    luaPushPackedColor(L, check(L)->getColorHighlight());
    return 1;
}

int getMaxParentCount(lua_State* L)
{
    lua_pushnumber(L, check(L)->getMaxParentCount());
    return 1;
}

int getMaxChildCount(lua_State* L)
{
    const auto controller = check(L);
    std::uint32_t count = 0;
    if (auto* scripted = dynamic_cast<ScriptController*>(controller.get()))
        count = scripted->getMaxChildCount();
    else
        count = std::uint32_t(std::max(0, controller->getFreeChildSlots(0xFFFFFFFFu, false)) +
                              controller->getChildren().size() + controller->getJoints().size());
    lua_pushnumber(L, count);
    return 1;
}

int isActive(lua_State* L)
{
    lua_pushboolean(L, check(L)->isActive() ? 1 : 0);
    return 1;
}

int getPower(lua_State* L)
{
    lua_pushnumber(L, check(L)->getPower());
    return 1;
}

// The type test is what makes the static_cast valid, and luaL_error doesn't return, so no other
// type reaches the cast. The reference doesn't own the controller; callers hold their shared
// pointer while they use it.
ScriptController& scriptedOrRaise(lua_State* L, ControllerBase& controller, const char* what)
{
    if (controller.getControllerType() != ControllerType_Script)
        luaL_error(L, "cannot set '%s' for interactable type '%s'", what, typeName(controller.getControllerType()));
    return static_cast<ScriptController&>(controller);
}

// The side is tested first, then the handle, the value and last the controller type, so a bad
// value is reported before an unsuitable type.
int setActive(lua_State* L)
{
    serverOnly(L);
    const auto controller = check(L, 2);
    const bool active = luaToBoolean(L, 2);
    scriptedOrRaise(L, *controller, "active").setActive(active);
    return 0;
}

int setPower(lua_State* L)
{
    serverOnly(L);
    const auto controller = check(L, 2);
    const float power = luaToFiniteNumber(L, 2);
    scriptedOrRaise(L, *controller, "power").setPower(power);
    return 0;
}

int getShape(lua_State* L)
{
    const auto controller = check(L);
    // A controller without a host shape gives no result, which a script reads as nil, instead of
    // an error.
    if (!controller->getHostChildShape())
        return 0;
    luaPushShape(L, controller->getHostChildShape()->getId());
    return 1;
}

int getBody(lua_State* L)
{
    const auto body = check(L)->getHostBody();
    if (!body)
        return 0;
    luaPushBody(L, body->getId());
    return 1;
}

int getSingleParent(lua_State* L)
{
    const auto controller = check(L);
    // The limit is tested, not the current number of parents, so a part that allows several raises
    // an error even while it has one. A part that allows one but has none returns nothing.
    if (controller->getMaxParentCount() != 1)
        return luaL_error(L, "getSingleParent may only be called on an interactable with getMaxParentCount = 1");
    if (controller->getParents().empty())
        return 0;
    luaPushInteractable(L, controller->getParents().front()->getId());
    return 1;
}

// Builds a Lua array from 1 in the order of the list; an empty list gives an empty table, not nil.
int pushControllerList(lua_State* L, const ControllerBase::ControllerList& list)
{
    lua_createtable(L, int(list.size()), 0);
    int index = 1;
    for (const auto& controller : list) {
        luaPushInteractable(L, controller->getId());
        // The new handle is on top of the stack and the table just below it, hence -2; lua_rawseti
        // pops the handle, so the table is on top again for the next round.
        lua_rawseti(L, -2, index++);
    }
    return 1;
}

int getParents(lua_State* L)
{
    return pushControllerList(L, check(L)->getParents());
}

int getChildren(lua_State* L)
{
    return pushControllerList(L, check(L)->getChildren());
}

// filter: 0 every joint, else the joint type.
int pushJoints(lua_State* L, std::int32_t filter)
{
    const auto controller = check(L);
    const auto passes = [&](const NetObj& joint) {
        // Filter 0 passes without asking for a type, so getJoints works with no joint links
        // installed. In that state getBearings and getPistons return empty tables.
        return filter == 0 || (g_pLuaJointLinks && g_pLuaJointLinks->getJointType(joint) == filter);
    };
    lua_newtable(L);
    int index = 1;
    for (const auto& joint : controller->getJoints()) {
        if (joint && passes(*joint)) {
            luaPushJoint(L, joint->getId());
            lua_rawseti(L, -2, index++);
        }
    }
    // Joints are collected from two places: the controller's own list above, and the joint that
    // hosts each child controller here. Both loops share one index, and skipped joints don't
    // advance it, so the result has no holes.
    for (const auto& child : controller->getChildren()) {
        const auto joint = child->getHostJoint();
        if (joint && passes(*joint)) {
            luaPushJoint(L, joint->getId());
            lua_rawseti(L, -2, index++);
        }
    }
    return 1;
}

int getJoints(lua_State* L) { return pushJoints(L, 0); }
int getBearings(lua_State* L) { return pushJoints(L, LuaJointType_Bearing); }
int getPistons(lua_State* L) { return pushJoints(L, LuaJointType_Piston); }

int getPoseWeight(lua_State* L)
{
    clientOnly(L);
    const auto controller = check(L, 2);
    const std::int64_t index = luaToInteger(L, 2);
    const std::int32_t count = controller->getPoseWeightCount();
    // The unsigned compare covers negative indices as well: -1 becomes 4294967295 and fails just
    // as an index equal to count does. Indices start at 0, unlike Lua arrays.
    if (std::uint32_t(index) >= std::uint32_t(count))
        return luaL_error(L, "Pose weight index out of range! (index %d, range %d)", int(index), int(count));
    lua_pushnumber(L, controller->getPoseWeight(std::int32_t(index)));
    return 1;
}

// Unlike the getter, this accepts only scripted controllers, and it tests the type before the
// index so that the cast below is valid.
int setPoseWeight(lua_State* L)
{
    clientOnly(L);
    const auto controller = check(L, 3);
    const std::int64_t index = luaToInteger(L, 2);
    const float weight = luaToFiniteNumber(L, 3);
    if (controller->getControllerType() != ControllerType_Script)
        return luaL_error(L, "Only allowed to set pose weights on script controllers");
    const std::int32_t count = controller->getPoseWeightCount();
    if (std::uint32_t(index) >= std::uint32_t(count))
        return luaL_error(L, "Pose weight index out of range! index %d, count %d", int(index), int(count));
    // Weights outside 0 to 1 are clamped without an error: 1.5 is stored as 1 and -0.2 as 0.
    static_cast<ScriptController&>(*controller).setPoseWeight(std::int32_t(index), std::clamp(weight, 0.0f, 1.0f));
    return 0;
}

int getUvFrameIndex(lua_State* L)
{
    clientOnly(L);
    lua_pushnumber(L, check(L)->getUvFrameIndex());
    return 1;
}

int setUvFrameIndex(lua_State* L)
{
    clientOnly(L);
    const auto controller = check(L, 2);
    const std::int64_t index = luaToInteger(L, 2);
    if (controller->getControllerType() != ControllerType_Script)
        return luaL_error(L, "Only allowed to set uv frame index on script controllers");
    // Keeps the low 16 bits, so the index wraps instead of raising an error: 65536 becomes 0 and
    // -1 becomes 65535.
    static_cast<ScriptController&>(*controller).setUvFrameIndex(std::uint16_t(index & 0xFFFF));
    return 0;
}

int setActiveProperty(lua_State* L) { return setActive(L); }
int setPowerProperty(lua_State* L) { return setPower(L); }

// The getters and setters are the ones the methods use, so part.active = true meets the same side
// and type checks as setActive. Entries with a null setter provide reading only.
const LuaProperty kProperties[] = {{"id", getId, nullptr},
                                   {"type", getType, nullptr},
                                   {"active", isActive, setActiveProperty},
                                   {"power", getPower, setPowerProperty},
                                   {"shape", getShape, nullptr},
                                   {"body", getBody, nullptr},
                                   {nullptr, nullptr, nullptr}};

// Supplies the interactable print, index, newindex, eq and deserialize functions that the
// descriptor and metatable below refer to.
LUA_HANDLE_TYPE_FUNCTIONS(interactable, kInteractable)

const LuaUserdataDescriptor kDescriptor = {kInteractable, LuaTypeId::Interactable, interactablePrint,
                                           luaSerializeHandle, interactableDeserialize};
const luaL_Reg kMeta[] = {{"__newindex", interactableNewIndex}, {"__index", interactableIndex},
                          {"__eq", interactableEq}, {nullptr, nullptr}};
const luaL_Reg kMethods[] = {{"getId", getId},
                             {"getType", getType},
                             {"getColorNormal", getColorNormal},
                             {"getColorHighlight", getColorHighlight},
                             {"getMaxParentCount", getMaxParentCount},
                             {"getMaxChildCount", getMaxChildCount},
                             {"isActive", isActive},
                             {"setActive", setActive},
                             {"getPower", getPower},
                             {"setPower", setPower},
                             {"getShape", getShape},
                             {"getBody", getBody},
                             {"getSingleParent", getSingleParent},
                             {"getParents", getParents},
                             {"getChildren", getChildren},
                             {"getJoints", getJoints},
                             {"getBearings", getBearings},
                             {"getPistons", getPistons},
                             {"getPoseWeight", getPoseWeight},
                             {"setPoseWeight", setPoseWeight},
                             {"getUvFrameIndex", getUvFrameIndex},
                             {"setUvFrameIndex", setUvFrameIndex},
                             {nullptr, nullptr}};

// The array follows row order, not type numbers: entry 17 is "pointLight" although its type number
// is 18, and entry 18 is "spotLight" with number 17. Scripts shouldn't use a type number as an
// index here.
void pushTypes(lua_State* L)
{
    lua_createtable(L, int(std::size(kTypeRows)), 0);
    int index = 1;
    for (const TypeRow& row : kTypeRows) {
        lua_pushstring(L, row.name);
        lua_rawseti(L, -2, index++);
    }
}

// Apart from none, each value is a separate bit, so connection types can be combined and tested as
// a mask: logic and power together are 1 + 2 = 3.
void pushConnectionType(lua_State* L)
{
    lua_newtable(L);
    const std::pair<const char*, int> rows[] = {{"none", 0},   {"logic", 1},   {"power", 2}, {"bearing", 4},
                                                {"seated", 8}, {"piston", 16}, {"uuid", 32}};
    for (const auto& [name, value] : rows) {
        lua_pushnumber(L, value);
        lua_setfield(L, -2, name);
    }
}

const LuaValueEntry kValues[] = {{"types", pushTypes}, {"connectionType", pushConnectionType}, {nullptr, nullptr}};

}  // namespace

void luaPushInteractable(lua_State* L, std::int32_t id)
{
    luaPushHandle(L, kInteractable, id);
}

// Never returns null to its caller, since a failed lookup ends in a Lua error. A wrong handle type
// is dealt with by luaHandleId before the lookup.
std::shared_ptr<ControllerBase> luaToInteractable(lua_State* L, int index)
{
    const std::int32_t id = luaHandleId(L, index, kInteractable);
    std::shared_ptr<ControllerBase> controller = g_vorlixGOMBase ? g_vorlixGOMBase->getController(id) : nullptr;
    // A controller already marked for destruction counts as missing, so scripts can't act on a
    // part in the time before it is removed.
    if (controller && controller->wantsDestruction())
        controller.reset();
    if (!controller)
        luaL_error(L, "%s does not exist", kInteractable);
    return controller;
}

bool registerInteractableTable(LuaVM& vm)
{
    LUA_STACK_GUARD(vm.state());
    vm.registerUserdataType(kDescriptor, kMeta, kMethods);
    // The list that supplies the handle's methods also fills the function table, so a function can
    // be called either way with the handle as its first argument.
    luaRegisterFunctionTable(vm, "interactable", kMethods);
    vm.registerValueTable("vd.interactable", kValues);
    return true;
}
