#pragma once
// Collision dispatcher whose narrow phase runs the overlapping pairs in parallel.
#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <mutex>  // std::lock_guard
#include <vector>

#include "VorlixCommon/Physics/SpinLock.h"

class MyCollisionDispatcher : public btCollisionDispatcher {
public:
    BT_DECLARE_ALIGNED_ALLOCATOR();

    explicit MyCollisionDispatcher(btCollisionConfiguration* configuration);
    ~MyCollisionDispatcher() override;

    // Near callbacks of different pairs run concurrently when the pairs are worth handing out.
    void dispatchAllCollisionPairs(btOverlappingPairCache* pairCache, const btDispatcherInfo& dispatchInfo,
                                   btDispatcher* dispatcher) override;

    // Estimated time to collide this many pairs on one thread, in nanoseconds.
    std::int64_t collisionWorkNs(int pairCount);

    // The library's pools and manifold list are shared by every near callback and are not
    // thread-safe in the library build we link. Manifolds and collision algorithms are made on
    // the calling thread's heap instead, and only the shared manifold list (and a return to the
    // pools, for what was made there) is taken under a lock. Compound bodies make and drop
    // hundreds of child manifolds a step as their parts come into and out of reach, each in well
    // under a microsecond: a sleeping lock made the threads queue in the kernel for them.
    btPersistentManifold* getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) override;
    void releaseManifold(btPersistentManifold* manifold) override;
    void* allocateCollisionAlgorithm(int size) override;
    void freeCollisionAlgorithm(void* ptr) override;

    // Per collision object (world index): which part of the thread range solved its island last,
    // 0 .. 65535 over the range. The narrow phase hands each thread the pairs of its own islands.
    void setObjectShareKeys(const std::vector<std::uint16_t>* keys) { m_objectShareKeys = keys; }

private:
    SpinLock m_manifoldLock;
    const std::vector<std::uint16_t>* m_objectShareKeys = nullptr;
    std::vector<std::int32_t> m_pairShares, m_shareStarts, m_pairOrder;
};
