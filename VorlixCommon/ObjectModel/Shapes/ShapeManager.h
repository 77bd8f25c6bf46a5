#pragma once
// The shape database: the definition of every block and part a session can hold, keyed by uuid.
// Built once from the game data's JSON files, extended by block mods through the same parsers,
// and only read afterwards. It takes no locks.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include "VorlixCommon/Framework/SourceLocation.h"
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <json/value.h>

#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/ObjectModel/Shapes/CellBox.h"
#include "VorlixCommon/ObjectModel/Shapes/RotationSet.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeEntry.h"
#include "VorlixCommon/renderer/RenderableDefinition.h"
#include "VorlixCommon/Resources/SkeletonResource.h"

class Shape;
class ControllerBase;
class TextureResource;
namespace rend {
class Renderable;
}

class ShapeManager {
public:
    // Reads the part materials and the rotation sets below the game data folder. An empty folder
    // means the folder that "$GAME_DATA" names.
    explicit ShapeManager(std::string gameDataFolder = {});
    ~ShapeManager();
    ShapeManager(const ShapeManager&) = delete;
    ShapeManager& operator=(const ShapeManager&) = delete;

    // --- Loading ---------------------------------------------------------------------------
    // The game's block list, then every part set file named by "shapesets.json".
    void loadShapeSets();
    bool loadShapeSetFile(const std::string& path,
                          bool (ShapeManager::*parseList)(const Json::Value&, std::int32_t));
    bool loadBlockSetFile(const std::string& path);
    bool loadPartSetFile(const std::string& path);
    bool loadRotationSets(const std::string& path);
    // source: ShapeSource_GameData or ShapeSource_BlockMod. False when the list stopped at a bad
    // element; the elements before it stay loaded.
    bool parseBlockList(const Json::Value& root, std::int32_t source);
    bool parsePartList(const Json::Value& root, std::int32_t source);
    bool parseRotationSets(const Json::Value& root);
    // Empty name: the fallback, silently. Unknown name: -1 silently when the fallback is -1,
    // otherwise the fallback with a logged error.
    std::int32_t getRotationSetIndex(const std::string& name, std::int32_t fallback) const;
    bool addShapeEntry(const ShapeEntry& entry);

    bool areShapeSetsLoaded() const { return m_shapeSetsLoaded; }
    void setShapeSetsLoaded(bool loaded) { m_shapeSetsLoaded = loaded; }

    // --- Collision shapes and cell boxes (colour 0: the entry's colour) -----------------------
    std::shared_ptr<Shape> createPartShape(const Uuid& uuid, std::uint32_t color = 0) const;
    std::shared_ptr<Shape> createBlockShape(const Uuid& uuid, std::uint32_t color, const Vec3i& size) const;
    // All six faces always; a block reports (1, 1, 1).
    CellBox getCellBox(const Uuid& uuid) const;
    Vec3i getShapeSize(const Uuid& uuid) const;
    float getMass(const Uuid& uuid) const;
    // Row-vector form: m[0..2] are the identity rotation rows, m[3] = (half extents, 0), the
    // offset from the grid corner to the collision centre.
    glm::mat4 getCenterTransform(const Uuid& uuid) const;

    // --- Controllers -----------------------------------------------------------------------
    // A new, unhosted controller with the next controller id; empty when the part gets none.
    std::shared_ptr<ControllerBase> createController(const Uuid& uuid) const;
    // Audio event names and the definition from the part's type data.
    void setupController(const Uuid& uuid, const std::shared_ptr<ControllerBase>& controller) const;

    // --- Block texture arrays and instanced shape renderables -------------------------------
    struct LoadStepResult {
        // 1 call again, 2 done.
        std::int32_t status = 2;
        float progress = 1.0f;
    };
    // Builds the arrays of one tiling class per call (1, 2, 4, 8, 16: the first with paths) and
    // empties its path lists; done once no class has paths left. Main thread (GL).
    LoadStepResult loadTextureArrays();
    // The array of the tiling class (1 -> 128 pixels ... 16 -> 2048); any other tiling asserts and
    // gives the tiling-4 array. Null until the class is built.
    TextureResource* getBlockDifTexture(std::uint8_t tiling) const;
    TextureResource* getBlockAsgTexture(std::uint8_t tiling) const;
    TextureResource* getBlockNorTexture(std::uint8_t tiling) const;
    // A new one-level instanced renderable that draws the shape (a part with its first level's
    // mesh, a block as a cube sampling the block texture arrays); empty for an unknown uuid.
    // bounds grows by the geometry; a part ORs its sub-meshes' pass masks into passMask, a block
    // sets it.
    std::shared_ptr<rend::Renderable> createInstancedRenderable(const Uuid& uuid, MinMaxBox& bounds,
                                                                std::uint32_t& passMask) const;

