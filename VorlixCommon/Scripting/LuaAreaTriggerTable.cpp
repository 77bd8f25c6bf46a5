// vd.areaTrigger: box-shaped triggers that call back a script instance when bodies and characters
// enter, leave or stay; the AreaTrigger value (its id) and the TriggerResult value (one object
// found). The triggers themselves belong to the area trigger manager; a value only names one.
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/Physics/PhysicsProxy.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "VorlixCommon/Scripting/LuaObjectHandles.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/LuaRaycastResult.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"
#include "VorlixCommon/Triggers/AreaTriggerManager.h"

namespace {

constexpr const char* kAreaTrigger = "AreaTrigger";
constexpr const char* kTriggerResult = "TriggerResult";

// A plain id and type tag, so a value can outlive the object it names; resultGetBody and
// resultGetCharacter look the object up again on each call.
struct LuaTriggerResult {
    std::uint32_t id = 0;
    std::uint8_t type = 0;
};

// What a trigger costs the host: the trigger, its sensor and box shape, its entry in the
// manager's table, and (estimated) the sensor's pair cache and broadphase proxy.
constexpr std::size_t kTriggerHeldBytes =
    sizeof(AreaTrigger) + sizeof(btPairCachingGhostObject) + sizeof(btBoxShape) + 64 + 1024;

// Bit 56 marks the key and the id fills the low 32 bits, so the two cannot overlap: id 5 gives
// 0x0100000000000005. Keeping and letting go must both build the key here, or the hold would not
// be found again.
std::uint64_t heldKey(std::uint32_t id)
{
    return (std::uint64_t(1) << 56) | id;
}

// Reads the id without asking the manager whether the trigger still exists, which suits
// triggerGetId, triggerToString and triggerGc. The cast undoes the signed one made in createBox,
// so ids of 2^31 and above come back unchanged.
std::uint32_t triggerIdAt(lua_State* L, int index)
{
    return static_cast<std::uint32_t>(luaHandleId(L, index, kAreaTrigger));
}

// Kept by the content whose code made it, counted and held in its account (by the VM alone
// where no manager runs it).
bool keepTrigger(lua_State* L, std::uint32_t id, std::string& refusal)
{
    LuaVM* vm = LuaVM::fromState(L);
    // Both pointers are needed, because the manager charges the environment of the calling code
    // and the VM is what names it.
    if (LuaManager* manager = LuaManager::fromState(L); manager && vm)
        return manager->keepEngineObject(vm->callerEnvironment(L), ScriptObjectKind::Trigger, heldKey(id),
                                         kTriggerHeldBytes, nullptr, refusal);
    refusal = "not enough memory";
    return !vm || vm->holdObject(heldKey(id), kTriggerHeldBytes);
}

void letGoTrigger(lua_State* L, std::uint32_t id)
{
    if (LuaManager* manager = LuaManager::fromState(L))
        manager->letGoEngineObject(heldKey(id));
    else if (LuaVM* vm = LuaVM::fromState(L))
        vm->releaseObject(heldKey(id));
}

// The trigger's id; raises "AreaTrigger does not exist" when the manager no longer holds it.
std::uint32_t checkLiveTrigger(lua_State* L, int index)
{
    const std::uint32_t id = triggerIdAt(L, index);
    // A missing manager counts as a missing trigger. luaL_error does not return, so callers may
    // use the manager pointer and the id without a test of their own.
    if (g_vorlixAreaTriggerManager == nullptr || !g_vorlixAreaTriggerManager->hasAreaTrigger(id))
        luaL_error(L, "%s does not exist", kAreaTrigger);
    return id;
}

// Releases the weak reference once, then asks for the removal (which waits for the next pass).
void destroyTrigger(lua_State* L, std::uint32_t id)
{
    const std::int32_t ref = g_vorlixAreaTriggerManager->getScriptReference(id);
    if (ref != AreaTrigger::kNoScriptReference) {
        if (LuaVM* vm = LuaVM::fromState(L)) {
            // luaL_unref frees the slot in the weak table, not in the registry, so that table has
            // to be on the stack for the call and is popped after it.
            lua_rawgeti(L, LUA_REGISTRYINDEX, vm->getWeakTableRef());
            luaL_unref(L, -1, ref);
            lua_pop(L, 1);
        }
        // Since the removal is delayed, a second destroy or the collector may still find this
        // trigger. Clearing the reference keeps the slot from being freed twice, which could hit a
        // slot already handed to another value.
        g_vorlixAreaTriggerManager->setScriptReference(id, AreaTrigger::kNoScriptReference);
    }
    g_vorlixAreaTriggerManager->removeAreaTrigger(id);
    letGoTrigger(L, id);
}

// ---- vd.areaTrigger --------------------------------------------------------------------------------

int createBox(lua_State* L)
{
    luaCheckArgCountRange(L, 2, 3);
    const LuaVec3 halfExtents = *checkVec3(L, 1);
    const LuaVec3 position = *checkVec3(L, 2);
    // A missing filter becomes -1, and the cast to 16 bits below turns that into 0xFFFF, every bit
    // set. Of a given number only the low 16 bits count.
    const std::int64_t filter = lua_isnoneornil(L, 3) ? -1 : luaToInteger(L, 3);
    if (g_vorlixAreaTriggerManager == nullptr)
        return 0;
    const std::optional<std::uint32_t> id = g_vorlixAreaTriggerManager->addBoxAreaTrigger(
        btVector3(halfExtents.x, halfExtents.y, halfExtents.z), btVector3(position.x, position.y, position.z),
        static_cast<std::uint16_t>(filter));
    // The script gets nil rather than an error, as it does without a manager; a refused hold
    // further down raises one.
    if (!id)
        return 0;
    // Kept until destroyed or its value is collected: charged to the calling content.
    LuaVM* vm = LuaVM::fromState(L);
    std::string refusal;
    // Charged before the handle exists: on refusal the trigger is removed by hand, as there is no
    // value yet whose collection would do it.
    if (!keepTrigger(L, *id, refusal)) {
        g_vorlixAreaTriggerManager->removeAreaTrigger(*id);
        return luaL_error(L, "Failed to create area trigger. %s", refusal.c_str());
    }
    luaPushHandle(L, kAreaTrigger, std::int32_t(*id));
    // Remembers the weak-table reference that destroyTrigger later frees. Being weak, it does not
    // keep the value from being collected, so triggerGc can still run.
    if (vm)
        g_vorlixAreaTriggerManager->setScriptReference(*id, vm->storeWeak());
    return 1;
}

int destroy(lua_State* L)
{
    luaCheckArgCount(L, 1);
    destroyTrigger(L, checkLiveTrigger(L, 1));
    return 0;
}

// ---- AreaTrigger -----------------------------------------------------------------------------------

int triggerGetId(lua_State* L)
{
    luaCheckArgCount(L, 1);
    // Works for a destroyed trigger too, and a double holds each 32-bit id exactly.
    lua_pushnumber(L, double(triggerIdAt(L, 1)));
    return 1;
}

// Shared body of the three binders, which differ only in the event. The callback is passed on as a
// function name plus the script reference of the VM's current context, so the script itself is not
// an argument; without a VM the reference is -1.
int bind(lua_State* L, TriggerEvent event)
{
    luaCheckArgCount(L, 2);
    const std::uint32_t id = checkLiveTrigger(L, 1);
    const std::string name = luaL_checkstring(L, 2);
    LuaVM* vm = LuaVM::fromState(L);
    const std::int32_t scriptRef = vm ? vm->context().scriptRef : -1;
    g_vorlixAreaTriggerManager->bindCallback(id, event, scriptRef, name);
    return 0;
}
int bindOnEnter(lua_State* L) { return bind(L, TriggerEvent::Enter); }
int bindOnExit(lua_State* L) { return bind(L, TriggerEvent::Exit); }
int bindOnStay(lua_State* L) { return bind(L, TriggerEvent::Stay); }

int getWorldPosition(lua_State* L)
{
    luaCheckArgCount(L, 1);
    const std::uint32_t id = checkLiveTrigger(L, 1);
    btVector3 position, min, max;
    g_vorlixAreaTriggerManager->getSensorPlacement(id, position, min, max);
    pushVec3(L, {float(position.x()), float(position.y()), float(position.z())});
    return 1;
}

int setWorldPosition(lua_State* L)
{
    luaCheckArgCount(L, 2);
    const std::uint32_t id = checkLiveTrigger(L, 1);
    const LuaVec3 position = *checkVec3(L, 2);
    g_vorlixAreaTriggerManager->setAreaTriggerPosition(id, btVector3(position.x, position.y, position.z));
    return 0;
}

// Formats into a local buffer, so the stream's own precision and flags stay untouched; 1.5 comes
// out as 1.50000. snprintf cuts text that would pass the buffer's end.
void writeFixed(std::ostream& out, const btVector3& v)
{
    char text[128];
    std::snprintf(text, sizeof(text), "(%.5f,%.5f,%.5f)", double(v.x()), double(v.y()), double(v.z()));
    out << text;
}

int triggerToString(lua_State* L)
{
    const std::uint32_t id = triggerIdAt(L, 1);
    // The zeros are what gets printed when there is no manager. No live trigger is demanded here,
    // so printing a destroyed one does not raise the "does not exist" error.
    btVector3 position(0, 0, 0), min(0, 0, 0), max(0, 0, 0);
    if (g_vorlixAreaTriggerManager)
        g_vorlixAreaTriggerManager->getSensorPlacement(id, position, min, max);
    std::ostringstream text;
    text << "<" << kAreaTrigger << ">\n- position ";
    writeFixed(text, position);
    text << "\n- min ";
    writeFixed(text, min);
    text << ", max ";
    writeFixed(text, max);
    lua_pushstring(L, text.str().c_str());
    return 1;
}

// A value no script holds any more takes its trigger with it.
int triggerGc(lua_State* L)
{
    // Uses the unchecked id, since a collected value may name a trigger that is already gone, and
    // that must not raise an error. In that case only the hold is released.
    const std::uint32_t id = triggerIdAt(L, 1);
    if (g_vorlixAreaTriggerManager != nullptr && g_vorlixAreaTriggerManager->hasAreaTrigger(id))
        destroyTrigger(L, id);
    else
        letGoTrigger(L, id);
    return 0;
}

int triggerEq(lua_State* L) { return luaHandleEq(L, kAreaTrigger); }

const LuaProperty kTriggerProperties[] = {{"id", triggerGetId, nullptr}, {nullptr, nullptr, nullptr}};
int triggerIndex(lua_State* L) { return luaPropertyIndex(L, kTriggerProperties); }
int triggerNewIndex(lua_State* L) { return luaPropertyNewIndex(L, kTriggerProperties); }
void triggerPrint(const void* data, std::ostream& out) { luaPrintHandle(kAreaTrigger, data, out); }

// ---- TriggerResult ---------------------------------------------------------------------------------

const LuaTriggerResult& checkResult(lua_State* L)
{
    // The count check here serves each getter that calls this. luaL_checkudata raises an error for
    // any other value, so the reference is valid for as long as the userdata stays on the stack.
    luaCheckArgCount(L, 1);
    return *static_cast<const LuaTriggerResult*>(luaL_checkudata(L, 1, kTriggerResult));
}

int resultGetType(lua_State* L)
{
    lua_pushstring(L, raycastTypeName(checkResult(L).type));
    return 1;
}

int resultGetBody(lua_State* L)
{
    // The type is compared before the lookup because an id alone is ambiguous: 7 may stand for a
    // body or for a character.
    const LuaTriggerResult& result = checkResult(L);
    if (result.type != std::uint8_t(PhysicsProxyType::Body) || g_vorlixGOMBase == nullptr)
        return 0;
    const auto body = g_vorlixGOMBase->getBody(std::int32_t(result.id));
    // A body already marked for destruction counts as gone, and the script gets nil.
    if (!body || body->wantsDestruction())
        return 0;
    luaPushBody(L, body->getId());
    return 1;
}

int resultGetCharacter(lua_State* L)
{
    const LuaTriggerResult& result = checkResult(L);
    if (result.type != std::uint8_t(PhysicsProxyType::Character) || g_vorlixGOMBase == nullptr)
        return 0;
    if (!g_vorlixGOMBase->getCharacter(std::int32_t(result.id)))
        return 0;
    luaPushCharacter(L, std::int32_t(result.id));
    return 1;
}

int resultEq(lua_State* L)
{
    luaCheckArgCount(L, 2);
    const auto* a = static_cast<const LuaTriggerResult*>(luaL_checkudata(L, 1, kTriggerResult));
    const auto* b = static_cast<const LuaTriggerResult*>(luaL_checkudata(L, 2, kTriggerResult));
    // Both parts must match, since the same number can name a body and a character.
    lua_pushboolean(L, a->id == b->id && a->type == b->type ? 1 : 0);
    return 1;
}

void resultPrint(const void* data, std::ostream& out)
{
    const auto* result = static_cast<const LuaTriggerResult*>(data);
    out << "{<" << kTriggerResult << ">, id = " << result->id << ", type = \"" << raycastTypeName(result->type)
        << "\"}";
}

int resultToString(lua_State* L)
{
    std::ostringstream text;
    resultPrint(luaL_checkudata(L, 1, kTriggerResult), text);
    lua_pushstring(L, text.str().c_str());
    return 1;
}

// Writes the id and then the type; resultDeserialize must read the same widths in the same order.
void resultSerialize(const void* data, BitStream& stream)
{
    const auto* result = static_cast<const LuaTriggerResult*>(data);
    stream.write(result->id);
    stream.write(result->type);
}

bool resultDeserialize(lua_State* L, BitStream& stream)
{
    LuaTriggerResult result;
    // A short payload pushes nothing and returns false; the value is pushed only after both reads
    // worked.
    if (!stream.read(result.id) || !stream.read(result.type))
        return false;
    pushLuaValue(L, kTriggerResult, result);
    return true;
}

const LuaProperty kResultProperties[] = {{"type", resultGetType, nullptr}, {nullptr, nullptr, nullptr}};
int resultIndex(lua_State* L) { return luaPropertyIndex(L, kResultProperties); }
int resultNewIndex(lua_State* L) { return luaPropertyNewIndex(L, kResultProperties); }

// ---- Registration ----------------------------------------------------------------------------------

const LuaUserdataDescriptor kTriggerDescriptor = {kAreaTrigger, LuaTypeId::AreaTrigger, triggerPrint, nullptr,
                                                  nullptr};
// The __gc entry ties a trigger's life to its value; results have no such entry because they hold
// only two numbers.
const luaL_Reg kTriggerMeta[] = {{"__index", triggerIndex},       {"__newindex", triggerNewIndex},
                                 {"__eq", triggerEq},             {"__tostring", triggerToString},
                                 {"__gc", triggerGc},             {nullptr, nullptr}};
const luaL_Reg kTriggerMethods[] = {{"getId", triggerGetId},
                                    {"bindOnEnter", bindOnEnter},
                                    {"bindOnExit", bindOnExit},
                                    {"bindOnStay", bindOnStay},
                                    {"getWorldPosition", getWorldPosition},
                                    {"setWorldPosition", setWorldPosition},
                                    {nullptr, nullptr}};
const luaL_Reg kFunctions[] = {{"createBox", createBox}, {"destroy", destroy}, {nullptr, nullptr}};

const LuaUserdataDescriptor kResultDescriptor = {kTriggerResult, LuaTypeId::TriggerResult, resultPrint,
                                                 resultSerialize, resultDeserialize};
const luaL_Reg kResultMeta[] = {{"__index", resultIndex},
                                {"__newindex", resultNewIndex},
                                {"__eq", resultEq},
                                {"__tostring", resultToString},
                                {nullptr, nullptr}};
const luaL_Reg kResultMethods[] = {{"getBody", resultGetBody}, {"getCharacter", resultGetCharacter}, {nullptr, nullptr}};

void pushFilters(lua_State* L)
{
    lua_createtable(L, 0, 4);
    // Single bits that add up, so 33 selects dynamic shapes and characters; "all" is -1, which
    // createBox narrows to 0xFFFF.
    const std::pair<const char*, double> filters[] = {{"dynamicShapes", 1}, {"staticShapes", 2}, {"character", 32}, {"all", -1}};
    for (const auto& [name, value] : filters) {
        lua_pushnumber(L, value);
        lua_setfield(L, -2, name);
    }
}
const LuaValueEntry kValues[] = {{"filter", pushFilters}, {nullptr, nullptr}};

}  // namespace

bool registerAreaTriggerTable(LuaVM& vm)
{
    LUA_STACK_GUARD(vm.state());
    vm.registerUserdataType(kTriggerDescriptor, kTriggerMeta, kTriggerMethods);
    luaRegisterFunctionTable(vm, "areaTrigger", kFunctions);
    vm.registerValueTable("vd.areaTrigger", kValues);
    return true;
}

bool registerTriggerResultTable(LuaVM& vm)
{
    LUA_STACK_GUARD(vm.state());
    vm.registerUserdataType(kResultDescriptor, kResultMeta, kResultMethods);
    // The function list is null: results bring their methods through the metatable registered
    // above.
    luaRegisterFunctionTable(vm, "triggerResult", nullptr);
    return true;
}
