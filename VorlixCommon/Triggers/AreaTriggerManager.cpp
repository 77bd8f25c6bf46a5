/*
 * Turns sensor overlaps into enter, exit and stay callbacks. Adding or moving a trigger updates
 * the table at once and lists its id, while a removal is only listed; prePhysics then carries the
 * lists over to the physics world. postTick compares each sensor's overlaps with the contents
 * stored a tick earlier and queues encoded dispatches, which deliverCallbacks takes and passes to
 * the script manager. All of this shares m_mutex, which is not recursive: findWorld, findTrigger
 * and dispatch expect it held, and a method holding it must not call one that locks.
 */
#include "VorlixCommon/Triggers/AreaTriggerManager.h"

#include <algorithm>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FreedMemory.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/MyDiscreteDynamicsWorld.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "VorlixCommon/World/WorldManager.h"

AreaTriggerManager* g_vorlixAreaTriggerManager = nullptr;

namespace {

// Triggers report bodies and characters only.
bool triggerContentOf(const btCollisionObject* object, TriggerContent& content)
{
    const PhysicsProxy* proxy = PhysicsProxy::fromObject(object);
    if (proxy == nullptr)
        return false;
    // The proxy type decides which downcast is valid. Other types return false and leave content
    // untouched, so the caller must test the result before using it.
    switch (proxy->getProxyType()) {
    case PhysicsProxyType::Body:
        content = {static_cast<const BodyPhysicsProxy*>(proxy)->m_bodyId, std::uint8_t(PhysicsProxyType::Body)};
        return true;
    case PhysicsProxyType::Character:
        content = {static_cast<const CharacterPhysicsProxy*>(proxy)->m_characterId,
                   std::uint8_t(PhysicsProxyType::Character)};
        return true;
    default: return false;
    }
}

// Sorting and the binary searches both rely on this order. Two entries tie only when id and kind
// both match, which agrees with operator==, so equal entries end up adjacent. Body 5 (kind 4)
// comes before character 5 (kind 6).
bool contentBefore(const TriggerContent& a, const TriggerContent& b)
{
    return a.id != b.id ? a.id < b.id : a.kind < b.kind;
}

// The entries of `from` that `other` lacks (want = false) or holds too (want = true). Ids of the
// different kinds come from counters of their own, so an entry is its id and its kind.
std::vector<TriggerContent> compareContents(const std::vector<TriggerContent>& from,
                                            const std::vector<TriggerContent>& other, bool want)
{
    // The binary search needs `other` sorted by contentBefore. The output follows the order of
    // `from`, so a sorted input gives a sorted result.
    std::vector<TriggerContent> out;
    for (const TriggerContent& entry : from)
        if (std::binary_search(other.begin(), other.end(), entry, contentBefore) == want)
            out.push_back(entry);
    return out;
}

}  // namespace

// The order and integer width of these writes are the encoding itself, so they can change only
// together with the code that decodes them.
void writeTriggerDispatch(BitStream& stream, std::int32_t scriptReference, const std::vector<TriggerContent>& results)
{
    stream.writeBytes("LUA", 3);
    stream.write(std::uint32_t(1));
    stream.write(std::uint8_t(101));
    // The cast keeps the bit pattern: kNoScriptReference, -2, goes out as 4294967294.
    stream.write(std::uint32_t(scriptReference));
    stream.write(std::uint8_t(5));
    // The element count precedes the elements and must equal the number of entries the loop
    // writes: two results give 2 here and two groups of tag, type number, id and kind below.
    stream.write(std::uint32_t(results.size()));
    stream.write(true);  // an array
    stream.write(std::int32_t(1));
    for (const TriggerContent& result : results) {
        stream.write(std::uint8_t(100));
        stream.write(AreaTriggerManager::kTriggerResultType);
        stream.write(std::uint32_t(result.id));
        stream.write(result.kind);
    }
}

