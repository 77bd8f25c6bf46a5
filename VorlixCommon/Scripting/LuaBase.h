#pragma once
// The game's own globals every VM gets before its API tables (dofile, print, class, vd.version
// ...), and the conversion of Lua values to text used by print, the stack dump and error paths.
#include <lua.hpp>

#include <ostream>
#include <string>
#include <vector>

class LuaVM;

void registerBaseFunctions(LuaVM& vm);

// visited holds the address texts of the tables being written, innermost last; a table met again
// inside itself is written as the word table.
void luaValueToText(lua_State* L, std::ostream& out, int index, std::vector<std::string>& visited,
                    bool brackets, bool quotes);
std::string luaValueToText(lua_State* L, int index, bool brackets = false, bool quotes = false);
// Stack entries 1 to top joined by one blank.
std::string luaArgsToText(lua_State* L);
// "---- Lua Stack ----" and one entry per line; written to the log.
std::string luaStackText(lua_State* L);
void luaDumpStack(lua_State* L);
