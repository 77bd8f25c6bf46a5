/*
 * Draws the deferred frame through the platform's GL renderer, and only stores settings and counts
 * frames when there is none. init builds the frame, the debug drawer and the lights once; after
 * that, resize and setSettings pass their values on to the frame. renderFrame first creates or
 * drops the session's scene, gives up if no pass list holds anything, and otherwise sets the
 * camera, queues the effects' lights and draws. Settings reach the frame only when setSettings is
 * called after init has made it.
 */
#include "game/Application/GameRenderStateManager.h"

#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#include "VorlixCommon/Effects/EffectInstance.h"
#include "VorlixCommon/Resources/MaterialManager.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/Resources/ShaderResource.h"
#include "VorlixCommon/World/WorldManager.h"
#include "game/Menu/MenuScene.h"
#include "VorlixCommon/renderer/BuiltInGeometry.h"
#include "VorlixCommon/renderer/DebugDrawer.h"
#include "VorlixCommon/renderer/LightRenderer.h"
#include "VorlixCommon/renderer/PipelineState.h"
#include "VorlixCommon/renderer/GLDevice.h"
#include "VorlixCommon/renderer/GLFrameDevice.h"
#include "VorlixCommon/renderer/GLShader.h"
#include "VorlixCommon/renderer/GLRenderer.h"
#include "VorlixCommon/renderer/RenderStateManager.h"
#include "game/ObjectModel/GameObjectManager.h"
#include "game/Session/SessionScene.h"

namespace {

// make_mat4 copies sixteen consecutive floats in column order and does not transpose, so Mat4f's
// array is taken as column-major. renderFrame depends on this when it reads the camera position
// from the fourth column.
glm::mat4 toGlm(const Mat4f& matrix) { return glm::make_mat4(matrix.m.data()); }

// The skinned characters, their body parts, the hands and the hand tools are drawn with this
// file's materials.
constexpr const char* kGameCharacterMaterialFile = "$GAME_DATA/Character/Materials/charactermaterials.json";

}  // namespace

GameRenderStateManager::GameRenderStateManager(AppPlatform* platform) : m_pPlatform(platform) {}

GameRenderStateManager::~GameRenderStateManager()
{
    // Renderables leave the frame before it goes, and the frame before its device.
    m_scene.reset();
    // The device exists only if init found a renderer. It holds raw pointers to the drawer and the
    // light renderer, so both are unhooked before the objects are freed.
    if (m_frameDevice) {
        m_frameDevice->setDebugDrawer(nullptr);
        m_frameDevice->setLightRenderer(nullptr);
    }
    // Users go before what they use: the drawer was given a raw pointer to the line shader, and
    // the light renderer raw pointers to the light shaders and both volumes.
    m_debugDrawer.reset();
    m_lights.reset();
    // The volumes are raw pointers owned by this class, so they need this explicit release; the
    // light renderer only borrowed them.
    rend::PipelineState::destroy(m_pSphereVolume);
    rend::PipelineState::destroy(m_pConeVolume);
    m_pointLightShader.reset();
    m_spotLightShader.reset();
    m_lineShader.reset();
    m_frame.reset();
    m_frameDevice.reset();
}

