#pragma once
// Compact 16-bit network ids for uuids. Every participant registers the same databases in the
// same order (the data checksums guard this), so an id means the same uuid on every machine and
// only the id travels.
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "VorlixCommon/Framework/Uuid.h"

// Domain 0: shapes (blocks and parts), registered by the shape database. Domain 1: terrain asset
// definitions. Domains 2 and 3 are unused.
enum EUuidNetworkDomain : std::uint32_t {
    UuidNetworkDomain_Shape = 0,
    UuidNetworkDomain_Asset = 1,
    UuidNetworkDomain_Count = 4,
};

class UuidNetworkMap {
public:
    // Never handed out for a registered uuid. getUint16 answers it for a uuid that is not in the
    // domain, so that a reader rejects the record instead of taking it for the first shape.
    static constexpr std::uint16_t kInvalidId = 0xFFFF;

    UuidNetworkMap();
    ~UuidNetworkMap();
    UuidNetworkMap(const UuidNetworkMap&) = delete;
    UuidNetworkMap& operator=(const UuidNetworkMap&) = delete;

    // The new id is the domain's registration count. A uuid registered twice keeps its first id
    // while the ordered list still grows, so later ids stay in step with every other participant.
    void addUuid(std::uint32_t eDomain, const Uuid& uuid);
    std::uint16_t getUint16(std::uint32_t eDomain, const Uuid& uuid) const;
    // Whether the uuid has an id in the domain; unlike getUint16, asking is no fault.
    bool contains(std::uint32_t eDomain, const Uuid& uuid) const;
    // The nil uuid for an id that was never handed out.
    Uuid getUuid(std::uint32_t eDomain, std::uint16_t uint16) const;
    // Number of registrations of the domain (ids 0 .. count - 1 are valid).
    std::size_t getCount(std::uint32_t eDomain) const;

private:
    std::array<std::vector<Uuid>, UuidNetworkDomain_Count> m_arrVecUuidOrdered;
    std::array<std::unordered_map<Uuid, std::uint16_t>, UuidNetworkDomain_Count> m_arrMapUuidToUint16;
};

extern UuidNetworkMap* g_vorlixUuidNetworkMap;
