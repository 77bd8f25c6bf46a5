/*
 * Keeps renderables in one list per pass bit and turns a pass mask into draw calls on the
 * renderer. Registration fills the lists, updateVisibility turns each visible byte into a flag,
 * and render then walks the requested bits, choosing the level of detail and culling against the
 * frustum it has just built. Plain renderables send their data through two constant buffers.
 * Instanced ones are gathered into upload slots shared by the whole processor, which are uploaded
 * and closed before the next renderable is drawn. The camera position must be set before render,
 * because level selection measures from it.
 */
#include "VorlixCommon/renderer/RenderableProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/geometric.hpp>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/renderer/BufferState.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/PassStates.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/RendererI.h"

namespace rend {

// Without a started device both constant buffers stay null, and writeConstants then returns early,
// so drawing still reaches the renderer.
RenderableProcessor::RenderableProcessor(RendererI* renderer, std::uint32_t index)
    : m_uIndex(index), m_pRenderer(renderer)
{
    if (startedDevice() != nullptr) {
        m_pWorldConstants = createBufferState("CB_WORLD", nullptr, 64, 64, resource::BufferUsage_Dynamic, BIND_CONSTANT_BUFFER);
        m_pDrawConstants = createBufferState("CB_DRAW", nullptr, 64, 64, resource::BufferUsage_Dynamic, BIND_CONSTANT_BUFFER);
    }
}

// The processor owns the instance buffers that uploadInstances creates as well as the two constant
// buffers. The renderables in the lists are not owned and are left alone.
RenderableProcessor::~RenderableProcessor()
{
    for (InstanceUploadSlot& slot : m_uploads)
        PipelineState::destroy(slot.buffer);
    PipelineState::destroy(m_pWorldConstants);
    PipelineState::destroy(m_pDrawConstants);
}

// The lists hold plain pointers, so a renderable must stay alive while it is registered. The size
// limits are tested here and not again when drawing, so an instanced renderable must not grow past
// them afterwards.
bool RenderableProcessor::addRenderable(Renderable* renderable, std::uint32_t passMask)
{
    if (renderable == nullptr)
        return false;
    if (renderable->isInstanced()) {
        bool tooBig = renderable->m_lods.size() > kMaxLods;
        for (const RenderableLod& lod : renderable->m_lods)
            tooBig = tooBig || lod.subMeshes.size() > kMaxSubMeshes;
        if (tooBig) {
            LOG_ERROR_CH(LogFlag::Render, "Instanced renderable with more than ", kMaxLods, " levels of detail or ",
                         kMaxSubMeshes, " sub-meshes per level refused");
            return false;
        }
    }
    // Bits already registered are masked out, which keeps a renderable from entering a list twice.
    // With mask 0110 and registered bits 0010, newBits is 0100 and one list grows.
    const std::uint32_t newBits = passMask & ~renderable->m_uPassBits;
    for (std::uint32_t bit = 0; bit < kPassCount; ++bit) {
        if ((newBits >> bit) & 1u)
            m_lists[bit].push_back(renderable);
    }
    renderable->m_uPassBits |= newBits;
    renderable->m_uProcessorIndex = static_cast<std::uint16_t>(m_uIndex);
    return true;
}

std::uint32_t RenderableProcessor::removeRenderable(Renderable* renderable, std::uint32_t passMask)
{
    if (renderable == nullptr)
        return 0;
    const std::uint32_t bits = passMask & renderable->m_uPassBits;
    for (std::uint32_t bit = 0; bit < kPassCount; ++bit) {
        // Erasing with std::remove keeps the remaining renderables in their order, and so keeps
        // the draw order within the pass.
        if ((bits >> bit) & 1u) {
            auto& list = m_lists[bit];
            list.erase(std::remove(list.begin(), list.end(), renderable), list.end());
        }
    }
    renderable->m_uPassBits &= ~bits;
    renderable->m_uProcessorIndex = 0;
    return 0;
}

// Run this before render whenever visible bytes have changed, since render tests the flag and not
// the byte. A renderable in several lists is simply given the same result again.
void RenderableProcessor::updateVisibility()
{
    for (auto& list : m_lists) {
        for (Renderable* renderable : list) {
            if (renderable->m_uVisible != 0)
                renderable->m_uFlags |= RENDERABLE_VISIBLE;
            else
                renderable->m_uFlags &= static_cast<std::uint16_t>(~RENDERABLE_VISIBLE);
        }
    }
}

// Compares squared lengths to avoid a square root. With distances 10 and 30, a transform 20 away
// gives 400, which is not below 100 but is below 900, so level 1 is chosen. At exactly 10 the test
// is strict and level 1 is chosen too.
std::uint32_t RenderableProcessor::selectLod(const Transform& transform, const std::vector<float>& lodDistances) const
{
    if (lodDistances.empty())
        return 0;
    const glm::vec3 offset = transform.m_position - m_cameraPosition;
    const float squared = glm::dot(offset, offset);
    for (std::uint32_t i = 0; i < lodDistances.size(); ++i) {
        if (lodDistances[i] * lodDistances[i] > squared)
            return i;
    }
    return static_cast<std::uint32_t>(lodDistances.size() - 1);
}

// Tests a bounding sphere against the planes first, as that is cheap, and transforms the eight box
// corners only for sub-meshes that pass.
bool RenderableProcessor::isSubMeshVisible(const SubMesh& subMesh, const glm::mat4& world, float scale) const
{
    const glm::vec3 minimum(subMesh.bounds[0], subMesh.bounds[1], subMesh.bounds[2]);
    const glm::vec3 maximum(subMesh.bounds[3], subMesh.bounds[4], subMesh.bounds[5]);
    const glm::vec3 localCentre = minimum + glm::abs(maximum - minimum) * 0.5f;
    const glm::vec3 centre = glm::vec3(world * glm::vec4(localCentre, 1.0f));
    // Half the box diagonal, scaled to world size. A box of 2 by 2 by 1 has a diagonal of 3, so a
    // scale of 2 gives a radius of 3.
    const float radius = 0.5f * glm::length(maximum - minimum) * scale;
    for (int i = 0; i < Frustum::PlaneCount; ++i) {
        const glm::vec4& plane = m_frustum.plane(i);
        // Positive distances lie on the inner side of a plane. With radius 3, a centre at -2 still
        // reaches inside and is kept, while one at -4 is rejected.
        if (glm::dot(glm::vec3(plane), centre) + plane.w < -radius)
            return false;
    }
    // Starts inside out, so the first corner sets both ends. Bits 0, 1 and 2 of the corner number
    // then pick the minimum or maximum of x, y and z, which yields a world-aligned box around the
    // rotated one.
    Box box{glm::vec3(std::numeric_limits<float>::max()), glm::vec3(-std::numeric_limits<float>::max())};
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 local((corner & 1) ? maximum.x : minimum.x, (corner & 2) ? maximum.y : minimum.y,
                              (corner & 4) ? maximum.z : minimum.z);
        const glm::vec3 point = glm::vec3(world * glm::vec4(local, 1.0f));
        box.minimum = glm::min(box.minimum, point);
        box.maximum = glm::max(box.maximum, point);
    }
    return m_frustum.intersectsBox(box);
}

