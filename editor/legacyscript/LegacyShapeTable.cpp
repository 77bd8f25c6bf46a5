// vd.Shape: the blocks and parts of a body.
#include <ostream>
#include <string>

#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"
#include "editor/legacyscript/LegacyLuaFrame.h"
#include "editor/legacyscript/LegacyLuaTables.h"
#include "editor/legacyscript/LegacyLuaVM.h"
#include "editor/legacyscript/LegacySession.h"
#include "editor/legacyscript/LegacyTransform.h"

namespace {

constexpr const char* kShape = "Shape";

LegacyChildShape& resolve(lua_State* L, const legacy::Site& site)
{
    const std::int32_t id = legacy::idOf(L, 1, LegacyTypeId::Shape, site);
    LegacySession* session = LegacyLuaVM::fromState(L)->session();
    LegacyChildShape* shape = session ? session->findShape(id) : nullptr;
    if (!shape)
        legacy::raiseMissing(L, kShape);
    return *shape;
}

LegacySession& sessionOf(lua_State* L) { return *LegacyLuaVM::fromState(L)->session(); }

int getId(lua_State* L)
{
    legacy::checkArgCount(L, 1, LEGACY_SITE("getId"));
    lua_pushnumber(L, resolve(L, LEGACY_SITE("getId")).id);
    return 1;
}

int getType(lua_State* L)
{
    legacy::checkArgCount(L, 1, LEGACY_SITE("getType"));
    resolve(L, LEGACY_SITE("getType"));
    lua_pushstring(L, kShape);
    return 1;
}

int getShapeUuid(lua_State* L)
{
    legacy::checkArgCount(L, 1, LEGACY_SITE("getShapeUuid"));
    pushUuid(L, resolve(L, LEGACY_SITE("getShapeUuid")).data.shapeUuid);
    return 1;
}

int getColor(lua_State* L)
{
    legacy::checkArgCount(L, 1, LEGACY_SITE("getColor"));
    const std::string text = colorToHexString(resolve(L, LEGACY_SITE("getColor")).data.color);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int setColor(lua_State* L)
{
    legacy::checkServerFunction(L, LEGACY_SITE("setColor"));
    legacy::requireServerVm(L);
    legacy::checkArgCount(L, 2, LEGACY_SITE("setColor"));
    LegacyChildShape& shape = resolve(L, LEGACY_SITE("setColor"));
    std::size_t length = 0;
    const char* data = luaL_checklstring(L, 2, &length);
    const std::string text(data, length);
    if (text.empty()) {
        const auto& database = sessionOf(L).shapeDatabase;
        const auto entry = database.find(shape.data.shapeUuid);
        shape.data.color = entry == database.end() ? 0u : entry->second.defaultColor;
    } else {
        shape.data.color = colorFromHexString(text);
    }
    ++shape.changeCount;
    return 0;
}

int getMass(lua_State* L)
{
    legacy::checkArgCount(L, 1, LEGACY_SITE("getMass"));
    lua_pushnumber(L, resolve(L, LEGACY_SITE("getMass")).data.mass);
    return 1;
}

int setMass(lua_State* L)
{
    legacy::checkServerFunction(L, LEGACY_SITE("setMass"));
    legacy::requireServerVm(L);
    legacy::checkArgCount(L, 2, LEGACY_SITE("setMass"));
    LegacyChildShape& shape = resolve(L, LEGACY_SITE("setMass"));
    shape.data.mass = float(luaL_checknumber(L, 2));
    ++shape.changeCount;
    return 0;
}

int getMaterial(lua_State* L)
{
    legacy::checkArgCount(L, 1, LEGACY_SITE("getMaterial"));
    const LegacyChildShape& shape = resolve(L, LEGACY_SITE("getMaterial"));
    const auto& database = sessionOf(L).shapeDatabase;
    const auto entry = database.find(shape.data.shapeUuid);
    const std::string material = entry == database.end() ? std::string() : entry->second.material;
    lua_pushlstring(L, material.data(), material.size());
    return 1;
}

int getPosition(lua_State* L)
{
    legacy::checkArgCount(L, 1, LEGACY_SITE("getPosition"));
    const LegacyChildShape& shape = resolve(L, LEGACY_SITE("getPosition"));
    const LegacyBody* body = sessionOf(L).findBody(shape.bodyId);
    // A shape between bodies (being built or taken apart) has no world position.
    if (!body) {
        lua_pushnil(L);
        return 1;
    }
    const std::array<float, 3> local{shape.gridPosition[0] * 0.25f, shape.gridPosition[1] * 0.25f,
                                     shape.gridPosition[2] * 0.25f};
    const std::array<float, 3> world = transformPoint(body->world, local);
    pushVec3(L, {world[0], world[1], world[2]});
    return 1;
}

template <std::array<std::int32_t, 3> LegacyChildShape::*Axis>
int getAxis(lua_State* L)
{
    const char* signature = Axis == &LegacyChildShape::xAxis ? "getXAxis" : "getZAxis";
    legacy::checkArgCount(L, 1, LEGACY_SITE(signature));
    const auto& axis = resolve(L, LEGACY_SITE(signature)).*Axis;
    pushVec3(L, {float(axis[0]), float(axis[1]), float(axis[2])});
    return 1;
}

int getBody(lua_State* L)
{
    legacy::checkArgCount(L, 1, LEGACY_SITE("getBody"));
    const LegacyChildShape& shape = resolve(L, LEGACY_SITE("getBody"));
    legacy::pushIdUserdata(L, "Body", sessionOf(L).findBody(shape.bodyId) ? shape.bodyId : -1);
    return 1;
}

int getInteractable(lua_State* L)
{
    legacy::checkArgCount(L, 1, LEGACY_SITE("getInteractable"));
    const LegacyChildShape& shape = resolve(L, LEGACY_SITE("getInteractable"));
    if (shape.controllerId < 0 || !sessionOf(L).findController(shape.controllerId))
        lua_pushnil(L);
    else
        legacy::pushIdUserdata(L, "Controller", shape.controllerId);
    return 1;
}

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