    // --- Queries (a uuid not held answers a neutral value without a message) ---------------
    glm::quat getPreviewRotation(const Uuid& uuid) const;
    void getRotation(const Uuid& uuid, std::uint32_t number, const Vec3i& direction, Vec3i& up, Vec3i& east) const;
    void getRotationFromSet(std::int32_t setIndex, std::uint32_t number, const Vec3i& direction, Vec3i& up,
                            Vec3i& east) const;
    JointType getTypeFromFlags(const Uuid& uuid) const;
    std::string getWeightClassText(const Uuid& uuid) const;
    std::string getPhysicsMaterial(const Uuid& uuid) const;
    std::string getPhysicsMaterial(const Shape& shape) const;
    bool isBlock(const Uuid& uuid) const;
    std::int32_t getMaxStackSize(const Uuid& uuid) const;
    // Tools stack one to a slot; the tool database answers through this.
    void setToolLookup(std::function<bool(const Uuid&)> isTool) { m_isToolUuid = std::move(isTool); }

    // --- Read access ---------------------------------------------------------------------
    const ShapeEntry* findShapeEntry(const Uuid& uuid) const;
    // The path variable of the block mod an entry came with ("$MOD_<id>"), whose folder its
    // renderable may read besides the game data; empty for the game's own shapes.
    static std::string contentVariableOf(const ShapeEntry& entry);
    // Whether a hit at the level destroys the shape: its qualityLevel is not 0 and at most the
    // level. False for a uuid the database does not hold.
    bool isDestructibleAtLevel(const Uuid& uuid, std::int32_t level) const;
    // The skeleton of the part's first level-of-detail mesh ("$GAME_DATA/Mesh/cube.mesh" when
    // the entry names none); null for an unknown uuid, a part without a level of detail and a
    // mesh without bones. Loaded once per mesh and kept with the database. Main thread.
    const SkeletonResource* getPartSkeleton(const Uuid& uuid) const;
    const std::vector<Uuid>& getShapeUuids() const { return m_shapeUuids; }
    const std::vector<Uuid>& getHarvestableUuids() const { return m_harvestableUuids; }
    std::uint32_t getBlockCount() const { return m_blockCount; }
    std::uint32_t getTypedShapeCount() const { return m_typedShapeCount; }
    // 0 when the uuid is not a loaded block.
    std::int32_t getBlockIndex(const Uuid& uuid) const;
    const std::vector<BlockInfo>& getBlockInfos() const { return m_blockInfos; }
    // Texture paths of one tiling class (1, 2, 4, 8 or 16); kind 0 "dif", 1 "asg", 2 "nor".
    const std::vector<std::string>& getBlockTexturePaths(std::uint8_t tiling, int kind) const;
    const std::unordered_map<std::int32_t, RotationSet>& getRotationSets() const { return m_rotationSets; }
    const std::map<std::string, std::int32_t>& getRotationNameMap() const { return m_rotationNameMap; }
    const Json::Value& getPartMaterials() const { return m_partMaterials; }
    const std::string& getLastError() const { return m_lastError; }
    const std::string& getGameDataFolder() const { return m_gameDataFolder; }

    // The database's own location for log lines.
    static constexpr const char* kLogSource = "ShapeManager";

private:
    // Stores the text as the last error and logs it with the caller's line.
    void recordError(const std::string& text, SourceLocation where = SourceLocation::current());
    // A data path as the file reader sees it: "$GAME_DATA" and other path variables expanded,
    // plain relative paths taken below the game data folder. Empty when the path would leave
    // its content's folder.
    std::string resolveDataPath(const std::string& path) const;
    bool parseBlockElement(const Json::Value& element, std::int32_t source, std::int32_t rotationSet);
    bool parsePartElement(const Json::Value& element, std::int32_t source, std::int32_t defaultRotationSet);
    // Class slot of a tiling (16, 8, 4, 2, 1 -> 0..4); any other tiling uses the 4 class.
    static int tilingClass(std::uint8_t tiling);
    struct BlockTextureTier;
    static const BlockTextureTier& blockTextureTier(std::uint8_t tiling, bool assertOnOther);
    void addPartSubMeshes(const ShapeEntry& entry, rend::Renderable& renderable, MinMaxBox& bounds,
                          std::uint32_t& passMask) const;
    void addBlockSubMeshes(const Uuid& uuid, rend::Renderable& renderable, MinMaxBox& bounds,
                           std::uint32_t& passMask) const;

