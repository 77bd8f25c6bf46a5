/*
 * Builds a frustum from one fixed camera and a perspective or orthographic projection, then checks
 * which boxes it keeps. Each table row names its lens, its box and the expected answer, and a
 * single parameterised test runs them all. A separate test checks the length of the plane normals.
 * Nothing here needs a graphics device.
 */
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "VorlixCommon/renderer/Frustum.h"

namespace {

// Camera at the origin looking along +y with z up; reversed depth (near and far swapped in a
// depth-0-to-1 projection), as the renderer draws.
glm::mat4 cameraView() { return glm::lookAtRH(glm::vec3(0.0f), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)); }

enum class Lens { Perspective, Orthographic };

glm::mat4 projectionFor(Lens lens)
{
    // The swapped arguments still mean a visible range of 0.1 to 100 units along +y, with a view
    // as wide as it is high.
    if (lens == Lens::Perspective)
        return glm::perspectiveRH_ZO(glm::radians(60.0f), 1.0f, 100.0f, 0.1f);
    return glm::orthoRH_ZO(-10.0f, 10.0f, -10.0f, 10.0f, 100.0f, 1.0f);
}

struct BoxCase {
    const char* name;
    Lens lens;
    rend::Box box;
    bool kept;
};

class FrustumBoxes : public ::testing::TestWithParam<BoxCase> {};

TEST_P(FrustumBoxes, KeepsOnlyBoxesNotOutsideAPlane)
{
    rend::Frustum frustum;
    frustum.build(cameraView(), projectionFor(GetParam().lens));
    EXPECT_EQ(frustum.intersectsBox(GetParam().box), GetParam().kept);
}

using V = glm::vec3;
// In perspective the half-width at distance d is d * tan(30°), about 5.2 at y = 9, so a box
// starting at x = 4 is partly inside while one starting at x = 50 is outside. The orthographic
// rows use exact limits: x = 10 touches the plane and is kept, x = 10.01 is dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, FrustumBoxes,
    ::testing::Values(
        BoxCase{"InFront", Lens::Perspective, {V(-1, 9, -1), V(1, 11, 1)}, true},
        BoxCase{"StraddlesTheRightPlane", Lens::Perspective, {V(4, 9, -1), V(20, 11, 1)}, true},
        BoxCase{"EnclosesTheCamera", Lens::Perspective, {V(-5, -5, -5), V(5, 5, 5)}, true},
        BoxCase{"BehindTheCamera", Lens::Perspective, {V(-1, -11, -1), V(1, -9, 1)}, false},
        BoxCase{"BeyondTheFarDistance", Lens::Perspective, {V(-1, 150, -1), V(1, 160, 1)}, false},
        BoxCase{"FarOffToTheRight", Lens::Perspective, {V(50, 9, -1), V(60, 11, 1)}, false},
        BoxCase{"BelowTheView", Lens::Perspective, {V(-1, 9, -60), V(1, 11, -50)}, false},
        BoxCase{"CornerExactlyOnTheRightPlane", Lens::Orthographic, {V(10, 5, 0), V(12, 6, 1)}, true},
        BoxCase{"JustPastTheRightPlane", Lens::Orthographic, {V(10.01f, 5, 0), V(12, 6, 1)}, false},
        BoxCase{"CornerExactlyOnTheTopPlane", Lens::Orthographic, {V(0, 5, 10), V(1, 6, 11)}, true},
        BoxCase{"BeforeTheNearPlane", Lens::Orthographic, {V(0, 0.1f, 0), V(1, 0.5f, 1)}, false}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

TEST(Frustum, PlanesHaveUnitNormals)
{
    rend::Frustum frustum;
    frustum.build(cameraView(), projectionFor(Lens::Perspective));
    // With normals of length one, a plane's equation gives distances in world units.
    for (int i = 0; i < rend::Frustum::PlaneCount; ++i)
        EXPECT_NEAR(glm::length(glm::vec3(frustum.plane(i))), 1.0f, 1e-5f) << "plane " << i;
}

}  // namespace
