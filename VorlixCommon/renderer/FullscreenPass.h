#pragma once
// Full-screen passes: one shader permutation drawn over the whole target with the shared quad.
//
// The quad is one immutable vertex buffer of six vertices {x, y, z, w, u, v} (stride 24) forming
// two triangles over the unit square, texture coordinates equal to positions; vertex shaders map
// it to clip space. It is made on the first createFullscreenPass and lives until the device that
// made it shuts down (releaseFullscreenQuad).
#include <cstdint>

#include "VorlixCommon/Resources/ShaderResource.h"

namespace rend {

class PipelineState;

// A copy of the description; builds the quad (and its input layout against this description's
// vertex stage) on first use.
ShaderDesc createFullscreenPass(const ShaderDesc& description);
// Blend mode, then the depth-stencil mode with the stencil reference (modes above 14 keep the
// bound state), solid fill without culling, the permutation's stages, and six vertices of the quad.
// Draws nothing when the permutation is missing.
void drawFullscreenPass(const ShaderDesc& description, std::uint32_t blendMode, std::uint32_t depthStencilMode,
                        std::uint8_t stencilReference);
// The shared quad, or null before the first createFullscreenPass.
PipelineState* getFullscreenQuad();
// Deletes the quad; the device calls it when it shuts down.
void releaseFullscreenQuad();

}  // namespace rend
