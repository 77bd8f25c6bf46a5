/*
 * Converts rotations between Bullet's 3 x 3 bases and quaternions, in both directions. Neither
 * function keeps state, and quatFromBasis expects a pure rotation, since it does not normalise its
 * result.
 */
#include "VorlixCommon/Framework/QuaternionMath.h"

#include <cmath>

btQuaternion quatFromBasis(const btMatrix3x3& m)
{
    const btScalar trace = m[0][0] + m[1][1] + m[2][2];
    btScalar q[4];  // x, y, z, w
    // For a rotation, trace + 1 is 4w², so s is first 2w and then 1 / (4w), which turns the
    // differences into x, y and z.
    if (trace > btScalar(0)) {
        btScalar s = std::sqrt(trace + btScalar(1));
        q[3] = s * btScalar(0.5);
        s = btScalar(0.5) / s;
        q[0] = (m[2][1] - m[1][2]) * s;
        q[1] = (m[0][2] - m[2][0]) * s;
        q[2] = (m[1][0] - m[0][1]) * s;
    } else {
        // The largest diagonal element keeps the divisor away from zero: a half turn about x has
        // diagonal (1, -1, -1), giving i = 0, s = 2 and q[0] = 1.
        const int i = m[0][0] < m[1][1] ? (m[1][1] < m[2][2] ? 2 : 1) : (m[0][0] < m[2][2] ? 2 : 0);
        const int j = (i + 1) % 3;
        const int k = (i + 2) % 3;
        btScalar s = std::sqrt(m[i][i] - m[j][j] - m[k][k] + btScalar(1));
        q[i] = s * btScalar(0.5);
        s = btScalar(0.5) / s;
        q[3] = (m[k][j] - m[j][k]) * s;
        q[j] = (m[j][i] + m[i][j]) * s;
        q[k] = (m[k][i] + m[i][k]) * s;
    }
    return btQuaternion(q[0], q[1], q[2], q[3]);
}

btMatrix3x3 basisFromQuat(const btQuaternion& q)
{
    const btScalar d = q.length2();
    // Negated so that a NaN length also gives the identity.
    if (!(d > btScalar(0))) return btMatrix3x3::getIdentity();
    const btScalar s = btScalar(2) / d;
    const btScalar xs = q.x() * s, ys = q.y() * s, zs = q.z() * s;
    const btScalar wx = q.w() * xs, wy = q.w() * ys, wz = q.w() * zs;
    const btScalar xx = q.x() * xs, xy = q.x() * ys, xz = q.x() * zs;
    const btScalar yy = q.y() * ys, yz = q.y() * zs, zz = q.z() * zs;
    return btMatrix3x3(btScalar(1) - (yy + zz), xy - wz, xz + wy,
                       xy + wz, btScalar(1) - (xx + zz), yz - wx,
                       xz - wy, yz + wx, btScalar(1) - (xx + yy));
}
