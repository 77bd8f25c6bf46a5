// A host and its clients as separate processes on 127.0.0.1: the host runs the listen server and
// builds, moves and cuts creations in its own registry; every client is this test program started
// again with a filter that runs only the client below. A client joins as the play state joins,
// applies what replication sends to its own registry and world, and writes what it holds to a
// file after every change; the host compares that with its own objects.
//
// Waits are bounded loops (a few milliseconds apart), never expectations on time.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <sstream>
#include <thread>

#include "ObjectModel/NetObjTestSupport.h"
#include "ReplicaWorld.h"
#include "SessionTestSupport.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "game/Network/LiveNetwork.h"
#include "support/FreshProcess.h"
#include "support/TestSupport.h"

namespace {

constexpr int kClientRounds = 24000;  // 5 ms apart: a bound, never an expectation
constexpr int kHostRounds = 6000;
constexpr const char* kSecret = "replication-test";

using replicatest::ReplicaWorld;

btTransform at(float x, float y, float z) { return btTransform(btQuaternion::getIdentity(), btVector3(x, y, z)); }

// One line per live body, in id order: id, kind, simulated position and rotation, then each
// child shape's cell and size in the body's grid, sorted.
std::string describe(const GOMBase& registry)
{
    std::map<std::int32_t, std::string> lines;
    const auto& bodies = registry.getBodyMap();
    for (std::uint32_t i = 0; i < bodies.count(); ++i) {
        const std::shared_ptr<RigidBody>& body = bodies.valueAt(i);
        if (body->wantsDestruction() || body->getShapes().empty()) continue;
        const auto proxy = registry.getBodyProxy(body->getId());
        if (!proxy) continue;
        const btTransform transform = proxy->getWorldTransform();
        const btVector3& p = transform.getOrigin();
        btQuaternion q = transform.getRotation();
        if (q.w() < 0) q = -q;
        std::vector<std::string> shapes;
        for (const auto& shape : body->getShapes()) {
            const Vec3i& cell = shape->getPosition();
            const Vec3i& size = shape->getCellBox().size;
            std::ostringstream text;
            text << cell.x << "," << cell.y << "," << cell.z << ":" << size.x << "," << size.y << "," << size.z;
            shapes.push_back(text.str());
        }
        std::sort(shapes.begin(), shapes.end());
        std::ostringstream line;
        line << body->getId() << " " << int(body->getTypeId()) << " " << p.x() << " " << p.y() << " " << p.z() << " "
             << q.x() << " " << q.y() << " " << q.z() << " " << q.w();
        for (const std::string& shape : shapes) line << " " << shape;
        lines[body->getId()] = line.str();
    }
    std::string text;
    for (const auto& [id, line] : lines) text += line + "\n";
    return text;
}

struct BodyLine {
    std::string kindAndShapes;
    float pose[7] = {};
};

std::map<std::int32_t, BodyLine> parse(const std::string& text)
{
    std::map<std::int32_t, BodyLine> bodies;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::int32_t id = 0;
        std::string kind;
        BodyLine body;
        if (!(in >> id >> kind)) continue;
        for (float& value : body.pose) in >> value;
        body.kindAndShapes = kind;
        for (std::string shape; in >> shape;) body.kindAndShapes += " " + shape;
        bodies[id] = body;
    }
    return bodies;
}

// Same bodies with the same shapes; positions within a few millimetres, rotations alike.
bool sameWorld(const std::string& host, const std::string& client)
{
    const auto a = parse(host);
    const auto b = parse(client);
    if (a.size() != b.size() || a.empty()) return false;
    for (const auto& [id, body] : a) {
        auto it = b.find(id);
        if (it == b.end() || it->second.kindAndShapes != body.kindAndShapes) return false;
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(body.pose[i] - it->second.pose[i]) > 0.01f) return false;
        }
        float dot = 0;
        for (int i = 3; i < 7; ++i) dot += body.pose[i] * it->second.pose[i];
        if (std::fabs(dot) < 0.9995f) return false;
    }
    return true;
}

// ---- The client process ---------------------------------------------------------------------------

TEST(ReplicationClientChild, Run)
{
    const std::string name = testsupport::environmentValue("VORLIX_REPLICA_NAME");
    if (name.empty()) GTEST_SKIP() << "runs only as a client process of the replication test";
    testsupport::RecordingConsole console;
    ReplicaWorld world;
    LiveConnection connection(nullptr, kSecret, nullptr, name);
    connection.initialize(false);

    const std::string out = testsupport::environmentValue("VORLIX_REPLICA_FOLDER") + "/" + name;
    std::string written;
    // The client counts its own ticks from far off the host's, as a client that joins a running
    // session does: only the measured tick lag tells it which of the host's ticks to play.
    std::uint32_t clientTick = 100000;
    const auto ending = testsupport::runJoinedChild(
        connection, testsupport::environmentValue("VORLIX_REPLICA_PORT"), kClientRounds, std::chrono::milliseconds(5),
        [&] {
            // One tick per frame, in the play state's order.
            connection.processTickStates(clientTick);
            world.runTick(++clientTick);
            connection.sendInputState(clientTick);
            const std::string now = describe(*world.registry);
            if (now != written) testsupport::writeFileWhole(out, written = now);
        });
    EXPECT_TRUE(ending.played) << ending.ending;
    EXPECT_EQ(console.count("not found!"), 0) << console.dump();
    EXPECT_EQ(console.count("Unimplemented"), 0) << console.dump();
    EXPECT_EQ(console.count("Replication record of "), 0) << console.dump();
}

