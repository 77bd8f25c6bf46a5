// The world's resting bodies: bodies that sleep, stopped, where their boxes were made from, and
// that no step looks at until their island wakes or something changes them.
#include "VorlixCommon/Physics/MyDiscreteDynamicsWorld.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// -1 until the environment has been read.
std::atomic<int> s_checkResting{-1};

// The environment is read on the first call only, and the 0 or 1 found is kept for later calls.
// Just the exact text "1" turns the check on; an unset variable or "true" gives 0.
bool checkingResting()
{
    int value = s_checkResting.load(std::memory_order_relaxed);
    if (value < 0) {
        const char* setting = std::getenv("VORLIX_CHECK_RESTING");
        value = setting && std::strcmp(setting, "1") == 0 ? 1 : 0;
        s_checkResting.store(value, std::memory_order_relaxed);
    }
    return value == 1;
}

}  // namespace

// Storing 0 or 1 replaces the -1, so the environment is not consulted after this.
void MyDiscreteDynamicsWorld::setCheckResting(bool check)
{
    s_checkResting.store(check ? 1 : 0, std::memory_order_relaxed);
}

void MyDiscreteDynamicsWorld::addCollisionObject(btCollisionObject* object, int group, int mask)
{
    btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
    const int index = object->getWorldArrayIndex();
    // Flags run parallel to the world's array. With 5 flags before the call, the world must now
    // hold 6 objects and the new one must be at index 5; otherwise all flags are rebuilt.
    if (m_restFlags.size() + 1 != static_cast<std::size_t>(m_collisionObjects.size()) || index != m_collisionObjects.size() - 1) {
        resetRestFlags();
        return;
    }
    // A new object starts listed and without kMayRest, so it stays live until letRest names it.
    m_restFlags.push_back(kListed);
    std::lock_guard<std::mutex> lock(m_noteMutex);
    m_notedObjects.push_back(index);
}

void MyDiscreteDynamicsWorld::removeCollisionObject(btCollisionObject* object)
{
    if (btRigidBody* body = btRigidBody::upcast(object)) {
        removeRigidBody(body);
        return;
    }
    eraseObject(object);
}

void MyDiscreteDynamicsWorld::eraseObject(btCollisionObject* object)
{
    // Both values are taken before the library's removal, which changes the array and the object's
    // index.
    const int index = object->getWorldArrayIndex();
    const int last = m_collisionObjects.size() - 1;
    const bool tracked = m_restFlags.size() == static_cast<std::size_t>(last + 1) && index >= 0 && index <= last &&
                         m_collisionObjects[index] == object;
    // The library's removal: the last object moves into the hole.
    btCollisionWorld::removeCollisionObject(object);
    // The list may name the removed object's place, or the last place, which is gone.
    m_liveInOrder = false;
    if (!tracked || m_collisionObjects.size() != last || (index != last && m_collisionObjects[index]->getWorldArrayIndex() != index)) {
        resetRestFlags();
        return;
    }
    // This must come before the slot is overwritten below, while the flags still belong to the
    // removed object.
    if (m_restFlags[static_cast<std::size_t>(index)] & kResting) --m_restingCount;
    if (index != last) {
        // Removing object 3 of 10 moves object 9 to place 3, so its flags and box record move from
        // 9 to 3 as well.
        m_restFlags[static_cast<std::size_t>(index)] = m_restFlags[static_cast<std::size_t>(last)];
        if (m_objectAabbs.size() > last) m_objectAabbs[index] = m_objectAabbs[last];
        // The moved object is listed under its old place: it is listed under its new one too.
        if (m_restFlags[static_cast<std::size_t>(index)] & kListed) {
            std::lock_guard<std::mutex> lock(m_noteMutex);
            m_notedObjects.push_back(index);
        }
    }
    // With the pointer cleared, standsStill cannot match this old record to an object that later
    // takes the same index.
    if (m_objectAabbs.size() > last) m_objectAabbs[last].object = nullptr;
    m_restFlags.pop_back();
}

