/*
 * Fills both projection matrices element by element as m[column][row], so the depth mapping is
 * fixed here and does not depend on glm's clip-space configuration.
 */
#include "VorlixCommon/renderer/Projection.h"

#include <cmath>

namespace rend {

glm::mat4 makePerspectiveMatrix(float farPlane, float nearPlane, float fieldOfViewDegrees, float width, float height)
{
    const float ys = 1.0f / std::tan(fieldOfViewDegrees * 3.14159265358979f / 180.0f * 0.5f);
    const float xs = ys / (width / height);
    const float n = nearPlane;
    const float f = farPlane;
    glm::mat4 m(0.0f);
    m[0][0] = xs;
    m[1][1] = ys;
    // At view z = -near, clip z and w both equal near, giving depth 1; at z = -far the two terms
    // cancel to 0.
    m[2][2] = n / (f - n);
    m[2][3] = -1.0f;
    m[3][2] = f * n / (f - n);
    return m;
}

glm::mat4 makeOrthographicMatrix(float left, float right, float bottom, float top, float nearPlane, float farPlane)
{
    glm::mat4 m(1.0f);
    m[0][0] = 2.0f / (right - left);
    m[1][1] = 2.0f / (top - bottom);
    m[2][2] = 1.0f / (farPlane - nearPlane);
    // The translation centres the box: left 0 and right 800 give a scale of 0.0025 and an offset
    // of -1, so x 800 lands on 1.
    m[3][0] = -(left + right) / (right - left);
    m[3][1] = -(top + bottom) / (top - bottom);
    m[3][2] = farPlane / (farPlane - nearPlane);
    return m;
}

}  // namespace rend
