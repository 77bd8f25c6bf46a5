#pragma once
// A terrain generator that asks a Lua terrain script: every sample and per-cell query calls the
// script's global function of the same name. Each generator has a script VM of its own, so that
// several cells can be built at once, one generator per task.
//
// The script is outside input (world scripts may come with content): it runs sandboxed in a
// content environment, under the VM's instruction budget and memory cap, and every value it
// returns is checked before it is used. A function that is missing, raises an error or returns
// a value of the wrong kind answers the query's default, with one error line.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "VorlixCommon/Terrain/TerrainGenerator.h"

class LuaVM;
struct lua_State;

namespace terrain {

class TerrainTileReader;

class ScriptTerrainGenerator : public ITerrainGenerator {
public:
    static constexpr std::size_t kHeightCacheSize = 128;
    // A per-cell answer holds at most this many entries; the rest are dropped with an error line.
    static constexpr std::size_t kMaxCellEntries = 4096;
    // The content key the terrain scripts run under.
    static const Uuid kScriptEnvironment;

    // Runs scriptFolder + "/" + scriptFile in a new VM; creationText is handed to "create".
    ScriptTerrainGenerator(const std::string& scriptFolder, const std::string& scriptFile,
                           const std::string& creationText);
    ~ScriptTerrainGenerator() override;

    void setClutterTable(ClutterTable&& table) override;
    void initialize() override;
    // The script receives (minX, maxX, minY, maxY, seed, creation text); load receives the creation text.
    void create(std::uint32_t seed, std::int32_t minX, std::int32_t maxX, std::int32_t minY, std::int32_t maxY);
    void create(std::uint32_t seed, const CellBounds& bounds) override;
    void load() override;
    void lock() override;
    void unlock() override;

    float getHeightAt(std::int32_t x, std::int32_t y, std::int32_t level) override;
    PackedColor getColorAt(int x, int y, int level) override;
    void getMaterialAt(int x, int y, int level, std::uint32_t& first, std::uint32_t& second) override;
    std::int8_t getClutterIdxAt(int x, int y) override;
    std::string getEffectMaterialAt(std::int32_t x, std::int32_t y) override;
    const std::vector<TerrainAssetInstance>& getAssetsForCell(std::int32_t cx, std::int32_t cy, std::int32_t level) override;
    const std::vector<TerrainResourceInstance>& getResourcesForCell(std::int32_t cx, std::int32_t cy) override;
    const std::vector<TerrainCreationInstance>& getCreationsForCell(std::int32_t cx, std::int32_t cy) override;

    // The tile file of a tile id, as the script names it; "" without an answer.
    std::string getTilePath(std::int32_t tileId);
    void onScriptRefreshed(const std::string& path);

    bool isScriptLoaded() const { return m_bLoaded; }
    const ClutterTable& getClutterTable() const { return m_clutterTable; }
    std::size_t getHeightCacheCount() const { return m_heightCache.size(); }

protected:
    // The calls of the world builder's variant use the same protocol.
    //
    // Pushes the script's function; false (nothing pushed) when the script has none.
    bool pushFunction(const char* name);
    // Calls the pushed function with the arguments above it; false when it raised an error (the
    // VM reports it). results values are left either way.
    bool callFunction(int results);
    // Logs "<function> returned <what> where <expected> was expected" once per call site kind.
    void reportResult(const char* function, int index, const char* expected);
    lua_State* state() const;

    std::shared_ptr<LuaVM> m_pLuaVM;
    std::unique_ptr<TerrainTileReader> m_tileReader;

private:
    using HeightKey = std::tuple<std::int32_t, std::int32_t, std::int32_t>;  // level, y, x

    template <typename Record, typename ReadField>
    const std::vector<Record>& readCellList(const char* function, std::vector<Record>& out,
                                            const std::vector<Record>& empty, ReadField readField);

    std::mutex m_mutex;
    std::list<std::pair<HeightKey, float>> m_heightCache;
    std::map<HeightKey, std::list<std::pair<HeightKey, float>>::iterator> m_heightCacheIndex;
    const std::vector<TerrainAssetInstance> m_emptyAssets;
    const std::vector<TerrainResourceInstance> m_emptyResources;
    const std::vector<TerrainCreationInstance> m_emptyCreations;
    std::vector<TerrainAssetInstance> m_assets;
    std::vector<TerrainResourceInstance> m_resources;
    std::vector<TerrainCreationInstance> m_creations;
    std::string m_scriptFolder;
    std::string m_creationText;
    ClutterTable m_clutterTable;
    // The kinds of bad answer already reported, so that a script wrong everywhere logs once.
    std::set<std::string> m_reported;
    bool m_bLoaded = false;
};

}  // namespace terrain
