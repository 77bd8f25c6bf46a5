#pragma once
// The one frame renderer: screen targets, shadow map, per-frame constants, the scene (0) and
// preview (1) processors, the shadow cascades and the settings the application copies in each
// frame. renderFrame draws one deferred frame through the frame device.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "VorlixCommon/renderer/FrameDevice.h"
#include "VorlixCommon/renderer/FrameTargets.h"
#include "VorlixCommon/renderer/RenderableProcessor.h"
#include "VorlixCommon/renderer/ShadowCascades.h"

namespace rend {

class RendererI;

class RenderStateManager {
public:
    // The renderer draws the processors' sub-meshes; the device does everything else. Neither is
    // owned by the manager.
    RenderStateManager(RendererI* renderer, FrameDevice* device);
    ~RenderStateManager();
    RenderStateManager(const RenderStateManager&) = delete;
    RenderStateManager& operator=(const RenderStateManager&) = delete;

    // Creates the screen targets, the shadow map for the current settings and the processors.
    void init(std::uint32_t width, std::uint32_t height);
    // Rebuilds the screen targets at the new size; the same size changes nothing.
    void resize(std::uint32_t width, std::uint32_t height);
    void renderFrame(const glm::mat4& view, const glm::mat4& projection, const ViewParams& params, float deltaTime);
    // The game's projection: explicit degrees when above 0, else from the "FOV" setting.
    glm::mat4 makeGameProjection(float explicitDegrees) const;

    RenderableProcessor& processor(std::uint32_t index) { return *m_processors[index > 0 ? 1 : 0]; }
    RendererI* renderer() const { return m_pRenderer; }
    FrameDevice* device() const { return m_pDevice; }
    FrameSettings& settings() { return m_settings; }
    ShadowCascades& shadowCascades() { return m_shadowCascades; }
    void setCameraPosition(const glm::vec3& position) { m_cameraPosition = position; }
    std::uint32_t width() const { return m_uWidth; }
    std::uint32_t height() const { return m_uHeight; }
    float time() const { return m_fTime; }
    // 0 the environment cube map, 1 the flat one.
    std::uint32_t m_uEnvironment = 0;

private:
    void createScreenTargets(std::uint32_t width, std::uint32_t height);
    void render(TargetId frameTarget, float deltaTime);
    void renderShadows(std::uint32_t shadowSize);
    void renderLighting(std::uint32_t shadowSize);
    void renderForward(TargetId frameTarget);
    TargetId renderPostProcessing(TargetId frameTarget, std::uint32_t shadowSize);

    RendererI* m_pRenderer = nullptr;
    FrameDevice* m_pDevice = nullptr;
    std::array<std::unique_ptr<RenderableProcessor>, 2> m_processors;
    ShadowCascades m_shadowCascades;
    FrameSettings m_settings;
    glm::mat4 m_view{1.0f};
    glm::mat4 m_projection{1.0f};
    glm::vec3 m_cameraPosition{0.0f};
    glm::vec3 m_clearColour{145.0f / 255.0f, 247.0f / 255.0f, 1.0f};
    float m_fClearColourW = 100.0f;
    float m_fNear = 0.1f;
    float m_fFar = 2000.0f;
    float m_fTime = 0.0f;
    std::uint32_t m_uWidth = 0;
    std::uint32_t m_uHeight = 0;
    bool m_bAppliedVSync = false;
    bool m_bInitialised = false;
};

// The manager the rest of the engine registers renderables with; null when none exists.
extern RenderStateManager* g_vorlixRenderStateManager;

}  // namespace rend
