// Storage values (a scripted part's own store on the host) and vd.storage (a store per content).
#include <ostream>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "VorlixCommon/Scripting/LuaObjectHandles.h"
#include "VorlixCommon/Scripting/LuaObjectSerializer.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/LuaStorage.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"
#include "VorlixCommon/Scripting/ScriptBlobStore.h"

namespace {

// The descriptor, luaPushStorage and the luaL_checkudata calls must agree on this name, since the
// check compares the value's metatable with the one registered under it.
constexpr const char* kStorage = "Storage";

// Null when the state has no manager or the manager has no store. Callers turn that into a Lua
// error.
ScriptBlobStore* storeOf(lua_State* L)
{
    LuaManager* manager = LuaManager::fromState(L);
    return manager ? manager->blobStore() : nullptr;
}

std::vector<std::uint8_t> serializeArgument(lua_State* L, int index)
{
    BitStream stream;
    LuaObjectSerializer::Serialize(L, stream, index);
    const std::uint8_t* data = stream.getData();
    // The bytes are copied out because the stream, which owns the buffer, ends with this function.
    return std::vector<std::uint8_t>(data, data + stream.getNumberOfBytesUsed());
}

// Counts the bytes against the share of the content whose code calls.
bool chargeStored(lua_State* L, ScriptStore kind, std::uint64_t key, std::size_t bytes)
{
    LuaManager* manager = LuaManager::fromState(L);
    // Without a manager nothing is charged and the answer is true, but storeOf is then null as
    // well and the callers have already failed on it.
    return !manager || manager->chargeStorage(LuaVM::fromState(L)->callerEnvironment(L), kind, key, bytes);
}

// Pushes the stored value (nil when the bytes hold none).
int pushStored(lua_State* L, const std::vector<std::uint8_t>& bytes)
{
    BitStream stream(bytes.data(), bytes.size());
    const int top = lua_gettop(L);
    const int count = LuaObjectSerializer::Deserialize(L, stream);
    if (count == 0)
        lua_pushnil(L);
    // Exactly one value stays above the old top. If the stack held 1 entry and the bytes produced
    // 3 values, it is cut from 4 to 2 and the first value is kept.
    lua_settop(L, top + 1);
    return 1;
}

int storageSave(lua_State* L)
{
    serverOnly(L);
    luaCheckArgCount(L, 2);
    const LuaStorage storage = *static_cast<LuaStorage*>(luaL_checkudata(L, 1, kStorage));
    ScriptBlobStore* store = storeOf(L);
    // Serialising comes before the charge because the charge needs the final byte count.
    const std::vector<std::uint8_t> bytes = serializeArgument(L, 2);
    // The kind sits above the 32 bits of the id, so stores of different kinds with equal ids are
    // charged apart. Kind 1 with id 7 gives 0x100000007.
    const std::uint64_t key = (std::uint64_t(storage.kind) << 32) | storage.id;
    // The order of the tests matters: without a store nothing is charged, and a refused charge
    // stops the write. The three failures raise the same message.
    if (!store || !chargeStored(L, ScriptStore::Object, key, bytes.size()) ||
        store->setData(storageBlobKey(storage), bytes, storageBlobFlags(storage)) != BlobResult::Success)
        return luaL_error(L, "Failed to set data.");
    return 0;
}

int storageLoad(lua_State* L)
{
    serverOnly(L);
    luaCheckArgCount(L, 1);
    const LuaStorage storage = *static_cast<LuaStorage*>(luaL_checkudata(L, 1, kStorage));
    ScriptBlobStore* store = storeOf(L);
    std::vector<std::uint8_t> bytes;
    // A missing store counts as Failed, not NotFound. The script thus gets an error instead of
    // taking an unreachable store for one that holds nothing yet.
    const BlobResult result = store ? store->getData(storageBlobKey(storage), bytes) : BlobResult::Failed;
    if (result == BlobResult::NotFound)
        return 0;
    if (result != BlobResult::Success)
        return luaL_error(L, "Failed to get data.");
    return pushStored(L, bytes);
}

// There is no property list to pass for this type; its operations are the two entries of kMethods.
int storageIndex(lua_State* L) { return luaPropertyIndex(L, nullptr); }
int storageNewIndex(lua_State* L) { return luaPropertyNewIndex(L, nullptr); }

// The kind is not printed, so two stores that differ in kind alone look the same, for example
// "{<Storage>, id = 7}".
void storagePrint(const void* data, std::ostream& out)
{
    const auto* storage = static_cast<const LuaStorage*>(data);
    out << "{<Storage>, id = " << storage->id << "}";
}

// The last two places hold the serialise and deserialise functions in the shape type's descriptor.
// They are null here because a Storage value has neither.
const LuaUserdataDescriptor kDescriptor = {kStorage, LuaTypeId::Storage, storagePrint, nullptr, nullptr};
const luaL_Reg kMeta[] = {{"__newindex", storageNewIndex}, {"__index", storageIndex}, {nullptr, nullptr}};
const luaL_Reg kMethods[] = {{"save", storageSave}, {"load", storageLoad}, {nullptr, nullptr}};

// vd.storage entries belong to the content whose code calls, whatever function it went through.
int contentSave(lua_State* L)
{
    serverOnly(L);
    luaCheckArgCount(L, 2);
    const std::int32_t key = std::int32_t(luaToInteger(L, 1));
    // The owner comes from the calling code and not from an argument, so a script cannot name
    // another content's entries.
    const Uuid owner = LuaVM::fromState(L)->callerEnvironment(L);
    ScriptBlobStore* store = storeOf(L);
    const std::vector<std::uint8_t> bytes = serializeArgument(L, 2);
    // The cast to 32 unsigned bits keeps the upper half of the charge key zero: key -1 is charged
    // as 4294967295 and not sign-extended to 64 bits. A nil owner fails before anything is
    // charged.
    if (!store || owner.isNil() || !chargeStored(L, ScriptStore::Content, std::uint32_t(key), bytes.size()) ||
        store->setUuidData(owner, key, bytes) != BlobResult::Success)
        return luaL_error(L, "Failed to set data.");
    return 0;
}

int contentLoad(lua_State* L)
{
    serverOnly(L);
    luaCheckArgCount(L, 1);
    const std::int32_t key = std::int32_t(luaToInteger(L, 1));
    const Uuid owner = LuaVM::fromState(L)->callerEnvironment(L);
    ScriptBlobStore* store = storeOf(L);
    std::vector<std::uint8_t> bytes;
    // A nil owner is reported as a failure, in line with contentSave, while a key never saved
    // returns no value.
    const BlobResult result = store && !owner.isNil() ? store->getUuidData(owner, key, bytes) : BlobResult::Failed;
    if (result == BlobResult::NotFound)
        return 0;
    if (result != BlobResult::Success)
        return luaL_error(L, "Failed to get data.");
    return pushStored(L, bytes);
}

const luaL_Reg kContentFunctions[] = {{"save", contentSave}, {"load", contentLoad}, {nullptr, nullptr}};

}  // namespace

ScriptBlobKey storageBlobKey(const LuaStorage& storage)
{
    // Kind 1 maps to channel 41. The channel is part of the key, so data saved under one number is
    // not found under another.
    return ScriptBlobKey{storage.id, kAnyBlobWorld, std::uint8_t(40 + storage.kind)};
}

std::uint8_t storageBlobFlags(const LuaStorage& storage)
{
    // Kind 1 is marked to be saved and nothing more; other kinds carry the Initial flag as well.
    return storage.kind == 1 ? std::uint8_t(BlobFlags::Save) : std::uint8_t(BlobFlags::Initial | BlobFlags::Save);
}

// storageSave and storageLoad cast the userdata back to LuaStorage, so the value pushed under
// kStorage has to stay of that type.
void luaPushStorage(lua_State* L, const LuaStorage& storage)
{
    pushLuaValue(L, kStorage, storage);
}

bool registerStorageType(LuaVM& vm)
{
    vm.registerUserdataType(kDescriptor, kMeta, kMethods);
    return true;
}

bool registerStorageTable(LuaVM& vm)
{
    luaRegisterFunctionTable(vm, "storage", kContentFunctions);
    return true;
}
