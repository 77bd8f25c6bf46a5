/*
 * Checks how a camera's view is divided into four shadow cascades: how far each one reaches, how
 * large its map is and where the light looks from. The tests build a view and a projection with
 * cameraAt and cameraProjection, set the shadow map size, call update once, and then read the
 * distances, splits, radii and matrices it leaves in the ShadowCascades object. The size has to be
 * set before update, because the snapping to whole texels depends on it. Depth is reversed
 * throughout, with 1 at the near end and 0 at the far end.
 */
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "VorlixCommon/renderer/ShadowCascades.h"

namespace {

constexpr float kNear = 0.1f;
constexpr float kFar = 1000.0f;

// World up is +Z. A yaw of 0 looks along +Y and slightly down, and a growing yaw turns the view
// towards +X without changing its pitch.
glm::mat4 cameraAt(const glm::vec3& eye, float yaw = 0.0f)
{
    const glm::vec3 forward(std::sin(yaw), std::cos(yaw), -0.2f);
    return glm::lookAtRH(eye, eye + forward, glm::vec3(0, 0, 1));
}

glm::mat4 cameraProjection(float farDistance = kFar)
{
    // The far distance is passed where GLM expects the near one and the other way round. This
    // gives the reversed depth range: 1 at the near plane, 0 at the far plane.
    return glm::perspectiveRH_ZO(glm::radians(60.0f), 16.0f / 9.0f, farDistance, kNear);
}

struct DistanceCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::int32_t quality;
    float height;
    float farDistance;
    std::array<float, 4> distances;
};

class CascadeDistances : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(CascadeDistances, ScaleWithHeightUpToTheFarDistance)
{
    const DistanceCase& c = GetParam();
    rend::ShadowCascades cascades;
    cascades.m_uShadowMapSize = 1024;
    cascades.update(cameraAt({3, 4, c.height}), cameraProjection(c.farDistance), c.quality, kNear, c.farDistance);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(cascades.m_distances[i], c.distances[i], c.distances[i] * 1e-3f) << "cascade " << i;
        // A split is the distance mapped from [0, far] to [near, far]. For 112 with far 1000 this
        // is 0.1 + 112 * 999.9 / 1000, about 112.09.
        EXPECT_NEAR(cascades.m_splits[i], kNear + c.distances[i] * (c.farDistance - kNear) / c.farDistance,
                    c.distances[i] * 1e-3f);
    }
}

// At height 500 the height factor alone would be exp(500 * 0.0047 - 0.542), about 6.1, and would
// push the last cascade from 394.5 to about 2400. The far distance stops it at 1000, and all four
// distances are scaled by that same ratio, about 2.53.
const float kScale500 = 1000.0f / 394.5f;
// The exponent is 1.41 - 0.542 = 0.868, a factor of about 2.38. The last distance becomes about
// 267, still short of the far distance, so no limit applies.
const float kScale300 = std::exp(300.0f * 0.0047f - 0.542f);
// At height 0 the same formula would give a factor below 1, yet the distances are expected
// unscaled. A short far distance does shrink them: 56 / 112 halves all four, so 3.6 becomes 1.8.
// Quality is clamped to 1..3, so 0 gives the row of 1 and 9 the row of 3.
INSTANTIATE_TEST_SUITE_P(
    Table, CascadeDistances,
    ::testing::Values(
        DistanceCase{"GroundQualityOne", 1, 0.0f, kFar, {3.6f, 8.6f, 46.2f, 112.0f}},
        DistanceCase{"GroundQualityTwo", 2, 0.0f, kFar, {3.6f, 13.1f, 60.0f, 188.0f}},
        DistanceCase{"GroundQualityThree", 3, 0.0f, kFar, {3.6f, 18.1f, 96.2f, 394.5f}},
        DistanceCase{"HighUpLastCascadeStopsAtFar", 3, 500.0f, kFar,
                     {3.6f * kScale500, 18.1f * kScale500, 96.2f * kScale500, 1000.0f}},
        DistanceCase{"HeightStretches", 1, 300.0f, kFar,
                     {3.6f * kScale300, 8.6f * kScale300, 46.2f * kScale300, 112.0f * kScale300}},
        DistanceCase{"ShortFarShrinks", 1, 0.0f, 56.0f, {1.8f, 4.3f, 23.1f, 56.0f}},
        DistanceCase{"QualityAboveThreeClamped", 9, 0.0f, kFar, {3.6f, 18.1f, 96.2f, 394.5f}},
        DistanceCase{"QualityZeroClamped", 0, 0.0f, kFar, {3.6f, 8.6f, 46.2f, 112.0f}}),
    [](const ::testing::TestParamInfo<DistanceCase>& info) { return std::string(info.param.name); });

TEST(ShadowCascades, RadiusIsAWholeSixteenthAndSteadyWhileTurning)
{
    rend::ShadowCascades a, b;
    a.m_uShadowMapSize = b.m_uShadowMapSize = 1024;
    a.update(cameraAt({0, 0, 10}, 0.0f), cameraProjection(), 2, kNear, kFar);
    b.update(cameraAt({0, 0, 10}, 0.01f), cameraProjection(), 2, kNear, kFar);
    for (int i = 0; i < 4; ++i) {
        // The radius is a multiple of 1/16. The rounding absorbs tiny differences between two
        // camera angles, so the texel size stays the same while the camera turns.
        EXPECT_FLOAT_EQ(a.m_radii[i] * 16.0f, std::round(a.m_radii[i] * 16.0f));
        EXPECT_FLOAT_EQ(a.m_radii[i], b.m_radii[i]) << "cascade " << i;
        // The light's box is two radii wide, so x is scaled by 1 / radius to fill the range -1..1.
        EXPECT_FLOAT_EQ(a.m_projections[i][0][0], 1.0f / a.m_radii[i]);
    }
}

