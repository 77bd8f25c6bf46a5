/*
 * Answers terrain queries by calling named functions of a Lua script and checking what comes back
 * before it reaches C++. The constructor builds the VM, hooks up the tile reader and runs the
 * script; after that a query pushes a function and its arguments, calls it, reads the results off
 * the stack and pops them. A missing function, a failed call or a result of the wrong type gives a
 * fixed default instead of an error to the caller. The queries share one Lua stack, the height
 * cache and the list buffers and take no lock themselves, so callers on several threads must hold
 * lock() around them.
 */
#include "VorlixCommon/Terrain/ScriptTerrainGenerator.h"

#include <lua.hpp>

#include <cmath>
#include <cstring>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Scripting/LuaArgs.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/Scripting/LuaVM.h"
#include "VorlixCommon/Terrain/TerrainTileReader.h"

namespace terrain {
namespace {

// A text of exactly this many bytes passes; a longer one is refused whole, not cut.
constexpr std::size_t kMaxTextBytes = 1024;

// A number the script gave, multiplied by 255, truncated and cut to its low 8 bits (values above
// 1 wrap, as they always have). False for anything but a finite number.
bool channelByte(lua_State* L, int index, std::uint32_t& out)
{
    // The type is tested directly because lua_isnumber would also accept a string such as "0.5".
    if (lua_type(L, index) != LUA_TNUMBER) return false;
    const double scaled = std::trunc(lua_tonumber(L, index) * 255.0);
    if (!std::isfinite(scaled)) return false;
    // The remainder is taken before the integer cast because a huge double would not fit an int64.
    // 1.0 gives 255, 1.5 gives 382 and then 126, and -0.5 gives -127 and then 129.
    out = std::uint32_t(std::int64_t(std::fmod(scaled, 256.0))) & 0xFFu;
    return true;
}

bool isInteger(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TNUMBER) return false;
    const double value = lua_tonumber(L, index);
    // Infinity equals its own truncation, so the finite test is needed as well. A float such as
    // 3.0 counts as an integer.
    return std::isfinite(value) && value == std::trunc(value);
}

bool readText(lua_State* L, int index, std::string& out)
{
    // lua_tolstring turns a number into a string in place, so numbers are refused before it is
    // called. On refusal the output keeps its old value.
    if (lua_type(L, index) != LUA_TSTRING) return false;
    std::size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    if (length > kMaxTextBytes) return false;
    out.assign(text, length);
    return true;
}

template <std::size_t N>
bool readFloats(lua_State* L, int index, const char* typeName, float (&out)[N])
{
    // The copy below takes N floats from the userdata block without asking its size, so the type
    // name has to match first.
    if (lua_type(L, index) != LUA_TUSERDATA || std::strcmp(luaTypeName(L, index), typeName) != 0) return false;
    std::memcpy(out, lua_touserdata(L, index), sizeof(out));
    for (float value : out) {
        if (!std::isfinite(value)) return false;
    }
    return true;
}

bool readVec3(lua_State* L, int index, Vec3f& out)
{
    float v[3];
    if (!readFloats(L, index, LuaUserdataName::Vec3, v)) return false;
    out = {v[0], v[1], v[2]};
    return true;
}

// A rotation of zero length (what an entry without "rot" used to carry) is no rotation; others
// are normalised, so that placements never divide by zero or stretch.
template <typename Quaternion>
bool readQuat(lua_State* L, int index, Quaternion& out)
{
    float q[4];
    if (!readFloats(L, index, LuaUserdataName::Quat, q)) return false;
    // Squares are summed in double, since a component such as 1e30 would overflow when squared as
    // a float. (0, 0, 0, 2) comes out as (0, 0, 0, 1).
    const double length = std::sqrt(double(q[0]) * q[0] + double(q[1]) * q[1] + double(q[2]) * q[2] + double(q[3]) * q[3]);
    if (!(length > 0.0) || !std::isfinite(length)) {
        out = {0.0f, 0.0f, 0.0f, 1.0f};
        return true;
    }
    out = {float(q[0] / length), float(q[1] / length), float(q[2] / length), float(q[3] / length)};
    return true;
}

bool readUuid(lua_State* L, int index, Uuid& out)
{
    if (lua_type(L, index) != LUA_TUSERDATA || std::strcmp(luaTypeName(L, index), LuaUserdataName::Uuid) != 0) return false;
    std::array<std::uint8_t, Uuid::kSize> bytes{};
    std::memcpy(bytes.data(), lua_touserdata(L, index), Uuid::kSize);
    out = Uuid(bytes);
    return true;
}

bool readFiniteFloat(lua_State* L, int index, float& out)
{
    if (lua_type(L, index) != LUA_TNUMBER) return false;
    const float value = float(lua_tonumber(L, index));
    // Tested after narrowing: 1e300 is a finite double but becomes infinity as a float, and is
    // refused here.
    if (!std::isfinite(value)) return false;
    out = value;
    return true;
}

// "colors": material name -> colour text.
bool readColors(lua_State* L, int index, std::map<std::string, std::uint32_t>& out)
{
    if (!lua_istable(L, index)) return false;
    bool ok = true;
    lua_pushnil(L);
    // The key on top of the stack moves a relative table index down by one, so -1 becomes -2; an
    // absolute index stays as it is.
    while (lua_next(L, index < 0 ? index - 1 : index) != 0) {
        std::string name, color;
        // A number key is left alone: reading it as text would change it under the traversal.
        if (lua_type(L, -2) == LUA_TSTRING && readText(L, -2, name) && readText(L, -1, color))
            out[name] = colorFromHexString(color);
        else
            ok = false;
        // Pops the value and keeps the key, which lua_next needs to find the next pair. A bad pair
        // does not end the loop, so the traversal runs out and leaves the stack as it was.
        lua_pop(L, 1);
    }
    return ok;
}

}  // namespace

