#pragma once
// The frame's render settings, screen targets, post-process passes and the size tables that tie
// them to the screen and the settings.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace rend {

// Copied in from the game settings before every frame. Values that index fixed tables are
// clamped where they are used: "ShadowResolution" to 0-4, "ShadowQuality" and "SSAO" to their
// levels (0 stays off for SSAO).
struct FrameSettings {
    std::int32_t fov = 0;
    std::int32_t shadowResolution = 3;
    std::int32_t shadowQuality = 1;
    std::int32_t ssao = 1;
    bool verticalSync = false;
    bool fxaa = true;
    bool dof = true;
    bool bloom = true;
    bool godrays = true;
    bool dynamicLights = true;
};

// What a game state hands to the frame with its camera.
struct FrameTarget;
struct ViewParams {
    // Null: the manager's scene target, copied to the back buffer at the end.
    FrameTarget* renderTarget = nullptr;
    glm::vec3 clearColour{145.0f / 255.0f, 247.0f / 255.0f, 1.0f};
    float clearColourW = 100.0f;
    float nearDistance = 0.1f;
    float farDistance = 2000.0f;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The twelve screen targets in their fixed order, then the depth textures, the shadow map, the
// environment textures and a caller's own frame target.
enum class TargetId : std::uint8_t {
    GBuffer0,
    GBuffer1,
    GBuffer2,
    ShadowFactor,
    LightAccumulation,
    Ssao,
    SsaoFinal,
    SceneColourA,
    SceneColourB,
    Bloom,
    SsaoBlur,
    BloomBlur,
    DepthBuffer,
    DepthCopy,
    ShadowMap,
    // The environment textures the lighting and glass passes read.
    Gradient,
    EnvironmentCube,
    FlatCube,
    CallerTarget,
    None,
};
constexpr std::size_t kScreenTargetCount = 12;
const char* targetName(TargetId id);

// Device texture format codes of the targets.
namespace TargetFormat {
enum : std::uint32_t {
    R11G11B10Float = 6,
    Rgba8 = 7,
    Rg16 = 8,
    R32Typeless = 10,
    R24G8Typeless = 12,
    R8 = 13,
};
}

struct TargetSpec {
    TargetId id;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t format;
};

// The twelve screen targets and the two depth textures for a screen size (integer division for
// the half- and quarter-size ones).
std::vector<TargetSpec> screenTargetSpecs(std::uint32_t width, std::uint32_t height);
// 0, 512, 1024, 2048, 4096 texels for "ShadowResolution" 0-4; clamped into that range.
std::uint32_t shadowMapSize(std::int32_t shadowResolution);
// 45 + 5 x "FOV" degrees within 45-90; an explicit field of view above 0 wins.
float gameFieldOfView(std::int32_t fovSetting, float explicitDegrees);
// Right-handed, reversed depth (near at depth 1, far at 0), depth range 0-1.
glm::mat4 reversedPerspective(float fovDegrees, float aspect, float nearDistance, float farDistance);

enum class PostPass : std::uint8_t {
    ShadowLow,
    ShadowMedium,
    ShadowHigh,
    Sunlight,
    SsaoLow,
    SsaoMedium,
    SsaoHigh,
    Composition,
    Bloom,
    Godrays,
    AddBloom,
    Fxaa,
    BlurHorizontal,
    BlurVertical,
    DofHorizontal,
    DofVertical,
    SmartBlurHorizontal,
    SmartBlurVertical,
    Copy,
    CopyDepth,
    Count,
};

struct PostPassDesc {
    const char* name;
    const char* file;
    const char* pixelEntry;
    std::vector<std::string> defines;
};
const PostPassDesc& postPassDesc(PostPass pass);

}  // namespace rend
