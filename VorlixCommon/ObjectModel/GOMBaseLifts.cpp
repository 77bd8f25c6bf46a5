// The registry's lifts: one per player at most, found by id or by owner.
#include <cmath>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/World/World.h"

namespace {
// The world's borders stand at +-704 world units on x and y, its ceiling at 896; a lift must fit
// below the ceiling at its highest level. position is in cells.
bool insideWorld(const btVector3& position)
{
    // The one limit serves x and y in both directions and z downwards; upwards the ceiling test
    // takes over.
    const float limit = World::kBorderInnerDistance;
    for (int axis = 0; axis < 3; ++axis) {
        if (!std::isfinite(position[axis])) return false;
    }
    const btVector3 world = position * Lift::kCell;
    // The top is measured from the lift's base plus kMaxLevel + 2 cells, whatever level is asked
    // for, so a lift accepted here can be raised later without a new test.
    return std::fabs(world.x()) <= limit && std::fabs(world.y()) <= limit && world.z() >= -limit &&
           world.z() + Lift::kCell * (Lift::kMaxLevel + 2) <= 896.0f;
}
}  // namespace

std::shared_ptr<Lift> GOMBase::createLift(std::uint64_t ownerId, const btVector3& position, std::int32_t level)
{
    if (!SharedCore::isServer()) {
        ::assertFailed("0 && \"Create Lift on client :o\"", ::logSourceName(__FILE__), __LINE__);
        return nullptr;
    }
    // Runs before an id is drawn and before the casts below, which are undefined in C++ for values
    // that are not finite or don't fit an int32.
    if (!insideWorld(position)) {
        logInfo("Lift for user ", ownerId, " refused: position outside the world");
        return nullptr;
    }
    const std::int32_t id = g_vorlixUniqueIdProvider ? g_vorlixUniqueIdProvider->getNextId(UniqueIdKind::Lift) : 0;
    auto lift = std::make_shared<Lift>(id, std::uint16_t(0), ownerId);
    lift->setSelf(lift);
    lift->initialize();
    // The casts cut toward zero: 2.7 becomes 2 and -2.7 becomes -2.
    lift->setPosition(Vec3i(static_cast<std::int32_t>(position.x()), static_cast<std::int32_t>(position.y()),
                            static_cast<std::int32_t>(position.z())));
    lift->resetLevel(level);
    addLift(lift);
    return lift;
}

bool GOMBase::addLift(const std::shared_ptr<Lift>& lift)
{
    // Goes by the lift's id alone; a second lift of the same owner is not refused here.
    if (!lift || m_worldLiftMap.find(lift->getId()).found()) return false;
    m_worldLiftMap.set(lift->getId(), lift);
    return true;
}

bool GOMBase::removeLift(const std::shared_ptr<Lift>& lift)
{
    // A lift that isn't filed is left as it is: removeFromWorld runs after the map has given up
    // the entry, so a second call returns false and does nothing.
    if (!lift || !m_worldLiftMap.remove(lift->getId())) return false;
    lift->removeFromWorld();
    return true;
}

std::shared_ptr<Lift> GOMBase::getLift(std::int32_t id) const
{
    auto it = m_worldLiftMap.find(id);
    return it.found() ? it.value() : nullptr;
}

std::shared_ptr<Lift> GOMBase::getLiftByOwner(std::uint64_t ownerId) const
{
    for (std::uint32_t i = 0; i < m_worldLiftMap.count(); ++i) {
        const std::shared_ptr<Lift>& lift = m_worldLiftMap.valueAt(i);
        // Lifts marked for destruction are passed over, so an owner whose old lift is still filed
        // while it goes away gets the new one.
        if (lift->getOwnerId() == ownerId && !lift->wantsDestruction()) return lift;
    }
    return nullptr;
}

void GOMBase::releaseLifts()
{
    for (std::uint32_t i = 0; i < m_worldLiftMap.count(); ++i) {
        const std::shared_ptr<Lift>& lift = m_worldLiftMap.valueAt(i);
        // Bodies are let go before the lift is marked. The lifts themselves stay in the map; this
        // function removes none.
        lift->releaseAllBodies();
        if (!lift->wantsDestruction()) lift->destroy();
    }
}
