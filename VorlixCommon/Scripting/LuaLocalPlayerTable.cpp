// vd.audio, vd.particle, vd.localPlayer and vd.camera: what a client script may hear, show and read
// of the player at this machine. Every function refuses host callbacks, although the host's VM
// holds the tables too.
#include <algorithm>
#include <cmath>

#include "VorlixCommon/Audio/AudioManagerInterface.h"
#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Effects/EffectSetDefinition.h"
#include "VorlixCommon/Effects/ParticleSystemManager.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/Physics/CharacterController.h"
#include "VorlixCommon/Physics/Physics.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsQueries.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaClientTables.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "VorlixCommon/Scripting/LuaObjectHandles.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/LuaRaycastResult.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"
#include "VorlixCommon/Scripting/LuaVM.h"

// Nothing here assigns or frees this pointer, and it may be null. Each use tests it first: without
// it the camera view is a default one, the raycast start is the origin and a camera shake is
// dropped.
LuaLocalPlayerLinks* g_pLuaLocalPlayerLinks = nullptr;

namespace {

// The casts are needed because btScalar can be built as double, and braces refuse a narrowing
// conversion.
LuaVec3 localToLuaVec3(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
btVector3 localToBt(const LuaVec3& v) { return btVector3(v.x, v.y, v.z); }

// The name as the manager knows it: as given, else prefixed with the running content's uuid;
// raises "<what> not found: '<name as given>'".
template <typename Known>
std::string knownLocalName(lua_State* L, const std::string& name, const char* what, Known known)
{
    // The name as given wins, so a content's own entry is reached by its short name only when no
    // entry has exactly that name.
    if (known(name))
        return name;
    if (LuaVM* vm = LuaVM::fromState(L)) {
        const Uuid content = vm->callerEnvironment(L);
        if (!content.isNil()) {
            // The two parts are joined without a separator: for "Horn" the second lookup asks for
            // the uuid's text directly followed by "Horn".
            const std::string prefixed = content.toString() + name;
            if (known(prefixed))
                return prefixed;
        }
    }
    // luaL_error does not return, so callers never receive the empty string below it; that return
    // only satisfies the compiler.
    luaL_error(L, "%s not found: '%s'", what, name.c_str());
    return {};
}

LuaCameraView cameraView()
{
    return g_pLuaLocalPlayerLinks ? g_pLuaLocalPlayerLinks->getCameraView() : LuaCameraView{};
}

// ---- vd.audio -----------------------------------------------------------------------------------

int audioPlay(lua_State* L)
{
    clientOnly(L);
    luaCheckArgCountRange(L, 1, 2);
    const std::string name = luaToString(L, 1);
    AudioManagerInterface* audio = g_vorlixAudioManagerInterface;
    // A missing audio manager makes the test false for both spellings, so the call ends in "Sound
    // not found". That is why audio can be used further down without another null check.
    const std::string known =
        knownLocalName(L, name, "Sound", [audio](const std::string& n) { return audio && audio->hasEvent(n); });
    const LuaVec3* position = lua_isnoneornil(L, 2) ? nullptr : checkVec3(L, 2);
    // The charge comes after the name and position checks, so a call that fails on its arguments
    // is not charged.
    luaChargeEngineUse(L, ScriptObjectKind::Sound, "Failed to play sound.");
    const LuaVM* vm = LuaVM::fromState(L);
    // LuaManager::stopContent passes the same particleOwner value to stopOwnedSounds, which is how
    // a stopped content's sounds are found. A different value here would leave them playing.
    const std::uint64_t owner = vm != nullptr ? LuaManager::particleOwner(vm->callerEnvironment(L)) : 0;
    const Vec3f at = position != nullptr ? Vec3f{position->x, position->y, position->z} : Vec3f{};
    // A call without a position passes null, not the zero vector, so it stays distinct from a
    // sound placed at the origin.
    audio->playOwnedEvent(known, position != nullptr ? &at : nullptr, owner);
    return 0;
}

// Leaves exactly one table on the stack, an empty one when there is no audio manager.
void pushSoundList(lua_State* L)
{
    const std::vector<std::string> names =
        g_vorlixAudioManagerInterface ? g_vorlixAudioManagerInterface->getEventNames() : std::vector<std::string>{};
    lua_createtable(L, int(names.size()), 0);
    for (std::size_t i = 0; i < names.size(); ++i) {
        lua_pushstring(L, names[i].c_str());
        // lua_rawseti pops the name, which brings the table back to the top for the next round.
        // Lua arrays count from 1, hence i + 1.
        lua_rawseti(L, -2, int(i + 1));
    }
}

const luaL_Reg kAudioFunctions[] = {{"play", audioPlay}, {nullptr, nullptr}};
// Unlike the function list, a row here pairs a name with a function that pushes the value.
const LuaValueEntry kAudioValues[] = {{"soundList", pushSoundList}, {nullptr, nullptr}};

// ---- vd.particle --------------------------------------------------------------------------------

std::uint8_t colourByte(float channel) { return std::uint8_t(std::clamp(channel, 0.0f, 1.0f) * 255.0f); }

// Position, rotation and colour are read before the name is looked up, so a wrong argument is
// reported ahead of an unknown particle. Rotation and colour may each be nil, so a script can give
// a colour and leave the rotation at its default.
int particleCreate(lua_State* L)
{
    clientOnly(L);
    luaCheckArgCountRange(L, 2, 4);
    const std::string name = luaToString(L, 1);
    const LuaVec3 position = *checkVec3(L, 2);
    const LuaQuat rotation = lua_isnoneornil(L, 3) ? LuaQuat{0, 0, 0, 1} : *checkQuat(L, 3);
    const LuaColor colour = lua_isnoneornil(L, 4) ? LuaColor{1, 1, 1, 1} : *checkColor(L, 4);
    ParticleSystemManager* particles = g_vorlixParticleSystemManager;
    const std::string known = knownLocalName(
        L, name, "Particle", [particles](const std::string& n) { return particles && particles->hasParticleSystem(n); });
    // Red takes the lowest byte and alpha the highest. Channels are clamped and then truncated:
    // (1, 0.5, 0, 1) gives 255, 127, 0, 255 and packs to 0xFF007FFF. Each byte is widened before
    // its shift, as 255 << 24 does not fit a signed int.
    const std::uint32_t packed = std::uint32_t(colourByte(colour.r)) | std::uint32_t(colourByte(colour.g)) << 8 |
                                 std::uint32_t(colourByte(colour.b)) << 16 | std::uint32_t(colourByte(colour.a)) << 24;
    // The parameter is sent even when the script gave no colour; it is then opaque white.
    const std::map<std::uint64_t, TaggedValue> parameters = {{hashName64("Color"), makeColourValue(packed)}};
    luaChargeEngineUse(L, ScriptObjectKind::Particle, "Failed to create particle.");
    const LuaVM* vm = LuaVM::fromState(L);
    const std::uint64_t owner = vm != nullptr ? LuaManager::particleOwner(vm->callerEnvironment(L)) : 0;
    // particles is not null here, since the name lookup raises its error without a manager.
    // glm::quat's constructor takes w first.
    particles->createParticleSystem(known, glm::vec3(position.x, position.y, position.z),
                                    glm::quat(rotation.w, rotation.x, rotation.y, rotation.z), parameters, owner);
    return 0;
}

const luaL_Reg kParticleFunctions[] = {{"createParticle", particleCreate}, {nullptr, nullptr}};

// ---- vd.camera ----------------------------------------------------------------------------------

int cameraGetPosition(lua_State* L)
{
    clientOnly(L);
    luaCheckArgCount(L, 0);
    pushVec3(L, localToLuaVec3(cameraView().position));
    return 1;
}

int cameraGetDirection(lua_State* L)
{
    clientOnly(L);
    luaCheckArgCount(L, 0);
    pushVec3(L, localToLuaVec3(cameraView().direction));
    return 1;
}

int cameraGetUp(lua_State* L)
{
    clientOnly(L);
    luaCheckArgCount(L, 0);
    pushVec3(L, localToLuaVec3(cameraView().up));
    return 1;
}

int cameraGetRight(lua_State* L)
{
    clientOnly(L);
    luaCheckArgCount(L, 0);
    // One view serves both vectors, so they belong to the same reading of the camera.
    const LuaCameraView view = cameraView();
    // For direction (0, 1, 0) and up (0, 0, 1) this gives (1, 0, 0). The result is not normalized:
    // it has unit length only if the two are perpendicular unit vectors.
    pushVec3(L, localToLuaVec3(view.direction.cross(view.up)));
    return 1;
}

int cameraGetFov(lua_State* L)
{
    clientOnly(L);
    luaCheckArgCount(L, 0);
    lua_pushnumber(L, double(cameraView().fieldOfView));
    return 1;
}

int cameraSetShake(lua_State* L)
{
    clientOnly(L);
    luaCheckArgCount(L, 1);
    // Out-of-range strengths are accepted and limited: 1.5 becomes 1 and -0.2 becomes 0.
    const float strength = std::clamp(luaToFiniteNumber(L, 1), 0.0f, 1.0f);
    if (g_pLuaLocalPlayerLinks)
        g_pLuaLocalPlayerLinks->setCameraShake(strength);
    return 0;
}

const luaL_Reg kCameraFunctions[] = {{"getPosition", cameraGetPosition}, {"getDirection", cameraGetDirection},
                                     {"getUp", cameraGetUp},             {"getRight", cameraGetRight},
                                     {"getFov", cameraGetFov},           {"setShake", cameraSetShake},
                                     {nullptr, nullptr}};

// ---- vd.localPlayer -----------------------------------------------------------------------------

PlayerBase* localPlayerOrError(lua_State* L)
{
    // Looked up anew on every call, so no player pointer is kept between calls. Missing links and
    // an unknown user id end in the same error.
    PlayerBase* player = g_pLuaPlayerLinks ? g_pLuaPlayerLinks->getPlayerByUserId(Character::s_localUserId) : nullptr;
    if (player == nullptr)
        luaL_error(L, "%s does not exist", "Player");
    // Reached only with a player, because luaL_error leaves the function; callers dereference the
    // result unchecked.
    return player;
}

// The local player's character as the last tick left it; the error "Character does not exist"
// while the player has none.
std::shared_ptr<Character> localCharacterOrError(lua_State* L)
{
    // The shared pointer is handed on to the caller, which keeps the character alive while it is
    // being read.
    std::shared_ptr<Character> character = localPlayerOrError(L)->getCharacter();
    if (!character)
        luaL_error(L, "%s does not exist", "Character");
    return character;
}

int localPlayerGetPlayer(lua_State* L)
{
    clientOnly(L);
    luaCheckArgCount(L, 0);
    luaPushPlayer(L, localPlayerOrError(L)->getId());
    return 1;
}

int localPlayerGetId(lua_State* L)
{
    clientOnly(L);
    luaCheckArgCount(L, 0);
    lua_pushnumber(L, double(localPlayerOrError(L)->getId()));
    return 1;
}

int localPlayerGetPosition(lua_State* L)
{
    clientOnly(L);
    luaCheckArgCount(L, 0);
    pushVec3(L, localToLuaVec3(localCharacterOrError(L)->getPosition()));
    return 1;
}

int localPlayerGetRaycastStart(lua_State* L)
{
    clientOnly(L);
    luaCheckArgCount(L, 0);
    // Needs neither a player nor a character, unlike getPosition.
    pushVec3(L, localToLuaVec3(g_pLuaLocalPlayerLinks ? g_pLuaLocalPlayerLinks->getRaycastStart() : btVector3(0, 0, 0)));
    return 1;
}

// Returns two values, whether something was hit and the result record. Start defaults to the
// raycast start and direction to the camera's; a nil start still allows a direction of the
// script's own.
int localPlayerGetRaycast(lua_State* L)
{
    clientOnly(L);
    luaCheckArgCountRange(L, 1, 3);
    const float range = luaToFiniteNumber(L, 1);
    const btVector3 start = lua_isnoneornil(L, 2)
                                ? (g_pLuaLocalPlayerLinks ? g_pLuaLocalPlayerLinks->getRaycastStart() : btVector3(0, 0, 0))
                                : localToBt(*checkVec3(L, 2));
    btVector3 direction = lua_isnoneornil(L, 3) ? cameraView().direction : localToBt(*checkVec3(L, 3));
    const std::shared_ptr<Character> character = localCharacterOrError(L);
    luaChargeEngineUse(L, ScriptObjectKind::Raycast, "Failed to cast ray.");
    // A zero vector has no direction and normalizing it would divide by zero, so it stays zero and
    // the ray has no length. Otherwise only range sets the length: direction (0, 3, 4) with range
    // 10 becomes (0, 6, 8).
    if (direction.length2() > 0.0f)
        direction.normalize();
    const btVector3 ray = direction * range;
    RaycastResult result;
    // Filled in before the cast, so the record has its origin and ray even if no physics is found
    // and neither branch runs. directionWorld holds the ray at full length, not a unit vector.
    result.originWorld = start;
    result.directionWorld = ray;

    // The player's own capsules never stop the ray.
    const auto& controller = character->getController();
    btCollisionObject* rayObject = controller ? controller->getRayObject() : nullptr;
    bool hit = false;
    // The global physics is preferred and takes the one object to ignore directly. Without it the
    // character's own world is asked, and there the ghost object is put in the ignore set as well.
    if (g_vorlixPhysics != nullptr) {
        hit = g_vorlixPhysics->rayTestShapeIndex(start, ray, rayObject, result);
    } else if (const std::shared_ptr<PhysicsBase> physics = getWorldPhysics(character->getWorldId())) {
        CollisionObjectSet ignore;
        if (rayObject)
            ignore.insert(rayObject);
        if (controller && controller->getGhostObject())
            ignore.insert(controller->getGhostObject());
        hit = physics->rayTestShapeIndexIgnoring(start, ray, result, ignore);
    }
    // The boolean goes first, and the record is pushed on a miss too, so scripts always get both
    // values.
    lua_pushboolean(L, hit ? 1 : 0);
    luaPushRaycastResult(L, toLuaRaycastRecord(result));
    return 2;
}

// getDirection, getRight and getUp are the camera's functions: they follow the view, not the
// character, and work while the player has no character.
const luaL_Reg kLocalPlayerFunctions[] = {{"getPlayer", localPlayerGetPlayer},
                                          {"getId", localPlayerGetId},
                                          {"getPosition", localPlayerGetPosition},
                                          {"getDirection", cameraGetDirection},
                                          {"getRight", cameraGetRight},
                                          {"getUp", cameraGetUp},
                                          {"getRaycastStart", localPlayerGetRaycastStart},
                                          {"getRaycast", localPlayerGetRaycast},
                                          {nullptr, nullptr}};

}  // namespace

// The functions are registered under the bare name "audio", the values under the full path
// "vd.audio".
bool registerAudioTable(LuaVM& vm)
{
    LUA_STACK_GUARD(vm.state());
    luaRegisterFunctionTable(vm, "audio", kAudioFunctions);
    vm.registerValueTable("vd.audio", kAudioValues);
    return true;
}

bool registerParticleTable(LuaVM& vm)
{
    LUA_STACK_GUARD(vm.state());
    luaRegisterFunctionTable(vm, "particle", kParticleFunctions);
    return true;
}

// No player has to exist yet at this point, since the functions look up the links, player and
// character when they are called.
bool registerLocalPlayerTable(LuaVM& vm)
{
    LUA_STACK_GUARD(vm.state());
    luaRegisterFunctionTable(vm, "localPlayer", kLocalPlayerFunctions);
    return true;
}

bool registerCameraTable(LuaVM& vm)
{
    LUA_STACK_GUARD(vm.state());
    luaRegisterFunctionTable(vm, "camera", kCameraFunctions);
    return true;
}
