// A joined client flooding the server with bad messages: every kind of refusal it can cause is
// logged, but only a few lines a second, followed by a count of what was left out. Time is a
// fake clock that the test moves, one millisecond per message.
#include <gtest/gtest.h>

#include <functional>

#include "Requests/RequestTestSupport.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/Network/NetworkSendInterface.h"
#include "VorlixCommon/Network/NetworkServer.h"
#include "VorlixCommon/Network/ProtocolMessages.h"
#include "VorlixCommon/Network/RequestRecords.h"

using namespace requesttest;

namespace {

// Swallows what the server sends and reports success, so replies to the client need no connection.
struct DropSend : NetworkSendInterface {
    bool send(const std::uint64_t*, const void*, std::uint32_t, std::uint8_t) override { return true; }
    bool send(const std::uint64_t*, const void*, std::uint32_t, std::uint8_t, bool) override { return true; }
};

// A server without a socket: starting only sets the flag, receiving does nothing, and packets come
// in through deliver.
class PacketServer : public NetworkServer {
public:
    PacketServer() { m_sendInterface = std::make_shared<DropSend>(); }
    bool start(int, const std::string&) override { return m_bStarted = true; }
    void receive() override {}
    // Hands the packet's used bytes to handlePacket under the given user id, so the test's
    // messages go through the server's own dispatch.
    void deliver(std::uint64_t user, const BitStream& packet)
    {
        handlePacket(user, packet.getData(), static_cast<std::uint32_t>(packet.getNumberOfBytesUsed()));
    }
};

// Starts a packet with its one-byte kind; callers append the payload behind it.
BitStream message(std::uint8_t id)
{
    BitStream out;
    out.write(id);
    return out;
}

class RemoteLogFlood : public ::testing::Test {
protected:
    // Takes Alice through the handshake in order: join request, checksums, character data. Only
    // then is she in the Joined state from which the flood is sent. A fatal failure here keeps the
    // test body from running.
    void SetUp() override
    {
        // The clock reads this fixture's m_now through a captured pointer, so it must be taken out
        // again before the fixture dies.
        LogRateLimiter::setClock([this] { return m_now; });
        description.saveVersion = SessionDescription::kNewestSaveVersion;
        description.gameMode = 1;
        server.setSessionDescription(&description);
        server.setRequestHandler(world.requests.get());
        server.deliver(kAlice, message(ID_C_JOIN_REQUEST));
        BitStream sums = message(ID_C_CHECKSUMS);
        writeChecksums(sums, {});
        server.deliver(kAlice, sums);
        BitStream character = message(ID_C_CHARACTER_DATA);
        character.writeString16("Alice");
        character.writeString16("{}");
        server.deliver(kAlice, character);
        // Checked before the state is read, because the next line dereferences the result.
        ASSERT_NE(server.findClient(kAlice), nullptr);
        ASSERT_EQ(server.findClient(kAlice)->state, NetworkServer::HandshakeState::Joined);
    }
    // Replaces the clock that points into this fixture; left in place, a later log call would read
    // a destroyed object.
    void TearDown() override { LogRateLimiter::setClock({}); }

