/*
 * Moves unit records between the actors in m_mapUnit and the generic data manager. Saving and
 * publishing both go through storeUnitRecord, which writes an actor under the unit's save or
 * network key; receiveUnits runs the other way, popping delivered records and applying them to the
 * map. Whether the session is the server decides which kind is read. Without a generic data
 * manager, storing and receiving do nothing.
 */
#include "game/Session/Managers/UnitBaseManager.h"

#include <vector>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/NetObj.h"
#include "game/Session/Managers/GenericDataManager.h"

namespace {

// As the players' records: the save record is kept and saved, the network record goes to every
// client and stays off the host's own receive queue.
constexpr std::uint8_t kUnitSaveFlags = BlobFlags::Initial | BlobFlags::Save;
constexpr std::uint8_t kUnitNetworkFlags = BlobFlags::Initial | BlobFlags::Sync | BlobFlags::NoLocal;

// A unit's two records share its id and differ only in the channel, so one can be replaced or
// removed without touching the other.
DataKey unitKeyOf(std::uint32_t unitId, std::uint8_t channel) { return {unitId, GenericDataChannel::kNoWorld, channel}; }

// The save flag picks the key and blob flags and is also passed to write, so the reader must use
// the same value: receiveUnits reads with true on the host and false on a client.
void storeUnitRecord(const ActorBase& unit, bool save)
{
    if (g_vorlixGenericDataManager == nullptr) return;
    BitStream stream;
    unit.write(stream, save);
    const auto result = g_vorlixGenericDataManager->setData(
        unitKeyOf(unit.getId(), save ? GenericDataChannel::UnitSave : GenericDataChannel::UnitNetwork),
        save ? kUnitSaveFlags : kUnitNetworkFlags, stream.getData(), std::uint32_t(stream.getNumberOfBytesUsed()));
    VORLIX_ASSERT(result == GenericDataManager::Result::Success);
}

}  // namespace

void UnitBaseManager::saveUnit(const ActorBase& unit) { storeUnitRecord(unit, true); }

void UnitBaseManager::publishUnit(const ActorBase& unit) { storeUnitRecord(unit, false); }

bool UnitBaseManager::hasPublishedUnit(std::uint32_t unitId) const
{
    return g_vorlixGenericDataManager != nullptr &&
           g_vorlixGenericDataManager->hasData(unitKeyOf(unitId, GenericDataChannel::UnitNetwork));
}

ActorBase* UnitBaseManager::getActor(std::uint32_t unitId) const
{
    auto found = m_mapUnit.find(std::int32_t(unitId));
    return found.found() ? found.value().get() : nullptr;
}

void UnitBaseManager::receiveUnits()
{
    if (g_vorlixGenericDataManager == nullptr) return;
    const bool server = SharedCore::isServer();
    const std::uint8_t channel = server ? GenericDataChannel::UnitSave : GenericDataChannel::UnitNetwork;
    DataKey key;
    std::vector<std::uint8_t> bytes;
    for (;;) {
        const auto result = g_vorlixGenericDataManager->popReceivedData(channel, GenericDataChannel::kNoWorld, key, bytes);
        // Only NotFound ends the loop; another failure is logged and the next record is tried.
        if (result == GenericDataManager::Result::NotFound) break;
        if (result != GenericDataManager::Result::Success) {
            LOG_ERROR("UnitBaseManager received invalid data for unit: ", key.id);
            continue;
        }
        const std::int32_t id = static_cast<std::int32_t>(key.id);
        auto found = m_mapUnit.find(id);
        const bool isNew = !found.found();
        // Read into a copy: a short record changes nothing.
        ActorBase read(key.id, -1);
        // An update starts from the present values, so whatever read does not set is kept.
        if (!isNew) read = *found.value();
        BitStream stream(bytes.data(), bytes.size());
        if (!read.read(stream, server)) {
            LOG_ERROR("UnitBaseManager received invalid data for unit: ", key.id);
            continue;
        }
        if (isNew) {
            // The map must hold the actor before onUnitAdded runs: UnitManager's override fetches
            // the shared pointer from there to build its Unit.
            auto unit = std::make_shared<ActorBase>(read);
            m_mapUnit.set(id, unit);
            onUnitAdded(*unit);
            logWithColour(11, "Loaded unit ", id);
        } else {
            // The host expects save records only for units it does not hold yet. Assigning into
            // the held actor, instead of replacing the pointer, lets a Unit that shares it see the
            // update.
            VORLIX_ASSERT(!server);
            *found.value() = read;
            logInfo("Updated unit ", id);
        }
    }
}

void UnitBaseManager::saveAllUnits()
{
    VORLIX_ASSERT(SharedCore::isServer());
    for (std::uint32_t i = 0; i < m_mapUnit.count(); ++i) {
        ActorBase& unit = *m_mapUnit.valueAt(i);
        // A unit whose sync fails is skipped and keeps its last saved record.
        if (unit.syncFromCharacter()) saveUnit(unit);
    }
}

void UnitBaseManager::destroyUnit(std::uint32_t unitId)
{
    VORLIX_ASSERT(SharedCore::isServer());
    const bool known = m_mapUnit.find(std::int32_t(unitId)).found();
    VORLIX_ASSERT(known);
    // An unknown id must not reach the removals below.
    if (!known) return;
    if (g_vorlixGenericDataManager != nullptr) {
        g_vorlixGenericDataManager->removeData(unitKeyOf(unitId, GenericDataChannel::UnitNetwork));
        g_vorlixGenericDataManager->removeData(unitKeyOf(unitId, GenericDataChannel::UnitSave));
    }
    m_mapUnit.remove(std::int32_t(unitId));
}
