#pragma once
// JSON documents pushed onto a Lua stack as plain values and tables.
#include <lua.hpp>

#include <json/value.h>

namespace LuaScriptUtil {
// One value: scalars as themselves, arrays and objects as empty tables, null as nil.
void pushJsonValue(lua_State* L, const Json::Value& value);
// The value with all its children. Returns false, pushing nothing, when the state has no stack
// space left for the nesting.
bool pushJson(lua_State* L, const Json::Value& value, int depth = 0);
}  // namespace LuaScriptUtil
