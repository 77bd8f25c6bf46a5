// Random packets from several users into the server's dispatch. The input is a run of
// [u8 user (0..3)][u16 length, big-endian][packet bytes]; user 2 has joined before the run, so
// requests reach their readers; user 1 is the host.
#include <cstddef>
#include <cstdint>

#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/Network/NetworkServer.h"

namespace {

class NullSend : public NetworkSendInterface {
public:
    bool send(const std::uint64_t*, const void*, std::uint32_t, std::uint8_t) override { return true; }
    bool send(const std::uint64_t*, const void*, std::uint32_t, std::uint8_t, bool) override { return true; }
};

class FuzzServer : public NetworkServer {
public:
    FuzzServer() { m_sendInterface = std::make_shared<NullSend>(); }
    bool start(int, const std::string&) override { return true; }
    void receive() override {}
};

void feed(FuzzServer& server, std::uint64_t user, const BitStream& packet)
{
    server.handlePacket(user, packet.getData(), std::uint32_t(packet.getNumberOfBytesUsed()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static SessionDescription description = [] {
        SessionDescription d;
        d.saveVersion = 22;
        d.gameMode = 1;
        d.checksums.set("$GAME_DATA/Scripts", 0x01020304u);
        return d;
    }();
    FuzzServer server;
    server.setSessionDescription(&description);
    server.setHostUserId(1);
    BitStream join;
    join.write(std::uint8_t(ID_C_JOIN_REQUEST));
    feed(server, 2, join);
    BitStream checksums;
    checksums.write(std::uint8_t(ID_C_CHECKSUMS));
    writeChecksums(checksums, {0x01020304u});
    feed(server, 2, checksums);
    BitStream character;
    character.write(std::uint8_t(ID_C_CHARACTER_DATA));
    writeCharacterData(character, {"Fuzz", "{}"});
    feed(server, 2, character);

    std::size_t at = 0;
    while (at + 3 <= size) {
        const std::uint64_t user = data[at] & 3u;
        const std::size_t length = std::size_t(data[at + 1]) << 8 | data[at + 2];
        at += 3;
        const std::size_t take = length < size - at ? length : size - at;
        server.handlePacket(user, data + at, std::uint32_t(take));
        at += take;
    }
    return 0;
}