TEST(ShadowCascades, LightSeesTheSliceCentreStraightAhead)
{
    rend::ShadowCascades cascades;
    cascades.m_uShadowMapSize = 2048;
    cascades.update(cameraAt({0, 0, 10}), cameraProjection(), 3, kNear, kFar);
    for (int i = 0; i < 4; ++i) {
        const glm::mat4 combined = cascades.m_projections[i] * cascades.m_views[i];
        // The light's own position lies at depth 1 (reversed), the far end of its box at 0.
        const glm::mat4 inverseView = glm::inverse(cascades.m_views[i]);
        // The last column of the inverse view is the light's position in the world.
        const glm::vec4 lightPosition = combined * inverseView[3];
        EXPECT_NEAR(lightPosition.z, 1.0f, 1e-4f);
        // A right-handed view looks along its own -Z axis, hence the minus sign. A dot product of
        // 1 means the light looks exactly along the sun's direction.
        const glm::vec3 forward = -glm::vec3(inverseView[2]);
        EXPECT_NEAR(glm::dot(forward, rend::sunDirection()), 1.0f, 1e-5f);
    }
}

// Shadow-map texel of a world point in cascade c.
glm::vec2 texelOf(const rend::ShadowCascades& cascades, int c, const glm::vec3& point)
{
    const glm::vec4 clip = cascades.m_projections[c] * cascades.m_views[c] * glm::vec4(point, 1.0f);
    // Clip x and y run from -1 to 1, so half the map size turns them into texels counted from the
    // centre of the map. No division by w is needed, as the light's projection is orthographic.
    const float half = static_cast<float>(cascades.m_uShadowMapSize) * 0.5f;
    return glm::vec2(clip.x, clip.y) * half;
}

TEST(ShadowCascades, TexelGridStaysFixedInTheWorldWhenTheCameraMoves)
{
    rend::ShadowCascades before, after;
    before.m_uShadowMapSize = after.m_uShadowMapSize = 1024;
    before.update(cameraAt({0, 0, 10}), cameraProjection(), 1, kNear, kFar);
    // Moves the camera by a few thousandths of a unit. Without snapping, the grid would slide
    // along by a fraction of a texel and shadow edges would shimmer.
    after.update(cameraAt({0.003f, 0.002f, 10}), cameraProjection(), 1, kNear, kFar);
    for (int c = 0; c < 4; ++c) {
        // The world origin always falls on a texel corner, so every texel edge stays put.
        for (const rend::ShadowCascades* cascades : {&before, &after}) {
            const glm::vec2 origin = texelOf(*cascades, c, glm::vec3(0.0f));
            EXPECT_NEAR(origin.x, std::round(origin.x), 2e-3f) << "cascade " << c;
            EXPECT_NEAR(origin.y, std::round(origin.y), 2e-3f) << "cascade " << c;
        }
    }
}

TEST(ShadowCascades, UnsizedMapsAreNotSnapped)
{
    rend::ShadowCascades cascades;
    // The map size is left at its default, so there is no texel grid to align to, and the x and y
    // offsets in the projection's last column, where snapping would show, must stay zero.
    cascades.update(cameraAt({0, 0, 10}), cameraProjection(), 1, kNear, kFar);
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(cascades.m_projections[c][3][0], 0.0f);
        EXPECT_FLOAT_EQ(cascades.m_projections[c][3][1], 0.0f);
    }
}

}  // namespace

namespace {

// Each cascade's map must cover the slice of the view it serves: a point straight ahead in the
// middle of the slice lands inside the map, and the map is no wider than the slice needs.
TEST(ShadowCascades, EachMapCoversItsSliceOfTheView)
{
    rend::ShadowCascades cascades;
    cascades.m_uShadowMapSize = 1024;
    const glm::vec3 eye(0, 0, 10);
    cascades.update(cameraAt(eye), cameraProjection(), 1, kNear, kFar);
    // Must stay the same direction as cameraAt uses for yaw 0, otherwise the points tested below
    // no longer lie straight ahead.
    const glm::vec3 forward = glm::normalize(glm::vec3(0.0f, 1.0f, -0.2f));
    float sliceStart = 0.0f;
    for (int c = 0; c < 4; ++c) {
        const float sliceEnd = cascades.m_distances[c];
        // An upper bound that keeps the map from wasting resolution: with the first distance at
        // 3.6, the first radius must stay below 7.2.
        EXPECT_LT(cascades.m_radii[c], 2.0f * sliceEnd) << "cascade " << c;
        // Halfway along the slice: the first one runs from 0 to 3.6, so its point lies 1.8 in
        // front of the eye.
        const glm::vec3 middle = eye + forward * (0.5f * (sliceStart + sliceEnd));
        const glm::vec4 light = cascades.m_projections[c] * cascades.m_views[c] * glm::vec4(middle, 1.0f);
        EXPECT_LT(std::abs(light.x), 1.0f) << "cascade " << c;
        EXPECT_LT(std::abs(light.y), 1.0f) << "cascade " << c;
        EXPECT_GT(light.z, 0.0f) << "cascade " << c;
        EXPECT_LT(light.z, 1.0f) << "cascade " << c;
        sliceStart = sliceEnd;
    }
}

}  // namespace
