// vd.Character: players and their characters.
#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"
#include "editor/legacyscript/LegacyLuaFrame.h"
#include "editor/legacyscript/LegacyLuaTables.h"
#include "editor/legacyscript/LegacyLuaVM.h"
#include "editor/legacyscript/LegacySession.h"

namespace {

constexpr const char* kCharacter = "Character";
// Every player has this name in this API, and chat recipients are matched against it.
constexpr const char* kPlayerName = "hej";

// The 16-byte userdata: object id, 4 bytes unused, steam id.
struct CharacterHandle {
    std::int32_t id = 0;
    // Fills the gap before the 8-byte steam id. As a named member it is set to zero, so the bytes
    // copied into a userdata are all defined.
    std::uint32_t unused = 0;
    std::uint64_t steamId = 0;
};

// Returns a copy, so the handle stays usable whatever later happens to the Lua value.
CharacterHandle handleAt(lua_State* L, int index, const legacy::Site& site)
{
    CharacterHandle handle;
    std::memcpy(&handle, legacy::getUserdata(L, index, LegacyTypeId::Character, site), sizeof(handle));
    return handle;
}

// Leaves the new userdata on top of the stack. The metatable is looked up by name in the registry,
// so the type has to be registered before the first value is pushed.
void pushCharacter(lua_State* L, const CharacterHandle& handle)
{
    void* data = lua_newuserdata(L, sizeof(handle));
    std::memcpy(data, &handle, sizeof(handle));
    luaL_getmetatable(L, kCharacter);
    lua_setmetatable(L, -2);
}

// Resolves a character through the session by object id, whereas byPlayer goes through the
// connected clients by steam id. A VM without a session is treated like a missing character. The
// dereference at the end depends on raiseMissing not returning.
LegacyCharacter& byId(lua_State* L, const legacy::Site& site)
{
    const CharacterHandle handle = handleAt(L, 1, site);
    LegacySession* session = LegacyLuaVM::fromState(L)->session();
    LegacyCharacter* character = session ? session->findCharacter(handle.id) : nullptr;
    if (!character)
        legacy::raiseMissing(L, kCharacter);
    return *character;
}

// The host keeps the pointer in the Lua registry. An absent entry reads as null, which callers
// have to handle; the pop leaves the stack as it was.
LegacyClientCommunication* clientCommunication(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, "ClientCommunicationPtr");
    auto* communication = static_cast<LegacyClientCommunication*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return communication;
}

// The connected player of the value at the index, held for the call.
std::shared_ptr<LegacyClient> byPlayer(lua_State* L, int index, const legacy::Site& site)
{
    legacy::requireServerVm(L);
    const CharacterHandle handle = handleAt(L, index, site);
    LegacyClientCommunication* communication = clientCommunication(L);
    std::shared_ptr<LegacyClient> client = communication ? communication->findClient(handle.steamId) : nullptr;
    if (!client)
        legacy::raiseMissing(L, kCharacter);
    return client;
}

