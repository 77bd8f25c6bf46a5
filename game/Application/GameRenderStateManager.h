#pragma once
// The game's frame renderer: the deferred frame over the platform's GL renderer, with the play
// session's scene registered in it while a session runs. Without a GL renderer (a platform with
// no GPU) it keeps the settings and counts frames but draws nothing.
#include <cstdint>
#include <memory>

#include "game/Application/AppPlatform.h"
#include "game/Services/RenderStateManager.h"

class DebugDrawer;
class SessionScene;
class ShaderResource;

namespace rend {
class GLFrameDevice;
class LightRenderer;
class PipelineState;
class RenderStateManager;
struct FrameTarget;
}  // namespace rend

class GameRenderStateManager : public RenderStateManager {
public:
    explicit GameRenderStateManager(AppPlatform* platform);
    ~GameRenderStateManager() override;
    GameRenderStateManager(const GameRenderStateManager&) = delete;
    GameRenderStateManager& operator=(const GameRenderStateManager&) = delete;

    bool init(std::int32_t width, std::int32_t height) override;
    void resize(std::int32_t width, std::int32_t height) override;
    std::int32_t getWidth() const override { return m_iWidth; }
    std::int32_t getHeight() const override { return m_iHeight; }
    void setSettings(const RenderSettings& settings) override;
    void clear(const Vec3f& colour) override;
    // Draws the deferred frame while the scene holds something to draw; the state's clear colour
    // is the frame's background.
    void renderFrame(float dt, const Mat4f& view, const Mat4f& projection, const ViewParams& params) override;
    void present() override;

    // The next frames go into this target (of the screen's size) instead of the back buffer;
    // null goes back to the back buffer. Not owned.
    void setFrameTarget(rend::FrameTarget* target) { m_pFrameTarget = target; }

    const RenderSettings& settings() const { return m_settings; }
    std::uint32_t framesRequested() const { return m_uFramesRequested; }
    std::uint32_t framesDrawn() const { return m_uFramesDrawn; }
    std::uint32_t framesPresented() const { return m_uFramesPresented; }
    // Null without a GL renderer.
    rend::RenderStateManager* frame() const { return m_frame.get(); }
    rend::GLFrameDevice* frameDevice() const { return m_frameDevice.get(); }
    DebugDrawer* debugDrawer() const { return m_debugDrawer.get(); }
    // The frame's point and spot lights, drawn once and then emptied; null without a GL renderer.
    rend::LightRenderer* lights() const { return m_lights.get(); }
    // Null while no play session runs.
    SessionScene* sessionScene() const { return m_scene.get(); }

private:
    // Builds the session's scene when a session has a visible world, drops it when the session ends.
    void followSession();
    void createLights();
    bool sceneIsEmpty() const;

    AppPlatform* m_pPlatform;
    std::unique_ptr<rend::GLFrameDevice> m_frameDevice;
    std::unique_ptr<rend::RenderStateManager> m_frame;
    std::unique_ptr<ShaderResource> m_lineShader;
    std::unique_ptr<DebugDrawer> m_debugDrawer;
    std::unique_ptr<ShaderResource> m_pointLightShader;
    std::unique_ptr<ShaderResource> m_spotLightShader;
    rend::PipelineState* m_pSphereVolume = nullptr;
    rend::PipelineState* m_pConeVolume = nullptr;
    std::unique_ptr<rend::LightRenderer> m_lights;
    std::unique_ptr<SessionScene> m_scene;
    rend::FrameTarget* m_pFrameTarget = nullptr;
    RenderSettings m_settings;
    Vec3f m_clearColour{0.25f, 0.25f, 0.75f};
    std::int32_t m_iWidth = 0;
    std::int32_t m_iHeight = 0;
    std::uint32_t m_uFramesRequested = 0;
    std::uint32_t m_uFramesDrawn = 0;
    std::uint32_t m_uFramesPresented = 0;
};