// Drawn once; the terrain scripts' environment in every generator's VM.
const Uuid ScriptTerrainGenerator::kScriptEnvironment = uuidFromString("7e3a1c52-94d8-4b6f-a0e1-5c2d8b9f4a17");

// A script that cannot be run does not stop construction: the object stays usable and its queries
// fall back to their defaults. An empty file name counts as such a failure without trying to run
// anything. The reader is hooked up before the script runs, so code at the script's top level can
// already read tiles. Both callbacks capture this object.
ScriptTerrainGenerator::ScriptTerrainGenerator(const std::string& scriptFolder, const std::string& scriptFile,
                                               const std::string& creationText)
    : m_scriptFolder(scriptFolder), m_creationText(creationText)
{
    static const LuaRegistration* const lists[] = {g_terrainLuaRegistrations, nullptr};
    m_pLuaVM = std::make_shared<LuaVM>(lists);
    // The script reads tiles through vd.terrainTile, which names tiles by the ids the script's
    // own getTilePath resolves.
    m_tileReader = std::make_unique<TerrainTileReader>([this](int tileId) { return getTilePath(tileId); });
    luaSetTerrainTileReader(m_pLuaVM->state(), m_tileReader.get());
    m_pLuaVM->setOnFileReloaded([this](const ScriptFileRecord& record) { onScriptRefreshed(record.path); });
    lua_State* L = state();
    const int top = lua_gettop(L);
    const std::string path = scriptFolder + "/" + scriptFile;
    const bool bLoaded = !scriptFile.empty() && m_pLuaVM->doFile(path, kScriptEnvironment);
    // Drops whatever the script file left behind, so later calls start from the same stack height.
    lua_settop(L, top);
    m_bLoaded = bLoaded;
    if (!bLoaded) {
        LOG_ERROR_CH(LogFlag::Terrain, "Terrain script '", path, "' could not be run; the terrain is flat");
        VORLIX_ASSERT(bLoaded);
    }
}

ScriptTerrainGenerator::~ScriptTerrainGenerator()
{
    // The VM may be shared beyond this generator; it must not keep reading through a gone reader.
    luaSetTerrainTileReader(m_pLuaVM->state(), nullptr);
}

