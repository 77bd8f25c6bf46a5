#pragma once
// The particle systems and their renderer.
#include <cstdint>
#include "game/States/GameState.h"

class ParticleSystemManager {
public:
    virtual ~ParticleSystemManager() = default;
    virtual void attachRenderer() = 0;
    virtual void initialize() = 0;
    virtual void loadResources() = 0;
    virtual bool areResourcesLoaded() const = 0;
    virtual void setViewMatrix(const Mat4f& view) = 0;
    virtual void preRender(const Vec3f& direction, float dt) = 0;
    virtual void synchronize() = 0;
    virtual void cleanup() = 0;
};
