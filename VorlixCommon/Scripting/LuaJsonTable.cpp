// vd.json: JSON files as Lua values. Only the game's own code reaches it (it is not in the
// sandbox), and even then a path must name a file below a path variable's folder.
#include <json/json.h>

#include <cmath>
#include <sstream>
#include <string>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/TextConversion.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaPlainTables.h"
#include "VorlixCommon/Scripting/LuaScriptUtil.h"
#include "VorlixCommon/Scripting/LuaVM.h"

namespace {

// Bounds the recursion of toJson, and with it the use of the C and Lua stacks. The root table is
// depth 0, so 64 nested tables pass and the next one is refused.
constexpr int kMaxJsonDepth = 64;

// A path variable at the front and no "..": the expansion keeps it inside that folder.
bool isConfinedPath(const std::string& path)
{
    if (path.empty() || path[0] != '$')
        return false;
    std::size_t start = 0;
    // The bound includes size() so that the last component, which no slash follows, is checked as
    // well.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        // Only a whole component equal to ".." is refused: "$X/../b" fails while "$X/a..b" passes.
        if (path.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    // Read as unsigned so that bytes of 0x80 and above are not taken for negative values and
    // refused as control characters.
    for (unsigned char c : path) {
        if (c < 0x20 || c == '\\') return false;
    }
    // A path that expansion leaves unchanged named no variable it knows, so a leading '$' alone is
    // not enough.
    return expandEnginePath(path) != path;
}

// Converts the value at index into parent; returns an error text, empty on success.
std::string toJson(lua_State* L, int index, Json::Value& parent, bool root, const char* memberName, int depth)
{
    // Made absolute because the pushes below would shift what a negative index means: with three
    // values on the stack, -1 becomes 3.
    if (index < 0) index = lua_gettop(L) + index + 1;
    // The first key fixes the kind of a null parent, as object or array; a later key of the other
    // kind makes this return false, reported as the mixed-keys error.
    const auto add = [&](Json::Value value) {
        if (memberName) {
            if (!parent.isNull() && !parent.isObject()) return false;
            parent[memberName] = std::move(value);
        } else {
            if (!parent.isNull() && !parent.isArray()) return false;
            parent.append(std::move(value));
        }
        return true;
    };
    const char* mixed = "a table mixes named and numbered keys";
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN: return add(Json::Value(lua_toboolean(L, index) != 0)) ? "" : mixed;
    case LUA_TNUMBER: return add(Json::Value(lua_tonumber(L, index))) ? "" : mixed;
    case LUA_TSTRING: {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return add(Json::Value(text, text + length)) ? "" : mixed;
    }
    case LUA_TTABLE: {
        // A table that contains itself has no end, so the depth limit is what stops it. The stack
        // check makes room for the key and value that each level keeps there.
        if (depth >= kMaxJsonDepth || !lua_checkstack(L, 4))
            return "tables nested too deeply (or a table that holds itself)";
        Json::Value table;
        lua_pushnil(L);
        while (lua_next(L, index) != 0) {
            std::string error;
            // The type is tested before lua_tostring because converting a number key in place
            // would confuse lua_next.
            if (lua_type(L, -2) == LUA_TSTRING) {
                const std::string name = lua_tostring(L, -2);
                error = toJson(L, lua_gettop(L), table, false, name.c_str(), depth + 1);
            } else if (lua_type(L, -2) == LUA_TNUMBER) {
                // The number itself is not kept: values are appended in traversal order, so a
                // table with only key 5 becomes a one-element array.
                error = toJson(L, lua_gettop(L), table, false, nullptr, depth + 1);
            }
            // Drops the value and keeps the key, which lua_next needs to continue; on an error the
            // key is popped too, leaving the stack as it was.
            lua_pop(L, 1);
            if (!error.empty()) {
                lua_pop(L, 1);
                return error;
            }
        }
        if (root) {
            parent = std::move(table);
            return "";
        }
        // A table that yielded no entries is still null here; as a named member it is written as
        // an empty array.
        if (memberName && table.isNull())
            table = Json::Value(Json::arrayValue);
        return add(std::move(table)) ? "" : mixed;
    }
    // Functions, userdata and other types without a JSON form are left out without an error.
    default:
        return "";
    }
}

int jsonOpen(lua_State* L)
{
    luaCheckArgCount(L, 1);
    const std::string path = luaToString(L, 1);
    if (!isConfinedPath(path))
        return luaL_error(L, "Invalid path '%s': a file below a path variable's folder is expected", path.c_str());
    Json::Value root;
    std::string errors;
    const std::string text = readTextFile(path);
    // Text that is not UTF-8 would be saved back as other text: a path in it would name another file.
    if (!isValidUtf8(text))
        return luaL_error(L, "Failed to parse file '%s': it is not UTF-8 text", path.c_str());
    if (!parseJsonText(text, root, errors))
        return luaL_error(L, "Failed to parse file '%s':\n%s", path.c_str(), errors.c_str());
    if (!LuaScriptUtil::pushJson(L, root))
        return luaL_error(L, "JSON nested too deeply in '%s'", path.c_str());
    return 1;
}

int jsonSave(lua_State* L)
{
    luaCheckArgCount(L, 2);
    Json::Value document;
    // The whole value is converted before anything is written, so a conversion error leaves an
    // existing file untouched.
    const std::string error = toJson(L, 1, document, true, nullptr, 0);
    if (!error.empty())
        return luaL_error(L, "Cannot save JSON: %s", error.c_str());
    const std::string path = luaToString(L, 2);
    if (!isConfinedPath(path))
        return luaL_error(L, "Invalid path '%s': a file below a path variable's folder is expected", path.c_str());
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "\t";
    std::ostringstream text;
    text << Json::writeString(builder, document) << '\n';
    if (const WriteResult written = writeStringToFile(expandEnginePath(path), text.str()); !written)
        return luaL_error(L, "Failed to write file '%s': %s", path.c_str(), written.reason().c_str());
    return 0;
}

const luaL_Reg kJsonFunctions[] = {{"open", jsonOpen}, {"save", jsonSave}, {nullptr, nullptr}};

}  // namespace

bool registerJsonTable(LuaVM& vm)
{
    lua_State* L = vm.state();
    LUA_STACK_GUARD(L);
    luaL_register(L, "vd.json", kJsonFunctions);
    // luaL_register leaves the library table on the stack; popping it restores the height found on
    // entry.
    lua_pop(L, 1);
    return true;
}
