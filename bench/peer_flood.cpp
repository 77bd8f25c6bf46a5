// What a game hosting on the store platform's peer link holds while one local program floods it
// from many user ids, and what the link's receiving costs against plain UDP. The host's resident
// size is read from /proc once a second, as a player's system shows it.
//
//   bench_peer_flood big <host user id> <host pid> [ids=6] [MB/s=100] [seconds=40]
//       large reliable messages, half on a channel the host never reads and half on its join channel
//   bench_peer_flood pieces <host user id> <host pid> [ids=500] [seconds=40] [MB/s=100]
//       each id sends 34 datagrams of a 35-datagram message on channel 0 or 2, never the last, again
//       and again under new counts
//   bench_peer_flood tiny <host user id> <host pid> [datagrams/s=100000] [seconds=40] [ids=1]
//       one-byte messages on the host's channel 0
//   bench_peer_flood direct <port> <host pid> [datagrams/s=100000] [seconds=40]
//       one-byte UDP datagrams at the direct transport's port
//   bench_peer_flood bomb <host user id> <host pid> [ids=4] [messages/s=5000] [seconds=40]
//       messages of some 4 KiB that decode to 1 MiB, from ids with a session that never connect
//   bench_peer_flood resident [ids=130] [rounds=4]
//       a link in this program, every id with a session sending 34 datagrams of a 35-datagram
//       message, again under new counts: this program's resident size against what the link's
//       bounds count
//   bench_peer_flood cost [messages=200000]
//       processor time a received and a sent one-byte message costs through a link, against the same
//       datagrams through plain UDP sockets
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "VorlixCommon/Network/P2PPacketCodec.h"
#include "platform/store/PeerLink.h"

namespace {

using platform::store::PeerLink;

long residentMb(long pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6) / 1024;
    return -1;
}

double processorSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// An id published by a plain socket, as a link publishes it: a port file and its held lock.
struct RawId {
    int socket = -1;
    int lock = -1;
    std::uint64_t id = 0;
    RawId(const std::string& folder, std::uint64_t user) : id(user)
    {
        socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // The buffers a link asks for.
        int buffer = 8 << 20;
        ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
        ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof(buffer));
        sockaddr_in own{};
        own.sin_family = AF_INET;
        own.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(own);
        ::bind(socket, reinterpret_cast<sockaddr*>(&own), sizeof(own));
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&own), &length);
        lock = ::open((folder + "/" + std::to_string(user) + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        struct flock held {};
        held.l_type = F_WRLCK;
        held.l_whence = SEEK_SET;
        ::fcntl(lock, F_OFD_SETLK, &held);
        std::ofstream(folder + "/" + std::to_string(user) + ".port") << ntohs(own.sin_port) << '\n';
    }
    ~RawId()
    {
        ::close(socket);
        ::close(lock);
    }
};

std::vector<std::uint8_t> datagram(std::uint64_t sender, int channel, std::uint8_t flags, std::uint32_t sequence,
                                   std::uint16_t index, std::uint16_t of, std::size_t payload)
{
    std::vector<std::uint8_t> d = {0x56};
    for (int i = 0; i < 8; ++i)
        d.push_back(std::uint8_t(sender >> (8 * i)));
    d.push_back(std::uint8_t(channel));
    d.push_back(flags);
    for (int i = 0; i < 4; ++i)
        d.push_back(std::uint8_t(sequence >> (8 * i)));
    d.insert(d.end(), {std::uint8_t(index), std::uint8_t(index >> 8), std::uint8_t(of), std::uint8_t(of >> 8)});
    d.resize(d.size() + payload, 0x5a);
    return d;
}

sockaddr_in portOf(const std::string& folder, std::uint64_t user)
{
    int port = 0;
    std::ifstream(folder + "/" + std::to_string(user) + ".port") >> port;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(std::uint16_t(port));
    return to;
}

void sample(double elapsed, int& nextSample, long pid, const char* what, double sent)
{
    if (elapsed < nextSample + 1)
        return;
    ++nextSample;
    std::printf("%8d %14.0f %12ld   %s\n", nextSample, sent, residentMb(pid), what);
    std::fflush(stdout);
}

