// vd.terrainTile: a terrain script's reads of tile files, through its generator's tile reader
// (kept in the registry under "TerrainTileReaderPtr"). Samples that are out of range or not
// loaded read neutral values; a level outside the six detail levels is an argument error, and a
// tile path that leaves the path variables' folders is refused.
#include <cstdio>
#include <string>

#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaObjectHandles.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/LuaValueTypes.h"
#include "VorlixCommon/Terrain/TerrainTileReader.h"

namespace {

using terrain::TerrainTileReader;
using terrain::TileCellKey;

// luaSetTerrainTileReader writes this registry entry and tileReader reads it.
constexpr const char* kReaderKey = "TerrainTileReaderPtr";

TerrainTileReader* tileReader(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kReaderKey);
    // lua_touserdata gives null for a value that is no userdata, so an entry that was never set
    // and one set to a null reader end in the same error.
    auto* reader = static_cast<TerrainTileReader*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (reader == nullptr)
        luaL_error(L, "No terrain tile reader");
    return reader;
}

// Tile id 0 and ids that do not fit a tile id name no tile.
TileCellKey cellKeyAt(lua_State* L, int index)
{
    // The id is read as 64 bits and tested before it is narrowed. Otherwise 4294967297 would wrap
    // to 1 and name a different tile; here it becomes 0.
    const std::int64_t tileId = luaToInteger(L, index);
    TileCellKey key;
    key.m_tileId = tileId > 0 && tileId <= 0xFFFFFFFFll ? std::uint32_t(tileId) : 0u;
    // A cell takes three arguments in a row: tile id, x offset and y offset. Callers that read
    // further arguments start at index + 3.
    key.m_offset.m_x = std::int32_t(luaToInteger(L, index + 1));
    key.m_offset.m_y = std::int32_t(luaToInteger(L, index + 2));
    return key;
}

int levelAt(lua_State* L, int index)
{
    const std::int64_t level = luaToInteger(L, index);
    // The bound comes from kLevelCount but the message spells out the range, so the two must
    // change together.
    if (level < 0 || level >= terrain::kLevelCount)
        luaL_argerror(L, index, "level must be 0 to 5");
    return int(level);
}

// Sample coordinates outside an int read as -1, which every read answers neutrally.
int coordinateAt(lua_State* L, int index)
{
    const std::int64_t value = luaToInteger(L, index);
    // Narrowing without this test would turn 4294967296 into 0 and read a real sample.
    return value < -1 || value > 0x7FFFFFFF ? -1 : int(value);
}

// The common arguments of the height, colour and material reads, in Lua order: three for the cell,
// then level, x and y.
struct SampleArgs {
    TileCellKey key;
    int level = 0;
    int x = 0;
    int y = 0;
};

SampleArgs sampleArgs(lua_State* L)
{
    luaCheckArgCount(L, 6);
    SampleArgs args;
    args.key = cellKeyAt(L, 1);
    args.level = levelAt(L, 4);
    args.x = coordinateAt(L, 5);
    args.y = coordinateAt(L, 6);
    return args;
}

int getHeightAt(lua_State* L)
{
    // The arguments are checked before the reader is fetched, so a bad argument is reported ahead
    // of a missing reader.
    const SampleArgs args = sampleArgs(L);
    lua_pushnumber(L, double(tileReader(L)->getHeight(args.key, args.level, args.x, args.y)));
    return 1;
}

int getColorAt(lua_State* L)
{
    const SampleArgs args = sampleArgs(L);
    const std::uint32_t color = tileReader(L)->getColor(args.key, args.level, args.x, args.y);
    // The lowest byte comes first and each is scaled to 0 to 1. The colour 0x0080FF returns 1.0,
    // about 0.502 and 0.0 as three separate results, not as a table.
    for (int shift : {0, 8, 16})
        lua_pushnumber(L, double((color >> shift) & 0xFF) / 255.0);
    return 3;
}

int getMaterialAt(lua_State* L)
{
    const SampleArgs args = sampleArgs(L);
    std::uint32_t first = 0, second = 0;
    tileReader(L)->getMaterial(args.key, args.level, args.x, args.y, first, second);
    // Eight results: the four bytes of the first word from lowest to highest, then those of the
    // second. A first word of 0x000000FF starts them with 1, 0, 0, 0. They fit the 20 free slots
    // Lua gives a C function.
    for (std::uint32_t word : {first, second})
        for (int shift : {0, 8, 16, 24})
            lua_pushnumber(L, double((word >> shift) & 0xFF) / 255.0);
    return 8;
}

// Clutter has no detail level, so the coordinates follow the cell directly at arguments 4 and 5.
int getClutterIdxAt(lua_State* L)
{
    luaCheckArgCount(L, 5);
    const TileCellKey key = cellKeyAt(L, 1);
    const int x = coordinateAt(L, 4);
    const int y = coordinateAt(L, 5);
    lua_pushnumber(L, double(tileReader(L)->getClutterIdx(key, x, y)));
    return 1;
}

void pushVec3f(lua_State* L, const Vec3f& v) { pushVec3(L, {v.x, v.y, v.z}); }
void pushQuat4f(lua_State* L, const terrain::Quat4f& q) { pushQuat(L, {q.x, q.y, q.z, q.w}); }

