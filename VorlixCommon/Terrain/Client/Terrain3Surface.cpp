/*
 * Turns a streaming position into the set of ground patches on screen. The region trees report
 * which nodes to remove, add or change; updatePatches answers with tile loans, sampled geometry
 * and three hand-over lists, and applyChanges turns those lists into renderables, constant buffers
 * and material slices. init has to run first because it fills the tile pool, and prepare empties
 * the lists between one round and the next. A tile's slot number ties everything together: it is
 * the index in the pool, the entry in the free list and the slice in both material textures.
 */
#include "VorlixCommon/Terrain/Client/Terrain3Surface.h"

#include <cmath>
#include <exception>
#include <set>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/Resources/TextureResource.h"
#include "VorlixCommon/Terrain/TerrainGenerator.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/RenderStateManager.h"
#include "VorlixCommon/renderer/Renderable.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "VorlixCommon/renderer/TextureFormats.h"

namespace terrain {

namespace {

// Goes into both the patch transform and the patch constants, so the two carry the same height
// offset.
constexpr float kPatchLift = 0.02f;
const char* const kGroundFolder = "$GAME_DATA/Terrain/Textures/Ground/";
const char* const kGroundLayerNames[Terrain3Surface::kGroundLayerCount] = {"gnd_0", "gnd_1", "gnd_2", "gnd_3", "gnd_4",
                                                                           "gnd_5", "gnd_6", "gnd_7", "gnd_grass"};

}  // namespace

Terrain3Surface::Terrain3Surface(rend::RenderableProcessor* processor) : m_pProcessor(processor) {}

// m_removed may still hold patches that applyChanges has already released; releasePatch clears
// what it frees, so the second pass over them does nothing.
Terrain3Surface::~Terrain3Surface()
{
    for (auto& [record, patch] : m_tileMap)
        releasePatch(*patch);
    for (auto& patch : m_removed)
        releasePatch(*patch);
    m_tileMap.clear();
    if (g_vorlixResourceManager != nullptr) {
        g_vorlixResourceManager->destroySystemTexture(m_pMaterialA);
        g_vorlixResourceManager->destroySystemTexture(m_pMaterialB);
    }
}

// The three arrays are built from the same name order, so one layer index means the same ground in
// each of them. With "_dif" the first path ends in gnd_0_dif.tga and the last, index 8, in
// gnd_grass_dif.tga.
std::vector<std::string> Terrain3Surface::groundLayerPaths(const char* suffix)
{
    std::vector<std::string> paths;
    for (const char* name : kGroundLayerNames)
        paths.push_back(std::string(kGroundFolder) + name + suffix + ".tga");
    return paths;
}

void Terrain3Surface::init()
{
    if (m_pProcessor == nullptr && rend::g_vorlixRenderStateManager != nullptr) {
        m_pProcessor = &rend::g_vorlixRenderStateManager->processor(0);
        m_bFrameProcessor = true;
    }
    m_shaderDesc.vertexEntry = "mainVS";
    m_shaderDesc.pixelEntry = "mainPS";
    if (ResourceManager* resources = g_vorlixResourceManager) {
        m_shaderDesc.shaderResource = resources->getShader(MaterialManager::engineShaderPath("terrain_standard"));
        m_pDiffuseArray = resources->loadTextureArray(groundLayerPaths("_dif"), kGroundTextureSize, kGroundTextureSize, rend::BC3);
        m_pAsgArray = resources->loadTextureArray(groundLayerPaths("_asg"), kGroundTextureSize, kGroundTextureSize, rend::BC3);
        // BC5 stores two channels, against the four of the BC3 arrays above.
        m_pNormalArray = resources->loadTextureArray(groundLayerPaths("_nor"), kGroundTextureSize, kGroundTextureSize, rend::BC5);
        // One slice per tile: makeRenderable later writes a patch's samples to the slice numbered
        // like its tile.
        m_pMaterialA = resources->createSystemTexture(Terrain3Tile::kMaterialsPerSide, Terrain3Tile::kMaterialsPerSide,
                                                      kTileCount, SystemTextureKind::Default, "TerrainMaterialTextureA");
        m_pMaterialB = resources->createSystemTexture(Terrain3Tile::kMaterialsPerSide, Terrain3Tile::kMaterialsPerSide,
                                                      kTileCount, SystemTextureKind::Default, "TerrainMaterialTextureB");
    }
    m_tiles.reserve(kTileCount);
    for (std::int32_t i = 0; i < kTileCount; ++i) {
        auto tile = std::make_shared<Terrain3Tile>();
        tile->initSlot(i, "TerrainPatch_" + std::to_string(i));
        m_tiles.push_back(std::move(tile));
        // Slots are taken from the back, so the first patch gets slot 255, and a slot just given
        // back is the next one lent.
        m_freeSlots.push_back(i);
    }
}

void Terrain3Surface::update(const std::shared_ptr<ITerrainGenerator>& generator, float x, float y)
{
    NodeRecordList remove, add, changed;
    remove.reserve(kTileCount);
    add.reserve(kTileCount);
    changed.reserve(kTileCount);
    const float inverse = 1.0f / static_cast<float>(kRegionSize);
    // floor, not a plain cast, keeps regions even across zero: x = -10 gives region -1 and origin
    // -736, where truncation would give region 0. The window then has root origins from -2944 to
    // 1472 on that axis.
    const auto rx = static_cast<std::int32_t>(std::floor(x * inverse));
    const auto ry = static_cast<std::int32_t>(std::floor(y * inverse));
    const std::int32_t ox = rx * kRegionSize, oy = ry * kRegionSize;

    // Starts as every known root; each one the window visits is struck out, so what remains lies
    // outside the window.
    std::set<RegionKey> stale;
    for (const auto& [key, root] : m_regionRootMap)
        stale.insert(key);
    for (std::int32_t j = -kWindowRadius; j <= kWindowRadius; ++j) {
        for (std::int32_t i = -kWindowRadius; i <= kWindowRadius; ++i) {
            const RegionKey key{ox + kRegionSize * i, oy + kRegionSize * j};
            // Inserts an empty pointer for a region that is new to the window; the root is made at
            // once below, so no empty entry stays in the map.
            auto& root = m_regionRootMap[key];
            if (!root) {
                NodeRecord record;
                record.x = key.x;
                record.y = key.y;
                record.level = kTerrainRootLevel;
                root = std::make_shared<Terrain3TreeNode>(record);
            }
            root->update(remove, add, changed, x, y);
            stale.erase(key);
        }
    }
    for (const RegionKey& key : stale) {
        auto found = m_regionRootMap.find(key);
        VORLIX_ASSERT(found != m_regionRootMap.end());
        if (found == m_regionRootMap.end())
            continue;
        Terrain3TreeNode& root = *found->second;
        // A root that leaves the window gets no further update, so its own record and those of its
        // subtree must go on the remove list before the tree is erased; otherwise their patches
        // would keep their tiles.
        if (root.isDrawn()) {
            remove.push_back(root.record());
            root.setDrawn(false);
        }
        root.collapseChildren(remove);
        m_regionRootMap.erase(found);
    }
    if (generator)
        updatePatches(remove, add, changed, *generator);
}

// Resamples nodes whose ground has changed: the same records are removed and then added, so each
// gets a new patch with freshly generated geometry while the trees stay as they are.
void Terrain3Surface::refresh(const NodeRecordList& records, const std::shared_ptr<ITerrainGenerator>& generator)
{
    if (generator)
        updatePatches(records, records, {}, *generator);
}

// Removal comes first because it frees both slots and map keys. With all 256 tiles lent, a parent
// can replace its children only after their slots are back, and refresh relies on the old key
// being gone before the same record is added.
void Terrain3Surface::updatePatches(const NodeRecordList& remove, const NodeRecordList& add,
                                    const NodeRecordList& changed, ITerrainGenerator& generator)
{
    for (const NodeRecord& record : remove) {
        auto found = m_tileMap.find(record);
        if (found == m_tileMap.end())
            continue;
        if (found->second->m_tile)
            m_freeSlots.push_back(found->second->m_tile->slot());
        // The patch must outlive its map entry: its renderable and constants still exist and may
        // be released only on the main thread, in applyChanges.
        m_removed.push_back(found->second);
        m_tileMap.erase(found);
    }
    std::size_t failures = 0;
    std::string firstFailure;
    for (const NodeRecord& record : add) {
        auto p = std::make_shared<P>();
        if (!m_freeSlots.empty()) {
            p->m_tile = m_tiles[m_freeSlots.back()];
            m_freeSlots.pop_back();
        }
        VORLIX_ASSERT(p->m_tile);
        // Keeps a patch without a tile out of the map and the lists, as makeRenderable
        // dereferences the tile unconditionally.
        if (!p->m_tile)
            continue;
        const bool fresh = m_tileMap.find(record) == m_tileMap.end();
        VORLIX_ASSERT(fresh);
        if (!fresh) {
            // The slot goes back: the node keeps the patch it has.
            m_freeSlots.push_back(p->m_tile->slot());
            continue;
        }
        p->record = record;
        try {
            p->m_tile->generate(generator, record.x, record.y, record.level);
        } catch (const std::exception& e) {
            // The node stays a hole until it is removed and added again; its tile goes back.
            m_freeSlots.push_back(p->m_tile->slot());
            // Only the first message is kept, so forty failing nodes give one log line with the
            // count 40 rather than forty lines.
            if (failures++ == 0)
                firstFailure = e.what();
            continue;
        }
        m_tileMap[record] = p;
        m_added.push_back(p);
    }
    if (failures > 0)
        LOG_ERROR("Terrain patches not generated: ", failures, " (", firstFailure, ")");
    for (const NodeRecord& record : changed) {
        auto found = m_tileMap.find(record);
        if (found == m_tileMap.end())
            continue;
        // Only the patch's own copy of the record is updated, since that is what writeConstants
        // reads; a change of seams needs no new geometry.
        found->second->record.seams = record.seams;
        m_changed.push_back(found->second);
    }
}

// Call it only after applyChanges has consumed the lists. Clearing m_removed earlier would drop
// patches whose renderables were never taken from the processor, and leaving m_added filled would
// make the next applyChanges report each of them as already having a renderable.
void Terrain3Surface::prepare()
{
    m_added.clear();
    m_removed.clear();
    m_changed.clear();
}

std::array<float, 16> Terrain3Surface::patchConstants(const NodeRecord& record)
{
    const std::int32_t level = record.level;
    const auto split = static_cast<float>(kTerrainSplitDistance[level]);
    const auto step = static_cast<float>(kTerrainVertexStep[level]);
    // The morph range is four vertex steps wide and ends 32.526913 steps short of the split
    // distance. For a step of 2 it is 8 units wide, so c[6], its reciprocal, is 0.125 and turns a
    // distance past the start into a 0 to 1 factor without a division.
    const float morphStart = split - step * 36.526913f;
    const float morphEnd = split - step * 32.526913f;
    std::array<float, 16> c{};
    c[0] = static_cast<float>(record.x);
    c[1] = static_cast<float>(record.y);
    c[2] = kPatchLift;
    c[4] = morphStart;
    c[5] = morphEnd;
    c[6] = 1.0f / (morphEnd - morphStart);
    c[7] = static_cast<float>(level);
    // One float per seam flag in c[8] to c[11]; c[3] and c[12] to c[15] stay zero.
    for (int s = 0; s < 4; ++s)
        c[8 + s] = record.seams[s] ? 1.0f : 0.0f;
    return c;
}

void Terrain3Surface::writeConstants(const P& patch)
{
    if (patch.constants == nullptr || !patch.constants->m_buffer)
        return;
    const std::array<float, 16> values = patchConstants(patch.record);
    patch.constants->m_buffer->updateDefault(values.data(), sizeof(values));
}

bool Terrain3Surface::processorAlive() const
{
    if (m_pProcessor == nullptr)
        return false;
    // The frame renderer's processor is gone with the frame; its patches then have no list to leave.
    return !m_bFrameProcessor ||
           (rend::g_vorlixRenderStateManager != nullptr && &rend::g_vorlixRenderStateManager->processor(0) == m_pProcessor);
}

void Terrain3Surface::releasePatch(P& patch)
{
    // The processor is given the raw pointer, so the renderable has to leave its list before the
    // reset below can destroy it.
    if (patch.renderable && processorAlive())
        m_pProcessor->removeRenderable(patch.renderable.get(), kPassMask);
    patch.renderable.reset();
    if (patch.constants != nullptr && g_vorlixResourceManager != nullptr)
        g_vorlixResourceManager->deleteBuffer(patch.constants);
    patch.constants = nullptr;
}

// Needs a tile that has been generated and still holds its CPU arrays. The renderable is filled
// completely before it is handed to the processor at the end.
void Terrain3Surface::makeRenderable(P& patch)
{
    Terrain3Tile& tile = *patch.m_tile;
    patch.renderable = std::make_shared<rend::Renderable>(false, 1, 1);
    rend::Renderable& renderable = *patch.renderable;
    renderable.m_uFlags |= rend::RENDERABLE_FRUSTUM_CULLING;
    tile.upload();
    ResourceManager* resources = g_vorlixResourceManager;
    if (resources != nullptr) {
        // 64 bytes are exactly the 16 floats of patchConstants; the patch keeps this buffer until
        // releasePatch deletes it.
        patch.constants = resources->createBuffer(nullptr, 64, 0, resource::BufferBinding_Constant, "CB_TERRAIN",
                                                  rend::resource::BufferUsage_Default);
        // Each sample is one 32-bit value, so a row of 47 takes 188 bytes.
        const auto pitch = static_cast<std::uint32_t>(Terrain3Tile::kMaterialsPerSide * 4);
        const auto slice = static_cast<std::uint32_t>(tile.slot());
        if (m_pMaterialA != nullptr && m_pMaterialA->getCurrentTexture() != nullptr)
            m_pMaterialA->getCurrentTexture()->update(tile.materialA().data(), pitch, 0, slice);
        if (m_pMaterialB != nullptr && m_pMaterialB->getCurrentTexture() != nullptr)
            m_pMaterialB->getCurrentTexture()->update(tile.materialB().data(), pitch, 0, slice);
    }
    // Only now are the CPU arrays done with: upload read the vertices and indices, and the two
    // updates above read the materials. The bounds used below live in the tile itself and survive
    // this.
    tile.releaseGeometry();
    rend::SubMesh& subMesh = renderable.m_lods[0].subMeshes[0];
    subMesh.shaderDesc = m_shaderDesc;
    subMesh.textures = {m_pDiffuseArray, m_pAsgArray, m_pNormalArray, m_pMaterialA, m_pMaterialB};
    subMesh.constantBuffers = {patch.constants};
    subMesh.vertexStream = tile.vertexBuffer();
    subMesh.indexStream = tile.indexBuffer();
    for (int a = 0; a < 3; ++a) {
        subMesh.bounds[a] = tile.boundsMin()[a];
        subMesh.bounds[3 + a] = tile.boundsMax()[a];
    }
    Transform& transform = renderable.m_transforms[0];
    transform.setPosition(glm::vec3(static_cast<float>(patch.record.x), static_cast<float>(patch.record.y), kPatchLift));
    writeConstants(patch);
    if (processorAlive())
        m_pProcessor->addRenderable(&renderable, kPassMask);
}

// Removed patches go first because a new patch may have borrowed the same tile. makeRenderable
// overwrites that tile's buffers and material slice, which the old renderable would otherwise
// still be drawing from. Changed patches come last, when a patch added in the same round already
// has its constant buffer.
void Terrain3Surface::applyChanges()
{
    for (auto& patch : m_removed)
        releasePatch(*patch);
    for (auto& patch : m_added) {
        if (patch->renderable) {
            LOG_ERROR("Terrain patch already has a renderable!");
            continue;
        }
        makeRenderable(*patch);
    }
    for (auto& patch : m_changed)
        writeConstants(*patch);
}

}  // namespace terrain