lua_State* ScriptTerrainGenerator::state() const
{
    return m_pLuaVM->state();
}

// On false the callers return at once without popping, so a failed lookup must leave nothing on
// the stack.
bool ScriptTerrainGenerator::pushFunction(const char* name)
{
    return m_pLuaVM->pushEnvFunction(name, kScriptEnvironment);
}

// Callers with results pop that many slots whether this returns true or false, so a failed call
// has to leave the stack just as high as a successful one.
bool ScriptTerrainGenerator::callFunction(int results)
{
    return m_pLuaVM->call(results);
}

// Reads the type of the value at the given index, so it must be called before the results are
// popped.
void ScriptTerrainGenerator::reportResult(const char* function, int index, const char* expected)
{
    // Once per function: a height query runs thousands of times a cell.
    if (!m_reported.insert(function).second) return;
    LOG_ERROR_CH(LogFlag::Terrain, "Terrain script: '", function, "' returned ", luaL_typename(state(), index),
                 " where ", expected, " was expected; its default is used");
}

void ScriptTerrainGenerator::setClutterTable(ClutterTable&& table)
{
    m_clutterTable = std::move(table);
    // A moved-from container is valid but its content is unspecified; clearing it hands the caller
    // a table that is certainly empty.
    table.clear();
}

void ScriptTerrainGenerator::initialize()
{
    lua_State* L = state();
    LUA_STACK_GUARD(L);
    // A script without this function is accepted silently; the same holds for "create" and "load".
    if (!pushFunction("init")) return;
    m_pLuaVM->pushString(m_scriptFolder);
    callFunction(0);
}

void ScriptTerrainGenerator::create(std::uint32_t seed, std::int32_t minX, std::int32_t maxX, std::int32_t minY,
                                    std::int32_t maxY)
{
    lua_State* L = state();
    LUA_STACK_GUARD(L);
    if (!pushFunction("create")) return;
    // The script receives minX, maxX, minY, maxY, then the seed and the creation text; changing
    // this order breaks existing scripts.
    for (std::int32_t bound : {minX, maxX, minY, maxY}) m_pLuaVM->pushInteger(bound);
    m_pLuaVM->pushInteger(seed);
    m_pLuaVM->pushString(m_creationText);
    callFunction(0);
}

void ScriptTerrainGenerator::create(std::uint32_t seed, const CellBounds& bounds)
{
    create(seed, bounds.minX, bounds.maxX, bounds.minY, bounds.maxY);
}

void ScriptTerrainGenerator::load()
{
    lua_State* L = state();
    LUA_STACK_GUARD(L);
    if (!pushFunction("load")) return;
    // A generator that reads back what another generated gets the same creation text.
    m_pLuaVM->pushString(m_creationText);
    callFunction(0);
}

// Must be paired with unlock(). The update comes after the mutex is taken, so a script cannot run
// again while another thread that holds the lock is in the middle of its queries.
void ScriptTerrainGenerator::lock()
{
    m_mutex.lock();
    // Developer mode: a changed script file runs again here, between two series of queries.
    m_pLuaVM->update(1.0f);
}

void ScriptTerrainGenerator::unlock()
{
    m_mutex.unlock();
}