    // The order of these members matters. The server holds plain pointers to the description and
    // to the world's request handler, and members are destroyed in reverse order, so the server
    // goes first.
    RequestWorld world;
    SessionDescription description;
    PacketServer server;
    std::uint64_t m_now = 5'000'000'000ull;
};

TEST_F(RemoteLogFlood, TenThousandBadMessagesInTenWindowsWriteAFewLinesAWindow)
{
    // Owned by Bob, so that Alice's requests about it are refused for its owner and not because
    // the lift is missing.
    const auto bobsLift = world.s.registry->createLift(kBob, btVector3(0, 0, 0), 0);
    ASSERT_TRUE(bobsLift);
    const auto bobsLiftId = static_cast<std::uint32_t>(bobsLift->getId());
    struct Case {
        const char* what;
        // Called once per row; the result is then sent again and again. The rows about Bob's lift
        // capture its id by reference.
        std::function<BitStream()> packet;
        const char* line;  // what each refusal writes
    };
    const std::vector<Case> cases = {
        {"a message kind no longer taken", [] { return message(ID_C_LEGACY_170); }, "Legacy"},
        {"an action for a controller that is not there",
         [] {
             BitStream m = message(ID_C_CONTROLLER_ACTION);
             // The casts fix how many bytes are written. A plain int literal would not state the
             // width the reader of this message expects.
             m.write(std::uint32_t(99999));
             m.write(std::uint8_t(1));
             return m;
         },
         "controller 99999 not found"},
        {"a lift action for a lift that is not there",
         [] {
             BitStream m = message(ID_C_LIFT_ACTION);
             m.write(std::uint32_t(99999));
             m.write(std::int32_t(1));
             return m;
         },
         "lift 99999 not found"},
        {"a lift action for another player's lift",
         [&] {
             BitStream m = message(ID_C_LIFT_ACTION);
             m.write(bobsLiftId);
             m.write(std::int32_t(1));
             return m;
         },
         "belongs to user"},
        {"clearing another player's lift",
         [&] {
             BitStream m = message(ID_C_CLEAR_LIFT);
             m.write(bobsLiftId);
             return m;
         },
         "belongs to user"},
        {"merging bodies that are not there",
         [] {
             BitStream m = message(ID_C_MERGE_BODIES);
             writeWeld(m, ID_C_MERGE_BODIES, WeldRequest{99998, 99999});
             return m;
         },
         "Merge request refused"},
        {"welding shapes that are not there",
         [] {
             BitStream m = message(ID_C_WELD_SHAPES);
             WeldRequest weld{99998, 99999};
             // Ones on the diagonal make an identity matrix, so the unknown shape ids are what is
             // wrong with the request.
             weld.matrix[0] = weld.matrix[5] = weld.matrix[10] = weld.matrix[15] = 1.0f;
             writeWeld(m, ID_C_WELD_SHAPES, weld);
             return m;
         },
         "Weld request from user"},
        {"building far outside every world",
         [] {
             BitStream m = message(ID_C_BUILD_SHAPE);
             writeRecord(m, RequestWorld::block(2, 0, {999999, 0, 0}));
             return m;
         },
         "out of range"},
        {"asking for a world to be made",
         [] {
             BitStream m = message(ID_C_CREATE_WORLD);
             m.write(std::uint32_t(5));
             return m;
         },
         "Trying to create world: 5"},
    };
    constexpr int kMessages = 10000;
    // A thousand messages a window of the limiter.
    constexpr std::uint64_t kStep = LogRateLimiter::kWindowNanoseconds / 1000;
    constexpr int kWindows = kMessages / 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.s.log.clear();
        world.s.log.asserts.clear();
        // Without this the next row would inherit the limiter's counts from the last one.
        LogRateLimiter::resetAll();
        const BitStream packet = c.packet();
        for (int i = 0; i < kMessages; ++i) {
            server.deliver(kAlice, packet);
            // Time moves after the delivery: messages 0 to 999 fall into the first window and
            // message 1000 opens the second.
            m_now += kStep;
        }
        const auto lines = world.s.log.lines();
        // The session's sink records assertions instead of writing them as lines.
        int refusals = world.s.log.count(c.line);
        for (const std::string& expression : world.s.log.asserts)
            refusals += expression.find(c.line) != std::string::npos ? 1 : 0;
        const int summaries = world.s.log.count(" more suppressed");
        EXPECT_GE(refusals, kWindows) << "every window still tells what is refused\n" << world.s.log.dump();
        // Each window may write its allowed lines and one summary; assertions count too, since the
        // sink keeps them apart from the lines.
        EXPECT_LE(lines.size() + world.s.log.asserts.size(),
                  std::size_t((LogRateLimiter::kLinesPerWindow + 1) * kWindows))
            << world.s.log.dump();
        // The first window has nothing to sum up, and what the tenth leaves out would only be told
        // by an eleventh. That leaves nine.
        EXPECT_EQ(summaries, kWindows - 1) << "one summary opens each later window";
        // Of a thousand messages in a window the allowed lines are written and the rest are
        // counted.
        EXPECT_TRUE(world.s.log.contains("... " + std::to_string(1000 - LogRateLimiter::kLinesPerWindow) +
                                         " more suppressed"))
            << world.s.log.dump();
    }
}

}  // namespace