AreaTriggerManager::AreaTriggerManager()
{
    VORLIX_ASSERT(g_vorlixAreaTriggerManager == nullptr);
    g_vorlixAreaTriggerManager = this;
    // The session makes its world before this manager.
    if (g_vorlixWorldManager != nullptr) {
        // The ids are copied and sorted so that worlds are added in ascending order whatever order
        // getWorlds yields. addWorld takes the lock itself, so the constructor must not hold it
        // here.
        std::vector<std::uint16_t> ids;
        for (const auto& [id, world] : g_vorlixWorldManager->getWorlds())
            ids.push_back(id);
        std::sort(ids.begin(), ids.end());
        for (const std::uint16_t id : ids)
            addWorld(id);
    }
}

AreaTriggerManager::~AreaTriggerManager()
{
    VORLIX_ASSERT(g_vorlixAreaTriggerManager);
    // The pointer is cleared before the triggers are destroyed, so code that tests it for null no
    // longer finds a manager that is being torn down.
    if (g_vorlixAreaTriggerManager == this)
        g_vorlixAreaTriggerManager = nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mapWorldInstances.clear();
}

// Needs m_mutex held. The instance sits behind a unique_ptr, so the result survives a rehash of
// the map and stays valid until the world is removed.
AreaTriggerManager::WorldInstance* AreaTriggerManager::findWorld(std::uint16_t worldId)
{
    const auto it = m_mapWorldInstances.find(worldId);
    return it == m_mapWorldInstances.end() ? nullptr : it->second.get();
}

// Looks in world 0 only, where the script side's triggers live. Needs m_mutex held; the pointer
// leads into the table's own storage, so use it before an addition or removal can move the entry.
AreaTrigger* AreaTriggerManager::findTrigger(std::uint32_t id)
{
    WorldInstance* world = findWorld(0);
    if (world == nullptr)
        return nullptr;
    auto found = world->triggers.find(id);
    return found.found() ? &found.value() : nullptr;
}

bool AreaTriggerManager::hasWorld(std::uint16_t worldId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mapWorldInstances.count(worldId) != 0;
}

void AreaTriggerManager::addWorld(std::uint16_t worldId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto itr = m_mapWorldInstances.find(worldId);
    // A second add for the same id keeps the first instance, with its triggers and waiting lists,
    // instead of replacing it.
    if (itr != m_mapWorldInstances.end()) {
        assertFailed("itr == m_mapWorldInstances.end() && \"Create the same world twice?\"", "AreaTriggerManager",
                     __LINE__);
        return;
    }
    auto instance = std::make_unique<WorldInstance>();
    instance->worldId = worldId;
    m_mapWorldInstances.emplace(worldId, std::move(instance));
    logChannel(LogFlag::World, "Added world ", worldId, " to AreaTriggerManager");
}

// Dispatches already queued for this world are still handed over: they hold copies of the callback
// and payload, not pointers into the instance.
void AreaTriggerManager::removeWorld(std::uint16_t worldId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Each trigger takes its sensor out of the physics world as it goes.
    if (m_mapWorldInstances.erase(worldId) > 0)
        logChannel(LogFlag::World, "Removed world ", worldId, " from AreaTriggerManager");
}

std::optional<std::uint32_t> AreaTriggerManager::addBoxAreaTrigger(const btVector3& halfExtents,
                                                                   const btVector3& position, std::uint16_t filter)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    WorldInstance* world = findWorld(0);
    if (world == nullptr) {
        logChannel(LogFlag::World, "World instance ( ", 0, " ) dont exist when attempt to add box area trigger ");
        return std::nullopt;
    }
    // Ids count up from 0 and are not reused after a removal, short of the 32-bit counter wrapping
    // round, so an id kept too long finds nothing rather than a newer trigger.
    const std::uint32_t id = m_uNextTriggerId++;
    world->triggers.set(id, AreaTrigger(id, halfExtents, position, filter));
    world->addedIds.push_back(id);
    return id;
}

