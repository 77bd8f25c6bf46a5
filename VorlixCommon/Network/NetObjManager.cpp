/*
 * Tracks for each user which revision of each object they know, and turns differences into queued
 * records and a budgeted choice of tick states. NetObjManager passes a changed object to each
 * NetObjUser, whose onNetObjChanged compares revisions, queues a record and keeps the list of
 * objects that have tick states. writeUpdates later drains the queues in the order of kPasses,
 * while writeTickStates spends three byte budgets on the entries with the highest priority.
 * Entries left out gain priority, so the lists and budgets carry state from one call to the next.
 */
#include "VorlixCommon/Network/NetObjManager.h"

#include <algorithm>
#include <map>
#include <queue>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Interactables/ControllerBase.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/ReplicationRecords.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"

namespace {

// The caller passes its own line, so the report points at the failed check and not at this helper.
// Callers test the condition again afterwards and do not rely on the assert to stop them.
void assertText(bool condition, const char* text, int line)
{
    if (!condition) assertFailed(text, "NetObjManager", line);
}

// One walk over the queue of a type, writing the records that match a kind.
struct Pass {
    NetObjType type;
    NetObjUpdateKind kind;
};

using K = NetObjUpdateKind;
using T = NetObjType;
// Within one message the receiver meets: a joint detached from its child shapes before any child
// shape changes; new bodies before the shapes placed on them; removed controllers and joints
// before the shapes that host them; shapes before the bodies, joints and controllers that refer
// to them; removed bodies last.
constexpr Pass kPasses[] = {
    {T::Container, K::Create},   {T::Container, K::Update},   {T::Container, K::Destroy},
    {T::Character, K::Create},   {T::Character, K::Update},   {T::Character, K::Destroy},
    {T::Harvestable, K::Create}, {T::Harvestable, K::Update}, {T::Harvestable, K::Destroy},
    {T::Lift, K::Destroy},       {T::Lift, K::Create},        {T::Lift, K::Update},
    {T::Tool, K::Create},        {T::Tool, K::Update},        {T::Tool, K::Destroy},
    {T::Joint, K::PreUpdate},    {T::Body, K::Create},        {T::Interactable, K::Destroy},
    {T::Joint, K::Destroy},      {T::Shape, K::Destroy},      {T::Shape, K::Create},
    {T::Shape, K::Update},       {T::Body, K::Update},        {T::Joint, K::Create},
    {T::Joint, K::Update},       {T::Interactable, K::Create}, {T::Interactable, K::Update},
    {T::Body, K::Destroy},
};

struct Ranked {
    std::int32_t priority;
    std::size_t order;  // ties: the earlier entry first
    bool operator<(const Ranked& other) const
    {
        // std::priority_queue keeps the largest element on top, so for equal priorities the lower
        // order has to compare as the larger. Of {5, 0} and {5, 3}, the second is the smaller and
        // {5, 0} comes out first.
        return priority != other.priority ? priority < other.priority : order > other.order;
    }
};

// These three are chosen one by one against the second budget; other controllers travel with the
// joint group of their host body.
bool isControl(NetObjTypeId id)
{
    return id == NetObjTypeId::SteeringController || id == NetObjTypeId::ButtonController ||
           id == NetObjTypeId::LeverController;
}

}  // namespace

// ---- User ---------------------------------------------------------------------------------------

void NetObjUser::onNetObjChanged(const std::shared_ptr<NetObj>& object)
{
    // Revision 0 is kept for "this user knows nothing yet", the value a new entry gets below, so
    // an object may not carry it.
    assertText(object && object->getRevision() != 0, "pNetObj->getRevision() != 0", __LINE__);
    if (!object || object->getRevision() == 0) return;
    const std::size_t t = slot(object->getNetObjType());
    // The type indexes fixed arrays, so a value beyond the slots has to stop here.
    if (t >= kTypeSlots) return;
    auto& known = m_knownRevisions[t];
    std::int32_t& revision = known.try_emplace(object->getId(), 0).first->second;
    const NetObjUpdateKind kind = object->compareRevision(revision);
    if (kind == NetObjUpdateKind::None) return;
    // Noted when the record is queued, not when it is written, so offering the same revision again
    // before the next write queues nothing more.
    revision = object->getRevision();
    m_queues[t].push_back({object, kind});
    if (kind == NetObjUpdateKind::Destroy) {
        // The id starts from revision 0 again if it is offered later. The tick-state entry goes
        // too, while the queued record keeps the object alive until it has been written.
        known.erase(object->getId());
        auto& list = m_tickStates[t];
        auto it = std::find_if(list.begin(), list.end(), [&](const TickStateEntry& e) { return e.object == object; });
        if (it != list.end()) {
            *it = std::move(list.back());
            list.pop_back();
        }
    } else if (kind == NetObjUpdateKind::Create && object->getTickStatePriority() > 0) {
        // An object with a base priority of 0 or less never enters the list and so is never
        // considered for tick states.
        m_tickStates[t].push_back({object, object->getTickStatePriority()});
    }
}

