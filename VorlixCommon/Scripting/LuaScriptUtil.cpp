/*
 * Turns a parsed JSON tree into Lua values by recursion. pushJson reserves stack space, lets
 * pushJsonValue push the scalar or an empty table, then fills that table from the children. A call
 * that succeeds leaves exactly one value on the stack and a failed one leaves none, and the
 * clean-up at each level relies on this.
 */
#include "VorlixCommon/Scripting/LuaScriptUtil.h"

#include "VorlixCommon/Framework/Assert.h"

namespace LuaScriptUtil {

void pushJsonValue(lua_State* L, const Json::Value& value)
{
    switch (value.type()) {
    case Json::nullValue: lua_pushnil(L); break;
    // Integers become doubles, so beyond 2^53 neighbours merge: 9007199254740993 arrives as
    // 9007199254740992.
    case Json::intValue: lua_pushnumber(L, double(value.asLargestInt())); break;
    case Json::uintValue: lua_pushnumber(L, double(value.asLargestUInt())); break;
    case Json::realValue: lua_pushnumber(L, value.asDouble()); break;
    case Json::stringValue: {
        const char* begin = nullptr;
        const char* end = nullptr;
        value.getString(&begin, &end);
        // Passing the length keeps zero bytes inside the string.
        lua_pushlstring(L, begin ? begin : "", begin ? std::size_t(end - begin) : 0);
        break;
    }
    case Json::booleanValue: lua_pushboolean(L, value.asBool() ? 1 : 0); break;
    case Json::arrayValue:
    case Json::objectValue: lua_createtable(L, int(value.size()), 0); break;
    default:
        VORLIX_ASSERT(0 && "Unknown Json datatype");
        lua_pushnil(L);
        break;
    }
}

bool pushJson(lua_State* L, const Json::Value& value, int depth)
{
    // Each level keeps up to a table and a key on the stack while its child is pushed, so the
    // space is requested again at every depth.
    if (!lua_checkstack(L, 4))
        return false;
    pushJsonValue(L, value);
    if (value.empty() || !(value.isArray() || value.isObject()))
        return true;
    if (value.isObject()) {
        for (auto member = value.begin(); member != value.end(); ++member) {
            const std::string name = member.name();
            lua_pushlstring(L, name.data(), name.size());
            if (!pushJson(L, *member, depth + 1)) {
                // The failed child pushed nothing, so only the key and this level's table are
                // removed. The array branch has no key and pops one.
                lua_pop(L, 2);
                return false;
            }
            lua_rawset(L, -3);
        }
        return true;
    }
    for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
        if (!pushJson(L, value[i], depth + 1)) {
            lua_pop(L, 1);
            return false;
        }
        // JSON index 0 becomes Lua index 1. A null element stores nil and leaves a hole: [1, null,
        // 3] fills only t[1] and t[3].
        lua_rawseti(L, -2, int(i) + 1);
    }
    return true;
}

}  // namespace LuaScriptUtil
