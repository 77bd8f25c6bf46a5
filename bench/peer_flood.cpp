// What a game hosting on the store platform's peer link holds while one local program floods it
// from many user ids: each id opens a link of its own and sends large reliable messages, half on
// a channel the host never reads and half on its join channel, at a given total rate. The host's
// resident size is read from /proc once a second, as a player's system shows it.
//
//   bench_peer_flood <host user id> <host pid> [ids=6] [MB/s=100] [seconds=40]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/store/PeerLink.h"

namespace {

long residentMb(long pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6) / 1024;
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_peer_flood <host user id> <host pid> [ids] [MB/s] [seconds]\n");
        return 2;
    }
    const std::uint64_t host = std::strtoull(argv[1], nullptr, 10);
    const long pid = std::atol(argv[2]);
    const int ids = argc > 3 ? std::atoi(argv[3]) : 6;
    const double rate = argc > 4 ? std::atof(argv[4]) : 100;
    const int seconds = argc > 5 ? std::atoi(argv[5]) : 40;

    std::vector<std::unique_ptr<platform::store::PeerLink>> links;
    for (int i = 0; i < ids; ++i) {
        links.push_back(std::make_unique<platform::store::PeerLink>(900000 + std::uint64_t(i)));
        if (!links.back()->open()) {
            std::fprintf(stderr, "the link of id %d did not open\n", 900000 + i);
            return 1;
        }
    }
    const std::vector<std::uint8_t> message(1 << 20, 0x5a);
    const auto start = std::chrono::steady_clock::now();
    double sentMb = 0;
    int nextSample = 0;
    std::printf("%8s %12s %12s\n", "second", "sent MB", "host RSS MB");
    std::printf("%8d %12.0f %12ld\n", 0, 0.0, residentMb(pid));
    for (int n = 0;; ++n) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed >= seconds)
            break;
        if (elapsed >= nextSample + 1) {
            ++nextSample;
            std::printf("%8d %12.0f %12ld\n", nextSample, sentMb, residentMb(pid));
            std::fflush(stdout);
        }
        if (sentMb > rate * elapsed) {
            for (auto& link : links)
                link->pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        auto& link = *links[std::size_t(n) % links.size()];
        (void)link.sendP2PPacket(host, message.data(), message.size(), platform::store::P2PSendType::Reliable,
                                 (n & 1) != 0 ? 5 : 2);
        sentMb += 1;
    }
    std::printf("%8s %12.0f %12ld\n", "end", sentMb, residentMb(pid));
    return 0;
}
