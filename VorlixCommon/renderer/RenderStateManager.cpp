/*
 * Owns the frame's processors and drives the device through the life of its targets. The
 * constructor makes both processors, init creates the size-dependent targets and the shadow map,
 * and resize replaces only the former. renderFrame stores the frame's view values in members and
 * then hands over to render, which is passed just the target and the time step. The first manager
 * also publishes itself globally and receives the removals of dying renderables.
 */
#include "VorlixCommon/renderer/RenderStateManager.h"

#include <algorithm>

namespace rend {

RenderStateManager* g_vorlixRenderStateManager = nullptr;

RenderStateManager::RenderStateManager(RendererI* renderer, FrameDevice* device)
    : m_pRenderer(renderer), m_pDevice(device)
{
    m_processors[0] = std::make_unique<RenderableProcessor>(renderer, 0);
    m_processors[1] = std::make_unique<RenderableProcessor>(renderer, 1);
    // A further manager created while one is registered still works, but neither replaces the
    // global pointer nor takes over the remove hook.
    if (g_vorlixRenderStateManager != nullptr)
        return;
    g_vorlixRenderStateManager = this;
    // A renderable destroyed while registered leaves the processor it names.
    Renderable::setRemoveHook([this](Renderable& renderable, std::uint16_t index, std::uint32_t bits) {
        m_processors[index > 0 ? 1 : 0]->removeRenderable(&renderable, bits);
    });
}

RenderStateManager::~RenderStateManager()
{
    // The hook captures this, so the manager that installed it clears it here, before its
    // processors are destroyed.
    if (g_vorlixRenderStateManager == this) {
        Renderable::setRemoveHook({});
        g_vorlixRenderStateManager = nullptr;
    }
    // Without a completed init there are no device targets to give back.
    if (m_bInitialised) {
        m_pDevice->createShadowMap(0);
        m_pDevice->releaseScreenTargets();
    }
}

void RenderStateManager::createScreenTargets(std::uint32_t width, std::uint32_t height)
{
    for (const TargetSpec& spec : screenTargetSpecs(width, height))
        m_pDevice->createTarget(spec);
}

void RenderStateManager::init(std::uint32_t width, std::uint32_t height)
{
    createScreenTargets(width, height);
    const std::uint32_t shadowSize = shadowMapSize(m_settings.shadowResolution);
    if (shadowSize != 0)
        m_pDevice->createShadowMap(shadowSize);
    // Stored even when the size is 0 and no map was created, so the cascades hold the same size
    // that was decided here.
    m_shadowCascades.m_uShadowMapSize = shadowSize;
    m_uWidth = width;
    m_uHeight = height;
    m_bInitialised = true;
}

void RenderStateManager::resize(std::uint32_t width, std::uint32_t height)
{
    if (width == m_uWidth && height == m_uHeight)
        return;
    m_pDevice->releaseScreenTargets();
    m_pDevice->resizeBackBuffer(width, height);
    createScreenTargets(width, height);
    m_uWidth = width;
    m_uHeight = height;
}

glm::mat4 RenderStateManager::makeGameProjection(float explicitDegrees) const
{
    // A height of 0 gives aspect 1 instead of a division by zero.
    const float aspect = m_uHeight > 0 ? static_cast<float>(m_uWidth) / static_cast<float>(m_uHeight) : 1.0f;
    return reversedPerspective(gameFieldOfView(m_settings.fov, explicitDegrees), aspect, 0.1f, 2000.0f);
}

void RenderStateManager::renderFrame(const glm::mat4& view, const glm::mat4& projection, const ViewParams& params,
                                     float deltaTime)
{
    m_fNear = params.nearDistance;
    m_fFar = params.farDistance;
    m_view = view;
    m_projection = projection;
    m_clearColour = params.clearColour;
    m_fClearColourW = params.clearColourW;
    // The device call stands first so that it also runs with a null target; swapping the operands
    // would skip it. Drawing goes to the caller's target only if the call succeeds and the pointer
    // is set.
    const bool toCaller = m_pDevice->setCallerTarget(params.renderTarget) && params.renderTarget != nullptr;
    render(toCaller ? TargetId::CallerTarget : TargetId::SceneColourA, deltaTime);
}

}  // namespace rend