void RenderableProcessor::render(const glm::mat4& view, const glm::mat4& projection, std::uint32_t passMask,
                                 const std::vector<std::string>& defines)
{
    // Must come before the lists are walked, because isSubMeshVisible reads this frustum.
    m_frustum.build(view, projection);
    if (m_pRenderer != nullptr) {
        m_pRenderer->setViewMatrix(view);
        m_pRenderer->setProjectionMatrix(projection);
        m_pRenderer->setPrimitiveTopology(0);
    }
    GLDevice* device = startedDevice();
    for (std::uint32_t bit = 0; bit < kPassCount; ++bit) {
        if (((passMask >> bit) & 1u) == 0)
            continue;
        const std::uint32_t bitValue = 1u << bit;
        if (device != nullptr)
            applyPassStates(*device, bitValue);
        const bool depthOnly = (bitValue & kDepthOnlyPassMask) != 0;
        // A custom call may register or remove renderables; walk a copy of the list.
        const std::vector<Renderable*> renderables = m_lists[bit];
        for (Renderable* renderable : renderables) {
            // A custom call comes before the visibility and level tests, so it also runs for a
            // renderable that is hidden or has no levels, and must decide for itself what to draw.
            if (renderable->m_pCustomRenderCall != nullptr) {
                renderable->m_pCustomRenderCall->render(renderable, view, projection, passMask, defines);
                continue;
            }
            // Both draw methods rely on at least one level being present: they compute the level
            // count minus one, which would wrap around at zero.
            if ((renderable->m_uFlags & RENDERABLE_VISIBLE) == 0 || renderable->m_lods.empty())
                continue;
            if (renderable->isInstanced()) {
                if (renderable->m_uInstanceCount != 0)
                    drawInstanced(*renderable, bitValue, depthOnly, defines);
            } else {
                drawPlain(*renderable, bitValue, depthOnly, defines);
            }
        }
    }
}

