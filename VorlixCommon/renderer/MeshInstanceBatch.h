#pragma once
// Many copies of one instanced renderable drawn with one instanced draw per sub-mesh. Each copy
// (instance) has a 32-bit id chosen by the owner and a dense slot holding an 80-byte record: the
// world matrix as the shader reads it (64 bytes) and 16 bytes the shaders read as "CD". Removal
// moves the last slot into the hole. The renderable is registered with the processor while the
// batch has instances; build() copies the visible records into a dynamic vertex buffer that every
// sub-mesh uses as its instance buffer. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class SkeletonResource;
class AnimationSet;

namespace rend {

class PipelineState;
class Renderable;
class RenderableProcessor;
struct SubMesh;

class MeshInstanceBatch {
public:
    static constexpr std::uint32_t kRecordBytes = 80;
    static constexpr std::uint32_t kInitialCapacity = 256;

    MeshInstanceBatch();
    ~MeshInstanceBatch();
    MeshInstanceBatch(const MeshInstanceBatch&) = delete;
    MeshInstanceBatch& operator=(const MeshInstanceBatch&) = delete;

    // The renderable must be instanced (asserted; the batch goes on with it). Adds one 16-byte
    // "CD" instance element to every sub-mesh and marks the instance data as starting with the
    // world matrix.
    void setRenderable(std::shared_ptr<Renderable> renderable);
    // Every sub-mesh's constant buffers become exactly this one.
    void setSubMeshResource(PipelineState* buffer);
    void forEachSubMesh(const std::function<void(SubMesh&)>& function);

    bool contains(std::uint32_t id) const { return m_idToSlot.count(id) != 0; }
    // The id's slot; a new one holds the identity matrix, zero custom data and is shown.
    std::uint32_t addInstance(std::uint32_t id);
    // False when the id has no slot; otherwise copies the 80 bytes into its slot.
    bool setInstance(std::uint32_t id, const void* record);
    void removeInstance(std::uint32_t id);
    void build();
    void clear(bool releaseBuffers);

    // The id's slot, or -1.
    std::int64_t slotOf(std::uint32_t id) const;
    std::uint8_t* record(std::uint32_t slot) { return m_instances.get() + static_cast<std::size_t>(slot) * kRecordBytes; }
    const std::uint8_t* record(std::uint32_t slot) const
    {
        return m_instances.get() + static_cast<std::size_t>(slot) * kRecordBytes;
    }
    std::uint32_t slotId(std::uint32_t slot) const { return m_slotIds[slot]; }
    // Non-zero keeps the slot out of the upload; the owner sets it.
    std::uint8_t& slotHidden(std::uint32_t slot) { return m_slotHidden[slot]; }
    std::uint32_t count() const { return m_uCount; }
    std::uint32_t capacity() const { return m_uCapacity; }
    const std::shared_ptr<Renderable>& renderable() const { return m_renderable; }

    // Set by the owner before the first instance is added.
    RenderableProcessor* m_pProcessor = nullptr;
    std::uint32_t m_uPassMask = 0;
    // Written and read only by the owner; the batch frees them with itself.
    std::uint8_t m_uAnimated = 0;
    std::vector<SkeletonResource*> m_skeletons;
    std::vector<AnimationSet*> m_animationSets;
    std::vector<std::string> m_animationNames;

private:
    void allocate(std::uint32_t capacity);
    void grow();

    std::map<std::uint32_t, std::uint32_t> m_idToSlot;
    std::unique_ptr<std::uint8_t[]> m_instances;
    std::unique_ptr<std::uint32_t[]> m_slotIds;
    std::unique_ptr<std::uint8_t[]> m_slotHidden;
    std::uint32_t m_uCount = 0;
    std::uint32_t m_uCapacity = 0;
    std::shared_ptr<Renderable> m_renderable;
};

}  // namespace rend
