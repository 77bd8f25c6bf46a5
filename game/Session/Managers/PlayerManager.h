#pragma once
// The players of the session: one PlayerBase per platform user, kept for the whole save. The host
// creates a player at its user's first join and writes each player as a save record and a network
// record of the generic data; clients build their players from the network records only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <LinearMath/btVector3.h>

#include "VorlixCommon/Framework/Map.h"
#include "VorlixCommon/Network/PlayerBase.h"

class Character;
class LuaPlayerLinks;

class PlayerManager {
public:
    // Periodic save of the players on the host: 30 s of game ticks.
    static constexpr std::uint32_t kSaveIntervalTicks = 1200;

    PlayerManager();
    // Clears g_vorlixPlayerManager while it names this manager.
    virtual ~PlayerManager();
    PlayerManager(const PlayerManager&) = delete;
    PlayerManager& operator=(const PlayerManager&) = delete;

    // Host only: a new player for a user that has none.
    PlayerBase* createPlayer(std::uint64_t userId);
    // Null when the user has no player.
    PlayerBase* getPlayerByUserId(std::uint64_t userId) const;
    PlayerBase* getPlayerByCharacterId(std::int32_t characterId) const;
    // Null when no player has the id.
    PlayerBase* getPlayer(std::int32_t playerId) const;
    // The players whose network record exists (users who left are not among them).
    std::vector<std::shared_ptr<PlayerBase>> getAllPlayers() const;
    void savePlayer(const PlayerBase& player);
    void publishPlayer(const PlayerBase& player);
    bool hasPublishedPlayer(const PlayerBase& player) const;

    // Applies the player records the generic data delivered: save records on the host, network
    // records on a client.
    virtual void loadPlayer();
    bool hasPlayer(std::uint64_t userId) const { return getPlayerByUserId(userId) != nullptr; }
    // Host: the user's join (finds or creates the player and publishes it).
    virtual void addPlayer(std::uint64_t userId);
    // Host: the joined user's name; publishes the player again.
    void setPlayerName(std::uint64_t userId, const std::string& name);
    // Host: the joined user's character, made from its character text. A player whose live
    // character it still owns keeps it; one that never had a character starts at world 0's
    // spawn point; any other starts where it was last saved. The player is saved and published
    // with the character's id. Empty without a player or a registry.
    std::shared_ptr<Character> giveCharacter(std::uint64_t userId, const std::string& characterData);
    // World 0's spawn point: a fixed place on the overworld, else where a standing character
    // dropped from high above the start area comes to rest.
    static btVector3 spawnPoint();
    // Where a new character starts: the spawn point, or where another character stands in its
    // column, the nearest free column around it (1 m, then 2 m away) at the ground there, so that
    // the two neither stack nor start inside each other. With every column taken, the spawn point.
    static btVector3 freeSpawnPoint();
    // Host: every player with a live character takes its place and is saved (leaving the play
    // state, and every 30 s).
    void saveAllPlayers();
    // Host: the user left; the player takes its character's place and is saved, its network
    // record is withdrawn and its character goes.
    void onPlayerLeft(std::uint64_t userId);
    virtual void onGameTick(std::uint32_t ticks);
    virtual void clear();

    // Host: what a new player starts with: one tool of every kind, and its containers (a default
    // hotbar and the shared creative inventory, or in game mode 14 a starter hotbar and
    // inventory; always an empty one-slot carry container).
    void givePlayerTools(PlayerBase& player);
    // Host: a player loaded from the save gets the tools of kinds it lacks; every slot of its
    // hotbar, own inventory and carry container that names a kind without naming the player's own
    // tool of it (no tool, a tool gone, another player's) gets the player's tool. A missing hotbar
    // becomes a default one, a missing carry container an empty one.
    void restorePlayerTools(PlayerBase& player);
    // Host: the container ids a loaded player's record names are its own, whether or not the save
    // holds those containers: the container counter moves past them so none is handed out again.
    static void reserveContainerIds(const PlayerBase& player);

private:
    static std::vector<std::uint8_t> recordOf(const PlayerBase& player, bool save);

    std::uint32_t m_uTickCounter = 0;
    Map<std::int32_t, std::shared_ptr<PlayerBase>> m_players{1};
    Map<std::uint64_t, std::int32_t> m_userIndex{1};
    std::unique_ptr<LuaPlayerLinks> m_scriptLinks;
};

// Null while no session holds a player manager.
extern PlayerManager* g_vorlixPlayerManager;
PlayerBase* getPlayerPtrByUserId(std::uint64_t userId);
