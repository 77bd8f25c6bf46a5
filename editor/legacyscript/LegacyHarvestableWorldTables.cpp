// vd.Harvestable and vd.World: values that carry an id and little else in this API.
#include <cstring>
#include <ostream>

#include "editor/legacyscript/LegacyLuaFrame.h"
#include "editor/legacyscript/LegacyLuaTables.h"
#include "editor/legacyscript/LegacyLuaVM.h"
#include "editor/legacyscript/LegacySession.h"

namespace {

// Both names double as metatable names in readId, so they must match the ones in the descriptors.
constexpr const char* kHarvestable = "Harvestable";
constexpr const char* kWorld = "World";

// Checks the count and the type but asks no session, so a value with any id gets through. The
// getters share these two checks, so an error shows the same source lines for all of them and only
// the signature tells which was called.
std::int32_t harvestableId(lua_State* L, const char* signature)
{
    legacy::checkArgCount(L, 1, LEGACY_SITE(signature));
    return legacy::idOf(L, 1, LegacyTypeId::Harvestable, LEGACY_SITE(signature));
}

int harvestableGetId(lua_State* L)
{
    lua_pushnumber(L, harvestableId(L, "getId"));
    return 1;
}

int harvestableGetType(lua_State* L)
{
    // Called for its checks; the id itself is not used.
    harvestableId(L, "getType");
    lua_pushstring(L, kHarvestable);
    return 1;
}

int harvestableGetName(lua_State* L)
{
    harvestableId(L, "getName");
    // A fixed text for every harvestable, in lower case, unlike the result of getType.
    lua_pushstring(L, "harvestable");
    return 1;
}

int harvestableGetAmount(lua_State* L)
{
    harvestableId(L, "getAmount");
    // The amount is a constant and does not depend on the id.
    lua_pushnumber(L, 0);
    return 1;
}

// A new 16-byte value with nothing known about the material: all bytes zero, never whatever
// the allocator left there.
int harvestableGetMaterial(lua_State* L)
{
    harvestableId(L, "getMaterial");
    // The block is 16 bytes long, but the id functions read only the first four. The result
    // therefore prints with id 0 and compares equal to another such value.
    void* data = lua_newuserdata(L, 16);
    std::memset(data, 0, 16);
    // The new value gets the harvestable metatable and so passes the same type check.
    // lua_setmetatable pops that table, leaving the userdata on top as the result.
    luaL_getmetatable(L, kHarvestable);
    lua_setmetatable(L, -2);
    return 1;
}

const LuaUserdataMemberReg kHarvestableMembers[] = {{"id", harvestableGetId, nullptr},
                                                    {"type", harvestableGetType, nullptr},
                                                    {"name", harvestableGetName, nullptr},
                                                    {"material", harvestableGetMaterial, nullptr},
                                                    {"amount", harvestableGetAmount, nullptr},
                                                    {nullptr, nullptr, nullptr}};

int harvestableIndex(lua_State* L) { return legacy::getUserdataValue(L, kHarvestableMembers); }
// Every setter in the member array is null, so an assignment with a string key raises "Unknown
// member".
int harvestableNewIndex(lua_State* L) { return legacy::setUserdataValue(L, kHarvestableMembers); }
int harvestableEqual(lua_State* L) { return legacy::compareUserdataId(L, LegacyTypeId::Harvestable); }
void harvestablePrint(const void* data, std::ostream& out) { legacy::printId(kHarvestable, data, out); }
bool harvestableRead(lua_State* L, BitStream& stream) { return legacy::readId(L, stream, kHarvestable); }

// Only the leading 32 bits travel through the stream. A 16-byte material value is read back as a
// plain 4-byte value with id 0.
const LuaUserdataDescriptor kHarvestableDescriptor = {kHarvestable, LegacyTypeId::Harvestable, harvestablePrint,
                                                      legacy::writeId, harvestableRead};
const luaL_Reg kHarvestableMeta[] = {{"__newindex", harvestableNewIndex},
                                     {"__index", harvestableIndex},
                                     {"__eq", harvestableEqual},
                                     {nullptr, nullptr}};
// Holds nothing but the end marker and is used for both types, which offer members but no methods.
const luaL_Reg kNoMethods[] = {{nullptr, nullptr}};
const luaL_Reg kHarvestableFunctions[] = {{"getId", harvestableGetId},
                                          {"getType", harvestableGetType},
                                          {"getName", harvestableGetName},
                                          {"getMaterial", harvestableGetMaterial},
                                          {"getAmount", harvestableGetAmount},
                                          {nullptr, nullptr}};

// Stricter than the harvestable getters: the id must also be among the session's worlds, so a
// value for a world that is gone raises "World does not exist".
int worldGetId(lua_State* L)
{
    legacy::checkArgCount(L, 1, LEGACY_SITE("getId"));
    const std::int32_t id = legacy::idOf(L, 1, LegacyTypeId::World, LEGACY_SITE("getId"));
    LegacySession* session = LegacyLuaVM::fromState(L)->session();
    // A machine without a session is treated like a missing world. The null test must stay first,
    // since the second test goes through the pointer.
    if (!session || !session->worlds.count(id))
        legacy::raiseMissing(L, kWorld);
    lua_pushnumber(L, id);
    return 1;
}

const LuaUserdataMemberReg kWorldMembers[] = {{"id", worldGetId, nullptr}, {nullptr, nullptr, nullptr}};

int worldIndex(lua_State* L) { return legacy::getUserdataValue(L, kWorldMembers); }
int worldNewIndex(lua_State* L) { return legacy::setUserdataValue(L, kWorldMembers); }
// Compares ids only, so values of a world that is no longer in the session can still be compared
// without an error.
int worldEqual(lua_State* L) { return legacy::compareUserdataId(L, LegacyTypeId::World); }
void worldPrint(const void* data, std::ostream& out) { legacy::printId(kWorld, data, out); }
bool worldRead(lua_State* L, BitStream& stream) { return legacy::readId(L, stream, kWorld); }

const LuaUserdataDescriptor kWorldDescriptor = {kWorld, LegacyTypeId::World, worldPrint, legacy::writeId,
                                                worldRead};
const luaL_Reg kWorldMeta[] = {
    {"__newindex", worldNewIndex}, {"__index", worldIndex}, {"__eq", worldEqual}, {nullptr, nullptr}};
const luaL_Reg kWorldFunctions[] = {{"getId", worldGetId}, {nullptr, nullptr}};

}  // namespace

// Reports success without a condition; a failure inside registerTable would surface as a Lua
// error.
bool registerLegacyHarvestableTable(LuaVM& vm)
{
    legacy::registerTable(vm, &kHarvestableDescriptor, kHarvestableMeta, kNoMethods, "vd.Harvestable",
                          kHarvestableFunctions);
    return true;
}

bool registerLegacyWorldTable(LuaVM& vm)
{
    // Has the same shape as the harvestable registration, with getId as its only function.
    legacy::registerTable(vm, &kWorldDescriptor, kWorldMeta, kNoMethods, "vd.World", kWorldFunctions);
    return true;
}