// Keeps the most recently used heights: the list runs from newest to oldest, and the index maps
// each key to its list node. Even a hit reorders the list, so a call that looks like a plain read
// still needs the lock.
float ScriptTerrainGenerator::getHeightAt(std::int32_t x, std::int32_t y, std::int32_t level)
{
    const HeightKey key{level, y, x};
    const auto cached = m_heightCacheIndex.find(key);
    if (cached != m_heightCacheIndex.end()) {
        // Splicing relinks the node without copying it, so the iterators held in the index stay
        // valid.
        m_heightCache.splice(m_heightCache.begin(), m_heightCache, cached->second);
        return cached->second->second;
    }
    float height = 0.0f;
    {
        lua_State* L = state();
        LUA_STACK_GUARD(L);
        if (pushFunction("getHeightAt")) {
            for (int value : {x, y, level}) m_pLuaVM->pushInteger(value);
            // A refused value leaves the height at 0, which is then cached as the answer.
            if (callFunction(1) && !readFiniteFloat(L, -1, height)) reportResult("getHeightAt", -1, "a finite number");
            lua_pop(L, 1);
        }
    }
    // The default of a missing or failing function is kept like an answer.
    while (m_heightCache.size() >= kHeightCacheSize) {
        // The index entry goes first because its key is read from the node that the next line
        // destroys. Evicting before inserting keeps the list within its limit.
        m_heightCacheIndex.erase(m_heightCache.back().first);
        m_heightCache.pop_back();
    }
    m_heightCache.emplace_front(key, height);
    m_heightCacheIndex[key] = m_heightCache.begin();
    return height;
}

// Opaque white stands in for a missing, failing or malformed answer. Otherwise red fills the
// lowest byte and alpha is 255: the results 1, 0.5, 0 become 255, 127, 0 and pack to 0xFF007FFF.
PackedColor ScriptTerrainGenerator::getColorAt(int x, int y, int level)
{
    lua_State* L = state();
    LUA_STACK_GUARD(L);
    if (!pushFunction("getColorAt")) return 0xFFFFFFFFu;
    for (int value : {x, y, level}) m_pLuaVM->pushInteger(value);
    PackedColor color = 0xFFFFFFFFu;
    if (callFunction(3)) {
        std::uint32_t r = 0, g = 0, b = 0;
        if (channelByte(L, -3, r) && channelByte(L, -2, g) && channelByte(L, -1, b))
            color = 0xFF000000u | b << 16 | g << 8 | r;
        else
            reportResult("getColorAt", -1, "three finite numbers");
    }
    lua_pop(L, 3);
    return color;
}

// Either all eight numbers are usable or both outputs stay 0. The first four results fill the
// first word from its lowest byte up, the last four the second; a lone 1 in first place gives
// 0x000000FF and 0.
void ScriptTerrainGenerator::getMaterialAt(int x, int y, int level, std::uint32_t& first, std::uint32_t& second)
{
    first = 0;
    second = 0;
    lua_State* L = state();
    LUA_STACK_GUARD(L);
    if (!pushFunction("getMaterialAt")) return;
    for (int value : {x, y, level}) m_pLuaVM->pushInteger(value);
    if (callFunction(8)) {
        std::uint32_t m[8];
        bool ok = true;
        // The first result lies deepest, at -8, and the last at -1.
        for (int k = 0; k < 8 && ok; ++k) ok = channelByte(L, -8 + k, m[k]);
        if (ok) {
            first = m[3] << 24 | m[2] << 16 | m[1] << 8 | m[0];
            second = m[7] << 24 | m[6] << 16 | m[5] << 8 | m[4];
        } else {
            reportResult("getMaterialAt", -1, "eight finite numbers");
        }
    }
    lua_pop(L, 8);
}

std::int8_t ScriptTerrainGenerator::getClutterIdxAt(int x, int y)
{
    lua_State* L = state();
    LUA_STACK_GUARD(L);
    if (!pushFunction("getClutterIdxAt")) return -1;
    m_pLuaVM->pushInteger(x);
    m_pLuaVM->pushInteger(y);
    std::int8_t index = -1;
    if (callFunction(1)) {
        // The value wraps into a signed byte: 127 stays 127, 200 becomes -56, and 255 becomes -1,
        // the same as the default.
        if (isInteger(L, -1))
            index = std::int8_t(std::uint8_t(std::int64_t(std::fmod(lua_tonumber(L, -1), 256.0)) & 0xFF));
        else
            reportResult("getClutterIdxAt", -1, "an integer");
    }
    lua_pop(L, 1);
    return index;
}

