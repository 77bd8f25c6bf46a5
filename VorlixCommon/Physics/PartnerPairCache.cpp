#include "VorlixCommon/Physics/PartnerPairCache.h"

#include <algorithm>

btBroadphasePair* PartnerPairCache::addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1)
{
    // Two sensor volumes report nothing to each other (a trigger finds bodies and characters):
    // a pair of them would only cost memory and the dispatcher's time, for every two triggers
    // whose boxes overlap, however many one script piles up in one place.
    if (proxy0->m_collisionFilterGroup == btBroadphaseProxy::SensorTrigger &&
        proxy1->m_collisionFilterGroup == btBroadphaseProxy::SensorTrigger)
        return nullptr;
    const int before = getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(proxy0, proxy1);
    if (getNumOverlappingPairs() != before) {
        m_indicesProxy = nullptr;
        link(proxy0, proxy1);
    }
    return pair;
}

void* PartnerPairCache::removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1, btDispatcher* dispatcher)
{
    const int before = getNumOverlappingPairs();
    void* info = btHashedOverlappingPairCache::removeOverlappingPair(proxy0, proxy1, dispatcher);
    if (getNumOverlappingPairs() != before) {
        m_indicesProxy = nullptr;
        unlink(proxy0, proxy1);
    }
    return info;
}

void PartnerPairCache::pairIndices(btBroadphaseProxy* proxy, std::vector<int>& indices)
{
    auto it = m_partners.find(proxy);
    const std::size_t count = it == m_partners.end() ? 0 : it->second.size();
    if (m_indicesProxy == proxy && indices.size() == count) {
        // Positions that each still hold one of the proxy's pairs, as many as it has, are all of
        // them; whatever moved the array in between is caught here.
        const btBroadphasePair* pairs = getOverlappingPairArrayPtr();
        const int size = getNumOverlappingPairs();
        const bool current = std::all_of(indices.begin(), indices.end(), [&](int index) {
            return index < size && (pairs[index].m_pProxy0 == proxy || pairs[index].m_pProxy1 == proxy);
        });
        if (current) return;
    }
    m_indicesProxy = proxy;
    indices.clear();
    if (count == 0) return;
    const btBroadphasePair* first = getOverlappingPairArrayPtr();
    for (const Link& link : it->second) {
        if (const btBroadphasePair* pair = findPair(proxy, link.other)) indices.push_back(static_cast<int>(pair - first));
    }
    std::sort(indices.begin(), indices.end());
}

void PartnerPairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher)
{
    pairIndices(proxy, m_indices);
    m_indicesProxy = nullptr;
    // The library walks the array from the front and removes each pair it meets; a removal moves
    // the last pair into the hole, where the walk looks again. Taking the lowest position left,
    // and counting the moved pair at its new position when it is one of ours, removes them in the
    // same order. The positions are sorted: the lowest left is at next, and the array's last
    // position, when it is one of ours, is the highest left, at the end.
    std::size_t next = 0, end = m_indices.size();
    while (next < end) {
        const int index = m_indices[next];
        const int last = getNumOverlappingPairs() - 1;
        btBroadphasePair& pair = getOverlappingPairArray()[index];
        btBroadphaseProxy* proxy0 = pair.m_pProxy0;
        btBroadphaseProxy* proxy1 = pair.m_pProxy1;
        removeOverlappingPair(proxy0, proxy1, dispatcher);
        if (last != index && m_indices[end - 1] == last)
            --end;  // that pair now lies at index, which is looked at again
        else
            ++next;
    }
    // Its list is empty now; one that is not still has partners pointing at it.
    auto it = m_partners.find(proxy);
    if (it != m_partners.end() && it->second.empty()) m_partners.erase(it);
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
    // Elements of the map stay where they are as it grows, so a list's address holds while the
    // proxy has one.
    Links& fromA = m_partners[a];
    Links& fromB = m_partners[b];
    fromA.push_back({b, &fromB, std::uint32_t(fromB.size())});
    fromB.push_back({a, &fromA, std::uint32_t(fromA.size() - 1)});
}

void PartnerPairCache::removeLink(Links& links, std::uint32_t index)
{
    const std::uint32_t last = std::uint32_t(links.size() - 1);
    if (index != last) {
        links[index] = links[last];
        const Link& moved = links[index];
        (*moved.otherLinks)[moved.back].back = index;
    }
    links.pop_back();
}

void PartnerPairCache::unlink(btBroadphaseProxy* a, btBroadphaseProxy* b)
{
    auto itA = m_partners.find(a);
    auto itB = m_partners.find(b);
    if (itA == m_partners.end() || itB == m_partners.end()) return;
    Links& fromA = itA->second;
    Links& fromB = itB->second;
    std::uint32_t atA = 0, atB = 0;
    if (fromA.size() <= fromB.size()) {
        auto link = std::find_if(fromA.begin(), fromA.end(), [b](const Link& l) { return l.other == b; });
        if (link == fromA.end()) return;
        atA = std::uint32_t(link - fromA.begin());
        atB = link->back;
    } else {
        auto link = std::find_if(fromB.begin(), fromB.end(), [a](const Link& l) { return l.other == a; });
        if (link == fromB.end()) return;
        atB = std::uint32_t(link - fromB.begin());
        atA = link->back;
    }
    // Neither list holds a second link between the two, so moving a link in one never moves
    // the other's.
    removeLink(fromA, atA);
    removeLink(fromB, atB);
}
