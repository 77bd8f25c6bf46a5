/*
 * Maps ids to slots in a CPU-side matrix table and copies that table to a GPU buffer on request.
 * Registering an id takes a freed slot or the next unused one, then stores the rigid part of its
 * matrix there. Matrix writes touch only the CPU table, so they reach the GPU buffer when upload
 * runs.
 */
#include "VorlixCommon/renderer/TransformManager.h"

#include <glm/gtc/quaternion.hpp>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/renderer/BufferState.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/PipelineState.h"

TransformManager* g_vorlixTransformManager = nullptr;

TransformManager::TransformManager()
{
    m_slots.fill(glm::mat4(1.0f));
    VORLIX_ASSERT(g_vorlixTransformManager == nullptr);
    if (g_vorlixTransformManager == nullptr)
        g_vorlixTransformManager = this;

    // The identity fill above comes first because the table's address is handed out here.
    m_pBufferState = rend::createBufferState("CB_TRANSFORMS", data(), kBufferBytes, 64,
                                             rend::resource::BufferUsage_Dynamic, rend::BIND_CONSTANT_BUFFER);
}

TransformManager::~TransformManager()
{
    if (g_vorlixTransformManager == this)
        g_vorlixTransformManager = nullptr;
    rend::PipelineState::destroy(m_pBufferState);
}

rend::GLBuffer* TransformManager::getBuffer() const
{
    return m_pBufferState->m_buffer.get();
}

bool TransformManager::findSlot(std::uint32_t id, std::uint32_t& slot) const
{
    auto found = m_idToSlot.find(id);
    if (found == m_idToSlot.end())
        return false;
    slot = found->second;
    return true;
}

std::uint32_t TransformManager::allocateSlot()
{
    // Freed slots go before unused ones, so m_uNextSlot advances only when every slot handed out
    // so far is still in use.
    if (!m_freeSlots.empty()) {
        const std::uint32_t slot = m_freeSlots.front();
        m_freeSlots.pop_front();
        return slot;
    }
    // Slot 1028 is the last one given; the counter then rests at 1029 and this test fails.
    if (m_uNextSlot < kSlotCount)
        return m_uNextSlot++;
    LOG_ERROR("ERROR: Out of Transform indices!");
    return kInvalidSlot;
}

std::uint32_t TransformManager::addTransform(std::uint32_t id, const glm::mat4& world)
{
    auto found = m_idToSlot.find(id);
    std::uint32_t slot = found != m_idToSlot.end() ? found->second : allocateSlot();
    // Leaving before the map is written keeps a refused id unregistered, so a later call can try
    // again.
    if (slot == kInvalidSlot)
        return slot;
    m_idToSlot[id] = slot;
    setTransform(slot, world);
    return slot;
}

void TransformManager::removeTransform(std::uint32_t id)
{
    auto found = m_idToSlot.find(id);
    if (found == m_idToSlot.end()) {
        LOG_ERROR("Destroy custom transform: No transform at id ", id, " found.");
        return;
    }
    // The matrix stays in the slot until its next owner overwrites it.
    m_freeSlots.push_back(found->second);
    m_idToSlot.erase(found);
}

std::uint32_t TransformManager::getSlot(std::uint32_t id) const
{
    auto found = m_idToSlot.find(id);
    if (found == m_idToSlot.end()) {
        LOG_ERROR("Get transform idx: No transform at id ", id, " found.");
        return kInvalidSlot;
    }
    return found->second;
}

void TransformManager::setTransform(std::uint32_t slot, const glm::mat4& world)
{
    // This also stops kInvalidSlot from indexing the table when a caller passes on a failed
    // registration.
    if (slot >= kSlotCount)
        return;
    // Columns 0-2 are the basis; dividing out their lengths leaves the rotation even when the
    // caller's matrix carries scale.
    glm::mat3 basis(world);
    // A column (0, 2, 0) becomes (0, 1, 0); a zero column is left alone to avoid dividing by zero.
    for (int axis = 0; axis < 3; ++axis) {
        const float length = glm::length(basis[axis]);
        if (length > 0.0f)
            basis[axis] /= length;
    }
    const glm::quat rotation = glm::normalize(glm::quat_cast(basis));
    glm::mat4 rigid = glm::mat4_cast(rotation);
    rigid[3] = glm::vec4(world[3][0], world[3][1], world[3][2], 1.0f);
    m_slots[slot] = rigid;
}

void TransformManager::clear()
{
    m_idToSlot.clear();
    m_freeSlots.clear();
    // Numbering restarts, so the free queue must be emptied too, or one slot could go to two ids.
    m_uNextSlot = kFirstFreeSlot;
}

void TransformManager::upload()
{
    if (m_pBufferState->m_buffer)
        m_pBufferState->m_buffer->updateDynamic(data(), kBufferBytes);
}
