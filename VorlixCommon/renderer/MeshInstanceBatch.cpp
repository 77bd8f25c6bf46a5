/*
 * Keeps per-instance records packed in slots 0 to m_uCount - 1 and copies the shown ones into
 * instance buffers borrowed from the resource manager. Three parallel arrays (records, ids, hidden
 * flags) are indexed by slot, and m_idToSlot leads from id to slot; adding, removing and growing
 * must keep all four in step. Changes reach the sub-meshes at the next build, which also sets the
 * instance count. The first instance needs the processor and renderable in place to be registered
 * on arrival.
 */
#include "VorlixCommon/renderer/MeshInstanceBatch.h"

#include <cmath>
#include <cstring>

#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/Renderable.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"

namespace rend {

namespace {

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The next capacity: 2 to the power ceil(log2(capacity + 1)), so a power of two doubles.
std::uint32_t grownCapacity(std::uint32_t capacity)
{
    // With 256, log2(257) is about 8.006, which rounds up to 9 and gives 512. The + 1 is what
    // makes a power of two move on instead of returning itself.
    return static_cast<std::uint32_t>(std::pow(2.0, std::ceil(std::log2(static_cast<double>(capacity) + 1.0))));
}

}  // namespace

MeshInstanceBatch::MeshInstanceBatch()
{
    allocate(kInitialCapacity);
    for (std::uint32_t slot = 0; slot < m_uCapacity; ++slot)
        std::memcpy(record(slot), kIdentity, sizeof(kIdentity));
}

// clear runs while the renderable is still held, so its instance buffers are deleted and it leaves
// the processor. The three counts match the arrays that the members free afterwards.
MeshInstanceBatch::~MeshInstanceBatch()
{
    clear(true);
    for (int i = 0; i < 3; ++i)
        countDeallocation();
}

// Replaces the arrays without keeping their contents; grow moves the old ones out first.
void MeshInstanceBatch::allocate(std::uint32_t capacity)
{
    m_instances.reset(new std::uint8_t[static_cast<std::size_t>(capacity) * kRecordBytes]);
    m_slotIds.reset(new std::uint32_t[capacity]);
    m_slotHidden.reset(new std::uint8_t[capacity]);
    for (int i = 0; i < 3; ++i)
        countAllocation();
    m_uCapacity = capacity;
}

// Slots keep their numbers, so m_idToSlot stays valid, but pointers obtained from record() before
// the call do not. The old arrays are freed on return, which the three deallocation counts stand
// for.
void MeshInstanceBatch::grow()
{
    const std::uint32_t oldCapacity = m_uCapacity;
    std::unique_ptr<std::uint8_t[]> instances = std::move(m_instances);
    std::unique_ptr<std::uint32_t[]> ids = std::move(m_slotIds);
    std::unique_ptr<std::uint8_t[]> hidden = std::move(m_slotHidden);
    allocate(grownCapacity(oldCapacity));
    std::memcpy(m_instances.get(), instances.get(), static_cast<std::size_t>(oldCapacity) * kRecordBytes);
    std::memcpy(m_slotIds.get(), ids.get(), oldCapacity * sizeof(std::uint32_t));
    std::memcpy(m_slotHidden.get(), hidden.get(), oldCapacity);
    for (int i = 0; i < 3; ++i)
        countDeallocation();
}

void MeshInstanceBatch::setRenderable(std::shared_ptr<Renderable> pRenderable)
{
    if (!pRenderable)
        return;
    if (!pRenderable->isInstanced())
        assertFailed("pRenderable->getInstanced()", logSourceName(__FILE__), __LINE__);
    m_renderable = std::move(pRenderable);
    m_renderable->m_uFlags |= RENDERABLE_INSTANCE_MATRIX;
    // Sixteen bytes at semantic index 0 in input slot 1, advancing per instance rather than per
    // vertex.
    forEachSubMesh([](SubMesh& subMesh) { subMesh.instanceElements.push_back({"CD", 16, 0, 1, false}); });
}

void MeshInstanceBatch::setSubMeshResource(PipelineState* buffer)
{
    forEachSubMesh([buffer](SubMesh& subMesh) { subMesh.constantBuffers.assign(1, buffer); });
}

void MeshInstanceBatch::forEachSubMesh(const std::function<void(SubMesh&)>& function)
{
    if (!m_renderable)
        return;
    for (RenderableLod& lod : m_renderable->m_lods) {
        for (SubMesh& subMesh : lod.subMeshes)
            function(subMesh);
    }
}

// The 64-bit result keeps -1 apart from every 32-bit slot number.
std::int64_t MeshInstanceBatch::slotOf(std::uint32_t id) const
{
    auto found = m_idToSlot.find(id);
    return found == m_idToSlot.end() ? -1 : static_cast<std::int64_t>(found->second);
}

// An id already present gets its slot back with record and hidden flag untouched. A new id takes
// the first free slot at the end, which keeps the slots dense.
std::uint32_t MeshInstanceBatch::addInstance(std::uint32_t id)
{
    auto found = m_idToSlot.find(id);
    if (found != m_idToSlot.end())
        return found->second;
    // Must come before the writes below, as slot m_uCount lies outside the arrays when they are
    // full.
    if (m_uCount == m_uCapacity)
        grow();
    const std::uint32_t slot = m_uCount;
    m_slotIds[slot] = id;
    m_slotHidden[slot] = 0;
    std::memcpy(record(slot), kIdentity, sizeof(kIdentity));
    // Clears the 16 bytes after the matrix, which may hold data of an instance removed earlier.
    std::memset(record(slot) + 64, 0, kRecordBytes - 64);
    m_idToSlot[id] = slot;
    if (m_pProcessor != nullptr && m_renderable)
        m_pProcessor->addRenderable(m_renderable.get(), m_uPassMask);
    ++m_uCount;
    return slot;
}

bool MeshInstanceBatch::setInstance(std::uint32_t id, const void* data)
{
    auto found = m_idToSlot.find(id);
    if (found == m_idToSlot.end())
        return false;
    std::memcpy(record(found->second), data, kRecordBytes);
    return true;
}

// An unknown id changes no slot. Slot numbers kept by the owner can go stale here: with five
// instances, removing the one in slot 1 moves slot 4 into slot 1.
void MeshInstanceBatch::removeInstance(std::uint32_t id)
{
    auto found = m_idToSlot.find(id);
    if (found != m_idToSlot.end()) {
        const std::uint32_t slot = found->second;
        const std::uint32_t last = m_uCount - 1;
        if (slot != last) {
            std::memcpy(record(slot), record(last), kRecordBytes);
            m_slotIds[slot] = m_slotIds[last];
            m_slotHidden[slot] = m_slotHidden[last];
            // Reads the id just copied into the hole, so it has to follow that copy; otherwise the
            // moved instance would still be looked up in its old slot.
            m_idToSlot[m_slotIds[slot]] = slot;
        }
        --m_uCount;
        m_idToSlot.erase(id);
    }
    if (m_uCount == 0 && m_pProcessor != nullptr && m_renderable)
        m_pProcessor->removeRenderable(m_renderable.get(), m_uPassMask);
}

void MeshInstanceBatch::build()
{
    if (!m_renderable)
        return;
    Renderable& renderable = *m_renderable;
    // Taken before the loop below rewrites the count. It compares the instances shown by the last
    // build with all slots now: after 3 of 5 were shown, 3 != 5 and the buffers are exchanged
    // again.
    const bool changed = renderable.m_uInstanceCount != m_uCount;
    // An empty batch keeps its buffers and old instance count; removing the last instance has
    // already taken the renderable out of the processor.
    if (m_uCount == 0)
        return;
    std::uint32_t visible = 0;
    for (std::uint32_t slot = 0; slot < m_uCount; ++slot)
        visible += m_slotHidden[slot] == 0 ? 1 : 0;
    const std::uint32_t bytes = visible * kRecordBytes;

    forEachSubMesh([&](SubMesh& subMesh) {
        if (subMesh.instanceBuffer == nullptr || changed) {
            if (subMesh.instanceBuffer != nullptr) {
                if (g_vorlixResourceManager != nullptr)
                    g_vorlixResourceManager->returnBuffer(subMesh.instanceBuffer);
                subMesh.instanceBuffer = nullptr;
            }
            // With every slot hidden there is nothing to borrow a buffer for. This return, like
            // those below, leaves the current sub-mesh and not build.
            if (bytes == 0) {
                renderable.m_uInstanceCount = 0;
                return;
            }
            if (g_vorlixResourceManager == nullptr) {
                LOG_ERROR_CH(LogFlag::Render, "MeshInstanceBatch::build without a resource manager");
                return;
            }
            subMesh.instanceBuffer = g_vorlixResourceManager->borrowBuffer(bytes, ::resource::BufferBinding_Vertex);
            if (subMesh.instanceBuffer == nullptr)
                return;
            subMesh.instanceBuffer->m_uStride = kRecordBytes;
        }
        // The count doubles as the write position, so it restarts for each sub-mesh; otherwise a
        // second sub-mesh would write behind the first one's records and double the count.
        renderable.m_uInstanceCount = 0;
        GLBuffer* buffer = subMesh.instanceBuffer->m_buffer.get();
        std::uint8_t* mapped = nullptr;
        if (buffer != nullptr) {
            std::uint32_t rowPitch = 0;
            mapped = static_cast<std::uint8_t*>(buffer->map(&rowPitch));
            // A pooled buffer may be larger than the records; never more than it holds.
            if (mapped != nullptr && buffer->m_uSize < bytes) {
                buffer->unmap();
                mapped = nullptr;
            }
        }
        // Hidden slots leave no gap: with slot 1 of three hidden, slots 0 and 2 land at bytes 0
        // and 80.
        for (std::uint32_t slot = 0; slot < m_uCount; ++slot) {
            if (m_slotHidden[slot] != 0)
                continue;
            if (mapped != nullptr)
                std::memcpy(mapped + static_cast<std::size_t>(renderable.m_uInstanceCount) * kRecordBytes, record(slot),
                            kRecordBytes);
            ++renderable.m_uInstanceCount;
        }
        if (mapped != nullptr)
            buffer->unmap();
    });
}

// Forgets all instances but keeps the array capacity. With releaseBuffers false the sub-meshes
// keep their instance buffers for a later build; with true they are deleted, not returned as build
// does.
void MeshInstanceBatch::clear(bool releaseBuffers)
{
    m_uCount = 0;
    m_idToSlot.clear();
    if (!m_renderable)
        return;
    if (releaseBuffers) {
        forEachSubMesh([](SubMesh& subMesh) {
            if (subMesh.instanceBuffer != nullptr) {
                if (g_vorlixResourceManager != nullptr)
                    g_vorlixResourceManager->deleteBuffer(subMesh.instanceBuffer);
                subMesh.instanceBuffer = nullptr;
            }
        });
    }
    if (m_pProcessor != nullptr)
        m_pProcessor->removeRenderable(m_renderable.get(), m_uPassMask);
}

}  // namespace rend
