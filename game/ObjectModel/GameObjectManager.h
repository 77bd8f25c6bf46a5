#pragma once
// The game's object registry: everything GOMBase keeps, plus the client side of the objects. The
// play session makes the one instance (g_vorlixGameObjectManager); a host's server and its own
// client share it.
//
// Every override calls the registry's operation first. What the client side adds on top of it
// grows with the subsystems it serves: character and lift graphics, joint ray-test objects,
// render transforms and the character events join with them. Today it keeps the body-update
// queue the lifts fill from the physics tasks and the visible world, runs the session's per-tick
// walk over the interactable parts, and on the server hands every object to replication.
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>

#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "game/ObjectModel/CreationReporter.h"

class BitStream;

class GameObjectManager : public GOMBase {
public:
    // Body ids kept per frame; further queueBodyUpdate calls are counted and dropped.
    static constexpr std::uint32_t kBodyUpdateCapacity = 1024;

    GameObjectManager();
    ~GameObjectManager() override;

    // Withdraws everything from the creation renderer before the registry empties.
    void cleanUp() override;
    // Any thread: each call takes its own slot with one atomic add, no lock.
    void queueBodyUpdate(std::int32_t bodyId) override;
    void onGameTick(std::uint32_t uTickCount) override;
    // Also brings the creation renderer in line with the registry and writes every drawn body's
    // pose into its transform slot.
    void synchronizedUpdate(float dt) override;
    void applyTick(std::int32_t tickIndex) override;
    // Drains the body-update queue after the base step; every queued id must still have a proxy.
    void synchronize(float dt, std::uint32_t tickCount) override;

    // The session's simulation step, on its own thread: every interactable part's per-tick
    // evaluation, and the commit it runs between the two ticks of a two-tick frame while the
    // worlds wait at the phase barriers.
    void evaluateControllers();
    void commitControllers();

    // -1 while the client world shows none.
    void setVisibleWorld(std::int32_t worldId) { m_visibleWorldId = worldId; }
    std::int32_t getVisibleWorld() const { return m_visibleWorldId; }
    void preRender(float dt);
    void rebuildNameTags();

    // Client states of interactable parts (message 169) and the local user's lift action (171),
    // queued each tick while they wait to be sent. The writers write the front entry's id and
    // state and clear the object's pending mark; they return false, writing nothing, when the
    // object has gone since. The send step pops the entry either way.
    bool hasControllerAction() const { return !m_dirtyControllerIds.empty(); }
    bool writeControllerAction(BitStream& stream);
    void popControllerAction() { m_dirtyControllerIds.pop_front(); }
    bool hasLiftAction() const { return !m_dirtyLiftIds.empty(); }
    bool writeLiftAction(BitStream& stream);
    void popLiftAction() { m_dirtyLiftIds.pop_front(); }

    // Calls since the last synchronize; may exceed kBodyUpdateCapacity.
    std::uint32_t getQueuedBodyUpdateCount() const { return m_bodyUpdateCount.load(); }

protected:
    // Server: hands every registered object to replication each tick.
    void reportObject(const std::shared_ptr<NetObj>& object) override;

private:
    std::int32_t m_visibleWorldId = -1;
    std::array<std::int32_t, kBodyUpdateCapacity> m_bodyUpdateIds{};
    std::atomic<std::uint32_t> m_bodyUpdateCount{0};
    std::deque<std::int32_t> m_dirtyControllerIds;
    std::deque<std::int32_t> m_dirtyLiftIds;
    CreationReporter m_creationReporter;
};

extern GameObjectManager* g_vorlixGameObjectManager;
