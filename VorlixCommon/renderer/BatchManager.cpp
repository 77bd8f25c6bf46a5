/*
 * Draws many shapes by collecting all instances of a shape in one MeshInstanceBatch, and keeps the
 * chunk meshes of shape grids up to date. Adding, removing, hiding or posing an instance edits its
 * record or flags and puts the batch into m_dirty. update() then writes the bone matrices, builds
 * the dirty batches and remeshes changed grid chunks. m_batchesByShape owns the batches, while
 * m_batchById and m_dirty only point into it and have to be emptied whenever batches are
 * destroyed.
 */
#include "VorlixCommon/renderer/BatchManager.h"

#include <cmath>
#include <cstring>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Resources/AnimationResource.h"
#include "VorlixCommon/Resources/Skeleton.h"
#include "VorlixCommon/Resources/SkeletonAnimation.h"
#include "VorlixCommon/World/ShapeGridData.h"
#include "VorlixCommon/renderer/BufferState.h"
#include "VorlixCommon/renderer/MeshInstanceBatch.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/Renderable.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "VorlixCommon/renderer/TransformManager.h"
#include "VorlixCommon/renderer/Transform.h"

namespace rend {

namespace {

// A name's position here is the animIndex that setPoseWeight takes.
constexpr const char* kAnimationNames[3] = {"anim0", "anim1", "anim2"};
constexpr const char* kVisualizationValid = "visualizationValid";

// Gives the fallback for a non-object, a missing key or a value that is not a number. The type is
// tested first because JsonCpp's isMember expects an object.
float floatMember(const Json::Value& object, const char* key, float fallback)
{
    if (!object.isObject() || !object.isMember(key) || !object[key].isNumeric())
        return fallback;
    return object[key].asFloat();
}

}  // namespace

// These members are defaulted here, where Skeleton is a complete type, because destroying a
// std::unique_ptr to it needs that.
BatchManager::SkinnedInstance::SkinnedInstance() = default;
BatchManager::SkinnedInstance::SkinnedInstance(SkinnedInstance&&) noexcept = default;
BatchManager::SkinnedInstance& BatchManager::SkinnedInstance::operator=(SkinnedInstance&&) noexcept = default;
BatchManager::SkinnedInstance::~SkinnedInstance() = default;

BatchManager::BatchManager()
{
    m_bones.fill(glm::mat4(1.0f));
    initGridBatches();
}

BatchManager::~BatchManager()
{
    clearBatches(true);
    m_shapeGrids.clear();
    destroyGridBatches();
    // Destroyed last, since sub-meshes of skinned batches were given this pointer.
    PipelineState::destroy(m_pBonesBuffer);
}

// Has room for kBoneCount matrices of 64 bytes each. Call it before the first shape with a
// skeleton is added, because createBatch copies the pointer as it stands then.
void BatchManager::createBonesBuffer()
{
    PipelineState::destroy(m_pBonesBuffer);
    m_pBonesBuffer = createBufferState("CB_BONES", bones(), kBoneCount * 64, 64, resource::BufferUsage_Dynamic,
                                       BIND_CONSTANT_BUFFER);
}

void BatchManager::setupGridBatches(RenderableProcessor* processor, PipelineState* transforms, ShaderResource* shader,
                                    const GridBlockTable& blockTypes)
{
    m_grid.processor = processor;
    m_grid.constantBuffer = transforms;
    m_grid.shader = shader;
    m_grid.blockTypes = blockTypes;
}

// The slot is meaningful only when the result is true. Without a transform manager no id has one.
bool BatchManager::customTransformSlot(std::uint32_t id, std::uint32_t& slot) const
{
    return m_pTransformManager != nullptr && m_pTransformManager->findSlot(id, slot);
}

MeshInstanceBatch* BatchManager::findBatch(const Uuid& shape) const
{
    auto found = m_batchesByShape.find(shape);
    return found == m_batchesByShape.end() ? nullptr : found->second.get();
}

MeshInstanceBatch* BatchManager::batchOf(std::uint32_t id) const
{
    auto found = m_batchById.find(id);
    return found == m_batchById.end() ? nullptr : found->second;
}

bool BatchManager::isSkinned(std::uint32_t id) const
{
    return m_skinned.find(id).found();
}

const BatchManager::SkinnedInstance* BatchManager::skinnedInstance(std::uint32_t id) const
{
    auto found = m_skinned.find(id);
    return found.found() ? &found.value() : nullptr;
}

const std::vector<ShapeGridRecord>* BatchManager::shapeGrids(std::uint32_t bodyId) const
{
    auto found = m_shapeGrids.find(bodyId);
    return found.found() ? &found.value() : nullptr;
}

// Asks the renderable source for the shape's data and builds a batch from it. A failure stores
// nothing, so the next addShape of that shape asks again.
MeshInstanceBatch* BatchManager::createBatch(const Uuid& shape)
{
    ShapeRenderableData data;
    if (!m_renderableSource || !m_renderableSource(shape, data) || !data.renderable) {
        LOG_ERROR_CH(LogFlag::Render, "Failed to create renderable for ", shape.toString());
        return nullptr;
    }
    Renderable& renderable = *data.renderable;

    std::uint32_t passMask = 0;
    // In a mode other than these two the mask stays 0.
    if (m_uMode == Mode_Normal) {
        passMask = data.passMask;
    } else if (m_uMode == Mode_Visualization) {
        for (RenderableLod& lod : renderable.m_lods) {
            for (SubMesh& subMesh : lod.subMeshes)
                subMesh.shaderDesc.pixelEntry = kVisualizationValid;
        }
        passMask = kVisualizationPasses;
    }

    auto owned = std::make_unique<MeshInstanceBatch>();
    MeshInstanceBatch* batch = owned.get();
    batch->m_pProcessor = m_pProcessor;
    batch->setRenderable(data.renderable);
    batch->m_uPassMask = passMask;
    batch->setSubMeshResource(m_pTransformManager != nullptr ? m_pTransformManager->getBufferState() : nullptr);

    // A sub-mesh with "uv0" shows one frame of a texture sheet, chosen per instance.
    for (std::size_t l = 0; l < renderable.m_lods.size() && l < data.subMeshCustom.size(); ++l) {
        auto& subMeshes = renderable.m_lods[l].subMeshes;
        for (std::size_t s = 0; s < subMeshes.size() && s < data.subMeshCustom[l].size(); ++s) {
            const Json::Value& custom = data.subMeshCustom[l][s];
            if (!custom.isObject() || !custom.isMember("uv0"))
                continue;
            const Json::Value& uv = custom["uv0"];
            // A missing coordinate falls back to 0.5: with only "u" given as 0.25 the constants
            // are 0.25, 0.5, 0, 0.
            const float frame[4] = {floatMember(uv, "u", 0.5f), floatMember(uv, "v", 0.5f), 0.0f, 0.0f};
            PipelineState* buffer = createBufferState("CB_UVFRAME", frame, 16, 4, resource::BufferUsage_Default,
                                                      BIND_CONSTANT_BUFFER);
            // The list owns the buffer; clearBatches(true) destroys it after the batches are gone.
            m_uvFrameBuffers.push_back(buffer);
            // Comes before the bones buffer is appended below, which then lands in entry 2 of such
            // a sub-mesh. In the other order this step could cut off or overwrite that buffer.
            subMeshes[s].constantBuffers.resize(2);
            subMeshes[s].constantBuffers[1] = buffer;
            batch->m_uAnimated = 1;
        }
    }

    for (std::size_t l = 0; l < renderable.m_lods.size() && l < data.lodCustom.size(); ++l) {
        const Json::Value& custom = data.lodCustom[l];
        if (!custom.isObject() || !custom.isMember("skeleton"))
            continue;
        // Both lists are indexed by level, and levels without a skeleton stay null. If only level
        // 2 has one, the size is 3 with entries 0 and 1 null, and addShape treats the batch as
        // unskinned because it tests entry 0.
        if (batch->m_skeletons.size() <= l) {
            batch->m_skeletons.resize(l + 1, nullptr);
            batch->m_animationSets.resize(l + 1, nullptr);
        }
        batch->m_skeletons[l] = renderable.m_lods[l].skeleton;
        batch->m_animationSets[l] = renderable.m_lods[l].animationSet;
        // Animation names and the bones buffer are taken once, from level 0.
        if (l != 0)
            continue;
        const Json::Value& skeleton = custom["skeleton"];
        for (std::size_t i = 0; i < 3; ++i) {
            if (!skeleton.isObject() || !skeleton[kAnimationNames[i]].isString())
                continue;
            // Growing to i + 1 keeps each name at its own index even when an earlier one is
            // absent.
            if (batch->m_animationNames.size() <= i)
                batch->m_animationNames.resize(i + 1);
            batch->m_animationNames[i] = skeleton[kAnimationNames[i]].asString();
        }
        batch->forEachSubMesh([this](SubMesh& subMesh) { subMesh.constantBuffers.push_back(m_pBonesBuffer); });
    }

    // setPoseWeight writes weights into the records of unskinned batches only when this flag is
    // set.
    if (data.hasPoseGeometry)
        batch->m_uAnimated = 1;

    // The batch itself lives on the heap, so the raw pointer stays valid after its owner moves
    // into the map.
    m_batchesByShape.emplace(shape, std::move(owned));
    return batch;
}

// Puts an instance into the shape's batch, creating the batch on first use, and fills its record:
// bytes 0-63 matrix, 64-67 colour, 68-69 transform slot. Bytes 70-71 are filled by updateSkeletons
// and 72-77 by setPoseWeight, so a change of layout touches all three methods.
void BatchManager::addShape(std::uint32_t id, const ShapeRenderDesc& desc, std::uint16_t slot)
{
    MeshInstanceBatch* batch = findBatch(desc.shape);
    if (batch == nullptr)
        batch = createBatch(desc.shape);
    VORLIX_ASSERT(batch != nullptr);
    if (batch == nullptr)
        return;

    const std::uint32_t instance = batch->addInstance(id);
    Transform transform;
    transform.setPosition(desc.position);
    transform.setRotation(desc.rotation);
    transform.setScale(glm::vec3(0.25f));
    // glm stores matrices by column, so after transposing, the 64 copied bytes hold the matrix row
    // by row.
    const glm::mat4 transposed = glm::transpose(transform.getMatrix());
    std::uint8_t* record = batch->record(instance);
    std::memcpy(record, &transposed[0][0], 64);
    // Written from the highest byte down, so 0x11223344 is stored as 11 22 33 44 whatever the
    // machine's byte order.
    record[64] = static_cast<std::uint8_t>(desc.colour >> 24);
    record[65] = static_cast<std::uint8_t>(desc.colour >> 16);
    record[66] = static_cast<std::uint8_t>(desc.colour >> 8);
    record[67] = static_cast<std::uint8_t>(desc.colour);
    std::memcpy(record + 68, &slot, 2);
    m_dirty.insert(batch);

    const bool hasSkeleton = !batch->m_skeletons.empty() && batch->m_skeletons[0] != nullptr;
    if (hasSkeleton && !m_skinned.find(id).found()) {
        SkinnedInstance skinned;
        skinned.skeleton = std::make_unique<Skeleton>();
        skinned.skeleton->setSkeletonResource(*batch->m_skeletons[0]);
        skinned.skeleton->setAnimationSet(batch->m_animationSets.empty() ? nullptr : batch->m_animationSets[0]);
        for (std::size_t i = 0; i < batch->m_animationNames.size() && i < 3; ++i) {
            // An animation the skeleton does not provide stays null in its place, and
            // setPoseWeight then ignores that index.
            SkeletonAnimation* animation = skinned.skeleton->getAnimation(batch->m_animationNames[i], true);
            if (animation != nullptr)
                animation->enabled = true;
            skinned.animations[i] = animation;
        }
        // Computes a first pose. setPoseWeight recomputes only when the time changes, so an
        // instance left at its starting time would otherwise have none.
        skinned.skeleton->updateAnimations(glm::mat4(1.0f));
        m_skinned.set(id, std::move(skinned));
    }
    m_batchById.emplace(id, batch);
}

// Places the shape in the transform slot of its owner. If the owner has no slot, nothing is added
// and nothing is logged.
void BatchManager::addGraphicsProxy(std::uint32_t id, std::uint32_t ownerId, const ShapeRenderDesc& desc)
{
    VORLIX_ASSERT(m_pTransformManager);
    std::uint32_t slot = 0;
    if (!customTransformSlot(ownerId, slot))
        return;
    addShape(id, desc, static_cast<std::uint16_t>(slot));
}

// An emptied batch stays in m_batchesByShape and is reused when the shape is added again. Marking
// it dirty makes the next update rebuild it without the instance.
void BatchManager::removeShape(std::uint32_t id)
{
    auto found = m_batchById.find(id);
    if (found != m_batchById.end()) {
        MeshInstanceBatch* batch = found->second;
        batch->removeInstance(id);
        m_batchById.erase(found);
        m_dirty.insert(batch);
    }
    m_skinned.remove(id);
}

// Skinned batches turn the weight into a time on the instance's own skeleton; other animated
// batches store it in the instance record.
void BatchManager::setPoseWeight(std::uint32_t id, std::uint32_t animIndex, float weight)
{
    MeshInstanceBatch* batch = batchOf(id);
    if (batch == nullptr || animIndex >= 3)
        return;
    const bool skinnedBatch = !batch->m_skeletons.empty() && batch->m_skeletons[0] != nullptr;
    if (skinnedBatch) {
        auto found = m_skinned.find(id);
        if (!found.found()) {
            LOG_ERROR_CH(LogFlag::Render, "SetPoseWeight: No anim at id ", id, " found.");
            return;
        }
        SkinnedInstance& skinned = found.value();
        SkeletonAnimation* animation = skinned.animations[animIndex];
        if (animation == nullptr)
            return;
        const float oldTime = animation->getTime();
        const float duration = animation->getResource() != nullptr ? animation->getResource()->getDuration() : 1.0f;
        // The weight is a fraction of the duration: 0.25 of a duration of 2.0 sets time 0.5.
        // Without a resource the duration counts as 1.0.
        animation->setTime(duration * weight);
        // The time is read back and compared, so an unchanged weight does not cost another pose
        // evaluation.
        if (animation->getTime() != oldTime)
            skinned.skeleton->updateAnimations(glm::mat4(1.0f));
        return;
    }
    if (batch->m_uAnimated == 0)
        return;
    const std::int64_t slot = batch->slotOf(id);
    if (slot < 0)
        return;
    // Maps 0 to 1 onto 16 bits by truncation: 1.0 becomes 65535 and 0.5 becomes 32767. The weight
    // has to stay in that range for the result to fit. Index 1 is stored at byte 74.
    const auto value = static_cast<std::uint16_t>(std::trunc(weight * 65535.0f));
    std::memcpy(batch->record(static_cast<std::uint32_t>(slot)) + 72 + 2 * animIndex, &value, 2);
    m_dirty.insert(batch);
}

// Packs the matrices of all skinned instances one after another and tells each record where its
// own begin. With skeletons writing 20 and 30 matrices the records get 0 and 20, and 50 * 64 =
// 3200 bytes are uploaded. Offsets are worked out anew each time, because removing an instance
// moves those behind it.
void BatchManager::updateSkeletons()
{
    std::uint32_t offset = 0;
    for (std::uint32_t i = 0; i < m_skinned.count(); ++i) {
        const std::uint32_t id = m_skinned.keyAt(i);
        MeshInstanceBatch* batch = batchOf(id);
        if (batch == nullptr)
            continue;
        const std::int64_t slot = batch->slotOf(id);
        if (slot < 0)
            continue;
        const auto first = static_cast<std::uint16_t>(offset);
        std::memcpy(batch->record(static_cast<std::uint32_t>(slot)) + 70, &first, 2);
        offset += m_skinned.valueAt(i).skeleton->writeBoneMatrices(&m_bones[0][0][0], offset);
        m_dirty.insert(batch);
    }
    // The minimum keeps the upload within the size createBonesBuffer gave the buffer.
    if (offset > 0 && m_pBonesBuffer != nullptr && m_pBonesBuffer->m_buffer)
        m_pBonesBuffer->m_buffer->updateDynamic(bones(), std::min(offset, kBoneCount) * 64);
}

void BatchManager::update()
{
    // Has to come before the builds, since it writes bone offsets into the records and marks those
    // batches dirty.
    updateSkeletons();
    for (MeshInstanceBatch* batch : m_dirty)
        batch->build();
    m_dirty.clear();
    updateShapeGrids();
}

void BatchManager::setInstancesVisible(std::uint32_t firstId, std::uint32_t lastId, bool visible)
{
    if (firstId > lastId)
        return;
    // Both ends are included. The 64-bit counter lets the loop end when lastId is 0xFFFFFFFF,
    // where a 32-bit one would wrap to 0.
    for (std::uint64_t id = firstId; id <= lastId; ++id) {
        MeshInstanceBatch* batch = batchOf(static_cast<std::uint32_t>(id));
        if (batch == nullptr)
            continue;
        const std::int64_t slot = batch->slotOf(static_cast<std::uint32_t>(id));
        if (slot < 0)
            continue;
        batch->slotHidden(static_cast<std::uint32_t>(slot)) = visible ? 0 : 1;
        m_dirty.insert(batch);
    }
}

// Switches whole renderables, so no batch needs a rebuild. The flags of single instances from
// setInstancesVisible are left as they are.
void BatchManager::setVisible(bool visible)
{
    for (GridBatch& grid : m_grid.batches) {
        grid.visible = visible ? 1 : 0;
        if (grid.renderable)
            grid.renderable->renderable().m_uVisible = grid.visible;
    }
    for (auto& [shape, batch] : m_batchesByShape) {
        if (batch->renderable())
            batch->renderable()->m_uVisible = visible ? 1 : 0;
    }
}

// Has an effect only in visualisation mode, where it swaps the pixel shader entry of the grid
// batches and of every existing shape batch.
void BatchManager::setRenderMode(const std::string& pixelShaderEntry)
{
    if (m_uMode != Mode_Visualization)
        return;
    setGridPixelEntry(pixelShaderEntry);
    for (auto& [shape, batch] : m_batchesByShape)
        batch->forEachSubMesh([&](SubMesh& subMesh) { subMesh.shaderDesc.pixelEntry = pixelShaderEntry; });
}

// Without destroy the batches stay registered by shape for reuse, but every instance id is
// forgotten. Shape grids are not touched in either case.
void BatchManager::clearBatches(bool destroy)
{
    for (auto& [shape, batch] : m_batchesByShape)
        batch->clear(destroy);
    if (destroy) {
        m_batchesByShape.clear();
        for (PipelineState* buffer : m_uvFrameBuffers)
            PipelineState::destroy(buffer);
        m_uvFrameBuffers.clear();
    }
    m_skinned.clear();
    m_batchById.clear();
    m_dirty.clear();
}

void BatchManager::addShapeGridData(std::uint32_t bodyId, bool rebuild, std::shared_ptr<ShapeGridData> grid)
{
    VORLIX_ASSERT(m_pTransformManager);
    std::uint32_t slot = 0;
    if (!customTransformSlot(bodyId, slot)) {
        LOG_WARNING_CH(LogFlag::Render, "AddShapeGridData: CustomTransformIndex not found ( ", bodyId, " )");
        return;
    }
    addShapeGridDataAt(bodyId, static_cast<std::uint16_t>(slot), rebuild, std::move(grid));
}

// A key can hold several records, and each call appends one. The record shares ownership of the
// grid, and rebuild forces all its chunks to be meshed once even if none is dirty.
void BatchManager::addShapeGridDataAt(std::uint32_t key, std::uint16_t slot, bool rebuild, std::shared_ptr<ShapeGridData> grid)
{
    ShapeGridRecord record;
    record.transformSlot = slot;
    record.grid = std::move(grid);
    record.rebuild = rebuild ? 1 : 0;
    m_shapeGrids.findOrInsert(key).push_back(std::move(record));
}

void BatchManager::updateShapeGrids()
{
    for (std::uint32_t b = 0; b < m_shapeGrids.count(); ++b) {
        for (ShapeGridRecord& record : m_shapeGrids.valueAt(b)) {
            if (!record.grid)
                continue;
            ShapeGridData& grid = *record.grid;
            for (std::uint32_t chunk = 0; chunk < grid.count(); ++chunk) {
                if (grid.chunkDirty(chunk) == 0 && record.rebuild == 0)
                    continue;
                const Vec3i& key = grid.chunkKey(chunk);
                // Seven slices allocated once and reused: slice 0 is for the chunk's own cells,
                // slices 1 to 6 for its neighbours.
                if (m_gridScratch.empty()) m_gridScratch.resize(7 * ShapeGridData::kChunkCells);
                ShapeGridData::Neighbours neighbours{};
                for (int k = 0; k < 6; ++k) {
                    const std::int32_t next = grid.chunkNeighbour(chunk, k);
                    // A negative index means there is no neighbour on that side; its entry keeps
                    // its initial value.
                    if (next >= 0)
                        neighbours[k] = grid.denseCells(static_cast<std::uint32_t>(next),
                                                        m_gridScratch.data() + (k + 1) * ShapeGridData::kChunkCells);
                }
                // Chunk keys count chunks of 16 cells, so key (2, -1, 0) has its origin at (32,
                // -16, 0).
                buildGridCell(grid.chunkId(chunk), grid.denseCells(chunk, m_gridScratch.data()), neighbours,
                              {key.x * 16, key.y * 16, key.z * 16}, record.transformSlot, record.materialOverride);
                grid.setChunkDirty(chunk, 0);
            }
            // Reset only after the chunk loop, because every chunk tests it.
            record.rebuild = 0;
        }
    }
    updateGridBatches();
}

namespace {

// Calls visit(chunk id, material) for every material bit set in the mask of every chunk of the
// records' grids; bits beyond the grid batches' materials are skipped.
template <typename Visit>
void forEachGridCell(const std::vector<ShapeGridRecord>& records, Visit visit)
{
    for (const ShapeGridRecord& record : records) {
        if (!record.grid)
            continue;
        for (std::uint32_t chunk = 0; chunk < record.grid->count(); ++chunk) {
            const std::uint32_t mask = record.grid->chunkMask(chunk);
            for (std::uint32_t bit = 0; bit < GridBatches::kMaterialCount; ++bit) {
                // A mask of 5 visits materials 0 and 2.
                if ((mask >> bit) & 1u)
                    visit(record.grid->chunkId(chunk), bit);
            }
        }
    }
}

}  // namespace

void BatchManager::removeShapeGridData(std::uint32_t bodyId)
{
    auto found = m_shapeGrids.find(bodyId);
    if (!found.found()) {
        LOG_WARNING_CH(LogFlag::Render, "RemoveShapeGridData: Transform id not found ( ", bodyId, " )");
        return;
    }
    // The chunk ids and masks come from the records, so the cells are removed before the records
    // are dropped.
    forEachGridCell(found.value(), [this](std::uint32_t cell, std::uint32_t material) { removeGridCell(cell, material); });
    m_shapeGrids.remove(bodyId);
}

void BatchManager::setShapeGridVisible(std::uint32_t bodyId, bool visible)
{
    auto found = m_shapeGrids.find(bodyId);
    if (!found.found())
        return;
    forEachGridCell(found.value(), [&](std::uint32_t cell, std::uint32_t material) {
        GridBatch& entry = m_grid.batches[material];
        // The key holds the material above bit 26 and the chunk id below it: material 3 with id 5
        // gives 201326597. Ids have to stay under 2^26 to keep keys distinct. A cell without a
        // slot is skipped.
        auto slot = entry.cellSlots.find((material << 26) + cell);
        if (!slot.found())
            return;
        entry.excluded[slot.value()] = visible ? 0 : 1;
        entry.dirty = true;
    });
    // Applies the changed exclusions at once instead of waiting for the next update.
    updateGridBatches();
}

}  // namespace rend
