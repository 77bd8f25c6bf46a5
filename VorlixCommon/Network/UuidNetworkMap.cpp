#include "VorlixCommon/Network/UuidNetworkMap.h"

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"

UuidNetworkMap* g_vorlixUuidNetworkMap = nullptr;

UuidNetworkMap::UuidNetworkMap()
{
    VORLIX_ASSERT(g_vorlixUuidNetworkMap == nullptr);
    g_vorlixUuidNetworkMap = this;
}

UuidNetworkMap::~UuidNetworkMap()
{
    if (g_vorlixUuidNetworkMap == this) g_vorlixUuidNetworkMap = nullptr;
}

void UuidNetworkMap::addUuid(std::uint32_t eDomain, const Uuid& uuid)
{
    VORLIX_ASSERT(eDomain < UuidNetworkDomain_Count);
    if (eDomain >= UuidNetworkDomain_Count) return;
    auto& ordered = m_arrVecUuidOrdered[eDomain];
    // Ids wrapped at 65536 would name two uuids at once, and the last one is reserved as invalid:
    // a domain stops taking registrations when it is full.
    if (ordered.size() >= kInvalidId) {
        LOG_ERROR_CH(LogFlag::Network, "Uuid network domain ", eDomain, " is full, ", uuid, " gets no network id");
        return;
    }
    const auto id = static_cast<std::uint16_t>(ordered.size());
    ordered.push_back(uuid);
    m_arrMapUuidToUint16[eDomain].emplace(uuid, id);
}

std::uint16_t UuidNetworkMap::getUint16(std::uint32_t eDomain, const Uuid& uuid) const
{
    VORLIX_ASSERT(eDomain < UuidNetworkDomain_Count);
    if (eDomain >= UuidNetworkDomain_Count) return kInvalidId;
    auto it = m_arrMapUuidToUint16[eDomain].find(uuid);
    VORLIX_ASSERT(it != m_arrMapUuidToUint16[eDomain].end());
    if (it == m_arrMapUuidToUint16[eDomain].end()) return kInvalidId;
    return it->second;
}

bool UuidNetworkMap::contains(std::uint32_t eDomain, const Uuid& uuid) const
{
    return eDomain < UuidNetworkDomain_Count && m_arrMapUuidToUint16[eDomain].count(uuid) != 0;
}

Uuid UuidNetworkMap::getUuid(std::uint32_t eDomain, std::uint16_t uint16) const
{
    VORLIX_ASSERT(eDomain < UuidNetworkDomain_Count);
    if (eDomain >= UuidNetworkDomain_Count) return Uuid();
    // The id comes off the wire (an effect's renderable, say): a peer can name one that is not there.
    VORLIX_ASSERT_REMOTE(uint16 < m_arrVecUuidOrdered[eDomain].size());
    if (uint16 >= m_arrVecUuidOrdered[eDomain].size()) return Uuid();
    return m_arrVecUuidOrdered[eDomain][uint16];
}

std::size_t UuidNetworkMap::getCount(std::uint32_t eDomain) const
{
    return eDomain < UuidNetworkDomain_Count ? m_arrVecUuidOrdered[eDomain].size() : 0;
}
