// vd.Controller: the interactable parts; only scripted controllers take a script's settings.
#include <algorithm>
#include <ostream>
#include <string>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "editor/legacyscript/LegacyLuaFrame.h"
#include "editor/legacyscript/LegacyLuaTables.h"
#include "editor/legacyscript/LegacyLuaVM.h"
#include "editor/legacyscript/LegacyObjectLookup.h"
#include "editor/legacyscript/LegacySession.h"

namespace {

// Also the result of getType and the type name given to pushIdArray, so the values in parent and
// child lists get the metatable of this name.
constexpr const char* kController = "Controller";
// Equals the number of the "Scriptable" row in kTypes; the setters and getMaxChildCount compare
// the controller's type with it.
constexpr std::int32_t kScriptable = 20;

// The number is what a controller's type field holds; the name is what scripts and error messages
// show.
struct InteractableType {
    std::int32_t number;
    const char* name;
};
// In position order; "types" lists the names in this order, so its index is the position.
constexpr InteractableType kTypes[] = {
    {1, "Electric Engine"}, {2, "Gas Engine"}, {3, "Steering"}, {4, "Seat"},       {5, "Controller"},
    {6, "Button"},          {7, "Switch"},     {8, "Sensor"},   {9, "Thruster"},   {10, "Radio"},
    {11, "Horn"},           {12, "Totebot"},   {13, "Logic"},   {14, "Timer"},     {15, "ParticlePreview"},
    {16, "SpringJoint"},    {18, "PointLight"}, {17, "SpotLight"}, {19, "Chest"},  {20, "Scriptable"},
    {21, "Piston"},         {22, "Simple"}};

// Searches by number and not by position, because the two differ: number 17 is "SpotLight",
// although that row is the 18th. The result is a string literal, so callers may keep the pointer.
const char* typeName(std::int32_t number)
{
    for (const InteractableType& type : kTypes) {
        if (type.number == number)
            return type.name;
    }
    // A number without a row, such as 0 or 23, gets this text instead of an error, so the function
    // never returns null and its result can go straight into a message.
    return "unknown iTtype";
}

// Ties the type id, the name and the session lookup together, so that the functions below share
// one way to turn argument 1 into a controller.
constexpr legacy::ObjectTable<LegacyController> kTable{
    LegacyTypeId::Controller, kController,
    [](LegacySession& session, std::int32_t id) { return session.findController(id); }};

// The scripted controller's own setter: server only, stores a changed value and marks it.
template <typename T>
void store(LegacySession& session, LegacyController& controller, T& field, const T& value)
{
    // Callers get here through settable or serverSelf; the assert states that this must be the
    // server's session.
    VORLIX_ASSERT(session.isServer);
    // An equal value leaves changeCount alone. Setting power to 5 twice raises the counter once.
    if (field == value)
        return;
    field = value;
    ++controller.changeCount;
}

// The S and V checks, the count and the resolution of a setter; it needs a scripted controller.
LegacyController& settable(lua_State* L, int count, const char* member, const legacy::Site& site)
{
    // The controller has to be resolved before its type can be tested, so a bad call is reported
    // ahead of an unsuitable type.
    LegacyController& controller = kTable.serverSelf(L, count, site);
    // For a controller of type 3 and the member "power" this reads: cannot set 'power' for
    // interactable type 'Steering'.
    if (controller.type != kScriptable)
        legacy::raise(L, site, "cannot set '%s' for interactable type '%s'", member, typeName(controller.type));
    // This is a reference and not a copy, so what store writes through it reaches the session's
    // controller.
    return controller;
}

int getId(lua_State* L)
{
    lua_pushnumber(L, kTable.self(L, 1, LEGACY_SITE("getId")).id);
    return 1;
}

int getType(lua_State* L)
{
    // Only the checks of this call matter; its result is dropped because the answer is the same
    // for all controllers.
    kTable.self(L, 1, LEGACY_SITE("getType"));
    lua_pushstring(L, kController);
    return 1;
}

int getIType(lua_State* L)
{
    // Scripts reach this as getIType or iType, while its errors carry the signature
    // getControllerType.
    lua_pushstring(L, typeName(kTable.self(L, 1, LEGACY_SITE("getControllerType")).type));
    return 1;
}

// The member pointer is a template argument, so each colour gets its own plain lua_CFunction from
// one body, and the signature is picked by comparing the pointer.
template <std::uint32_t LegacyController::*Color>
int getColor(lua_State* L)
{
    const char* signature = Color == &LegacyController::colorNormal ? "getColorNormal" : "getColorHighlight";
    // The text is held in a local because Lua copies the bytes during the push; a pointer into a
    // temporary would already dangle there.
    const std::string text = colorToHexString(kTable.self(L, 1, LEGACY_SITE(signature)).*Color);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

template <std::uint32_t LegacyController::*Color>
int setColor(lua_State* L)
{
    const bool normal = Color == &LegacyController::colorNormal;
    const char* signature = normal ? "setColorNormal" : "setColorHighlight";
    // Runs before argument 2 is read, so a controller that is not scripted is reported even when
    // the colour is malformed too.
    LegacyController& controller =
        settable(L, 2, normal ? "colorNormal" : "colorHighlight", LEGACY_SITE(signature));
    // The comparison in store is made on the converted number, so two texts that convert to the
    // same colour count as no change.
    store(legacy::sessionOf(L), controller, controller.*Color, colorFromHexString(luaL_checkstring(L, 2)));
    return 0;
}

int getMaxParentCount(lua_State* L)
{
    // Readable for every controller type, unlike maxChildCount, though only a scripted controller
    // can have it set.
    lua_pushnumber(L, kTable.self(L, 1, LEGACY_SITE("getMaxParentCount")).maxParentCount);
    return 1;
}

// Limits argument 2 to 0..255 while it is still a Lua number, then drops the fraction: -3 gives 0,
// 2.7 gives 2 and 300 gives 255. Clamping after the cast would be too late, since a huge number
// does not fit an int32.
std::int32_t clampedCount(lua_State* L, int index)
{
    return std::int32_t(std::clamp<lua_Number>(luaL_checknumber(L, index), 0, 255));
}

int setMaxParentCount(lua_State* L)
{
    LegacyController& controller = settable(L, 2, "maxParentCount", LEGACY_SITE("setMaxParentCount"));
    store(legacy::sessionOf(L), controller, controller.maxParentCount, clampedCount(L, 2));
    return 0;
}

int getMaxChildCount(lua_State* L)
{
    const LegacyController& controller = kTable.self(L, 1, LEGACY_SITE("getMaxChildCount"));
    // The one getter here that refuses by type: a controller that is not scripted raises instead
    // of reporting a count.
    if (controller.type != kScriptable)
        legacy::raise(L, LEGACY_SITE("getMaxChildCount"), "cannot get 'maxChildCount' for interactable type '%s'",
                      typeName(controller.type));
    lua_pushnumber(L, controller.maxChildCount);
    return 1;
}

int setMaxChildCount(lua_State* L)
{
    LegacyController& controller = settable(L, 2, "maxChildCount", LEGACY_SITE("setMaxChildCount"));
    // The clamped value is what gets compared, so 300 followed by 1000 stores 255 once and counts
    // one change.
    store(legacy::sessionOf(L), controller, controller.maxChildCount, clampedCount(L, 2));
    return 0;
}

int getActive(lua_State* L)
{
    lua_pushboolean(L, kTable.self(L, 1, LEGACY_SITE("getActive")).active);
    return 1;
}

int setActive(lua_State* L)
{
    LegacyController& controller = settable(L, 2, "active", LEGACY_SITE("setActive"));
    bool active = false;
    // A boolean is taken as it is. Anything else must be a number or numeric text, where zero
    // means off and other values mean on; nil raises in luaL_checknumber.
    if (lua_type(L, 2) == LUA_TBOOLEAN)
        active = lua_toboolean(L, 2) != 0;
    else
        active = luaL_checknumber(L, 2) != 0;
    store(legacy::sessionOf(L), controller, controller.active, active);
    return 0;
}

int getPower(lua_State* L)
{
    lua_pushnumber(L, kTable.self(L, 1, LEGACY_SITE("getPower")).power);
    return 1;
}

int setPower(lua_State* L)
{
    LegacyController& controller = settable(L, 2, "power", LEGACY_SITE("setPower"));
    // The cast to float makes both arguments of store the same type, which its template needs. It
    // also makes repeated values match: 0.1 as a double would differ from the 0.1 held in the
    // float field.
    store(legacy::sessionOf(L), controller, controller.power, float(luaL_checknumber(L, 2)));
    return 0;
}

// Nil, not an error, for a missing controller; a controller on a joint has no host shape either.
int getShape(lua_State* L)
{
    const LegacyController* controller = kTable.selfOrNull(L, 1, LEGACY_SITE("getChildShape"));
    // The null test has to come first, since the second test reads the controller. The shape is
    // looked up so that a script gets nil rather than a value whose id leads nowhere.
    if (!controller || !legacy::sessionOf(L).findShape(controller->hostShapeId))
        lua_pushnil(L);
    else
        legacy::pushIdUserdata(L, "Shape", controller->hostShapeId);
    return 1;
}

int getBody(lua_State* L)
{
    // Follows the pattern of getShape: a missing controller and a host body that the session
    // cannot find both give nil.
    const LegacyController* controller = kTable.selfOrNull(L, 1, LEGACY_SITE("getBody"));
    if (!controller || !legacy::sessionOf(L).findBody(controller->hostBodyId))
        lua_pushnil(L);
    else
        legacy::pushIdUserdata(L, "Body", controller->hostBodyId);
    return 1;
}

template <std::uint32_t LegacyController::*Flags>
int setConnectionFlags(lua_State* L)
{
    const char* signature =
        Flags == &LegacyController::connectionFlagsOut ? "setConnectionFlagsOut" : "setConnectionFlagsIn";
    // Does not go through settable because the refusal is worded differently; the type rule is the
    // same.
    LegacyController& controller = kTable.serverSelf(L, 2, LEGACY_SITE(signature));
    if (controller.type != kScriptable)
        legacy::raise(L, LEGACY_SITE(signature), "cannot change connections for interactable type '%s'",
                      typeName(controller.type));
    // Replaces the whole mask and does not merge bits: passing 1 after 2 leaves 1, not 3.
    store(legacy::sessionOf(L), controller, controller.*Flags, std::uint32_t(luaL_checkinteger(L, 2)));
    return 0;
}

int setInteractText(lua_State* L)
{
    // The count of 3 is the controller and two texts, so both texts have to be given on each call.
    LegacyController& controller = settable(L, 3, "interactText", LEGACY_SITE("setInteractText"));
    // Both texts are read before either is stored. A bad third argument thus raises while the
    // controller still has its old pair.
    const std::string first = luaL_checkstring(L, 2);
    const std::string second = luaL_checkstring(L, 3);
    // Each text is compared and counted by itself: changing both adds 2 to changeCount, changing
    // one adds 1.
    store(legacy::sessionOf(L), controller, controller.interactText[0], first);
    store(legacy::sessionOf(L), controller, controller.interactText[1], second);
    return 0;
}

template <std::vector<std::int32_t> LegacyController::*List>
int getList(lua_State* L)
{
    const char* signature = List == &LegacyController::parents ? "getParents" : "getChildren";
    // A missing controller gives nil, whereas one without connections gives an empty table, so
    // scripts can tell the two apart.
    const LegacyController* controller = kTable.selfOrNull(L, 1, LEGACY_SITE(signature));
    if (!controller)
        lua_pushnil(L);
    else
        legacy::pushIdArray(L, kController, controller->*List);
    return 1;
}

// Flags goes into the edit unchanged and also picks the name used in errors: 0x11 has bit 0x10 set
// and reads connectControllers, 0x21 has not and reads disconnectControllers.
template <std::uint32_t Flags>
int editConnection(lua_State* L)
{
    const char* signature = (Flags & 0x10) ? "connectControllers" : "disconnectControllers";
    // Comes before the argument checks, so a call from a client callback gets the sandbox error
    // whatever it passes.
    legacy::checkServerFunction(L, LEGACY_SITE(signature));
    legacy::checkArgCount(L, 2, LEGACY_SITE(signature));
    // Only the type of each value is checked and its id read. Neither controller is looked up
    // here; the session gets the bare ids.
    const std::int32_t source = legacy::idOf(L, 1, LegacyTypeId::Controller, LEGACY_SITE(signature));
    const std::int32_t target = legacy::idOf(L, 2, LegacyTypeId::Controller, LEGACY_SITE(signature));
    LegacySession* session = LegacyLuaVM::fromState(L)->session();
    // Connecting a controller to itself, or calling without a session, does nothing and raises
    // nothing. The script gets no result in any case.
    if (source != target && session)
        session->applyConnectionEdit({Flags, source, target});
    return 0;
}

// Builds the array of names by position, counted from 1. Entry 17 is "PointLight" although its
// number is 18, so an index into this array is not always a type number.
void pushTypes(lua_State* L)
{
    lua_createtable(L, int(std::size(kTypes)), 0);
    int index = 1;
    for (const InteractableType& type : kTypes) {
        lua_pushstring(L, type.name);
        // The call pops the name it stores, which leaves the new table on top for the next round
        // and as the result at the end.
        lua_rawseti(L, -2, index++);
    }
}

// Leaves one table of name to number. The values are distinct powers of two, so they can be
// combined: Logic and Seated together make 9.
void pushFlags(lua_State* L)
{
    lua_createtable(L, 0, 5);
    const std::pair<const char*, int> flags[] = {{"Logic", 1}, {"Power", 2}, {"Bearing", 4}, {"Seated", 8},
                                                 {"Length", 16}};
    for (const auto& [name, bit] : flags) {
        lua_pushnumber(L, bit);
        lua_setfield(L, -2, name);
    }
}

const LuaUserdataMemberReg kMembers[] = {
    {"id", getId, nullptr},
    {"type", getType, nullptr},
    {"iType", getIType, nullptr},
    {"colorNormal", getColor<&LegacyController::colorNormal>, setColor<&LegacyController::colorNormal>},
    {"colorHighlight", getColor<&LegacyController::colorHighlight>, setColor<&LegacyController::colorHighlight>},
    {"maxParentCount", getMaxParentCount, setMaxParentCount},
    {"maxChildCount", getMaxChildCount, setMaxChildCount},
    {"active", getActive, setActive},
    {"power", getPower, setPower},
    {nullptr, nullptr, nullptr}};

int index(lua_State* L) { return legacy::getUserdataValue(L, kMembers); }
// id, type and iType have no setter, so assigning to them fails like an unknown name.
int newIndex(lua_State* L) { return legacy::setUserdataValue(L, kMembers); }
int equal(lua_State* L) { return legacy::compareUserdataId(L, LegacyTypeId::Controller); }

void print(const void* data, std::ostream& out) { legacy::printId(kController, data, out); }
bool deserialize(lua_State* L, BitStream& stream) { return legacy::readId(L, stream, kController); }

const LuaUserdataDescriptor kDescriptor = {kController, LegacyTypeId::Controller, print, legacy::writeId,
                                           deserialize};
const luaL_Reg kMeta[] = {{"__newindex", newIndex}, {"__index", index}, {"__eq", equal}, {nullptr, nullptr}};
const luaL_Reg kMethods[] = {{"getShape", getShape},
                             {"getBody", getBody},
                             {"setConnectionFlagsOut", setConnectionFlags<&LegacyController::connectionFlagsOut>},
                             {"setConnectionFlagsIn", setConnectionFlags<&LegacyController::connectionFlagsIn>},
                             {"setInteractText", setInteractText},
                             {"getParents", getList<&LegacyController::parents>},
                             {"getChildren", getList<&LegacyController::children>},
                             {"connect", editConnection<0x11>},
                             {"disconnect", editConnection<0x21>},
                             {nullptr, nullptr}};
// The same functions serve calls and member access, because the member view removes the key first:
// c.power = 3 reaches setPower with the controller and 3, just as setPower(c, 3) does.
const luaL_Reg kFunctions[] = {
    {"getId", getId},
    {"getType", getType},
    {"getIType", getIType},
    {"getColorNormal", getColor<&LegacyController::colorNormal>},
    {"setColorNormal", setColor<&LegacyController::colorNormal>},
    {"getColorHighlight", getColor<&LegacyController::colorHighlight>},
    {"setColorHighlight", setColor<&LegacyController::colorHighlight>},
    {"getMaxParentCount", getMaxParentCount},
    {"setMaxParentCount", setMaxParentCount},
    {"getMaxChildCount", getMaxChildCount},
    {"setMaxChildCount", setMaxChildCount},
    {"getActive", getActive},
    {"setActive", setActive},
    {"getPower", getPower},
    {"setPower", setPower},
    {"getShape", getShape},
    {"getBody", getBody},
    {"setConnectionFlagsOut", setConnectionFlags<&LegacyController::connectionFlagsOut>},
    {"setConnectionFlagsIn", setConnectionFlags<&LegacyController::connectionFlagsIn>},
    {"setInteractText", setInteractText},
    {"getParents", getList<&LegacyController::parents>},
    {"getChildren", getList<&LegacyController::children>},
    {"connect", editConnection<0x11>},
    {"disconnect", editConnection<0x21>},
    {nullptr, nullptr}};
// These entries are not functions for scripts; each one pushes a single finished table.
const LuaValueEntry kValues[] = {{"types", pushTypes}, {"flags", pushFlags}, {nullptr, nullptr}};

}  // namespace

bool registerLegacyControllerTable(LuaVM& vm)
{
    // Functions and values go in by separate calls under the same dotted name, since a luaL_Reg
    // array can hold only C functions and "types" and "flags" are tables.
    legacy::registerTable(vm, &kDescriptor, kMeta, kMethods, "vd.Controller", kFunctions);
    vm.registerValueTable("vd.Controller", kValues);
    return true;
}
