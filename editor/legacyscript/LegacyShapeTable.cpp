// vd.Shape: the blocks and parts of a body.
#include <ostream>
#include <string>

#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"
#include "editor/legacyscript/LegacyLuaFrame.h"
#include "editor/legacyscript/LegacyLuaTables.h"
#include "editor/legacyscript/LegacyLuaVM.h"
#include "editor/legacyscript/LegacyObjectLookup.h"
#include "editor/legacyscript/LegacySession.h"
#include "editor/legacyscript/LegacyTransform.h"

namespace {

// Gives older scripts access to the session's shapes through userdata that resolve to a record by
// id. Each accessor has kTable turn its first argument into the LegacyChildShape held by the
// session, then pushes a value from it or writes one back. The same C functions serve twice:
// kMembers lists them as properties, kFunctions as plain calls under vd.Shape. Setters go through
// serverSelf instead of self and raise changeCount after the write, which is how a host learns of
// the change.
constexpr const char* kShape = "Shape";

// The session is passed as non-const, so this picks the findShape overload whose record can be
// changed, which the setters rely on.
constexpr legacy::ObjectTable<LegacyChildShape> kTable{
    LegacyTypeId::Shape, kShape, [](LegacySession& session, std::int32_t id) { return session.findShape(id); }};

int getId(lua_State* L)
{
    lua_pushnumber(L, kTable.self(L, 1, LEGACY_SITE("getId")).id);
    return 1;
}

int getType(lua_State* L)
{
    kTable.self(L, 1, LEGACY_SITE("getType"));
    lua_pushstring(L, kShape);
    return 1;
}

int getShapeUuid(lua_State* L)
{
    pushUuid(L, kTable.self(L, 1, LEGACY_SITE("getShapeUuid")).data.shapeUuid);
    return 1;
}

int getColor(lua_State* L)
{
    const std::string text = colorToHexString(kTable.self(L, 1, LEGACY_SITE("getColor")).data.color);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int setColor(lua_State* L)
{
    LegacyChildShape& shape = kTable.serverSelf(L, 2, LEGACY_SITE("setColor"));
    std::size_t length = 0;
    // Raises a Lua error when argument 2 is neither a string nor a number, before anything is
    // written, so colour and changeCount stay as they were.
    const char* data = luaL_checklstring(L, 2, &length);
    const std::string text(data, length);
    if (text.empty()) {
        const auto& database = legacy::sessionOf(L).shapeDatabase;
        const auto entry = database.find(shape.data.shapeUuid);
        // Empty text resets the shape to its database default. A uuid with no entry gives 0, not
        // the 0xFFFFFFFF a new record starts with.
        shape.data.color = entry == database.end() ? 0u : entry->second.defaultColor;
    } else {
        shape.data.color = colorFromHexString(text);
    }
    // Counts even when the new colour equals the old one.
    ++shape.changeCount;
    return 0;
}

int getMass(lua_State* L)
{
    lua_pushnumber(L, kTable.self(L, 1, LEGACY_SITE("getMass")).data.mass);
    return 1;
}

int setMass(lua_State* L)
{
    LegacyChildShape& shape = kTable.serverSelf(L, 2, LEGACY_SITE("setMass"));
    // A failed number check leaves by a Lua error before the assignment. Only the shape's record
    // changes; the mass field of its LegacyBody is not touched here.
    shape.data.mass = float(luaL_checknumber(L, 2));
    ++shape.changeCount;
    return 0;
}

int getMaterial(lua_State* L)
{
    const LegacyChildShape& shape = kTable.self(L, 1, LEGACY_SITE("getMaterial"));
    const auto& database = legacy::sessionOf(L).shapeDatabase;
    const auto entry = database.find(shape.data.shapeUuid);
    // An unknown uuid yields an empty string rather than nil, so scripts get a string either way.
    const std::string material = entry == database.end() ? std::string() : entry->second.material;
    lua_pushlstring(L, material.data(), material.size());
    return 1;
}

int getPosition(lua_State* L)
{
    const LegacyChildShape& shape = kTable.self(L, 1, LEGACY_SITE("getPosition"));
    const LegacyBody* body = legacy::sessionOf(L).findBody(shape.bodyId);
    // A shape between bodies (being built or taken apart) has no world position.
    if (!body) {
        lua_pushnil(L);
        return 1;
    }
    // One grid step is 0.25 units in body space: grid (4, 0, -2) becomes (1, 0, -0.5). No
    // half-step is added, so this is the grid point itself.
    const std::array<float, 3> local{shape.gridPosition[0] * 0.25f, shape.gridPosition[1] * 0.25f,
                                     shape.gridPosition[2] * 0.25f};
    // With an unrotated body at (10, 0, 0), that example ends at (11, 0, -0.5).
    const std::array<float, 3> world = transformPoint(body->world, local);
    pushVec3(L, {world[0], world[1], world[2]});
    return 1;
}

// One body for both axes, chosen by member pointer at compile time. The result is the stored grid
// direction, such as (1, 0, 0), and is not turned by the body's rotation, unlike getPosition.
template <std::array<std::int32_t, 3> LegacyChildShape::*Axis>
int getAxis(lua_State* L)
{
    const char* signature = Axis == &LegacyChildShape::xAxis ? "getXAxis" : "getZAxis";
    const auto& axis = kTable.self(L, 1, LEGACY_SITE(signature)).*Axis;
    pushVec3(L, {float(axis[0]), float(axis[1]), float(axis[2])});
    return 1;
}

int getBody(lua_State* L)
{
    const LegacyChildShape& shape = kTable.self(L, 1, LEGACY_SITE("getBody"));
    // A bodyId whose body is gone is passed on as -1, the same value as having no parent, so a
    // script gets a Body userdata here and not nil.
    legacy::pushIdUserdata(L, "Body", legacy::sessionOf(L).findBody(shape.bodyId) ? shape.bodyId : -1);
    return 1;
}

int getInteractable(lua_State* L)
{
    const LegacyChildShape& shape = kTable.self(L, 1, LEGACY_SITE("getInteractable"));
    // Having no controller and naming one that no longer exists both give nil.
    if (shape.controllerId < 0 || !legacy::sessionOf(L).findController(shape.controllerId))
        lua_pushnil(L);
    else
        legacy::pushIdUserdata(L, "Controller", shape.controllerId);
    return 1;
}

// Only color and mass have a setter; the other rows leave it null.
const LuaUserdataMemberReg kMembers[] = {
    {"id", getId, nullptr},
    {"type", getType, nullptr},
    {"shapeUuid", getShapeUuid, nullptr},
    {"color", getColor, setColor},
    {"mass", getMass, setMass},
    {"material", getMaterial, nullptr},
    {"position", getPosition, nullptr},
    {"xAxis", getAxis<&LegacyChildShape::xAxis>, nullptr},
    {"zAxis", getAxis<&LegacyChildShape::zAxis>, nullptr},
    {nullptr, nullptr, nullptr}};

int index(lua_State* L) { return legacy::getUserdataValue(L, kMembers); }
int newIndex(lua_State* L) { return legacy::setUserdataValue(L, kMembers); }
int equal(lua_State* L) { return legacy::compareUserdataId(L, LegacyTypeId::Shape); }

void print(const void* data, std::ostream& out) { legacy::printId(kShape, data, out); }
bool deserialize(lua_State* L, BitStream& stream) { return legacy::readId(L, stream, kShape); }

const LuaUserdataDescriptor kDescriptor = {kShape, LegacyTypeId::Shape, print, legacy::writeId, deserialize};
const luaL_Reg kMeta[] = {{"__newindex", newIndex}, {"__index", index}, {"__eq", equal}, {nullptr, nullptr}};
// These two are reached as methods on the userdata, since they have no property row in kMembers.
const luaL_Reg kMethods[] = {{"getBody", getBody}, {"getInteractable", getInteractable}, {nullptr, nullptr}};
const luaL_Reg kFunctions[] = {{"getId", getId},
                               {"getType", getType},
                               {"getShapeUuid", getShapeUuid},
                               {"getColor", getColor},
                               {"setColor", setColor},
                               {"getMass", getMass},
                               {"setMass", setMass},
                               {"getMaterial", getMaterial},
                               {"getPosition", getPosition},
                               {"getXAxis", getAxis<&LegacyChildShape::xAxis>},
                               {"getZAxis", getAxis<&LegacyChildShape::zAxis>},
                               {"getBody", getBody},
                               {"getInteractable", getInteractable},
                               {nullptr, nullptr}};

}  // namespace

bool registerLegacyShapeTable(LuaVM& vm)
{
    legacy::registerTable(vm, &kDescriptor, kMeta, kMethods, "vd.Shape", kFunctions);
    return true;
}
