// Datagrams from a peer on this machine as the store platform's peer link takes them off its
// socket: any header, any fragment order, floods of channels the receiver does not read. The
// input is a list of steps (a u8 each): send a datagram (u16 length, then its bytes; bit 7 of
// the step keeps the fuzzer's own sender id instead of the peer's), pump the link, read one
// channel, accept or close the peer's session. What waits unread for the peer never passes the
// link's limit.
#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/store/PeerLink.h"
#include "support/FuzzSupport.h"

namespace {

constexpr platform::store::UserId kPeer = 7;
constexpr platform::store::UserId kReceiver = 8;
constexpr std::size_t kQueueLimit = 16 * 1024;

// The peer is a plain socket that publishes its port and holds its id's lock as a link would.
struct Peers {
    std::string folder = fuzzsupport::scratchFolder() + "/p2p";
    platform::store::PeerLink receiver{kReceiver, folder};
    int socket = -1;
    sockaddr_in to{};
    Peers()
    {
        if (!receiver.open())
            std::abort();
        receiver.setQueueLimitBytes(kQueueLimit);
        socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in own{};
        own.sin_family = AF_INET;
        own.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(own);
        if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&own), sizeof(own)) != 0 ||
            ::getsockname(socket, reinterpret_cast<sockaddr*>(&own), &length) != 0)
            std::abort();
        std::ofstream(folder + "/" + std::to_string(kPeer) + ".port") << ntohs(own.sin_port) << '\n';
        const int lock = ::open((folder + "/" + std::to_string(kPeer) + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
        struct flock held {};
        held.l_type = F_WRLCK;
        held.l_whence = SEEK_SET;
        if (lock < 0 || ::fcntl(lock, F_OFD_SETLK, &held) != 0)
            std::abort();
        std::ifstream port(folder + "/" + std::to_string(kReceiver) + ".port");
        unsigned value = 0;
        port >> value;
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(std::uint16_t(value));
    }
    // The keep-alives the receiver sends the peer are of no interest.
    void drain()
    {
        std::uint8_t buffer[256];
        while (::recv(socket, buffer, sizeof(buffer), 0) > 0) {}
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Peers* peers = new Peers();
    platform::store::PeerLink& link = peers->receiver;
    fuzzsupport::InputReader in(data, size);
    platform::store::P2PPacket packet;
    while (in.remaining() > 0) {
        const std::uint8_t step = in.take<std::uint8_t>();
        switch (step & 7) {
        case 0:
        case 1:
        case 2: {
            std::string datagram = in.takeBytes(in.take<std::uint16_t>() % 2048);
            if ((step & 0x80) == 0 && datagram.size() >= 9) {
                datagram[0] = 0x56;
                for (int i = 0; i < 8; ++i)
                    datagram[1 + i] = char(kPeer >> (8 * i));
            }
            (void)::sendto(peers->socket, datagram.data(), datagram.size(), 0,
                           reinterpret_cast<const sockaddr*>(&peers->to), sizeof(peers->to));
            break;
        }
        case 3: link.pump(); break;
        case 4: (void)link.readP2PPacket(in.take<std::uint8_t>() % 9, packet); break;
        case 5: link.acceptP2PSessionWithUser(kPeer); break;
        case 6: link.closeP2PSessionWithUser(kPeer); break;
        default:
            // A receiver that reads its handshake channel alone, as a loading client does.
            link.pump();
            while (link.readP2PPacket(3, packet)) {}
            break;
        }
        if (link.queuedBytes(kPeer) > kQueueLimit)
            std::abort();
    }
    link.pump();
    link.closeP2PSessionWithUser(kPeer);
    peers->drain();
    return 0;
}
