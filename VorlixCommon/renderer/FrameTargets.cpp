/*
 * Turns settings, screen sizes and enum values into the numbers and names the frame is built from.
 * The tables indexed by TargetId and PostPass are positional, so a change to either enum needs the
 * same change here. Values that come from the game settings are clamped before they are used, and
 * nothing is kept between calls apart from constant tables. A shadow size of 0 also acts as the
 * switch that makes the frame skip its shadow stages.
 */
#include "VorlixCommon/renderer/FrameTargets.h"

#include <algorithm>
#include <cmath>

namespace rend {

// The id must be a declared enumerator, None included: the index is not clamped, unlike in
// postPassDesc.
const char* targetName(TargetId id)
{
    static const char* const kNames[] = {"GBuffer0", "GBuffer1", "GBuffer2", "ShadowFactor", "LightAccumulation",
                                         "Ssao", "SsaoFinal", "SceneColourA", "SceneColourB", "Bloom",
                                         "SsaoBlur", "BloomBlur", "DepthBuffer", "DepthCopy", "ShadowMap", "Gradient",
                                         "EnvironmentCube", "FlatCube",
                                         "CallerTarget", "None"};
    return kNames[static_cast<std::size_t>(id)];
}

std::vector<TargetSpec> screenTargetSpecs(std::uint32_t width, std::uint32_t height)
{
    using namespace TargetFormat;
    // Division rounds down: 1366x768 gives halves of 683x384 and quarters of 341x192.
    const std::uint32_t halfW = width / 2, halfH = height / 2, quarterW = width / 4, quarterH = height / 4;
    // Entries follow the order of TargetId. The depth textures are typeless because they serve
    // both as depth-stencil targets and as sampled textures.
    return {
        {TargetId::GBuffer0, width, height, Rgba8},
        {TargetId::GBuffer1, width, height, Rg16},
        {TargetId::GBuffer2, width, height, Rgba8},
        {TargetId::ShadowFactor, width, height, TargetFormat::R8},
        {TargetId::LightAccumulation, width, height, R11G11B10Float},
        {TargetId::Ssao, halfW, halfH, TargetFormat::R8},
        {TargetId::SsaoFinal, width, height, TargetFormat::R8},
        {TargetId::SceneColourA, width, height, Rgba8},
        {TargetId::SceneColourB, width, height, Rgba8},
        {TargetId::Bloom, quarterW, quarterH, Rgba8},
        {TargetId::SsaoBlur, width, height, TargetFormat::R8},
        {TargetId::BloomBlur, quarterW, quarterH, Rgba8},
        {TargetId::DepthBuffer, width, height, R24G8Typeless},
        {TargetId::DepthCopy, width, height, R24G8Typeless},
    };
}

std::uint32_t shadowMapSize(std::int32_t shadowResolution)
{
    static constexpr std::uint32_t kSizes[] = {0, 512, 1024, 2048, 4096};
    return kSizes[std::clamp(shadowResolution, 0, 4)];
}

float gameFieldOfView(std::int32_t fovSetting, float explicitDegrees)
{
    // An explicit angle is returned unclamped, so 120 stays 120; 0 or less means the setting
    // decides.
    if (explicitDegrees > 0.0f)
        return explicitDegrees;
    // Setting 6 gives 75 degrees, and 12 is held at 9, which gives 90.
    const float degrees = 45.0f + 5.0f * static_cast<float>(std::clamp(fovSetting, 0, 9));
    return std::clamp(degrees, 45.0f, 90.0f);
}

// The angle is vertical, since only the x scale is divided by aspect. The aspect must not be 0 and
// the two distances must differ.
glm::mat4 reversedPerspective(float fovDegrees, float aspect, float nearDistance, float farDistance)
{
    // Depth = a + b / (-z_view) with depth 1 at the near distance and 0 at the far one.
    const float focal = 1.0f / std::tan(fovDegrees * 3.14159265358979f / 360.0f);
    glm::mat4 projection(0.0f);
    projection[0][0] = focal / aspect;
    projection[1][1] = focal;
    // With near 0.1 and far 2000 the two depth terms are about 0.00005 and 0.100005. At z = -0.1
    // they give 0.1, divided by w = 0.1 that is depth 1; at z = -2000 they cancel to 0.
    projection[2][2] = nearDistance / (farDistance - nearDistance);
    projection[2][3] = -1.0f;
    projection[3][2] = farDistance * nearDistance / (farDistance - nearDistance);
    return projection;
}

const PostPassDesc& postPassDesc(PostPass pass)
{
    static const PostPassDesc kPasses[] = {
        {"shadow low", "$GAME_DATA/Shaders/glsl/post_shadow.glsl", "mainPS", {}},
        {"shadow medium", "$GAME_DATA/Shaders/glsl/post_shadow.glsl", "mainPS", {"QUALITY_MEDIUM"}},
        {"shadow high", "$GAME_DATA/Shaders/glsl/post_shadow.glsl", "mainPS", {"QUALITY_HIGH"}},
        {"sunlight", "$GAME_DATA/Shaders/glsl/post_sunlight.glsl", "mainPS", {}},
        {"SSAO low", "$GAME_DATA/Shaders/glsl/post_ssao.glsl", "mainPS", {"QUALITY_LOW"}},
        {"SSAO medium", "$GAME_DATA/Shaders/glsl/post_ssao.glsl", "mainPS", {}},
        {"SSAO high", "$GAME_DATA/Shaders/glsl/post_ssao.glsl", "mainPS", {"QUALITY_HIGH"}},
        {"composition", "$GAME_DATA/Shaders/glsl/post_composition.glsl", "mainPS", {}},
        {"bloom", "$GAME_DATA/Shaders/glsl/post_bloom.glsl", "mainPS", {}},
        {"god rays", "$GAME_DATA/Shaders/glsl/post_godrays.glsl", "mainPS", {}},
        {"add bloom", "$GAME_DATA/Shaders/glsl/post_add_bloom.glsl", "mainPS", {}},
        {"FXAA", "$GAME_DATA/Shaders/glsl/post_fxaa.glsl", "mainPS", {}},
        {"blur horizontal", "$GAME_DATA/Shaders/glsl/post_blur.glsl", "mainHorizontalPS", {}},
        {"blur vertical", "$GAME_DATA/Shaders/glsl/post_blur.glsl", "mainVerticalPS", {}},
        {"depth of field horizontal", "$GAME_DATA/Shaders/glsl/post_dof.glsl", "mainHorizontalPS", {}},
        {"depth of field vertical", "$GAME_DATA/Shaders/glsl/post_dof.glsl", "mainVerticalPS", {}},
        {"smart blur horizontal", "$GAME_DATA/Shaders/glsl/post_smart_blur.glsl", "mainHorizontalPS", {}},
        {"smart blur vertical", "$GAME_DATA/Shaders/glsl/post_smart_blur.glsl", "mainVerticalPS", {}},
        {"copy", "$GAME_DATA/Shaders/glsl/post_copy.glsl", "mainPS", {}},
        {"copy depth", "$GAME_DATA/Shaders/glsl/post_copy_depth.glsl", "mainPS", {}},
    };
    // Count or anything beyond it falls back to the last entry, copy depth. The returned reference
    // stays valid, as the table is static and built once on the first call.
    return kPasses[std::min<std::size_t>(static_cast<std::size_t>(pass), std::size(kPasses) - 1)];
}

}  // namespace rend
