#include "VorlixCommon/Physics/MyCollisionDispatcher.h"

#include <LinearMath/btPoolAllocator.h>

#include <algorithm>
#include <new>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Physics/ParallelRange.h"

MyCollisionDispatcher::MyCollisionDispatcher(btCollisionConfiguration* configuration)
    : btCollisionDispatcher(configuration)
{
}

MyCollisionDispatcher::~MyCollisionDispatcher() = default;

namespace {

bool eitherSideAwake(const btBroadphasePair& pair)
{
    return static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject)->isActive() ||
           static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject)->isActive();
}

bool isSensor(const btCollisionObject* object)
{
    const btBroadphaseProxy* proxy = object->getBroadphaseHandle();
    return proxy != nullptr && proxy->m_collisionFilterGroup == btBroadphaseProxy::SensorTrigger;
}

}  // namespace

bool MyCollisionDispatcher::needsCollision(const btCollisionObject* body0, const btCollisionObject* body1)
{
    if (isSensor(body0) || isSensor(body1)) return false;
    return btCollisionDispatcher::needsCollision(body0, body1);
}

void MyCollisionDispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* pairCache, const btDispatcherInfo& dispatchInfo,
                                                      btDispatcher* dispatcher)
{
    btNearCallback nearCallback = getNearCallback();
    const bool listed = m_listedPairs && pairCache == m_listedCache;
    const int count = listed ? static_cast<int>(m_listedPairs->size()) : pairCache->getNumOverlappingPairs();
    if (count <= 0) return;
    btBroadphasePair* const* listedPairs = listed ? m_listedPairs->data() : nullptr;
    btBroadphasePair* pairArray = listed ? nullptr : pairCache->getOverlappingPairArrayPtr();
    const auto pairAt = [&](int i) -> btBroadphasePair& { return listed ? *listedPairs[i] : pairArray[i]; };
    // The library's near callback does nothing for a pair of which neither side is awake (it
    // needs no collision): a world at rest is not handed out to threads for that. Listed pairs
    // all have an awake side.
    std::int32_t awakePairs = count;
    if (!listed && nearCallback == &btCollisionDispatcher::defaultNearCallback) {
        awakePairs = 0;
        for (int i = 0; i < count; ++i) awakePairs += eitherSideAwake(pairArray[i]);
        if (awakePairs == 0) return;
    }
    const std::int32_t threads = threadsForWork(listed ? collisionWorkNs(awakePairs, m_listedManifolds) : collisionWorkNs(awakePairs));
    if (threads <= 1) {
        for (int i = 0; i < count; ++i) nearCallback(pairAt(i), *this, dispatchInfo);
        return;
    }
    // Manifolds made and dropped while the threads collide are listed once they are done.
    m_placeManifolds.resize(static_cast<std::size_t>(threads));
    m_deferListing = true;
    if (!m_objectShareKeys) {
        parallelClaim(count, threads, [&](std::int32_t first, std::int32_t last) {
            for (std::int32_t i = first; i < last; ++i) nearCallback(pairAt(i), *this, dispatchInfo);
        });
        listDeferredManifolds();
        return;
    }
    // A pair goes to the thread that solved its moving body's island last step: the contacts it
    // refreshes are the ones that thread solves next.
    const std::vector<std::uint16_t>& keys = *m_objectShareKeys;
    m_pairShares.resize(static_cast<std::size_t>(count));
    m_shareStarts.assign(static_cast<std::size_t>(threads) + 1, 0);
    for (int i = 0; i < count; ++i) {
        const btBroadphasePair& pair = pairAt(i);
        const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        const btCollisionObject* moving = a->isStaticOrKinematicObject() ? b : a;
        const int index = moving->getWorldArrayIndex();
        const std::uint32_t key = index >= 0 && static_cast<std::size_t>(index) < keys.size()
                                      ? keys[static_cast<std::size_t>(index)]
                                      : static_cast<std::uint32_t>((std::int64_t(i) << 16) / count);
        const std::int32_t share = static_cast<std::int32_t>((std::int64_t(key) * threads) >> 16);
        m_pairShares[static_cast<std::size_t>(i)] = share;
        ++m_shareStarts[static_cast<std::size_t>(share) + 1];
    }
    for (std::int32_t p = 0; p < threads; ++p) m_shareStarts[static_cast<std::size_t>(p) + 1] += m_shareStarts[static_cast<std::size_t>(p)];
    m_pairOrder.resize(static_cast<std::size_t>(count));
    {
        std::vector<std::int32_t> next(m_shareStarts.begin(), m_shareStarts.end() - 1);
        for (int i = 0; i < count; ++i) m_pairOrder[static_cast<std::size_t>(next[static_cast<std::size_t>(m_pairShares[static_cast<std::size_t>(i)])]++)] = i;
    }
    parallelClaimShares(m_shareStarts, [&](std::int32_t first, std::int32_t last) {
        for (std::int32_t j = first; j < last; ++j) nearCallback(pairAt(m_pairOrder[static_cast<std::size_t>(j)]), *this, dispatchInfo);
    });
    listDeferredManifolds();
    (void)dispatcher;
}

