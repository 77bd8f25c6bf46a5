// One deferred frame: shadow cascades, first-person geometry, depth pre-pass, overlays, G-buffer,
// lighting and ambient occlusion, composition, the forward stage (sky, glass, transparent objects
// behind and in front of glass), post-processing, late overlays, debug lines, and the copy out.
//
// Stencil convention (high nibble kind, low nibble lighting marker): 0x88 first-person geometry,
// 0x40 and 0x20 overlays drawn straight into the frame target, low nibble 0x8 lit geometry, 0x10
// glass in front of everything else, 0 empty sky.
#include <algorithm>

#include "VorlixCommon/renderer/RenderStateManager.h"

namespace rend {

namespace {

const std::vector<std::string> kNoDefines;
// Pass 0x2000000.
constexpr std::uint32_t kEditorLinePassBit = 25;
// Pass 0x4000000.
constexpr std::uint32_t kToolPassBit = 26;

// The index is the clamped quality minus one: 2 picks ShadowMedium, 0 still gives ShadowLow and 7
// gives ShadowHigh. Quality cannot switch shadows off; only a shadow map size of 0 does that.
PostPass shadowPassFor(std::int32_t quality)
{
    static constexpr PostPass kPasses[] = {PostPass::ShadowLow, PostPass::ShadowMedium, PostPass::ShadowHigh};
    return kPasses[std::clamp(quality, 1, 3) - 1];
}

// Clamped like the shadow quality, so a level of 5 gives SsaoHigh. Level 0 would give SsaoLow,
// which is why renderLighting tests for a level above 0 before it calls here.
PostPass ssaoPassFor(std::int32_t level)
{
    static constexpr PostPass kPasses[] = {PostPass::SsaoLow, PostPass::SsaoMedium, PostPass::SsaoHigh};
    return kPasses[std::clamp(level, 1, 3) - 1];
}

}  // namespace

// Needs the device and both processors in place, as they are used unchecked. The stages hand
// results on through shared targets and the stencil in DepthBuffer, so their order matters: depth
// is copied before glass changes it, lighting ends before composition reads it, and the forward
// stage ends before post-processing samples the colour. Post-processing may leave the image in
// another target, tracked in current from then on.
void RenderStateManager::render(TargetId frameTarget, float deltaTime)
{
    FrameDevice& device = *m_pDevice;
    RenderableProcessor& scene = *m_processors[0];

    // 1. Start.
    if (m_settings.verticalSync != m_bAppliedVSync) {
        device.setVSync(m_settings.verticalSync);
        m_bAppliedVSync = m_settings.verticalSync;
    }
    FrameConstants constants;
    // The mat3 cast drops the view's translation, since a direction must only be rotated.
    constants.sunDirectionInView = glm::vec4(glm::mat3(m_view) * sunDirection(), 0.0f);
    constants.cameraPosition = glm::vec4(m_cameraPosition, 1.0f);
    constants.time = glm::vec4(m_fTime, 0.0f, 0.0f, 0.0f);
    constants.one = glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
    constants.clearColour = glm::vec4(m_clearColour, m_fClearColourW);
    constants.nearFar = glm::vec4(m_fNear, m_fFar, 0.0f, 0.0f);
    device.writeFrameConstants(constants);
    scene.setCameraPosition(m_cameraPosition);
    m_processors[0]->updateVisibility();
    m_processors[1]->updateVisibility();
    // Advanced after the constants are written, so shaders see the time before deltaTime is added.
    m_fTime += deltaTime;
    const std::uint32_t shadowSize = shadowMapSize(m_settings.shadowResolution);
    // The map is recreated only when its size changes, and before any pass draws into it. Going
    // from setting 3 to 0 changes 2048 to 0, which makes createShadowMap release the map; later
    // frames find equal sizes and do nothing.
    if (shadowSize != m_shadowCascades.m_uShadowMapSize) {
        device.createShadowMap(shadowSize);
        m_shadowCascades.m_uShadowMapSize = shadowSize;
    }

    // 2. Shadow cascades.
    if (shadowSize > 0)
        renderShadows(shadowSize);

    // 3. Clears.
    device.setViewport(m_uWidth, m_uHeight);
    device.clearColour(frameTarget, glm::vec4(m_clearColour, 1.0f));
    for (TargetId id : {TargetId::GBuffer0, TargetId::GBuffer1, TargetId::GBuffer2})
        device.clearColour(id, glm::vec4(0.0f));
    // Depth is reversed, so the cleared 0 is the far end and geometry nearer the camera has larger
    // values.
    device.clearDepthStencil(TargetId::DepthBuffer, 0, true, 0);
    device.clearDepthStencil(TargetId::DepthCopy, 0, true, 0);
    // These clears double as results for passes that may be skipped: without a shadow map the
    // sunlight pass reads 1.0 everywhere from ShadowFactor, and with SSAO off composition reads
    // 0.1 everywhere from SsaoFinal.
    device.clearColour(TargetId::ShadowFactor, glm::vec4(1.0f));
    device.clearColour(TargetId::Ssao, glm::vec4(0.1f));
    device.clearColour(TargetId::SsaoFinal, glm::vec4(0.1f));
    device.clearColour(TargetId::Bloom, glm::vec4(0.0f));
    device.clearColour(TargetId::LightAccumulation, glm::vec4(0.0f));

    const std::vector<TargetId> gBuffers = {TargetId::GBuffer0, TargetId::GBuffer1, TargetId::GBuffer2};
    const std::vector<std::string> gBufferDefines = {"GBUFFER"};

    // 4. First-person geometry: its own 46 degree view, near and far exchanged for reversed depth.
    device.setTargets(gBuffers, TargetId::DepthBuffer);
    const float aspect = m_uHeight > 0 ? static_cast<float>(m_uWidth) / static_cast<float>(m_uHeight) : 1.0f;
    device.drawScene(scene, glm::mat4(1.0f), reversedPerspective(46.0f, aspect, m_fNear, m_fFar), 0x8, gBufferDefines);

    // 5. Depth pre-pass.
    device.setTargets({}, TargetId::DepthBuffer);
    device.drawScene(scene, m_view, m_projection, 0x1, kNoDefines);

    // 6. Overlays straight into the frame target.
    device.setTargets({frameTarget}, TargetId::DepthBuffer);
    device.drawScene(scene, m_view, m_projection, 0x30, kNoDefines);

    // 7. G-buffer.
    device.setTargets(gBuffers, TargetId::DepthBuffer);
    device.drawScene(scene, m_view, m_projection, 0x7C0, gBufferDefines);

    // 8. Depth copy.
    device.setTargets({}, TargetId::DepthCopy);
    // DepthCopy keeps the opaque scene's depth while later stages change DepthBuffer. It also lets
    // a pass, such as composition, sample scene depth while DepthBuffer is bound as the depth
    // target.
    device.setTextures({TargetId::DepthBuffer});
    device.fullScreenPass(PostPass::CopyDepth, 0, 1, 0);
    // Each texture bind in these methods is undone with the same count and first slot, because the
    // images soon become targets again and one image must not be sampled and drawn into at once.
    device.unbindTextures(1);

    // 9. Lighting.
    renderLighting(shadowSize);

    // 10. Composition: only pixels whose stencil carries the lighting marker are written.
    device.setTargets({frameTarget}, TargetId::DepthBuffer);
    device.setTextures({TargetId::GBuffer0, TargetId::GBuffer1, TargetId::GBuffer2, TargetId::DepthCopy,
                        TargetId::LightAccumulation, TargetId::SsaoFinal});
    device.fullScreenPass(PostPass::Composition, 1, 11, 8);
    device.unbindTextures(6);

    // 11. Forward stage.
    renderForward(frameTarget);

    // 12. Post-processing.
    const TargetId current = renderPostProcessing(frameTarget, shadowSize);

    // 13. Late overlays.
    device.setTargets({current}, TargetId::DepthBuffer);
    device.drawScene(scene, m_view, m_projection, 0x400000, kNoDefines);
    // The terrain editor's selection boxes, boxes and grid, against the scene's depth.
    if (!scene.list(kEditorLinePassBit).empty())
        device.drawScene(scene, m_view, m_projection, 1u << kEditorLinePassBit, kNoDefines);
    device.setTargets({current}, TargetId::None);
    device.drawScene(scene, m_view, m_projection, 0x800000, kNoDefines);
    // The terrain editor's tool handles: over the whole scene, yet hiding their own back parts,
    // so they get the depth buffer to themselves. Nothing else reads depth after this point.
    if (!scene.list(kToolPassBit).empty()) {
        device.clearDepthStencil(TargetId::DepthBuffer, 0, true, 0);
        device.setTargets({current}, TargetId::DepthBuffer);
        device.drawScene(scene, m_view, m_projection, 1u << kToolPassBit, kNoDefines);
    }

    // 14. Debug lines.
    device.drawDebug();

    // 15. The final image: to the back buffer for the default target; a caller's target gets the
    // post-processed image even when the ping-pong left it in the spare target.
    if (frameTarget == TargetId::CallerTarget) {
        // FXAA swaps the targets once, so a caller's target then lacks the final image and needs
        // this copy. With FXAA off, current equals frameTarget and a copy would read and write the
        // same image.
        if (current != frameTarget) {
            device.setTargets({frameTarget}, TargetId::None);
            device.setTextures({current});
            device.fullScreenPass(PostPass::Copy, 1, 0, 0);
            device.unbindTextures(1);
        }
        device.bindBackBuffer();
    } else {
        device.bindBackBuffer();
        device.setTextures({current});
        device.fullScreenPass(PostPass::Copy, 1, 0, 0);
        device.unbindTextures(1);
    }
}

// Updates the four cascades from the current camera, draws one slice for each, and then publishes
// the matrices and split distances for the passes that read the map. Call it only with a size
// above 0, once a map of that size exists.
void RenderStateManager::renderShadows(std::uint32_t shadowSize)
{
    FrameDevice& device = *m_pDevice;
    m_shadowCascades.update(m_view, m_projection, m_settings.shadowQuality, m_fNear, m_fFar);
    // The viewport is left at the shadow map's size; render sets the screen size again before its
    // clears.
    device.setViewport(shadowSize, shadowSize);
    std::array<glm::mat4, 4> viewProjections;
    const std::vector<std::string> defines = {"SHADOW_PASS"};
    for (std::uint32_t c = 0; c < 4; ++c) {
        viewProjections[c] = m_shadowCascades.m_projections[c] * m_shadowCascades.m_views[c];
        device.clearDepthStencil(TargetId::ShadowMap, c, true, 0);
        device.setTargets({}, TargetId::ShadowMap, c);
        device.drawScene(*m_processors[0], m_shadowCascades.m_views[c], m_shadowCascades.m_projections[c], 0x6, defines);
    }
    const auto& splits = m_shadowCascades.m_splits;
    device.writeShadowConstants(viewProjections, glm::vec4(splits[0], splits[1], splits[2], splits[3]));
}

void RenderStateManager::renderLighting(std::uint32_t shadowSize)
{
    FrameDevice& device = *m_pDevice;
    if (shadowSize > 0) {
        device.setTargets({TargetId::ShadowFactor}, TargetId::None);
        device.setTextures({TargetId::ShadowMap, TargetId::DepthBuffer});
        device.fullScreenPass(shadowPassFor(m_settings.shadowQuality), 1, 0, 0);
        device.unbindTextures(2);
    }

    // Environment 1 takes the flat cube, any other value the environment cube. renderForward
    // repeats the choice for the glass and has to stay in step with it.
    const TargetId cube = m_uEnvironment == 1 ? TargetId::FlatCube : TargetId::EnvironmentCube;
    device.setTargets({TargetId::LightAccumulation}, TargetId::None);
    device.setTextures({TargetId::GBuffer0, TargetId::GBuffer1, TargetId::GBuffer2, TargetId::DepthBuffer,
                        TargetId::ShadowFactor, TargetId::Gradient, cube});
    device.fullScreenPass(PostPass::Sunlight, 1, 0, 0);
    device.unbindTextures(7);

    if (m_settings.dynamicLights && device.queuedLightCount() > 0) {
        // Only the stencil is reset, to 0x80; the false keeps the opaque depth that step 8 copied.
        // The volumes use DepthCopy as their depth target because DepthBuffer is sampled at the
        // same time, which also leaves the lighting markers in DepthBuffer's stencil intact for
        // composition.
        device.clearDepthStencil(TargetId::DepthCopy, 0, false, 0x80);
        device.setTargets({TargetId::LightAccumulation}, TargetId::DepthCopy);
        device.setTextures({TargetId::GBuffer0, TargetId::GBuffer1, TargetId::GBuffer2, TargetId::DepthBuffer});
        device.drawLightVolumes();
        device.unbindTextures(4);
    }

    if (m_settings.ssao > 0) {
        const PostPass ssao = ssaoPassFor(m_settings.ssao);
        // The chain runs from Ssao through SsaoBlur to SsaoFinal. Ssao has half the screen's width
        // and height, 960x540 for 1920x1080, and the horizontal blur already writes at full size.
        device.setTargets({TargetId::Ssao}, TargetId::None);
        device.setTexelConstants(TargetId::Ssao);
        device.setTextures({TargetId::GBuffer1, TargetId::DepthBuffer});
        device.fullScreenPass(ssao, 1, 0, 0);
        device.unbindTextures(2);
        device.setTargets({TargetId::SsaoBlur}, TargetId::None);
        device.setTextures({TargetId::Ssao, TargetId::DepthBuffer});
        device.fullScreenPass(PostPass::SmartBlurHorizontal, 1, 0, 0);
        device.unbindTextures(2);
        device.setTargets({TargetId::SsaoFinal}, TargetId::None);
        device.setTextures({TargetId::SsaoBlur, TargetId::DepthBuffer});
        device.fullScreenPass(PostPass::SmartBlurVertical, 1, 0, 0);
        device.unbindTextures(2);
    }
}

// Glass is handled in layers. Its depth first goes into DepthBuffer for the passes 0x2000 to
// 0x8000, then the opaque depth is restored for the glass colour, and glass depth is written once
// more before the final glass pass and the remaining transparent passes. Reordering the draws
// changes which surfaces hide which.
void RenderStateManager::renderForward(TargetId frameTarget)
{
    FrameDevice& device = *m_pDevice;
    RenderableProcessor& scene = *m_processors[0];
    const TargetId cube = m_uEnvironment == 1 ? TargetId::FlatCube : TargetId::EnvironmentCube;

    device.setTargets({frameTarget}, TargetId::DepthBuffer);
    device.drawScene(scene, m_view, m_projection, 0x800, kNoDefines);
    device.drawScene(scene, m_view, m_projection, 0x1000, {"GLASS_DEPTH"});

    // Composition has already read GBuffer0, so it can serve as a second output here; the bloom
    // pass samples it later along with the colour.
    device.setTargets({frameTarget, TargetId::GBuffer0}, TargetId::DepthBuffer);
    device.drawScene(scene, m_view, m_projection, 0x2000, kNoDefines);
    device.setTargets({frameTarget}, TargetId::DepthBuffer);
    device.setTextures({TargetId::DepthCopy}, 3);
    device.drawScene(scene, m_view, m_projection, 0xC000, kNoDefines);
    device.unbindTextures(1, 3);

    // Opaque depth back under the glass pixels.
    device.setTargets({}, TargetId::DepthBuffer);
    device.setTextures({TargetId::DepthCopy});
    // The copy of step 8 run backwards, from DepthCopy to DepthBuffer. Depth-stencil kind 2 with
    // reference 0x10 limits it to the glass, where step 8 used kind 1 and reference 0.
    device.fullScreenPass(PostPass::CopyDepth, 0, 2, 0x10);
    device.unbindTextures(1);

    device.setTargets({frameTarget}, TargetId::DepthBuffer);
    device.drawScene(scene, m_view, m_projection, 0x10000, {"GLASS_COLOR"});
    device.drawScene(scene, m_view, m_projection, 0x1000, {"GLASS_DEPTH"});
    device.setTextures({cube}, 5);
    device.drawScene(scene, m_view, m_projection, 0x20000, {"GLASS_FINAL"});
    device.unbindTextures(1, 5);

    // The particles fade where they meet the opaque scene and take the sun's shadow: the scene
    // depth and the shadow map in slots 1 and 2.
    device.setTargets({frameTarget, TargetId::GBuffer0}, TargetId::DepthBuffer);
    device.setTextures({TargetId::DepthCopy, TargetId::ShadowMap}, 1);
    device.drawScene(scene, m_view, m_projection, 0x40000, kNoDefines);
    device.unbindTextures(2, 1);
    device.setTargets({frameTarget}, TargetId::DepthBuffer);
    device.setTextures({TargetId::DepthCopy}, 3);
    device.drawScene(scene, m_view, m_projection, 0x380000, kNoDefines);
    device.unbindTextures(1, 3);
}

// Returns the target that holds the finished image, which the caller must use instead of
// frameTarget. With FXAA on and SceneColourA as frameTarget the result is SceneColourB; with FXAA
// off it is frameTarget itself. Depth of field goes to the spare and back, so it needs no swap.
// frameTarget must not be SceneColourB, the spare.
TargetId RenderStateManager::renderPostProcessing(TargetId frameTarget, std::uint32_t shadowSize)
{
    FrameDevice& device = *m_pDevice;
    TargetId current = frameTarget;
    TargetId spare = TargetId::SceneColourB;

    if (m_settings.fxaa) {
        device.setTargets({spare}, TargetId::None);
        device.setTexelConstants(spare);
        device.setTextures({current});
        device.fullScreenPass(PostPass::Fxaa, 1, 0, 0);
        device.unbindTextures(1);
        std::swap(current, spare);
    }
    if (m_settings.dof) {
        device.setTargets({spare}, TargetId::None);
        device.setTextures({current, TargetId::DepthBuffer});
        device.fullScreenPass(PostPass::DofHorizontal, 1, 0, 0);
        device.unbindTextures(2);
        device.setTargets({current}, TargetId::None);
        device.setTextures({spare, TargetId::DepthBuffer});
        device.fullScreenPass(PostPass::DofVertical, 1, 0, 0);
        device.unbindTextures(2);
    }
    if (m_settings.bloom) {
        device.setTargets({TargetId::Bloom}, TargetId::None);
        device.setTexelConstants(TargetId::Bloom);
        device.setTextures({current, TargetId::GBuffer0});
        device.fullScreenPass(PostPass::Bloom, 1, 0, 0);
        device.unbindTextures(2);
    }
    // God rays sample the shadow map and therefore need one. They are blended over what the target
    // already holds, either the bloom result or the black from step 3, so that clear is needed
    // even with bloom off.
    if (m_settings.godrays && shadowSize > 0) {
        device.setTargets({TargetId::Bloom}, TargetId::None);
        device.setTexelConstants(TargetId::Bloom);
        device.setTextures({TargetId::DepthBuffer, TargetId::ShadowMap});
        device.fullScreenPass(PostPass::Godrays, 5, 0, 0);
        device.unbindTextures(2);
    }
    // Both effects share one blur: horizontally from Bloom to BloomBlur, then vertically back to
    // Bloom. At 1920x1080 these targets are 480x270. The result is blended onto current, which is
    // not sampled, so no spare target is needed.
    if (m_settings.bloom || m_settings.godrays) {
        device.setTargets({TargetId::BloomBlur}, TargetId::None);
        device.setTexelConstants(TargetId::BloomBlur);
        device.setTextures({TargetId::Bloom});
        device.fullScreenPass(PostPass::BlurHorizontal, 1, 0, 0);
        device.unbindTextures(1);
        device.setTargets({TargetId::Bloom}, TargetId::None);
        device.setTexelConstants(TargetId::Bloom);
        device.setTextures({TargetId::BloomBlur});
        device.fullScreenPass(PostPass::BlurVertical, 1, 0, 0);
        device.unbindTextures(1);
        device.setTargets({current}, TargetId::None);
        device.setTexelConstants(current);
        device.setTextures({TargetId::Bloom});
        device.fullScreenPass(PostPass::AddBloom, 5, 0, 0);
        device.unbindTextures(1);
    }
    return current;
}

}  // namespace rend