// Returns false only when the platform's device fails to start. Having no platform or no renderer
// counts as success, and the manager then runs without drawing. A repeated call stops at the
// m_frame check and keeps the objects already built.
bool GameRenderStateManager::init(std::int32_t width, std::int32_t height)
{
    m_iWidth = width;
    m_iHeight = height;
    if (m_pPlatform == nullptr)
        return true;
    if (!m_pPlatform->initDevice(width, height))
        return false;
    rend::GLRenderer* renderer = m_pPlatform->renderer();
    if (renderer == nullptr || m_frame)
        return true;
    // The device comes first because the frame takes a raw pointer to it; the destructor releases
    // them in the opposite order.
    m_frameDevice = std::make_unique<rend::GLFrameDevice>(*renderer);
    m_frame = std::make_unique<rend::RenderStateManager>(renderer, m_frameDevice.get());
    m_frame->init(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    // The part and character materials' shaders, before any renderable names one of them: a
    // renderable whose shader is not registered is never drawn.
    if (g_vorlixResourceManager != nullptr) {
        MaterialManager::loadMaterialFile(*g_vorlixResourceManager, kGameCharacterMaterialFile, {});
        MaterialManager::loadPartShaders(*g_vorlixResourceManager);
        MaterialManager::loadToolShaders(*g_vorlixResourceManager);
        MaterialManager::loadParticleShaders(*g_vorlixResourceManager);
        MaterialManager::loadTerrainShaders(*g_vorlixResourceManager);
        MaterialManager::loadViewShaders(*g_vorlixResourceManager);
    }

    m_lineShader = std::make_unique<ShaderResource>("$GAME_DATA/Shaders/glsl/debugdrawer.glsl");
    m_lineShader->addPermutation("mainVS", "mainPS", {});
    m_debugDrawer = std::make_unique<DebugDrawer>();
    m_debugDrawer->init(m_lineShader.get());
    m_frameDevice->setDebugDrawer(m_debugDrawer.get());
    createLights();
    return true;
}

// Needs the frame device, because the finished light renderer is registered with it at the end.
// init calls this once per frame object; a second run would overwrite the raw volume pointers and
// lose the first pair.
void GameRenderStateManager::createLights()
{
    m_pointLightShader = std::make_unique<ShaderResource>("$GAME_DATA/Shaders/glsl/light_point.glsl");
    m_spotLightShader = std::make_unique<ShaderResource>("$GAME_DATA/Shaders/glsl/light_spot.glsl");
    for (ShaderResource* shader : {m_pointLightShader.get(), m_spotLightShader.get()})
        shader->addPermutation("mainVS", "mainPS", {});
    m_pSphereVolume = rend::createSphereVolumeBuffer();
    m_pConeVolume = rend::createConeVolumeBuffer();
    // A light shader that did not build leaves the lights off (logged by the renderer).
    auto usable = [](ShaderResource& shader) {
        // The lookup must use the same entry points and empty define list that were added above.
        // Each light kind is judged alone: if only the spot shader is unusable, the renderer gets
        // null for spots and still gets the point shader.
        rend::GLShader* built = shader.getPermutation({"mainVS", "mainPS", {}, &shader});
        return built != nullptr && built->isUsable() ? &shader : nullptr;
    };
    if (rend::GLDevice* device = rend::GLDevice::getCurrent())
        device->finishShaderCompiles();
    // The usable calls run here, after the pending compiles were finished, so they judge the built
    // shaders.
    m_lights = std::make_unique<rend::LightRenderer>(usable(*m_spotLightShader), m_pConeVolume,
                                                     usable(*m_pointLightShader), m_pSphereVolume);
    m_frameDevice->setLightRenderer(m_lights.get());
}

// A size with a zero or negative side does not reach the frame. After 1280 by 720 and then 0 by 0,
// the frame stays at 1280 by 720 while getWidth returns 0.
void GameRenderStateManager::resize(std::int32_t width, std::int32_t height)
{
    if (m_pPlatform != nullptr)
        m_pPlatform->resizeDevice(width, height);
    if (m_frame && width > 0 && height > 0)
        m_frame->resize(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    m_iWidth = width;
    m_iHeight = height;
}

// The whole record is kept even without a frame, because present reads VerticalSync from it.
void GameRenderStateManager::setSettings(const RenderSettings& settings)
{
    m_settings = settings;
    if (!m_frame)
        return;
    // Values that index the frame's tables are clamped where the frame uses them.
    rend::FrameSettings& frame = m_frame->settings();
    // settings() gives a reference into the frame, so these writes need no further call. The two
    // records are separate types: a new field in RenderSettings has no effect on the frame until
    // it is copied here.
    frame.fov = settings.FOV;
    frame.shadowResolution = settings.ShadowResolution;
    frame.shadowQuality = settings.ShadowQuality;
    frame.ssao = settings.SSAO;
    frame.verticalSync = settings.VerticalSync;
    frame.fxaa = settings.FXAA;
    frame.dof = settings.DOF;
    frame.bloom = settings.Bloom;
    frame.godrays = settings.Godrays;
    frame.dynamicLights = settings.DynamicLights;
}

// The colour clears the screen now and is also kept, because renderFrame passes it on as the
// background of the deferred frame.
void GameRenderStateManager::clear(const Vec3f& colour)
{
    m_clearColour = colour;
    if (m_pPlatform != nullptr)
        m_pPlatform->clear(colour);
}

// Needs m_frame, since the scene is built on its processor 0. An existing scene is kept for as
// long as the condition holds, so going from the menu's scene to a session with no frame in
// between reuses the same object.
void GameRenderStateManager::followSession()
{
    World* world = g_vorlixWorldManager != nullptr ? g_vorlixWorldManager->getCurrentWorld() : nullptr;
    // The menu's background scene stands under the same sky as a session.
    const bool session = (g_vorlixGameObjectManager != nullptr && world != nullptr) || g_vorlixMenuScene != nullptr;
    if (!session) {
        m_scene.reset();
        return;
    }
    if (!m_scene)
        m_scene = std::make_unique<SessionScene>(m_frame->processor(0));
}

// Checks every pass list of the processor the scene is built on and stops at the first entry
// found. Lights and debug lines are not looked at, so they alone do not cause a frame to be drawn.
bool GameRenderStateManager::sceneIsEmpty() const
{
    const rend::RenderableProcessor& scene = m_frame->processor(0);
    for (std::uint32_t bit = 0; bit < rend::RenderableProcessor::kPassCount; ++bit) {
        if (!scene.list(bit).empty())
            return false;
    }
    return true;
}

void GameRenderStateManager::renderFrame(float dt, const Mat4f& view, const Mat4f& projection, const ViewParams& params)
{
    // Counted before the early returns, while m_uFramesDrawn rises only after a draw; the
    // difference is the number of skipped frames.
    ++m_uFramesRequested;
    if (!m_frame)
        return;
    followSession();
    // A frame with nothing registered would only cover the state's cleared screen.
    if (sceneIsEmpty())
        return;
    const glm::mat4 viewMatrix = toGlm(view);
    // The view matrix takes world space to camera space, so the last column of its inverse is the
    // camera's world position. A view that only translates by (0, 0, -5) gives a camera at (0, 0,
    // 5).
    m_frame->setCameraPosition(glm::vec3(glm::inverse(viewMatrix)[3]));
    rend::ViewParams frameParams;
    // A target given for this one call wins over the one set with setFrameTarget.
    frameParams.renderTarget = params.renderTarget != nullptr ? params.renderTarget : m_pFrameTarget;
    frameParams.clearColour = glm::vec3(m_clearColour.x, m_clearColour.y, m_clearColour.z);
    frameParams.nearDistance = params.nearPlane;
    frameParams.farDistance = params.farPlane;
    frameParams.width = static_cast<std::uint32_t>(m_iWidth);
    frameParams.height = static_cast<std::uint32_t>(m_iHeight);
    // The running effects' point and spot lights join the frame's light lists.
    if (m_lights) {
        // Lights are queued only once the frame is certain to be drawn. Drawing is what empties
        // the lists, so lights added on skipped frames would pile up.
        for (const EffectLight& light : EffectInstance::frameLights()) {
            if (light.spot)
                m_lights->addSpotLight(light.position, light.direction, light.outerAngle, light.radius, light.colour,
                                       light.innerAngle);
            else
                m_lights->addPointLight(light.position, light.radius, light.colour);
        }
    }
    m_frame->renderFrame(viewMatrix, toGlm(projection), frameParams, dt);
    ++m_uFramesDrawn;
}

// The vertical sync choice is read from the stored settings each time, so a change applies from
// the next present.
void GameRenderStateManager::present()
{
    ++m_uFramesPresented;
    if (m_pPlatform != nullptr)
        m_pPlatform->present(m_settings.VerticalSync);
}