void MyCollisionDispatcher::listDeferredManifolds()
{
    m_deferListing = false;
    // The new ones are listed first: taking a dropped one out then moves the last of the list,
    // new or old, into its place.
    for (PlaceManifolds& place : m_placeManifolds) {
        for (btPersistentManifold* manifold : place.made) {
            if (manifold->m_index1a == kDroppedUnlisted) continue;
            manifold->m_index1a = m_manifoldsPtr.size();
            m_manifoldsPtr.push_back(manifold);
        }
        place.made.clear();
    }
    for (PlaceManifolds& place : m_placeManifolds) {
        for (btPersistentManifold* manifold : place.dropped) {
            if (manifold->m_index1a != kDroppedUnlisted) unlistManifold(manifold);
            destroyManifold(manifold);
        }
        place.dropped.clear();
    }
}

void MyCollisionDispatcher::unlistManifold(btPersistentManifold* manifold)
{
    const int index = manifold->m_index1a;
    m_manifoldsPtr.swap(index, m_manifoldsPtr.size() - 1);
    m_manifoldsPtr[index]->m_index1a = index;
    m_manifoldsPtr.pop_back();
}

void MyCollisionDispatcher::destroyManifold(btPersistentManifold* manifold)
{
    manifold->~btPersistentManifold();
    if (m_persistentManifoldPoolAllocator->validPtr(manifold)) {
        std::lock_guard<SpinLock> guard(m_manifoldLock);
        m_persistentManifoldPoolAllocator->freeMemory(manifold);
        return;
    }
    if (m_grownPoolSize > 0) {
        std::lock_guard<SpinLock> guard(m_manifoldLock);
        if (m_grownPool && m_grownPool->release(manifold)) return;
    }
    btAlignedFree(manifold);
}

void MyCollisionDispatcher::setContactPoolSize(std::int32_t maxCount)
{
    std::lock_guard<SpinLock> guard(m_manifoldLock);
    m_grownPoolSize = std::max<std::int32_t>(0, maxCount - m_persistentManifoldPoolAllocator->getMaxCount());
}

std::int32_t MyCollisionDispatcher::contactPoolSize() const
{
    return m_persistentManifoldPoolAllocator->getMaxCount() + m_grownPoolSize;
}

void* MyCollisionDispatcher::poolManifoldMemory()
{
    if (m_persistentManifoldPoolAllocator->getFreeCount() > 0) {
        return m_persistentManifoldPoolAllocator->allocate(static_cast<int>(sizeof(btPersistentManifold)));
    }
    if (m_grownPoolSize <= 0) return nullptr;
    if (!m_grownPool) {
        m_grownPool = std::make_unique<GrowingPool>(static_cast<std::int32_t>(sizeof(btPersistentManifold)),
                                                    std::max(1, m_persistentManifoldPoolAllocator->getMaxCount()), m_grownPoolSize);
    }
    return m_grownPool->allocate();
}

std::int64_t MyCollisionDispatcher::collisionWorkNs(int pairCount)
{
    // A pair's cost is mostly its contact manifolds (one per touching pair of child shapes of
    // compound bodies), refreshed and collided again every step; last step's count stands in.
    constexpr std::int64_t kPairNs = 1000;
    constexpr std::int64_t kManifoldNs = 250;
    return collisionWorkNs(pairCount, getNumManifolds());
}

std::int64_t MyCollisionDispatcher::collisionWorkNs(int pairCount, int manifoldCount)
{
    constexpr std::int64_t kPairNs = 1000;
    constexpr std::int64_t kManifoldNs = 250;
    return kPairNs * pairCount + kManifoldNs * manifoldCount;
}