// Rebuilds the bookkeeping from the world's arrays: every object becomes listed and none rests.
// kMayRest is dropped too, so letRest has to be called again before a body can rest. Takes
// m_noteMutex, so the caller must not hold it.
void MyDiscreteDynamicsWorld::resetRestFlags()
{
    const int count = m_collisionObjects.size();
    m_restFlags.assign(static_cast<std::size_t>(count), kListed);
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        const int index = m_nonStaticRigidBodies[i]->getWorldArrayIndex();
        if (index >= 0 && index < count) m_restFlags[static_cast<std::size_t>(index)] |= kMoving;
    }
    m_liveObjects.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) m_liveObjects[static_cast<std::size_t>(i)] = i;
    m_liveInOrder = true;
    std::lock_guard<std::mutex> lock(m_noteMutex);
    m_notedObjects.clear();
    m_restingCount = 0;
}

// Gives permission only; the body is put to rest by a settling refreshLiveObjects, once
// standsStill agrees. Null and objects that are not in this world are ignored.
void MyDiscreteDynamicsWorld::letRest(const btCollisionObject* object)
{
    const int index = object ? object->getWorldArrayIndex() : -1;
    if (index < 0 || index >= m_collisionObjects.size() || m_collisionObjects[index] != object) return;
    if (m_restFlags.size() != static_cast<std::size_t>(m_collisionObjects.size())) resetRestFlags();
    m_restFlags[static_cast<std::size_t>(index)] |= kMayRest;
}

// Ends an object's rest and puts it back among the live ones. kMayRest stays set, so it can rest
// again at a later settling. The lock lets several threads report changes at once.
void MyDiscreteDynamicsWorld::noteWritten(const btCollisionObject* object)
{
    const int index = object ? object->getWorldArrayIndex() : -1;
    if (index < 0 || index >= m_collisionObjects.size() || m_collisionObjects[index] != object) return;
    std::lock_guard<std::mutex> lock(m_noteMutex);
    // While an object is being added it can have a place in the array before it has flags;
    // addCollisionObject lists it anyway.
    if (static_cast<std::size_t>(index) >= m_restFlags.size()) return;
    std::uint8_t& flags = m_restFlags[static_cast<std::size_t>(index)];
    if (flags & kResting) {
        flags = static_cast<std::uint8_t>(flags & ~kResting);
        --m_restingCount;
    }
    // kListed keeps repeated notes out: ten writes to one resting body add its index once.
    if (!(flags & kListed)) {
        flags |= kListed;
        m_notedObjects.push_back(index);
    }
}

// The conditions a body must meet to rest, and must go on meeting while it does. On failure the
// reason goes to why, if given.
bool MyDiscreteDynamicsWorld::standsStill(int index, const char** why) const
{
    const auto fail = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    const btCollisionObject* object = m_collisionObjects[index];
    if (!(m_restFlags[static_cast<std::size_t>(index)] & kMayRest)) return fail("it may not rest");
    if (object->getActivationState() != ISLAND_SLEEPING) return fail("it is awake");
    if (object->isKinematicObject()) return fail("it is kinematic");
    if (!object->getBroadphaseHandle()) return fail("it has no box");
    // Objects that are not rigid bodies have no velocity or force to test, so upcast's null skips
    // these checks.
    if (const btRigidBody* body = btRigidBody::upcast(object)) {
        if (!body->getLinearVelocity().isZero() || !body->getAngularVelocity().isZero()) return fail("it has a velocity");
        if (!body->getTotalForce().isZero() || !body->getTotalTorque().isZero()) return fail("a force acts on it");
    }
    if (m_forceUpdateAllAabbs) {
        // A sleeping object's box is made again only when it stands elsewhere than it was made from.
        if (index >= m_objectAabbs.size()) return fail("it has no box");
        const ObjectAabb& box = m_objectAabbs[index];
        if (box.object != object || box.shape != object->getCollisionShape() || !(box.transform == object->getWorldTransform()) ||
            !(box.interpolationTransform == object->getInterpolationWorldTransform())) {
            return fail("it stands elsewhere than its box was made from");
        }
    }
    return true;
}

