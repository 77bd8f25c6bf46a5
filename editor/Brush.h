#pragma once
// Fall-off shapes of the editing brushes: the weight of a point at t, where t is 1 at the brush
// centre and 0 at its rim. One process-wide instance of each kind; the tool settings point at one.
namespace ordwright {

class Brush {
public:
    virtual ~Brush() = default;
    virtual float weight(float t) const = 0;
};

class LinearBrush : public Brush {
public:
    float weight(float t) const override;
    static const LinearBrush& instance();
};

class SmoothBrush : public Brush {
public:
    float weight(float t) const override;
    static const SmoothBrush& instance();
};

class RoundedBrush : public Brush {
public:
    float weight(float t) const override;
    static const RoundedBrush& instance();
};

class SharpBrush : public Brush {
public:
    float weight(float t) const override;
    static const SharpBrush& instance();
};

class SolidBrush : public Brush {
public:
    float weight(float t) const override;
    static const SolidBrush& instance();
};

class GaussBrush : public Brush {
public:
    float weight(float t) const override;
    static const GaussBrush& instance();
};

// One application of the current brush: centre and radius in world units, strength of the step.
struct BrushStroke {
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
    float strength = 0.0f;
    const Brush* brush = nullptr;
};

}  // namespace ordwright
