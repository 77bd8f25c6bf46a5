/*
 * Keeps the session's players and writes each one's two records to the generic data store: one for
 * the save, one for the clients. The host creates players or loads them from save records; a
 * client learns of them from network records, which it reads every tick. One map leads from player
 * id to player and another from user id to player id, and the two must change together. A player
 * who leaves stays in both maps but loses the network record, and the list of all players goes by
 * that record.
 */
#include "game/Session/Managers/PlayerManager.h"

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/NetObj.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/Scripting/LuaObjectTables.h"
#include "VorlixCommon/World/WorldManager.h"
#include "game/Session/Managers/GenericDataManager.h"

PlayerManager* g_vorlixPlayerManager = nullptr;

namespace {

// Save records: kept and saved. Network records: sent to every client at start-up and kept off
// the host's own receive queue, where the players already are.
constexpr std::uint8_t kSaveFlags = BlobFlags::Initial | BlobFlags::Save;
constexpr std::uint8_t kNetworkFlags = BlobFlags::Initial | BlobFlags::Sync | BlobFlags::NoLocal;
// The shared creative inventory every player of the creative modes uses.
constexpr std::int32_t kCreativeInventoryId = 0;

// Player records belong to no world, so the channel is what tells a player's save record from the
// network one.
DataKey keyOf(std::uint32_t playerId, std::uint8_t channel) { return {playerId, GenericDataChannel::kNoWorld, channel}; }

}  // namespace

PlayerBase* getPlayerPtrByUserId(std::uint64_t userId)
{
    return g_vorlixPlayerManager != nullptr ? g_vorlixPlayerManager->getPlayerByUserId(userId) : nullptr;
}

namespace {

// The players as the scripts' Player values find them.
class PlayerScriptLinks : public LuaPlayerLinks {
public:
    explicit PlayerScriptLinks(PlayerManager& manager) : m_manager(manager) {}
    PlayerBase* getPlayer(std::uint32_t id) override { return m_manager.getPlayer(std::int32_t(id)); }
    PlayerBase* getPlayerByUserId(std::uint64_t userId) override { return m_manager.getPlayerByUserId(userId); }
    std::vector<std::shared_ptr<PlayerBase>> getAllPlayers() override { return m_manager.getAllPlayers(); }

private:
    PlayerManager& m_manager;
};

}  // namespace

// The adapter gets this manager while it is still being built, which works because it only stores
// the reference and calls nothing yet.
PlayerManager::PlayerManager() : m_scriptLinks(std::make_unique<PlayerScriptLinks>(*this))
{
    g_vorlixPlayerManager = this;
    g_pLuaPlayerLinks = m_scriptLinks.get();
}

PlayerManager::~PlayerManager()
{
    if (g_vorlixPlayerManager == this) g_vorlixPlayerManager = nullptr;
    if (g_pLuaPlayerLinks == m_scriptLinks.get()) g_pLuaPlayerLinks = nullptr;
}

// For the server only, and only for a user who has no player yet; both are asserted. Without an id
// provider the id is the player count plus one, so the first player gets 1 and, after three, the
// next gets 4.
PlayerBase* PlayerManager::createPlayer(std::uint64_t userId)
{
    VORLIX_ASSERT(SharedCore::isServer());
    VORLIX_ASSERT(!m_userIndex.find(userId).found());
    const std::int32_t id = g_vorlixUniqueIdProvider != nullptr ? g_vorlixUniqueIdProvider->getNextId(UniqueIdKind::Player)
                                                               : std::int32_t(m_players.count()) + 1;
    VORLIX_ASSERT(!m_players.find(id).found());
    auto player = std::make_shared<PlayerBase>(static_cast<std::uint32_t>(id), userId);
    // Outside the inventory mode everyone shares the creative inventory. Hotbars and the carry
    // slot come with the container manager.
    player->setContainers(kCreativeInventoryId, PlayerBase::kNoContainer, PlayerBase::kNoContainer);
    m_players.set(id, player);
    givePlayerTools(*player);
    m_userIndex.set(userId, id);
    logWithColour(11, "Created player ", id, " (for user ", userId, ")");
    return player.get();
}

