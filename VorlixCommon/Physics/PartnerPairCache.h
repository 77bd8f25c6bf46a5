#pragma once
// The broadphase's hashed pair cache, which also keeps each proxy's partners. The library's cache
// finds a proxy's pairs by walking every pair of the world, so taking n bodies out of a world of
// n cost n squared; here it visits the proxy's own pairs only.
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class PartnerPairCache : public btHashedOverlappingPairCache {
public:
    BT_DECLARE_ALIGNED_ALLOCATOR();

    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) override;
    void* removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1, btDispatcher* dispatcher) override;
    // Both visit the proxy's pairs in pair-array order, as the library's walk does, so the array
    // is left in the same order and a step gives the same result.
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;

    // The proxies the cache pairs with this one.
    std::size_t partnerCount(const btBroadphaseProxy* proxy) const;

private:
    void link(btBroadphaseProxy* a, btBroadphaseProxy* b);
    void unlink(btBroadphaseProxy* a, btBroadphaseProxy* b);
    // The array positions of the proxy's pairs, ascending.
    void pairIndices(btBroadphaseProxy* proxy, std::vector<int>& indices);

    std::unordered_map<const btBroadphaseProxy*, std::unordered_set<btBroadphaseProxy*>> m_partners;
    std::vector<int> m_indices;
};
