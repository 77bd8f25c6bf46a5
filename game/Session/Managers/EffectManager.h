#pragma once
// Effects: sounds, particles and animations played together.
#include <cstdint>
#include <memory>
#include <string>

#include "VorlixCommon/Framework/MathTypes.h"

// One effect set made by name and placed by its owner (not hosted by an object).
class Effect {
public:
    virtual ~Effect() = default;
    virtual void start() = 0;
    virtual void setPosition(const Vec3f& position) = 0;
    // Stops every running instance; the effect plays nothing afterwards.
    virtual void destroy() = 0;
};

class EffectManager {
public:
    virtual ~EffectManager() = default;
    virtual void initialize() = 0;
    virtual void preRender(float dt) = 0;
    virtual void synchronize() = 0;
    // Set by the simulation step from the "Particles" setting each frame.
    virtual void setParticlesEnabled(bool enabled) = 0;
    virtual bool areParticlesEnabled() const = 0;
    // A new effect with no host, not started. Never empty: an unknown name gives an effect that
    // plays nothing.
    virtual std::shared_ptr<Effect> createEffect(const std::string& name) = 0;
};
