// Where a character is drawn between ticks, where its model and ray-test object go, and what a
// frame with or without ticks changes.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <json/json.h>

#include "CharacterRig.h"
#include "ObjectModel/RegistryTestSupport.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Interactables/SeatController.h"
#include "game/Character/AnimatedCharacter.h"
#include "game/Character/AnimatedCharacterMovement.h"
#include "game/Character/RagDoll.h"
#include "game/ObjectModel/GameObjectManager.h"
#include "support/TestSupport.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/Physics/CharacterController.h"
#include "game/ObjectModel/CharacterGraphics.h"

namespace {

constexpr std::uint64_t kOtherUser = 0x1100001000000002ull;

void expectNear(const btVector3& actual, const btVector3& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-4f);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-4f);
    EXPECT_NEAR(actual.z(), expected.z(), 1e-4f);
}

class CharacterGraphicsTest : public ::testing::Test {
protected:
    // A character that moved by velocity / 40 in its last tick and stands at `position`.
    std::shared_ptr<Character> moving(const btVector3& position, const btVector3& velocity)
    {
        auto character = std::make_shared<Character>(3, 0, kOtherUser, position);
        character->setSelf(character);
        character->initialize();
        character->getController()->teleport(position);
        character->getController()->setStepStartPosition(position - velocity / 40.0f);
        character->onGameTick();
        return character;
    }

    // Graphics on services that report the given ticks and remainder and nothing else.
    std::unique_ptr<CharacterGraphics> graphics(const std::uint32_t& ticks, const float& remainder)
    {
        CharacterGraphics::Services services;
        services.ticksThisFrame = [&ticks] { return ticks; };
        services.tickRemainder = [&remainder] { return remainder; };
        auto made = std::make_unique<CharacterGraphics>(services);
        made->initialize();
        return made;
    }

    registrytest::ServerSession session{false};
};

TEST_F(CharacterGraphicsTest, DrawnPositionRunsAheadOfTheLastTick)
{
    struct Case {
        std::uint32_t ticks;
        float remainder;
        float ahead;  // seconds the velocity is carried forward
    };
    const std::vector<Case> cases = {{1, 0.0f, 0.0f}, {1, 0.01f, 0.01f}, {0, 0.02f, 0.02f}, {2, 0.01f, 0.035f}, {2, 0.0f, 0.025f}};
    const btVector3 position(1, 2, 3);
    const btVector3 velocity(4, -2, 8);
    auto character = moving(position, velocity);
    expectNear(character->getVelocity(), velocity);
    std::uint32_t ticks = 0;
    float remainder = 0.0f;
    auto shown = graphics(ticks, remainder);
    shown->setCharacterData(character);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ticks << " ticks, remainder " << c.remainder);
        ticks = c.ticks;
        remainder = c.remainder;
        shown->synchronizedUpdate(0.016f);
        const btVector3 drawn = position + velocity * c.ahead;
        expectNear(shown->getDrawnPosition(), drawn);
        expectNear(CharacterGraphics::drawnPosition(*character, c.ticks, c.remainder), drawn);
        // The model stands on its feet, 0.7 below the capsule centre.
        expectNear(shown->getModelPose().position, drawn - btVector3(0, 0, 0.7f));
        // Rays find the character where it is seen.
        expectNear(character->getController()->getRayObject()->getWorldTransform().getOrigin(), drawn);
    }
    shown->setCharacterData(nullptr);
    shown->shutdown();
}

TEST_F(CharacterGraphicsTest, WindAndSurfaceChangeOnlyInFramesWithTicks)
{
    std::uint32_t ticks = 0;
    float remainder = 0.0f;
    auto shown = graphics(ticks, remainder);
    struct Case {
        float speed;
        std::uint32_t ticks;
        float wind;
    };
    // Wind rises from 17 units per second and is full at 22; a frame without ticks keeps it.
    const std::vector<Case> cases = {{10, 1, 0.0f}, {19.5f, 1, 0.5f}, {40, 0, 0.5f}, {30, 2, 1.0f}, {17, 1, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        auto character = moving({0, 0, 0}, {c.speed, 0, 0});
        shown->setCharacterData(character);
        shown->onTicks(c.ticks);
        EXPECT_NEAR(shown->getWindStrength(), c.wind, 1e-4f);
        // Nothing under the feet: the last surface stays.
        EXPECT_EQ(shown->getSurface(), 0);
    }
    shown->setCharacterData(nullptr);
}

}  // namespace