int big(std::uint64_t host, long pid, int ids, double rate, int seconds)
{
    std::vector<std::unique_ptr<PeerLink>> links;
    for (int i = 0; i < ids; ++i) {
        links.push_back(std::make_unique<PeerLink>(900000 + std::uint64_t(i)));
        if (!links.back()->open()) {
            std::fprintf(stderr, "the link of id %d did not open: %s\n", 900000 + i, links.back()->openError().c_str());
            return 1;
        }
    }
    const std::vector<std::uint8_t> message(1 << 20, 0x5a);
    const auto start = std::chrono::steady_clock::now();
    double sentMb = 0;
    int nextSample = 0;
    std::printf("%8s %14s %12s\n", "second", "sent MB", "host RSS MB");
    std::printf("%8d %14.0f %12ld\n", 0, 0.0, residentMb(pid));
    for (int n = 0;; ++n) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed >= seconds)
            break;
        sample(elapsed, nextSample, pid, "", sentMb);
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
    std::printf("%8s %14.0f %12ld\n", "end", sentMb, residentMb(pid));
    return 0;
}

int pieces(std::uint64_t host, long pid, int ids, int seconds, double rate)
{
    const std::string folder = PeerLink::defaultFolder();
    std::vector<std::unique_ptr<RawId>> raw;
    for (int i = 0; i < ids; ++i)
        raw.push_back(std::make_unique<RawId>(folder, 800000 + std::uint64_t(i)));
    const sockaddr_in to = portOf(folder, host);
    const auto start = std::chrono::steady_clock::now();
    double sentMb = 0;
    int nextSample = 0;
    std::printf("%8s %14s %12s\n", "second", "sent MB", "host RSS MB");
    std::printf("%8d %14.0f %12ld\n", 0, 0.0, residentMb(pid));
    for (std::uint32_t round = 1;; ++round) {
        for (std::size_t i = 0; i < raw.size(); ++i) {
            for (std::uint16_t index = 0; index < 34; ++index) {
                const auto d = datagram(raw[i]->id, (i & 1) != 0 ? 2 : 0, 1, round, index, 35, 60000);
                while (::sendto(raw[i]->socket, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) < 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                sentMb += d.size() / 1e6;
            }
            double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            while (sentMb > rate * elapsed) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            }
            sample(elapsed, nextSample, pid, "", sentMb);
            if (elapsed >= seconds) {
                std::printf("%8s %14.0f %12ld\n", "end", sentMb, residentMb(pid));
                return 0;
            }
        }
    }
}

int tiny(std::uint64_t host, long pid, double rate, int seconds, int ids)
{
    const std::string folder = PeerLink::defaultFolder();
    std::vector<std::unique_ptr<RawId>> raw;
    for (int i = 0; i < ids; ++i)
        raw.push_back(std::make_unique<RawId>(folder, 700000 + std::uint64_t(i)));
    const sockaddr_in to = portOf(folder, host);
    const auto start = std::chrono::steady_clock::now();
    double sent = 0;
    int nextSample = 0;
    std::printf("%8s %14s %12s\n", "second", "datagrams", "host RSS MB");
    std::printf("%8d %14.0f %12ld\n", 0, 0.0, residentMb(pid));
    std::vector<std::vector<std::uint8_t>> grams;
    for (auto& id : raw)
        grams.push_back(datagram(id->id, 0, 0, 1, 0, 1, 1));
    for (std::uint64_t n = 0;; ++n) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed >= seconds)
            break;
        sample(elapsed, nextSample, pid, "", sent);
        if (sent > rate * elapsed) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            continue;
        }
        // In batches of one system call, so that one program reaches the rate.
        const std::size_t i = std::size_t(n % raw.size());
        mmsghdr batch[64] = {};
        iovec parts[64];
        for (int k = 0; k < 64; ++k) {
            parts[k] = {grams[i].data(), grams[i].size()};
            batch[k].msg_hdr.msg_name = const_cast<sockaddr_in*>(&to);
            batch[k].msg_hdr.msg_namelen = sizeof(to);
            batch[k].msg_hdr.msg_iov = &parts[k];
            batch[k].msg_hdr.msg_iovlen = 1;
        }
        const int went = ::sendmmsg(raw[i]->socket, batch, 64, 0);
        if (went > 0)
            sent += went;
    }
    std::printf("%8s %14.0f %12ld\n", "end", sent, residentMb(pid));
    return 0;
}

