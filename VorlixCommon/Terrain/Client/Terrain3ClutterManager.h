#pragma once
// Ground clutter (grass, pebbles) of the terrain: the clutter kinds of the game data, a fixed
// jittered sample pattern for one square cell split into four subsets of falling density, the
// instanced batches built per cell, their GPU instance buffers and their draw. The owner decides
// which cells exist at which subset and supplies the sampler that says what grows at a point.
//
// Every batch renderable names the manager as its custom render call, so the scene processor
// hands it back to render; clutter is drawn in pass 0x100 only and casts no shadows.
// buildCell runs on the owner's background load; registration, upload, release and drawing on
// the main thread; the owner keeps the two apart.
#include <array>
#include <cfloat>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/Resources/ShaderResource.h"
#include "VorlixCommon/Terrain/Client/Terrain3Assets.h"
#include "VorlixCommon/Terrain/TerrainGenerator.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"

class MeshResource;
class TextureResource;

namespace terrain {

enum ClutterFlag : std::uint32_t {
    ClutterFlag_GroundNormal = 0x1,
    ClutterFlag_Wind = 0x2,
    ClutterFlag_SlopeSkew = 0x4,
    ClutterFlag_SlopeRotate = 0x8,
    ClutterFlag_GroundVegetation = 0x10,
};

struct ClutterDefinition {
    Uuid uuid;
    std::uint8_t textureIndex = 0;
    std::string name;
    std::uint16_t meshIndex = 0;
    std::uint16_t materialIndex = 0;
    std::uint32_t flags = 0;
    float height = 0.0f;
    float scaleVariance = 0.0f;
};

struct ClutterBox {
    std::array<float, 3> min{FLT_MAX, FLT_MAX, FLT_MAX};
    std::array<float, 3> max{-FLT_MAX, -FLT_MAX, -FLT_MAX};
};

struct ClutterBatch {
    std::shared_ptr<rend::Renderable> renderable;
    ClutterBox meshBounds;
    float maximumHeight = 0.0f;
};

struct ClutterCell {
    std::map<std::uint32_t, ClutterBatch> batches;
    bool dirty = false;
};

struct IntPos {
    std::int32_t x = 0;
    std::int32_t y = 0;
};
struct FloatPos {
    float x = 0.0f;
    float y = 0.0f;
};

// The clutter index at cell origin + offset (negative: none; outputs then untouched).
using ClutterSampler = std::function<int(IntPos cell, FloatPos offset, float& height, unsigned& colour, Vec3f& normal)>;

class Terrain3ClutterManager : public rend::CustomRenderCall {
public:
    static constexpr const char* kDefinitionPath = "$GAME_DATA/Terrain/Database/clutter.json";
    static constexpr std::uint32_t kPassMask = 0x100;
    static constexpr std::uint32_t kInstanceBytes = 48;

    // Null processor: the current frame renderer's scene processor.
    Terrain3ClutterManager(std::int32_t extent, const float distances[4], rend::RenderableProcessor* processor = nullptr);
    ~Terrain3ClutterManager() override;
    Terrain3ClutterManager(const Terrain3ClutterManager&) = delete;
    Terrain3ClutterManager& operator=(const Terrain3ClutterManager&) = delete;

    // Loads the definitions into the table (uuid -> definition index), makes the texture array
    // and builds the sample pattern.
    void init(ClutterTable& table, ClutterSampler sampler, const std::string& definitionPath = kDefinitionPath);
    void rebuildSamplePattern();
    void buildCell(const CellKey& key, ClutterCell& cell);
    void registerCell(const CellKey& key);
    void releaseCell(ClutterCell& cell);
    void uploadDirtyCells();
    void rebuildCell(const CellKey& key, ClutterCell& cell);

    void render(rend::Renderable* renderable, const glm::mat4& view, const glm::mat4& projection, std::uint32_t passMask,
                const std::vector<std::string>& defines) override;

    static ClutterBox transformAabb(const ClutterBox& box, const glm::mat4& matrix);

    std::map<CellKey, ClutterCell>& cells() { return m_cells; }
    const std::vector<ClutterDefinition>& definitions() const { return m_definitions; }
    const std::array<std::vector<FloatPos>, 4>& subsets() const { return m_subsets; }
    std::int32_t densityLevel() const { return m_iDensityLevel; }
    void setDensityLevel(std::int32_t level) { m_iDensityLevel = level; }
    const std::vector<ShaderDesc>& materials() const { return m_materials; }
    TextureResource* textureArray() const { return m_pTextureArray; }

private:
    void loadDefinitions(ClutterTable& table, const std::string& path);
    rend::RenderableProcessor* processor() const;

    TextureResource* m_pTextureArray = nullptr;
    std::vector<ClutterDefinition> m_definitions;
    std::array<std::vector<FloatPos>, 4> m_subsets;
    std::array<float, 4> m_distances{};
    std::map<CellKey, ClutterCell> m_cells;
    std::vector<MeshResource*> m_meshes;
    std::vector<ShaderDesc> m_materials;
    std::int32_t m_iExtent;
    std::int32_t m_iDensityLevel = 0;
    ClutterSampler m_sampler;
    rend::RenderableProcessor* m_pProcessor = nullptr;
    bool m_bFrameProcessor = false;
};

}  // namespace terrain
