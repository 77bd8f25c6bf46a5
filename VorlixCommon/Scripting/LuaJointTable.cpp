// "Joint" values: bearings, pistons and springs, and vd.joint. The joints themselves are reached
// through g_pLuaJointLinks.
#include <cmath>
#include <ostream>

#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/NetObj.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaObjectHandles.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"

namespace {

// The type name that ties everything here together: handles are pushed, read, compared,
// deserialized and registered under it, and it opens the "does not exist" error.
constexpr const char* kJoint = "Joint";

// Supplies the words for getType, for argument errors and for printing. Any type other than
// bearing or piston falls to the default and reads "unknown".
const char* kindName(std::int32_t type)
{
    switch (type) {
    case LuaJointType_Bearing: return "bearing";
    case LuaJointType_Piston: return "piston";
    default: return "unknown";
    }
}

// g_pLuaJointLinks must be set before this is called. luaToJoint and jointPrint test the pointer
// themselves and treat null as a joint that is not there.
LuaJointLinks& links()
{
    return *g_pLuaJointLinks;
}

// Resolves argument 1 to a live joint first, so a removed joint raises the error of luaToJoint and
// only an existing one can fail on its kind. Passing a piston to getAngle gives "bearing expected,
// got piston".
std::shared_ptr<NetObj> checkKind(lua_State* L, std::int32_t kind)
{
    std::shared_ptr<NetObj> joint = luaToJoint(L, 1);
    const std::int32_t type = links().getJointType(*joint);
    if (type != kind) {
        const std::string message = std::string(kindName(kind)) + " expected, got " + kindName(type);
        // luaL_argerror does not return, so a joint that reaches the return below has the
        // requested kind and callers need no second test.
        luaL_argerror(L, 1, message.c_str());
    }
    return joint;
}

std::shared_ptr<NetObj> checkBearing(lua_State* L) { return checkKind(L, LuaJointType_Bearing); }
std::shared_ptr<NetObj> checkPiston(lua_State* L) { return checkKind(L, LuaJointType_Piston); }

int getId(lua_State* L)
{
    luaCheckArgCount(L, 1);
    // The id is taken from the handle alone, without the lookup the other getters make through
    // luaToJoint, so it does not depend on the joint still existing.
    lua_pushnumber(L, luaHandleId(L, 1, kJoint));
    return 1;
}

int getType(lua_State* L)
{
    luaCheckArgCount(L, 1);
    lua_pushstring(L, kindName(links().getJointType(*luaToJoint(L, 1))));
    return 1;
}

// An id of -1 stands for no shape. Returning 0 results makes the call read as nil in a Lua
// expression, with nothing pushed.
int pushShapeOrNil(lua_State* L, std::int32_t id)
{
    if (id == -1)
        return 0;
    luaPushShape(L, id);
    return 1;
}

int getShapeA(lua_State* L)
{
    luaCheckArgCount(L, 1);
    return pushShapeOrNil(L, links().getShapeAId(*luaToJoint(L, 1)));
}

int getShapeB(lua_State* L)
{
    luaCheckArgCount(L, 1);
    return pushShapeOrNil(L, links().getShapeBId(*luaToJoint(L, 1)));
}

int getColor(lua_State* L)
{
    luaCheckArgCount(L, 1);
    luaPushPackedColor(L, links().getColor(*luaToJoint(L, 1)));
    return 1;
}

int getAngle(lua_State* L)
{
    luaCheckArgCount(L, 1);
    lua_pushnumber(L, links().getAngle(*checkBearing(L)));
    return 1;
}

int getAngularVelocity(lua_State* L)
{
    luaCheckArgCount(L, 1);
    lua_pushnumber(L, links().getAngularVelocity(*checkBearing(L)));
    return 1;
}

int getAppliedImpulse(lua_State* L)
{
    luaCheckArgCount(L, 1);
    lua_pushnumber(L, links().getAppliedImpulse(*checkBearing(L)));
    return 1;
}

int isReversed(lua_State* L)
{
    luaCheckArgCount(L, 1);
    const auto bearing = checkBearing(L);
    const auto driver = links().getDrivingController(*bearing);
    // Scripts can see three outcomes: true, false, or nil when no controller drives the bearing.
    // Unlike in the setters, a driver of any controller type counts here.
    if (!driver)
        return 0;
    lua_pushboolean(L, driver->isJointReversed(bearing) ? 1 : 0);
    return 1;
}

int getLength(lua_State* L)
{
    luaCheckArgCount(L, 1);
    lua_pushnumber(L, links().getLength(*checkPiston(L)));
    return 1;
}

// The scripted part that drives the bearing, or null when another kind (or nothing) drives it.
std::shared_ptr<ControllerBase> scriptedDriver(const std::shared_ptr<NetObj>& bearing)
{
    auto driver = links().getDrivingController(*bearing);
    return driver && driver->getControllerType() == ControllerType_Script ? driver : nullptr;
}

// All arguments are checked before the driver is looked up, so a bad number raises an error even
// on a bearing no script drives. With good arguments such a bearing is left alone, and the call
// ends without an error.
int setMotorVelocity(lua_State* L)
{
    serverOnly(L);
    luaCheckArgCount(L, 3);
    // The joint itself is argument 1, which is why the count of 3 above covers only two values
    // after it.
    const auto bearing = checkBearing(L);
    const float velocity = luaToFiniteNumber(L, 2);
    // A negative impulse is clamped, so -5 becomes 0; setTargetAngle takes the magnitude instead.
    const float impulse = std::max(luaToFiniteNumber(L, 3), 0.0f);
    const auto driver = scriptedDriver(bearing);
    if (!driver)
        return 0;
    const bool reversed = driver->isJointReversed(bearing);
    BearingMotor motor;
    motor.targetAngleMode = false;
    // The motor's sign is opposite to the script's unless the joint is reversed: a velocity of 2
    // is stored as -2 on a normal joint and as 2 on a reversed one.
    motor.velocity = reversed ? velocity : -velocity;
    motor.maxImpulse = impulse;
    links().setBearingMotor(*bearing, motor);
    return 0;
}

int setTargetAngle(lua_State* L)
{
    serverOnly(L);
    luaCheckArgCount(L, 4);
    const auto bearing = checkBearing(L);
    const double angle = luaToFiniteDouble(L, 2);
    const double velocity = luaToFiniteDouble(L, 3);
    const float impulse = luaToFiniteNumber(L, 4);
    const auto driver = scriptedDriver(bearing);
    if (!driver)
        return 0;
    const bool reversed = driver->isJointReversed(bearing);
    BearingMotor motor;
    // Here the velocity keeps the sign the script gave; only the target angle below is adjusted
    // for a reversed joint.
    motor.velocity = velocity;
    // The sign of the impulse is dropped, so -50 acts as 50.
    motor.maxImpulse = std::fabs(impulse);
    motor.targetAngleMode = true;
    // Same sign rule as in setMotorVelocity: 1.5 is stored as -1.5 on a normal joint and as 1.5 on
    // a reversed one.
    motor.targetAngle = reversed ? angle : -angle;
    links().setBearingMotor(*bearing, motor);
    return 0;
}

int setTargetLength(lua_State* L)
{
    serverOnly(L);
    luaCheckArgCountRange(L, 3, 4);
    const auto piston = checkPiston(L);
    const float length = luaToFiniteNumber(L, 2);
    const float velocity = luaToFiniteNumber(L, 3);
    // A missing or nil impulse is passed on as -1. A script that passes -1 itself gets the same
    // result, as negative values are not clamped here.
    const float impulse = lua_isnoneornil(L, 4) ? -1.0f : luaToFiniteNumber(L, 4);
    const auto hosted = links().getHostedController(*piston);
    // The order matters: the parents must be known to be non-empty before front() is read below. A
    // piston without a suitable controller is ignored without an error.
    if (!hosted || hosted->getControllerType() != ControllerType_Piston || hosted->getParents().empty())
        return 0;
    // Only the first parent decides; a script controller further down the list does not give
    // control of the piston.
    if (hosted->getParents().front()->getControllerType() != ControllerType_Script)
        return 0;
    // Negative lengths are raised to 0 before 1 is added, so both -3 and 0 give a target of 1, and
    // 5 gives 6.
    links().setPistonTarget(*hosted, std::max(length, 0.0f) + 1.0f, velocity, impulse);
    return 0;
}

// Each getter here also appears in kMethods, so joint.angle and joint:getAngle() run the same
// code. The setters have no property form. The null row ends the table.
const LuaProperty kProperties[] = {{"id", getId, nullptr},
                                   {"type", getType, nullptr},
                                   {"shapeA", getShapeA, nullptr},
                                   {"shapeB", getShapeB, nullptr},
                                   {"color", getColor, nullptr},
                                   {"angle", getAngle, nullptr},
                                   {"angularVelocity", getAngularVelocity, nullptr},
                                   {"appliedImpulse", getAppliedImpulse, nullptr},
                                   {"reversed", isReversed, nullptr},
                                   {"length", getLength, nullptr},
                                   {nullptr, nullptr, nullptr}};

// The kind comes from the joint the id names now; a removed joint reads "unknown".
void jointPrint(const void* data, std::ostream& out)
{
    std::int32_t id = 0;
    // Copying the bytes avoids assuming that the untyped data is aligned for an integer.
    std::memcpy(&id, data, sizeof(id));
    std::int32_t type = LuaJointType_Unknown;
    // Looked up directly instead of through luaToJoint, which would raise a Lua error for a
    // missing joint; printing has no Lua state to raise it in.
    if (g_pLuaJointLinks) {
        if (auto joint = g_pLuaJointLinks->getJoint(id))
            type = g_pLuaJointLinks->getJointType(*joint);
    }
    out << "{<Joint, " << kindName(type) << ">, id = " << id << "}";
}
bool jointDeserialize(lua_State* L, BitStream& stream) { return luaDeserializeHandle(L, stream, kJoint); }
int jointIndex(lua_State* L) { return luaPropertyIndex(L, kProperties); }
int jointNewIndex(lua_State* L) { return luaPropertyNewIndex(L, kProperties); }
int jointEq(lua_State* L) { return luaHandleEq(L, kJoint); }

const LuaUserdataDescriptor kDescriptor = {kJoint, LuaTypeId::Joint, jointPrint, luaSerializeHandle, jointDeserialize};
const luaL_Reg kMeta[] = {{"__newindex", jointNewIndex}, {"__index", jointIndex}, {"__eq", jointEq}, {nullptr, nullptr}};
const luaL_Reg kMethods[] = {{"getId", getId},
                             {"getType", getType},
                             {"getShapeA", getShapeA},
                             {"getShapeB", getShapeB},
                             {"getColor", getColor},
                             {"getAngle", getAngle},
                             {"getAngularVelocity", getAngularVelocity},
                             {"getAppliedImpulse", getAppliedImpulse},
                             {"isReversed", isReversed},
                             {"setMotorVelocity", setMotorVelocity},
                             {"setTargetAngle", setTargetAngle},
                             {"getLength", getLength},
                             {"setTargetLength", setTargetLength},
                             {nullptr, nullptr}};

// Leaves one new table on the stack, with "bearing" at 1 and "piston" at 2. The strings must match
// those of kindName so that scripts can compare them with getType's result.
void pushTypes(lua_State* L)
{
    lua_createtable(L, 2, 0);
    lua_pushstring(L, "bearing");
    lua_rawseti(L, -2, 1);
    lua_pushstring(L, "piston");
    lua_rawseti(L, -2, 2);
}
const LuaValueEntry kValues[] = {{"types", pushTypes}, {nullptr, nullptr}};

}  // namespace

// Does not check that the joint exists; that happens each time a method resolves the handle
// through luaToJoint.
void luaPushJoint(lua_State* L, std::int32_t id)
{
    luaPushHandle(L, kJoint, id);
}

// Looks the joint up by id on every use, so a handle kept by a script after the joint is gone ends
// in an error. The result is never null, since luaL_error does not return, and callers dereference
// it directly.
std::shared_ptr<NetObj> luaToJoint(lua_State* L, int index)
{
    const std::int32_t id = luaHandleId(L, index, kJoint);
    std::shared_ptr<NetObj> joint = g_pLuaJointLinks ? g_pLuaJointLinks->getJoint(id) : nullptr;
    if (!joint)
        luaL_error(L, "%s does not exist", kJoint);
    return joint;
}

bool registerJointTable(LuaVM& vm)
{
    LUA_STACK_GUARD(vm.state());
    vm.registerUserdataType(kDescriptor, kMeta, kMethods);
    // The same functions serve as methods and as plain table functions, which works because each
    // takes the joint as argument 1.
    luaRegisterFunctionTable(vm, "joint", kMethods);
    vm.registerValueTable("vd.joint", kValues);
    return true;
}
