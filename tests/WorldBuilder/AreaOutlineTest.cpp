#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <string>

#include "game/WorldBuilder/AreaOutline.h"
#include "support/TestSupport.h"

namespace {

using worldbuilder::computeAreaOutline;

// A level camera at (0, 0, 100) looking along the case's direction, with a 90 degree view of a
// 200 x 200 frame.
struct OutlineCase {
    const char* name;
    glm::vec3 look;
    Vec3f corner;
    std::int32_t size;
    std::size_t points;
};

class AreaOutline : public ::testing::TestWithParam<OutlineCase> {};

TEST_P(AreaOutline, CornersBehindTheCameraAreCutAtItsPlane)
{
    const OutlineCase& c = GetParam();
    const glm::mat4 view = glm::lookAt(glm::vec3(0, 0, 100), glm::vec3(0, 0, 100) + c.look, glm::vec3(0, 0, 1));
    const glm::mat4 projection = glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 4500.0f);
    const auto outline = computeAreaOutline(view, projection, c.corner, c.size, 200.0f, 200.0f, 1.0f);
    ASSERT_EQ(outline.size(), c.points);
    for (const glm::vec2& p : outline) {
        // Ground below the camera's eye height is drawn in the frame's lower half.
        EXPECT_GE(p.y, 100.0f - 1e-3f);
        EXPECT_TRUE(std::isfinite(p.x));
    }
    if (std::string(c.name) == "AllAhead") {
        // A cell 64 to 128 ahead and centred: its near edge is lower and wider than its far one.
        EXPECT_NEAR(outline[0].y, 100.0f + 100.0f * 100.0f / 64.0f, 0.5f);
        EXPECT_NEAR(outline[0].x, 100.0f - 100.0f * 32.0f / 64.0f, 0.5f);
        EXPECT_NEAR(outline[2].y, 100.0f + 100.0f * 100.0f / 128.0f, 0.5f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AreaOutline,
    ::testing::Values(OutlineCase{"AllAhead", {0, 1, 0}, {-32, 64, 0}, 1, 4},
                      // The camera stands over the square: the two corners behind it give way to
                      // where the side edges cross its plane.
                      OutlineCase{"CameraInside", {0, 1, 0}, {-64, -64, 0}, 2, 4},
                      // Looking along the diagonal, one corner is ahead: it and two crossings.
                      OutlineCase{"OneCornerAhead", {1, 1, 0}, {-32, -32, 0}, 1, 3},
                      OutlineCase{"AllBehind", {0, 1, 0}, {-32, -200, 0}, 1, 0}),
    [](const ::testing::TestParamInfo<OutlineCase>& info) { return std::string(info.param.name); });

}  // namespace
