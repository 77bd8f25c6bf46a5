// Firing and the exchange of fire records between clients and the server.
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "Projectiles/ProjectileTestSupport.h"

using namespace projectiletest;

namespace {

// A user id and a character id are different numbers on purpose, so a test can tell which of the
// two the server wrote into a record.
constexpr std::uint64_t kSender = 77;
constexpr std::int32_t kSenderCharacter = 12;

// A process without worlds' physics: records fly through empty space.
class ExchangeFixture {
public:
    explicit ExchangeFixture(bool server)
    {
        // With the scope the process acts as the server, without it as a client. It has to be in
        // place before the manager is built.
        if (server) scope = std::make_unique<testsupport::ServerScope>();
        services = std::make_shared<RecordingServices>();
        channel = std::make_shared<RecordingChannel>();
        // The manager shares both objects with the fixture, so a test can queue incoming blobs and
        // inspect outgoing ones while the manager uses them.
        manager = std::make_unique<ProjectileManager>(services, channel);
        manager->loadDefinitionText(kDefinitions);
        manager->addWorld(0, nullptr);
        // World 1 exists, so a record for it is refused because the sender stands in world 0, not
        // because the world is absent.
        manager->addWorld(1, nullptr);
        manager->setCurrentWorld(0);
        g_physicsTickState = PhysicsTickState{};
        services->senders[kSender] = {kSenderCharacter, 0, btVector3(10, 0, 2)};
    }

    // A record the server accepts: one unit from the sender, at a moderate speed and stamped with
    // the server's tick 1000. Tests of a refusal change one thing in it.
    ProjectileNetRecord senderRecord() const
    {
        ProjectileNetRecord record;
        record.definitionIndex = 1;
        record.ownerKind = ProjectileOwnerKind_Player;
        record.ownerId = 999;  // someone else's character
        record.position = btVector3(10, 1, 2);
        record.velocity = btVector3(30, 0, 0);
        record.tick = 1000;
        return record;
    }

    // Members are destroyed in reverse order: the manager goes first, while the channel, the
    // services, the server scope and the log still exist.
    testsupport::RecordingConsole log;
    std::unique_ptr<testsupport::ServerScope> scope;
    std::shared_ptr<RecordingServices> services;
    std::shared_ptr<RecordingChannel> channel;
    std::unique_ptr<ProjectileManager> manager;
};

class ServerRelay : public ::testing::Test, public ExchangeFixture {
protected:
    // Runs after the base constructor has reset the tick state; the other way round the 1000 would
    // be lost.
    ServerRelay() : ExchangeFixture(true) { setTicks(1000, 1); }

    std::size_t relayOne(const ProjectileNetRecord& record, std::uint16_t worldId = 0)
    {
        // Cleared first, so the size returned below counts this record alone.
        channel->published.clear();
        channel->fromClients.push_back(blobOf(record, worldId, kSender));
        manager->update(0);
        // The incoming queue is emptied whether the record is relayed or dropped.
        EXPECT_TRUE(channel->fromClients.empty());
        return channel->published.size();
    }
};

struct RelayCase {
    const char* what;
    std::int64_t tickFromServer;
    bool relayed;
};

// ServerRelay already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class RelayWindowTest : public ServerRelay, public ::testing::WithParamInterface<RelayCase> {};

TEST_P(RelayWindowTest, OnlyRecordsWithinOneHundredTwentyTicksAreRelayed)
{
    ProjectileNetRecord record = senderRecord();
    // Added up as signed 64-bit before narrowing, so a negative offset works: 1000 - 121 gives
    // 879.
    record.tick = static_cast<std::uint32_t>(1000 + GetParam().tickFromServer);
    EXPECT_EQ(relayOne(record), GetParam().relayed ? 1u : 0u) << GetParam().what;
}

// Both ends belong to the window. With the server at tick 1000, ticks 880 and 1120 pass while 879
// and 1121 are dropped.
INSTANTIATE_TEST_SUITE_P(Ticks, RelayWindowTest,
                         ::testing::Values(RelayCase{"now", 0, true}, RelayCase{"120 behind", -120, true},
                                           RelayCase{"121 behind", -121, false}, RelayCase{"120 ahead", 120, true},
                                           RelayCase{"121 ahead", 121, false}));

TEST_F(ServerRelay, TheOwnerBecomesTheSendersCharacterAndTheRecordGetsAnId)
{
    // Read before the relay, which uses the id up.
    const std::uint32_t nextId = manager->peekNextProjectileId();
    ASSERT_EQ(relayOne(senderRecord()), 1u);
    const auto& published = channel->published.front();
    EXPECT_EQ(published.flags, ProjectileChannel::kFlagsRelayed);
    EXPECT_EQ(published.blob.id, nextId);
    EXPECT_EQ(published.blob.worldId, 0);
    EXPECT_EQ(published.blob.originUserId, kSender);
    // The check decodes the published bytes, because the owner has to be corrected inside the
    // record itself: the claimed 999 becomes 12, while the position passes through unchanged.
    const auto record = ProjectileNetRecord::fromBytes(published.blob.bytes);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->ownerId, static_cast<std::uint32_t>(kSenderCharacter));
    EXPECT_EQ(record->position, senderRecord().position);
}

