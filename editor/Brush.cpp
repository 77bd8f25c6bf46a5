/*
 * Computes each brush's weight from t with a closed formula that does not clamp t. The shared
 * instances are function-local statics, built on first use.
 */
#include "editor/Brush.h"

#include <cmath>

namespace ordwright {

float LinearBrush::weight(float t) const { return t; }
// 3t^2 - 2t^3, flat at both ends: 0.25 gives 0.156 and 0.5 gives 0.5.
float SmoothBrush::weight(float t) const { return std::pow(t, 2.0f) * 3.0f - std::pow(t, 3.0f) * 2.0f; }
float RoundedBrush::weight(float t) const { return 1.0f - (1.0f - t) * (1.0f - t); }
float SharpBrush::weight(float t) const { return t * t; }
float SolidBrush::weight(float) const { return 1.0f; }
// Reaches about 1.197 at the centre and still about 0.013 at the rim, so it neither peaks at 1 nor
// falls to 0.
float GaussBrush::weight(float t) const { return std::exp(-4.4999995f * (1.0f - t) * (1.0f - t)) * 1.1968268f; }

const LinearBrush& LinearBrush::instance() { static const LinearBrush brush; return brush; }
const SmoothBrush& SmoothBrush::instance() { static const SmoothBrush brush; return brush; }
const RoundedBrush& RoundedBrush::instance() { static const RoundedBrush brush; return brush; }
const SharpBrush& SharpBrush::instance() { static const SharpBrush brush; return brush; }
const SolidBrush& SolidBrush::instance() { static const SolidBrush brush; return brush; }
const GaussBrush& GaussBrush::instance() { static const GaussBrush brush; return brush; }

}  // namespace ordwright
