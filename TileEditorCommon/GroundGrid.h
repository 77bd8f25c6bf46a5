#pragma once
// The arithmetic of an editable ground grid that both editors' surfaces share: a vertex every
// 2 world units, heights in a row-major array of (quadsX + 1) x (quadsY + 1), and cell sections
// of 32 x 32 quads and 64 x 64 texels.
#include <cstddef>
#include <cstdint>

#include <glm/vec3.hpp>

namespace tilebuilder {

// The unit normal of an inner vertex from the height differences of its neighbours across
// (right minus left, top minus bottom).
glm::vec3 groundNormal(float dx, float dy);
// Six indices per quad, each quad cut along the diagonal whose ends differ less in height (ties
// along the other one); `indices` holds quadsX x quadsY x 6.
void splitGroundQuads(const float* heights, int quadsX, int quadsY, std::uint32_t* indices);
// Scales the three low bytes by 1 - t and keeps the high byte.
std::uint32_t darkenPackedColour(std::uint32_t colour, float t);
// Bytes of one cell section at a detail level 0..5 (0 outside): heights with colours, then
// texel weights, 8 bytes each.
std::size_t groundLevelSize(int level);

}  // namespace tilebuilder