TEST_F(ServerRelay, RecordsTheSenderMayNotFireAreDropped)
{
    struct Case {
        const char* what;
        std::function<void(ProjectileNetRecord&)> change;
        std::uint16_t worldId;
    };
    // Each entry breaks one rule. Index 2 is one past the last kind, and x = 100 is 90 units from
    // the sender at x = 10.
    const std::vector<Case> cases{
        {"kind index out of range", [](ProjectileNetRecord& r) { r.definitionIndex = 2; }, 0},
        {"far from the sender", [](ProjectileNetRecord& r) { r.position = btVector3(100, 0, 2); }, 0},
        {"too fast", [](ProjectileNetRecord& r) { r.velocity = btVector3(2000, 0, 0); }, 0},
        {"not a number", [](ProjectileNetRecord& r) { r.velocity = btVector3(NAN, 0, 0); }, 0},
        {"another world", [](ProjectileNetRecord&) {}, 1},
        {"unknown owner kind", [](ProjectileNetRecord& r) { r.ownerKind = 5; }, 0},
        {"a shape that does not exist", [](ProjectileNetRecord& r) { r.ownerKind = ProjectileOwnerKind_Shape; }, 0},
    };
    for (const Case& c : cases) {
        // A fresh valid record for each case, so faults do not add up and a drop can be put down
        // to the one change.
        ProjectileNetRecord record = senderRecord();
        c.change(record);
        EXPECT_EQ(relayOne(record, c.worldId), 0u) << c.what;
    }
    // An unknown sender, and a blob that is no record.
    channel->fromClients.push_back(blobOf(senderRecord(), 0, kSender + 1));
    channel->fromClients.push_back(ProjectileBlob{0, 0, kSender, std::vector<std::uint8_t>(46)});
    manager->update(0);
    EXPECT_TRUE(channel->published.empty());
}

TEST_F(ServerRelay, OneClientIsRateLimitedPerSecondOfTicks)
{
    // Five more than the limit, all waiting for the same update; the surplus is dropped, not kept
    // for later.
    for (std::uint32_t i = 0; i < ProjectileManager::kRelayMaxPerWindow + 5; ++i) {
        channel->fromClients.push_back(blobOf(senderRecord(), 0, kSender));
    }
    manager->update(0);
    EXPECT_EQ(channel->published.size(), ProjectileManager::kRelayMaxPerWindow);
    setTicks(1000 + ProjectileManager::kRelayRateWindowTicks, 1);
    ProjectileNetRecord later = senderRecord();
    // The record's tick moves along with the server's. With the old tick, its age could decide the
    // outcome instead of the rate limit.
    later.tick = 1000 + ProjectileManager::kRelayRateWindowTicks;
    EXPECT_EQ(relayOne(later), 1u);
}

TEST_F(ServerRelay, TheServerPublishesItsOwnShotsAndAddsThemAtOnce)
{
    // Two visual starts are passed: (7, 8, 9) travels in the record for the other players, while
    // (1, 1, 1) is used by the copy added here. The last argument, 3, delays the spawn to tick
    // 1000 + 3 = 1003.
    manager->fire("pellet", ProjectileOwnerKind_Player, 5, btVector3(1, 2, 3), btVector3(4, 5, 6), btVector3(7, 8, 9),
                  btVector3(1, 1, 1), 3);
    ASSERT_EQ(channel->published.size(), 1u);
    const auto& published = channel->published.front();
    EXPECT_EQ(published.flags, ProjectileChannel::kFlagsServerFired);
    EXPECT_EQ(published.blob.id, 1u);
    const auto record = ProjectileNetRecord::fromBytes(published.blob.bytes);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->tick, 1003u);
    EXPECT_EQ(record->visualStart, btVector3(7, 8, 9));
    EXPECT_EQ(record->definitionIndex, 1);
    const auto instances = manager->getCurrentWorld()->copyInstances();
    ASSERT_EQ(instances.size(), 1u);
    EXPECT_EQ(instances[0].visualStart, btVector3(1, 1, 1));
    EXPECT_EQ(instances[0].spawnTick, 1003u);
    EXPECT_EQ(instances[0].lastRenderPosition, btVector3(1, 1, 1));
}