PlayerBase* PlayerManager::getPlayerByUserId(std::uint64_t userId) const
{
    auto index = m_userIndex.find(userId);
    // Ids below 1 count as no player, so an index entry holding 0 finds nobody.
    if (!index.found() || index.value() < 1) return nullptr;
    auto player = m_players.find(index.value());
    return player.found() ? player.value().get() : nullptr;
}

PlayerBase* PlayerManager::getPlayer(std::int32_t playerId) const
{
    auto found = m_players.find(playerId);
    return found.found() ? found.value().get() : nullptr;
}

PlayerBase* PlayerManager::getPlayerByCharacterId(std::int32_t characterId) const
{
    // There is no index by character, so this walks all players and returns the first match. Pass
    // a real character's id: -1 would match a player who has had no character yet.
    for (std::uint32_t i = 0; i < m_players.count(); ++i)
        if (m_players.valueAt(i)->getCharacterId() == characterId) return m_players.valueAt(i).get();
    return nullptr;
}

std::vector<std::shared_ptr<PlayerBase>> PlayerManager::getAllPlayers() const
{
    std::vector<std::shared_ptr<PlayerBase>> players;
    for (std::uint32_t i = 0; i < m_players.count(); ++i)
        if (hasPublishedPlayer(*m_players.valueAt(i))) players.push_back(m_players.valueAt(i));
    return players;
}

// The save flag chooses the form of the record, and whoever reads the bytes must pass the same
// flag to read.
std::vector<std::uint8_t> PlayerManager::recordOf(const PlayerBase& player, bool save)
{
    BitStream stream;
    player.write(stream, save);
    return {stream.getData(), stream.getData() + stream.getNumberOfBytesUsed()};
}

void PlayerManager::savePlayer(const PlayerBase& player)
{
    if (g_vorlixGenericDataManager == nullptr) return;
    const auto record = recordOf(player, true);
    const auto result = g_vorlixGenericDataManager->setData(keyOf(player.getId(), GenericDataChannel::PlayerSave), kSaveFlags,
                                                            record.data(), std::uint32_t(record.size()));
    VORLIX_ASSERT(result == GenericDataManager::Result::Success);
}

void PlayerManager::publishPlayer(const PlayerBase& player)
{
    if (g_vorlixGenericDataManager == nullptr) return;
    const auto record = recordOf(player, false);
    const auto result = g_vorlixGenericDataManager->setData(keyOf(player.getId(), GenericDataChannel::PlayerNetwork),
                                                            kNetworkFlags, record.data(), std::uint32_t(record.size()));
    VORLIX_ASSERT(result == GenericDataManager::Result::Success);
}

bool PlayerManager::hasPublishedPlayer(const PlayerBase& player) const
{
    // On the host the record is there from addPlayer until onPlayerLeft. A player only loaded from
    // the save is therefore known by id and user but not listed among all players.
    return g_vorlixGenericDataManager != nullptr &&
           g_vorlixGenericDataManager->hasData(keyOf(player.getId(), GenericDataChannel::PlayerNetwork));
}

