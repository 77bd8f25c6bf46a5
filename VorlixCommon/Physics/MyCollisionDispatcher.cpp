#include "VorlixCommon/Physics/MyCollisionDispatcher.h"

#include "VorlixCommon/Physics/ParallelRange.h"

MyCollisionDispatcher::MyCollisionDispatcher(btCollisionConfiguration* configuration)
    : btCollisionDispatcher(configuration)
{
}

MyCollisionDispatcher::~MyCollisionDispatcher() = default;

void MyCollisionDispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* pairCache, const btDispatcherInfo& dispatchInfo,
                                                      btDispatcher* dispatcher)
{
    const int count = pairCache->getNumOverlappingPairs();
    if (count <= 0) return;
    btBroadphasePair* pairs = pairCache->getOverlappingPairArrayPtr();
    btNearCallback nearCallback = getNearCallback();
    parallelClaim(count, threadsForWork(collisionWorkNs(count)), [&](std::int32_t first, std::int32_t last) {
        for (std::int32_t i = first; i < last; ++i) {
            nearCallback(pairs[i], *this, dispatchInfo);
        }
    });
    (void)dispatcher;
}

std::int64_t MyCollisionDispatcher::collisionWorkNs(int pairCount)
{
    // A pair's cost is mostly its contact manifolds (one per touching pair of child shapes of
    // compound bodies), refreshed and collided again every step; last step's count stands in.
    constexpr std::int64_t kPairNs = 1000;
    constexpr std::int64_t kManifoldNs = 250;
    return kPairNs * pairCount + kManifoldNs * getNumManifolds();
}

btPersistentManifold* MyCollisionDispatcher::getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1)
{
    std::lock_guard<SpinLock> guard(m_manifoldLock);
    return btCollisionDispatcher::getNewManifold(b0, b1);
}

void MyCollisionDispatcher::releaseManifold(btPersistentManifold* manifold)
{
    std::lock_guard<SpinLock> guard(m_manifoldLock);
    btCollisionDispatcher::releaseManifold(manifold);
}

void* MyCollisionDispatcher::allocateCollisionAlgorithm(int size)
{
    std::lock_guard<SpinLock> guard(m_manifoldLock);
    return btCollisionDispatcher::allocateCollisionAlgorithm(size);
}

void MyCollisionDispatcher::freeCollisionAlgorithm(void* ptr)
{
    std::lock_guard<SpinLock> guard(m_manifoldLock);
    btCollisionDispatcher::freeCollisionAlgorithm(ptr);
}
