#include <cmath>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include "VorlixCommon/renderer/BuiltInGeometry.h"

namespace {

glm::vec3 position(const std::vector<float>& vertices, int v) { return {vertices[7 * v], vertices[7 * v + 1], vertices[7 * v + 2]}; }
glm::vec3 normal(const std::vector<float>& vertices, int v)
{
    return {vertices[7 * v + 4], vertices[7 * v + 5], vertices[7 * v + 6]};
}

struct ExtentCase {
    float hx, hy, hz;
};

class CubeGeometry : public ::testing::TestWithParam<ExtentCase> {};

TEST_P(CubeGeometry, ScaledCornersUnitNormalsAndOutwardWinding)
{
    const ExtentCase& e = GetParam();
    const std::vector<float> vertices = rend::cubeVertices(e.hx, e.hy, e.hz);
    ASSERT_EQ(vertices.size() * sizeof(float), 1008u);
    for (int v = 0; v < 36; ++v) {
        const glm::vec3 p = position(vertices, v);
        EXPECT_FLOAT_EQ(std::abs(p.x), e.hx);
        EXPECT_FLOAT_EQ(std::abs(p.y), e.hy);
        EXPECT_FLOAT_EQ(std::abs(p.z), e.hz);
        EXPECT_FLOAT_EQ(vertices[7 * v + 3], 1.0f);
        EXPECT_FLOAT_EQ(glm::length(normal(vertices, v)), 1.0f);
    }
    // Every triangle is counter-clockwise seen from outside: its winding normal points the same
    // way as the face normal and away from the centre, so back-face culling keeps all six faces
    // from outside and none from inside.
    for (int t = 0; t < 12; ++t) {
        const glm::vec3 a = position(vertices, 3 * t), b = position(vertices, 3 * t + 1), c = position(vertices, 3 * t + 2);
        const glm::vec3 winding = glm::cross(b - a, c - a);
        EXPECT_GT(glm::dot(winding, normal(vertices, 3 * t)), 0.0f) << "triangle " << t;
        EXPECT_GT(glm::dot(winding, (a + b + c) / 3.0f), 0.0f) << "triangle " << t;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CubeGeometry,
                         ::testing::Values(ExtentCase{1, 1, 1}, ExtentCase{0.125f, 0.125f, 0.125f}, ExtentCase{2, 0.5f, 3}));

TEST(CubeGeometry, FacesInTheirOrder)
{
    const std::vector<float> vertices = rend::cubeVertices(1, 1, 1);
    const glm::vec3 normals[6] = {{0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}};
    for (int face = 0; face < 6; ++face) {
        for (int v = 0; v < 6; ++v)
            EXPECT_EQ(normal(vertices, 6 * face + v), normals[face]) << "face " << face;
    }
    // Face -Z starts (a, b, c) = (-1, 1, -1), (1, 1, -1), (1, -1, -1), then (c, d, a).
    EXPECT_EQ(position(vertices, 0), glm::vec3(-1, 1, -1));
    EXPECT_EQ(position(vertices, 1), glm::vec3(1, 1, -1));
    EXPECT_EQ(position(vertices, 3), glm::vec3(1, -1, -1));
    EXPECT_EQ(position(vertices, 4), glm::vec3(-1, -1, -1));
    EXPECT_EQ(position(vertices, 5), glm::vec3(-1, 1, -1));
}

TEST(BillboardGeometry, UnitSquareWithFlippedV)
{
    const auto& vertices = rend::billboardVertices();
    EXPECT_EQ((std::array<float, 4>{vertices[0], vertices[1], vertices[2], vertices[3]}), (std::array<float, 4>{1, 1, 1, 0}));
    for (int v = 0; v < 6; ++v) {
        EXPECT_EQ(vertices[4 * v + 2], vertices[4 * v]);
        EXPECT_EQ(vertices[4 * v + 3], 1.0f - vertices[4 * v + 1]);
    }
    // Both triangles face a camera looking down -z, or passes that cull back faces drop the quad.
    for (int t = 0; t < 2; ++t) {
        const float* a = &vertices[12 * t];
        const float* b = a + 4;
        const float* c = a + 8;
        EXPECT_GT((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]), 0.0f) << "triangle " << t;
    }
}

}  // namespace

namespace {

// A light volume must hold its whole shape, or the edge of the lit region is cut by the mesh's
// flat faces; and it must wind counter-clockwise from outside, or the culled lighting pass draws
// nothing.
struct VolumeCase {
    const char* name;
    std::vector<float> (*vertices)();
    glm::vec3 inside;                       // a point well inside the shape
    std::vector<glm::vec3> (*shapePoints)();  // points on the exact shape's surface
};

std::vector<glm::vec3> spherePoints()
{
    std::vector<glm::vec3> points;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j <= 20; ++j) {
            const float azimuth = 6.2831853f * i / 40.0f, polar = 3.1415927f * j / 20.0f;
            points.push_back({std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth), std::cos(polar)});
        }
    return points;
}

std::vector<glm::vec3> conePoints()
{
    std::vector<glm::vec3> points = {{0, 0, 0}};
    for (int i = 0; i < 80; ++i) {
        const float azimuth = 6.2831853f * i / 80.0f;
        points.push_back({std::cos(azimuth), std::sin(azimuth), 1.0f});
    }
    return points;
}

class LightVolumeGeometry : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(LightVolumeGeometry, EnclosesItsShapeAndWindsOutward)
{
    const VolumeCase& c = GetParam();
    const std::vector<float> v = c.vertices();
    ASSERT_EQ(v.size() % 12, 0u);
    ASSERT_GT(v.size(), 0u);
    const std::vector<glm::vec3> surface = c.shapePoints();
    for (std::size_t t = 0; t < v.size() / 12; ++t) {
        auto at = [&](std::size_t k) { return glm::vec3(v[12 * t + 4 * k], v[12 * t + 4 * k + 1], v[12 * t + 4 * k + 2]); };
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_EQ(v[12 * t + 4 * k + 3], 1.0f);
        const glm::vec3 a = at(0);
        const glm::vec3 outward = glm::normalize(glm::cross(at(1) - a, at(2) - a));
        EXPECT_LT(glm::dot(c.inside - a, outward), 0.0f) << c.name << " triangle " << t << " winds inward";
        for (const glm::vec3& p : surface)
            ASSERT_LE(glm::dot(p - a, outward), 1e-4f) << c.name << " triangle " << t << " cuts the shape";
    }
}

INSTANTIATE_TEST_SUITE_P(Volumes, LightVolumeGeometry,
                         ::testing::Values(VolumeCase{"Sphere", &rend::sphereVolumeVertices, {0, 0, 0}, &spherePoints},
                                           VolumeCase{"Cone", &rend::coneVolumeVertices, {0, 0, 0.7f}, &conePoints}),
                         [](const ::testing::TestParamInfo<VolumeCase>& info) { return std::string(info.param.name); });

}  // namespace