void PlayerManager::loadPlayer()
{
    if (g_vorlixGenericDataManager == nullptr) return;
    // One flag chooses both the channel and the form in which the bytes are read, so the two
    // cannot disagree: the host takes save records, a client network records.
    const bool server = SharedCore::isServer();
    const std::uint8_t channel = server ? GenericDataChannel::PlayerSave : GenericDataChannel::PlayerNetwork;
    DataKey key;
    std::vector<std::uint8_t> bytes;
    // Players are given what they lack only once every record of the batch has reserved its ids.
    std::vector<std::int32_t> loaded;
    for (;;) {
        const auto result = g_vorlixGenericDataManager->popReceivedData(channel, GenericDataChannel::kNoWorld, key, bytes);
        // Only an empty queue ends the loop. A bad record is logged and passed over, so it does
        // not hold up the players behind it.
        if (result == GenericDataManager::Result::NotFound) break;
        if (result != GenericDataManager::Result::Success) {
            LOG_ERROR("PlayerManager received invalid data for player: ", key.id);
            continue;
        }
        const std::int32_t id = static_cast<std::int32_t>(key.id);
        auto found = m_players.find(id);
        const bool isNew = !found.found();
        // A record is read into a copy first: a short record changes nothing.
        PlayerBase read(key.id, 0);
        // Starting from the known player means that whatever the record does not set keeps its
        // present value.
        if (!isNew) read = *found.value();
        BitStream stream(bytes.data(), bytes.size());
        if (!read.read(stream, server)) {
            LOG_ERROR("PlayerManager received invalid data for player: ", key.id);
            continue;
        }
        if (isNew) {
            m_players.set(id, std::make_shared<PlayerBase>(read));
            m_userIndex.set(read.getUserId(), id);
            if (server) {
                reserveContainerIds(read);
                loaded.push_back(id);
            }
            logInfo("Loaded player ", id, " (for user ", read.getUserId(), ")");
        } else {
            // On a client this is the ordinary update. The player is overwritten in place, so
            // pointers handed out by getPlayer keep naming the same object. The host is not
            // expected to meet a save record for a player it already has.
            VORLIX_ASSERT(!server);
            // The user of a known player does not change.
            if (read.getUserId() != found.value()->getUserId()) {
                LOG_ERROR("PlayerManager received invalid data for player: ", key.id);
                continue;
            }
            *found.value() = read;
            logInfo("Updated player ", id, " (for user ", read.getUserId(), ")");
        }
    }
    // If player 1 were given a new container before player 2's record was read, the new id could
    // be one that record already names. Each id in the list was put into the map above, so the
    // look-up finds it.
    for (const std::int32_t id : loaded) restorePlayerTools(*m_players.find(id).value());
}

void PlayerManager::addPlayer(std::uint64_t userId)
{
    // A returning user is matched by user id and gets the earlier player back; only an unknown
    // user gets a new one. Publishing then puts the player among the listed ones.
    PlayerBase* player = getPlayerByUserId(userId);
    if (player == nullptr) player = createPlayer(userId);
    publishPlayer(*player);
}

void PlayerManager::setPlayerName(std::uint64_t userId, const std::string& name)
{
    PlayerBase* player = getPlayerByUserId(userId);
    if (player == nullptr) return;
    // Saved at once instead of waiting for the interval, and published so that the clients get the
    // new name.
    player->setName(name);
    savePlayer(*player);
    publishPlayer(*player);
}

void PlayerManager::onPlayerLeft(std::uint64_t userId)
{
    PlayerBase* player = getPlayerByUserId(userId);
    VORLIX_ASSERT(player != nullptr);
    if (player == nullptr) return;
    (void)player->syncFromCharacter();
    // The order matters: the character's last state is copied into the player first, then saved,
    // and the character is destroyed only at the end, since the copy needs it. giveCharacter later
    // places a returning user from these stored values.
    savePlayer(*player);
    if (g_vorlixGenericDataManager != nullptr)
        g_vorlixGenericDataManager->removeData(keyOf(player->getId(), GenericDataChannel::PlayerNetwork));
    if (const std::shared_ptr<Character> character = player->getCharacter()) character->destroy();
}

btVector3 PlayerManager::spawnPoint()
{
    if (g_vorlixWorldManager != nullptr && g_vorlixWorldManager->getWorldTerrainType(0) == TerrainType_Overworld)
        return btVector3(-4048.0f, 16.0f, 16.86f);
    // Elsewhere the ground is found by sweeping a capsule down at x 16, y 16: starting at 512 and
    // moving by -1024, it reaches down to -512.
    return Character::sweepCapsule(btVector3(16.0f, 16.0f, 512.0f), btVector3(0.0f, 0.0f, -1024.0f));
}

namespace {

// Two standing capsules (0.3 m in radius) closer than this touch, with a little room to spare.
constexpr float kCharacterClearance = 0.7f;

bool columnTaken(const btVector3& at)
{
    if (g_vorlixGOMBase == nullptr) return false;
    const auto& characters = g_vorlixGOMBase->getCharacterMap();
    for (std::uint32_t i = 0; i < characters.count(); ++i) {
        const Character& character = *characters.valueAt(i);
        // Only world 0 counts, as that is where giveCharacter places a first character. Characters
        // about to be destroyed no longer hold their place.
        if (character.getWorldId() != 0 || character.wantsDestruction()) continue;
        const btVector3 apart = character.getPosition() - at;
        // Height is ignored, so a character far above or below still takes the column. Comparing
        // squares saves the root: 0.4 and 0.5 apart gives 0.41, below 0.49, and is taken; 0.5 and
        // 0.5 gives 0.50 and is free.
        if (apart.x() * apart.x() + apart.y() * apart.y() < kCharacterClearance * kCharacterClearance) return true;
    }
    return false;
}

}  // namespace

