#pragma once
// Placed terrain assets drawn through one instanced renderable per asset kind. Adding an instance
// appends a transform to its kind's renderable and one colour block to each of its sub-meshes;
// removing one moves the last instance into its place, so the arrays stay dense and a kind costs
// one instanced draw per sub-mesh however many instances it has. A kind's renderable is
// registered with the scene processor only while it has instances and the table is visible.
//
// Main thread only, outside the frame's drawing: the processor reads these renderables.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/Terrain/TerrainGenerator.h"

struct RenderableMetaData;

namespace rend {
class PipelineState;
class Renderable;
class RenderableProcessor;
}  // namespace rend

namespace terrain {

// One kind as the renderer draws it.
struct TerrainAsset {
    std::uint32_t m_uFlags = 0;
    std::shared_ptr<rend::Renderable> renderable;
    std::uint32_t passMask = 0;
    std::shared_ptr<RenderableMetaData> metadata;
    std::vector<std::uint32_t> instanceIds;
    // Slot name -> packed colour: what a slot shows when the placement names no colour of its own.
    std::map<std::string, std::uint32_t> defaultColors;
    // The sub-meshes' tiling constants, deleted with the kind.
    std::vector<rend::PipelineState*> buffers;
};

// One placed instance.
struct AssetRenderInstance {
    Uuid uuid;
    std::uint32_t index = 0;
    std::map<std::string, std::uint32_t> colors;
};

class AssetRendering {
public:
    // Null: the current frame renderer's scene processor.
    explicit AssetRendering(bool visible, rend::RenderableProcessor* processor = nullptr);
    // Every instance must have been removed (asserted).
    virtual ~AssetRendering();
    AssetRendering(const AssetRendering&) = delete;
    AssetRendering& operator=(const AssetRendering&) = delete;

    // False (nothing changes) for a uuid the table does not hold.
    bool addInstance(std::uint32_t id, const Uuid& uuid, const Vec3f& position, const Quat4f& rotation, float scale,
                     const Vec3f& groundNormal, const std::map<std::string, std::uint32_t>& colors);
    // False for an id that is not placed.
    bool removeInstance(std::uint32_t id);
    void setVisible(bool visible);

    // Loads and prepares a kind's renderable for instanced drawing: definition (an object, or the
    // path of a definition file) parsed against the material document; every sub-mesh gets its
    // colour element and, with "textureTiling" custom data, its tiling constants.
    static void loadAssetRenderable(TerrainAsset& asset, const Json::Value& definition, const Json::Value& materials,
                                    const std::string& contentVariable = {});
    // A kind's renderable from its entry's "renderable", made drawable in its material's passes
    // and culled by the frustum, and the entry's "defaultColors" (a bad colour is logged with the
    // source and left out).
    static void loadKind(TerrainAsset& asset, const Json::Value& entry, const Json::Value& materials, const std::string& source,
                         const std::string& contentVariable = {});
    // Registers a kind under the uuid, replacing an earlier one.
    void addAsset(const Uuid& uuid, std::unique_ptr<TerrainAsset> asset);

    const TerrainAsset* findAsset(const Uuid& uuid) const;
    std::size_t assetCount() const { return m_assets.size(); }
    std::size_t instanceCount() const { return m_instanceMap.size(); }
    const AssetRenderInstance* findInstance(std::uint32_t id) const;
    bool isVisible() const { return m_bVisible; }

protected:
    virtual std::unique_ptr<AssetRenderInstance> createInstanceData(const std::map<std::string, std::uint32_t>& colors,
                                                                    const Uuid& uuid, TerrainAsset& asset);
    virtual void showAsset(TerrainAsset& asset);
    virtual void hideAsset(TerrainAsset& asset);

private:
    rend::RenderableProcessor* processor() const;

    bool m_bVisible;
    std::map<Uuid, std::unique_ptr<TerrainAsset>> m_assets;
    std::map<std::uint32_t, std::unique_ptr<AssetRenderInstance>> m_instanceMap;
    rend::RenderableProcessor* m_pProcessor = nullptr;
    bool m_bFrameProcessor = false;
};

// The client terrain's table of static assets (rocks, trees), filled from the asset database.
class StaticAssetRendering : public AssetRendering {
public:
    static constexpr const char* kDatabasePath = "$GAME_DATA/Terrain/Database/assetsets.json";
    static constexpr const char* kMaterialPath = "$GAME_DATA/Terrain/Materials/terrainmaterials.json";

    using AssetRendering::AssetRendering;

    void loadAssetDatabase(const std::string& databasePath, const std::string& materialPath);
    void loadAssetSet(const std::string& setPath, const std::string& materialPath);
    // One asset set document. A bad entry (no uuid or a malformed one) is logged with the
    // document's name and skipped; the others load.
    void parseAssetList(const Json::Value& assetSet, const Json::Value& materials, const std::string& source,
                        const std::string& contentVariable = {});
};

// "#rrggbb" or "#rrggbbaa" as a packed colour (red in the low byte); false for anything else.
bool parseAssetColour(const std::string& text, std::uint32_t& out);

}  // namespace terrain