    std::string m_gameDataFolder;
    std::string m_lastError;
    bool m_shapeSetsLoaded = false;
    std::unordered_map<Uuid, ShapeEntry> m_shapeMap;
    // Mesh path to its skeleton (null: the mesh has none).
    mutable std::map<std::string, std::unique_ptr<SkeletonResource>> m_partSkeletons;
    // Blocks, then interactable parts, then other parts; each section in load order.
    std::vector<Uuid> m_shapeUuids;
    std::vector<Uuid> m_harvestableUuids;
    std::unordered_map<Uuid, std::int32_t> m_blockIndexMap;
    std::vector<BlockInfo> m_blockInfos;
    std::uint32_t m_typedShapeCount = 0;
    std::uint32_t m_blockCount = 0;
    std::unordered_map<std::int32_t, RotationSet> m_rotationSets;
    std::map<std::string, std::int32_t> m_rotationNameMap;
    // Per tiling class (16, 8, 4, 2, 1) the "dif", "asg" and "nor" lists; the three lists of a
    // class always have the same length.
    std::array<std::array<std::vector<std::string>, 3>, 5> m_blockTexturePaths;
    Json::Value m_partMaterials;
    // The block texture arrays of the five tiling classes; made by loadTextureArrays.
    TextureResource* m_blockDifTexture_128 = nullptr;
    TextureResource* m_blockAsgTexture_128 = nullptr;
    TextureResource* m_blockNorTexture_128 = nullptr;
    TextureResource* m_blockDifTexture_256 = nullptr;
    TextureResource* m_blockAsgTexture_256 = nullptr;
    TextureResource* m_blockNorTexture_256 = nullptr;
    TextureResource* m_blockDifTexture_512 = nullptr;
    TextureResource* m_blockAsgTexture_512 = nullptr;
    TextureResource* m_blockNorTexture_512 = nullptr;
    TextureResource* m_blockDifTexture_1024 = nullptr;
    TextureResource* m_blockAsgTexture_1024 = nullptr;
    TextureResource* m_blockNorTexture_1024 = nullptr;
    TextureResource* m_blockDifTexture_2048 = nullptr;
    TextureResource* m_blockAsgTexture_2048 = nullptr;
    TextureResource* m_blockNorTexture_2048 = nullptr;
    std::function<bool(const Uuid&)> m_isToolUuid;
};

extern ShapeManager* g_vorlixShapeManager;

// "rrggbb" or "...#rrggbb..." to 0xFFBBGGRR; text shorter than six characters gives 0xFFFFFFFF.
std::uint32_t colorFromHexString(const std::string& text);
// The same matrix with rows 0 to 2 replaced by the identity; only the translation row is kept.
glm::mat4 translationOnlyMatrix(const glm::mat4& matrix);
// Inverse of the material group of a block: kind 1/4/3 and tiling 1..16. Groups outside 0..16
// leave both outputs untouched.
void blockMaterialFromGroup(std::int32_t group, std::uint8_t& materialKind, std::uint8_t& tiling);
std::int32_t blockMaterialGroup(std::uint8_t materialKind, std::uint8_t tiling);

// Collision definitions of a part element: 0 key absent, 1 valid (stored in the entry),
// -1 invalid; the hull answers -2 for a missing or empty point list.
int parseBoxDefinition(const Json::Value& element, ShapeEntry& entry);
int parseCylinderDefinition(const Json::Value& element, ShapeEntry& entry);
int parseHullDefinition(const Json::Value& element, ShapeEntry& entry);
std::uint8_t parseStickyFaces(const Json::Value& element);
// "X" 0, "Y" 1, "Z" 2, anything else -1 (case-sensitive).
std::int32_t axisIndexFromString(const std::string& text);
// Members "x", "y", "z" as numbers, 0 when missing or not a number.
glm::vec3 vec3FromJson(const Json::Value& value);