// Merges the noted indices into the live list and leaves it ascending, without duplicates. With
// settle, listed bodies that stand still are also moved to rest.
void MyDiscreteDynamicsWorld::refreshLiveObjects(bool settle)
{
    const int count = m_collisionObjects.size();
    // Done before the lock below, because resetRestFlags locks the same non-recursive mutex.
    if (m_restFlags.size() != static_cast<std::size_t>(count)) resetRestFlags();
    {
        // A settling call cannot return early: a listed body may have fallen asleep without any
        // note being made.
        std::lock_guard<std::mutex> lock(m_noteMutex);
        // Every change to the list since it was put in order is a note or a removal.
        if (!settle && m_liveInOrder && m_notedObjects.empty()) return;
        m_liveObjects.insert(m_liveObjects.end(), m_notedObjects.begin(), m_notedObjects.end());
        m_notedObjects.clear();
    }
    // Bodies reported through noteWritten have already lost kResting, so a failure here means a
    // change that nobody reported.
    if (m_restingCount > 0 && checkingResting()) {
        for (int i = 0; i < count; ++i) {
            const char* why = nullptr;
            if (!(m_restFlags[static_cast<std::size_t>(i)] & kResting) || standsStill(i, &why)) continue;
            std::fprintf(stderr, "A resting body (object %d of %d) was changed without notice: %s.\n", i, count, why);
            std::abort();
        }
    }
    std::vector<int>& kept = m_refreshScratch;
    kept.clear();
    const auto keep = [&](int i) {
        std::uint8_t& flags = m_restFlags[static_cast<std::size_t>(i)];
        if (settle && (flags & kMayRest) && standsStill(i, nullptr)) {
            // Both bits change together, so an object put to rest leaves the live list and a later
            // noteWritten sees that it must list it again.
            flags = static_cast<std::uint8_t>((flags & ~kListed) | kResting);
            ++m_restingCount;
            return;
        }
        kept.push_back(i);
    };
    // The full scan starts above one eighth of the objects: of 1000, 126 entries scan every flag,
    // while 125 are sorted instead.
    if (m_liveObjects.size() * 8 > static_cast<std::size_t>(count)) {
        // Most objects are listed: one look at every flag puts them in order.
        for (int i = 0; i < count; ++i) {
            if (m_restFlags[static_cast<std::size_t>(i)] & kListed) keep(i);
        }
    } else {
        std::sort(m_liveObjects.begin(), m_liveObjects.end());
        int previous = -1;
        for (int i : m_liveObjects) {
            // Removals leave stale entries: a place may be named twice, or lie past the end. An
            // index whose object now rests is dropped by the kListed test.
            if (i == previous || i >= count) continue;
            previous = i;
            if (m_restFlags[static_cast<std::size_t>(i)] & kListed) keep(i);
        }
    }
    // The old list becomes the scratch vector, so its storage is reused by the next refresh.
    m_liveObjects.swap(kept);
    m_liveInOrder = true;
}

// The vector's former contents are discarded; it is filled with the bodies not at rest at the time
// of the call.
void MyDiscreteDynamicsWorld::listUnrestingBodies(std::vector<btRigidBody*>& bodies)
{
    bodies.clear();
    forEachUnrestingBody([&](btRigidBody* body) { bodies.push_back(body); });
}

int MyDiscreteDynamicsWorld::stepSimulation(btScalar timeStep, int maxSubSteps, btScalar fixedTimeStep)
{
    // Bodies that had fallen asleep by the end of the previous call are put to rest here, before
    // the library runs its substeps.
    refreshLiveObjects(true);
    return btDiscreteDynamicsWorld::stepSimulation(timeStep, maxSubSteps, fixedTimeStep);
}
