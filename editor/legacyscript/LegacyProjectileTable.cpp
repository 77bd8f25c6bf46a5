// vd.Projectile: shots fired by the local player or by a shape.
#include <cmath>
#include <string>

#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"
#include "editor/legacyscript/LegacyLuaFrame.h"
#include "editor/legacyscript/LegacyLuaTables.h"
#include "editor/legacyscript/LegacyLuaVM.h"
#include "editor/legacyscript/LegacyProjectileSystem.h"
#include "editor/legacyscript/LegacySession.h"

namespace {

// No code sets the owner of player shots here.
std::uint64_t g_playerFireOwner = 0;

// first: the stack index of the projectile name.
void fire(lua_State* L, int first, std::uint64_t owner, legacy::Side side, const char* signature)
{
    // The arguments follow in a fixed order from first: name, position, direction, speed and an
    // optional delay. Callers check the argument count beforehand.
    const std::string name = luaL_checkstring(L, first);
    const LuaVec3 position = *checkVec3(L, first + 1);
    const LuaVec3 direction = *checkVec3(L, first + 2);
    const float speed = luaToFiniteNumber(L, first + 3);
    // The delay sits at index 5 for playerFire and 6 for shapeFire. Leaving it out means 0, but an
    // explicit nil counts as an argument and fails the integer check.
    const std::int32_t delay = lua_gettop(L) > first + 3 ? std::int32_t(luaL_checkinteger(L, first + 4)) : 0;
    // Squares of very large components can overflow to infinity, which the test below rejects. It
    // is written as a negated comparison so that NaN fails too.
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // A shot needs a way to go: a zero (or not finite) direction has no unit vector.
    if (!(length > 1e-6f) || !std::isfinite(length))
        legacy::raise(L, LEGACY_SITE(signature), "Expected a direction of non-zero length");
    // Scales the direction to the unit length the projectile system requires: (0, 3, 4) has length
    // 5 and becomes (0, 0.6, 0.8).
    const float inverse = 1.0f / length;
    // Looked up after the argument checks, so bad arguments raise an error even where no
    // projectile system exists. A valid shot then does nothing.
    LegacySession* session = LegacyLuaVM::fromState(L)->session();
    if (!session || !session->projectiles)
        return;
    session->projectiles->fire(*session, side == legacy::Side::Server, name, owner,
                               {position.x, position.y, position.z},
                               {direction.x * inverse, direction.y * inverse, direction.z * inverse}, speed, delay);
}

int playerFire(lua_State* L)
{
    legacy::checkArgRange(L, 4, 5, LEGACY_SITE("playerFire"));
    // Player shots are accepted on the client side only, and their record goes to the server.
    legacy::checkSide(L, legacy::Side::Client, LEGACY_SITE("playerFire"));
    fire(L, 1, g_playerFireOwner, legacy::Side::Client, "playerFire");
    return 0;
}

int shapeFire(lua_State* L)
{
    legacy::checkArgRange(L, 5, 6, LEGACY_SITE("shapeFire"));
    legacy::checkSide(L, legacy::Side::Server, LEGACY_SITE("shapeFire"));
    const std::int32_t shooter = legacy::idOf(L, 1, LegacyTypeId::Shape, LEGACY_SITE("shapeFire"));
    // The shape's id serves as the owner and is widened with its sign: 42 stays 42, and -1 becomes
    // all one bits.
    fire(L, 2, std::uint64_t(std::int64_t(shooter)), legacy::Side::Server, "shapeFire");
    return 0;
}

const luaL_Reg kFunctions[] = {{"playerFire", playerFire}, {"shapeFire", shapeFire}, {nullptr, nullptr}};

}  // namespace

bool registerLegacyProjectileTable(LuaVM& vm)
{
    // No userdata descriptor is given, so scripts call these as plain functions of vd.Projectile.
    legacy::registerTable(vm, nullptr, nullptr, nullptr, "vd.Projectile", kFunctions);
    return true;
}
