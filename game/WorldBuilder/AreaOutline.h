#pragma once
// The outline of a square of ground in frame pixels, as the world builder draws it around the
// cells a tile or an eraser would take. Corners behind the camera are cut off where the square's
// edges cross the camera plane, so a square half behind the camera still outlines what is seen.
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "VorlixCommon/Framework/MathTypes.h"

namespace worldbuilder {

// The square's lowest corner and its side in cells; the frame's size in pixels. No point, or at
// least three.
std::vector<glm::vec2> computeAreaOutline(const glm::mat4& view, const glm::mat4& projection, const Vec3f& corner,
                                          std::int32_t size, float frameWidth, float frameHeight, float nearPlane);

}  // namespace worldbuilder
