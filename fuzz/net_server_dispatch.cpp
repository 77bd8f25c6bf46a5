// Random packets from several users into the server's dispatch. The input is a run of
// [u8 user (0..3)][u16 length, big-endian][packet bytes]; user 2 has joined before the run, so
// requests reach their readers; user 1 is the host.
#include <cstddef>
#include <cstdint>

#include "VorlixCommon/Network/NetworkServer.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static SessionDescription description = [] {
        SessionDescription d;
        d.saveVersion = 22;
        d.gameMode = 1;
        d.checksums.set("$GAME_DATA/Scripts", 0x01020304u);
        return d;
    }();
    fuzzsupport::FuzzServer server;
    server.setSessionDescription(&description);
    server.setHostUserId(1);
    fuzzsupport::join(server, 2, {0x01020304u});
    fuzzsupport::feedPackets(server, data, size, [] {});
    return 0;
}
