#pragma once
// The frame renderer: takes the settings record, draws the 3D frame and presents.
#include <cstdint>

#include "game/Application/RenderSettings.h"
#include "game/States/GameState.h"

class RenderStateManager {
public:
    virtual ~RenderStateManager() = default;
    // False when the device could not be made.
    virtual bool init(std::int32_t width, std::int32_t height) = 0;
    virtual void resize(std::int32_t width, std::int32_t height) = 0;
    virtual std::int32_t getWidth() const = 0;
    virtual std::int32_t getHeight() const = 0;
    virtual void setSettings(const RenderSettings& settings) = 0;
    virtual void clear(const Vec3f& colour) = 0;
    virtual void renderFrame(float dt, const Mat4f& view, const Mat4f& projection, const ViewParams& params) = 0;
    virtual void present() = 0;
};
