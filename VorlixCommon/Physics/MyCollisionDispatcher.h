#pragma once
// Collision dispatcher whose narrow phase runs the overlapping pairs in parallel.
#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <memory>
#include <mutex>  // std::lock_guard
#include <vector>

#include "VorlixCommon/Physics/GrowingPool.h"
#include "VorlixCommon/Physics/SpinLock.h"

class MyCollisionDispatcher : public btCollisionDispatcher {
public:
    BT_DECLARE_ALIGNED_ALLOCATOR();

    explicit MyCollisionDispatcher(btCollisionConfiguration* configuration);
    ~MyCollisionDispatcher() override;

    // A sensor volume's pairs are all it needs (the broad phase's overlaps are what a trigger
    // reports): no contacts are computed for them.
    bool needsCollision(const btCollisionObject* body0, const btCollisionObject* body1) override;

    // Near callbacks of different pairs run concurrently when the pairs are worth handing out.
    void dispatchAllCollisionPairs(btOverlappingPairCache* pairCache, const btDispatcherInfo& dispatchInfo,
                                   btDispatcher* dispatcher) override;

    // While set, a dispatch of this cache's pairs runs the listed ones only (those with an awake
    // side, which are all the near callback does anything for); the list must outlive it.
    // `manifolds` estimates the manifolds the listed pairs hold.
    void setListedPairs(const btOverlappingPairCache* cache, const std::vector<btBroadphasePair*>* pairs, int manifolds = 0)
    {
        m_listedCache = cache;
        m_listedPairs = pairs;
        m_listedManifolds = manifolds;
    }

    // Estimated time to collide this many pairs on one thread, in nanoseconds, with every listed
    // manifold or (given) this many.
    std::int64_t collisionWorkNs(int pairCount);
    std::int64_t collisionWorkNs(int pairCount, int manifoldCount);

    // The library's pools and manifold list are shared by every near callback and are not
    // thread-safe in the library build we link. Manifolds and collision algorithms are made on
    // the calling thread's heap instead. While the narrow phase runs on several threads, each
    // thread notes what it makes and drops, and the shared manifold list is brought up to date
    // once they are done; at any other time it changes under a lock. Compound bodies make and
    // drop hundreds of child manifolds a step as their parts come into and out of reach.
    btPersistentManifold* getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) override;
    void releaseManifold(btPersistentManifold* manifold) override;
    void* allocateCollisionAlgorithm(int size) override;
    void freeCollisionAlgorithm(void* ptr) override;

    // Per collision object (world index): which part of the thread range solved its island last,
    // 0 .. 65535 over the range. The narrow phase hands each thread the pairs of its own islands.
    void setObjectShareKeys(const std::vector<std::uint16_t>* keys) { m_objectShareKeys = keys; }

    // Manifolds the contact pool may hold in all while the dispatcher keeps to it: the
    // configuration's pool first, then chunks of that pool's size made as they are needed.
    // Without this the configuration's pool is all there is. Set before the world collides.
    void setContactPoolSize(std::int32_t maxCount);
    std::int32_t contactPoolSize() const;
    // Manifolds held by the chunks made past the configuration's pool (null before the first).
    const GrowingPool* grownContactPool() const { return m_grownPool.get(); }

private:
    // Lists what the threads made and drops what they dropped while colliding (on the calling
    // thread, after the parallel loop).
    void listDeferredManifolds();
    // Takes a listed manifold out of the shared list.
    void unlistManifold(btPersistentManifold* manifold);
    void destroyManifold(btPersistentManifold* manifold);
    // A manifold of the pair in the memory given (on the heap when none is), with the pair's
    // thresholds; not yet listed.
    btPersistentManifold* makeManifold(const btCollisionObject* b0, const btCollisionObject* b1, void* memory = nullptr) const;
    // Memory for a manifold from the configuration's pool or a chunk past it; null when full.
    void* poolManifoldMemory();

    // A manifold's place in the shared list while it is in none: made while the threads
    // collide, and made and dropped again before they were done.
    static constexpr int kMadeUnlisted = -1;
    static constexpr int kDroppedUnlisted = -2;
    // What one place of the narrow phase's loop made and dropped.
    struct alignas(64) PlaceManifolds {
        std::vector<btPersistentManifold*> made;
        std::vector<btPersistentManifold*> dropped;
    };
    std::vector<PlaceManifolds> m_placeManifolds;
    bool m_deferListing = false;
    // The full contact pool is told once a world.
    bool m_poolFullLogged = false;
    SpinLock m_manifoldLock;
    std::int32_t m_grownPoolSize = 0;
    std::unique_ptr<GrowingPool> m_grownPool;
    const std::vector<std::uint16_t>* m_objectShareKeys = nullptr;
    std::vector<std::int32_t> m_pairShares, m_shareStarts, m_pairOrder;
    const btOverlappingPairCache* m_listedCache = nullptr;
    const std::vector<btBroadphasePair*>* m_listedPairs = nullptr;
    int m_listedManifolds = 0;
};
