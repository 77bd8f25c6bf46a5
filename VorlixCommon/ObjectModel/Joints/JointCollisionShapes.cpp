// The shapes the game's client collision world gives joints, so that an aiming ray can hit them.
#include <BulletCollision/CollisionShapes/btCylinderShape.h>

#include <algorithm>

#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/Joints/RotationalJoint.h"

namespace {
constexpr btScalar kCell = 0.25f;
// Thinner than a cell so that the parts beside a rod stay the first thing a ray meets.
constexpr btScalar kRodRadius = 0.1f;
constexpr btScalar kBearingRadius = 0.121f;
constexpr btScalar kBearingHalfHeight = 0.011f;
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
    // A bearing has no length on the grid: it lies on the face of its cell towards side A, and
    // what is built on it goes into that cell. Its disc is thin, so a ray that meets it meets a
    // point inside the cell and the build preview aims at the cell itself; a disc that filled the
    // cell was met on the cell's far face, and everything aimed past the bearing's free end.
    local = getLocalFrameA();
    local.setOrigin(local.getOrigin() - local.getBasis().getColumn(2) * (kCell * 0.5f));
    auto disc = std::make_shared<btCylinderShapeZ>(btVector3(kBearingRadius, kBearingRadius, kBearingHalfHeight));
    // A margin within its height, so that the look ray's cast, which honours margins, meets it too.
    disc->setMargin(0.004f);
    return disc;
}
