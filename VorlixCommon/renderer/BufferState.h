#pragma once
// Buffer states of the frame's own objects (batches, constants, built-in geometry).
#include <cstdint>

namespace rend {

class GLDevice;
class PipelineState;

// The current device when it has started; null on a server or under a recording test.
GLDevice* startedDevice();

// A counted state of the binding kind with its size, stride and name. The GPU buffer (usage of
// resource::BufferUsage, initial data or null) is made only on a started device.
PipelineState* createBufferState(const char* name, const void* data, std::uint32_t size, std::uint32_t stride,
                                 std::uint32_t usage, std::uint32_t binding);

}  // namespace rend
