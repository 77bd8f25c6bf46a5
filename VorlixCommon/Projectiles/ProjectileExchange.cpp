// Firing, and the exchange of fire records between client and server on blob channel 3.
#include <cmath>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/NetObj.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "VorlixCommon/Projectiles/ProjectileManager.h"

void ProjectileManager::fire(const std::string& name, std::uint8_t ownerKind, std::uint32_t ownerId,
                             const btVector3& position, const btVector3& velocity, const btVector3& remoteVisualStart,
                             const btVector3& localVisualStart, std::int32_t tickOffset)
{
    const bool server = SharedCore::isServer();
    ProjectileWorldState* world = m_currentWorld;
    // A shape fires into its own world on the server, wherever the local player is; its
    // positions are in its own frame and would mean nothing in another world.
    if (server && ownerKind == ProjectileOwnerKind_Shape && g_vorlixGOMBase) {
        if (auto shape = g_vorlixGOMBase->getChildShape(static_cast<std::int32_t>(ownerId))) {
            if (ProjectileWorldState* own = getWorld(shape->getWorldId())) world = own;
        }
    }
    if (!world) return;
    // Taken before the name is checked: an unknown name still uses up an id.
    const std::uint32_t id = server ? m_nextProjectileId++ : 0u;
    const auto index = findDefinitionIndex(name);
    if (!index) {
        LOG_ERROR("Could not find projectile '", name, "'");
        return;
    }
    world->fire(id, *index, ownerKind, ownerId, position, velocity, remoteVisualStart, localVisualStart, tickOffset);
}

void ProjectileManager::onGameTick(std::uint32_t)
{
    if (!m_channel) return;
    const std::uint64_t localUser = m_services->localUserId();
    const std::optional<std::int32_t> localCharacter = m_services->localCharacterId();
    for (auto& [worldId, world] : m_worlds) {
        ProjectileBlob blob;
        for (int result; (result = m_channel->popReceivedData(worldId, blob)) != 1;) {
            if (result != 0) continue;
            const auto record = ProjectileNetRecord::fromBytes(blob.bytes);
            if (!record) continue;
            // This process added its own shots when it fired them; the server's copy comes back
            // tagged with the sender, whatever fired it (player or shape).
            if (blob.originUserId != 0 && blob.originUserId == localUser) continue;
            if (record->ownerKind == ProjectileOwnerKind_Player && localCharacter &&
                record->ownerId == static_cast<std::uint32_t>(*localCharacter)) {
                continue;
            }
            world->addInstance(*record);
        }
    }
    // Records for worlds without a state here are dropped.
    m_channel->clearReceivedData();
}

void ProjectileManager::update(std::uint32_t tickIndex)
{
    for (auto& [worldId, world] : m_worlds) world->step(tickIndex);
    if (SharedCore::isServer() && m_channel) relayClientRecords();
}

void ProjectileManager::relayClientRecords()
{
    ProjectileBlob blob;
    for (int result; (result = m_channel->popClientData(blob)) != 1;) {
        if (result != 0) continue;
        ProjectileNetRecord record;
        if (!acceptClientRecord(blob, record)) continue;
        const auto bytes = record.toBytes();
        ProjectileBlob relayed{m_nextProjectileId++, blob.worldId, blob.originUserId,
                               std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
        m_channel->setData(relayed, ProjectileChannel::kFlagsRelayed);
    }
    m_channel->clearClientData();
}

// A client chooses everything in its record. The server takes only what the sender may fire:
// the owner is the sender's own character (or a shape in the sender's world), the kind exists,
// the shot starts near the sender at a bounded speed in the sender's world, not too often, and
// at a tick near the server's.
bool ProjectileManager::acceptClientRecord(const ProjectileBlob& blob, ProjectileNetRecord& record)
{
    const auto parsed = ProjectileNetRecord::fromBytes(blob.bytes);
    if (!parsed) return false;
    record = *parsed;

    const std::uint32_t serverTick = g_physicsTickState.tickNumber;
    if (serverTick - record.tick + kRelayTickWindow > 2 * kRelayTickWindow) return false;
    if (record.definitionIndex >= m_definitions.size()) return false;
    ProjectileServices::Sender sender;
    if (!m_services->findSender(blob.originUserId, sender)) return false;
    if (blob.worldId != sender.worldId) return false;
    if (!std::isfinite(record.position.length2()) || !std::isfinite(record.velocity.length2()) ||
        !std::isfinite(record.visualStart.length2())) {
        return false;
    }
    if (record.velocity.length() > kRelayMaxSpeed) return false;

    if (record.ownerKind == ProjectileOwnerKind_Player) {
        record.ownerId = static_cast<std::uint32_t>(sender.characterId);
        if (record.position.distance(sender.position) > kRelayReach) return false;
    } else if (record.ownerKind == ProjectileOwnerKind_Shape) {
        // Shape shots are given in the shape's frame: the offset from the shape is bounded.
        auto shape = g_vorlixGOMBase ? g_vorlixGOMBase->getChildShape(static_cast<std::int32_t>(record.ownerId)) : nullptr;
        if (!shape || shape->getWorldId() != sender.worldId) return false;
        if (record.position.length() > kRelayReach) return false;
    } else {
        return false;
    }

    RelayBudget& budget = m_relayBudgets[blob.originUserId];
    if (serverTick - budget.windowStart >= kRelayRateWindowTicks) {
        budget.windowStart = serverTick;
        budget.count = 0;
    }
    if (budget.count >= kRelayMaxPerWindow) return false;
    ++budget.count;
    return true;
}
