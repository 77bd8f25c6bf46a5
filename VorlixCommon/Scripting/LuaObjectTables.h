#pragma once
// The script tables of the object world: handles of child shapes ("Shape"), bodies, interactable
// parts, joints and players, raycast results, vd.physics, the storage tables and the Network
// value, and the registration lists that bring them into a VM.
//
// A handle is a 4-byte userdata holding the object's id and nothing else: every operation looks
// the object up again, so a handle outliving its object is harmless.
#include <lua.hpp>

#include <cstdint>
#include <memory>
#include <vector>

#include "VorlixCommon/Scripting/LuaVM.h"

class Character;
class ChildShape;
class PlayerBase;
class ControllerBase;
class LuaManager;
class NetObj;
class RigidBody;

namespace LuaTypeId {
inline constexpr std::uint32_t RaycastResult = 10006;
inline constexpr std::uint32_t AreaTrigger = 10007;
inline constexpr std::uint32_t TriggerResult = 10008;
inline constexpr std::uint32_t Shape = 10021;
inline constexpr std::uint32_t Body = 10022;
inline constexpr std::uint32_t Interactable = 10023;
inline constexpr std::uint32_t Network = 10026;
inline constexpr std::uint32_t Storage = 10029;
inline constexpr std::uint32_t Harvestable = 10025;
inline constexpr std::uint32_t Player = 10030;
inline constexpr std::uint32_t Character = 10031;
inline constexpr std::uint32_t Joint = 10032;
}  // namespace LuaTypeId

// API lists: the object tables (both sides) and the storage tables (host only).
extern const LuaRegistration g_objectLuaRegistrations[];
extern const LuaRegistration g_storageLuaRegistrations[];
// vd.terrainTile, for the scripted terrain generators' VMs only.
extern const LuaRegistration g_terrainLuaRegistrations[];

// --- Handles ------------------------------------------------------------------------------------------
void luaPushHandle(lua_State* L, const char* typeName, std::int32_t id);
// The id of the handle at the index; the state's type error when it is not one of that type.
std::int32_t luaHandleId(lua_State* L, int index, const char* typeName);

void luaPushShape(lua_State* L, std::int32_t id);
void luaPushBody(lua_State* L, std::int32_t id);
void luaPushInteractable(lua_State* L, std::int32_t id);
void luaPushJoint(lua_State* L, std::int32_t id);
void luaPushPlayer(lua_State* L, std::uint32_t id);
void luaPushCharacter(lua_State* L, std::int32_t id);
void luaPushHarvestable(lua_State* L, std::int32_t id);
// The live character of the handle, or the error "Character does not exist".
std::shared_ptr<Character> luaToCharacter(lua_State* L, int index);
// The live object of the handle, or the error "<type> does not exist".
std::shared_ptr<ChildShape> luaToShape(lua_State* L, int index);
std::shared_ptr<RigidBody> luaToBody(lua_State* L, int index);
std::shared_ptr<ControllerBase> luaToInteractable(lua_State* L, int index);
std::shared_ptr<NetObj> luaToJoint(lua_State* L, int index);
// Empty when the argument is nil or absent.
std::shared_ptr<RigidBody> luaToOptionalBody(lua_State* L, int index);

// --- Joints ---------------------------------------------------------------------------------------------
// What the joint table needs of joints. Joints are objects of their own module; it installs an
// implementation in g_pLuaJointLinks. Without one no joint can be found.
enum LuaJointType : std::int32_t { LuaJointType_Unknown = 0, LuaJointType_Bearing = 1, LuaJointType_Spring = 2, LuaJointType_Piston = 3 };

struct BearingMotor {
    double velocity = 0.0;
    float maxImpulse = 0.0f;
    bool targetAngleMode = false;
    double targetAngle = 0.0;
};

class LuaJointLinks {
public:
    virtual ~LuaJointLinks() = default;
    // Empty when absent or marked for destruction.
    virtual std::shared_ptr<NetObj> getJoint(std::int32_t id) = 0;
    virtual std::int32_t getJointType(const NetObj& joint) = 0;
    // -1 when unset.
    virtual std::int32_t getShapeAId(const NetObj& joint) = 0;
    virtual std::int32_t getShapeBId(const NetObj& joint) = 0;
    virtual std::uint32_t getColor(const NetObj& joint) = 0;
    virtual double getAngle(const NetObj& bearing) = 0;
    virtual float getAngularVelocity(const NetObj& bearing) = 0;
    virtual float getAppliedImpulse(const NetObj& bearing) = 0;
    virtual float getLength(const NetObj& piston) = 0;
    virtual std::shared_ptr<ControllerBase> getDrivingController(const NetObj& joint) = 0;
    virtual std::shared_ptr<ControllerBase> getHostedController(const NetObj& joint) = 0;
    virtual void setBearingMotor(NetObj& bearing, const BearingMotor& motor) = 0;
    // The piston controller's target: length, |velocity|, |impulse| (-1: the default).
    virtual void setPistonTarget(ControllerBase& piston, float target, float velocity, float maxImpulse) = 0;
};
extern LuaJointLinks* g_pLuaJointLinks;

// --- Players ---------------------------------------------------------------------------------------------
// The session's players as the player values see them; the player registry installs an
// implementation in g_pLuaPlayerLinks. Without one no player can be found.
class LuaPlayerLinks {
public:
    virtual ~LuaPlayerLinks() = default;
    // Null when no player has the id.
    virtual PlayerBase* getPlayer(std::uint32_t id) = 0;
    // Null when the user has no player.
    virtual PlayerBase* getPlayerByUserId(std::uint64_t userId) = 0;
    // The players whose data is present, in the registry's order.
    virtual std::vector<std::shared_ptr<PlayerBase>> getAllPlayers() = 0;
};
extern LuaPlayerLinks* g_pLuaPlayerLinks;

// --- Registration -------------------------------------------------------------------------------------
bool registerShapeTable(LuaVM& vm);
bool registerBodyTable(LuaVM& vm);
bool registerInteractableTable(LuaVM& vm);
bool registerJointTable(LuaVM& vm);
bool registerPlayerTable(LuaVM& vm);
bool registerCharacterTable(LuaVM& vm);
bool registerProjectileTable(LuaVM& vm);
bool registerHarvestableType(LuaVM& vm);
bool registerRaycastResultTable(LuaVM& vm);
bool registerPhysicsTable(LuaVM& vm);
bool registerDataManagerTable(LuaVM& vm);
bool registerNetworkTable(LuaVM& vm);
bool registerAreaTriggerTable(LuaVM& vm);
bool registerTriggerResultTable(LuaVM& vm);
bool registerStorageType(LuaVM& vm);
bool registerStorageTable(LuaVM& vm);
bool registerTerrainTileTable(LuaVM& vm);
bool registerTerrainWorldTable(LuaVM& vm);

namespace terrain {
class TerrainTileReader;
}
// The reader vd.terrainTile reads through in this state; it must outlive the state's calls.
void luaSetTerrainTileReader(lua_State* L, terrain::TerrainTileReader* reader);

// The Shape script type.
bool registerShapeScriptType(LuaManager& manager);

// The colour word (red in the lowest byte) as a new Color.
void luaPushPackedColor(lua_State* L, std::uint32_t color);