void RenderableProcessor::writeConstants(PipelineState* state, const void* data, std::uint32_t bytes, std::uint32_t slot)
{
    if (state == nullptr || !state->m_buffer)
        return;
    state->m_buffer->updateDynamic(data, bytes);
    state->bind(slot);
}

// Draws one instance, using the first transform and, for each sub-mesh, the first data block.
void RenderableProcessor::drawPlain(Renderable& renderable, std::uint32_t bitValue, bool depthOnly,
                                    const std::vector<std::string>& defines)
{
    if (renderable.m_transforms.empty())
        return;
    Transform& transform = renderable.m_transforms[0];
    const glm::mat4 world = transform.getMatrix();
    // The distance list may be longer than the level list, so the chosen index is limited to the
    // last level that exists.
    const std::uint32_t lod = std::min<std::uint32_t>(selectLod(transform, renderable.m_lodDistances),
                                                      static_cast<std::uint32_t>(renderable.m_lods.size() - 1));
    const bool culling = (renderable.m_uFlags & RENDERABLE_FRUSTUM_CULLING) != 0;
    bool first = true;
    for (SubMesh& subMesh : renderable.m_lods[lod].subMeshes) {
        if ((subMesh.passMask & bitValue) == 0)
            continue;
        if (culling && !isSubMeshVisible(subMesh, world, transform.m_scale.x))
            continue;
        // The world matrix is the same for all sub-meshes, so it is written once, and only after
        // one has passed the mask and culling tests.
        if (first) {
            writeConstants(m_pWorldConstants, &world[0][0], 64, kWorldConstantsSlot);
            first = false;
        }
        if (!subMesh.dataBlocks.empty()) {
            const std::vector<std::uint8_t>& block = subMesh.dataBlocks[0];
            // The draw constants hold 64 bytes; a longer block is cut there.
            const auto bytes = static_cast<std::uint32_t>(std::min<std::size_t>(block.size() & ~std::size_t{3}, 64));
            if (bytes > 0)
                writeConstants(m_pDrawConstants, block.data(), bytes, kDrawConstantsSlot);
        }
        if (m_pRenderer != nullptr)
            m_pRenderer->drawInstanced(&renderable, &subMesh, 1, defines, depthOnly);
    }
}