btVector3 PlayerManager::freeSpawnPoint()
{
    const btVector3 spawn = spawnPoint();
    if (!columnTaken(spawn)) return spawn;
    // Side steps first, then back and forth, then the corners.
    static const btVector3 kSteps[] = {{1, 0, 0},  {-1, 0, 0},  {0, -1, 0}, {0, 1, 0},
                                       {1, -1, 0}, {-1, -1, 0}, {1, 1, 0},  {-1, 1, 0}};
    // One metre already exceeds the clearance, so a lone character standing on the spawn point
    // leaves the first side step free. Each free column is swept for its own ground, as its height
    // may differ from the spawn point's.
    for (float distance : {1.0f, 2.0f}) {
        for (const btVector3& step : kSteps) {
            const btVector3 column = spawn + step * distance;
            if (!columnTaken(column))
                return Character::sweepCapsule(btVector3(column.x(), column.y(), 512.0f), btVector3(0.0f, 0.0f, -1024.0f));
        }
    }
    // With the spawn point and all sixteen columns around it taken, the new character shares the
    // spawn point rather than getting none.
    return spawn;
}

// Reuses the player's present character if it can, else creates one. The result is null when the
// user has no player, there is no object manager or creation fails, and in those cases nothing is
// saved or published.
std::shared_ptr<Character> PlayerManager::giveCharacter(std::uint64_t userId, const std::string& characterData)
{
    PlayerBase* player = getPlayerByUserId(userId);
    if (player == nullptr || g_vorlixGOMBase == nullptr) return nullptr;
    std::shared_ptr<Character> character = player->getCharacterId() > 0 ? player->getCharacter() : nullptr;
    // Only the user's own character is taken back; an id that now names another's is not.
    if (character && character->getOwnerId() != userId) character = nullptr;
    if (!character) {
        // A character id of -1 marks a player who has not had a character: that one starts in
        // world 0 at a free spawn point. Any other id means a return to the stored world and
        // position, even though the old character is gone.
        const bool firstTime = player->getCharacterId() == -1;
        const Vec3f& stored = player->getPosition();
        const btVector3 position = firstTime ? freeSpawnPoint() : btVector3(stored.x, stored.y, stored.z);
        character = g_vorlixGOMBase->createCharacter(firstTime ? 0 : player->getWorldId(), userId, characterData, position);
        if (!character) return nullptr;
        // Set before the sync below, which must read from the new character and not look for the
        // old id.
        player->setCharacterId(character->getId());
    }
    if (player->syncFromCharacter()) savePlayer(*player);
    // Published even when the sync reports nothing, because the character id may be new to the
    // clients.
    publishPlayer(*player);
    return character;
}

void PlayerManager::saveAllPlayers()
{
    VORLIX_ASSERT(SharedCore::isServer());
    for (std::uint32_t i = 0; i < m_players.count(); ++i) {
        PlayerBase& player = *m_players.valueAt(i);
        // Players for whom the sync reports false are passed over, so their last save record
        // stands.
        if (player.syncFromCharacter()) savePlayer(player);
    }
}

void PlayerManager::onGameTick(std::uint32_t ticks)
{
    VORLIX_ASSERT(ticks > 0);
    if (!SharedCore::isServer()) {
        loadPlayer();
    } else if (m_uTickCounter > kSaveIntervalTicks) {
        saveAllPlayers();
        m_uTickCounter = 0;
    }
    // Counted after the test, so the tick that saves already counts towards the next save. At one
    // tick a call and an interval of N, saves come N + 1 calls apart.
    m_uTickCounter += ticks;
}

void PlayerManager::clear()
{
    // Only the maps in memory are emptied. The records in the store stay, and nothing is saved
    // here, so a caller who wants the latest positions kept must call saveAllPlayers first.
    m_players.clear();
    m_userIndex.clear();
    m_uTickCounter = 0;
}
