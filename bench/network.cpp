// A stream of build requests from a joined client to the server over loopback UDP, through our
// client, server and peer, against the raw UDP connection library sending the same bytes on one
// reliable channel. Prints messages per second and the bytes each side put on the wire.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <enet/enet.h>
#include <vector>

#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/Network/DirectTransport.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "Timing.h"

namespace {

using bench::Clock;
constexpr int kRuns = 5;

struct Result {
    double seconds = 0.0;
    std::uint64_t wireBytes = 0;
};

class CountingHandler : public ServerRequestHandler {
public:
    void onBuild(std::uint64_t, const BuildRecord&) override { ++builds; }
    int builds = 0;
};

BuildRecord sampleRecord(int i)
{
    BuildRecord r;
    r.targetId = i;
    r.targetType = 4;
    r.position = {i, 0, 1};
    r.xAxis = {1, 0, 0};
    r.zAxis = {0, 0, 1};
    r.blockSize = {1, 1, 1};
    return r;
}

Result runOurs(int count)
{
    SessionDescription description;
    DirectNetworkServer server("bench");
    server.initialize();
    if (!server.start(4, "0"))
        return {};
    server.setSessionDescription(&description);
    CountingHandler handler;
    server.setRequestHandler(&handler);
    DirectNetworkClient client("bench");
    client.initialize(false);
    client.connect("127.0.0.1", std::to_string(server.getPort()));
    for (int i = 0; i < 20000 && client.getConnectionState() != NetworkClient::ConnectionState_Playing; ++i) {
        server.receive();
        client.receive(false);
        if (client.getConnectionState() == NetworkClient::ConnectionState_GameInfoReceived)
            client.sendChecksums();
        if (client.getConnectionState() == NetworkClient::ConnectionState_ChecksumsAccepted)
            client.sendCharacterData({"Bench", "{}"});
    }
    Client2ServerEvents queues;
    for (int i = 0; i < count; ++i)
        queues.m_build.push_back(sampleRecord(i));
    const std::uint64_t before = client.getWireBytesSent();
    const auto start = Clock::now();
    client.sendPending(queues);
    client.flush();
    for (int i = 0; i < 1000000 && handler.builds < count; ++i) {
        server.receive();
        client.receive(false);
    }
    Result result{bench::millisecondsSince(start) / 1000.0, client.getWireBytesSent() - before};
    client.disconnect();
    client.shutdown();
    server.stop();
    return result;
}

Result runRaw(int count)
{
    ENetAddress any{ENET_HOST_ANY, 0};
    ENetHost* server = enet_host_create(&any, 4, 5, 0, 0);
    ENetHost* client = enet_host_create(nullptr, 1, 5, 0, 0);
    ENetAddress to{};
    enet_address_set_host(&to, "127.0.0.1");
    to.port = server->address.port;
    ENetPeer* peer = enet_host_connect(client, &to, 5, 0);
    ENetEvent event{};
    bool connected = false;
    for (int i = 0; i < 20000 && !connected; ++i) {
        while (enet_host_service(server, &event, 0) > 0) {
        }
        while (enet_host_service(client, &event, 0) > 0)
            connected = connected || event.type == ENET_EVENT_TYPE_CONNECT;
    }
    std::vector<BitStream> packets;
    for (int i = 0; i < count; ++i) {
        BitStream message;
        message.write(std::uint8_t(ID_C_BUILD_SHAPE));
        writeRecord(message, sampleRecord(i));
        packets.push_back(std::move(message));
    }
    const std::uint64_t before = client->totalSentData;
    const auto start = Clock::now();
    for (const BitStream& message : packets)
        enet_peer_send(peer, 0, enet_packet_create(message.getData(), message.getNumberOfBytesUsed(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(client);
    int received = 0;
    for (int i = 0; i < 1000000 && received < count; ++i) {
        while (enet_host_service(server, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                BitStream in(event.packet->data, event.packet->dataLength);
                std::uint8_t id = 0;
                BuildRecord record;
                if (in.read(id) && readRecord(in, record))
                    ++received;
                enet_packet_destroy(event.packet);
            }
        }
        while (enet_host_service(client, &event, 0) > 0) {
        }
    }
    Result result{bench::millisecondsSince(start) / 1000.0, client->totalSentData - before};
    enet_peer_disconnect_now(peer, 0);
    enet_host_destroy(client);
    enet_host_destroy(server);
    return result;
}

Result median(Result (*run)(int), int count)
{
    run(count);  // warm-up
    std::vector<Result> results;
    for (int i = 0; i < kRuns; ++i)
        results.push_back(run(count));
    std::sort(results.begin(), results.end(), [](const Result& a, const Result& b) { return a.seconds < b.seconds; });
    return results[kRuns / 2];
}

}  // namespace

int main()
{
    if (enet_initialize() != 0)
        return 1;
    std::printf("%-10s %16s %16s %16s %16s %10s\n", "requests", "ours msg/s", "raw msg/s", "ours wire B", "raw wire B",
                "ours/raw");
    for (int count : {1000, 10000, 50000}) {
        const Result ours = median(runOurs, count);
        const Result raw = median(runRaw, count);
        const double oursRate = count / std::max(ours.seconds, 1e-9);
        const double rawRate = count / std::max(raw.seconds, 1e-9);
        std::printf("%-10d %16.0f %16.0f %16llu %16llu %10.2f\n", count, oursRate, rawRate,
                    static_cast<unsigned long long>(ours.wireBytes), static_cast<unsigned long long>(raw.wireBytes),
                    oursRate / rawRate);
    }
    enet_deinitialize();
    return 0;
}