int getAssetsForCell(lua_State* L)
{
    luaCheckArgCount(L, 4);
    const TileCellKey key = cellKeyAt(L, 1);
    const int level = levelAt(L, 4);
    // The callback works with the record's table on top of the stack: each push is consumed by a
    // lua_setfield at -2, which leaves the table on top again. The 6 matches the fields set below,
    // counting the optional colors.
    pushRecordArray(L, tileReader(L)->getAssets(key, level), 6, [L](const terrain::TerrainAssetInstance& asset) {
        pushUuid(L, asset.uuid);
        lua_setfield(L, -2, "uuid");
        pushVec3f(L, asset.pos);
        lua_setfield(L, -2, "pos");
        pushQuat4f(L, asset.rot);
        lua_setfield(L, -2, "rot");
        lua_pushnumber(L, double(asset.scale));
        lua_setfield(L, -2, "scale");
        // The normal is the same for each asset, straight up; it is not read from the tile.
        pushVec3(L, {0.0f, 0.0f, 1.0f});
        lua_setfield(L, -2, "slopeNormal");
        // An asset without colours gets no "colors" field, so scripts must expect nil there and
        // not an empty table.
        if (!asset.colors.empty()) {
            lua_createtable(L, 0, int(asset.colors.size()));
            for (const auto& [name, color] : asset.colors) {
                // Six hex digits and the terminator need 7 characters. The masks hold each part to
                // two digits, so the text cannot grow past that.
                char text[8];
                // The lowest byte is written first and the top byte is ignored: 0x00123456 becomes
                // "563412".
                std::snprintf(text, sizeof(text), "%02x%02x%02x", unsigned(color & 0xFF), unsigned((color >> 8) & 0xFF),
                              unsigned((color >> 16) & 0xFF));
                lua_pushstring(L, text);
                lua_setfield(L, -2, name.c_str());
            }
            lua_setfield(L, -2, "colors");
        }
    });
    return 1;
}

int getCreationsForCell(lua_State* L)
{
    luaCheckArgCount(L, 3);
    const TileCellKey key = cellKeyAt(L, 1);
    pushRecordArray(L, tileReader(L)->getCreations(key), 3, [L](const terrain::TerrainCreationInstance& creation) {
        // Pushed with its length, so a zero byte inside the name does not cut it short.
        lua_pushlstring(L, creation.name.data(), creation.name.size());
        lua_setfield(L, -2, "name");
        pushVec3f(L, creation.pos);
        lua_setfield(L, -2, "pos");
        pushQuat4f(L, creation.rot);
        lua_setfield(L, -2, "rot");
    });
    return 1;
}

// The tile file path argument. Paths must name a file below a path variable's folder; anything
// else (absolute paths, "..") is refused before a file is opened.
std::string tilePathArg(lua_State* L)
{
    luaCheckArgCount(L, 1);
    std::string path = luaToString(L, 1);
    // The resolved path serves as a test; what goes back to the caller is the path as the script
    // wrote it.
    if (TerrainTileReader::resolveTilePath(path).empty())
        luaL_error(L, "Refused tile path '%s'", path.c_str());
    return path;
}

int getSize(lua_State* L)
{
    const std::string path = tilePathArg(L);
    std::uint32_t width = 0, height = 0;
    TerrainTileReader::readSize(path, width, height);
    VORLIX_ASSERT(width == height && width + height > 0);
    // The assertion expects equal sides, so one number describes the tile.
    lua_pushnumber(L, double(width));
    return 1;
}

int getTileUuid(lua_State* L)
{
    const std::string path = tilePathArg(L);
    Uuid tileId;
    TerrainTileReader::readUuid(path, tileId);
    VORLIX_ASSERT(!tileId.isNil());
    pushUuid(L, tileId);
    return 1;
}

// A string: creator ids need all 64 bits, more than a Lua number keeps.
int getCreatorId(lua_State* L)
{
    const std::string path = tilePathArg(L);
    std::uint64_t creatorId = 0;
    TerrainTileReader::readCreatorId(path, creatorId);
    VORLIX_ASSERT(creatorId > 0);
    // A double is exact up to 2^53, so 9007199254740993 passed as a number would arrive as
    // 9007199254740992.
    lua_pushstring(L, std::to_string(creatorId).c_str());
    return 1;
}

const luaL_Reg kTerrainTileFunctions[] = {{"getHeightAt", getHeightAt},
                                          {"getColorAt", getColorAt},
                                          {"getMaterialAt", getMaterialAt},
                                          {"getClutterIdxAt", getClutterIdxAt},
                                          {"getAssetsForCell", getAssetsForCell},
                                          {"getCreationsForCell", getCreationsForCell},
                                          {"getSize", getSize},
                                          {"getTileUuid", getTileUuid},
                                          {"getCreatorId", getCreatorId},
                                          {nullptr, nullptr}};

}  // namespace

// The registry keeps a bare pointer that Lua neither owns nor frees, so the reader must outlive
// its use by scripts. Setting null makes later reads raise the missing reader error.
void luaSetTerrainTileReader(lua_State* L, terrain::TerrainTileReader* reader)
{
    lua_pushlightuserdata(L, reader);
    lua_setfield(L, LUA_REGISTRYINDEX, kReaderKey);
}

bool registerTerrainTileTable(LuaVM& vm)
{
    // No reader is needed at this point, as the functions look it up when they are called.
    // getSize, getTileUuid and getCreatorId use static reads and work without one.
    LUA_STACK_GUARD(vm.state());
    luaRegisterFunctionTable(vm, "terrainTile", kTerrainTileFunctions);
    return true;
}

// Ends with a null entry, so a table added here goes before it.
const LuaRegistration g_terrainLuaRegistrations[] = {
    {"vd.terrainTile", registerTerrainTileTable}, {"vd.terrainWorld", registerTerrainWorldTable}, {nullptr, nullptr}};
