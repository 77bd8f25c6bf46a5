#pragma once
// Effects: sounds, particles and animations played together.
#include <cstdint>

class EffectManager {
public:
    virtual ~EffectManager() = default;
    virtual void initialize() = 0;
    virtual void preRender(float dt) = 0;
    virtual void synchronize() = 0;
    // Set by the simulation step from the "Particles" setting each frame.
    virtual void setParticlesEnabled(bool enabled) = 0;
    virtual bool areParticlesEnabled() const = 0;
};
