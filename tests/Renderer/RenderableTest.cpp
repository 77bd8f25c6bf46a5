// The renderable record's construction and processor hand-off, and the transform matrix with and
// without skew.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "VorlixCommon/renderer/Renderable.h"

namespace {

// Compares entry by entry with an absolute tolerance of 1e-5, since the two matrices are built by
// different float operations. glm indexes the column first.
bool nearMatrix(const glm::mat4& a, const glm::mat4& b)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (std::abs(a[c][r] - b[c][r]) > 1e-5f)
                return false;
    return true;
}

TEST(Transform, WithoutSkewTheMatrixIsTranslateRotateScale)
{
    Transform transform;
    EXPECT_EQ(transform.getMatrix(), glm::mat4(1.0f));
    const glm::quat rotation = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 3)));
    transform.setPosition({1, 2, 3});
    transform.setRotation(rotation);
    transform.setScale({2, 3, 4});
    // Read from the right: a point is scaled, then rotated, then moved.
    const glm::mat4 expected = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)) * glm::mat4_cast(rotation) *
        glm::scale(glm::mat4(1.0f), glm::vec3(2, 3, 4));
    EXPECT_TRUE(nearMatrix(transform.getMatrix(), expected));
    // Cached until a setter marks it dirty.
    transform.m_position = {9, 9, 9};
    EXPECT_TRUE(nearMatrix(transform.getMatrix(), expected));
    transform.setPosition({9, 9, 9});
    // Column 3 holds the translation, so its first entry is the x position.
    EXPECT_FLOAT_EQ(transform.getMatrix()[3][0], 9.0f);
}

TEST(Transform, SkewTiltsZTowardsTheSkewDirection)
{
    // A skew direction, a point and where the matrix should move that point.
    struct Case {
        glm::vec3 skew;
        glm::vec3 point;
        glm::vec3 expected;
    };
    // The shear is the horizontal part of the direction over its z: 0.6 / 0.8 = 0.75. The point
    // (2, 0, 1) thus ends at z = 1 - 0.75 * 2 = -0.5, while (0, 5, 1) has no x and stays put.
    const Case cases[] = {
        // Azimuth 0: z' = z - 0.75 x.
        {{0.6f, 0.0f, 0.8f}, {2, 0, 1}, {2, 0, -0.5f}},
        {{0.6f, 0.0f, 0.8f}, {0, 5, 1}, {0, 5, 1}},
        // Azimuth 90 degrees: the shear follows y instead.
        {{0.0f, 0.6f, 0.8f}, {0, 2, 1}, {0, 2, -0.5f}},
        {{0.0f, 0.6f, 0.8f}, {2, 0, 1}, {2, 0, 1}},
        // No finite shear: treated as no skew.
        {{1.0f, 0.0f, 0.0f}, {2, 0, 1}, {2, 0, 1}},
        {{0.0f, 0.0f, 2.0f}, {2, 0, 1}, {2, 0, 1}},
    };
    for (const Case& c : cases) {
        Transform transform;
        transform.setSkewDirection(c.skew);
        const glm::vec4 moved = transform.getMatrix() * glm::vec4(c.point, 1.0f);
        EXPECT_NEAR(moved.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(moved.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(moved.z, c.expected.z, 1e-5f) << c.skew.x << "," << c.skew.y << "," << c.skew.z;
    }
}

TEST(Renderable, ConstructionByKind)
{
    rend::Renderable plain(false);
    // A plain renderable starts with one identity transform, whereas an instanced one starts with
    // none.
    ASSERT_EQ(plain.m_transforms.size(), 1u);
    EXPECT_EQ(plain.m_transforms[0].getMatrix(), glm::mat4(1.0f));
    EXPECT_EQ(plain.m_uFlags, rend::RENDERABLE_VISIBLE);
    EXPECT_EQ(plain.m_uVisible, 1);

    // Three levels of two sub-meshes each, with one distance entry per level.
    rend::Renderable instanced(true, 3, 2);
    EXPECT_TRUE(instanced.m_transforms.empty());
    EXPECT_EQ(instanced.m_uFlags, rend::RENDERABLE_VISIBLE | rend::RENDERABLE_INSTANCED);
    ASSERT_EQ(instanced.m_lods.size(), 3u);
    EXPECT_EQ(instanced.m_lodDistances.size(), 3u);
    for (const rend::RenderableLod& lod : instanced.m_lods)
        EXPECT_EQ(lod.subMeshes.size(), 2u);
}

TEST(Renderable, DestructionLeavesTheProcessorOnlyWhenRegistered)
{
    struct Call {
        std::uint16_t processor;
        std::uint32_t bits;
    };
    std::vector<Call> calls;
    // The hook is static and so shared by all renderables. It captures the local list by reference
    // and must be removed before that list goes away.
    rend::Renderable::setRemoveHook(
        [&calls](rend::Renderable&, std::uint16_t processor, std::uint32_t bits) { calls.push_back({processor, bits}); });
    {
        rend::Renderable never(false);
        rend::Renderable registered(false);
        // Only this object gets a processor index and pass bits, and the destructor should hand
        // both to the hook unchanged.
        registered.m_uProcessorIndex = 1;
        registered.m_uPassBits = 0x380;
    }
    // Cleared before the first ASSERT, so an early return cannot leave a hook pointing at a dead
    // list.
    rend::Renderable::setRemoveHook({});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].processor, 1);
    EXPECT_EQ(calls[0].bits, 0x380u);
}

}  // namespace