bool NetObjUser::writeUpdates(BitStream& stream)
{
    bool any = false;
    for (const Pass& pass : kPasses) {
        for (const QueuedRecord& record : m_queues[slot(pass.type)]) {
            // One queued record can serve two passes. A new body is written in the Body Create
            // pass and again in the later Body Update pass, with withCreate set; a changed joint
            // is written as PreUpdate before the shape passes and as Update after them.
            const bool takes = record.kind == pass.kind ||
                               (pass.kind == K::Update && record.kind == K::Create) ||
                               (pass.kind == K::PreUpdate && record.kind == K::Update);
            if (!takes) continue;
            const bool withCreate = pass.kind == K::Update && record.kind == K::Create;
            // The write stands left of the ||, because on the right it would be skipped once any
            // is true.
            any = ReplicationRecords::writeUpdateRecord(stream, *record.object, pass.kind, withCreate) != 0 || any;
        }
    }
    // Only after the last pass, since several passes read the same queue.
    for (auto& queue : m_queues) queue.clear();
    return any;
}

bool NetObjUser::writeTickState(BitStream& stream, const NetObj& object, std::int32_t& budget, bool forced)
{
    // The size is known only after writing, so the record is written first and the write offset
    // set back if it does not fit.
    const std::size_t start = stream.getWriteOffset();
    const std::uint32_t size = ReplicationRecords::writeTickStateRecord(stream, object);
    if (size == 0) return false;
    if (std::int32_t(size) > budget && !forced) {
        stream.setWriteOffset(start);
        return false;
    }
    // A forced record can take the budget below zero; writeTickStates pays that back from later
    // shares.
    budget -= std::int32_t(size);
    return true;
}

