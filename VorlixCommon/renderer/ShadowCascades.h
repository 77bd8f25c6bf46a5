#pragma once
// The four light views and projections of the sun's cascaded shadow maps: each cascade is a slice
// of the camera's frustum inside a sphere whose radius is rounded to 1/16 (so turning the camera
// keeps the cascade's size), seen by an orthographic light camera shifted to whole shadow-map
// texels (so moving the camera does not make shadows shimmer).
//
// Matrices are glm's column-major mat4 (translation in flat elements 12-14); light projections
// use reversed depth: the light's position maps to depth 1, the far end of the box to 0.
#include <array>
#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace rend {

// From the sun towards the ground (Z is up), unit length.
glm::vec3 sunDirection();

class ShadowCascades {
public:
    static constexpr int kCascadeCount = 4;
    // Distance behind each cascade's sphere at which the light camera stands.
    static constexpr float kLightBackOff = 749.975f;

    // Base far distance of cascade c at shadow quality 1-3; other qualities are clamped into 1-3.
    static float baseDistance(std::int32_t quality, int cascade);

    // Camera matrices of this frame, the shadow quality and the camera's clip distances.
    void update(const glm::mat4& view, const glm::mat4& projection, std::int32_t quality, float nearDistance,
                float farDistance);

    std::array<float, kCascadeCount> m_splits{};
    // Texels along one side of a shadow map; 0 until the frame pipeline sets it (no snapping then).
    std::uint32_t m_uShadowMapSize = 0;
    std::array<glm::mat4, kCascadeCount> m_views{glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f)};
    std::array<glm::mat4, kCascadeCount> m_projections{glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f),
                                                       glm::mat4(1.0f)};
    // Far distances of this frame's cascades after height scaling, for inspection and debugging.
    std::array<float, kCascadeCount> m_distances{};
    std::array<float, kCascadeCount> m_radii{};
};

}  // namespace rend
