#pragma once
// The hosted session's save file: opens (or creates, or upgrades) it when the session starts,
// makes the objects of the areas loaded from it (the host's server asks for them), hands every
// change of the registry's objects and of the blob stores to the background save task each
// frame, and writes everything still pending when the session ends. Only a host with a save
// path has one.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "VorlixCommon/SaveGame/DatabaseManager.h"
#include "VorlixCommon/SaveGame/ObjectModelSaveAccess.h"
#include "game/Application/GameInfo.h"
#include "game/SaveGame/RegistryChangeFeed.h"
#include "game/Services/LeaveQuestion.h"

class GOMBase;

class SessionSave {
public:
    SessionSave(GOMBase& registry, KeyedBlobStore* scriptData, KeyedBlobStore* genericData, UuidBlobStore* uuidData);
    ~SessionSave();

    // Opens the file named by the game info, seeds the id counters from it and loads its
    // containers, tools and initial blobs. A file that did not exist gets the game's description.
    // False (logged) when the file cannot be opened or is of a newer version.
    bool open(const GameInfo& info);
    // Makes the objects of the area loads that have finished; those count as saved.
    void deliverLoadedAreas();

    // Main thread, once per frame: queues the changes since the last frame and makes the objects
    // of finished area loads.
    void update(std::uint32_t tickCount);
    // Writes every pending change, including the state of moving bodies, and waits until the file
    // holds it. False when the file could not take it (the work stays queued).
    bool saveAndWait(std::uint32_t tickCount);
    // Before the player leaves the game: saves everything. True when the file holds it, and the
    // player may go. Otherwise the player is asked, with the reason, whether to leave anyway;
    // leaveAnyway runs only on that answer, and the game goes on meanwhile. One question at a time.
    bool confirmLeave(std::uint32_t tickCount, std::function<void()> leaveAnyway);

    DatabaseManager& database() { return m_database; }

private:
    // Tells the feed of every object made from a row, once the object has taken in its row.
    class LoadedObjectAccess : public ObjectModelSaveAccess {
    public:
        LoadedObjectAccess(GOMBase& registry, RegistryChangeFeed& feed) : ObjectModelSaveAccess(registry), m_feed(feed) {}
        void postLoad(NetObj& object) override;

    private:
        RegistryChangeFeed& m_feed;
    };

    RegistryChangeFeed m_feed;
    LoadedObjectAccess m_access;
    DatabaseManager m_database;
    bool m_bOpen = false;
    // While set, a save failure found is told by the question to leave, not by a pop-up of its own.
    bool m_bSavingToLeave = false;
    LeaveQuestion m_leaveQuestion;
};
