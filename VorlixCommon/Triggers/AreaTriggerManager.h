#pragma once
// The session's area triggers, one instance per world. Scripts create, move and destroy triggers
// (always in world 0) through the script table; the changes wait in lists until the world's next
// pre-physics pass puts them into effect. After each tick the manager compares what every sensor
// overlaps with what it overlapped the tick before and prepares the bound callbacks in the script
// value encoding; they reach the script manager when the session hands them over.
//
// Script calls run on the session's simulation chore while a world's physics task runs its
// passes, so one mutex guards the manager; the script manager is only fed from the hand-over.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "VorlixCommon/Framework/Map.h"
#include "VorlixCommon/Triggers/AreaTrigger.h"

class BitStream;
class PhysicsBase;

// A callback ready for the script manager: the bound method and its argument stream.
struct TriggerDispatch {
    TriggerCallback callback;
    std::vector<std::uint8_t> payload;
};

class AreaTriggerManager {
public:
    // The script table's filter values (collision groups the sensor sees).
    static constexpr std::uint16_t kFilterDynamicShapes = 1;
    static constexpr std::uint16_t kFilterStaticShapes = 2;
    static constexpr std::uint16_t kFilterCharacter = 32;
    static constexpr std::uint16_t kFilterAll = 0xFFFF;
    // The userdata type number of a TriggerResult in the script value encoding.
    static constexpr std::uint32_t kTriggerResultType = 10008;

    // Takes over the worlds that already exist.
    AreaTriggerManager();
    virtual ~AreaTriggerManager();
    AreaTriggerManager(const AreaTriggerManager&) = delete;
    AreaTriggerManager& operator=(const AreaTriggerManager&) = delete;

    // ---- Worlds (the world manager and the worlds call these) -----------------------------------
    void addWorld(std::uint16_t worldId);
    void removeWorld(std::uint16_t worldId);
    bool hasWorld(std::uint16_t worldId);
    // Before the world's physics step: removals, additions, moves.
    void prePhysics(std::uint16_t worldId, PhysicsBase& physics);
    // After the world's tick: enter, exit and stay differences become dispatches.
    void postTick(std::uint16_t worldId);

    // ---- Triggers (world 0) -----------------------------------------------------------------------
    // The new trigger's id, none without world 0.
    std::optional<std::uint32_t> addBoxAreaTrigger(const btVector3& halfExtents, const btVector3& position,
                                                   std::uint16_t filter);
    void removeAreaTrigger(std::uint32_t id);
    void setAreaTriggerPosition(std::uint32_t id, const btVector3& position);
    // The trigger, or null. Only for a caller that no pass can run beside (tests, the host's
    // single-threaded set-up); script calls use the id-based operations below.
    AreaTrigger* getAreaTrigger(std::uint32_t id);

    bool hasAreaTrigger(std::uint32_t id);
    // Triggers of world 0, those waiting to enter the physics world included.
    std::size_t triggerCount();
    std::int32_t getScriptReference(std::uint32_t id);
    void setScriptReference(std::uint32_t id, std::int32_t ref);
    void bindCallback(std::uint32_t id, TriggerEvent event, std::int32_t scriptRef, const std::string& name);
    // The sensor's centre and world bounds; false when the trigger does not exist.
    bool getSensorPlacement(std::uint32_t id, btVector3& position, btVector3& min, btVector3& max);

    // ---- Hand-over ---------------------------------------------------------------------------------
    // The dispatches prepared since the last call, in order.
    std::vector<TriggerDispatch> takeDispatches();
    // Queues them with the session's script manager as server calls by name. Call where no script
    // runs (the session's synchronisation point).
    void deliverCallbacks();

private:
    struct WorldInstance {
        std::uint16_t worldId = 0;
        Map<std::uint32_t, AreaTrigger> triggers{1};
        std::vector<std::uint32_t> addedIds;
        std::vector<std::uint32_t> removedIds;
        std::vector<std::uint32_t> movedIds;
    };

    WorldInstance* findWorld(std::uint16_t worldId);
    AreaTrigger* findTrigger(std::uint32_t id);
    void dispatch(const AreaTrigger& trigger, TriggerEvent event, const std::vector<TriggerContent>& results);

    std::mutex m_mutex;
    std::uint32_t m_uNextTriggerId = 0;
    std::unordered_map<std::uint16_t, std::unique_ptr<WorldInstance>> m_mapWorldInstances;
    std::vector<TriggerDispatch> m_dispatches;
};

extern AreaTriggerManager* g_vorlixAreaTriggerManager;

// The callback arguments in the script value encoding: the trigger (a weak-table reference) and an
// array table of TriggerResult values.
void writeTriggerDispatch(BitStream& stream, std::int32_t scriptReference, const std::vector<TriggerContent>& results);
