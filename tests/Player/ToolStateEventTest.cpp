// A tool state event a behaviour sends: its own peer hears it in the next frame's delivery, once,
// and the server passes it on as 174 to the other clients, whose tool manager hands it to the
// tool's behaviour there.
#include <algorithm>
#include <gtest/gtest.h>

#include <map>

#include "Network/NetworkTestSupport.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/Network/NetworkServer.h"
#include "VorlixCommon/Network/ProtocolMessages.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/Requests/ClientCommunication.h"
#include "VorlixCommon/Tools/Tool.h"
#include "VorlixCommon/Tools/ToolStateEvent.h"
#include "game/Session/Managers/ToolManager.h"
#include "game/Tools/ClientToolBase.h"
#include "support/TestSupport.h"

namespace {

constexpr std::uint64_t kServer = 1;
constexpr std::uint64_t kAlice = 2000;
constexpr std::uint64_t kBob = 3000;

class EventServer : public NetworkServer {
public:
    explicit EventServer(std::shared_ptr<nettest::RecordingSend> send) { m_sendInterface = std::move(send); }
    bool start(int, const std::string&) override { return m_bStarted = true; }
    void receive() override {}
};

class HearingTool : public ClientToolBase {
public:
    bool onToolStateEvent(const ToolStateEvent& event) override
    {
        heard.push_back(event.state);
        return ClientToolBase::onToolStateEvent(event);
    }
    std::vector<std::string> heard;
};

void feedPacket(NetworkServer& server, std::uint64_t user, const BitStream& packet)
{
    server.handlePacket(user, packet.getData(), std::uint32_t(packet.getNumberOfBytesUsed()));
}

}  // namespace

TEST(ToolStateEvents, TheSenderHearsItsEventNextFrameAndTheOthersThrough174)
{
    testsupport::RecordingConsole console{testsupport::AssertMode::Record};
    DirectoryManager directories;
    directories.addPathVariable("$GAME_DATA", VORLIX_DATA_DIR "/Data");
    UniqueIdProvider ids;
    NetObjManager replication;
    GOMBase registry;
    MessageManager messages;
    messages.setServerId(kServer);
    ToolManager tools;
    tools.loadToolDatabase();
    tools.createPlayerTools(2);
    tools.createPlayerTools(3);
    const std::shared_ptr<Tool> tool = tools.getPlayerTools(2).front();
    auto behaviour = std::make_shared<HearingTool>();
    behaviour->initialize(tool);
    tool->setImplementation(behaviour);

    // Frame 1: the behaviour sends; the frame's send step takes the record to the server.
    behaviour->sendToolState("use");
    messages.deliverLocal();
    EXPECT_TRUE(behaviour->heard.empty());
    nettest::RecordingSend toServer;
    messages.sendBroadcasts(toServer);
    ASSERT_EQ(toServer.sent.size(), 1u);
    EXPECT_EQ(toServer.sent[0].id(), ID_C_BROADCAST_FROM_CLIENT);
    EXPECT_TRUE(behaviour->heard.empty());
    // Frame 2: the local delivery, once.
    messages.deliverLocal();
    messages.deliverLocal();
    EXPECT_EQ(behaviour->heard, std::vector<std::string>{"use"});

    // The server passes it on to Bob, not back to Alice.
    std::map<std::uint64_t, RequestSender> senders{{kAlice, {true, nullptr, 2}}, {kBob, {true, nullptr, 3}}};
    RequestServices services;
    services.registry = &registry;
    services.senderOf = [&](std::uint64_t user) {
        auto it = senders.find(user);
        return it == senders.end() ? RequestSender{} : it->second;
    };
    ClientCommunication requests(std::move(services));
    auto send = std::make_shared<nettest::RecordingSend>();
    EventServer server(send);
    SessionDescription description;
    server.setSessionDescription(&description);
    server.setRequestHandler(&requests);
    for (std::uint64_t user : {kAlice, kBob}) {
        BitStream join;
        join.write(std::uint8_t(ID_C_JOIN_REQUEST));
        feedPacket(server, user, join);
        BitStream sums;
        sums.write(std::uint8_t(ID_C_CHECKSUMS));
        writeChecksums(sums, {});
        feedPacket(server, user, sums);
        BitStream character;
        character.write(std::uint8_t(ID_C_CHARACTER_DATA));
        writeCharacterData(character, {"Player", "{}"});
        feedPacket(server, user, character);
    }
    send->sent.clear();
    const auto& packet = toServer.sent[0].data;
    server.handlePacket(kAlice, packet.data(), std::uint32_t(packet.size()));
    std::vector<nettest::SentPacket> relayed;
    for (const auto& sent : send->sent) {
        EXPECT_NE(sent.user, kAlice);
        if (sent.user == kBob && sent.id() == ID_C_BROADCAST) relayed.push_back(sent);
    }
    ASSERT_EQ(relayed.size(), 1u);

    // Bob's side: the 174's records reach the tool manager, which hands the event to the tool.
    behaviour->heard.clear();
    BitStream records(relayed[0].data.data() + 1, relayed[0].data.size() - 1);
    messages.dispatch(records);
    EXPECT_EQ(behaviour->heard, std::vector<std::string>{"use"});
    // Each event the tool manager takes is logged as a plain line of the default channel.
    const std::string line = "Tool: " + std::to_string(tool->getId()) + " state=use";
    const std::vector<std::string> plain = console.texts(LogFlag::Network);
    EXPECT_NE(std::find(plain.begin(), plain.end(), line), plain.end()) << console.dump();
    EXPECT_EQ(console.colourOf(line), LogColour::Plain);
}
