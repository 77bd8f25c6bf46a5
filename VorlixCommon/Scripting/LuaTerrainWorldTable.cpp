// vd.terrainWorld: the world files of the world builder's and the custom world's terrain scripts.
// open reads any world file below a path variable's folder; save writes only a ".json" file
// directly inside a world folder of the current user's Worlds folder, so a script can neither
// read outside the data and content folders nor write anywhere else.
#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <new>
#include <string>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileNameUtils.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaObjectHandles.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/LuaVM.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"
#include "VorlixCommon/Terrain/TerrainTileReader.h"
#include "VorlixCommon/Terrain/WorldCells.h"

namespace {

namespace fs = std::filesystem;
using terrain::WorldCell;

bool hasJsonExtension(const std::string& path)
{
    // The length test also keeps size() - 5 from wrapping on short paths. It asks for at least one
    // character before the extension: "a.json" passes, ".json" does not. The comparison is
    // case-sensitive.
    return path.size() > 5 && path.compare(path.size() - 5, 5, ".json") == 0;
}

// The file the path names, or a Lua error.
std::string worldFileArg(lua_State* L, int index)
{
    const std::string path = luaToString(L, index);
    // An empty string stands for either refusal, a wrong extension or a path that does not
    // resolve, so one test covers both.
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
    // The folder is resolved and not the file, because a file saved for the first time does not
    // exist yet. A folder that does not exist is an error, so a save never creates one.
    const fs::path folder = fs::canonical(target.parent_path(), error);
    // Demands exactly one level. Below Worlds, "A/x.json" passes; "x.json" fails because its
    // folder is Worlds itself, and "A/B/x.json" fails because the parent of B is A.
    if (error || folder.parent_path() != worlds) return false;
    const fs::path existing = folder / target.filename();
    // Resolving the folder says nothing about the last part of the path, so a link in the file's
    // own place is looked for here. symlink_status examines the link itself and does not follow
    // it.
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
    // The size is tested before the file is read, so an oversized one is not loaded into memory.
    if (error || size > terrain::kMaxWorldTextBytes)
        return luaL_error(L, "World file '%s' cannot be read", printablePath(luaToString(L, 1)).c_str());
    std::vector<WorldCell> cells;
    std::size_t skipped = 0;
    std::vector<std::string> refused;
    if (!terrain::parseWorldCells(readTextFile(file), cells, skipped, &refused))
        return luaL_error(L, "World file '%s' is not a world", printablePath(luaToString(L, 1)).c_str());
    // Refused paths and skipped entries are logged and do not stop the load; the script still
    // receives the cells that were parsed.
    for (const std::string& path : refused)
        LOG_WARNING_CH(LogFlag::Terrain, "World file '", printablePath(luaToString(L, 1)), "': tile path '",
                       printablePath(path), "' is not a tile file in a tile folder; refused");
    if (skipped > 0)
        LOG_WARNING_CH(LogFlag::Terrain, "World file '", printablePath(luaToString(L, 1)), "': ", skipped,
                       " \"cellData\" entries skipped");
    // The records have the four fields that worldSave reads, so a table from open can be changed
    // and handed back to save.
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
    // The 0.5 marks a missing or non-numeric field: it fails the whole-number test below and
    // raises the same error as a fraction would. lua_isnumber accepts numeric strings, so "3"
    // counts as 3.
    const double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.5;
    lua_pop(L, 1);
    // A value equal to its truncated self is whole: 2.5 becomes 2 and is refused. The limit itself
    // is allowed on both sides.
    if (value != double(std::int64_t(value)) || value > limit || value < -limit)
        luaL_error(L, "cell entry field '%s' must be an integer within %d", name, limit);
    return std::int32_t(value);
}

// What each content's scripts wrote into world files through this state, kept in the state's
// registry for as long as it lives.
struct WorldFilesWritten {
    struct Write {
        std::chrono::steady_clock::time_point at;
        std::size_t bytes = 0;
    };
    // held is the sum of the sizes in files, so the two must change together. lastMinute runs from
    // oldest to newest, which lets old entries be dropped from the front.
    struct Content {
        std::map<std::string, std::size_t> files;
        std::size_t held = 0;
        std::deque<Write> lastMinute;
    };
    std::map<Uuid, Content> contents;
};

constexpr const char* kWorldFilesWritten = "vd.terrainWorld.written";

WorldFilesWritten& worldFilesWritten(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kWorldFilesWritten);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        // Lua frees the block without knowing about C++ objects, so the maps inside would leak
        // without the __gc function below, which runs the destructor. The metatable is attached
        // after construction, so the collector cannot destroy an unbuilt object.
        new (lua_newuserdata(L, sizeof(WorldFilesWritten))) WorldFilesWritten();
        lua_newtable(L);
        lua_pushcfunction(L, [](lua_State* S) {
            static_cast<WorldFilesWritten*>(lua_touserdata(S, 1))->~WorldFilesWritten();
            return 0;
        });
        lua_setfield(L, -2, "__gc");
        lua_setmetatable(L, -2);
        // lua_setfield pops the value it stores; this second reference stays on the stack for the
        // read below.
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kWorldFilesWritten);
    }
    auto* written = static_cast<WorldFilesWritten*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    // The reference stays valid after the pop because the registry entry keeps the userdata from
    // being collected.
    return *written;
}