// Runs for the given seconds, printing a sample each second: send() while fewer than rate a second
// went (it adds what it sent to sent), idle() otherwise.
template <typename Send, typename Idle>
void paced(int seconds, double rate, long pid, double& sent, Send send, Idle idle)
{
    const auto start = std::chrono::steady_clock::now();
    int nextSample = 0;
    for (;;) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed >= seconds)
            return;
        sample(elapsed, nextSample, pid, "", sent);
        if (sent > rate * elapsed)
            idle();
        else
            send();
    }
}

int direct(std::uint16_t port, long pid, double rate, int seconds)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    double sent = 0;
    std::printf("%8s %14s %12s\n", "second", "datagrams", "host RSS MB");
    const char junk = 'x';
    paced(
        seconds, rate, pid, sent,
        [&] {
            mmsghdr batch[64] = {};
            iovec parts[64];
            for (int k = 0; k < 64; ++k) {
                parts[k] = {const_cast<char*>(&junk), 1};
                batch[k].msg_hdr.msg_name = &to;
                batch[k].msg_hdr.msg_namelen = sizeof(to);
                batch[k].msg_hdr.msg_iov = &parts[k];
                batch[k].msg_hdr.msg_iovlen = 1;
            }
            const int went = ::sendmmsg(fd, batch, 64, 0);
            if (went > 0)
                sent += went;
        },
        [] { std::this_thread::sleep_for(std::chrono::microseconds(100)); });
    std::printf("%8s %14.0f %12ld\n", "end", sent, residentMb(pid));
    ::close(fd);
    return 0;
}

int bomb(std::uint64_t host, long pid, int ids, double rate, int seconds)
{
    std::vector<std::unique_ptr<PeerLink>> links;
    for (int i = 0; i < ids; ++i) {
        links.push_back(std::make_unique<PeerLink>(600000 + std::uint64_t(i)));
        if (!links.back()->open())
            return 1;
    }
    std::vector<std::uint8_t> message(1 << 20, 0), compressed;
    message[0] = 0x40;
    compressP2PPacket(message.data(), std::uint32_t(message.size()), compressed);
    double sent = 0;
    std::printf("%8s %14s %12s   (%zu bytes each)\n", "second", "messages", "host RSS MB", compressed.size());
    std::size_t n = 0;
    paced(
        seconds, rate, pid, sent,
        [&] {
            auto& link = *links[n++ % links.size()];
            if (link.sendP2PPacket(host, compressed.data(), compressed.size(), platform::store::P2PSendType::Unreliable, 0))
                ++sent;
        },
        [&] {
            for (auto& link : links)
                link->pump();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        });
    std::printf("%8s %14.0f %12ld\n", "end", sent, residentMb(pid));
    return 0;
}