// Works in two passes. The first sorts every instance into the slot of its level and sub-mesh, the
// second uploads each open slot and draws it with one call.
void RenderableProcessor::drawInstanced(Renderable& renderable, std::uint32_t bitValue, bool depthOnly,
                                        const std::vector<std::string>& defines)
{
    const std::uint32_t count = renderable.m_uInstanceCount;
    const bool hasTransforms = !renderable.m_transforms.empty();
    const bool withMatrix = (renderable.m_uFlags & RENDERABLE_INSTANCE_MATRIX) != 0;
    const bool culling = (renderable.m_uFlags & RENDERABLE_FRUSTUM_CULLING) != 0;
    const auto lodCount = static_cast<std::uint32_t>(renderable.m_lods.size());

    // Gather.
    for (std::uint32_t i = 0; i < count; ++i) {
        Transform* transform = hasTransforms && i < renderable.m_transforms.size() ? &renderable.m_transforms[i] : nullptr;
        std::uint32_t lod = transform != nullptr ? selectLod(*transform, renderable.m_lodDistances) : 0;
        lod = std::min(lod, lodCount - 1);
        auto& subMeshes = renderable.m_lods[lod].subMeshes;
        glm::mat4 world(1.0f);
        if (transform != nullptr)
            world = transform->getMatrix();
        for (std::uint32_t s = 0; s < subMeshes.size(); ++s) {
            SubMesh& subMesh = subMeshes[s];
            if ((subMesh.passMask & bitValue) == 0 || subMesh.instanceBuffer != nullptr)
                continue;
            if (transform != nullptr && culling && !isSubMeshVisible(subMesh, world, transform->m_scale.x))
                continue;
            // Level 2, sub-mesh 5 uses slot 2 * 64 + 5 = 133. The limits enforced by addRenderable
            // keep the index within the 512 slots.
            InstanceUploadSlot& slot = m_uploads[lod * kMaxSubMeshes + s];
            if (!slot.open) {
                std::uint32_t stride = withMatrix ? 64 : 0;
                for (const VertexElement& element : subMesh.instanceElements)
                    stride += element.size;
                slot.stride = stride;
                slot.count = 0;
                // Sized for the case that all instances land in this slot, so records can be
                // appended without growing. The zero fill covers whatever a short or absent data
                // block leaves unwritten.
                slot.records.assign(static_cast<std::size_t>(count) * stride, 0);
                slot.open = true;
            }
            // Records are packed by the slot's own count, not by i. If instances 0, 3 and 7
            // survive culling they become records 0, 1 and 2.
            std::uint8_t* record = slot.records.data() + static_cast<std::size_t>(slot.count) * slot.stride;
            std::uint32_t offset = 0;
            if (withMatrix && transform != nullptr) {
                // glm stores columns, so transposing puts the rows of the matrix one after another
                // in the record, with the translation in the fourth value of each of the first
                // three.
                const glm::mat4 transposed = glm::transpose(world);
                std::memcpy(record, &transposed[0][0], 64);
                offset = 64;
            }
            if (i < subMesh.dataBlocks.size()) {
                const std::vector<std::uint8_t>& block = subMesh.dataBlocks[i];
                // Keeps the copy inside this record. With a stride of 84 and the matrix in front,
                // at most 20 bytes of the block are taken.
                const std::size_t room = slot.stride - offset;
                std::memcpy(record + offset, block.data(), std::min(block.size() & ~std::size_t{3}, room));
            }
            ++slot.count;
        }
    }

    // Close and draw.
    for (std::uint32_t lod = 0; lod < lodCount; ++lod) {
        auto& subMeshes = renderable.m_lods[lod].subMeshes;
        for (std::uint32_t s = 0; s < subMeshes.size(); ++s) {
            SubMesh& subMesh = subMeshes[s];
            if ((subMesh.passMask & bitValue) == 0)
                continue;
            // A sub-mesh with its own instance buffer was skipped while gathering. It is drawn
            // with the full instance count, with no culling of single instances.
            if (subMesh.instanceBuffer != nullptr) {
                subMesh.instanceBuffer->bind(1);
                if (m_pRenderer != nullptr)
                    m_pRenderer->drawInstanced(&renderable, &subMesh, count, defines, depthOnly);
                continue;
            }
            InstanceUploadSlot& slot = m_uploads[lod * kMaxSubMeshes + s];
            if (!slot.open)
                continue;
            // Closing the slot makes the next renderable that uses it compute its own stride and
            // start from record 0. The GPU buffer stays for reuse.
            slot.open = false;
            if (slot.count == 0)
                continue;
            uploadInstances(slot);
            if (m_pRenderer != nullptr)
                m_pRenderer->drawInstanced(&renderable, &subMesh, slot.count, defines, depthOnly);
            slot.count = 0;
        }
    }
}

void RenderableProcessor::uploadInstances(InstanceUploadSlot& slot)
{
    GLDevice* device = startedDevice();
    if (device == nullptr || slot.stride == 0)
        return;
    const auto bytes = static_cast<std::uint32_t>(static_cast<std::size_t>(slot.count) * slot.stride);
    // Grows to at least double the need: 300 bytes give max(384, 600) = 600. For less than 64
    // bytes the 128-byte step is the larger one.
    if (slot.buffer == nullptr || slot.buffer->m_uSize < bytes) {
        PipelineState::destroy(slot.buffer);
        // Rounded up as the buffer pool does, so a slowly growing count does not reallocate often.
        const std::uint32_t size = std::max<std::uint32_t>(((bytes / 128) + 1) * 128, bytes * 2);
        slot.buffer = createBufferState("InstanceStream", nullptr, size, slot.stride, resource::BufferUsage_Dynamic,
                                        BIND_VERTEX_BUFFER);
    }
    // A kept buffer may last have served a sub-mesh with another record layout, so the stride is
    // set again before binding.
    slot.buffer->m_uStride = slot.stride;
    slot.buffer->m_buffer->updateDynamic(slot.records.data(), bytes);
    slot.buffer->bind(1);
}

}  // namespace rend
