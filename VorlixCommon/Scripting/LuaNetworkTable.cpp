// Network values and the script data they send.
#include "VorlixCommon/Scripting/LuaNetwork.h"

#include <ostream>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "VorlixCommon/Scripting/LuaObjectHandles.h"
#include "VorlixCommon/Scripting/LuaObjectSerializer.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"
#include "VorlixCommon/Scripting/ScriptBlobStore.h"

namespace {

// Lets a script instance send a named message, with an optional value, to the other side of the
// connection. Both script methods end in send, which checks side and owner, builds the packet,
// charges its size through the manager and hands it to the blob store. A failure at any of these
// steps is raised as a Lua error, so the script does not carry on as if the message had gone out.
// Registration ties the methods and metamethods to the userdata type that luaPushNetwork creates.
constexpr const char* kNetwork = "Network";

// The value must belong to the instance whose callback runs.
void checkOwner(lua_State* L, const LuaNetwork& network)
{
    // The value is compared with the context of the call now running, so a Network value passed to
    // another instance raises an error instead of sending in its owner's name.
    const LuaCallContext& context = LuaVM::fromState(L)->context();
    if (context.scriptRef != network.scriptRef)
        luaL_error(L, "Sandbox violation: mismatching scriptRef.");
    if (context.objectId != network.objectId)
        luaL_error(L, "Sandbox violation: mismatching id.");
    if (context.scriptTypeID != network.scriptTypeID)
        luaL_error(L, "Sandbox violation: mismatching scriptTypeID.");
    if (context.instanceId != network.instanceId)
        luaL_error(L, "Sandbox violation: mismatching instanceID.");
}

// The checks on arguments, side and owner come first, so a call that fails them has built and
// charged nothing.
int send(lua_State* L, bool toServer)
{
    luaCheckArgCountRange(L, 2, 3);
    const LuaNetwork network = *static_cast<LuaNetwork*>(luaL_checkudata(L, 1, kNetwork));
    if (toServer)
        clientOnly(L);
    else
        serverOnly(L);
    checkOwner(L, network);
    std::size_t length = 0;
    // The length is taken along with the pointer so that a name containing zero bytes is sent
    // whole.
    const char* name = luaL_checklstring(L, 2, &length);
    // Index 0 stands for no value. An explicit nil as third argument still makes the top 3, so it
    // is serialized as a value.
    const std::vector<std::uint8_t> packet =
        buildScriptDataPacket(L, std::string(name, length), network.scriptTypeID, lua_gettop(L) > 2 ? 3 : 0);
    // Checked before the charge, so a packet that is too large does not count against the sender.
    if (packet.size() > kMaxScriptDataPacket)
        return luaL_error(L, "Failed to send data. the packet is larged then the %d bytes limit.",
                          int(kMaxScriptDataPacket + 1));
    // Each script type gets its own channel above the first, so types 0 and 1 on the same object
    // and world use different keys.
    const ScriptBlobKey key{network.objectId, network.worldId, std::uint8_t(kFirstScriptDataChannel + network.scriptTypeID)};
    LuaManager* manager = LuaManager::fromState(L);
    std::string refusal;
    // The charge comes before the send and is not taken back if the store refuses. Without a
    // manager it is skipped, but then there is no store either and the send fails.
    if (manager && !manager->chargeScriptSend(network.scriptRef, packet.size(), refusal))
        return luaL_error(L, "%s", refusal.c_str());
    ScriptBlobStore* store = manager ? manager->blobStore() : nullptr;
    if (toServer) {
        if (!store || !store->sendToServer(key, packet))
            return luaL_error(L, "Failed to send data to server.");
    } else if (!store || !store->sendToClients(key, packet)) {
        return luaL_error(L, "Failed to send data to clients.");
    }
    return 0;
}

int sendToServer(lua_State* L) { return send(L, true); }
int sendToClients(lua_State* L) { return send(L, false); }

// The null property table means the type has no properties; what scripts can call on it is in
// kMethods.
int networkIndex(lua_State* L) { return luaPropertyIndex(L, nullptr); }
int networkNewIndex(lua_State* L) { return luaPropertyNewIndex(L, nullptr); }
int networkToString(lua_State* L)
{
    const auto* network = static_cast<LuaNetwork*>(luaL_checkudata(L, 1, kNetwork));
    lua_pushfstring(L, "{<Network>, id = %d}", int(network->objectId));
    return 1;
}

void networkPrint(const void* data, std::ostream& out)
{
    out << "{<Network>, id = " << static_cast<const LuaNetwork*>(data)->objectId << "}";
}

const LuaUserdataDescriptor kDescriptor = {kNetwork, LuaTypeId::Network, networkPrint, nullptr, nullptr};
const luaL_Reg kMeta[] = {{"__newindex", networkNewIndex}, {"__index", networkIndex}, {"__tostring", networkToString},
                          {nullptr, nullptr}};
const luaL_Reg kMethods[] = {{"sendToServer", sendToServer}, {"sendToClients", sendToClients}, {nullptr, nullptr}};

}  // namespace

// For the name "hit", type 2 and no value, the packet has 4 + 3 + 1 = 8 bytes. The length in front
// is what lets a reader find the end of the name.
std::vector<std::uint8_t> buildScriptDataPacket(lua_State* L, const std::string& name, std::uint8_t scriptTypeID,
                                                int valueIndex)
{
    BitStream stream;
    stream.write(std::uint32_t(name.size()));
    stream.writeBytes(name.data(), name.size());
    stream.write(scriptTypeID);
    if (valueIndex > 0)
        LuaObjectSerializer::Serialize(L, stream, valueIndex);
    const std::uint8_t* data = stream.getData();
    // Copied out because the stream, and its buffer with it, ends with this function.
    return std::vector<std::uint8_t>(data, data + stream.getNumberOfBytesUsed());
}

void luaPushNetwork(lua_State* L, const LuaNetwork& network)
{
    pushLuaValue(L, kNetwork, network);
}

bool registerNetworkTable(LuaVM& vm)
{
    vm.registerUserdataType(kDescriptor, kMeta, kMethods);
    // With no functions given, vd.network becomes an empty table; Network values come from
    // luaPushNetwork.
    luaRegisterFunctionTable(vm, "network", nullptr);
    return true;
}
