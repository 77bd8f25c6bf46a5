// Players: their two record forms byte for byte, and a player created on the host reaching a
// client through the generic data (message 145) and the client's player manager.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ObjectModel/NetObjTestSupport.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/Network/NetworkSendInterface.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "game/Network/SessionInfo.h"
#include "game/Session/Managers/PlayerManager.h"
#include "game/Session/GenericDataStore.h"

namespace {

using testsupport::AssertMode;
using testsupport::RecordingConsole;
using testsupport::ServerScope;

// Copies the used bytes, so the result does not depend on the stream's lifetime.
std::vector<std::uint8_t> bytesOf(const BitStream& stream)
{
    return {stream.getData(), stream.getData() + stream.getNumberOfBytesUsed()};
}

// The player id 3 is in neither record, so a reader has to be constructed with it. The user id has
// a different value in each byte, which makes a wrong byte order visible, and world 2 differs from
// the 0 a new player has.
PlayerBase samplePlayer()
{
    PlayerBase player(3, 0x0102030405060708ull);
    player.setName("Ann");
    player.setContainers(0, 12, -1);
    player.setPlace(2, {1.0f, 0.0f, 0.0f}, {}, 0.0f, 0.0f);
    return player;
}

TEST(PlayerRecords, TheNetworkRecordCarriesCharacterUserContainersAndName)
{
    BitStream stream;
    samplePlayer().write(stream, false);
    // Numbers go out high byte first: -1 for no character, the user id, the containers 0, 12 and
    // -1, then the name's length and its letters. That is 4 + 8 + 12 + 1 + 3 = 28 bytes.
    EXPECT_EQ(bytesOf(stream), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0,
                                                          12, 0xFF, 0xFF, 0xFF, 0xFF, 3, 'A', 'n', 'n'}));
}

TEST(PlayerRecords, TheSaveRecordCarriesThePlaceAndNoName)
{
    BitStream stream;
    samplePlayer().write(stream, true);
    const std::vector<std::uint8_t> bytes = bytesOf(stream);
    // In order: character id, world, position, velocity, yaw, pitch, user id and three container
    // ids, 58 bytes in all. The offsets below follow from this sum; the user id, for example,
    // starts at 4 + 2 + 12 + 12 + 4 + 4 = 38.
    ASSERT_EQ(bytes.size(), 4u + 2 + 12 + 12 + 4 + 4 + 8 + 12);
    // World 2, then the position as one reversed 12-byte value: z, y, then x = 1.0f (3F800000).
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 4, bytes.begin() + 6), (std::vector<std::uint8_t>{0, 2}));
    // The position starts at byte 6, and x comes last in it, after the 8 bytes of z and y, so at
    // 14.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 14, bytes.begin() + 18),
              (std::vector<std::uint8_t>{0x3F, 0x80, 0x00, 0x00}));
    // The view pitch 0 and then the user id follow the velocity and yaw.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 38, bytes.begin() + 46), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(PlayerRecords, BothFormsReadBackAndAShortRecordFails)
{
    for (bool save : {false, true}) {
        BitStream stream;
        samplePlayer().write(stream, save);
        // The reader starts with user 0, so the id checked below can only have come from the
        // record.
        PlayerBase read(3, 0);
        ASSERT_TRUE(read.read(stream, save));
        EXPECT_EQ(read.getUserId(), 0x0102030405060708ull);
        EXPECT_EQ(read.getHotbarContainerId(), 12);
        // A field that the form lacks keeps the value of a new player: the name after reading a
        // save record, the world after reading a network record.
        EXPECT_EQ(read.getName(), save ? "RENDIK" : "Ann");
        EXPECT_EQ(read.getWorldId(), save ? 2 : 0);

        // One missing byte hits the last field of either form: the final letter of the name in the
        // network record, the last container id in the save record.
        BitStream cut(stream.getData(), stream.getNumberOfBytesUsed() - 1);
        PlayerBase shortRead(3, 0);
        EXPECT_FALSE(shortRead.read(cut, save));
    }
}

