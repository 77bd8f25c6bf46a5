#pragma once
// The geometry of a hit: the push it gives and the block cell it lands in.
#include <LinearMath/btTransform.h>

#include "VorlixCommon/Framework/Vec3i.h"

// The direction of a hit's push per unit of mass * speed: the part of the travel against the
// surface in full, the sliding part scaled by friction; never downward. normal and travel are
// unit vectors.
btVector3 projectileHitPush(const btVector3& normal, const btVector3& travel, float friction);

// The block cell (in the body's grid) that a hit at hitPoint with the given normal lands in, half
// a cell back along the normal, and the world position of that cell's centre.
void projectileHitCell(const btTransform& bodyFrame, const btVector3& hitPoint, const btVector3& normal, Vec3i& cell,
                       btVector3& cellPosition);
