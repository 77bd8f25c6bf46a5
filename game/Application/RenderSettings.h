#pragma once
// The application's per-frame copy of the graphics settings, handed to the renderer as one record.
#include <cstdint>

#include "game/Application/AppPlatform.h"
#include "game/States/GameState.h"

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

// The frame renderer until the renderer subsystem exists: keeps the settings record, counts the
// 3D frames it was asked for and clears and presents through the platform's device.
class StandInRenderStateManager {
public:
    explicit StandInRenderStateManager(AppPlatform* platform) : m_pPlatform(platform) {}
    bool init(std::int32_t width, std::int32_t height)
    {
        m_iWidth = width;
        m_iHeight = height;
        return m_pPlatform == nullptr || m_pPlatform->initDevice(width, height);
    }
    void resize(std::int32_t width, std::int32_t height)
    {
        if (m_pPlatform != nullptr) m_pPlatform->resizeDevice(width, height);
        m_iWidth = width;
        m_iHeight = height;
    }
    void clear(const Vec3f& colour)
    {
        if (m_pPlatform != nullptr) m_pPlatform->clear(colour);
    }
    void renderFrame(float dt, const Mat4f& view, const Mat4f& projection, const ViewParams& params) { ++m_uFramesRendered; }
    void present()
    {
        ++m_uFramesPresented;
        if (m_pPlatform != nullptr) m_pPlatform->present(m_settings.VerticalSync);
    }

    RenderSettings m_settings;
    std::int32_t m_iWidth = 0;
    std::int32_t m_iHeight = 0;
    std::uint32_t m_uFramesRendered = 0;
    std::uint32_t m_uFramesPresented = 0;

private:
    AppPlatform* m_pPlatform;
};