// ---- The host -------------------------------------------------------------------------------------

class ThreeProcessReplication : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_server = std::make_shared<LiveListenServer>(nullptr, kSecret);
        m_server->initialize();
        ASSERT_TRUE(m_server->start("", "0", sessiontest::hostedGame()));
        for (const Uuid& uuid : m_world.shapes->getShapeUuids()) {
            if (m_world.shapes->isBlock(uuid)) {
                m_block = uuid;
                break;
            }
        }
        ASSERT_FALSE(m_block.isNil());
    }
    void TearDown() override
    {
        m_server->notifyShutdown();
        // The clients see the shutdown and end; their results are read here.
        for (auto& [name, process] : m_clients) {
            EXPECT_TRUE(testsupport::joinedChildLeftCleanly(testsupport::finishFreshProcess(process))) << name;
        }
        // The registry is torn down while this process is still the server.
        if (m_world.registry) m_world.registry->cleanUp();
        m_world.registry.reset();
        m_server->shutdown();
    }

    void startClient(const std::string& name)
    {
        testsupport::FreshProcessOptions options;
        options.filter = "ReplicationClientChild.Run";
        options.environment = {{"VORLIX_REPLICA_NAME", name},
                               {"VORLIX_REPLICA_PORT", std::to_string(m_server->port())},
                               {"VORLIX_REPLICA_FOLDER", std::string(m_folder.path())}};
        options.timeLimit = std::chrono::seconds(240);
        m_clients[name] = testsupport::startFreshProcess(options);
        ASSERT_GT(m_clients[name].pid, 0);
    }

    // Unit blocks of the first block kind, attached one by one as building attaches them.
    template <typename Body>
    std::shared_ptr<Body> build(std::shared_ptr<Body> body, std::initializer_list<Vec3i> cells)
    {
        for (const Vec3i& cell : cells) {
            auto shape = m_world.shapes->createBlockShape(m_block, 0xFFFFFFFFu, {1, 1, 1});
            m_world.registry->attachShapeToBody(m_world.registry->createChildShape(cell, {0, 0, 1}, {1, 0, 0}, shape),
                                                body, true);
        }
        return body;
    }

    // One host frame: requests in, one tick, records and tick states out.
    void frame()
    {
        m_server->receivePackets();
        m_world.runTick(++m_tick);
        m_server->update();
        m_server->sendTickStates(m_tick);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }

    bool hostAtRest() const
    {
        const auto& bodies = m_world.registry->getBodyMap();
        for (std::uint32_t i = 0; i < bodies.count(); ++i) {
            const auto& body = bodies.valueAt(i);
            if (!body->isDynamic() || body->wantsDestruction()) continue;
            const auto proxy = m_world.registry->getBodyProxy(body->getId());
            if (proxy && proxy->getRigidBody() && proxy->getRigidBody()->isActive()) return false;
        }
        return true;
    }

    // Runs frames until the host's bodies rest and every named client holds what the host holds.
    ::testing::AssertionResult clientsAgree(std::initializer_list<const char*> names)
    {
        std::string host;
        for (int round = 0; round < kHostRounds; ++round) {
            frame();
            if (!hostAtRest()) continue;
            host = describe(*m_world.registry);
            bool all = true;
            for (const char* name : names) all = all && sameWorld(host, testsupport::readWholeFile(m_folder / name));
            if (all) return ::testing::AssertionSuccess();
        }
        ::testing::AssertionResult failure = ::testing::AssertionFailure();
        failure << "host:\n" << host;
        for (const char* name : names) failure << name << ":\n" << testsupport::readWholeFile(m_folder / name);
        return failure;
    }

    int joinedCount() const
    {
        int joined = 0;
        for (const auto& [id, client] : m_server->server()->clients())
            joined += client.state == NetworkServer::HandshakeState::Joined ? 1 : 0;
        return joined;
    }

    std::size_t liveBodyCount() const { return parse(describe(*m_world.registry)).size(); }

    testsupport::RecordingConsole m_console{testsupport::AssertMode::Record};
    testsupport::TempFolder m_folder;
    ReplicaWorld m_world;
    std::shared_ptr<LiveListenServer> m_server;
    std::map<std::string, testsupport::FreshProcess> m_clients;
    Uuid m_block;
    std::uint32_t m_tick = 0;
};

