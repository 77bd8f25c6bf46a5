// The server's side of characters in a session with the real physics world and its flat ground
// (resting surface at kGroundSurface): placing a new character by a sweep, characters queued for the next tick,
// the character events sent to every object manager and the descriptions the server passes on.
#include <gtest/gtest.h>

#include "ObjectModel/RegistryTestSupport.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/Characters/CharacterCustomization.h"
#include "VorlixCommon/Physics/CharacterController.h"

using namespace registrytest;
using namespace std::string_literals;

namespace {

void tick(ServerSession& s)
{
    g_physicsTickState.ticksThisFrame = 1;
    g_physicsTickState.tickNumber += 1;
    s.registry->onGameTick(1);
}

}  // namespace

TEST(CharacterServer, SweepCapsulePlacesOnWhatIsBelow)
{
    ServerSession s;
    ASSERT_EQ(s.worlds->getSessionWorld()->getWorldId(), 0);
    // A slab 2 by 2 wide from z = 1.75 up to 2, its near side at x = 10.
    auto tower = s.registry->createStaticBody(at(10.0f, 10.0f, 1.75f), 0);
    s.registry->attachShapeToBody(s.block({0, 0, 0}, {8, 8, 1}), tower, true);
    tick(s);
    struct Case {
        const char* name;
        btVector3 from;
        btVector3 delta;
        btVector3 expected;
    };
    // The standing capsule's lowest point is 0.7 below its centre.
    const std::vector<Case> cases = {
        {"onto the ground", {-5, -5, 100}, {0, 0, -200}, {-5, -5, kGroundSurface + 0.7f}},
        {"onto the block", {11, 11, 100}, {0, 0, -200}, {11, 11, 2.7f}},
        {"nothing in the way", {-5, -5, 100}, {0, 0, 50}, {-5, -5, 150}},
        {"sideways into the block", {5, 11, 1.875f}, {10, 0, 0}, {9.7f, 11, 1.875f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const btVector3 placed = Character::sweepCapsule(c.from, c.delta);
        EXPECT_NEAR(placed.x(), c.expected.x(), 0.02f);
        EXPECT_NEAR(placed.y(), c.expected.y(), 0.02f);
        EXPECT_NEAR(placed.z(), c.expected.z(), 0.02f);
    }
}

TEST(CharacterServer, SweepCapsuleWithoutAWorldStaysAtItsStart)
{
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    ServerSession s(false);
    EXPECT_EQ(Character::sweepCapsule(btVector3(1, 2, 3), btVector3(0, 0, -100)), btVector3(1, 2, 3));
}

TEST(CharacterServer, PendingCharactersAreMadeInTheNextTick)
{
    ServerSession s;
    const std::uint16_t world = s.worlds->getSessionWorld()->getWorldId();
    s.registry->queuePendingCharacter({41, world, 7001, "", btVector3(1, 2, 0.72f)});
    s.registry->queuePendingCharacter({42, world, 7002, "", btVector3(3, 4, 0.72f)});
    EXPECT_EQ(s.registry->getCharacter(41), nullptr);
    tick(s);
    EXPECT_EQ(s.registry->getPendingCharacterCount(), 0u);
    for (auto [id, owner] : {std::pair{41, 7001ull}, std::pair{42, 7002ull}}) {
        SCOPED_TRACE(id);
        std::shared_ptr<Character> character = s.registry->getCharacter(id);
        ASSERT_NE(character, nullptr);
        EXPECT_EQ(character->getOwnerId(), owner);
        EXPECT_EQ(character->getWorldId(), world);
        // Made before the character walk of the same tick: its controller is in the world.
        EXPECT_NE(character->getController()->getGhostObject()->getBroadphaseHandle(), nullptr);
    }
    EXPECT_NEAR(s.registry->getCharacter(42)->getPosition().x(), 3.0f, 1e-5f);
}

TEST(CharacterServer, EventsGoToTheObjectManagersAsIdThenByte)
{
    ServerSession s;
    MessageManager messages;
    std::vector<std::vector<std::uint8_t>> received;
    messages.registerReceiver(MessageManager::Receiver_GameObjectManager, [&](BitStream& payload) {
        received.emplace_back(payload.getData(), payload.getData() + payload.getNumberOfBytesUsed());
    });
    auto character =
        s.registry->makeCharacter(0x01020304, s.worlds->getSessionWorld()->getWorldId(), 1, "", btVector3(0, 0, 1));
    character->broadcastEvent(std::uint8_t(ECharacterEvent::RemovalDone));
    character->broadcastEvent(std::uint8_t(ECharacterEvent::Jump));
    // The queue goes to the server, which hands it on; reading it back gives the records as sent.
    BitStream sent = messages.broadcastStream();
    messages.dispatch(sent);
    const std::vector<std::vector<std::uint8_t>> expected = {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 6}};
    EXPECT_EQ(received, expected);
}

// The server passes a player's description to everyone; one it refuses leaves the default.
TEST(CharacterServer, DescriptionsOfAnotherFormKeepTheDefault)
{
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
    };
    const std::string female = "{\"version\":1,\"character\":{\"features\":{\"head\":{\"name\":\"char_female_head01\"}},"
                               "\"name\":\"char_female\"},\"extra\":[1,2]}";
    const std::vector<Case> cases = {
        {"the default", CharacterCustomization::defaultText(), true},
        {"another kind with other members", female, true},
        {"version only", "{\"version\":1}", true},
        {"empty object", "{}", false},
        {"version 2", "{\"version\":2}", false},
        {"version as text", "{\"version\":\"1\"}", false},
        {"not an object", "[1]", false},
        {"not JSON", "{\"version\":1", false},
        {"trailing bytes", "{\"version\":1} x", false},
        {"character not an object", "{\"version\":1,\"character\":3}", false},
        {"character without name", "{\"version\":1,\"character\":{}}", false},
        {"feature without name", "{\"version\":1,\"character\":{\"name\":\"a\",\"features\":{\"head\":{}}}}", false},
        {"feature name not text", "{\"version\":1,\"character\":{\"name\":\"a\",\"features\":{\"head\":{\"name\":5}}}}",
         false},
        {"zero byte inside", "{\"version\":1,\"x\":\"a\0b\"}"s, false},
        {"longer than the buffer", "{\"version\":1,\"x\":\"" + std::string(2040, 'a') + "\"}", false},
        {"exactly the buffer", "{\"version\":1,\"x\":\"" + std::string(2047 - 20, 'a') + "\"}", true},
    };
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    ServerSession s;
    std::int32_t id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CharacterCustomization::isAcceptable(c.text), c.accepted);
        auto character = s.registry->makeCharacter(++id, s.worlds->getSessionWorld()->getWorldId(), 1, c.text,
                                                   btVector3(float(id), 0, 1));
        ASSERT_NE(character, nullptr);
        EXPECT_EQ(character->getCustomization(), c.accepted ? c.text : CharacterCustomization::defaultText());
    }
}