bool isColorText(const std::string& text)
{
    // "#ff8800" starts at 1 and needs 7 characters, "ff8800" starts at 0 and needs 6; the short
    // form "#fff" is refused.
    const std::size_t start = !text.empty() && text[0] == '#' ? 1 : 0;
    if (text.size() != start + 6)
        return false;
    for (std::size_t i = start; i < text.size(); ++i) {
        // isxdigit is undefined for negative values, which a plain char above 127 can be, hence
        // the cast.
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

int getId(lua_State* L)
{
    legacy::checkArgCount(L, 1, LEGACY_SITE("getId"));
    lua_pushnumber(L, byId(L, LEGACY_SITE("getId")).id);
    return 1;
}

int getSteamId(lua_State* L)
{
    legacy::checkArgCount(L, 1, LEGACY_SITE("getSteamId"));
    // Returned as text because a Lua number is normally a double, exact for whole numbers only up
    // to 2^53, and a 64-bit steam id can be larger.
    const std::string text = std::to_string(byPlayer(L, 1, LEGACY_SITE("getSteamId"))->steamId);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int getType(lua_State* L)
{
    legacy::checkArgCount(L, 1, LEGACY_SITE("getType"));
    byId(L, LEGACY_SITE("getType"));
    lua_pushstring(L, kCharacter);
    return 1;
}

int getName(lua_State* L)
{
    legacy::checkArgCount(L, 1, LEGACY_SITE("getName"));
    // Looked up only so that a player who is not connected raises an error; the name does not
    // depend on who it is.
    byPlayer(L, 1, LEGACY_SITE("getName"));
    lua_pushstring(L, kPlayerName);
    return 1;
}

// Checks its arguments but stores nothing: getName goes on returning kPlayerName afterwards.
int setName(lua_State* L)
{
    legacy::checkServerFunction(L, LEGACY_SITE("setName"));
    legacy::checkArgCount(L, 2, LEGACY_SITE("setName"));
    byPlayer(L, 1, LEGACY_SITE("setName"));
    luaL_checktype(L, 2, LUA_TSTRING);
    return 0;
}

int getColor(lua_State* L)
{
    legacy::checkArgCount(L, 1, LEGACY_SITE("getColor"));
    // The colour is copied because the shared pointer returned by byPlayer is released at the end
    // of this statement.
    const std::string color = byPlayer(L, 1, LEGACY_SITE("getColor"))->color;
    lua_pushlstring(L, color.data(), color.size());
    return 1;
}

int setColor(lua_State* L)
{
    legacy::checkServerFunction(L, LEGACY_SITE("setColor"));
    legacy::checkArgCount(L, 2, LEGACY_SITE("setColor"));
    const std::shared_ptr<LegacyClient> client = byPlayer(L, 1, LEGACY_SITE("setColor"));
    // Only a real string passes. lua_tolstring would also convert a number, so 112233 would
    // otherwise be taken as a colour.
    luaL_checktype(L, 2, LUA_TSTRING);
    std::size_t length = 0;
    const char* data = lua_tolstring(L, 2, &length);
    const std::string text(data, length);
    // Other players are shown this text: only a colour is let through.
    if (!isColorText(text))
        legacy::raise(L, LEGACY_SITE("setColor"), "Expected a colour of six hexadecimal digits (got '%s')",
                      text.c_str());
    // Kept exactly as given, so getColor returns the leading '#' only if the script wrote one.
    client->color = text;
    return 0;
}

// Gives the origin for any connected player; setPosition checks its vector and discards it, so it
// has no effect on this result.
int getPosition(lua_State* L)
{
    legacy::checkArgCount(L, 1, LEGACY_SITE("getPosition"));
    byPlayer(L, 1, LEGACY_SITE("getPosition"));
    pushVec3(L, {0.0f, 0.0f, 0.0f});
    return 1;
}

int setPosition(lua_State* L)
{
    legacy::checkServerFunction(L, LEGACY_SITE("setPosition"));
    legacy::checkArgCount(L, 2, LEGACY_SITE("setPosition"));
    byPlayer(L, 1, LEGACY_SITE("setPosition"));
    checkVec3(L, 2);
    return 0;
}

int getGravity(lua_State* L)
{
    legacy::checkArgCount(L, 1, LEGACY_SITE("getGravity"));
    lua_pushnumber(L, byId(L, LEGACY_SITE("getGravity")).gravity);
    return 1;
}

// Setting 10 makes getGravity return 20. A script that reads the value and writes it back
// therefore doubles it each time.
int setGravity(lua_State* L)
{
    legacy::checkServerFunction(L, LEGACY_SITE("setGravity"));
    legacy::requireServerVm(L);
    legacy::checkArgCount(L, 2, LEGACY_SITE("setGravity"));
    LegacyCharacter& character = byId(L, LEGACY_SITE("setGravity"));
    // Stored doubled, as this API always has: scripts written for it expect the factor.
    character.gravity = float(luaL_checknumber(L, 2)) * 2.0f;
    return 0;
}

int getAim(lua_State* L)
{
    legacy::checkArgCount(L, 1, LEGACY_SITE("getAim"));
    byPlayer(L, 1, LEGACY_SITE("getAim"));
    // A yaw of a quarter turn with no pitch gives very nearly (0, 1, 0), the same direction for
    // every player.
    const float pitch = 0.0f, yaw = 1.5707964f;
    pushVec3(L, {std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch)});
    return 1;
}

// Takes strings only, with no character as first argument. Messages are queued here, not sent, and
// are dropped silently when the VM has no client communication.
int chat(lua_State* L)
{
    legacy::requireServerVm(L);
    legacy::checkServerFunction(L, LEGACY_SITE("chat"));
    legacy::checkArgRange(L, 2, 3, LEGACY_SITE("chat"));
    const std::string first = luaL_checkstring(L, 1);
    const std::string second = luaL_checkstring(L, 2);
    const std::string recipient = lua_gettop(L) > 2 ? luaL_checkstring(L, 3) : "";
    LegacyClientCommunication* communication = clientCommunication(L);
    if (!communication)
        return 0;
    // An empty third argument counts as no recipient: a single entry is queued with 0 in place of
    // a steam id.
    if (recipient.empty()) {
        communication->chatQueue.push_back({0, first, second});
        return 0;
    }
    for (const auto& [steamId, client] : communication->clients) {
        // The test does not depend on the client, so with three players connected the shared name
        // queues three entries and any other name queues none.
        if (recipient == kPlayerName)
            communication->chatQueue.push_back({steamId, first, second});
    }
    return 0;
}

int getAllPlayers(lua_State* L)
{
    legacy::requireServerVm(L);
    legacy::checkArgCount(L, 0, LEGACY_SITE("getAllCharacters"));
    LegacyClientCommunication* communication = clientCommunication(L);
    lua_createtable(L, communication ? int(communication->clients.size()) : 0, 0);
    return 1;
}

// Only queues the steam id held in the handle. No client is looked up, so a player who has already
// left raises no error here.
int kick(lua_State* L)
{
    legacy::checkServerFunction(L, LEGACY_SITE("kick"));
    legacy::requireServerVm(L);
    legacy::checkArgCount(L, 1, LEGACY_SITE("kick"));
    const CharacterHandle handle = handleAt(L, 1, LEGACY_SITE("kick"));
    if (LegacyClientCommunication* communication = clientCommunication(L))
        communication->kickQueue.push_back(handle.steamId);
    return 0;
}

// Serves as __eq. It compares the two handles themselves, both ids having to match, and so also
// works for characters that no longer exist.
int compare(lua_State* L)
{
    legacy::checkArgCount(L, 2, LEGACY_SITE("compare"));
    const CharacterHandle a = handleAt(L, 1, LEGACY_SITE("compare"));
    const CharacterHandle b = handleAt(L, 2, LEGACY_SITE("compare"));
    lua_pushboolean(L, a.id == b.id && a.steamId == b.steamId);
    return 1;
}

// These are the same functions that kFunctions lists, so character.color = text and
// vd.Character.setColor(character, text) go through identical checks.
const LuaUserdataMemberReg kMembers[] = {
    {"id", getId, nullptr},           {"steamId", getSteamId, nullptr},     {"type", getType, nullptr},
    {"name", getName, setName},       {"color", getColor, setColor},        {"position", getPosition, setPosition},
    {"gravity", getGravity, setGravity}, {nullptr, nullptr, nullptr}};

int index(lua_State* L) { return legacy::getUserdataValue(L, kMembers); }
int newIndex(lua_State* L) { return legacy::setUserdataValue(L, kMembers); }

void print(const void* data, std::ostream& out)
{
    CharacterHandle handle;
    std::memcpy(&handle, data, sizeof(handle));
    out << "{<Character>, id = " << handle.id << ", steamId = " << handle.steamId << "}";
}

// Writes the id and then the steam id, leaving out the unused bytes; deserialize has to read them
// in the same order.
void serialize(const void* data, BitStream& stream)
{
    CharacterHandle handle;
    std::memcpy(&handle, data, sizeof(handle));
    stream.write(handle.id);
    stream.write(handle.steamId);
}

bool deserialize(lua_State* L, BitStream& stream)
{
    CharacterHandle handle;
    // On a stream that ends early nothing has been pushed yet, so the Lua stack is unchanged when
    // false is returned.
    if (!stream.read(handle.id) || !stream.read(handle.steamId))
        return false;
    pushCharacter(L, handle);
    return true;
}

const LuaUserdataDescriptor kDescriptor = {kCharacter, LegacyTypeId::Character, print, serialize, deserialize};
const luaL_Reg kMeta[] = {{"__newindex", newIndex}, {"__index", index}, {"__eq", compare}, {nullptr, nullptr}};
// getAim needs a method entry because it is missing from kMembers; the other accessors are reached
// as members.
const luaL_Reg kMethods[] = {{"getAim", getAim}, {nullptr, nullptr}};
const luaL_Reg kFunctions[] = {
    {"getId", getId},       {"getSteamId", getSteamId}, {"getType", getType},         {"getName", getName},
    {"setName", setName},   {"getColor", getColor},     {"setColor", setColor},       {"getPosition", getPosition},
    {"setPosition", setPosition}, {"getGravity", getGravity}, {"setGravity", setGravity}, {"getAim", getAim},
    {"chat", chat},         {"getAllPlayers", getAllPlayers}, {"kick", kick},      {nullptr, nullptr}};

}  // namespace

// A character value as a host hands it to a script.
void pushLegacyCharacter(lua_State* L, std::int32_t id, std::uint64_t steamId)
{
    // Neither id is checked here. A stale or unknown one shows up only when a script uses the
    // value and byId or byPlayer finds nothing.
    pushCharacter(L, {id, 0, steamId});
}

bool registerLegacyCharacterTable(LuaVM& vm)
{
    legacy::registerTable(vm, &kDescriptor, kMeta, kMethods, "vd.Character", kFunctions);
    return true;
}
