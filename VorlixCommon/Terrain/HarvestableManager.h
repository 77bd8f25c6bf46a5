#pragma once
// The play session's harvestable kinds, and the drawing and collision of every harvestable in every
// world. The kinds come from our definition file ("harvestableList" of entries with "uuid",
// "name", "renderable", "defaultColors", "debugName", "col" and "script"); each world gets its own
// drawing and collision tables built from them when the world is added, and only the drawing
// table of the world the client world shows is drawn. The object manager reports harvestables as
// they appear and disappear; all of it runs on the main thread.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "VorlixCommon/Framework/Uuid.h"

#include <json/value.h>

namespace rend {
class RenderableProcessor;
}
class Harvestable;
class HarvestableAssetRendering;
class HarvestableAssetPhysics;
struct HarvestableAssetInstance;

struct HarvestableAssetScript {
    std::string file;
    std::string className;
};

class HarvestableManager {
public:
    static constexpr const char* kDefinitionsPath = "$GAME_DATA/Terrain/Database/harvestables.json";
    static constexpr std::int32_t kNoWorld = 0xFFFF;
    // A definition file names at most this many kinds; the rest are refused with one error line.
    static constexpr std::size_t kMaxDefinitions = 1024;

    // The drawing tables register their kinds with the processor (null: the frame renderer's
    // scene processor, when there is one).
    explicit HarvestableManager(rend::RenderableProcessor* processor = nullptr);
    virtual ~HarvestableManager();
    HarvestableManager(const HarvestableManager&) = delete;
    HarvestableManager& operator=(const HarvestableManager&) = delete;

    // Reads a definition file, and the terrain materials the kinds are drawn with; worlds added
    // afterwards use its kinds.
    void loadDefinitions(const std::string& path = kDefinitionsPath);
    // The definitions of one file's text. A text that does not parse is one error line; each entry
    // that is not an object with a valid uuid is logged and skipped. Returns the entries kept.
    std::size_t addDefinitions(const std::string& text, const std::string& source);
    std::size_t getDefinitionCount() const { return m_definitions.size(); }

    void addWorld(std::uint16_t worldId);
    void removeWorld(std::uint16_t worldId);
    bool hasWorld(std::uint16_t worldId) const { return m_mapAssetRendering.count(worldId) != 0; }
    void setVisibleWorld(std::uint16_t worldId);
    std::int32_t getVisibleWorldId() const { return m_iVisibleWorldId; }

    // Builds the harvestable's collision and puts it into its world's physics (when that world has
    // physics). A kind without collision, or unknown, leaves it a valid object without any.
    void addHarvestable(const std::shared_ptr<Harvestable>& harvestable);
    // Always takes the objects out of the world's physics before they are deleted.
    void removeHarvestable(const std::shared_ptr<Harvestable>& harvestable);
    bool hasCollision(std::int32_t harvestableId) const { return m_physicsEntries.count(harvestableId) != 0; }
    const HarvestableAssetInstance* getCollision(std::int32_t harvestableId) const;

    // Empty (after the assertion) for a world that was not added.
    std::shared_ptr<HarvestableAssetPhysics> getAssetPhysics(std::uint16_t worldId) const;
    std::shared_ptr<HarvestableAssetRendering> getAssetRendering(std::uint16_t worldId) const;

    void registerScript(const Json::Value& definition, const std::string& source);
    const HarvestableAssetScript* getScript(const Uuid& uuid) const;

private:
    void addRendering(const Harvestable& harvestable);
    void removeRendering(std::int32_t harvestableId);
    void dropCollision(std::int32_t harvestableId);

    rend::RenderableProcessor* m_pProcessor = nullptr;
    std::map<std::int32_t, std::shared_ptr<HarvestableAssetRendering>> m_mapAssetRendering;
    std::map<std::int32_t, std::shared_ptr<HarvestableAssetPhysics>> m_mapAssetPhysics;
    // The world of each harvestable that has an instance in a drawing table.
    std::unordered_map<std::int32_t, std::uint16_t> m_renderedWorlds;
    std::int32_t m_iVisibleWorldId = kNoWorld;
    struct PhysicsEntry {
        std::uint16_t worldId = 0;
        std::unique_ptr<HarvestableAssetInstance> record;
    };
    // Takes the entry's objects out of its world's physics, when that world still has one.
    static void leaveWorld(const PhysicsEntry& entry);

    std::unordered_map<std::int32_t, PhysicsEntry> m_physicsEntries;
    // Each definition with the file it came from, for log lines.
    std::vector<std::pair<std::shared_ptr<const Json::Value>, std::string>> m_definitions;
    std::map<Uuid, std::shared_ptr<HarvestableAssetScript>> m_scripts;
    Json::Value m_materials;
};

extern HarvestableManager* g_vorlixHarvestableManager;
