/*
 * Builds the state object that describes a buffer and attaches a GPU buffer to it only when a
 * started device is current.
 */
#include "VorlixCommon/renderer/BufferState.h"

#include "VorlixCommon/Framework/AllocationCounters.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/PipelineState.h"

namespace rend {

GLDevice* startedDevice()
{
    GLDevice* device = GLDevice::getCurrent();
    return device != nullptr && device->isStarted() ? device : nullptr;
}

PipelineState* createBufferState(const char* name, const void* data, std::uint32_t size, std::uint32_t stride,
                                 std::uint32_t usage, std::uint32_t binding)
{
    PipelineState* state = PipelineState::create();
    state->m_uBinding = binding;
    state->m_uSize = size;
    state->m_uStride = stride;
    state->setName(name);
    GLDevice* device = startedDevice();
    // A size of 0 skips the GPU buffer too: m_buffer is not set, and the caller gets a state with
    // just its name, size, stride and binding.
    if (device != nullptr && size > 0) {
        state->m_buffer = std::make_unique<GLBuffer>();
        countAllocation();
        state->m_buffer->m_name = name;
        device->createBuffer(data, *state->m_buffer, {size, stride, usage});
    }
    return state;
}

}  // namespace rend
