// The registry's harvestables: filed by id, each handed to the harvestable manager for its
// collision as it arrives and taken back as it leaves.
#include <cmath>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/Terrain/Harvestable.h"
#include "VorlixCommon/Terrain/HarvestableManager.h"

// The server check and both finiteness checks come before an id is drawn, so a refused call uses
// up none. A null result means refused or not filed.
std::shared_ptr<Harvestable> GOMBase::createHarvestable(std::uint16_t worldId, const Uuid& uuid, const Vec3f& position,
                                                        const std::array<float, 4>& rotation)
{
    if (!SharedCore::isServer()) {
        ::assertFailed("0 && \"Create Harvestable on client :o\"", ::logSourceName(__FILE__), __LINE__);
        return nullptr;
    }
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) {
        LOG_ERROR("Harvestable {", uuid, "} refused: position is not finite");
        return nullptr;
    }
    // Finiteness is the whole test here: a rotation that is not of unit length passes.
    for (float value : rotation) {
        if (!std::isfinite(value)) {
            LOG_ERROR("Harvestable {", uuid, "} refused: rotation is not finite");
            return nullptr;
        }
    }
    // With no provider the id is 0, so while one such harvestable is filed, addHarvestable turns
    // the next one away as a duplicate.
    const std::int32_t id =
        g_vorlixUniqueIdProvider ? g_vorlixUniqueIdProvider->getNextId(UniqueIdKind::Harvestable) : 0;
    auto harvestable = std::make_shared<Harvestable>(id, worldId, uuid, position, rotation);
    // The object can't know its own shared pointer while make_shared is still constructing it, so
    // it is handed over here, before anything else sees the harvestable.
    harvestable->setSelf(harvestable);
    if (!addHarvestable(harvestable)) return nullptr;
    harvestable->markChanged();
    return harvestable;
}

bool GOMBase::addHarvestable(const std::shared_ptr<Harvestable>& harvestable)
{
    // A null pointer or an id already filed stops here, so the manager doesn't hear of a
    // harvestable the map refused.
    if (!harvestable || m_worldHarvestableMap.find(harvestable->getId()).found()) return false;
    m_worldHarvestableMap.set(harvestable->getId(), harvestable);
    if (g_vorlixHarvestableManager) g_vorlixHarvestableManager->addHarvestable(harvestable);
    return true;
}

bool GOMBase::removeHarvestable(const std::shared_ptr<Harvestable>& caller)
{
    // The caller may hand in the map's own slot, which the removal refills.
    const std::shared_ptr<Harvestable> harvestable = caller;
    // The map decides: an id that isn't filed returns false and the manager is left alone. On
    // success the local copy keeps the object alive through the manager's call.
    if (!harvestable || !m_worldHarvestableMap.remove(harvestable->getId())) return false;
    if (g_vorlixHarvestableManager) g_vorlixHarvestableManager->removeHarvestable(harvestable);
    return true;
}

std::shared_ptr<Harvestable> GOMBase::getHarvestable(std::int32_t id) const
{
    auto it = m_worldHarvestableMap.find(id);
    return it.found() ? it.value() : nullptr;
}