std::string ScriptTerrainGenerator::getEffectMaterialAt(std::int32_t x, std::int32_t y)
{
    lua_State* L = state();
    LUA_STACK_GUARD(L);
    std::string material = "Grass";
    if (!pushFunction("getEffectMaterialAt")) return material;
    m_pLuaVM->pushInteger(x);
    m_pLuaVM->pushInteger(y);
    if (callFunction(1) && !readText(L, -1, material)) {
        material = "Grass";
        reportResult("getEffectMaterialAt", -1, "a text");
    }
    lua_pop(L, 1);
    return material;
}

// The tile reader calls this back, possibly while a script function is still running on the same
// VM, so the stack must be left exactly as it was found. An empty path is the answer when the
// script gives none.
std::string ScriptTerrainGenerator::getTilePath(std::int32_t tileId)
{
    lua_State* L = state();
    LUA_STACK_GUARD(L);
    std::string path;
    if (!pushFunction("getTilePath")) return path;
    m_pLuaVM->pushInteger(tileId);
    if (callFunction(1) && !readText(L, -1, path)) {
        path.clear();
        reportResult("getTilePath", -1, "a text");
    }
    lua_pop(L, 1);
    return path;
}

void ScriptTerrainGenerator::onScriptRefreshed(const std::string& path)
{
    logWrite("Refreshed script '" + path + "'.", 2, LogFlag::Terrain);
}

// Turns the table on top of the stack into records held in a buffer that is reused between calls.
// The returned reference therefore shows the new content after the next query of the same kind;
// copy what must outlive it. A nil answer means no entries and is not reported. Lua does not
// define the traversal order, so records need not follow their keys.
template <typename Record, typename ReadField>
const std::vector<Record>& ScriptTerrainGenerator::readCellList(const char* function, std::vector<Record>& out,
                                                                const std::vector<Record>& empty, ReadField readField)
{
    // The answer stands on top of the stack; it is popped here.
    lua_State* L = state();
    if (!lua_istable(L, -1)) {
        if (!lua_isnil(L, -1)) reportResult(function, -1, "a table");
        lua_pop(L, 1);
        // The buffer still holds the previous cell's records here, so the separate empty list is
        // returned instead.
        return empty;
    }
    out.clear();
    bool refused = false;
    // Every entry counts, whatever the table's length says: a list with a hole is not dropped.
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (out.size() >= kMaxCellEntries) {
            LOG_ERROR_CH(LogFlag::Terrain, "Terrain script: '", function, "' returned more than ", kMaxCellEntries,
                         " entries; the rest are dropped");
            // Leaving early means lua_next has not removed its key, so value and key both go; the
            // table itself is popped after the loop.
            lua_pop(L, 2);
            break;
        }
        Record record;
        bool ok = isInteger(L, -2) && lua_istable(L, -1);
        if (ok) {
            lua_pushnil(L);
            while (lua_next(L, -2) != 0) {
                // Only string keys are read as text, because converting a number key in place
                // would confuse lua_next. One bad field refuses the whole entry, while its
                // remaining fields are still walked so that the stack ends up level.
                if (lua_type(L, -2) == LUA_TSTRING) ok = readField(record, lua_tostring(L, -2)) && ok;
                lua_pop(L, 1);
            }
        }
        if (ok)
            out.push_back(std::move(record));
        else
            refused = true;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    // The suffix gives this message its own key, so it can appear once even if a wrong answer type
    // was already reported for the function.
    if (refused && m_reported.insert(std::string(function) + " entry").second) {
        LOG_ERROR_CH(LogFlag::Terrain, "Terrain script: '", function,
                     "' returned entries that are not tables under integer keys, or whose fields have the wrong "
                     "type; those entries are dropped");
    }
    return out;
}

