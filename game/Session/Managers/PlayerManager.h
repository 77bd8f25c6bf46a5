#pragma once
// The players of the session, keyed by user id. The newest one is g_vorlixPlayerManager.
#include <cstdint>

class PlayerManager {
public:
    PlayerManager();
    // Clears g_vorlixPlayerManager while it names this manager.
    virtual ~PlayerManager();
    PlayerManager(const PlayerManager&) = delete;
    PlayerManager& operator=(const PlayerManager&) = delete;

    virtual void loadPlayer() = 0;
    virtual bool hasPlayer(std::uint64_t userId) const = 0;
    // The server accepted the user's join request.
    virtual void addPlayer(std::uint64_t userId) = 0;
    virtual void onGameTick(std::uint32_t ticks) = 0;
    virtual void clear() = 0;
};

// Null while no session holds a player manager.
extern PlayerManager* g_vorlixPlayerManager;
