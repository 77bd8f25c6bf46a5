/*
 * Passes the world builder's edits and questions to Lua functions and converts their answers to
 * C++ values. Public calls go through callWith, which pushes the arguments and runs the function;
 * on success the caller reads the results from the top of the stack and pops them. Answers of an
 * unexpected type are reported and replaced by a fallback value. The methods share the one Lua
 * state, so each has to leave the stack at the height it found.
 */
#include "VorlixCommon/Terrain/EditorScriptTerrainGenerator.h"

#include <lua.hpp>

#include <cmath>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaVM.h"

namespace terrain {
namespace {

// Takes Lua numbers with an integral value: 2.0 passes, while 2.5, the text "2", NaN and infinity
// are refused. The range is tested before the cast because converting an out-of-range double to an
// integer is undefined. On false, out is untouched.
bool integerAt(lua_State* L, int index, std::int32_t& out)
{
    if (lua_type(L, index) != LUA_TNUMBER) return false;
    const double value = lua_tonumber(L, index);
    if (!std::isfinite(value) || value != std::trunc(value) || value < -2147483648.0 || value > 2147483647.0)
        return false;
    out = std::int32_t(value);
    return true;
}

}  // namespace

EditorScriptTerrainGenerator::EditorScriptTerrainGenerator(const std::string& scriptFolder, const std::string& scriptFile)
    : ScriptTerrainGenerator(scriptFolder, scriptFile, std::string())
{
}

EditorScriptTerrainGenerator::~EditorScriptTerrainGenerator() = default;

// The push order is the script function's parameter order: integers, text, flag, with a null text
// or flag left out altogether. On true the caller owns `results` values on the stack and must pop
// them; on false there is nothing for it to pop.
bool EditorScriptTerrainGenerator::callWith(const char* name, std::initializer_list<int> integers,
                                            const std::string* text, const bool* flag, int results)
{
    if (!pushFunction(name)) return false;
    for (int value : integers) m_pLuaVM->pushInteger(value);
    if (text) m_pLuaVM->pushString(*text);
    if (flag) m_pLuaVM->pushBoolean(*flag);
    if (callFunction(results)) return true;
    lua_pop(state(), results);
    return false;
}

// Consumes the one result that callWith left on top of the stack, so it may run just once after a
// successful call. The name serves for the report alone.
bool EditorScriptTerrainGenerator::readBoolean(const char* name)
{
    // A true boolean or a non-zero number; anything else is false.
    lua_State* L = state();
    bool value = false;
    if (lua_type(L, -1) == LUA_TBOOLEAN)
        value = lua_toboolean(L, -1) != 0;
    else if (lua_type(L, -1) == LUA_TNUMBER)
        value = lua_tonumber(L, -1) != 0.0;
    else
        reportResult(name, -1, "a boolean");
    lua_pop(L, 1);
    return value;
}

bool EditorScriptTerrainGenerator::isAreaFree(int a, int b, int c)
{
    LUA_STACK_GUARD(state());
    // The && matters: after a failed call there is no result on the stack, and readBoolean would
    // read and pop a value that is not its own.
    return callWith("isAreaFree", {a, b, c}, nullptr, nullptr, 1) && readBoolean("isAreaFree");
}

void EditorScriptTerrainGenerator::setTileAt(int x, int y, int rotation, const std::string& tilePath, bool flag)
{
    LUA_STACK_GUARD(state());
    // The script receives x, y, rotation, tilePath, flag. The outcome of the call is dropped, so
    // the caller does not learn of a failure here.
    callWith("setTileAt", {x, y, rotation}, &tilePath, &flag, 0);
}

void EditorScriptTerrainGenerator::removeTiles(int x, int y, int size, bool flag)
{
    LUA_STACK_GUARD(state());
    callWith("removeTiles", {x, y, size}, nullptr, &flag, 0);
}

void EditorScriptTerrainGenerator::clearWorld()
{
    LUA_STACK_GUARD(state());
    callWith("clearWorld", {}, nullptr, nullptr, 0);
}

void EditorScriptTerrainGenerator::loadState()
{
    LUA_STACK_GUARD(state());
    callWith("loadState", {}, nullptr, nullptr, 0);
}

WriteResult EditorScriptTerrainGenerator::saveWorld(const std::string& path)
{
    lua_State* L = state();
    LUA_STACK_GUARD(L);
    if (!callWith("saveWorld", {}, &path, nullptr, 1))
        return WriteResult::failure(path, "the world builder's script failed (the log has its error)");
    // Nothing back is a save that landed; a text is why it did not.
    std::string failure;
    // Copied before the pop, because Lua owns the text and may free it once the value has left the
    // stack.
    if (lua_type(L, -1) == LUA_TSTRING) failure = lua_tostring(L, -1);
    lua_pop(L, 1);
    if (failure.empty()) return WriteResult::success();
    LOG_ERROR_CH(LogFlag::Terrain, "Terrain script: the world was not saved: ", failure);
    return WriteResult::failure(path, failure);
}

void EditorScriptTerrainGenerator::loadWorld(const std::string& text)
{
    LUA_STACK_GUARD(state());
    // The argument is the world's text itself, whereas saveWorld hands the script a path.
    callWith("loadWorld", {}, &text, nullptr, 0);
}

std::string EditorScriptTerrainGenerator::getTileAt(int x, int y)
{
    lua_State* L = state();
    LUA_STACK_GUARD(L);
    if (!callWith("getTileAt", {x, y}, nullptr, nullptr, 1)) return "ERROR";
    std::string tile = "ERROR";
    if (lua_type(L, -1) == LUA_TSTRING) {
        std::size_t length = 0;
        // Reading with the length keeps zero bytes inside the text, and the assign copies it
        // before the pop below gives it back to Lua.
        const char* text = lua_tolstring(L, -1, &length);
        tile.assign(text, length);
    } else {
        reportResult("getTileAt", -1, "a text");
    }
    lua_pop(L, 1);
    return tile;
}

IntPos EditorScriptTerrainGenerator::getTileOrigin(int x, int y)
{
    lua_State* L = state();
    LUA_STACK_GUARD(L);
    if (!callWith("getTileOrigin", {x, y}, nullptr, nullptr, 2)) return {};
    IntPos origin;
    // The first result lies deeper in the stack, so x is at -2 and y at -1.
    if (!integerAt(L, -2, origin.x) || !integerAt(L, -1, origin.y)) {
        // x may have been stored before y was refused: an answer of 5 and nil gives (0, 0), not
        // (5, 0).
        origin = {};
        reportResult("getTileOrigin", -1, "two integers");
    }
    lua_pop(L, 2);
    return origin;
}

bool EditorScriptTerrainGenerator::canGrabTile(int x, int y)
{
    LUA_STACK_GUARD(state());
    return callWith("canGrabTile", {x, y}, nullptr, nullptr, 1) && readBoolean("canGrabTile");
}

void EditorScriptTerrainGenerator::rotateTile(int x, int y, int rotation)
{
    LUA_STACK_GUARD(state());
    callWith("rotateTile", {x, y, rotation}, nullptr, nullptr, 0);
}

void EditorScriptTerrainGenerator::removeTile(int x, int y)
{
    LUA_STACK_GUARD(state());
    callWith("removeTile", {x, y}, nullptr, nullptr, 0);
}

bool EditorScriptTerrainGenerator::canMove(int fromX, int fromY, int toX, int toY, bool flag)
{
    LUA_STACK_GUARD(state());
    return callWith("canMove", {fromX, fromY, toX, toY}, nullptr, &flag, 1) && readBoolean("canMove");
}

bool EditorScriptTerrainGenerator::moveTile(int fromX, int fromY, int toX, int toY, bool flag)
{
    LUA_STACK_GUARD(state());
    return callWith("moveTile", {fromX, fromY, toX, toY}, nullptr, &flag, 1) && readBoolean("moveTile");
}

// Walks the returned table with lua_next, so the cells come in no particular order and the
// entries' keys do not matter. A bad entry is dropped without losing the others.
std::vector<IntPos> EditorScriptTerrainGenerator::popDirtyCells()
{
    lua_State* L = state();
    LUA_STACK_GUARD(L);
    std::vector<IntPos> cells;
    if (!callWith("popDirtyCells", {}, nullptr, nullptr, 1)) return cells;
    if (!lua_istable(L, -1)) {
        reportResult("popDirtyCells", -1, "a table");
        lua_pop(L, 1);
        return cells;
    }
    bool refused = false;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        // The limit is tested after lua_next has pushed a key and a value, so both are popped
        // here; the table itself goes with the pop after the loop.
        if (cells.size() >= kMaxDirtyCells) {
            lua_pop(L, 2);
            break;
        }
        IntPos cell;
        bool ok = lua_istable(L, -1);
        if (ok) {
            lua_pushnil(L);
            while (lua_next(L, -2) != 0) {
                // The type is tested first because lua_tostring changes a number key in place,
                // which would confuse the following lua_next.
                if (lua_type(L, -2) == LUA_TSTRING) {
                    const char* key = lua_tostring(L, -2);
                    // integerAt stands before ok so that it runs in any case; once a coordinate is
                    // refused, ok stays false for the entry.
                    if (key[0] == 'x' && key[1] == 0) ok = integerAt(L, -1, cell.x) && ok;
                    if (key[0] == 'y' && key[1] == 0) ok = integerAt(L, -1, cell.y) && ok;
                }
                // Drops the value and keeps the key, from which lua_next finds the next pair.
                lua_pop(L, 1);
            }
        }
        if (ok)
            cells.push_back(cell);
        else
            refused = true;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    // Logged once per call, however many entries were refused.
    if (refused) LOG_ERROR_CH(LogFlag::Terrain, "Terrain script: 'popDirtyCells' returned entries that are not tables of integer x and y; those entries are dropped");
    return cells;
}

}  // namespace terrain
