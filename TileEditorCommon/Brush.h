#pragma once
// Brush falloffs: how strongly a stamp moves a sample, from t = 1 at the stroke centre to t = 0 at
// its rim. One shared, immutable instance of each kind; strokes point at one of them.
namespace tilebuilder {

class Brush {
public:
    virtual ~Brush() = default;
    virtual float falloff(float t) const = 0;
};

class LinearBrush final : public Brush {
public:
    float falloff(float t) const override;
};
class SmoothBrush final : public Brush {
public:
    float falloff(float t) const override;
};
class RoundedBrush final : public Brush {
public:
    float falloff(float t) const override;
};
class SharpBrush final : public Brush {
public:
    float falloff(float t) const override;
};
class SolidBrush final : public Brush {
public:
    float falloff(float t) const override;
};
// A normal density with standard deviation 1/3 at 1 - t: the only kind above 1 near the centre.
class GaussBrush final : public Brush {
public:
    float falloff(float t) const override;
};

const Brush& linearBrush();
const Brush& smoothBrush();
const Brush& roundedBrush();
const Brush& sharpBrush();
const Brush& solidBrush();
const Brush& gaussBrush();

// One stamp of a stroke, as the surface and the grass take it.
struct BrushStroke {
    float centerX = 0.0f;
    float centerY = 0.0f;
    float radius = 0.0f;  // metres
    float amount = 0.0f;  // 0..1
    const Brush* brush = nullptr;
};

// The weight of a sample at (x, y); false (and no weight) for a sample beyond the radius.
bool strokeWeight(const BrushStroke& stroke, float x, float y, float& weight);

// Brush size and strength as the tools keep them: size 1..100, strength 0..100.
int clampBrushSize(int size);
int clampBrushStrength(int strength);
// Stroke radius in metres for a brush size on a tile `widthCells` cells wide: size 100 gives half
// the tile's width.
float brushRadius(int size, int widthCells);

// Turns the time a button is held into stamps: a stamp per whole 0.05 s accumulated, their
// amount proportional to the stamped time and capped at 1.
class StrokeTimer {
public:
    static constexpr float kStep = 0.05f;
    // Adds dt; true with the stamp's amount when a stamp is due (only when `hit`).
    bool advance(float dt, bool hit, int strength, float& amount);
    // The first frame of the next press stamps at once.
    void reset() { m_fTimer = kStep; }
    float value() const { return m_fTimer; }

private:
    float m_fTimer = kStep;
};

}  // namespace tilebuilder
