/*
 * Turns one frame's camera matrices into a light view and projection for each shadow cascade.
 * update scales the base distances by camera height, finds the near-plane corners and the edge
 * directions once, then bounds each cascade's slice with a sphere and fits an orthographic box to
 * it. The results stay in the public arrays until the next update. m_uShadowMapSize has to be set
 * before the call for texel snapping to take effect.
 */
#include "VorlixCommon/renderer/ShadowCascades.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

namespace rend {

namespace {

constexpr float kBaseDistances[3][ShadowCascades::kCascadeCount] = {
    {3.6f, 8.6f, 46.2f, 112.0f},
    {3.6f, 13.1f, 60.0f, 188.0f},
    {3.6f, 18.1f, 96.2f, 394.5f},
};

glm::mat4 lightLookAt(const glm::vec3& position, const glm::vec3& target)
{
    // side is forward crossed with the Z axis, written out. The rows of the view are side, up and
    // -forward, so points ahead of the light get negative z.
    const glm::vec3 forward = glm::normalize(target - position);
    glm::vec3 side(forward.y, -forward.x, 0.0f);
    // A vertical light has no side vector from the up axis; any horizontal one will do.
    side = glm::length(side) > 1e-6f ? glm::normalize(side) : glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 up = glm::cross(side, forward);
    glm::mat4 view(0.0f);
    for (int i = 0; i < 3; ++i) {
        view[i][0] = side[i];
        view[i][1] = up[i];
        view[i][2] = -forward[i];
    }
    view[3][0] = -glm::dot(side, position);
    view[3][1] = -glm::dot(up, position);
    view[3][2] = glm::dot(forward, position);
    view[3][3] = 1.0f;
    return view;
}

}  // namespace

glm::vec3 sunDirection() { return glm::normalize(glm::vec3(0.25f, 0.75f, -0.75f)); }

float ShadowCascades::baseDistance(std::int32_t quality, int cascade)
{
    const int row = std::clamp(quality, 1, 3) - 1;
    return kBaseDistances[row][std::clamp(cascade, 0, kCascadeCount - 1)];
}

void ShadowCascades::update(const glm::mat4& view, const glm::mat4& projection, std::int32_t quality,
                            float nearDistance, float farDistance)
{
    const float height = glm::inverse(view)[3][2];
    const float lastBase = baseDistance(quality, kCascadeCount - 1);
    // The scale stays 1 up to a height of about 115 and then grows: height 300 gives exp(0.868),
    // about 2.38. The far-distance cap is applied last, so it may also shrink the cascades: with
    // far 56 and a last base of 112 the scale is 0.5.
    const float scale = std::min(std::max(std::exp(height * 0.0047f - 0.542f), 1.0f), farDistance / lastBase);
    for (int c = 0; c < kCascadeCount; ++c)
        m_distances[c] = baseDistance(quality, c) * scale;

    const glm::mat4 inverseViewProjection = glm::inverse(projection * view);
    std::array<glm::vec3, 4> nearCorners;
    std::array<glm::vec3, 4> edges;
    for (int i = 0; i < 4; ++i) {
        const float x = (i & 1) ? 1.0f : -1.0f;
        const float y = (i & 2) ? 1.0f : -1.0f;
        // Depth is reversed: the near plane is at 1, the far plane at 0.
        const glm::vec4 nearPoint = inverseViewProjection * glm::vec4(x, y, 1.0f, 1.0f);
        const glm::vec4 farPoint = inverseViewProjection * glm::vec4(x, y, 0.0f, 1.0f);
        nearCorners[i] = glm::vec3(nearPoint) / nearPoint.w;
        // Unit directions make the slice distances below lengths along the frustum's corner edges,
        // measured from the near plane.
        edges[i] = glm::normalize(glm::vec3(farPoint) / farPoint.w - nearCorners[i]);
    }

    const glm::vec3 sun = sunDirection();
    for (int c = 0; c < kCascadeCount; ++c) {
        const float sliceStart = c == 0 ? 0.0f : m_distances[c - 1];
        const float sliceEnd = m_distances[c];
        std::array<glm::vec3, 8> corners;
        glm::vec3 centre(0.0f);
        for (int i = 0; i < 4; ++i) {
            corners[i] = nearCorners[i] + edges[i] * sliceStart;
            corners[4 + i] = nearCorners[i] + edges[i] * sliceEnd;
        }
        for (const glm::vec3& corner : corners)
            centre += corner;
        centre /= 8.0f;
        float radius = 0.0f;
        for (const glm::vec3& corner : corners)
            radius = std::max(radius, glm::length(corner - centre));
        // Rounding up keeps all eight corners inside the sphere: 10.01 becomes 161/16 = 10.0625.
        radius = std::ceil(radius * 16.0f) / 16.0f;
        m_radii[c] = radius;

        const glm::vec3 lightPosition = centre - sun * (radius + kLightBackOff);
        const glm::mat4 lightView = lightLookAt(lightPosition, centre);
        // The light stands radius + kLightBackOff before the centre, so this range ends exactly at
        // the sphere's far side. View z of 0 maps to depth 1 and -depthRange to 0.
        const float depthRange = 2.0f * radius + kLightBackOff;
        glm::mat4 lightProjection(0.0f);
        lightProjection[0][0] = 1.0f / radius;
        lightProjection[1][1] = 1.0f / radius;
        lightProjection[2][2] = 1.0f / depthRange;
        lightProjection[3][2] = 1.0f;
        lightProjection[3][3] = 1.0f;

        if (m_uShadowMapSize > 0) {
            const glm::mat4 combined = lightProjection * lightView;
            const float half = static_cast<float>(m_uShadowMapSize) * 0.5f;
            // Where the world origin lands, in texels. Moving it to a whole texel fixes the grid
            // to the world: at size 1024, 10.3 becomes 10 through a shift of -0.3 * 2 / 1024.
            const float originX = combined[3][0] * half;
            const float originY = combined[3][1] * half;
            lightProjection[3][0] += (std::round(originX) - originX) * 2.0f / static_cast<float>(m_uShadowMapSize);
            lightProjection[3][1] += (std::round(originY) - originY) * 2.0f / static_cast<float>(m_uShadowMapSize);
        }

        // Maps distance 0 to nearDistance and farDistance to itself.
        m_splits[c] = nearDistance + m_distances[c] * (farDistance - nearDistance) / farDistance;
        m_views[c] = lightView;
        m_projections[c] = lightProjection;
    }
}

}  // namespace rend
