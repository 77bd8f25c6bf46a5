// vd.Body: rigid bodies and the bodies joined to them.
#include <ostream>
#include <set>
#include <vector>

#include "VorlixCommon/Scripting/LuaValueTypes.h"
#include "editor/legacyscript/LegacyLuaFrame.h"
#include "editor/legacyscript/LegacyLuaTables.h"
#include "editor/legacyscript/LegacyLuaVM.h"
#include "editor/legacyscript/LegacyObjectLookup.h"
#include "editor/legacyscript/LegacySession.h"

namespace {

constexpr const char* kBody = "Body";

// Shared by the accessors below: it ties the type id and name to the lookup that turns a script's
// id into the session's body. The lambda captures nothing, so the table can be a compile-time
// constant.
constexpr legacy::ObjectTable<const LegacyBody> kTable{
    LegacyTypeId::Body, kBody, [](LegacySession& session, std::int32_t id) { return session.findBody(id); }};

int getId(lua_State* L)
{
    lua_pushnumber(L, kTable.self(L, 1, LEGACY_SITE("getId")).id);
    return 1;
}

int getType(lua_State* L)
{
    // Called only for its checks on the argument; the body it returns is not needed, since the
    // type name is the same for each one.
    kTable.self(L, 1, LEGACY_SITE("getType"));
    lua_pushstring(L, kBody);
    return 1;
}

int getMass(lua_State* L)
{
    lua_pushnumber(L, kTable.self(L, 1, LEGACY_SITE("getMass")).mass);
    return 1;
}

// Reads the translation from the proxy that shares the body's id, not from the body record.
// Scripts have to be ready for nil as well as a vector.
int getPosition(lua_State* L)
{
    const LegacyBody& body = kTable.self(L, 1, LEGACY_SITE("getPosition"));
    const auto& proxies = legacy::sessionOf(L).bodyProxies;
    const auto proxy = proxies.find(body.id);
    // A body without its physics proxy (not yet in the world) has no position to give.
    if (proxy == proxies.end()) {
        lua_pushnil(L);
        return 1;
    }
    const auto& t = proxy->second.translation;
    pushVec3(L, {t[0], t[1], t[2]});
    return 1;
}

// Writes to the same proxy translation that getPosition reads, so the new value is visible to the
// next read. The body record itself stays unchanged, and for a body without a proxy the call does
// nothing and raises no error.
int setPosition(lua_State* L)
{
    const LegacyBody& body = kTable.serverSelf(L, 2, LEGACY_SITE("setPosition"));
    // The vector is checked and copied before the proxy is looked up, so a bad argument is
    // reported even when there is no proxy to move.
    const LuaVec3 position = *checkVec3(L, 2);
    auto& proxies = legacy::sessionOf(L).bodyProxies;
    const auto proxy = proxies.find(body.id);
    if (proxy != proxies.end())
        proxy->second.translation = {position.x, position.y, position.z};
    return 0;
}

// Covers the shapes listed on this body alone; getAllShapes also gathers those of the bodies
// joined to it.
int getLocalShapes(lua_State* L)
{
    legacy::pushIdArray(L, "Shape", kTable.self(L, 1, LEGACY_SITE("getLocalShapes")).shapeIds);
    return 1;
}

int getAllShapes(lua_State* L)
{
    const LegacyBody& body = kTable.self(L, 1, LEGACY_SITE("getAllShapes"));
    // A set gives each shape id once and in ascending order, whatever order the joint graph is
    // walked in.
    std::set<std::int32_t> ids;
    legacy::sessionOf(L).visitJointGraph(body.id, [&](const LegacyBody& joined) {
        ids.insert(joined.shapeIds.begin(), joined.shapeIds.end());
    });
    legacy::pushIdArray(L, "Shape", ids);
    return 1;
}

int getBodyTree(lua_State* L)
{
    const LegacyBody& body = kTable.self(L, 1, LEGACY_SITE("getBodyTree"));
    // Unlike the set in getAllShapes, the vector keeps the ids in the order the graph visit
    // delivers them.
    std::vector<std::int32_t> ids;
    legacy::sessionOf(L).visitJointGraph(body.id, [&](const LegacyBody& joined) { ids.push_back(joined.id); });
    legacy::pushIdArray(L, kBody, ids);
    return 1;
}

// A null third entry means the member has no setter, so position is the only one with a way to
// write it. The row of nulls marks the end and has to stay last.
const LuaUserdataMemberReg kMembers[] = {{"id", getId, nullptr},
                                         {"type", getType, nullptr},
                                         {"mass", getMass, nullptr},
                                         {"position", getPosition, setPosition},
                                         {nullptr, nullptr, nullptr}};

// Lua calls a metamethod with the stack alone, so these small wrappers supply the member table or
// type id that the shared helpers need.
int index(lua_State* L) { return legacy::getUserdataValue(L, kMembers); }
int newIndex(lua_State* L) { return legacy::setUserdataValue(L, kMembers); }
int equal(lua_State* L) { return legacy::compareUserdataId(L, LegacyTypeId::Body); }

void print(const void* data, std::ostream& out) { legacy::printId(kBody, data, out); }
bool deserialize(lua_State* L, BitStream& stream) { return legacy::readId(L, stream, kBody); }

// The last two entries belong together: readId has to consume exactly what writeId puts in the
// stream.
const LuaUserdataDescriptor kDescriptor = {kBody, LegacyTypeId::Body, print, legacy::writeId, deserialize};
const luaL_Reg kMeta[] = {{"__newindex", newIndex}, {"__index", index}, {"__eq", equal}, {nullptr, nullptr}};
const luaL_Reg kMethods[] = {{"getLocalShapes", getLocalShapes},
                             {"getAllShapes", getAllShapes},
                             {"getBodyTree", getBodyTree},
                             {nullptr, nullptr}};
// The member accessors appear here again as plain functions taking the body as first argument, so
// vd.Body.getMass(body) runs the same code as body.mass.
const luaL_Reg kFunctions[] = {{"getId", getId},
                               {"getType", getType},
                               {"getMass", getMass},
                               {"getPosition", getPosition},
                               {"setPosition", setPosition},
                               {"getLocalShapes", getLocalShapes},
                               {"getAllShapes", getAllShapes},
                               {"getBodyTree", getBodyTree},
                               {nullptr, nullptr}};

}  // namespace

bool registerLegacyBodyTable(LuaVM& vm)
{
    legacy::registerTable(vm, &kDescriptor, kMeta, kMethods, "vd.Body", kFunctions);
    return true;
}
