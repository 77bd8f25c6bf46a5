/*
 * Computes how much a brush stamp affects a sample and when stamps fall due. strokeWeight turns a
 * distance into t and passes it through the stroke's falloff, while StrokeTimer supplies an amount
 * from held time. The brush instances hold no state, so strokes can share them by pointer.
 */
#include "TileEditorCommon/Brush.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tilebuilder {

float LinearBrush::falloff(float t) const { return t; }
float SmoothBrush::falloff(float t) const
{
    return float(std::pow(double(t), 2.0) * 3.0 - std::pow(double(t), 3.0) * 2.0);
}
float RoundedBrush::falloff(float t) const { return 1.0f - (1.0f - t) * (1.0f - t); }
float SharpBrush::falloff(float t) const { return t * t; }
float SolidBrush::falloff(float t) const { return t <= 1.0f ? 1.0f : 0.0f; }

namespace {
// The stored single-precision constants, by bit pattern: -1 / (2 (1/3)^2) rounds to just above
// -4.5, and 3 / sqrt(2 pi).
float fromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
const float kGaussExponent = fromBits(0xC08FFFFFu);
const float kGaussScale = fromBits(0x3F99319Fu);
}  // namespace

float GaussBrush::falloff(float t) const
{
    // At t = 1 this gives about 1.197; at the rim it is still about 0.013, not zero.
    const float u = 1.0f - t;
    return std::exp(kGaussExponent * u * u) * kGaussScale;
}

const Brush& linearBrush() { static const LinearBrush brush; return brush; }
const Brush& smoothBrush() { static const SmoothBrush brush; return brush; }
const Brush& roundedBrush() { static const RoundedBrush brush; return brush; }
const Brush& sharpBrush() { static const SharpBrush brush; return brush; }
const Brush& solidBrush() { static const SolidBrush brush; return brush; }
const Brush& gaussBrush() { static const GaussBrush brush; return brush; }

bool strokeWeight(const BrushStroke& stroke, float x, float y, float& weight)
{
    const float dx = x - stroke.centerX;
    const float dy = y - stroke.centerY;
    // Rejecting a zero radius here keeps the division below valid. A sample exactly on the rim
    // passes with t = 0, where the solid brush still gives full weight.
    if (dx * dx + dy * dy > stroke.radius * stroke.radius || stroke.radius <= 0.0f) return false;
    const float d = std::sqrt(dx * dx + dy * dy);
    const float t = std::max(0.0f, 1.0f - d / stroke.radius);
    const Brush& brush = stroke.brush != nullptr ? *stroke.brush : linearBrush();
    // With radius 4 and distance 3, t is 0.25: linear gives 0.25, sharp 0.0625 and smooth 0.15625,
    // each times the amount.
    weight = brush.falloff(t) * stroke.amount;
    return true;
}

// Size 0 would make a zero radius (every weight 0 / 0), negative values invert the brushes.
int clampBrushSize(int size) { return std::clamp(size, 1, 100); }
int clampBrushStrength(int strength) { return std::clamp(strength, 0, 100); }

float brushRadius(int size, int widthCells) { return float(size * widthCells * 64) * 0.005f; }

bool StrokeTimer::advance(float dt, bool hit, int strength, float& amount)
{
    m_fTimer += dt;
    if (!hit || m_fTimer < kStep) return false;
    const int steps = int(m_fTimer * 20.0f);
    const float stamped = float(steps) * kStep;
    // Only whole steps are taken off, so the remainder counts towards the next stamp. From 0.05 s,
    // a 0.016 s frame stamps once and leaves 0.016; at strength 50 the amount is 0.05 * 0.5 * 10 =
    // 0.25.
    m_fTimer -= stamped;
    amount = std::min(1.0f, stamped * (float(strength) * 0.01f) * 10.0f);
    return true;
}

}  // namespace tilebuilder
