// "Shape" values: the blocks and parts of creations (child shapes), and vd.shape.
#include <functional>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaObjectHandles.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/LuaShapeDestruction.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"

// Gives Lua scripts a view of child shapes by turning a handle's id back into a live ChildShape on
// each call. A call checks its argument count, resolves the handle through luaToShape and pushes
// values computed from the shape, its parent body and that body's physics proxy. Positions and
// directions are kept relative to the body, so world values combine them with the body's
// transform. One operation changes the world: destroyPart fills a request and hands it to this
// function object. The type and its function table become available to a VM through
// registerShapeTable.
std::function<void(const ShapeDestructionRequest&)> g_luaShapeDestructionQueue;

namespace {

constexpr const char* kShape = "Shape";

// Yields null both when the shape has no parent and when the parent is not a RigidBody, so callers
// test the result once and fall back.
std::shared_ptr<RigidBody> parentBody(const ChildShape& shape)
{
    return std::dynamic_pointer_cast<RigidBody>(shape.getParentBody());
}

// The order of the product matters: the local transform applies first, then the body's. With a
// body at (10, 0, 0) turned 90 degrees about Z, a local origin of (1, 0, 0) lands at (10, 1, 0).
// Without a body the local transform stands in for the world one.
btTransform shapeWorldTransform(const ChildShape& shape)
{
    const std::shared_ptr<RigidBody> body = parentBody(shape);
    const btTransform local = shape.getLocalTransform();
    return body ? body->getWorldTransform() * local : local;
}

// Directions need the rotation alone; using the full transform would add the body's position to
// them. Identity leaves the shape's axes as they are when there is no body.
btMatrix3x3 bodyRotation(const ChildShape& shape)
{
    const std::shared_ptr<RigidBody> body = parentBody(shape);
    return body ? body->getWorldTransform().getBasis() : btMatrix3x3::getIdentity();
}

void pushVector(lua_State* L, const btVector3& v)
{
    pushVec3(L, {float(v.x()), float(v.y()), float(v.z())});
}

void pushIntVector(lua_State* L, const Vec3i& v)
{
    pushVec3(L, {float(v.x), float(v.y), float(v.z)});
}

// The argument count is checked before the handle, so a call with extra arguments fails even when
// its shape exists.
std::shared_ptr<ChildShape> checkShape(lua_State* L)
{
    luaCheckArgCount(L, 1);
    return luaToShape(L, 1);
}

// Takes the id straight from the handle. There is no lookup in g_vorlixGOMBase, so the "does not
// exist" error of luaToShape cannot come from here.
int getId(lua_State* L)
{
    luaCheckArgCount(L, 1);
    lua_pushnumber(L, luaHandleId(L, 1, kShape));
    return 1;
}

// A child shape may lack its Shape definition; this getter and those for colour, mass, material
// and bounding box then answer with an empty or zero value instead of an error.
int getShapeUuid(lua_State* L)
{
    const auto shape = checkShape(L);
    pushUuid(L, shape->getShape() ? shape->getShape()->getUuid() : Uuid());
    return 1;
}

int getColor(lua_State* L)
{
    const auto shape = checkShape(L);
    luaPushPackedColor(L, shape->getShape() ? shape->getShape()->getColor() : 0u);
    return 1;
}

int getMass(lua_State* L)
{
    const auto shape = checkShape(L);
    lua_pushnumber(L, shape->getShape() ? shape->getShape()->getMass() : 0.0f);
    return 1;
}

int getMaterial(lua_State* L)
{
    const auto shape = checkShape(L);
    // Stays empty when the shape manager or the shape definition is missing, so the script
    // receives an empty string, not nil.
    std::string material;
    if (g_vorlixShapeManager && shape->getShape())
        material = g_vorlixShapeManager->getPhysicsMaterial(shape->getShape()->getUuid());
    lua_pushlstring(L, material.data(), material.size());
    return 1;
}

int getWorldPosition(lua_State* L)
{
    const auto shape = checkShape(L);
    pushVector(L, shapeWorldTransform(*shape).getOrigin());
    return 1;
}

// Pushes the stored whole-number position relative to the parent, without the 0.25 factor that
// getBoundingBox applies.
int getLocalPosition(lua_State* L)
{
    const auto shape = checkShape(L);
    pushIntVector(L, shape->getPosition());
    return 1;
}

// Velocity at the shape's origin, not at the body's centre, so the spin of the body counts. A
// missing body, proxy or physics body gives a zero vector.
int getVelocity(lua_State* L)
{
    const auto shape = checkShape(L);
    const std::shared_ptr<RigidBody> body = parentBody(*shape);
    const std::shared_ptr<BodyPhysicsProxy> proxy = body ? body->getBodyProxy() : nullptr;
    if (!proxy || !proxy->getRigidBody()) {
        pushVec3(L, {0, 0, 0});
        return 1;
    }
    const btVector3 p = shapeWorldTransform(*shape).getOrigin();
    const btVector3 c = proxy->getTickCentreTransform().getOrigin();
    // Adds angular velocity cross the offset from the centre. With linear (1, 0, 0), angular (0,
    // 0, 2) and an offset of (3, 0, 0), the cross product is (0, 6, 0) and the result (1, 6, 0).
    pushVector(L, proxy->m_tickLinearVelocity + proxy->m_tickAngularVelocity.cross(p - c));
    return 1;
}

int getXAxis(lua_State* L)
{
    const auto shape = checkShape(L);
    pushIntVector(L, shape->getXAxis());
    return 1;
}

int getYAxis(lua_State* L)
{
    const auto shape = checkShape(L);
    // The Y axis is derived from the other two. The order Z cross X keeps the frame right-handed:
    // (0, 0, 1) cross (1, 0, 0) is (0, 1, 0), while the reverse order would flip the sign.
    pushIntVector(L, shape->getZAxis().cross(shape->getXAxis()));
    return 1;
}

int getZAxis(lua_State* L)
{
    const auto shape = checkShape(L);
    pushIntVector(L, shape->getZAxis());
    return 1;
}

btVector3 toBt(const Vec3i& v)
{
    return btVector3(btScalar(v.x), btScalar(v.y), btScalar(v.z));
}

// The world direction of the same derived Y axis that getYAxis reports in the body's frame;
// getRight and getUp do likewise for X and Z.
int getAt(lua_State* L)
{
    const auto shape = checkShape(L);
    pushVector(L, bodyRotation(*shape) * toBt(shape->getZAxis().cross(shape->getXAxis())));
    return 1;
}

int getRight(lua_State* L)
{
    const auto shape = checkShape(L);
    pushVector(L, bodyRotation(*shape) * toBt(shape->getXAxis()));
    return 1;
}

int getUp(lua_State* L)
{
    const auto shape = checkShape(L);
    pushVector(L, bodyRotation(*shape) * toBt(shape->getZAxis()));
    return 1;
}

int transformPoint(lua_State* L)
{
    luaCheckArgCount(L, 2);
    const auto shape = luaToShape(L, 1);
    const LuaVec3 point = *checkVec3(L, 2);
    const btTransform world = shapeWorldTransform(*shape);
    // The transpose of a rotation is its inverse, so this undoes the translation first and the
    // rotation second. For a shape at (10, 0, 0) turned 90 degrees about Z, the world point (10,
    // 2, 0) becomes (2, 0, 0).
    const btVector3 local = world.getBasis().transpose() * (btVector3(point.x, point.y, point.z) - world.getOrigin());
    pushVector(L, local);
    return 1;
}

int transformRotation(lua_State* L)
{
    luaCheckArgCount(L, 2);
    const auto shape = luaToShape(L, 1);
    const LuaQuat q = *checkQuat(L, 2);
    btQuaternion s;
    shapeWorldTransform(*shape).getBasis().getRotation(s);
    const float sx = s.x(), sy = s.y(), sz = s.z(), sw = s.w();
    // The product of the conjugate of the shape's rotation and q, written out by component: the
    // world rotation q as seen from the shape. When q equals the shape's own rotation, the result
    // is the identity (0, 0, 0, 1).
    pushQuat(L, {sw * q.x - sx * q.w - sy * q.z + sz * q.y, sw * q.y + sx * q.z - sy * q.w - sz * q.x,
                 sw * q.z - sx * q.y + sy * q.x - sz * q.w, sw * q.w + sx * q.x + sy * q.y + sz * q.z});
    return 1;
}

int getBoundingBox(lua_State* L)
{
    const auto shape = checkShape(L);
    const Vec3i size = shape->getShape() ? shape->getShape()->getCellBox().size : Vec3i(0, 0, 0);
    // One cell is 0.25 units wide, so a size of 4 by 2 by 1 cells gives (1, 0.5, 0.25).
    pushVec3(L, {float(size.x) * 0.25f, float(size.y) * 0.25f, float(size.z) * 0.25f});
    return 1;
}

int getBody(lua_State* L)
{
    const auto shape = checkShape(L);
    const std::shared_ptr<NetObj> body = shape->getParentBody();
    // A shape without a parent still yields a body handle, one with id -1, whereas getInteractable
    // returns no value when there is no controller.
    luaPushBody(L, body ? body->getId() : -1);
    return 1;
}

int getInteractable(lua_State* L)
{
    const auto shape = checkShape(L);
    if (!shape->getController())
        return 0;
    luaPushInteractable(L, shape->getController()->getId());
    return 1;
}

int destroyPart(lua_State* L)
{
    serverOnly(L);
    luaCheckArgCount(L, 1);
    const auto shape = luaToShape(L, 1);
    // A block is not a part: removing it here would bypass the block cutting rules.
    if (shape->isBlock())
        return luaL_error(L, "destroyPart can not destroy blocks");
    // The shape is named by ids, not by pointer, so the request keeps nothing alive. With no
    // function set in g_luaShapeDestructionQueue the request is dropped and the script sees no
    // error.
    ShapeDestructionRequest request;
    const std::shared_ptr<NetObj> body = shape->getParentBody();
    request.bodyId = body ? body->getId() : -1;
    request.childShapeId = shape->getId();
    request.force = 1;
    if (g_luaShapeDestructionQueue)
        g_luaShapeDestructionQueue(request);
    return 0;
}

const LuaProperty kProperties[] = {
    {"id", getId, nullptr},
    {"shapeUuid", getShapeUuid, nullptr},
    {"color", getColor, nullptr},
    {"mass", getMass, nullptr},
    {"material", getMaterial, nullptr},
    {"worldPosition", getWorldPosition, nullptr},
    {"localPosition", getLocalPosition, nullptr},
    {"velocity", getVelocity, nullptr},
    {"xAxis", getXAxis, nullptr},
    {"yAxis", getYAxis, nullptr},
    {"zAxis", getZAxis, nullptr},
    {"at", getAt, nullptr},
    {"right", getRight, nullptr},
    {"up", getUp, nullptr},
    {"body", getBody, nullptr},
    {"interactable", getInteractable, nullptr},
    {nullptr, nullptr, nullptr}};

LUA_HANDLE_TYPE_FUNCTIONS(shape, kShape)

const LuaUserdataDescriptor kDescriptor = {kShape, LuaTypeId::Shape, shapePrint, luaSerializeHandle, shapeDeserialize};
const luaL_Reg kMeta[] = {{"__newindex", shapeNewIndex}, {"__index", shapeIndex}, {"__eq", shapeEq}, {nullptr, nullptr}};

// Shared by the two lists below, so a getter added here is offered both as a method of the value
// and as a function of the table.
#define SHAPE_METHODS                                                                                            \
    {"getId", getId}, {"getShapeUuid", getShapeUuid}, {"getColor", getColor}, {"getMass", getMass},              \
        {"getMaterial", getMaterial}, {"getWorldPosition", getWorldPosition},                                    \
        {"getLocalPosition", getLocalPosition}, {"getVelocity", getVelocity}, {"getXAxis", getXAxis},           \
        {"getYAxis", getYAxis}, {"getZAxis", getZAxis}, {"getAt", getAt}, {"getRight", getRight}, {"getUp", getUp}, \
        {"transformPoint", transformPoint}, {"transformRotation", transformRotation},                          \
        {"getBoundingBox", getBoundingBox}, {"getBody", getBody}, {"getInteractable", getInteractable}

const luaL_Reg kMethods[] = {SHAPE_METHODS, {nullptr, nullptr}};
// destroyPart is added here alone and stays out of the methods of a shape value.
const luaL_Reg kFunctions[] = {SHAPE_METHODS, {"destroyPart", destroyPart}, {nullptr, nullptr}};

}  // namespace

void luaPushShape(lua_State* L, std::int32_t id)
{
    luaPushHandle(L, kShape, id);
}

std::shared_ptr<ChildShape> luaToShape(lua_State* L, int index)
{
    // The handle carries an id and does not own the shape, so the lookup runs on each use.
    // luaL_error does not return, which is why callers dereference the result without a null test.
    const std::int32_t id = luaHandleId(L, index, kShape);
    std::shared_ptr<ChildShape> shape = g_vorlixGOMBase ? g_vorlixGOMBase->getChildShape(id) : nullptr;
    if (!shape)
        luaL_error(L, "%s does not exist", kShape);
    return shape;
}

bool registerShapeTable(LuaVM& vm)
{
    LUA_STACK_GUARD(vm.state());
    vm.registerUserdataType(kDescriptor, kMeta, kMethods);
    luaRegisterFunctionTable(vm, "shape", kFunctions);
    return true;
}