int resident(int ids, int rounds)
{
    const std::string folder = "/tmp/vorlix-bench-resident-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    long mostResident = 0, base = 0;
    std::size_t mostCounted = 0;
    int dropped = 0;
    {
        PeerLink host(1, folder);
        if (!host.open())
            return 1;
        host.readChannel(0);
        host.onPeerDropped = [&](const std::string&) { ++dropped; };
        std::vector<std::unique_ptr<RawId>> raw;
        for (int i = 0; i < ids; ++i) {
            raw.push_back(std::make_unique<RawId>(folder, 500000 + std::uint64_t(i)));
            host.acceptP2PSessionWithUser(raw.back()->id);
        }
        const sockaddr_in to = portOf(folder, 1);
        base = residentMb(::getpid());
        for (int round = 0; round < rounds; ++round)
        for (std::uint16_t at = 0; at < 34; at += 2) {
            for (auto& id : raw) {
                for (std::uint16_t index = at; index < at + 2 && index < 34; ++index) {
                    const auto d = datagram(id->id, 0, 1, std::uint32_t(round + 1), index, 35, 60000);
                    ::sendto(id->socket, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
                }
                host.pump();
                mostCounted = std::max(mostCounted, host.totalQueuedBytes());
                mostResident = std::max(mostResident, residentMb(::getpid()));
            }
        }
    }
    std::filesystem::remove_all(folder);
    std::printf("%d ids: resident %ld MB above the start at the most, counted %.0f MB at the most (bound %zu MB), "
                "%d dropped\n",
                ids, mostResident - base, mostCounted / 1e6, PeerLink::kDefaultTotalQueueLimitBytes / 1000000, dropped);
    return 0;
}

// One side sends n one-byte messages in bursts the other side's socket holds, the other reads
// them; the processor time of each side over the whole run, per message.
int cost(int messages)
{
    const std::string folder = "/tmp/vorlix-bench-cost-" + std::to_string(::getpid());
    PeerLink sender(1, folder), receiver(2, folder);
    if (!sender.open() || !receiver.open()) {
        std::fprintf(stderr, "the links did not open: %s\n", sender.openError().c_str());
        return 1;
    }
    receiver.readChannel(0);
    receiver.acceptP2PSessionWithUser(1);
    constexpr int kBurst = 2000;
    double sendSeconds = 0, receiveSeconds = 0;
    platform::store::P2PPacket packet;
    for (int done = 0; done < messages; done += kBurst) {
        double t = processorSeconds();
        for (int i = 0; i < kBurst; ++i)
            sender.sendP2PPacket(2, "x", 1, platform::store::P2PSendType::Unreliable, 0);
        sendSeconds += processorSeconds() - t;
        t = processorSeconds();
        for (int got = 0; got < kBurst;) {
            receiver.pump();
            while (receiver.readP2PPacket(0, packet))
                ++got;
        }
        receiveSeconds += processorSeconds() - t;
    }
    // The same datagrams (header and one byte) between two plain sockets.
    RawId a(folder, 11), b(folder, 12);
    const sockaddr_in to = portOf(folder, 12);
    const auto d = datagram(11, 0, 0, 1, 0, 1, 1);
    double plainSend = 0, plainReceive = 0;
    std::vector<std::uint8_t> buffer(60100);
    for (int done = 0; done < messages; done += kBurst) {
        double t = processorSeconds();
        for (int i = 0; i < kBurst; ++i)
            ::sendto(a.socket, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
        plainSend += processorSeconds() - t;
        t = processorSeconds();
        for (int got = 0; got < kBurst;)
            if (::recv(b.socket, buffer.data(), buffer.size(), 0) > 0)
                ++got;
        plainReceive += processorSeconds() - t;
    }
    sender.close();
    receiver.close();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::printf("%10s %14s %14s %8s\n", "side", "link us/msg", "plain us/msg", "ratio");
    std::printf("%10s %14.3f %14.3f %8.2f\n", "receive", 1e6 * receiveSeconds / messages, 1e6 * plainReceive / messages,
                receiveSeconds / plainReceive);
    std::printf("%10s %14.3f %14.3f %8.2f\n", "send", 1e6 * sendSeconds / messages, 1e6 * plainSend / messages,
                sendSeconds / plainSend);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    const auto arg = [&](int i, double fallback) { return argc > i ? std::atof(argv[i]) : fallback; };
    if (mode == "cost")
        return cost(int(arg(2, 200000)));
    if (mode == "resident")
        return resident(int(arg(2, 130)), int(arg(3, 4)));
    if (argc < 4 || (mode != "big" && mode != "pieces" && mode != "tiny" && mode != "direct" && mode != "bomb")) {
        std::fprintf(stderr, "usage: bench_peer_flood big|pieces|tiny|bomb <host user id> <host pid> [...], direct <port> <host pid> [...], or cost [messages]\n");
        return 2;
    }
    const std::uint64_t host = std::strtoull(argv[2], nullptr, 10);
    const long pid = std::atol(argv[3]);
    if (mode == "direct")
        return direct(std::uint16_t(host), pid, arg(4, 100000), int(arg(5, 40)));
    if (mode == "bomb")
        return bomb(host, pid, int(arg(4, 4)), arg(5, 5000), int(arg(6, 40)));
    if (mode == "big")
        return big(host, pid, int(arg(4, 6)), arg(5, 100), int(arg(6, 40)));
    if (mode == "pieces")
        return pieces(host, pid, int(arg(4, 500)), int(arg(5, 40)), arg(6, 100));
    return tiny(host, pid, arg(4, 100000), int(arg(5, 40)), int(arg(6, 1)));
}