namespace {

// Contacts with the ground's triangles are found up to its margin away from the bare triangles,
// where a body resting on the ground really is; a breaking threshold that ignores the margin
// drops those contacts again at once, and the body rocks or loses its grip.
btScalar meshMarginOf(const btCollisionObject* a, const btCollisionObject* b)
{
    btScalar margin = 0;
    for (const btCollisionObject* object : {a, b}) {
        const btCollisionShape* shape = object->getCollisionShape();
        if (shape && shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) margin = btMax(margin, shape->getMargin());
    }
    return margin;
}

}  // namespace

btPersistentManifold* MyCollisionDispatcher::getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1)
{
    if (m_dispatcherFlags & CD_DISABLE_CONTACTPOOL_DYNAMIC_ALLOCATION) {
        // The fixed pool holds the manifolds: the library's own path, all of it in the lock.
        std::lock_guard<SpinLock> guard(m_manifoldLock);
        void* memory = poolManifoldMemory();
        // A full pool would hand out no manifold, and the collision algorithms that asked for
        // one use it unchecked: the rest come from the heap, listed at once like the pool's.
        if (!memory && !m_poolFullLogged) {
            m_poolFullLogged = true;
            LOG_WARNING("The contact pool of ", contactPoolSize(), " manifolds is full; further contacts are made on the heap");
        }
        btPersistentManifold* manifold = makeManifold(b0, b1, memory);
        manifold->m_index1a = m_manifoldsPtr.size();
        m_manifoldsPtr.push_back(manifold);
        return manifold;
    }
    // Made on this thread's heap. A landing creation makes hundreds of manifolds in a step: with
    // the making, or even only the listing, in one lock the threads spent more time waiting for
    // it than colliding, so while they collide each keeps its own list of what it made.
    btPersistentManifold* manifold = makeManifold(b0, b1);
    if (m_deferListing) {
        manifold->m_index1a = kMadeUnlisted;
        m_placeManifolds[static_cast<std::size_t>(currentLoopPlace())].made.push_back(manifold);
        return manifold;
    }
    std::lock_guard<SpinLock> guard(m_manifoldLock);
    manifold->m_index1a = m_manifoldsPtr.size();
    m_manifoldsPtr.push_back(manifold);
    return manifold;
}

btPersistentManifold* MyCollisionDispatcher::makeManifold(const btCollisionObject* b0, const btCollisionObject* b1, void* memory) const
{
    btScalar breaking = (m_dispatcherFlags & CD_USE_RELATIVE_CONTACT_BREAKING_THRESHOLD)
                                  ? btMin(b0->getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold),
                                          b1->getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold))
                                  : gContactBreakingThreshold;
    breaking += meshMarginOf(b0, b1);
    const btScalar processing = btMin(b0->getContactProcessingThreshold(), b1->getContactProcessingThreshold());
    if (!memory) memory = btAlignedAlloc(sizeof(btPersistentManifold), 16);
    return new (memory) btPersistentManifold(b0, b1, 0, breaking, processing);
}

void MyCollisionDispatcher::releaseManifold(btPersistentManifold* manifold)
{
    // Only the thread of the manifold's pair touches its points.
    clearManifold(manifold);
    if (m_deferListing) {
        // Kept until the threads are done: it may still be in the shared list, or in this
        // thread's list of new ones.
        if (manifold->m_index1a == kMadeUnlisted) manifold->m_index1a = kDroppedUnlisted;
        m_placeManifolds[static_cast<std::size_t>(currentLoopPlace())].dropped.push_back(manifold);
        return;
    }
    {
        std::lock_guard<SpinLock> guard(m_manifoldLock);
        unlistManifold(manifold);
    }
    destroyManifold(manifold);
}

void* MyCollisionDispatcher::allocateCollisionAlgorithm(int size)
{
    // The heap serves each thread from its own arena; the library's pool would need the lock.
    return btAlignedAlloc(static_cast<std::size_t>(size), 16);
}

void MyCollisionDispatcher::freeCollisionAlgorithm(void* ptr)
{
    if (!ptr) return;
    if (m_collisionAlgorithmPoolAllocator->validPtr(ptr)) {
        std::lock_guard<SpinLock> guard(m_manifoldLock);
        m_collisionAlgorithmPoolAllocator->freeMemory(ptr);
    } else {
        btAlignedFree(ptr);
    }
}
