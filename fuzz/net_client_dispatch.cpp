// Random packets into a remote client's dispatch. The input is a run of [u16 length, big-endian]
// [packet bytes]; every exception the dispatch may raise to end a session is caught.
#include <cstddef>
#include <cstdint>

#include "VorlixCommon/Framework/Exceptions.h"
#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/Network/NetworkClient.h"

namespace {

// Cuts the input into length-prefixed packets and passes each to one NetworkClient, whose sends
// are swallowed and reported as successful. The client and its request queues last for the whole
// input, so later packets meet the state earlier ones left, even after one ended in a
// VorlixException.
class NullSend : public NetworkSendInterface {
public:
    bool send(const std::uint64_t*, const void*, std::uint32_t, std::uint8_t) override { return true; }
    bool send(const std::uint64_t*, const void*, std::uint32_t, std::uint8_t, bool) override { return true; }
};

class FuzzClient : public NetworkClient {
public:
    FuzzClient() { m_sendInterface = std::make_shared<NullSend>(); }
    void disconnect() override {}
    void receive(bool) override {}
    std::uint64_t getOwnUserId() const override { return 2; }
    std::uint64_t getServerUserId() const override { return 1; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Client2ServerEvents queues;
    FuzzClient client;
    client.hooks().requestQueues = &queues;
    // Walks the records as type, bit count and payload; a count beyond the stream makes ignoreBits
    // fail and ends the walk.
    client.hooks().broadcast = [](BitStream& stream) {
        std::uint8_t type = 0;
        std::uint32_t bits = 0;
        while (stream.read(type) && stream.read(bits) && stream.ignoreBits(bits)) {
        }
    };
    client.initialize(false);
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::size_t length = std::size_t(data[at]) << 8 | data[at + 1];
        at += 2;
        // A length past the end is cut to what remains: 256 stated with 10 bytes left gives a
        // 10-byte packet.
        const std::size_t take = length < size - at ? length : size - at;
        try {
            client.handlePacket(data + at, std::uint32_t(take));
        } catch (const VorlixException&) {
        }
        at += take;
    }
    return 0;
}
