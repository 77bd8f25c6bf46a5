#pragma once
// The application's per-frame copy of the graphics settings, handed to the renderer as one record.
#include <cstdint>

struct RenderSettings {
    std::int32_t FOV = 0;
    std::int32_t ShadowResolution = 0;
    std::int32_t ShadowQuality = 0;
    std::int32_t SSAO = 0;
    bool VerticalSync = false;
    bool FXAA = false;
    bool DOF = false;
    bool Bloom = false;
    bool Godrays = false;
    bool DynamicLights = false;
};
