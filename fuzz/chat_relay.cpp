// A chat line through the host's relay: the join name and the line's tag and text come from the
// input, laid out as [u8 name length][name][u8 tag length][tag][text to the end]. Every line the
// host sends back must be one the clients' reader takes, in UTF-8, and a line the host accepted
// (one that is not a command) must reach its sender.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "VorlixCommon/Network/ChatText.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/Network/NetworkServer.h"
#include "VorlixCommon/Network/ProtocolMessages.h"
#include "VorlixCommon/Requests/ClientCommunication.h"
#include "support/FuzzSupport.h"

namespace {

constexpr std::uint64_t kHost = 1;
constexpr std::uint64_t kSender = 2;

struct Sent {
    std::uint64_t user;
    std::vector<std::uint8_t> data;
};

class KeepingSend : public NetworkSendInterface {
public:
    bool send(const std::uint64_t* pUserId, const void* data, std::uint32_t byteCount, std::uint8_t) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        sent.push_back({*pUserId, std::vector<std::uint8_t>(bytes, bytes + byteCount)});
        return true;
    }
    bool send(const std::uint64_t* pUserId, const void* data, std::uint32_t byteCount, std::uint8_t channel,
              bool) override
    {
        return send(pUserId, data, byteCount, channel);
    }
    std::vector<Sent> sent;
};

class RelayServer : public NetworkServer {
public:
    explicit RelayServer(std::shared_ptr<KeepingSend> send) { m_sendInterface = std::move(send); }
    bool start(int, const std::string&) override { return true; }
    void receive() override {}
};

void deliver(RelayServer& server, std::uint64_t user, const BitStream& message)
{
    server.handlePacket(user, message.getData(), std::uint32_t(message.getNumberOfBytesUsed()));
}

bool isUtf8(const std::string& text) { return chattext::toValidUtf8(text) == text; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static SessionDescription description = [] {
        SessionDescription d;
        d.saveVersion = 22;
        d.gameMode = 1;
        return d;
    }();
    fuzzsupport::InputReader input(data, size);
    // Each field as long as the server's own readers take it at most.
    const std::string name = input.takeBytes(std::min<std::size_t>(input.take<std::uint8_t>(), kMaxNameBytes));
    ChatLine line;
    line.tag = input.takeBytes(std::min<std::size_t>(input.take<std::uint8_t>(), kMaxNameBytes));
    line.text = input.takeBytes(kMaxTextBytes);

    auto send = std::make_shared<KeepingSend>();
    RelayServer server(send);
    ClientCommunication requests{RequestServices{}};
    requests.setSendInterface(send.get());
    server.setSessionDescription(&description);
    server.setHostUserId(kHost);
    server.setRequestHandler(&requests);
    BitStream join;
    join.write(std::uint8_t(ID_C_JOIN_REQUEST));
    deliver(server, kSender, join);
    BitStream checksums;
    checksums.write(std::uint8_t(ID_C_CHECKSUMS));
    checksums.write(std::int32_t(0));
    deliver(server, kSender, checksums);
    BitStream character;
    character.write(std::uint8_t(ID_C_CHARACTER_DATA));
    character.writeString16(name);
    character.writeString16("{}");
    deliver(server, kSender, character);

    send->sent.clear();
    BitStream chat;
    chat.write(std::uint8_t(ID_C_CHAT));
    writeChatLine(chat, line);
    deliver(server, kSender, chat);

    bool reachedSender = false;
    for (const Sent& sent : send->sent) {
        if (sent.data.empty() || sent.data[0] != ID_C_CHAT_MESSAGE)
            continue;
        BitStream in(sent.data.data(), sent.data.size());
        std::uint8_t id = 0;
        ChatLine relayed;
        if (!in.read(id) || !readChatLine(in, relayed) || !isUtf8(relayed.tag) || !isUtf8(relayed.name) ||
            !isUtf8(relayed.text))
            std::abort();
        reachedSender = reachedSender || sent.user == kSender;
    }
    if (!reachedSender)
        std::abort();
    return 0;
}
