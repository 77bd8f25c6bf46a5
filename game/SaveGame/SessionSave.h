#pragma once
// The hosted session's save file: opens (or creates, or upgrades) it when the session starts,
// loads the start area around the spawn, hands every change of the registry's objects and of the
// blob stores to the background save task each frame, and writes everything still pending when
// the session ends. Only a host with a save path has one.
#include <cstdint>
#include <memory>
#include <string>

#include "VorlixCommon/SaveGame/DatabaseManager.h"
#include "VorlixCommon/SaveGame/ObjectModelSaveAccess.h"
#include "game/Application/GameInfo.h"
#include "game/SaveGame/RegistryChangeFeed.h"

class GOMBase;

class SessionSave {
public:
    // Half the side of the square loaded around the spawn of world 0 at start.
    static constexpr float kStartAreaHalfSize = 704.0f;

    SessionSave(GOMBase& registry, KeyedBlobStore* scriptData, KeyedBlobStore* genericData, UuidBlobStore* uuidData);
    ~SessionSave();

    // Opens the file named by the game info, seeds the id counters from it and loads its
    // containers, tools and initial blobs. A file that did not exist gets the game's description.
    // False (logged) when the file cannot be opened or is of a newer version.
    bool open(const GameInfo& info);
    // Loads the start area and the remaining blobs, waiting for the background run; the world
    // the area lies in must exist.
    void loadStartArea();
    bool isStartAreaLoaded() const { return m_bStartAreaLoaded; }

    // Main thread, once per frame: queues the changes since the last frame and makes the objects
    // of finished area loads.
    void update(std::uint32_t tickCount);
    // Writes every pending change, including the state of moving bodies, and waits until the file
    // holds it.
    void saveAndWait(std::uint32_t tickCount);

    DatabaseManager& database() { return m_database; }

private:
    ObjectModelSaveAccess m_access;
    RegistryChangeFeed m_feed;
    DatabaseManager m_database;
    bool m_bOpen = false;
    bool m_bStartAreaLoaded = false;
};
