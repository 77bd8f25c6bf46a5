#pragma once
// Value constants shared across the engine. Quaternions are stored x, y, z, w; floats are single
// precision and computed the way the values were first derived, so they match bit for bit.
#include "VorlixCommon/Framework/Uuid.h"

#include <MyGUI_Colour.h>
#include <glm/gtc/quaternion.hpp>

// The nil uuid: copied into uuid fields to clear them, compared against to test whether one is set.
inline constexpr Uuid zeroConstant16{};

// 90 degrees about +X: (0.707106769, 0, 0, 0.707106769).
extern const glm::quat rotationX90;
// 25 degrees about +X: (0.21643962, 0, 0, 0.976296008).
extern const glm::quat rotationX25;
// Rotation of the character model's fixed transform: 180 degrees about +Z times 90 degrees about
// +X, about (-3.09086197e-8, 0.707106769, 0.707106769, -3.09086197e-8). x and w are not zero:
// single-precision cos(pi/2) is -4.37113883e-8. Position (0, 0, 0) and scale (1, 1, 1).
extern const glm::quat characterModelRotation;

// Highlighted GUI text: orange. Dimmed GUI text: grey.
extern const MyGUI::Colour uiHighlightColour;
extern const MyGUI::Colour uiDimColour;

// The Hamilton product a * b with every step in single precision, in the order written out
// (no fused multiply-add), so the constants above come out the same on every compiler.
glm::quat multiplyQuaternions(const glm::quat& a, const glm::quat& b);
