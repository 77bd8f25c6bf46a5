/*
 * Stores billboards in two parallel arrays, records and ids, and turns them into per-instance data
 * for one instanced quad. add only writes to the arrays; update rebuilds a 48-byte block per
 * billboard and registers the batch, so additions are not drawn before the next update. clear sets
 * the count to zero, keeps the arrays for reuse and takes the batch off the processor under the
 * mask given to init. init has to run before the first update, which relies on its mask, elements
 * and quad.
 */
#include "VorlixCommon/renderer/BillboardBatch.h"

#include <cmath>
#include <cstring>

#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/renderer/BuiltInGeometry.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/RenderStateManager.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"

namespace rend {

BillboardBatch::BillboardBatch() : Renderable(true, 1, 1)
{
    allocate(kInitialCapacity);
}

BillboardBatch::~BillboardBatch()
{
    // One count for each of the two arrays, which their unique_ptr members free after this body.
    countDeallocation();
    countDeallocation();
    // The mask has every bit set, so the removal does not depend on m_uPassMask.
    if (m_uPassBits != 0 && processor() != nullptr)
        processor()->removeRenderable(this, 0xFFFFFFFFu);
    PipelineState::destroy(m_pQuad);
}

void BillboardBatch::allocate(std::uint32_t capacity)
{
    std::unique_ptr<Billboard[]> billboards(new Billboard[capacity]);
    std::unique_ptr<std::uint32_t[]> ids(new std::uint32_t[capacity]());
    countAllocation();
    countAllocation();
    // The constructor's call finds no arrays and copies nothing. Later calls copy m_uCapacity
    // entries, so the new capacity must not be smaller, and m_uCapacity may change only after the
    // copy.
    if (m_billboards) {
        std::copy(m_billboards.get(), m_billboards.get() + m_uCapacity, billboards.get());
        std::copy(m_slotIds.get(), m_slotIds.get() + m_uCapacity, ids.get());
        countDeallocation();
        countDeallocation();
    }
    m_billboards = std::move(billboards);
    m_slotIds = std::move(ids);
    m_uCapacity = capacity;
}

RenderableProcessor* BillboardBatch::processor() const
{
    // Looked up on each call, so m_pProcessor must stay the same between an update and the clear
    // that undoes it. Null when neither source exists; callers test for that.
    if (m_pProcessor != nullptr)
        return m_pProcessor;
    return g_vorlixRenderStateManager != nullptr ? &g_vorlixRenderStateManager->processor(0) : nullptr;
}

void BillboardBatch::init(TextureResource* texture, std::uint32_t passMask, PipelineState* transformBuffer)
{
    SubMesh& subMesh = m_lods[0].subMeshes[0];
    // Three 16-byte elements cover the 48 bytes update writes per billboard. They are appended, so
    // a second init would leave six.
    for (std::uint32_t i = 0; i < 3; ++i)
        subMesh.instanceElements.push_back({"CD", 16, i, 1, false});
    subMesh.shaderDesc.vertexEntry = "mainVS";
    subMesh.shaderDesc.pixelEntry = "mainPS";
    // Shaders are registered under the GLSL file their material name maps to.
    subMesh.shaderDesc.shaderResource = g_vorlixResourceManager != nullptr
        ? g_vorlixResourceManager->getShader(MaterialManager::materialShaderPath(kShaderName))
        : nullptr;
    subMesh.shaderDesc.defines.clear();
    if (transformBuffer != nullptr) {
        subMesh.shaderDesc.defines.push_back("TRANSFORM_BUFFER");
        subMesh.constantBuffers.assign(1, transformBuffer);
    }
    if (m_pQuad == nullptr)
        m_pQuad = createBillboardBuffer("BillboardBuffer");
    subMesh.vertexStream = m_pQuad;
    subMesh.textures.push_back(texture);
    m_uPassMask = passMask;
}

void BillboardBatch::add(std::uint32_t id, const Billboard& billboard)
{
    // Adding 1 before the logarithm moves a full power of two on to the next: at 512, log2(513)
    // rounds up to 10 and gives 1024.
    if (m_uCount == m_uCapacity)
        allocate(static_cast<std::uint32_t>(std::pow(2.0, std::ceil(std::log2(static_cast<double>(m_uCapacity) + 1.0)))));
    const std::uint32_t slot = m_uCount++;
    // emplace keeps the first slot of a repeated id; the new billboard still gets a slot of its
    // own and is drawn.
    m_idToSlot.emplace(id, slot);
    m_billboards[slot] = billboard;
    m_slotIds[slot] = id;
}

void BillboardBatch::clear()
{
    m_uCount = 0;
    // Nothing reads the ids once the billboards are gone; keeping them would grow the map with
    // every distinct id ever shown.
    m_idToSlot.clear();
    if (processor() != nullptr)
        processor()->removeRenderable(this, m_uPassMask);
}

void BillboardBatch::update()
{
    SubMesh& subMesh = m_lods[0].subMeshes[0];
    subMesh.dataBlocks.clear();
    subMesh.dataBlocks.resize(m_uCount);
    for (std::uint32_t i = 0; i < m_uCount; ++i) {
        const Billboard& billboard = m_billboards[i];
        // Twelve floats in the order of the three elements: position and index, colour, then size,
        // param and a zero. An index of -1 arrives as -1.0; integers stay exact up to 16777216.
        const float words[12] = {billboard.position[0], billboard.position[1], billboard.position[2],
                                 static_cast<float>(billboard.index), billboard.colour[0], billboard.colour[1],
                                 billboard.colour[2], billboard.colour[3], billboard.size[0], billboard.size[1],
                                 static_cast<float>(billboard.param), 0.0f};
        std::vector<std::uint8_t>& block = subMesh.dataBlocks[i];
        block.resize(sizeof(words));
        std::memcpy(block.data(), words, sizeof(words));
    }
    // Must equal the number of data blocks built above. An empty batch is registered as well, with
    // zero instances.
    m_uInstanceCount = m_uCount;
    if (processor() != nullptr)
        processor()->addRenderable(this, m_uPassMask);
}

}  // namespace rend
