// The Character and Player values. Both hold an id only and look the object up on every use: a
// character in the object model, a player in the player registry.
#include <cstring>
#include <ostream>
#include <sstream>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaObjectHandles.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"

// While this is null, livePlayer raises its does-not-exist error for any id and getAllPlayers
// returns an empty table.
LuaPlayerLinks* g_pLuaPlayerLinks = nullptr;

namespace {

constexpr const char* kCharacter = "Character";
constexpr const char* kPlayer = "Player";

// Bullet's scalar is a float or a double depending on the build; the casts are spelled out because
// brace initialisation refuses a narrowing conversion.
LuaVec3 toLuaVec3(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }

// --- Character ---------------------------------------------------------------------------------------

int characterGetId(lua_State* L)
{
    // The id comes from the handle alone, so this answers even for a character that no longer
    // exists; the other getters go through liveCharacter and raise an error then.
    luaCheckArgCount(L, 1);
    lua_pushnumber(L, double(luaHandleId(L, 1, kCharacter)));
    return 1;
}

// Checks the argument count as well, so the getters need no check of their own. They use the
// returned shared_ptr as a temporary, which holds the character until the end of the full
// expression; values must be copied out within it.
std::shared_ptr<Character> liveCharacter(lua_State* L)
{
    luaCheckArgCount(L, 1);
    return luaToCharacter(L, 1);
}

int characterGetWorldPosition(lua_State* L)
{
    pushVec3(L, toLuaVec3(liveCharacter(L)->getPosition()));
    return 1;
}

int characterGetVelocity(lua_State* L)
{
    pushVec3(L, toLuaVec3(liveCharacter(L)->getVelocity()));
    return 1;
}

int characterGetDirection(lua_State* L)
{
    pushVec3(L, toLuaVec3(liveCharacter(L)->getViewDirection()));
    return 1;
}

int characterGetMass(lua_State* L)
{
    // Called for its checks alone: the mass is one constant for all characters, yet a wrong
    // argument count or a vanished character must still raise an error.
    liveCharacter(L);
    lua_pushnumber(L, double(Character::kMass));
    return 1;
}

// A client reads the movement state of the tick it plays back, never a state the renderer is
// blending at the same moment.
int characterIsSprinting(lua_State* L)
{
    lua_pushboolean(L, (liveCharacter(L)->getMovementState().flags & MovementFlag::Sprint) != 0 ? 1 : 0);
    return 1;
}

int characterIsAiming(lua_State* L)
{
    lua_pushboolean(L, (liveCharacter(L)->getMovementState().flags & MovementFlag::Aim) != 0 ? 1 : 0);
    return 1;
}

int characterIsCrouching(lua_State* L)
{
    // Crouching is asked of the character itself, not read from the movement flags as sprinting
    // and aiming are.
    lua_pushboolean(L, liveCharacter(L)->isCrouching() ? 1 : 0);
    return 1;
}

// The movement states have no entry here and are offered through kCharacterMethods only.
const LuaProperty kProperties[] = {{"id", characterGetId, nullptr},
                                   {"worldPosition", characterGetWorldPosition, nullptr},
                                   {"velocity", characterGetVelocity, nullptr},
                                   {"direction", characterGetDirection, nullptr},
                                   {"mass", characterGetMass, nullptr},
                                   {nullptr, nullptr, nullptr}};

// Supplies characterPrint, characterIndex, characterNewIndex, characterEq and
// characterDeserialize, used by name below; Player's counterparts are written out by hand.
LUA_HANDLE_TYPE_FUNCTIONS(character, kCharacter)

int characterToString(lua_State* L)
{
    std::ostringstream text;
    characterPrint(luaL_checkudata(L, 1, kCharacter), text);
    // Lua copies the string, so the temporary from text.str() need only last for this call.
    lua_pushstring(L, text.str().c_str());
    return 1;
}

const LuaUserdataDescriptor kCharacterDescriptor = {kCharacter, LuaTypeId::Character, characterPrint,
                                                    luaSerializeHandle, characterDeserialize};
const luaL_Reg kCharacterMeta[] = {{"__index", characterIndex}, {"__newindex", characterNewIndex},
                                   {"__eq", characterEq},       {"__tostring", characterToString},
                                   {nullptr, nullptr}};
const luaL_Reg kCharacterMethods[] = {{"getId", characterGetId},
                                      {"getWorldPosition", characterGetWorldPosition},
                                      {"getVelocity", characterGetVelocity},
                                      {"getDirection", characterGetDirection},
                                      {"getMass", characterGetMass},
                                      {"isSprinting", characterIsSprinting},
                                      {"isAiming", characterIsAiming},
                                      {"isCrouching", characterIsCrouching},
                                      {nullptr, nullptr}};

// --- Player ------------------------------------------------------------------------------------------

std::uint32_t playerIdAt(lua_State* L, int index) { return std::uint32_t(luaHandleId(L, index, kPlayer)); }

// Returns a plain reference to a player the registry hands out, with no share in ownership, so use
// it within the current call and do not keep it.
PlayerBase& livePlayer(lua_State* L)
{
    luaCheckArgCount(L, 1);
    const std::uint32_t id = playerIdAt(L, 1);
    PlayerBase* player = g_pLuaPlayerLinks ? g_pLuaPlayerLinks->getPlayer(id) : nullptr;
    // A missing registry and an unknown id end alike; luaL_error does not return, so the
    // dereference below never meets null.
    if (player == nullptr)
        luaL_error(L, "%s does not exist", kPlayer);
    return *player;
}

int playerGetId(lua_State* L)
{
    luaCheckArgCount(L, 1);
    lua_pushnumber(L, double(playerIdAt(L, 1)));
    return 1;
}

int playerGetName(lua_State* L)
{
    const std::string& name = livePlayer(L).getName();
    // Passing the length keeps a name with zero bytes in it whole.
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

// Nothing at all when the player has no character now.
int playerGetCharacter(lua_State* L)
{
    PlayerBase& player = livePlayer(L);
    // Returning 0 means no results, which an assignment in Lua turns into nil.
    if (!player.getCharacter())
        return 0;
    luaPushCharacter(L, player.getCharacterId());
    return 1;
}

int getAllPlayers(lua_State* L)
{
    luaCheckArgCount(L, 0);
    std::vector<std::shared_ptr<PlayerBase>> players;
    if (g_pLuaPlayerLinks)
        players = g_pLuaPlayerLinks->getAllPlayers();
    lua_createtable(L, int(players.size()), 0);
    int key = 1;
    // Keys follow the order of the registry's list from 1 without gaps: three players fill 1, 2
    // and 3.
    for (const auto& player : players) {
        luaPushPlayer(L, player->getId());
        lua_rawseti(L, -2, key++);
    }
    return 1;
}

// The userdata starts with the four bytes of the id. They are read as unsigned, so a stored -1
// prints as 4294967295; id 12 gives {<Player>, id = 12}.
void playerPrint(const void* data, std::ostream& out)
{
    std::uint32_t id = 0;
    std::memcpy(&id, data, sizeof(id));
    out << "{<" << kPlayer << ">, id = " << id << "}";
}

int playerToString(lua_State* L)
{
    std::ostringstream text;
    playerPrint(luaL_checkudata(L, 1, kPlayer), text);
    lua_pushstring(L, text.str().c_str());
    return 1;
}

const LuaProperty kPlayerProperties[] = {{"character", playerGetCharacter, nullptr},
                                         {"id", playerGetId, nullptr},
                                         {"name", playerGetName, nullptr},
                                         {nullptr, nullptr, nullptr}};
int playerIndex(lua_State* L) { return luaPropertyIndex(L, kPlayerProperties); }
int playerNewIndex(lua_State* L) { return luaPropertyNewIndex(L, kPlayerProperties); }
int playerEq(lua_State* L) { return luaHandleEq(L, kPlayer); }
bool playerDeserialize(lua_State* L, BitStream& stream) { return luaDeserializeHandle(L, stream, kPlayer); }

const LuaUserdataDescriptor kPlayerDescriptor = {kPlayer, LuaTypeId::Player, playerPrint, luaSerializeHandle,
                                                 playerDeserialize};
const luaL_Reg kPlayerMeta[] = {{"__index", playerIndex}, {"__newindex", playerNewIndex}, {"__eq", playerEq},
                                {"__tostring", playerToString}, {nullptr, nullptr}};
const luaL_Reg kPlayerMethods[] = {{"getCharacter", playerGetCharacter},
                                   {"getId", playerGetId},
                                   {"getName", playerGetName},
                                   {nullptr, nullptr}};
const luaL_Reg kPlayerFunctions[] = {{"getAllPlayers", getAllPlayers}, {nullptr, nullptr}};

}  // namespace

void luaPushCharacter(lua_State* L, std::int32_t id) { luaPushHandle(L, kCharacter, id); }

// Each call looks the id up again, so a handle kept by a script turns into an error once its
// character is gone. Callers never see null.
std::shared_ptr<Character> luaToCharacter(lua_State* L, int index)
{
    const std::int32_t id = luaHandleId(L, index, kCharacter);
    std::shared_ptr<Character> character = g_vorlixGOMBase ? g_vorlixGOMBase->getCharacter(id) : nullptr;
    if (!character)
        luaL_error(L, "%s does not exist", kCharacter);
    return character;
}

// Handles store a signed id; playerIdAt casts back, so 4294967295 travels as -1 and returns
// unchanged.
void luaPushPlayer(lua_State* L, std::uint32_t id) { luaPushHandle(L, kPlayer, std::int32_t(id)); }

bool registerCharacterTable(LuaVM& vm)
{
    LUA_STACK_GUARD(vm.state());
    vm.registerUserdataType(kCharacterDescriptor, kCharacterMeta, kCharacterMethods);
    // No functions are given for vd.character; the methods belong to the values alone.
    luaRegisterFunctionTable(vm, "character", nullptr);
    return true;
}

bool registerPlayerTable(LuaVM& vm)
{
    LUA_STACK_GUARD(vm.state());
    vm.registerUserdataType(kPlayerDescriptor, kPlayerMeta, kPlayerMethods);
    // Only getAllPlayers goes under vd.player; unlike vd.body, the table does not repeat the
    // value's methods.
    luaRegisterFunctionTable(vm, "player", kPlayerFunctions);
    return true;
}
