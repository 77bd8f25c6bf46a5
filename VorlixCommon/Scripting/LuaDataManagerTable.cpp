// vd.dataManager: numbered terrain data and one legacy text, kept in the script data store on
// channel 1 (saved with the game and sent to every client).
#include <string>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "VorlixCommon/Scripting/LuaObjectHandles.h"
#include "VorlixCommon/Scripting/LuaObjectSerializer.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/ScriptBlobStore.h"

namespace {

// Stores script values under numbered keys, and one plain text, in the blob store that the
// LuaManager owns. Saving turns the value into bytes, charges them to the calling content and only
// then hands them to the store; loading fetches the bytes and rebuilds the value. Failures, a
// missing store included, reach the script as Lua errors.
constexpr std::uint8_t kTerrainChannel = 1;
constexpr std::uint8_t kTerrainFlags = BlobFlags::Initial | BlobFlags::Save | BlobFlags::Sync;

ScriptBlobStore* storeOf(lua_State* L)
{
    LuaManager* manager = LuaManager::fromState(L);
    return manager ? manager->blobStore() : nullptr;
}

// Counts the entry's bytes against the share of the content whose code calls.
bool chargeStored(lua_State* L, std::uint32_t id, std::size_t bytes)
{
    LuaManager* manager = LuaManager::fromState(L);
    // Without a manager there is no account to charge, so this passes; the callers have already
    // stopped by then, because storeOf returns null in the same case.
    return !manager ||
           manager->chargeStorage(LuaVM::fromState(L)->callerEnvironment(L), ScriptStore::DataManager, id, bytes);
}

ScriptBlobKey terrainKey(std::int32_t id, std::uint16_t world = 0)
{
    // The cast keeps negative ids distinct: -1 becomes key 4294967295.
    return ScriptBlobKey{static_cast<std::uint32_t>(id), world, kTerrainChannel};
}

int saveTerrainData(lua_State* L)
{
    luaCheckArgCount(L, 2);
    const auto id = static_cast<std::int32_t>(luaToInteger(L, 1));
    BitStream stream;
    LuaObjectSerializer::Serialize(L, stream, 2);
    const std::vector<std::uint8_t> bytes(stream.getData(), stream.getData() + stream.getNumberOfBytesUsed());
    ScriptBlobStore* store = storeOf(L);
    // The order matters: without a store nothing is charged, and a refused charge keeps the data
    // from reaching setData.
    if (!store || !chargeStored(L, std::uint32_t(id), bytes.size()) ||
        store->setData(terrainKey(id), bytes, kTerrainFlags) != BlobResult::Success)
        return luaL_error(L, "dataManager.saveTerrainData failed! 1 MB data limit (after compression).");
    return 0;
}

int loadTerrainData(lua_State* L)
{
    luaCheckArgCount(L, 1);
    const auto id = static_cast<std::int32_t>(luaToInteger(L, 1));
    ScriptBlobStore* store = storeOf(L);
    std::vector<std::uint8_t> bytes;
    // A missing store counts as Failed, not NotFound, so the script can tell an unused id from a
    // store that can't answer.
    const BlobResult result = store ? store->getData(terrainKey(id), bytes) : BlobResult::Failed;
    if (result == BlobResult::NotFound) return luaL_error(L, "No terrain data found! (id: %d)", id);
    if (result != BlobResult::Success) return luaL_error(L, "dataManager.loadTerrainData failed! (id: %d)", id);
    BitStream stream(bytes.data(), bytes.size());
    const int top = lua_gettop(L);
    if (LuaObjectSerializer::Deserialize(L, stream) == 0) lua_pushnil(L);
    // Leaves exactly one result whatever Deserialize pushed. With top at 1 and three values
    // pushed, the height drops from 4 to 2 and the first value is returned; if it reports none,
    // the nil is returned.
    lua_settop(L, top + 1);
    return 1;
}

// The text is kept as it is, not as a script value.
int legacySetData(lua_State* L)
{
    luaCheckArgCount(L, 1);
    std::size_t length = 0;
    // The length comes from Lua, so zero bytes inside the text are kept.
    const char* text = luaL_checklstring(L, 1, &length);
    const std::vector<std::uint8_t> bytes(text, text + length);
    ScriptBlobStore* store = storeOf(L);
    // The text sits under id 0 in world 0, the same key saveTerrainData uses for id 0.
    if (!store || !chargeStored(L, 0, bytes.size()) ||
        store->setData(terrainKey(0), bytes, kTerrainFlags) != BlobResult::Success)
        return luaL_error(L, "dataManager.legacySetData failed! 1 MB data limit (after compression).");
    return 0;
}

int legacyGetData(lua_State* L)
{
    luaCheckArgCount(L, 0);
    ScriptBlobStore* store = storeOf(L);
    std::vector<std::uint8_t> bytes;
    // The lookup uses kAnyBlobWorld where the write uses world 0. An empty text counts as a
    // failure, so a script gets an error and never an empty string.
    if (!store || store->getData(terrainKey(0, kAnyBlobWorld), bytes) != BlobResult::Success || bytes.empty())
        return luaL_error(L, "dataManager.legacyGetData failed!");
    lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return 1;
}

const luaL_Reg kFunctions[] = {{"saveTerrainData", saveTerrainData},
                               {"loadTerrainData", loadTerrainData},
                               {"legacySetData", legacySetData},
                               {"legacyGetData", legacyGetData},
                               {nullptr, nullptr}};

}  // namespace

bool registerDataManagerTable(LuaVM& vm)
{
    luaRegisterFunctionTable(vm, "dataManager", kFunctions);
    return true;
}
