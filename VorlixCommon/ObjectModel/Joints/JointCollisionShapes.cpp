// The shapes the game's client collision world gives joints, so that an aiming ray can hit them.
#include <BulletCollision/CollisionShapes/btCylinderShape.h>

#include <algorithm>

#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"

namespace {
constexpr btScalar kCell = 0.25f;
// Thinner than a cell so that the parts beside a rod stay the first thing a ray meets.
constexpr btScalar kRodRadius = 0.1f;
}  // namespace

std::shared_ptr<btCollisionShape> Joint::createCollisionShape(btTransform&) const { return nullptr; }

std::shared_ptr<btCollisionShape> Joint::createAxisCollisionShape(btTransform& local) const
{
    // Measured from A's cell centre to B's along A's axis; never shorter than one cell.
    const btScalar length = std::max(kCell, btScalar(getCurrentLength(false)) + kCell);
    local = getLocalFrameA();
    local.setOrigin(local.getOrigin() + local.getBasis().getColumn(2) * (length - kCell) * btScalar(0.5));
    return std::make_shared<btCylinderShapeZ>(btVector3(kRodRadius, kRodRadius, length * btScalar(0.5)));
}

std::shared_ptr<btCollisionShape> RotationalJoint::createCollisionShape(btTransform& local) const
{
    // The bearing's own cell, round about its axis.
    local = getLocalFrameA();
    return std::make_shared<btCylinderShapeZ>(btVector3(kCell * 0.5f, kCell * 0.5f, kCell * 0.5f));
}