TEST(PlayerRecords, ANameLongerThanTheLengthByteIsCutAtACharacterBoundary)
{
    PlayerBase player(1, 1);
    // The two bytes of the accented letter sit at offsets 254 and 255. A plain cut at 255 bytes
    // would keep the first without the second, so the cut moves back to 254.
    player.setName(std::string(254, 'a') + "\xC3\xA9" + "zz");
    EXPECT_EQ(player.getName(), std::string(254, 'a'));
    // With single-byte letters every offset is a boundary, so the full 255 bytes are kept.
    player.setName(std::string(300, 'b'));
    EXPECT_EQ(player.getName().size(), 255u);
}

// Stands in for the network on the server side: it accepts every packet and keeps a copy, which
// the test later feeds to a client by hand.
class RecordingSend : public NetworkSendInterface {
public:
    struct Packet {
        std::uint64_t userId;
        std::vector<std::uint8_t> bytes;
        std::uint8_t channel;
    };
    bool send(const std::uint64_t* userId, const void* data, std::uint32_t count, std::uint8_t channel) override
    {
        // The bytes are copied because the caller's buffer need not outlive the call.
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        packets.push_back({*userId, {bytes, bytes + count}, channel});
        return true;
    }
    // The extra flag is dropped, so packets sent through either overload end up in the same list.
    bool send(const std::uint64_t* userId, const void* data, std::uint32_t count, std::uint8_t channel, bool) override
    {
        return send(userId, data, count, channel);
    }
    std::vector<Packet> packets;
};

TEST(PlayersOverGenericData, AJoinedUsersPlayerReachesTheClientOnceAndLeavesWithTheUser)
{
    RecordingConsole log(AssertMode::Record);
    RecordingSend send;
    constexpr std::uint64_t kUser = 77;
    {
        // The server role lasts until the end of this block. After it the same process acts as the
        // client, with a store and manager of its own.
        ServerScope server;
        UniqueIdProvider ids;
        GenericDataStore data;
        PlayerManager players;
        data.addClient(kUser);
        players.addPlayer(kUser);
        // The name is set before the first send, so the player and its name reach the client in a
        // single packet.
        players.setPlayerName(kUser, "Bo");
        data.sendToClients(send);
        // Nothing new: nothing sent.
        data.sendToClients(send);
        ASSERT_EQ(send.packets.size(), 1u) << log.dump();
        EXPECT_EQ(send.packets[0].userId, kUser);
        EXPECT_EQ(send.packets[0].channel, GameServer2ClientJoinCh);
        EXPECT_EQ(send.packets[0].bytes[0], ID_C_GENERIC_DATA_TO_CLIENT);
        ASSERT_EQ(players.getAllPlayers().size(), 1u);

        players.onPlayerLeft(kUser);
        EXPECT_TRUE(players.getAllPlayers().empty());
        // The leaving user is still a client of the store, so the removal goes out to it as the
        // second packet.
        data.sendToClients(send);
        ASSERT_EQ(send.packets.size(), 2u);
    }

    GenericDataStore data;
    PlayerManager players;
    // The first byte is the message id, checked above; receiveFromServer takes only what follows
    // it.
    BitStream joined(send.packets[0].bytes.data() + 1, send.packets[0].bytes.size() - 1);
    data.receiveFromServer(joined);
    EXPECT_FALSE(players.hasPlayer(kUser));
    // Receiving only puts the record into the store. The manager picks it up in its game tick, so
    // the user is unknown before this call and known after it.
    players.onGameTick(1);
    ASSERT_TRUE(players.hasPlayer(kUser)) << log.dump();
    EXPECT_EQ(players.getPlayerByUserId(kUser)->getName(), "Bo");
    EXPECT_EQ(players.getPlayerByUserId(kUser)->getInventoryContainerId(), 0);
    EXPECT_TRUE(log.contains("Loaded player 1 (for user 77)")) << log.dump();

    // The removal takes the record out of the client's data; the player stays known.
    BitStream left(send.packets[1].bytes.data() + 1, send.packets[1].bytes.size() - 1);
    data.receiveFromServer(left);
    EXPECT_FALSE(data.hasData({1, 0xffff, GenericDataChannel::PlayerNetwork}));
    // The list is already empty here, without another game tick after the removal was received.
    EXPECT_TRUE(players.getAllPlayers().empty());
    EXPECT_TRUE(log.asserts.empty()) << log.dump();
}

