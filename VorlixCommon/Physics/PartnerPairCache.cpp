#include "VorlixCommon/Physics/PartnerPairCache.h"

#include <algorithm>
#include <set>

btBroadphasePair* PartnerPairCache::addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1)
{
    const int before = getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(proxy0, proxy1);
    if (getNumOverlappingPairs() != before) link(proxy0, proxy1);
    return pair;
}

void* PartnerPairCache::removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1, btDispatcher* dispatcher)
{
    const int before = getNumOverlappingPairs();
    void* info = btHashedOverlappingPairCache::removeOverlappingPair(proxy0, proxy1, dispatcher);
    if (getNumOverlappingPairs() != before) unlink(proxy0, proxy1);
    return info;
}

void PartnerPairCache::pairIndices(btBroadphaseProxy* proxy, std::vector<int>& indices)
{
    indices.clear();
    auto it = m_partners.find(proxy);
    if (it == m_partners.end()) return;
    const btBroadphasePair* first = getOverlappingPairArrayPtr();
    for (btBroadphaseProxy* partner : it->second) {
        if (const btBroadphasePair* pair = findPair(proxy, partner)) indices.push_back(static_cast<int>(pair - first));
    }
    std::sort(indices.begin(), indices.end());
}

void PartnerPairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher)
{
    pairIndices(proxy, m_indices);
    // The library walks the array from the front and removes each pair it meets; a removal moves
    // the last pair into the hole, where the walk looks again. Taking the lowest position left,
    // and counting the moved pair at its new position when it is one of ours, removes them in the
    // same order.
    std::set<int> left(m_indices.begin(), m_indices.end());
    while (!left.empty()) {
        const int index = *left.begin();
        left.erase(left.begin());
        const int last = getNumOverlappingPairs() - 1;
        btBroadphasePair& pair = getOverlappingPairArray()[index];
        btBroadphaseProxy* proxy0 = pair.m_pProxy0;
        btBroadphaseProxy* proxy1 = pair.m_pProxy1;
        removeOverlappingPair(proxy0, proxy1, dispatcher);
        if (last != index && left.erase(last) > 0) left.insert(index);
    }
}

void PartnerPairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher)
{
    pairIndices(proxy, m_indices);
    for (int index : m_indices) cleanOverlappingPair(getOverlappingPairArray()[index], dispatcher);
}

std::size_t PartnerPairCache::partnerCount(const btBroadphaseProxy* proxy) const
{
    auto it = m_partners.find(proxy);
    return it == m_partners.end() ? 0 : it->second.size();
}

void PartnerPairCache::link(btBroadphaseProxy* a, btBroadphaseProxy* b)
{
    m_partners[a].insert(b);
    m_partners[b].insert(a);
}

void PartnerPairCache::unlink(btBroadphaseProxy* a, btBroadphaseProxy* b)
{
    for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
        auto it = m_partners.find(from);
        if (it == m_partners.end()) continue;
        it->second.erase(to);
        if (it->second.empty()) m_partners.erase(it);
    }
}