// Counts a write of the bytes to the file against the calling content's bounds; the reason when
// it passes one, nothing counted then.
std::string chargeWorldFile(lua_State* L, const std::string& file, std::size_t bytes)
{
    const LuaVM* vm = LuaVM::fromState(L);
    // Creates an empty record at the content's first write. Calls from a state without a LuaVM
    // share the record of the nil Uuid.
    WorldFilesWritten::Content& content = worldFilesWritten(L).contents[vm ? vm->callerEnvironment(L) : Uuid()];
    const auto now = std::chrono::steady_clock::now();
    // A steady clock keeps the window right when the system time is changed.
    while (!content.lastMinute.empty() && now - content.lastMinute.front().at >= std::chrono::minutes(1))
        content.lastMinute.pop_front();
    std::size_t minute = 0;
    for (const WorldFilesWritten::Write& write : content.lastMinute)
        minute += write.bytes;
    const auto found = content.files.find(file);
    // The size last written to this file. An overwrite replaces it in the total and does not add
    // to it.
    const std::size_t before = found == content.files.end() ? 0 : found->second;
    // The bound on files concerns new names; a file already counted can be rewritten when the
    // bound is reached.
    if (found == content.files.end() && content.files.size() >= terrain::kMaxWorldFilesPerContent)
        return logConcat("the content's scripts wrote their bound of ", terrain::kMaxWorldFilesPerContent,
                         " world files");
    // The old size is taken off before the new one is added: with 10 held, 4 of them in this file,
    // writing 6 leads to 12 and not 16.
    if (content.held - before + bytes > terrain::kMaxWorldFileBytesPerContent)
        return logConcat("the content's world files would pass their bound of ",
                         terrain::kMaxWorldFileBytesPerContent >> 20, " MiB");
    // The rate counts whole writes, overwrites included. Writing one file of 4 MiB three times
    // within a minute holds 4 MiB but uses 12 MiB of this bound.
    if (minute + bytes > terrain::kMaxWorldBytesWrittenPerMinute)
        return logConcat("the content's scripts wrote their bound of ", terrain::kMaxWorldBytesWrittenPerMinute >> 20,
                         " MiB of world files a minute");
    // Reached when all three bounds hold, so a refused write leaves the counts untouched.
    content.files[file] = bytes;
    content.held = content.held - before + bytes;
    content.lastMinute.push_back({now, bytes});
    return {};
}

int worldSave(lua_State* L)
{
    luaCheckArgCount(L, 2);
    const std::string file = worldFileArg(L, 1);
    // The target is judged before the table is read. The entries are then all checked and the text
    // is built before anything is charged or written, so a bad entry leaves the existing file as
    // it was.
    if (!isUserWorldFile(file))
        return luaL_error(L, "World files are written only into a world folder of the user's Worlds folder");
    luaCheckTable(L, 2);
    const std::size_t count = lua_objlen(L, 2);
    // Tested before the reserve below, so the table's length cannot ask for an unbounded amount of
    // memory.
    if (count > terrain::kMaxWorldCellEntries) return luaL_error(L, "too many cell entries");
    std::vector<WorldCell> cells;
    cells.reserve(count);
    for (std::size_t i = 1; i <= count; ++i) {
        lua_rawgeti(L, 2, int(i));
        // An absolute index, which stays right while fields are pushed above the entry.
        const int entry = lua_gettop(L);
        if (!lua_istable(L, entry)) return luaL_error(L, "cell entry %d is not a table", int(i));
        WorldCell cell;
        lua_getfield(L, entry, "path");
        std::size_t length = 0;
        // The type is tested first because lua_tolstring would also accept a number and turn it
        // into a string.
        const char* path = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &length) : nullptr;
        if (path == nullptr || length > terrain::kMaxWorldTilePathBytes)
            return luaL_error(L, "cell entry %d needs a tile path", int(i));
        // The copy is made before the pop, as Lua guarantees the characters only while the string
        // is still referenced.
        cell.path.assign(path, length);
        lua_pop(L, 1);
        cell.x = integerField(L, entry, "x", terrain::kMaxWorldCellCoordinate);
        cell.y = integerField(L, entry, "y", terrain::kMaxWorldCellCoordinate);
        // The remainder of a negative number is negative in C++, so 4 is added and the remainder
        // taken again: -1 becomes 3, and 5 becomes 1.
        cell.rotation = ((integerField(L, entry, "rotation", 1 << 30) % 4) + 4) % 4;
        // Removes the entry table, so the stack stays level however many entries there are.
        lua_pop(L, 1);
        cells.push_back(std::move(cell));
    }
    const std::string text = terrain::formatWorldCells(cells);
    // The reader takes no more than this: a larger file would be written and never read again.
    if (text.size() > terrain::kMaxWorldTextBytes)
        return luaL_error(L, "Failed to write world file '%s': its %d MiB pass the %d MiB a world file may hold",
                          printablePath(luaToString(L, 1)).c_str(), int(text.size() >> 20),
                          int(terrain::kMaxWorldTextBytes >> 20));
    // The charge uses the size of the formatted text, not of the Lua table, and comes before the
    // write so that a refusal leaves the file alone.
    if (const std::string refusal = chargeWorldFile(L, file, text.size()); !refusal.empty())
        return luaL_error(L, "Failed to write world file '%s'. %s.", printablePath(luaToString(L, 1)).c_str(),
                          refusal.c_str());
    if (const WriteResult written = writeStringToFile(file, text); !written)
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
