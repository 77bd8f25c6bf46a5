#pragma once
// The ground height field of the client terrain. Around the streaming centre it keeps a window
// of 7 x 7 region roots of the level-of-detail tree; every node the trees draw becomes a patch
// that borrows one of 256 tiles (the patch geometry) and has its own renderable and "CB_TERRAIN"
// constants. Ground appearance comes from three texture arrays of ground layers and from two
// material textures whose slice per tile holds the generator's material samples.
//
// update (and the world builder's refresh) run under the generator's lock in the background load
// and touch only the trees, the tiles' CPU data, the maps and the three hand-over lists;
// applyChanges, init and destruction run on the main thread and alone touch the renderer. The
// client terrain never lets the two overlap.
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/Resources/ShaderResource.h"
#include "VorlixCommon/Terrain/Client/Terrain3Tile.h"
#include "VorlixCommon/Terrain/Client/Terrain3TreeNode.h"

class TextureResource;

namespace rend {
class PipelineState;
class Renderable;
class RenderableProcessor;
}  // namespace rend

namespace terrain {

class ITerrainGenerator;

// Region keys order by y, then x.
struct RegionKey {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator<(const RegionKey& a, const RegionKey& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }
};

class Terrain3Surface {
public:
    static constexpr std::int32_t kRegionSize = 736;
    static constexpr std::int32_t kWindowRadius = 3;
    static constexpr std::int32_t kTileCount = 256;
    // The G-buffer pass that holds the terrain surface.
    static constexpr std::uint32_t kPassMask = 0x400;
    // Side of the ground texture layers as the data folder ships them.
    static constexpr std::uint32_t kGroundTextureSize = 128;
    static constexpr std::int32_t kGroundLayerCount = 9;

    struct P {
        std::shared_ptr<Terrain3Tile> m_tile;
        NodeRecord record;
        std::shared_ptr<rend::Renderable> renderable;
        rend::PipelineState* constants = nullptr;
    };

    // The patches go to this processor (the scene's); null means the current frame renderer's
    // scene processor, looked up at init.
    explicit Terrain3Surface(rend::RenderableProcessor* processor = nullptr);
    ~Terrain3Surface();
    Terrain3Surface(const Terrain3Surface&) = delete;
    Terrain3Surface& operator=(const Terrain3Surface&) = delete;

    void init();
    void update(const std::shared_ptr<ITerrainGenerator>& generator, float x, float y);
    void refresh(const NodeRecordList& records, const std::shared_ptr<ITerrainGenerator>& generator);
    void prepare();
    void applyChanges();

    // The 16 floats of a patch's "CB_TERRAIN".
    static std::array<float, 16> patchConstants(const NodeRecord& record);
    // The layer files of one of the three arrays: "_dif", "_asg" or "_nor".
    static std::vector<std::string> groundLayerPaths(const char* suffix);

    const std::map<NodeRecord, std::shared_ptr<P>>& tileMap() const { return m_tileMap; }
    const std::map<RegionKey, std::shared_ptr<Terrain3TreeNode>>& regionRootMap() const { return m_regionRootMap; }
    const std::vector<std::shared_ptr<P>>& added() const { return m_added; }
    const std::vector<std::shared_ptr<P>>& removed() const { return m_removed; }
    const std::vector<std::shared_ptr<P>>& changed() const { return m_changed; }
    const std::deque<std::int32_t>& freeSlots() const { return m_freeSlots; }
    const ShaderDesc& shaderDesc() const { return m_shaderDesc; }
    rend::RenderableProcessor* processor() const { return m_pProcessor; }

private:
    void updatePatches(const NodeRecordList& remove, const NodeRecordList& add, const NodeRecordList& changed,
                       ITerrainGenerator& generator);
    void makeRenderable(P& patch);
    void writeConstants(const P& patch);
    void releasePatch(P& patch);
    bool processorAlive() const;

    std::vector<std::shared_ptr<Terrain3Tile>> m_tiles;
    std::deque<std::int32_t> m_freeSlots;
    std::map<NodeRecord, std::shared_ptr<P>> m_tileMap;
    std::map<RegionKey, std::shared_ptr<Terrain3TreeNode>> m_regionRootMap;
    std::vector<std::shared_ptr<P>> m_added;
    std::vector<std::shared_ptr<P>> m_removed;
    std::vector<std::shared_ptr<P>> m_changed;
    ShaderDesc m_shaderDesc;
    TextureResource* m_pDiffuseArray = nullptr;
    TextureResource* m_pAsgArray = nullptr;
    TextureResource* m_pNormalArray = nullptr;
    TextureResource* m_pMaterialA = nullptr;
    TextureResource* m_pMaterialB = nullptr;
    rend::RenderableProcessor* m_pProcessor = nullptr;
    // The processor was looked up from the frame renderer (not given).
    bool m_bFrameProcessor = false;
};

}  // namespace terrain