// Valid until the next call, which refills the same buffer. Fields the script leaves out keep the
// record's initial values.
const std::vector<TerrainAssetInstance>& ScriptTerrainGenerator::getAssetsForCell(std::int32_t cx, std::int32_t cy,
                                                                                  std::int32_t level)
{
    lua_State* L = state();
    LUA_STACK_GUARD(L);
    if (!pushFunction("getAssetsForCell")) return m_emptyAssets;
    for (int value : {cx, cy, level}) m_pLuaVM->pushInteger(value);
    if (!callFunction(1)) {
        lua_pop(L, 1);
        return m_emptyAssets;
    }
    return readCellList("getAssetsForCell", m_assets, m_emptyAssets, [L](TerrainAssetInstance& asset, const char* key) {
        if (std::strcmp(key, "uuid") == 0) return readUuid(L, -1, asset.uuid);
        if (std::strcmp(key, "pos") == 0) return readVec3(L, -1, asset.pos);
        if (std::strcmp(key, "rot") == 0) return readQuat(L, -1, asset.rot);
        if (std::strcmp(key, "scale") == 0) return readFiniteFloat(L, -1, asset.scale);
        if (std::strcmp(key, "slopeNormal") == 0) return readVec3(L, -1, asset.slopeNormal);
        if (std::strcmp(key, "colors") == 0) return readColors(L, -1, asset.colors);
        // Unknown field names are accepted and ignored, so a script may carry extra data in its
        // entries.
        return true;
    });
}

// Shares the reading of assets but filters the result afterwards, because a missing field alone
// does not make readCellList refuse an entry.
const std::vector<TerrainResourceInstance>& ScriptTerrainGenerator::getResourcesForCell(std::int32_t cx, std::int32_t cy)
{
    lua_State* L = state();
    LUA_STACK_GUARD(L);
    if (!pushFunction("getResourcesForCell")) return m_emptyResources;
    m_pLuaVM->pushInteger(cx);
    m_pLuaVM->pushInteger(cy);
    if (!callFunction(1)) {
        lua_pop(L, 1);
        return m_emptyResources;
    }
    const auto& resources = readCellList("getResourcesForCell", m_resources, m_emptyResources,
                                         [L](TerrainResourceInstance& resource, const char* key) {
                                             if (std::strcmp(key, "uuid") == 0) return readUuid(L, -1, resource.uuid);
                                             if (std::strcmp(key, "pos") == 0) return readVec3(L, -1, resource.pos);
                                             if (std::strcmp(key, "rot") == 0) return readQuat(L, -1, resource.rot);
                                             return true;
                                         });
    // Comparing addresses tells whether the buffer was filled for this cell. If not, it holds an
    // older cell's resources and must be neither filtered nor returned.
    if (&resources != &m_resources) return resources;
    // A resource must name its kind: one without would become a harvestable of no kind.
    const auto nameless = std::erase_if(m_resources, [](const TerrainResourceInstance& r) { return r.uuid.isNil(); });
    if (nameless > 0 && m_reported.insert("getResourcesForCell uuid").second) {
        LOG_WARNING_CH(LogFlag::Terrain, "Terrain script: 'getResourcesForCell' returned entries without a uuid; "
                                         "those entries are dropped");
    }
    return m_resources;
}

// Same buffer reuse as the other cell lists. An entry without a name is kept, unlike a resource
// without a uuid.
const std::vector<TerrainCreationInstance>& ScriptTerrainGenerator::getCreationsForCell(std::int32_t cx, std::int32_t cy)
{
    lua_State* L = state();
    LUA_STACK_GUARD(L);
    if (!pushFunction("getCreationsForCell")) return m_emptyCreations;
    m_pLuaVM->pushInteger(cx);
    m_pLuaVM->pushInteger(cy);
    if (!callFunction(1)) {
        lua_pop(L, 1);
        return m_emptyCreations;
    }
    return readCellList("getCreationsForCell", m_creations, m_emptyCreations,
                        [L](TerrainCreationInstance& creation, const char* key) {
                            if (std::strcmp(key, "name") == 0) return readText(L, -1, creation.name);
                            if (std::strcmp(key, "pos") == 0) return readVec3(L, -1, creation.pos);
                            if (std::strcmp(key, "rot") == 0) return readQuat(L, -1, creation.rot);
                            return true;
                        });
}

}  // namespace terrain
