#pragma once
// The fixed state row of each of the 32 pass bits: blend mode, depth-stencil mode with its
// stencil reference, and rasterizer state. Depth is reversed everywhere (GREATER is nearer).
#include <cstdint>

#include "VorlixCommon/renderer/RenderStates.h"

namespace rend {

struct PassStateRow {
    std::uint32_t blendMode;
    std::uint32_t depthStencilMode;
    std::uint32_t stencilReference;
    const RasterizerState* rasterizer;
};

// Passes whose draws write depth only (no pixel stage): bits 0, 1 and 12.
constexpr std::uint32_t kDepthOnlyPassMask = 0x1003;

// The row of a single pass bit value (1 << bit); any other value gets the default row (opaque,
// depth-stencil 3, reference 0, solid without culling).
const PassStateRow& passStateRow(std::uint32_t passBitValue);

// Blend states drawn inside a pass by the particles (RenderStates.cpp). Subtract takes the source
// off the target (target - source); multiply scales the target by the source colour and keeps
// the target's alpha.
const BlendState& subtractBlendState();
const BlendState& multiplyBlendState();

class GLDevice;
// Applies the row of the pass bit value to the device.
void applyPassStates(GLDevice& device, std::uint32_t passBitValue);

}  // namespace rend
