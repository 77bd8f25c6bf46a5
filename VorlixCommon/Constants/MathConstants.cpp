/*
 * Builds the shared rotations and GUI colours during static initialisation. The rotations come
 * from half angles in single precision, and the character's is composed through
 * multiplyQuaternions.
 */
#include "VorlixCommon/Constants/MathConstants.h"

#include <cmath>

namespace {

// x = sin(a), w = cos(a), y = z = x * 0 (so they are +0).
glm::quat aboutX(float halfAngle)
{
    const float s = std::sin(halfAngle);
    glm::quat q;
    q.x = s;
    q.y = s * 0.0f;
    q.z = s * 0.0f;
    q.w = std::cos(halfAngle);
    return q;
}

glm::quat buildCharacterModelRotation()
{
    const float pi = 3.14159274f;
    const float h = pi * 0.5f;
    const float q = h * 0.5f;
    glm::quat a;  // 90 degrees about +X
    a.x = std::sin(q);
    a.y = std::sin(q) * 0.0f;
    a.z = std::sin(q) * 0.0f;
    a.w = std::cos(q);
    glm::quat b;  // 180 degrees about +Z
    b.x = std::sin(h) * 0.0f;
    b.y = std::sin(h) * 0.0f;
    b.z = std::sin(h);
    b.w = std::cos(h);
    // The right factor acts first: 90 degrees about X, then 180 about Z. The tiny w is cos(h) *
    // cos(q), about -4.37e-8 * 0.7071 = -3.09e-8.
    return multiplyQuaternions(b, a);
}

}  // namespace

// The first argument is the left factor, so swapping the arguments generally gives another
// rotation.
glm::quat multiplyQuaternions(const glm::quat& b, const glm::quat& a)
{
    // volatile stores keep every product and sum rounded to float on its own.
    volatile float t0, t1, t2, t3;
    glm::quat r;
    t0 = b.w * a.w; t1 = b.x * a.x; t2 = b.y * a.y; t3 = b.z * a.z;
    r.w = ((t0 - t1) - t2) - t3;
    t0 = b.w * a.x; t1 = b.x * a.w; t2 = b.y * a.z; t3 = b.z * a.y;
    r.x = ((t0 + t1) + t2) - t3;
    t0 = b.w * a.y; t1 = b.x * a.z; t2 = b.y * a.w; t3 = b.z * a.x;
    r.y = ((t0 - t1) + t2) + t3;
    t0 = b.w * a.z; t1 = b.x * a.y; t2 = b.y * a.x; t3 = b.z * a.w;
    r.z = ((t0 + t1) - t2) + t3;
    return r;
}

// Arguments are half angles in radians: 0.785398185 is 45 degrees for a turn of 90, and
// 0.218166158 is 12.5 for 25.
const glm::quat rotationX90 = aboutX(0.785398185f);
const glm::quat rotationX25 = aboutX(0.218166158f);
const glm::quat characterModelRotation = buildCharacterModelRotation();

const MyGUI::Colour uiHighlightColour(1.0f, 0.5f, 0.0f, 1.0f);
const MyGUI::Colour uiDimColour(0.5f, 0.5f, 0.5f, 1.0f);
