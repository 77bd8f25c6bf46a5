// vd.Network: a script instance sends data to its own counterpart on the other side.
#include <ostream>
#include <string>
#include <vector>

#include "VorlixCommon/Scripting/LuaNetwork.h"
#include "editor/legacyscript/LegacyLuaFrame.h"
#include "editor/legacyscript/LegacyLuaTables.h"
#include "editor/legacyscript/LegacyLuaVM.h"
#include "editor/legacyscript/LegacySession.h"

namespace {

constexpr const char* kNetwork = "Network";
// A packet must stay below this many bytes.
constexpr std::size_t kPacketLimit = 65437;

// Shared body of both send functions. Stack index 1 is the network value, 2 the callback name and
// 3 the optional data. All checks and the packet build come before anything is queued, so a
// rejected call leaves the session's lists unchanged.
int send(lua_State* L, legacy::Side side, const char* signature)
{
    legacy::checkArgRange(L, 2, 3, LEGACY_SITE(signature));
    const LuaNetwork network =
        *static_cast<const LuaNetwork*>(legacy::getUserdata(L, 1, LegacyTypeId::Network, LEGACY_SITE(signature)));
    legacy::checkSide(L, side, LEGACY_SITE(signature));
    legacy::checkIdentity(L, network, LEGACY_SITE(signature));
    std::size_t length = 0;
    const char* name = luaL_checklstring(L, 2, &length);
    // The explicit length keeps zero bytes inside the name. Index 0 stands for no data, while a
    // nil passed explicitly still counts as a third argument and gives index 3.
    const std::vector<std::uint8_t> packet =
        buildScriptDataPacket(L, std::string(name, length), network.scriptTypeID, lua_gettop(L) > 2 ? 3 : 0);
    // The limit itself is already too large: 65436 bytes pass and 65437 raise the error.
    if (packet.size() >= kPacketLimit)
        legacy::raise(L, LEGACY_SITE("createNetworkCallback"),
                      "Failed to send data. the packet is larged then the %d bytes limit.", int(kPacketLimit));
    // The last key field is 2 for script data, where projectile fire records use 3.
    const BlobDataKey key{network.objectId, network.worldId, 2};
    LegacySession* session = LegacyLuaVM::fromState(L)->session();
    // A null session counts as result 2, so both branches raise an error before they use the
    // session pointer. This relies on raise not returning.
    const int result = session ? session->blobResult : 2;
    if (side == legacy::Side::Client) {
        if (result != 0)
            legacy::raise(L, LEGACY_SITE(signature), "Failed to send data to server.");
        session->sentToServer.push_back({key, 0, packet});
    } else {
        if (result != 0)
            legacy::raise(L, LEGACY_SITE(signature), "Failed to send data to clients.");
        // Data for clients is stored with the value 4, data for the server is queued with 0, as
        // for fire records.
        session->storedBlobs.push_back({key, 4, packet});
    }
    return 0;
}

int sendToServer(lua_State* L) { return send(L, legacy::Side::Client, "sendToServer"); }
int sendToClients(lua_State* L) { return send(L, legacy::Side::Server, "sendToClients"); }

int index(lua_State* L) { return legacy::getUserdataValue(L, nullptr); }
int newIndex(lua_State* L) { return legacy::setUserdataValue(L, nullptr); }

void print(const void*, std::ostream& out) { out << "{<Network>}"; }

const LuaUserdataDescriptor kDescriptor = {kNetwork, LegacyTypeId::Network, print, nullptr, nullptr};
const luaL_Reg kMeta[] = {{"__newindex", newIndex}, {"__index", index}, {nullptr, nullptr}};
const luaL_Reg kMethods[] = {{"sendToServer", sendToServer}, {"sendToClients", sendToClients}, {nullptr, nullptr}};
const luaL_Reg kFunctions[] = {{nullptr, nullptr}};

}  // namespace

bool registerLegacyNetworkTable(LuaVM& vm)
{
    legacy::registerTable(vm, &kDescriptor, kMeta, kMethods, "vd.Network", kFunctions);
    return true;
}