bool NetObjUser::writeTickStates(BitStream& stream)
{
    for (int i = 0; i < 3; ++i) {
        // The shares come to 1616, 288 and 144 bytes, together the full 2048.
        const auto share = static_cast<std::int32_t>(kBudgetFractions[i] * float(kTickStateMessageBytes));
        // Unspent bytes are not saved up, but an overdraft carries over: 200 left gives 1616
        // again, while -300 gives 1316.
        m_budgets[i] = std::min(m_budgets[i] + share, share);
    }
    std::vector<std::shared_ptr<NetObj>> written;
    auto priorityOf = [this](const TickStateEntry& e) {
        return e.object->getTickStatePriorityBonus(m_userId) + e.priority;
    };
    // Takes the written entry out of its list (it comes back with its base priority at the end).
    auto take = [&](std::vector<TickStateEntry>& list, std::size_t index) {
        // The entry is emptied and not erased, because the heaps and groups hold indices into this
        // list. The empty entries are removed after all choices are made.
        written.push_back(list[index].object);
        list[index].object.reset();
    };

    // Characters, highest first, until one does not fit.
    {
        auto& list = m_tickStates[slot(T::Character)];
        std::priority_queue<Ranked> heap;
        for (std::size_t i = 0; i < list.size(); ++i) heap.push({priorityOf(list[i]), i});
        while (!heap.empty()) {
            const std::size_t i = heap.top().order;
            heap.pop();
            // The first character that does not fit ends the choice, even if a smaller one behind
            // it would; those left gain priority below.
            if (!writeTickState(stream, *list[i].object, m_budgets[2], false)) break;
            take(list, i);
        }
    }

    // Joint groups of bodies and the controllers they host; controls on their own.
    struct Group {
        std::int32_t priority = 0;
        std::vector<std::size_t> bodies, controllers;
    };
    // Ordered by group id, so between groups of equal priority the lower id is written first.
    std::map<std::int32_t, Group> groups;
    auto& bodies = m_tickStates[slot(T::Body)];
    auto& controllers = m_tickStates[slot(T::Interactable)];
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const auto* body = dynamic_cast<const RigidBody*>(bodies[i].object.get());
        if (body == nullptr) continue;
        Group& group = groups[body->getJointGroupId()];
        group.bodies.push_back(i);
        // A group ranks as high as its most urgent member, which brings the rest of the group
        // along.
        group.priority = std::max(group.priority, priorityOf(bodies[i]));
    }
    std::priority_queue<Ranked> controls;
    for (std::size_t i = 0; i < controllers.size(); ++i) {
        if (isControl(controllers[i].object->getTypeId())) {
            controls.push({priorityOf(controllers[i]), i});
            continue;
        }
        const auto* controller = dynamic_cast<const ControllerBase*>(controllers[i].object.get());
        const auto host = controller != nullptr ? controller->getHostBody() : nullptr;
        assertText(host != nullptr, "pHostBody", __LINE__);
        // Without a host body the controller belongs to no group and waits.
        if (!host) continue;
        Group& group = groups[host->getJointGroupId()];
        group.controllers.push_back(i);
        group.priority = std::max(group.priority, priorityOf(controllers[i]));
    }
    std::priority_queue<Ranked> groupHeap;
    std::vector<const Group*> groupList;
    for (const auto& [id, group] : groups) {
        groupHeap.push({group.priority, groupList.size()});
        groupList.push_back(&group);
    }
    // A group is never split: it is written whole and may overdraw the budget.
    while (!groupHeap.empty() && m_budgets[0] > 0) {
        // With 100 bytes left, a group of 500 is still written whole and leaves -400. That ends
        // the loop, and the next call starts from -400 + 1616 = 1216.
        const Group& group = *groupList[groupHeap.top().order];
        groupHeap.pop();
        for (std::size_t i : group.bodies) {
            // Being forced, this fails only for a record of size 0; such an entry stays in the
            // list and ages.
            if (writeTickState(stream, *bodies[i].object, m_budgets[0], true)) take(bodies, i);
        }
        for (std::size_t i : group.controllers) {
            if (writeTickState(stream, *controllers[i].object, m_budgets[0], true)) take(controllers, i);
        }
    }
    while (!controls.empty()) {
        const std::size_t i = controls.top().order;
        controls.pop();
        if (!writeTickState(stream, *controllers[i].object, m_budgets[1], false)) break;
        take(controllers, i);
    }

    // Waiting entries age; written ones return with their base priority.
    for (auto& list : m_tickStates) {
        std::erase_if(list, [](const TickStateEntry& e) { return !e.object; });
        // An entry with base priority 1 that is passed over five times competes with 6, so a low
        // base priority does not keep it waiting behind the same entries.
        for (TickStateEntry& e : list) ++e.priority;
    }
    for (const auto& object : written)
        m_tickStates[slot(object->getNetObjType())].push_back({object, object->getTickStatePriority()});
    return !written.empty();
}

// ---- Manager ------------------------------------------------------------------------------------

NetObjManager::NetObjManager()
{
    assertText(g_vorlixNetObjManager == nullptr, "g_vorlixNetObjManager == nullptr", __LINE__);
    g_vorlixNetObjManager = this;
    addClient(0);
}

NetObjManager::~NetObjManager()
{
    removeClient(0);
    if (g_vorlixNetObjManager == this) g_vorlixNetObjManager = nullptr;
}

void NetObjManager::addClient(std::uint64_t userId)
{
    const bool known = m_mapClients.find(userId).found();
    assertText(!known, "m_mapClients.find( userId ) == m_mapClients.end()", __LINE__);
    // A new user has no known revisions, so objects that existed before they joined reach them
    // through the same comparison against 0 as new ones.
    if (!known) m_mapClients.set(userId, std::make_shared<NetObjUser>(userId));
}

bool NetObjManager::removeClient(std::uint64_t userId) { return m_mapClients.remove(userId); }

void NetObjManager::onNetObjChanged(const std::shared_ptr<NetObj>& object)
{
    for (std::uint32_t i = 0; i < m_mapClients.count(); ++i) m_mapClients.valueAt(i)->onNetObjChanged(object);
}

bool NetObjManager::writeUpdates(std::uint64_t userId, BitStream& stream)
{
    auto it = m_mapClients.find(userId);
    assertText(it.found(), "it != m_mapClients.end()", __LINE__);
    return it.found() && it.value()->writeUpdates(stream);
}

bool NetObjManager::writeTickStates(std::uint64_t userId, BitStream& stream)
{
    auto it = m_mapClients.find(userId);
    assertText(it.found(), "it != m_mapClients.end()", __LINE__);
    return it.found() && it.value()->writeTickStates(stream);
}

std::shared_ptr<NetObjUser> NetObjManager::getUser(std::uint64_t userId) const
{
    auto it = m_mapClients.find(userId);
    return it.found() ? it.value() : nullptr;
}
