#pragma once
// Local lights of one frame drawn as light volumes: every spot light an instance of a unit cone,
// every point light an instance of a unit sphere, with a stencil technique that lights only the
// pixels whose stored surface lies inside a volume. The light arrays are byte for byte the
// 20,496-byte constant block at slot 8 that the light shaders read.
#include <cstddef>
#include <cstdint>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "VorlixCommon/Resources/ShaderResource.h"

namespace rend {

class PipelineState;

struct SpotLight {
    glm::vec4 positionFade;     // position, fade angle (radians)
    glm::vec4 directionRange;   // direction, range
    glm::vec4 colourCone;       // colour (intensity applied), cone angle (radians)
};
struct PointLight {
    glm::vec4 positionRadius;
    glm::vec4 colour;  // w = 0
};

constexpr std::uint32_t kMaxLightsPerKind = 256;

struct LightArrays {
    SpotLight spots[kMaxLightsPerKind];
    PointLight points[kMaxLightsPerKind];
    std::uint32_t spotCount;
    std::uint32_t pointCount;
    std::uint32_t padding[2];
};
static_assert(sizeof(LightArrays) == 20496);
static_assert(offsetof(LightArrays, points) == 12288);
static_assert(offsetof(LightArrays, spotCount) == 20480);

// One light shape: its shader and the vertex stream of its mesh.
struct LightVolume {
    ShaderDesc shaderDesc;
    PipelineState* mesh = nullptr;
    // Marking pass (stencil only), then the additive lighting pass, both instanced.
    void draw(std::uint32_t instanceCount) const;
};

class LightRenderer {
public:
    // The cone (spot) and sphere (point) shaders with their meshes' vertex streams. When any of
    // them is missing the renderer logs an error and stays disabled: there is nothing to draw
    // the volumes with.
    LightRenderer(ShaderResource* coneShader, PipelineState* coneMesh, ShaderResource* sphereShader,
                  PipelineState* sphereMesh);
    ~LightRenderer();
    LightRenderer(const LightRenderer&) = delete;
    LightRenderer& operator=(const LightRenderer&) = delete;

    // Ignored while disabled and beyond 256 lights of a kind.
    void addSpotLight(const glm::vec3& position, const glm::vec3& direction, float coneAngle, float range,
                      const glm::vec3& colour, float fadeAngle);
    void addPointLight(const glm::vec3& position, float radius, const glm::vec3& colour);

    // The frame's lights setting; a renderer without its volumes stays off.
    void setEnabled(bool enabled) { m_bEnabled = enabled && m_bUsable; }
    bool isEnabled() const { return m_bEnabled; }
    bool isUsable() const { return m_bUsable; }
    std::uint32_t lightCount() const { return m_arrays.spotCount + m_arrays.pointCount; }
    const LightArrays& arrays() const { return m_arrays; }

    // Uploads the arrays (slot 8), draws the cone then the sphere volumes for their counts and
    // zeroes the counts. The caller has bound the targets and cleared the stencil to 128.
    void draw();

private:
    bool m_bEnabled = false;
    bool m_bUsable = false;
    LightVolume m_cone;
    LightVolume m_sphere;
    LightArrays m_arrays{};
    PipelineState* m_pConstants = nullptr;
};

}  // namespace rend
