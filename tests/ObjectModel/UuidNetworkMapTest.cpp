/*
 * Registers uuids in numbered domains and checks the 16-bit ids that stand for them, in both
 * directions. An id is the uuid's place in its domain's registration order, so the tests depend on
 * the order of their addUuid calls. The recording console collects failed asserts, which lets a
 * test carry on after a bad lookup and compare what was reported.
 */
#include <gtest/gtest.h>

#include "NetObjTestSupport.h"
#include "VorlixCommon/Network/UuidNetworkMap.h"

using testsupport::AssertMode;
using testsupport::RecordingConsole;

namespace {
// Equal tags give equal uuids, and the fixed first byte keeps the result from being all zeros even
// for tag 0.
Uuid uuidOf(std::uint8_t tag)
{
    std::array<std::uint8_t, Uuid::kSize> bytes{};
    bytes[0] = 0x40;
    bytes[15] = tag;
    return Uuid(bytes);
}
}  // namespace

TEST(UuidNetworkMap, IdsFollowRegistrationOrderPerDomain)
{
    RecordingConsole log{AssertMode::Record};
    UuidNetworkMap map;
    EXPECT_EQ(g_vorlixUuidNetworkMap, &map);
    map.addUuid(UuidNetworkDomain_Shape, uuidOf(1));
    map.addUuid(UuidNetworkDomain_Shape, uuidOf(2));
    map.addUuid(UuidNetworkDomain_Asset, uuidOf(2));

    EXPECT_EQ(map.getUint16(UuidNetworkDomain_Shape, uuidOf(1)), 0);
    EXPECT_EQ(map.getUint16(UuidNetworkDomain_Shape, uuidOf(2)), 1);
    EXPECT_EQ(map.getUint16(UuidNetworkDomain_Asset, uuidOf(2)), 0);
    EXPECT_EQ(map.getUuid(UuidNetworkDomain_Shape, 1), uuidOf(2));
    EXPECT_EQ(map.getUuid(UuidNetworkDomain_Asset, 0), uuidOf(2));
    EXPECT_TRUE(log.asserts.empty());
}

TEST(UuidNetworkMap, DuplicateKeepsItsFirstIdWhileLaterIdsStayInStep)
{
    RecordingConsole log{AssertMode::Record};
    UuidNetworkMap map;
    map.addUuid(0, uuidOf(1));
    map.addUuid(0, uuidOf(1));
    map.addUuid(0, uuidOf(3));
    // The repeat still takes place 1, so the list holds 1, 1, 3 and the last uuid gets id 2.
    // Places 0 and 1 both lead back to the first uuid, while that uuid itself leads to 0.
    EXPECT_EQ(map.getCount(0), 3u);
    EXPECT_EQ(map.getUint16(0, uuidOf(1)), 0);
    EXPECT_EQ(map.getUuid(0, 1), uuidOf(1));
    EXPECT_EQ(map.getUint16(0, uuidOf(3)), 2);
}

TEST(UuidNetworkMap, UnknownLookupsAssertAndNeverNameARegisteredShape)
{
    RecordingConsole log{AssertMode::Record};
    UuidNetworkMap map;
    map.addUuid(0, uuidOf(1));
    map.addUuid(0, uuidOf(2));

    // An unknown uuid must not travel as id 0, which would build the first shape on the peer.
    EXPECT_EQ(map.getUint16(0, uuidOf(9)), UuidNetworkMap::kInvalidId);
    // This uuid is registered, but in domain 0; domain 1 must not find it.
    EXPECT_EQ(map.getUint16(1, uuidOf(1)), UuidNetworkMap::kInvalidId);
    // Two uuids hold ids 0 and 1, so 2 is the first id past the end.
    EXPECT_TRUE(map.getUuid(0, 2).isNil());
    EXPECT_TRUE(map.getUuid(0, UuidNetworkMap::kInvalidId).isNil());
    EXPECT_EQ(log.asserts, (std::vector<std::string>{
        "it != m_arrMapUuidToUint16[eDomain].end()", "it != m_arrMapUuidToUint16[eDomain].end()",
        "uint16 < m_arrVecUuidOrdered[eDomain].size()", "uint16 < m_arrVecUuidOrdered[eDomain].size()"}));
}

TEST(UuidNetworkMap, AFullDomainRefusesRegistrationsInsteadOfWrapping)
{
    RecordingConsole log{AssertMode::Record};
    UuidNetworkMap map;
    std::array<std::uint8_t, Uuid::kSize> bytes{};
    for (std::uint32_t i = 0; i < 0xFFFF; ++i) {
        // The counter is spread over two bytes, so 0x1234 becomes 0x12 and 0x34 and no uuid
        // repeats.
        bytes[14] = static_cast<std::uint8_t>(i >> 8);
        bytes[15] = static_cast<std::uint8_t>(i);
        map.addUuid(1, Uuid(bytes));
    }
    EXPECT_EQ(map.getUint16(1, Uuid(bytes)), 0xFFFE);
    // Byte 0 was zero in all the uuids above, so this one is new and cannot pass as a duplicate.
    bytes[0] = 1;
    map.addUuid(1, Uuid(bytes));
    EXPECT_EQ(map.getCount(1), 0xFFFFu);
    EXPECT_TRUE(log.contains("Uuid network domain 1 is full"));
    EXPECT_EQ(map.getUint16(1, Uuid(bytes)), UuidNetworkMap::kInvalidId);
    EXPECT_EQ(map.getCount(0), 0u);
}

TEST(UuidNetworkMap, SingletonIsClearedWithItsMap)
{
    {
        UuidNetworkMap map;
        EXPECT_EQ(g_vorlixUuidNetworkMap, &map);
    }
    EXPECT_EQ(g_vorlixUuidNetworkMap, nullptr);
}