namespace {

// A character sitting down in a seat of a static body, and getting up again: the rag doll of
// the seat's file is made the first frame it sits, pinned to the seat's shape, and goes when it
// stands.
TEST(CharacterGraphicsSeat, TheRagDollHangsInTheSeatWhileTheCharacterSits)
{
    testsupport::RecordingConsole console;
    testsupport::TempFolder folder;
    std::filesystem::create_directories(folder / "Data/Character");
    std::ofstream(folder / "Data/Character/doll.json") << R"({"male": {"ragdoll": [
        {"name": "Hips", "bone": "Hips", "offset": {"z": 1}, "shape": {"sphere": {}}},
        {"name": "Head", "parent": "Hips", "bone": "Head", "offset": {"z": 6}, "shape": {"sphere": {}}}]}})";
    DirectoryManager directories;
    directories.addPathVariable("$GAME_DATA", folder / "Data");

    registrytest::ServerSession session{false};
    session.registry.reset();
    session.registry = std::make_unique<GameObjectManager>();
    auto body = session.registry->createStaticBody(registrytest::at(0, 0, 0), 0);
    auto part = session.part({4, 0, 0}, {1, 1, 1});
    session.registry->attachShapeToBody(part, body, true);
    auto seat = std::make_shared<SeatController>(40);
    seat->setSelf(seat);
    Json::Value definition;
    definition["ragdollFile"] = "$GAME_DATA/Character/doll.json";
    ASSERT_TRUE(seat->loadDefinition(definition));
    part->setController(seat);
    ASSERT_TRUE(session.registry->addController(seat));

    auto character = std::make_shared<Character>(3, 0, kOtherUser, btVector3(0, 0, 1));
    character->setSelf(character);
    character->initialize();
    ASSERT_TRUE(character->setCustomization("char_male"));

    characterrig::Rig rig;
    CharacterGraphics::Services services;
    services.meshServices = [&rig] { return rig.services(); };
    services.ticksThisFrame = [] { return 1u; };
    services.tickRemainder = [] { return 0.0f; };
    CharacterGraphics graphics(services);
    graphics.initialize();
    graphics.createAnimatedCharacter();
    graphics.setCharacterData(character);
    AnimatedCharacter& animated = *graphics.getAnimatedCharacter();
    ASSERT_NE(animated.shared->mesh, nullptr);
    ASSERT_NE(animated.shared->mesh->getSkeleton(), nullptr);

    graphics.synchronizedUpdate(0.016f);
    EXPECT_EQ(graphics.getRagDoll(), nullptr);
    EXPECT_FALSE(animated.shared->ragDollActive);

    ASSERT_TRUE(character->setSeatController(seat));
    ASSERT_TRUE(character->isSeated());
    animated.equippedItem.instanceId = 7;
    graphics.synchronizedUpdate(0.016f);
    const std::shared_ptr<RagDoll2> ragDoll = graphics.getRagDoll();
    ASSERT_NE(ragDoll, nullptr);
    EXPECT_TRUE(animated.shared->ragDollActive);
    EXPECT_EQ(animated.ragDollName, "$GAME_DATA/Character/doll.json");
    EXPECT_TRUE(animated.ragDollMale);
    EXPECT_EQ(ragDoll->getHostShapeId(), part->getId());
    EXPECT_EQ(ragDoll->getBodies().size(), 2u);
    // The model waits at the origin, unturned and empty-handed: the rag doll places its bones.
    EXPECT_EQ(animated.position, glm::vec3(0.0f));
    EXPECT_EQ(animated.yaw, 0.0f);
    EXPECT_EQ(animated.equippedItem, ItemData{});

    // The next frame keeps the same rag doll.
    graphics.synchronizedUpdate(0.016f);
    EXPECT_EQ(graphics.getRagDoll(), ragDoll);

    character->setSeatController(nullptr);
    graphics.synchronizedUpdate(0.016f);
    EXPECT_EQ(graphics.getRagDoll(), nullptr);
    EXPECT_EQ(animated.getRagDoll(), nullptr);
    EXPECT_FALSE(animated.shared->ragDollActive);
    EXPECT_EQ(console.count("RagDoll2"), 0) << console.dump();

    graphics.setCharacterData(nullptr);
    graphics.shutdown();
    EXPECT_EQ(graphics.getAnimatedCharacter(), nullptr);
}

}  // namespace

namespace {

// A character dropped onto the flat ground (top face at z = 0): the landing is as hard as the
// fall was fast, so a longer drop lands harder.
float landingStrengthAfterDrop(float height)
{
    registrytest::ServerSession session;
    characterrig::Rig rig;
    CharacterGraphics::Services services;
    services.meshServices = [&rig] { return rig.services(); };
    services.ticksThisFrame = [] { return 1u; };
    services.tickRemainder = [] { return 0.0f; };
    CharacterGraphics graphics(services);
    graphics.initialize();
    graphics.createAnimatedCharacter();
    // The standing capsule's centre is 0.7 above its feet.
    auto character = session.registry->createCharacter(session.worlds->getSessionWorld()->getWorldId(), kOtherUser, "",
                                                       btVector3(0, 0, 0.7f + height));
    EXPECT_NE(character, nullptr);
    if (!character) return -1.0f;
    graphics.setCharacterData(character);
    AnimatedCharacterMovement& movement = *graphics.getAnimatedCharacter()->getMovement();
    float strength = -1.0f;
    for (int tick = 0; tick < 120 && strength < 0.0f; ++tick) {
        g_physicsTickState.ticksThisFrame = 1;
        g_physicsTickState.tickNumber += 1;
        g_physicsTickState.frameDeltaTime = kPhysicsTickSeconds;
        session.registry->onGameTick(1);
        session.registry->synchronizedUpdate(kPhysicsTickSeconds);
        session.registry->updateMovement(kPhysicsTickSeconds);
        session.physics().execute(kPhysicsTickSeconds);
        session.physics().updateInterpolation();
        session.registry->synchronize(kPhysicsTickSeconds, 1);
        graphics.onTicks(1);
        graphics.preRender(kPhysicsTickSeconds, character->isOnGround(), false, character->getPosition(),
                           character->getVelocity());
        // The land clock starts at the landing.
        if (movement.landTimer >= 0.0f) strength = movement.landStrength;
    }
    EXPECT_LT(movement.fallVelocity.z, 0.0f) << "a drop of " << height;
    graphics.setCharacterData(nullptr);
    graphics.shutdown();
    return strength;
}

TEST(CharacterGraphicsFall, ALongerDropLandsHarder)
{
    const float low = landingStrengthAfterDrop(0.45f);
    const float high = landingStrengthAfterDrop(3.0f);
    // 0.2 is the floor a landing without any fall speed gets.
    EXPECT_GT(low, 0.2f);
    EXPECT_LT(low, high);
    EXPECT_FLOAT_EQ(high, 1.0f);
}

}  // namespace
