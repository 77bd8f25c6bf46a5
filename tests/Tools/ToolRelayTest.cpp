// Tool messages from joined clients through the server's dispatch: 172 changes only the sender's
// own tool, and the tool state events of 175 reach the other clients only for the sender's own
// tools, whole, and within its budget.
#include <gtest/gtest.h>

#include <map>

#include "Network/NetworkTestSupport.h"
#include "Tools/ToolTestSupport.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/Network/NetworkServer.h"
#include "VorlixCommon/Network/ProtocolMessages.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/Requests/ClientCommunication.h"

using nettest::RecordingSend;
using nettest::toHex;
using namespace tooltest;

namespace {

// These are network user ids. Tools belong to player ids, and the fixture's senders map links the
// two: 2000 is player 2 and 3000 is player 3.
constexpr std::uint64_t kHost = 1000;
constexpr std::uint64_t kAlice = 2000;
constexpr std::uint64_t kBob = 3000;

// Opens no connection: packets are handed in through handlePacket, and whatever the server sends
// ends up in the RecordingSend.
class RelayServer : public NetworkServer {
public:
    explicit RelayServer(std::shared_ptr<RecordingSend> send) { m_sendInterface = std::move(send); }
    bool start(int, const std::string&) override { return m_bStarted = true; }
    void receive() override {}
};

class ToolRelayTest : public ::testing::Test {
protected:
    // Tools, senders and the request handler are set up before the joins, which already run
    // through the server's dispatch. The recorded sends are cleared last, so tests do not see the
    // traffic of the joins.
    ToolRelayTest()
    {
        tools.parseToolDatabase(writeDatabase(folder, basicDatabase()));
        senders[kAlice] = {true, nullptr, 2};
        senders[kBob] = {true, nullptr, 3};
        tools.createPlayerTools(2);
        tools.createPlayerTools(3);
        RequestServices services;
        services.registry = &registry;
        // Called for each lookup, so it reads the map as it is then. A user who is not in it gets
        // a default RequestSender.
        services.senderOf = [this](std::uint64_t user) {
            auto it = senders.find(user);
            return it == senders.end() ? RequestSender{} : it->second;
        };
        requests = std::make_unique<ClientCommunication>(std::move(services));
        // Time stands still unless a test changes now, which makes the event budget exact.
        requests->setClock([this] { return now; });
        server.setSessionDescription(&description);
        server.setHostUserId(kHost);
        server.setRequestHandler(requests.get());
        for (std::uint64_t user : {kAlice, kBob}) join(user);
        send->sent.clear();
    }

    void feed(std::uint64_t user, const BitStream& packet)
    {
        server.handlePacket(user, packet.getData(), std::uint32_t(packet.getNumberOfBytesUsed()));
    }
    // Takes a user through the three join messages in their order: request, checksums, character.
    void join(std::uint64_t user)
    {
        BitStream request;
        request.write(std::uint8_t(ID_C_JOIN_REQUEST));
        feed(user, request);
        BitStream sums;
        sums.write(std::uint8_t(ID_C_CHECKSUMS));
        writeChecksums(sums, {});
        feed(user, sums);
        BitStream character;
        character.write(std::uint8_t(ID_C_CHARACTER_DATA));
        writeCharacterData(character, {"Player", "{}"});
        feed(user, character);
    }
    std::uint32_t paintId(std::int32_t player) const
    {
        return std::uint32_t(tools.findPlayerTool(uuidFromString(kPaintUuid), player)->getId());
    }
    // 175 with one receiver-type-0 record per event; cutBits shortens every record's payload.
    static BitStream broadcast(const std::vector<ToolStateEvent>& events, std::size_t cutBits = 0)
    {
        BitStream packet;
        packet.write(std::uint8_t(ID_C_BROADCAST_FROM_CLIENT));
        for (const ToolStateEvent& event : events) {
            BitStream payload;
            event.writePayload(payload);
            packet.write(std::uint8_t(MessageManager::Receiver_ToolManager));
            // Count and bits shrink together, so a cut record still ends where its header says.
            // The event inside is broken, but the records behind it stay readable.
            packet.write(std::uint32_t(payload.getNumberOfBitsUsed() - cutBits));
            packet.writeRawBits(payload.getData(), payload.getNumberOfBitsUsed() - cutBits);
        }
        return packet;
    }
    // The tool events in the 174s Bob received.
    std::vector<ToolStateEvent> relayedToBob() const
    {
        std::vector<ToolStateEvent> events;
        for (const auto& sent : send->sent) {
            if (sent.user != kBob || sent.id() != ID_C_BROADCAST) continue;
            // Skips the message id byte.
            BitStream in(sent.data.data() + 1, sent.data.size() - 1);
            std::uint8_t type = 0;
            std::uint32_t bits = 0;
            while (in.read(type) && in.read(bits)) {
                BitStream payload;
                // Copies exactly the record's bits out, so an event that fails to parse cannot
                // shift the start of the next record.
                payload.writeFrom(in, bits);
                ToolStateEvent event;
                if (type == 0 && event.readPayload(payload)) events.push_back(event);
            }
        }
        return events;
    }

    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    testsupport::TempFolder folder;
    UniqueIdProvider ids;
    NetObjManager replication;
    GOMBase registry;
    TestToolManager tools;
    std::map<std::uint64_t, RequestSender> senders;
    double now = 100.0;
    std::unique_ptr<ClientCommunication> requests;
    SessionDescription description;
    std::shared_ptr<RecordingSend> send = std::make_shared<RecordingSend>();
    // Declared last because it needs send already built, and so that it is destroyed before the
    // description and the request handler it was given.
    RelayServer server{send};
};

}  // namespace

