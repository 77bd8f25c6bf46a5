#pragma once
// World matrices of moving objects in one constant buffer ("CB_TRANSFORMS"), so that batched
// geometry finds its object's matrix by a slot number.
//
// Slots 0-4 are never handed out: 0 keeps the identity, 1 is the old shared fallback that nothing
// writes any more, 2 (local player), 3 (tool previews) and 4 (item previews) are written directly
// by their users. The 1,024 slots after them (5-1028) are the bodies': each is mapped to one id,
// waiting in the free queue (reused oldest first), or at or above the next slot. The fixed slots
// sit beside the bodies' rather than among them, so every body of a full table still has a matrix
// of its own; the table is therefore a little larger than a uniform block may be, and the shaders
// read it as a storage block.
//
// When the table is full, registration answers kInvalidSlot and the object is not drawn: sharing
// a fallback slot would draw it with another object's matrix. Registering an id again keeps its
// slot. Main thread only.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>

#include <glm/mat4x4.hpp>

namespace rend {
class GLBuffer;
class PipelineState;
}

class TransformManager {
public:
    static constexpr std::uint32_t kFirstFreeSlot = 5;
    static constexpr std::uint32_t kBodySlotCount = 1024;
    // Keep in step with kTransformSlots in transforms.glsl.
    static constexpr std::uint32_t kSlotCount = kFirstFreeSlot + kBodySlotCount;
    static constexpr std::uint32_t kInvalidSlot = 0xFFFFFFFFu;
    static constexpr std::uint32_t kBufferBytes = kSlotCount * 64;

    // Creates the GPU buffer when a started device is current on this thread (a server or a test
    // without GL keeps only the table). A second manager while one exists is refused as the
    // singleton: it works on its own but never replaces the first.
    TransformManager();
    ~TransformManager();
    TransformManager(const TransformManager&) = delete;
    TransformManager& operator=(const TransformManager&) = delete;

    // The id's slot with the matrix written into it; kInvalidSlot (logged) when no slot is left.
    std::uint32_t addTransform(std::uint32_t id, const glm::mat4& world);
    void removeTransform(std::uint32_t id);
    // kInvalidSlot (logged) for an id that is not registered.
    std::uint32_t getSlot(std::uint32_t id) const;
    // False, silently, for an id that is not registered.
    bool findSlot(std::uint32_t id, std::uint32_t& slot) const;
    // Stores the rigid part of the matrix (scale and shear dropped). Slots out of range are ignored.
    void setTransform(std::uint32_t slot, const glm::mat4& world);
    // Forgets every id and freed slot; the matrices stay.
    void clear();

    const glm::mat4& slotMatrix(std::uint32_t slot) const { return m_slots[slot]; }
    const float* data() const { return &m_slots[0][0][0]; }
    // Writes the whole table into the GPU buffer (nothing without one).
    void upload();
    rend::GLBuffer* getBuffer() const;
    // The buffer as batched geometry lists it among its constant buffers ("CB_TRANSFORMS"); a
    // state without a GPU buffer when there is no device.
    rend::PipelineState* getBufferState() const { return m_pBufferState; }

private:
    std::uint32_t allocateSlot();

    std::unordered_map<std::uint32_t, std::uint32_t> m_idToSlot;
    std::array<glm::mat4, kSlotCount> m_slots;
    rend::PipelineState* m_pBufferState = nullptr;
    std::uint32_t m_uNextSlot = kFirstFreeSlot;
    std::deque<std::uint32_t> m_freeSlots;
};

extern TransformManager* g_vorlixTransformManager;