void AreaTriggerManager::removeAreaTrigger(std::uint32_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    WorldInstance* world = findWorld(0);
    if (world == nullptr) {
        logChannel(LogFlag::World, "World instance ( ", 0, " ) dont exist when attempt to remove area trigger ( ", id,
                   " )");
        return;
    }
    // Until prePhysics runs, hasAreaTrigger still returns true for this id, triggerCount includes
    // it and postTick can still queue its events. The id is not checked here; prePhysics skips
    // unknown and repeated ones.
    world->removedIds.push_back(id);
}

void AreaTriggerManager::setAreaTriggerPosition(std::uint32_t id, const btVector3& position)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    WorldInstance* world = findWorld(0);
    if (world == nullptr)
        return;
    // The stored position changes now, the sensor later, so getSensorPlacement reports the old
    // centre until prePhysics. Several moves before that pass list the id several times, and the
    // last position wins.
    if (AreaTrigger* trigger = findTrigger(id))
        trigger->setPosition(position);
    world->movedIds.push_back(id);
}

AreaTrigger* AreaTriggerManager::getAreaTrigger(std::uint32_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return findTrigger(id);
}

bool AreaTriggerManager::hasAreaTrigger(std::uint32_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return findTrigger(id) != nullptr;
}

std::size_t AreaTriggerManager::triggerCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const WorldInstance* world = findWorld(0);
    return world == nullptr ? 0 : world->triggers.count();
}

// kNoScriptReference comes back both for an unknown id and for a trigger whose reference was never
// set.
std::int32_t AreaTriggerManager::getScriptReference(std::uint32_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const AreaTrigger* trigger = findTrigger(id);
    return trigger ? trigger->getScriptReference() : AreaTrigger::kNoScriptReference;
}

void AreaTriggerManager::setScriptReference(std::uint32_t id, std::int32_t ref)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (AreaTrigger* trigger = findTrigger(id))
        trigger->setScriptReference(ref);
}

// Bindings add up without a check for repeats: binding one method twice to Enter makes dispatch
// queue it twice for each event. An unknown id is ignored.
void AreaTriggerManager::bindCallback(std::uint32_t id, TriggerEvent event, std::int32_t scriptRef,
                                      const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (AreaTrigger* trigger = findTrigger(id))
        trigger->callbacks(event).push_back({scriptRef, name});
}

bool AreaTriggerManager::getSensorPlacement(std::uint32_t id, btVector3& position, btVector3& min, btVector3& max)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const AreaTrigger* trigger = findTrigger(id);
    if (trigger == nullptr)
        return false;
    position = trigger->getSensorPosition();
    trigger->getSensorAabb(min, max);
    return true;
}

void AreaTriggerManager::prePhysics(std::uint16_t worldId, PhysicsBase& physics)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    WorldInstance* world = findWorld(worldId);
    if (world == nullptr) {
        logChannel(LogFlag::World, "World instance ( ", worldId, " ) dont exist ( prePhysics  )");
        return;
    }
    // Removals go first so that a trigger added and removed between two passes never enters the
    // physics world: id 7 leaves the table here, and the lookup in the additions below then misses
    // it.
    for (const std::uint32_t id : world->removedIds) {
        auto found = world->triggers.find(id);
        if (found.found()) {
            found.value().removeFromWorld();
            world->triggers.remove(id);
        }
    }
    if (!world->removedIds.empty())
        world->triggers.shrink();
    FreedMemory::objectsDropped(world->removedIds.size());
    world->removedIds.clear();
    for (const std::uint32_t id : world->addedIds) {
        auto found = world->triggers.find(id);
        if (found.found())
            found.value().addToWorld(physics.getDynamicsWorld());
    }
    world->addedIds.clear();
    // Moves come last, so a trigger both added and moved since the last pass is already in the
    // physics world when its position is applied. A repeated id just applies the same stored
    // position again.
    for (const std::uint32_t id : world->movedIds) {
        auto found = world->triggers.find(id);
        if (found.found())
            found.value().applyPosition();
    }
    world->movedIds.clear();
}

