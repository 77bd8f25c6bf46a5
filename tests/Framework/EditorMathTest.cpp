/*
 * Checks the matrix and unprojection helpers of EditorMath, plus writeToStream. Most expectations
 * are hand-computed numbers; the general inverse is also compared with glm's own result.
 * expectNear compares two matrices element by element, so a failure names the row and column. The
 * tests share no state.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "VorlixCommon/Framework/EditorMath.h"

namespace {

void expectNear(const glm::mat4& a, const glm::mat4& b, float tolerance)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], tolerance) << "row " << r << " column " << c;
}

TEST(EditorMath, RowsBuildTheMatrixRowByRow)
{
    const glm::mat4 m = makeMatrix4FromRows({1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16});
    EXPECT_EQ(m[3][0], 4.0f);   // row 0, column 3
    EXPECT_EQ(m[0][3], 13.0f);  // row 3, column 0
    // glm indexes by column first, so this is row 1, column 2, the third value of the second list.
    // A transposed build would give 10 here.
    EXPECT_EQ(m[2][1], 7.0f);
}

TEST(EditorMath, InverseUndoesIdentityTranslationAndAGeneralMatrix)
{
    expectNear(invertMatrix4(glm::mat4(1.0f)), glm::mat4(1.0f), 0.0f);
    expectNear(invertMatrix4(glm::translate(glm::mat4(1.0f), {1, 2, 3})),
               glm::translate(glm::mat4(1.0f), {-1, -2, -3}), 1e-6f);
    // Rotation, non-uniform scale, translation and a projective row: every cofactor counts.
    glm::mat4 general = glm::rotate(glm::mat4(1.0f), 0.7f, glm::normalize(glm::vec3(1, 2, 3)));
    general = glm::scale(general, {2.0f, 0.5f, 3.0f});
    general[3] = {4.0f, -5.0f, 6.0f, 1.0f};
    // Makes the bottom row (0.25, 0, 0, 1), so an inverse that assumes an affine matrix fails the
    // checks below.
    general[0][3] = 0.25f;
    expectNear(invertMatrix4(general) * general, glm::mat4(1.0f), 1e-5f);
    expectNear(invertMatrix4(general), glm::inverse(general), 1e-5f);
}

TEST(EditorMath, UnprojectMapsPixelsBackThroughViewAndProjection)
{
    const glm::mat4 identity(1.0f);
    const glm::vec4 viewport(0, 0, 200, 100);
    struct Case {
        Vec3f pixel;
        Vec3f world;
    };
    // With a 200 by 100 viewport, pixel x 100 becomes 2 * 100 / 200 - 1 = 0, and depth 0.5
    // likewise becomes 0.
    for (const Case& c : {Case{{100, 50, 0.5f}, {0, 0, 0}}, Case{{200, 100, 1.0f}, {1, 1, 1}},
                          Case{{0, 0, 0.0f}, {-1, -1, -1}}}) {
        const Vec3f out = unprojectPoint(c.pixel, identity, identity, viewport);
        EXPECT_NEAR(out.x, c.world.x, 1e-6f);
        EXPECT_NEAR(out.y, c.world.y, 1e-6f);
        EXPECT_NEAR(out.z, c.world.z, 1e-6f);
    }
    // A camera: the pixel a point projects to comes back to the point.
    const glm::mat4 view = glm::lookAt(glm::vec3(-800, -800, 1131.37f), glm::vec3(0), glm::vec3(0, 0, 1));
    const glm::mat4 projection = glm::perspective(glm::radians(45.0f), 2.0f, 1.0f, 4500.0f);
    const glm::vec4 clip = projection * view * glm::vec4(100, -50, 0, 1);
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    // Turns -1..1 coordinates into pixels using half the viewport, 100 and 50. The looser
    // tolerance allows for float loss, as the depth here lies very close to 1.
    const Vec3f back = unprojectPoint({(ndc.x + 1) * 100, (ndc.y + 1) * 50, (ndc.z + 1) * 0.5f}, view, projection, viewport);
    EXPECT_NEAR(back.x, 100.0f, 0.05f);
    EXPECT_NEAR(back.y, -50.0f, 0.05f);
    EXPECT_NEAR(back.z, 0.0f, 0.05f);
}

TEST(EditorMath, StreamWriterPutsSeparatorMessageAndDetailInOrder)
{
    std::ostringstream stream;
    stream << "EditorWorld:145";
    writeToStream(stream, " ", "a", "b");
    EXPECT_EQ(stream.str(), "EditorWorld:145 ab");
}

}  // namespace