TEST(PlayersOverGenericData, ABrokenMessageIsReportedAndKeepsWhatCameBefore)
{
    RecordingConsole log(AssertMode::Record);
    GenericDataStore data;
    // One entry written by hand: the three parts of its key, the 13 that setData takes beside a
    // key, the length and the data. The length promises 1000 bytes and one follows, so the entry
    // must be refused, logged once and not left for popReceivedData.
    BitStream message;
    message.write(std::uint32_t(4));
    message.write(std::uint16_t(0xffff));
    message.write(std::uint8_t(5));
    message.write(std::uint8_t(13));
    message.write(std::uint32_t(1000));  // more bytes than follow
    message.write(std::uint8_t(1));
    data.receiveFromServer(message);
    EXPECT_EQ(log.errorCount(), 1);
    DataKey key;
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(data.popReceivedData(5, 0xffff, key, bytes), GenericDataManager::Result::NotFound);
}

TEST(PlayersOverGenericData, AClientCannotStoreData)
{
    RecordingConsole log(AssertMode::Record);
    GenericDataStore data;
    const std::uint8_t byte = 1;
    // No ServerScope is open here, so the store acts as a client's and refuses the write, both in
    // the result and with one logged error.
    EXPECT_EQ(data.setData({1, 0xffff, 5}, 13, &byte, 1), GenericDataManager::Result::Failed);
    EXPECT_EQ(log.errorCount(), 1);
}

TEST(SessionInfo, ContentAndDataKeysTravelBetweenGameInfoAndTheDescription)
{
    GameInfo info;
    info.m_iSaveVersion = 22;
    info.m_eGameMode = EGameMode::Creative;
    info.m_iSeed = -5;
    info.m_bDevMode = true;
    std::array<std::uint8_t, Uuid::kSize> raw{};
    raw[3] = 9;
    // The second entry is all defaults, to show that an empty entry is carried along and not
    // dropped.
    info.m_vecContent = {{1234567890123ull, Uuid(raw)}, {0, Uuid()}};
    info.m_initializationScriptDataKeys = {packDataKey({7, 0xffff, 41})};
    // The second key has its first and last parts at their largest values, so a part spilling into
    // its neighbour when packed would show.
    info.m_initializationGenericDataKeys = {packDataKey({1, 3, 1}), packDataKey({0xFFFFFFFF, 0, 255})};

    SessionDescription description;
    // The values go from the game info to a description, through the bit stream into a second
    // description and back to a game info. A field left out at any step fails a comparison below.
    describeSession(info, description);
    BitStream wire;
    description.serialize(wire);
    SessionDescription received;
    ASSERT_TRUE(received.deserialize(wire));
    const GameInfo back = gameInfoOf(received);
    EXPECT_EQ(back.m_iSaveVersion, 22);
    EXPECT_EQ(back.m_eGameMode, EGameMode::Creative);
    EXPECT_EQ(back.m_iSeed, -5);
    EXPECT_TRUE(back.m_bDevMode);
    EXPECT_EQ(back.m_vecContent, info.m_vecContent);
    EXPECT_EQ(back.m_initializationScriptDataKeys, info.m_initializationScriptDataKeys);
    EXPECT_EQ(back.m_initializationGenericDataKeys, info.m_initializationGenericDataKeys);
    // Equal packed keys only show that the numbers travelled intact; unpacking one shows that
    // packing itself loses nothing.
    EXPECT_EQ(unpackDataKey(info.m_initializationGenericDataKeys[1]), (DataKey{0xFFFFFFFF, 0, 255}));
}

}  // namespace