void AreaTriggerManager::postTick(std::uint16_t worldId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    WorldInstance* world = findWorld(worldId);
    if (world == nullptr) {
        logChannel(LogFlag::World, "World instance ( ", worldId, " ) dont exist ( postTick  )");
        return;
    }
    for (std::uint32_t i = 0; i < world->triggers.count(); ++i) {
        AreaTrigger& trigger = world->triggers.valueAt(i);
        std::vector<TriggerContent> now;
        // A trigger still waiting for prePhysics has no physics world yet, so it counts as empty.
        if (trigger.getSensor() != nullptr && trigger.getPhysicsWorld() != nullptr) {
            const btAlignedObjectArray<btCollisionObject*>& overlapping = trigger.getSensor()->getOverlappingPairs();
            for (int k = 0; k < overlapping.size(); ++k) {
                TriggerContent content;
                if (triggerContentOf(overlapping[k], content))
                    now.push_back(content);
            }
        }
        // Several overlapping objects may yield the same id and kind. std::unique removes only
        // adjacent repeats, so the sort must precede it, and compareContents needs the sorted
        // order too.
        std::sort(now.begin(), now.end(), contentBefore);
        now.erase(std::unique(now.begin(), now.end()), now.end());
        // With bodies 3 and 7 before and bodies 7 and 9 now, Enter gets 9, Exit gets 3 and Stay
        // gets 7. An event without callbacks skips its comparison.
        const std::vector<TriggerContent>& before = trigger.getContents();
        if (!trigger.callbacks(TriggerEvent::Enter).empty()) {
            const auto entered = compareContents(now, before, false);
            if (!entered.empty())
                dispatch(trigger, TriggerEvent::Enter, entered);
        }
        if (!trigger.callbacks(TriggerEvent::Exit).empty()) {
            const auto exited = compareContents(before, now, false);
            if (!exited.empty())
                dispatch(trigger, TriggerEvent::Exit, exited);
        }
        if (!trigger.callbacks(TriggerEvent::Stay).empty()) {
            const auto stayed = compareContents(before, now, true);
            if (!stayed.empty())
                dispatch(trigger, TriggerEvent::Stay, stayed);
        }
        // This must come last, because `before` refers to the vector replaced here. It runs even
        // without callbacks, so an Enter callback bound later is not told about objects already
        // inside.
        trigger.setContents(std::move(now));
    }
}

// Runs with m_mutex held, from postTick. The arguments are encoded once, and each callback bound
// to the event gets its own copy of the bytes, in binding order.
void AreaTriggerManager::dispatch(const AreaTrigger& trigger, TriggerEvent event,
                                  const std::vector<TriggerContent>& results)
{
    BitStream stream;
    writeTriggerDispatch(stream, trigger.getScriptReference(), results);
    const std::vector<std::uint8_t> payload(stream.getData(), stream.getData() + stream.getNumberOfBytesUsed());
    for (const TriggerCallback& callback : trigger.callbacks(event))
        m_dispatches.push_back({callback, payload});
}

std::vector<TriggerDispatch> AreaTriggerManager::takeDispatches()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<TriggerDispatch> out;
    // The swap empties the queue in the same locked step, so no dispatch is handed out twice.
    out.swap(m_dispatches);
    return out;
}

void AreaTriggerManager::deliverCallbacks()
{
    // Taken before the null check, so without a script manager the waiting dispatches are dropped
    // rather than piling up. The lock is released again before the pushes below.
    std::vector<TriggerDispatch> dispatches = takeDispatches();
    if (g_vorlixLuaManager == nullptr)
        return;
    for (const TriggerDispatch& d : dispatches)
        g_vorlixLuaManager->pushGenericCallback(d.callback.name, d.callback.scriptRef,
                                                std::uint32_t(d.payload.size()), d.payload.data());
}
