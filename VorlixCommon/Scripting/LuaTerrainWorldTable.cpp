// vd.terrainWorld: the world files of the world builder's and the custom world's terrain scripts.
// open reads any world file below a path variable's folder; save writes only a ".json" file
// directly inside a world folder of the current user's Worlds folder, so a script can neither
// read outside the data and content folders nor write anywhere else.
#include <filesystem>
#include <string>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileNameUtils.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaObjectHandles.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"
#include "VorlixCommon/Terrain/TerrainTileReader.h"
#include "VorlixCommon/Terrain/WorldCells.h"

namespace {

namespace fs = std::filesystem;
using terrain::WorldCell;

bool hasJsonExtension(const std::string& path)
{
    return path.size() > 5 && path.compare(path.size() - 5, 5, ".json") == 0;
}

// The file the path names, or a Lua error.
std::string worldFileArg(lua_State* L, int index)
{
    const std::string path = luaToString(L, index);
    const std::string resolved = hasJsonExtension(path) ? terrain::TerrainTileReader::resolveTilePath(path) : std::string();
    if (resolved.empty()) luaL_error(L, "Refused world file path '%s'", printablePath(path).c_str());
    return resolved;
}

// True when the file would lie directly in a sub-folder of the user's Worlds folder, links
// resolved, under a name a content file may have other than the folder's description.
bool isUserWorldFile(const std::string& file)
{
    if (g_worldsFolder.empty()) return false;
    std::error_code error;
    const fs::path worlds = fs::canonical(fs::path(g_worldsFolder), error);
    if (error) return false;
    const fs::path target = fs::path(file);
    const fs::path folder = fs::canonical(target.parent_path(), error);
    if (error || folder.parent_path() != worlds) return false;
    const fs::path existing = folder / target.filename();
    if (fs::is_symlink(fs::symlink_status(existing, error))) return false;
    // The folder's description belongs to the content registry, not to the script.
    const std::string name = target.filename().string();
    return isValidContentFileName(name) && name != "description.json";
}

int worldOpen(lua_State* L)
{
    luaCheckArgCount(L, 1);
    const std::string file = worldFileArg(L, 1);
    std::error_code error;
    const auto size = fs::file_size(fs::path(file), error);
    if (error || size > terrain::kMaxWorldTextBytes)
        return luaL_error(L, "World file '%s' cannot be read", printablePath(luaToString(L, 1)).c_str());
    std::vector<WorldCell> cells;
    std::size_t skipped = 0;
    std::vector<std::string> refused;
    if (!terrain::parseWorldCells(readTextFile(file), cells, skipped, &refused))
        return luaL_error(L, "World file '%s' is not a world", printablePath(luaToString(L, 1)).c_str());
    for (const std::string& path : refused)
        LOG_WARNING_CH(LogFlag::Terrain, "World file '", printablePath(luaToString(L, 1)), "': tile path '",
                       printablePath(path), "' is not a tile file in a tile folder; refused");
    if (skipped > 0)
        LOG_WARNING_CH(LogFlag::Terrain, "World file '", printablePath(luaToString(L, 1)), "': ", skipped,
                       " \"cellData\" entries skipped");
    pushRecordArray(L, cells, 4, [L](const WorldCell& cell) {
        lua_pushlstring(L, cell.path.data(), cell.path.size());
        lua_setfield(L, -2, "path");
        lua_pushinteger(L, cell.x);
        lua_setfield(L, -2, "x");
        lua_pushinteger(L, cell.y);
        lua_setfield(L, -2, "y");
        lua_pushinteger(L, cell.rotation);
        lua_setfield(L, -2, "rotation");
    });
    return 1;
}

std::int32_t integerField(lua_State* L, int table, const char* name, std::int32_t limit)
{
    lua_getfield(L, table, name);
    const double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.5;
    lua_pop(L, 1);
    if (value != double(std::int64_t(value)) || value > limit || value < -limit)
        luaL_error(L, "cell entry field '%s' must be an integer within %d", name, limit);
    return std::int32_t(value);
}

int worldSave(lua_State* L)
{
    luaCheckArgCount(L, 2);
    const std::string file = worldFileArg(L, 1);
    if (!isUserWorldFile(file))
        return luaL_error(L, "World files are written only into a world folder of the user's Worlds folder");
    luaCheckTable(L, 2);
    const std::size_t count = lua_objlen(L, 2);
    if (count > terrain::kMaxWorldCellEntries) return luaL_error(L, "too many cell entries");
    std::vector<WorldCell> cells;
    cells.reserve(count);
    for (std::size_t i = 1; i <= count; ++i) {
        lua_rawgeti(L, 2, int(i));
        const int entry = lua_gettop(L);
        if (!lua_istable(L, entry)) return luaL_error(L, "cell entry %d is not a table", int(i));
        WorldCell cell;
        lua_getfield(L, entry, "path");
        std::size_t length = 0;
        const char* path = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &length) : nullptr;
        if (path == nullptr || length > terrain::kMaxWorldTilePathBytes)
            return luaL_error(L, "cell entry %d needs a tile path", int(i));
        cell.path.assign(path, length);
        lua_pop(L, 1);
        cell.x = integerField(L, entry, "x", terrain::kMaxWorldCellCoordinate);
        cell.y = integerField(L, entry, "y", terrain::kMaxWorldCellCoordinate);
        cell.rotation = ((integerField(L, entry, "rotation", 1 << 30) % 4) + 4) % 4;
        lua_pop(L, 1);
        cells.push_back(std::move(cell));
    }
    if (const WriteResult written = writeStringToFile(file, terrain::formatWorldCells(cells)); !written)
        return luaL_error(L, "Failed to write world file '%s': %s", printablePath(luaToString(L, 1)).c_str(),
                          written.reason().c_str());
    return 0;
}

const luaL_Reg kTerrainWorldFunctions[] = {{"open", worldOpen}, {"save", worldSave}, {nullptr, nullptr}};

}  // namespace

bool registerTerrainWorldTable(LuaVM& vm)
{
    LUA_STACK_GUARD(vm.state());
    luaRegisterFunctionTable(vm, "terrainWorld", kTerrainWorldFunctions);
    return true;
}
