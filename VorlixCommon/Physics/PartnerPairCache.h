#pragma once
// The broadphase's hashed pair cache, which also keeps each proxy's partners. The library's cache
// finds a proxy's pairs by walking every pair of the world, so taking n bodies out of a world of
// n cost n squared; here it visits the proxy's own pairs only.
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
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
    // Calls visit(pair) for every pair the proxy is in, in no particular order; visit must not
    // add or remove pairs.
    template <typename Visit>
    void forEachPairOf(btBroadphaseProxy* proxy, Visit&& visit)
    {
        const auto it = m_partners.find(proxy);
        if (it == m_partners.end()) return;
        for (const Link& link : it->second) {
            if (btBroadphasePair* pair = findPair(proxy, link.other)) visit(*pair);
        }
    }

private:
    // One partner of a proxy, the partner's own list, and where the partner's link back to the
    // proxy stands in it: a pair is unlinked by searching the shorter of the two lists, so the
    // ground's thousands of partners are never searched for one body, and the link moved into a
    // hole is repointed without looking its partner up.
    struct Link;
    using Links = std::vector<Link>;
    struct Link {
        btBroadphaseProxy* other;
        Links* otherLinks;
        std::uint32_t back;
    };

    void link(btBroadphaseProxy* a, btBroadphaseProxy* b);
    void unlink(btBroadphaseProxy* a, btBroadphaseProxy* b);
    // Takes link `index` out of a list; the last link moves into its place.
    static void removeLink(Links& links, std::uint32_t index);
    // The array positions of the proxy's pairs, ascending.
    void pairIndices(btBroadphaseProxy* proxy, std::vector<int>& indices);

    // A proxy's list stays, emptied, when it loses its partners one by one, and goes with it when
    // all its pairs go at once, as when it leaves the broadphase: a list that once held thousands
    // of partners is a block whose freeing made the heap merge every small block freed before
    // it, a stall of tens of milliseconds at the ground's last removed body.
    std::unordered_map<const btBroadphaseProxy*, Links> m_partners;
    std::vector<int> m_indices;
    // Removing a collision object cleans its pairs and then removes them: the positions found
    // for the cleaning serve the removal while no pair has come or gone in between.
    const btBroadphaseProxy* m_indicesProxy = nullptr;
};
