/*
 * Builds and inverts 4 x 4 matrices and uses them to turn screen positions into world positions.
 * unprojectPoint relies on invertMatrix4 to undo view and projection in a single step. glm indexes
 * a matrix as m[column][row], so the code here swaps its indices wherever it thinks in rows and
 * columns.
 */
#include "VorlixCommon/Framework/EditorMath.h"

glm::mat4 makeMatrix4FromRows(const glm::vec4& row0, const glm::vec4& row1, const glm::vec4& row2,
                              const glm::vec4& row3)
{
    glm::mat4 m;
    const glm::vec4* rows[4] = {&row0, &row1, &row2, &row3};
    // Each row is spread over the four columns: with row0 = (1, 0, 0, 5) the 5 lands in m[3][0],
    // where M * v reads the x translation.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[c][r] = (*rows[r])[c];
    return m;
}

glm::mat4 invertMatrix4(const glm::mat4& m)
{
    // a(r, c): row r, column c.
    const auto a = [&](int r, int c) { return m[c][r]; };
    // 2 x 2 sub-determinants of the upper two rows (s) and of the lower two rows (t).
    const float s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
    const float s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
    const float s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
    const float s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
    const float s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
    const float s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
    // An s and a t with the same number use the same column pair, 0 to 5 standing for columns 01,
    // 02, 03, 12, 13 and 23. The adjugate below depends on this pairing.
    const float t5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
    const float t4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
    const float t3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
    const float t2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
    const float t1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
    const float t0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);

    // The adjugate, row by row.
    float adj[4][4];
    adj[0][0] = a(1, 1) * t5 - a(1, 2) * t4 + a(1, 3) * t3;
    adj[0][1] = -a(0, 1) * t5 + a(0, 2) * t4 - a(0, 3) * t3;
    adj[0][2] = a(3, 1) * s5 - a(3, 2) * s4 + a(3, 3) * s3;
    adj[0][3] = -a(2, 1) * s5 + a(2, 2) * s4 - a(2, 3) * s3;
    adj[1][0] = -a(1, 0) * t5 + a(1, 2) * t2 - a(1, 3) * t1;
    adj[1][1] = a(0, 0) * t5 - a(0, 2) * t2 + a(0, 3) * t1;
    adj[1][2] = -a(3, 0) * s5 + a(3, 2) * s2 - a(3, 3) * s1;
    adj[1][3] = a(2, 0) * s5 - a(2, 2) * s2 + a(2, 3) * s1;
    adj[2][0] = a(1, 0) * t4 - a(1, 1) * t2 + a(1, 3) * t0;
    adj[2][1] = -a(0, 0) * t4 + a(0, 1) * t2 - a(0, 3) * t0;
    adj[2][2] = a(3, 0) * s4 - a(3, 1) * s2 + a(3, 3) * s0;
    adj[2][3] = -a(2, 0) * s4 + a(2, 1) * s2 - a(2, 3) * s0;
    adj[3][0] = -a(1, 0) * t3 + a(1, 1) * t1 - a(1, 2) * t0;
    adj[3][1] = a(0, 0) * t3 - a(0, 1) * t1 + a(0, 2) * t0;
    adj[3][2] = -a(3, 0) * s3 + a(3, 1) * s1 - a(3, 2) * s0;
    adj[3][3] = a(2, 0) * s3 - a(2, 1) * s1 + a(2, 2) * s0;

    // Row 0 of m times column 0 of the adjugate is the determinant, so the cofactors already
    // computed are reused.
    const float determinant = a(0, 0) * adj[0][0] + a(0, 1) * adj[1][0] + a(0, 2) * adj[2][0] + a(0, 3) * adj[3][0];
    const float scale = 1.0f / determinant;
    glm::mat4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[c][r] = adj[r][c] * scale;
    return out;
}

Vec3f unprojectPoint(const Vec3f& pixel, const glm::mat4& view, const glm::mat4& projection, const glm::vec4& viewport)
{
    const glm::mat4 inverse = invertMatrix4(projection * view);
    // Pixel and depth are mapped to -1..1: in the viewport (0, 0, 800, 600) the pixel (600, 300,
    // 0) becomes (0.5, 0, -1). The viewport's width and height must not be zero.
    const glm::vec4 ndc((pixel.x - viewport.x) / viewport.z * 2.0f - 1.0f,
                        (pixel.y - viewport.y) / viewport.w * 2.0f - 1.0f, pixel.z * 2.0f - 1.0f, 1.0f);
    const glm::vec4 world = inverse * ndc;
    // A perspective inverse generally leaves w different from 1, so this division is needed to get
    // the actual position.
    return {world.x / world.w, world.y / world.w, world.z / world.w};
}

void writeToStream(std::ostringstream& stream, const std::string& separator, const std::string& message,
                   const std::string& detail)
{
    stream << separator << message << detail;
}
