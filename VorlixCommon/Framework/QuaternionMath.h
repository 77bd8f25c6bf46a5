#pragma once
// Rotations between quaternions and bases, with the exact formulas the body transforms are
// stored and sent with.
#include <LinearMath/btMatrix3x3.h>
#include <LinearMath/btQuaternion.h>

// Rotation as a quaternion from a transform's basis (trace method, largest-diagonal fallback).
btQuaternion quatFromBasis(const btMatrix3x3& basis);
// Basis from a quaternion with s = 2 / |q|^2, so the quaternion need not be unit length; a zero
// quaternion gives the identity.
btMatrix3x3 basisFromQuat(const btQuaternion& q);