// Records are judged one by one: in the mixed packet Bob's unequip is dropped, while Alice's own
// close still gets through.
TEST_F(ToolRelayTest, OnlyTheSendersOwnWholeEventsReachTheOthers)
{
    const std::uint32_t alices = paintId(2), bobs = paintId(3);
    struct Case {
        const char* name;
        BitStream packet;
        std::vector<std::string> relayed;
    };
    const std::vector<Case> cases = {
        {"own tool", broadcast({ToolStateEvent(alices, "use")}), {"Tool: " + std::to_string(alices) + " state=use"}},
        {"another player's tool", broadcast({ToolStateEvent(bobs, "equip")}), {}},
        {"an unknown tool", broadcast({ToolStateEvent(77777, "equip")}), {}},
        {"cut short", broadcast({ToolStateEvent(alices, "use")}, 8), {}},
        {"own and foreign in one packet",
         broadcast({ToolStateEvent(bobs, "unequip"), ToolStateEvent(alices, "close")}),
         {"Tool: " + std::to_string(alices) + " state=close"}},
    };
    for (const Case& c : cases) {
        send->sent.clear();
        console.clear();
        feed(kAlice, c.packet);
        std::vector<std::string> relayed;
        for (const ToolStateEvent& event : relayedToBob()) relayed.push_back(event.toString());
        EXPECT_EQ(relayed, c.relayed) << c.name;
        if (c.relayed.empty()) EXPECT_TRUE(console.contains("Tool state event from user 2000 dropped")) << c.name;
    }
    // A client's own 174 goes nowhere.
    send->sent.clear();
    BitStream forged = broadcast({ToolStateEvent(alices, "use")});
    // Turns a good 175 into a 174, the message only the server sends, so the first byte alone is
    // to blame if it is refused.
    forged.getData()[0] = ID_C_BROADCAST;
    feed(kAlice, forged);
    EXPECT_TRUE(send->sent.empty());
}

TEST_F(ToolRelayTest, AClientsEventsAreBudgeted)
{
    const std::uint32_t alices = paintId(2);
    // 60 events are more than one burst allows. The clock does not move while they are handled, so
    // exactly the burst gets through and the budget is used up.
    const std::vector<ToolStateEvent> burst(60, ToolStateEvent(alices, "use"));
    feed(kAlice, broadcast(burst));
    EXPECT_EQ(relayedToBob().size(), std::size_t(ClientCommunication::kToolEventBurst));
    EXPECT_TRUE(console.contains("too many events"));
    // The budget refills with time.
    send->sent.clear();
    // One second adds exactly the rate per second to the empty budget, and the same burst is cut
    // off there.
    now += 1.0;
    feed(kAlice, broadcast(burst));
    EXPECT_EQ(relayedToBob().size(), std::size_t(ClientCommunication::kToolEventsPerSecond));
}

TEST_F(ToolRelayTest, ToolValuesChangeOnlyTheSendersOwnTool)
{
    const auto message = [](std::uint32_t toolId, const std::vector<std::uint8_t>& values) {
        BitStream packet;
        packet.write(std::uint8_t(ID_C_TOOL_STATE));
        packet.write(toolId);
        for (std::uint8_t byte : values) packet.write(byte);
        return packet;
    };
    const auto alices = tools.findPlayerTool(uuidFromString(kPaintUuid), 2);
    const auto bobs = tools.findPlayerTool(uuidFromString(kPaintUuid), 3);
    // Four messages that must change nothing: one for Bob's tool, one with two of four colour
    // bytes, one without a tool id, and one from a user who never joined. The colours are checked
    // once after all of them.
    feed(kAlice, message(std::uint32_t(bobs->getId()), {0xff, 0, 0, 0xff}));
    feed(kAlice, message(std::uint32_t(alices->getId()), {0xff, 0}));
    BitStream idOnly;
    idOnly.write(std::uint8_t(ID_C_TOOL_STATE));
    feed(kAlice, idOnly);
    feed(0xDEAD, message(std::uint32_t(bobs->getId()), {1, 2, 3, 4}));  // never joined
    EXPECT_EQ(paintOf(bobs)->getColor(), PaintToolNetworkData::kInitialColor);
    EXPECT_EQ(paintOf(alices)->getColor(), PaintToolNetworkData::kInitialColor);
    EXPECT_TRUE(console.contains("belongs to player 3"));
    EXPECT_TRUE(console.contains("malformed values"));

    // The same route with a whole value for her own tool works, so the refusals above are not just
    // a dead path. The bytes are read highest first, giving 0x12345678.
    feed(kAlice, message(std::uint32_t(alices->getId()), {0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(paintOf(alices)->getColor(), 0x12345678u);
}