TEST_F(ThreeProcessReplication, ClientsHoldWhatTheHostBuildsMovesAndCuts)
{
    startClient("first");
    startClient("second");
    // Both clients in play before anything is built.
    for (int round = 0; round < kHostRounds && joinedCount() < 2; ++round) frame();
    ASSERT_EQ(joinedCount(), 2);

    // A grounded wall and a loose two-block beam dropped beside it.
    auto wall = build(m_world.registry->createStaticBody(at(0, 0, -0.1f), 0),
                      {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    auto beam = build(m_world.registry->createDynamicBody(at(0, 3, 1.5f), 0), {{0, 0, 0}, {1, 0, 0}});
    EXPECT_TRUE(clientsAgree({"first", "second"}));
    EXPECT_EQ(liveBodyCount(), 2u);

    // Thrown up and sideways: it lands somewhere else, and both clients follow it there.
    const std::string before = describe(*m_world.registry);
    btRigidBody& rigid = *m_world.registry->getBodyProxy(beam->getId())->getRigidBody();
    rigid.activate(true);
    rigid.setLinearVelocity(btVector3(2.0f, 3.0f, 4.0f));
    rigid.setAngularVelocity(btVector3(0.0f, 0.0f, 2.0f));
    EXPECT_TRUE(clientsAgree({"first", "second"}));
    EXPECT_NE(describe(*m_world.registry), before);

    // Cutting the wall's middle block leaves two walls, on every side.
    std::map<Uuid, std::int32_t> counts;
    ASSERT_TRUE(m_world.registry->removeBlockRegion({2, 0, 0}, {3, 1, 1}, counts, wall));
    EXPECT_EQ(m_world.registry->separateBody(wall), 1);
    EXPECT_TRUE(clientsAgree({"first", "second"}));
    EXPECT_EQ(liveBodyCount(), 3u);

    // A structure that lost its support is replaced by a loose body, which falls; every client
    // swaps it and follows the new body down.
    auto loose = build(m_world.registry->createStaticBody(at(0, -3, 0.5f), 0), {{0, 0, 0}, {0, 0, 1}});
    EXPECT_TRUE(clientsAgree({"first", "second"}));
    EXPECT_EQ(m_world.registry->separateBody(loose), 0);
    EXPECT_TRUE(loose->wantsDestruction());
    EXPECT_TRUE(clientsAgree({"first", "second"}));
    EXPECT_EQ(liveBodyCount(), 4u);

    // A client joining now receives all of it.
    startClient("late");
    EXPECT_TRUE(clientsAgree({"first", "second", "late"}));
}

// Two blocks built on a lift, set down loose by it and welded one onto the other: the client
// swaps both bodies for the loose ones, merges them into one, and follows that body when a knock
// at its top tips it over.
TEST_F(ThreeProcessReplication, AClientFollowsAPairSetDownByTheLiftWeldedAndKnockedOver)
{
    startClient("first");
    for (int round = 0; round < kHostRounds && joinedCount() < 1; ++round) frame();
    ASSERT_EQ(joinedCount(), 1);

    auto lift = m_world.registry->createLift(1, btVector3(8, 8, 0), 0);
    ASSERT_TRUE(lift);
    auto lower = build(m_world.registry->createStaticBody(at(1, 0, 0.02f), 0), {{0, 0, 0}});
    auto upper = build(m_world.registry->createStaticBody(at(1, 0, 0.27f), 0), {{0, 0, 0}});
    lift->addBody(lower);
    lift->addBody(upper);
    EXPECT_TRUE(clientsAgree({"first"}));

    const auto lowerShape = lower->getShapes().front();
    const auto upperShape = upper->getShapes().front();
    const auto looseLower = lift->releaseBody(btVector3(0, 0, 0), lower);
    const auto looseUpper = lift->releaseBody(btVector3(0, 0, 0), upper);
    ASSERT_TRUE(looseLower && looseUpper && looseLower->isDynamic() && looseUpper->isDynamic());
    EXPECT_TRUE(clientsAgree({"first"}));
    EXPECT_EQ(liveBodyCount(), 2u);

    ASSERT_TRUE(RigidBody::weldCreation(upperShape, mat4iTranslation({0, 0, 1}), lowerShape, nullptr));
    EXPECT_TRUE(clientsAgree({"first"}));
    ASSERT_EQ(liveBodyCount(), 1u);

    // Knocked sideways at the top block: the pair falls over as one.
    const std::string before = describe(*m_world.registry);
    // Equal blocks face to face merge into one shape: the pair is the one live body.
    std::int32_t pair = -1;
    const auto& bodies = m_world.registry->getBodyMap();
    for (std::uint32_t i = 0; i < bodies.count(); ++i)
        if (!bodies.valueAt(i)->wantsDestruction() && bodies.valueAt(i)->getShapeCount() > 0) pair = bodies.valueAt(i)->getId();
    ASSERT_TRUE(m_world.registry->getBodyProxy(pair));
    btRigidBody& rigid = *m_world.registry->getBodyProxy(pair)->getRigidBody();
    rigid.activate(true);
    rigid.applyImpulse(btVector3(0, 8.0f, 0), btVector3(0, 0, 0.2f));
    EXPECT_TRUE(clientsAgree({"first"}));
    EXPECT_NE(describe(*m_world.registry), before);
}

}  // namespace
