// Requests through a real server: a client connected over UDP on 127.0.0.1 sends its request
// records through its queues, and the server's request handling answers them in its world.
#include <gtest/gtest.h>

#include <chrono>
#include <json/json.h>
#include <functional>
#include <thread>

#include "Requests/RequestTestSupport.h"
#include "VorlixCommon/Creations/BlueprintWriter.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/Network/DirectTransport.h"
#include "VorlixCommon/Network/NetworkIds.h"

using namespace requesttest;

namespace {

// A condition that never comes true therefore costs at least 4 seconds before the test fails.
constexpr int kRounds = 2000;  // 2 ms apart: a bound, never an expectation

// Both ends are driven from the test's own thread: receive is called on server and client in pump
// and nowhere else, so a sent request has no visible result until a pump runs.
class RequestsOverNetwork : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.initialize();
        // Port 0 lets the system pick a free port, which getPort reports for the connect below, so
        // parallel runs don't collide.
        ASSERT_TRUE(server.start(4, "0"));
        ASSERT_TRUE(description.computeChecksums({}));
        server.setSessionDescription(&description);
        server.setRequestHandler(world.requests.get());
        client.initialize(false);
        // The hooks are set before connecting, so that no answer can arrive without a list to land
        // in.
        client.hooks().alert = [this](const std::string& text) { alerts.push_back(text); };
        client.hooks().importResult = [this](const ImportResultRecord& r) { importResults.push_back(r); };
        client.hooks().creationData = [this](const std::string& text) { creations.push_back(text); };
        ASSERT_TRUE(client.connect("127.0.0.1", std::to_string(server.getPort())));
        // The handshake needs both sides to take turns, so it is pumped until the client is
        // playing; its user id is read after that.
        ASSERT_TRUE(pump([&] { return client.getConnectionState() == NetworkClient::ConnectionState_Playing; }));
        user = client.getOwnUserId();
        ASSERT_NE(server.findClient(user), nullptr);
        // The world learns of the user here, since the id is not known earlier. Without this entry
        // the handler would get a default sender for each request of the client.
        world.join(user, btVector3(2, -2, 2));
    }
    // Runs even when SetUp failed half way. The client goes down first, while the server, the
    // world and the lists its hooks write to still exist.
    void TearDown() override
    {
        client.shutdown();
        server.stop();
    }

    // Returns true as soon as done holds and false when the rounds run out. The check comes at the
    // end of a round, so at least one exchange takes place even if done held from the start.
    bool pump(const std::function<bool()>& done)
    {
        for (int round = 0; round < kRounds; ++round) {
            // The order lets a request that has arrived be received, carried out and answered
            // within one round, before the client reads.
            server.receive();
            // The server's frame: creation requests carried out and answered.
            world.requests->update();
            world.requests->sendClientUpdates(*server.getSendInterface());
            client.receive(false);
            // The client's two handshake steps: checksums once the game info is there, character
            // data once they are accepted. In the playing state neither branch is taken.
            if (client.getConnectionState() == NetworkClient::ConnectionState_GameInfoReceived) client.sendChecksums();
            if (client.getConnectionState() == NetworkClient::ConnectionState_ChecksumsAccepted)
                client.sendCharacterData({"Builder", "{}"});
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Sends what the queues hold and runs the world's frame once the server changed.
    bool send(const std::function<bool()>& done)
    {
        // The condition is judged before the frame below runs, and the frame runs even after a
        // timeout. A condition that itself needs a world frame has to run one, as the button press
        // does.
        client.sendPending(queues);
        const bool reached = pump(done);
        world.frame();
        return reached;
    }
    // Goes past the queues, for messages a test writes byte by byte. The result tells whether the
    // send was taken, not whether the server acted on it.
    bool sendRaw(const BitStream& message)
    {
        const std::uint64_t to = client.getServerUserId();
        return client.getSendInterface()->send(&to, message.getData(),
                                               std::uint32_t(message.getNumberOfBytesUsed()), Client2GameServerCh);
    }
    // Null for no body as well as for several, so waiting on it also proves that nothing split
    // off.
    std::shared_ptr<RigidBody> onlyBody() const
    {
        const auto bodies = world.bodies();
        return bodies.size() == 1 ? bodies[0] : nullptr;
    }

    // Declared before the server, as is the description: the server holds plain pointers to both
    // the description and the world's request handler, so they have to outlive it.
    RequestWorld world;
    SessionDescription description;
    DirectNetworkServer server;
    DirectNetworkClient client;
    Client2ServerEvents queues;
    std::vector<std::string> alerts;
    std::vector<ImportResultRecord> importResults;
    std::vector<std::string> creations;
    std::uint64_t user = 0;
};

TEST_F(RequestsOverNetwork, AScriptedClientBuildsWiresPaintsAndRemovesACreation)
{
    // Block by block: the first on the terrain, the rest on its body.
    queues.m_build.push_back(RequestWorld::block(2, 0, {0, 0, 4}));
    ASSERT_TRUE(send([&] { return onlyBody() != nullptr; }));
    const auto body = onlyBody();
    // Each block waits for the one before it, as it needs a neighbour to attach to. At x = 1 the
    // body has 2 cells, at x = 3 it has 4.
    for (int x = 1; x <= 3; ++x) {
        queues.m_build.push_back(RequestWorld::block(4, body->getId(), {x, 0, 4}));
        ASSERT_TRUE(send([&] { return world.cellsOf(*body) == x + 1; })) << x;
    }
    // The parts stand one cell above the two ends of the beam: z 5 over z 4, at x 0 and x 3.
    queues.m_build.push_back(RequestWorld::part(kButton, body->getId(), {0, 0, 5}));
    queues.m_build.push_back(RequestWorld::part(kLight, body->getId(), {3, 0, 5}));
    // At least three shapes: the beam, in one piece or more, and the two parts.
    ASSERT_TRUE(send([&] { return body->getShapeCount() >= 3 && world.findShape(kLight); }));
    const auto button = world.findShape(kButton)->getController();
    const auto light = world.findShape(kLight)->getController();
    ASSERT_TRUE(button && light);

    // Wire the button to the light and press it.
    queues.m_connect.push_back({0x11, static_cast<std::uint32_t>(button->getId()), static_cast<std::uint32_t>(light->getId())});
    ASSERT_TRUE(send([&] { return button->findController(light); }));
    BitStream press;
    press.write(std::uint8_t(ID_C_CONTROLLER_ACTION));
    press.write(static_cast<std::uint32_t>(button->getId()));
    press.write(false);
    ASSERT_TRUE(sendRaw(press));
    // pump runs no world frame of its own, so the condition runs one each round to let the
    // controller act on the press.
    ASSERT_TRUE(pump([&] { world.frame(); return button->isActive(); }));

    // Paint the light and the middle two cells of the beam.
    PaintRecord paintLight;
    paintLight.targetType = 4;
    paintLight.bodyId = body->getId();
    // A child shape id picks one shape; the beam's record below sets it to 0 and gives a region of
    // cells instead.
    paintLight.childShapeId = world.findShape(kLight)->getId();
    paintLight.color = 0xFF0000FFu;
    queues.m_paint.push_back(paintLight);
    ASSERT_TRUE(send([&] { return world.findShape(kLight)->getShape()->getColor() == 0xFF0000FFu; }));
    PaintRecord paintBeam = paintLight;
    paintBeam.childShapeId = 0;
    // The upper corner is exclusive: x 1 to 3, y 0 to 1 and z 4 to 5 hold 2 cells, the middle of a
    // beam that spans x 0 to 3.
    paintBeam.regionMin = {1, 0, 4};
    paintBeam.regionMax = {3, 1, 5};
    paintBeam.color = 0xFF00FF00u;
    queues.m_paint.push_back(paintBeam);
    // Sums cells and not shapes, as the painted stretch may be one shape or two.
    auto greenCells = [&] {
        int cells = 0;
        for (const auto& shape : body->getShapes()) {
            const Vec3i size = shape->getCellBox().size;
            if (shape->getShape()->getColor() == 0xFF00FF00u) cells += size.x * size.y * size.z;
        }
        return cells;
    };
    ASSERT_TRUE(send([&] { return greenCells() == 2; }));
    // Four beam cells and two parts: painting may cut the beam into pieces but neither adds nor
    // loses a cell.
    EXPECT_EQ(world.cellsOf(*body), 6);
    // And take it all away again.
    for (const Uuid& part : {kLight, kButton}) {
        RemoveRecord r;
        r.targetType = 4;
        // What is left floats and falls as a new body after the first removal: the client
        // names the body the part is in now.
        r.targetId = world.findShape(part)->getParentBody()->getId();
        r.childShapeId = world.findShape(part)->getId();
        queues.m_remove.push_back(r);
        ASSERT_TRUE(send([&] { return !world.findShape(part); })) << world.s.log.dump();
    }
    // The shared pointer taken before the removal keeps the controller alive, so its state can
    // still be asked for.
    EXPECT_TRUE(light->wantsDestruction());
    const auto rest = onlyBody();
    ASSERT_TRUE(rest);
    RemoveRecord beam;
    beam.targetType = 4;
    beam.targetId = rest->getId();
    // The four beam cells keep their grid coordinates in the new body, so this region, x 0 to 4
    // with the end exclusive, covers all that is left.
    beam.regionMin = {0, 0, 4};
    beam.regionMax = {4, 1, 5};
    queues.m_remove.push_back(beam);
    ASSERT_TRUE(send([&] { return rest->wantsDestruction(); }));
    // A removed body is first marked and then taken out by frames, so the list of bodies is
    // checked after another one.
    world.frame();
    EXPECT_TRUE(world.bodies().empty());
    // Three removals were sent. The beam lies in pieces of different colours by now and may sound
    // more than once, hence a lower bound.
    EXPECT_GE(world.soundCount("Destruction - Block destroyed"), 3);
}

TEST_F(RequestsOverNetwork, RefusalsChangeNothingAndAnUnknownShapeIsAnswered)
{
    // The id is in neither list of the test world. This refusal is reported to the client, so the
    // test can wait for the alert.
    queues.m_build.push_back(RequestWorld::block(2, 0, {0, 0, 4}, {1, 1, 1}, kUnknown));
    ASSERT_TRUE(send([&] { return !alerts.empty(); }));
    EXPECT_EQ(alerts, std::vector<std::string>{"Your host does not support that shape"});

    BuildRecord flat = RequestWorld::block(2, 0, {0, 0, 4}, {0, 1, 1});
    queues.m_build.push_back(flat);
    // This refusal is awaited in the log. Checking straight away that the world is unchanged would
    // also pass if the request had not arrived yet.
    ASSERT_TRUE(send([&] { return world.s.log.contains("block size out of range"); }));
    EXPECT_TRUE(world.bodies().empty());

    // Another player's lift, over the wire: message 171 and 152 from this client change nothing.
    auto lift = world.s.registry->createLift(kBob, btVector3(0, 0, 0), 0);
    BitStream up;
    up.write(std::uint8_t(ID_C_LIFT_ACTION));
    up.write(static_cast<std::uint32_t>(lift->getId()));
    up.write(std::int32_t(1));
    ASSERT_TRUE(sendRaw(up));
    // Again the log line proves that the message was handled; the lift's direction means something
    // only after that.
    ASSERT_TRUE(pump([&] { return world.s.log.contains("belongs to user"); }));
    EXPECT_EQ(lift->getRequestedDirection(), 0);

    // A hit from this client on a body it can reach pushes it by the server's measure.
    auto box = world.s.dynamicBody(registrytest::at(1, 0, 3), {{0, 0, 0}});
    // A frame first, so that the body's proxy and rigid body are up to date; the velocity it may
    // have gained is then cleared, and the push starts from rest.
    world.frame();
    btRigidBody& rigid = *box->getBodyProxy()->getRigidBody();
    rigid.setLinearVelocity(btVector3(0, 0, 0));
    HitRecord hit;
    hit.targetType = 4;
    // With a hit, type 4 goes with the id of a child shape, whereas build and remove records of
    // that type name the body.
    hit.targetId = box->getShape(0)->getId();
    const btVector3 centre = rigid.getCenterOfMassPosition();
    hit.hitPosition = {centre.x(), centre.y(), centre.z()};
    hit.pushDirection = {1, 0, 0};
    // An absurd strength on purpose: the speed limit checked below would not hold if the server
    // applied the client's number as it stands.
    hit.impulseStrength = 1e9f;
    queues.m_hit.push_back(hit);
    // Sent without the send helper, which would run a world frame afterwards; the velocity is read
    // as the hit left it.
    client.sendPending(queues);
    ASSERT_TRUE(pump([&] { return rigid.getLinearVelocity().x() > 0.0f; }));
    EXPECT_LT(rigid.getLinearVelocity().length(), 1000.0f);
}

TEST_F(RequestsOverNetwork, AClientWeldsHoldsAnItemAndCopiesItsLiftThroughTheWire)
{
    // Two blocks apart on the terrain, then the second welded on top of the first.
    queues.m_build.push_back(RequestWorld::block(2, 0, {0, 0, 4}));
    // Eight cells away, so it becomes a body of its own, and of another block type, so findShape
    // can tell the two apart.
    queues.m_build.push_back(RequestWorld::block(2, 0, {0, 8, 4}, {1, 1, 1}, kOtherBlock));
    ASSERT_TRUE(send([&] { return world.bodies().size() == 2; }));
    const auto first = world.findShape(kBlock);
    const auto second = world.findShape(kOtherBlock);
    WeldRequest weld;
    // Shape A's creation is the one that moves and B's grid is the one it moves into, so the
    // second block comes first here.
    weld.idA = static_cast<std::uint32_t>(second->getId());
    weld.idB = static_cast<std::uint32_t>(first->getId());
    // Three rows for the images of the axes, here unturned, then the offset in cells. The block at
    // (0, 8, 4) moves by (0, -8, 1) to (0, 0, 5), right above the first at (0, 0, 4).
    const float onTop[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -8, 1, 1};
    std::copy(std::begin(onTop), std::end(onTop), weld.matrix);
    queues.m_weldShapes.push_back(weld);
    ASSERT_TRUE(send([&] { return second->getParentBody() == first->getParentBody(); })) << world.s.log.dump();
    EXPECT_EQ(second->getPosition(), Vec3i(0, 0, 5));

    HeldItemRequest held;
    held.characterId = static_cast<std::uint32_t>(world.senders[user].character->getId());
    held.item = kButton;
    held.instanceId = -1;
    // The item has to be in the hotbar before the request arrives, or the handler refuses it as
    // one the player does not have. Instance -1 matches the request.
    world.containers.getContainer(world.senders[user].hotbarId)->setItem(0, {kButton, -1, 0}, 1);
    queues.m_heldItem.push_back(held);
    ASSERT_TRUE(send([&] { return world.senders[user].character->getEquippedTool().uuid == kButton; }));

    // The client's lift: filled, copied as text, emptied, and filled again from the text.
    PlaceLiftRecord liftRecord;
    liftRecord.position = {16, -8, 0};
    queues.m_placeLift.push_back(liftRecord);
    ASSERT_TRUE(send([&] { return world.s.registry->getLiftByOwner(user) != nullptr; }));
    const auto lift = world.s.registry->getLiftByOwner(user);
    queues.m_build.push_back(RequestWorld::block(5, lift->getId(), {16, -8, 8}, {2, 1, 1}));
    ASSERT_TRUE(send([&] { return lift->getBodies().size() == 1; }));
    queues.m_exportCreation.push_back(static_cast<std::uint32_t>(lift->getId()));
    ASSERT_TRUE(send([&] { return !creations.empty(); }));
    ASSERT_NE(creations[0].find(kBlock.toString()), std::string::npos) << creations[0];
    queues.m_clearLift.push_back(static_cast<std::uint32_t>(lift->getId()));
    ASSERT_TRUE(send([&] { return lift->getBodies().empty(); }));
    // One more frame, so that the cleared bodies are out of the world before the import puts new
    // ones in the same place.
    world.frame();
    ImportCreationRequest import;
    import.liftId = static_cast<std::uint32_t>(lift->getId());
    ASSERT_TRUE(compressText(creations[0], import.creation));
    queues.m_importCreation.push_back(import);
    ASSERT_TRUE(send([&] { return lift->getBodies().size() == 1; })) << world.s.log.dump();
    // The 2x1x1 block survived the way through text: 2 cells again.
    EXPECT_EQ(world.cellsOf(**lift->getBodies().begin()), 2);

    // A text that is no creation is answered with its code.
    queues.m_clearLift.push_back(static_cast<std::uint32_t>(lift->getId()));
    ASSERT_TRUE(send([&] { return lift->getBodies().empty(); }));
    // The text is compressed properly, so unpacking works and the refusal comes from its content.
    // The lift id is still the one set above.
    ASSERT_TRUE(compressText("not a creation", import.creation));
    queues.m_importCreation.push_back(import);
    ASSERT_TRUE(send([&] { return !importResults.empty(); }));
    EXPECT_EQ(importResults[0].result, 4);
    EXPECT_TRUE(lift->getBodies().empty());
}

// The creation text with every "id" replaced by the order in which it first appears, so that
// texts of the same creation made of different objects compare equal.
std::string withIdsInOrder(const std::string& text)
{
    // Text that does not parse comes back with a prefix, so the comparison fails and shows what
    // was received.
    Json::Value root;
    if (!Json::Reader().parse(text, root)) return "not JSON: " + text;
    std::map<Json::Int64, int> order;
    // A std::function, because the lambda has to call itself by name. Plain values fall through
    // both branches untouched.
    std::function<void(Json::Value&)> walk = [&](Json::Value& value) {
        if (value.isObject()) {
            // JsonCpp returns member names sorted, so the numbering follows key order and not the
            // order in the text, and is the same on each run.
            for (const std::string& key : value.getMemberNames()) {
                Json::Value& member = value[key];
                // emplace leaves a known id alone, and the size is read before the insertion: ids
                // 57, 58, 57 become 0, 1, 0. References between objects therefore still match
                // after renumbering.
                if (key == "id" && member.isIntegral())
                    member = order.emplace(member.asInt64(), int(order.size())).first->second;
                else
                    walk(member);
            }
        } else if (value.isArray()) {
            for (Json::Value& element : value) walk(element);
        }
    };
    walk(root);
    return blueprint::renderBlueprint(root);
}

TEST_F(RequestsOverNetwork, AClientsLiftGoesToTextAndBackAsTheGoldenExportSays)
{
    PlaceLiftRecord liftRecord;
    liftRecord.position = {16, -8, 0};
    queues.m_placeLift.push_back(liftRecord);
    ASSERT_TRUE(send([&] { return world.s.registry->getLiftByOwner(user) != nullptr; }));
    const auto lift = world.s.registry->getLiftByOwner(user);
    const auto liftId = static_cast<std::uint32_t>(lift->getId());
    queues.m_build.push_back(RequestWorld::block(5, lift->getId(), {16, -8, 8}, {3, 1, 1}));
    ASSERT_TRUE(send([&] { return lift->getBodies().size() == 1; }));
    const auto body = *lift->getBodies().begin();
    // A button and a light on top of the beam (its cells start at y -8, z 8 in the body's grid).
    queues.m_build.push_back(RequestWorld::part(kButton, body->getId(), {0, -8, 9}));
    queues.m_build.push_back(RequestWorld::part(kLight, body->getId(), {2, -8, 9}));
    ASSERT_TRUE(send([&] { return world.findShape(kButton) && world.findShape(kLight); }));
    const auto button = world.findShape(kButton)->getController();
    const auto light = world.findShape(kLight)->getController();
    queues.m_connect.push_back({0x11, static_cast<std::uint32_t>(button->getId()), static_cast<std::uint32_t>(light->getId())});
    ASSERT_TRUE(send([&] { return button->findController(light); }));

    const std::string golden = readTextFile(std::string(VORLIX_TEST_FIXTURES) + "/creations/lift_export.json");
    // Stops here if the fixture is missing or empty, rather than reporting a misleading difference
    // in the export.
    ASSERT_FALSE(golden.empty());
    queues.m_exportCreation.push_back(liftId);
    ASSERT_TRUE(send([&] { return creations.size() == 1; }));
    // The golden text holds renumbered ids, so the export is renumbered before comparing; the raw
    // text is printed on failure.
    EXPECT_EQ(withIdsInOrder(creations[0]), golden) << creations[0];

    // Emptied and filled again from the text: the same objects, wired as before.
    queues.m_clearLift.push_back(liftId);
    ASSERT_TRUE(send([&] { return lift->getBodies().empty(); }));
    world.frame();
    ImportCreationRequest import;
    import.liftId = liftId;
    ASSERT_TRUE(compressText(creations[0], import.creation));
    queues.m_importCreation.push_back(import);
    ASSERT_TRUE(send([&] { return lift->getBodies().size() == 1; })) << world.s.log.dump();
    EXPECT_TRUE(importResults.empty()) << "a creation that fits is not answered";
    // The beam's 3 cells and one for each of the two parts.
    EXPECT_EQ(world.cellsOf(**lift->getBodies().begin()), 5);
    const auto newButton = world.findShape(kButton)->getController();
    const auto newLight = world.findShape(kLight)->getController();
    ASSERT_TRUE(newButton && newLight);
    // The old controller is still held by its shared pointer, so its address cannot be reused and
    // a different pointer proves a new object.
    EXPECT_NE(newButton, button);
    EXPECT_TRUE(newButton->findController(newLight));

    queues.m_exportCreation.push_back(liftId);
    ASSERT_TRUE(send([&] { return creations.size() == 2; }));
    EXPECT_EQ(withIdsInOrder(creations[1]), golden) << creations[1];
    // Guards the comparison above: equal raw texts would mean that the ids had not changed and the
    // renumbering had shown nothing.
    EXPECT_NE(creations[1], creations[0]) << "the objects are new, and so are their ids";

    // Another player's lift is neither filled nor copied; the client is told so.
    const auto other = world.s.registry->createLift(kBob, btVector3(-16, 8, 0), 0);
    queues.m_exportCreation.push_back(static_cast<std::uint32_t>(other->getId()));
    ASSERT_TRUE(send([&] { return creations.size() == 3; }));
    // The refusal still sends an answer, an empty text, which is why the wait above counts
    // answers.
    EXPECT_TRUE(creations[2].empty());
    import.liftId = static_cast<std::uint32_t>(other->getId());
    // The creation is the text that was imported successfully before, so the owner of the lift is
    // what makes the difference.
    queues.m_importCreation.push_back(import);
    ASSERT_TRUE(send([&] { return importResults.size() == 1; }));
    // A different code from the 4 that a text which is no creation gets.
    EXPECT_EQ(importResults[0].result, 0);
    EXPECT_TRUE(other->getBodies().empty());
}

}  // namespace