TEST_F(ServerRelay, AnUnknownNameIsAnErrorAndStillUsesUpAnId)
{
    // Firing does not fall back to the first kind as the lookups do. Id 1 is taken before the name
    // is found to be unknown, so the next one is 2.
    manager->fire("nothing", ProjectileOwnerKind_Player, 5, kNoPoint, btVector3(1, 0, 0), kNoPoint, kNoPoint, 0);
    EXPECT_EQ(log.count("Could not find projectile 'nothing'"), 1);
    EXPECT_EQ(log.errorCount(), 1);
    EXPECT_TRUE(channel->published.empty());
    EXPECT_EQ(manager->peekNextProjectileId(), 2u);
}

// A process without the server scope, played by user 5 with character 40. Shots are sent to the
// server and also added locally.
class ClientExchange : public ::testing::Test, public ExchangeFixture {
protected:
    ClientExchange() : ExchangeFixture(false)
    {
        services->userId = 5;
        services->characterId = 40;
        setTicks(300, 1);
    }
};

TEST_F(ClientExchange, AClientSendsItsShotToTheServerWithoutAnIdAndAddsItOnce)
{
    manager->fire("pellet", ProjectileOwnerKind_Shape, 8, btVector3(0, 0, 1), btVector3(0, 0, 5), btVector3(0, 0, 1),
                  btVector3(0, 0, 1), 0);
    ASSERT_EQ(channel->sent.size(), 1u);
    // Zero stands for no id yet; the server assigns one when it relays the record.
    EXPECT_EQ(channel->sent[0].id, 0u);
    EXPECT_EQ(channel->sent[0].worldId, 0);
    EXPECT_TRUE(channel->published.empty());
    EXPECT_EQ(manager->getCurrentWorld()->getInstanceCount(), 1u);

    // The server's copy of the own shot comes back tagged with this user: it is not added again,
    // whatever fired it. Another user's shot and the server's own are added.
    ProjectileNetRecord own = *ProjectileNetRecord::fromBytes(channel->sent[0].bytes);
    ProjectileNetRecord ownPlayerShot = own;
    ownPlayerShot.ownerKind = ProjectileOwnerKind_Player;
    ownPlayerShot.ownerId = 40;
    // Of these five, the first is skipped for its user id 5 and the second for its owner,
    // character 40, although its user id is 0. The next two are added, and the ten bytes of the
    // last are no record. With the shot added on firing, that makes three.
    channel->received.push_back(blobOf(own, 0, 5, 10));
    channel->received.push_back(blobOf(ownPlayerShot, 0, 0, 11));
    channel->received.push_back(blobOf(own, 0, 6, 12));
    channel->received.push_back(blobOf(own, 0, 0, 13));
    channel->received.push_back(ProjectileBlob{14, 0, 6, std::vector<std::uint8_t>(10)});
    manager->onGameTick();
    EXPECT_EQ(manager->getCurrentWorld()->getInstanceCount(), 3u);
    EXPECT_TRUE(channel->received.empty());
}

TEST_F(ClientExchange, RecordsGoToTheWorldOfTheirKeyAndOthersAreDropped)
{
    ProjectileNetRecord record;
    record.velocity = btVector3(1, 0, 0);
    // The world id of the blob decides, not the current world, which is 0 here. World 9 does not
    // exist, so its record is taken off the queue and dropped.
    channel->received.push_back(blobOf(record, 1, 6, 1));
    channel->received.push_back(blobOf(record, 9, 6, 2));
    manager->onGameTick();
    EXPECT_EQ(manager->getWorld(0)->getInstanceCount(), 0u);
    EXPECT_EQ(manager->getWorld(1)->getInstanceCount(), 1u);
    EXPECT_TRUE(channel->received.empty());
}

TEST_F(ClientExchange, NothingIsFiredWithoutACurrentWorld)
{
    // World 0 still exists after this; there is just no current world for fire() to use, so the
    // shot is neither sent nor added.
    manager->setCurrentWorld(std::nullopt);
    manager->fire("pellet", ProjectileOwnerKind_Player, 40, kNoPoint, btVector3(1, 0, 0), kNoPoint, kNoPoint, 0);
    EXPECT_TRUE(channel->sent.empty());
    EXPECT_EQ(manager->getWorld(0)->getInstanceCount(), 0u);
}

TEST_F(ClientExchange, AWorldHoldsAtMostSixteenThousandThreeHundredEightyFourProjectiles)
{
    ProjectileNetRecord record;
    record.velocity = btVector3(1, 0, 0);
    // Calls past the limit leave the world as it is: the three extra records are ignored and
    // nothing already flying is pushed out.
    for (std::size_t i = 0; i < ProjectileWorldState::kMaxInstances + 3; ++i) manager->getWorld(0)->addInstance(record);
    EXPECT_EQ(manager->getWorld(0)->getInstanceCount(), ProjectileWorldState::kMaxInstances);
}

}  // namespace
