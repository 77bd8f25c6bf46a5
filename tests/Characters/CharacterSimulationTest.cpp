// Characters in a server session with the real physics world and its flat ground (top face at
// z = 0): walking at the input's speed, jumping, crouching and riding a moving body.
#include <gtest/gtest.h>

#include "ObjectModel/RegistryTestSupport.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/Physics/CharacterController.h"

using namespace registrytest;

namespace {

// The standing capsule's centre stands 0.7 above what it stands on.
constexpr float kStandingCentre = kGroundSurface + 0.7f;

struct CharacterSession : ServerSession {
    std::shared_ptr<Character> spawn(const btVector3& position)
    {
        return registry->createCharacter(worlds->getSessionWorld()->getWorldId(), 76561, "", position);
    }
    // One frame of one tick as the session runs it, with the walk velocities set first.
    void frames(int count, const std::function<void()>& beforeStep = {})
    {
        for (int i = 0; i < count; ++i) {
            g_physicsTickState.ticksThisFrame = 1;
            g_physicsTickState.tickNumber += 1;
            g_physicsTickState.frameDeltaTime = kPhysicsTickSeconds;
            registry->onGameTick(1);
            registry->synchronizedUpdate(kPhysicsTickSeconds);
            registry->updateMovement(kPhysicsTickSeconds);
            if (beforeStep) beforeStep();
            physics().execute(kPhysicsTickSeconds);
            physics().updateInterpolation();
            registry->synchronize(kPhysicsTickSeconds, 1);
        }
    }
    static MovementState input(std::uint8_t flags, float heading = 0.0f)
    {
        MovementState state;
        state.flags = flags;
        state.heading = heading;
        return state;
    }
};

}  // namespace

TEST(CharacterSimulation, WalksAtTheSpeedOfItsInput)
{
    struct Case {
        const char* name;
        std::uint8_t flags;
        float speed;
    };
    const std::vector<Case> cases = {
        {"walk", MovementFlag::Moving, 4.0f},
        {"sprint", MovementFlag::Moving | MovementFlag::Sprint, 8.0f},
        {"aim", MovementFlag::Moving | MovementFlag::Aim | MovementFlag::Sprint, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CharacterSession s;
        auto character = s.spawn(btVector3(0, 0, kStandingCentre + 0.02f));
        ASSERT_NE(character, nullptr);
        s.frames(10);
        EXPECT_TRUE(character->isOnGround());
        character->setMovementState(CharacterSession::input(c.flags, 1.5707964f));
        s.frames(60);
        EXPECT_NEAR(character->getVelocity().y(), c.speed, 0.05f * c.speed);
        EXPECT_NEAR(character->getVelocity().x(), 0.0f, 0.05f);
        EXPECT_NEAR(character->getPosition().z(), kStandingCentre, 0.02f);
        EXPECT_TRUE(character->isOnGround());
    }
}

TEST(CharacterSimulation, WalksWhereItLooks)
{
    struct Case {
        const char* name;
        float heading;  // the keys, in the character's frame: pi/2 ahead, 0 right
        float yaw;      // the view: 0 along +Y, growing counter-clockwise
        btVector3 direction;
    };
    constexpr float kQuarter = 1.5707964f;
    const std::vector<Case> cases = {
        {"ahead, looking along +Y", kQuarter, 0.0f, btVector3(0, 1, 0)},
        {"ahead, looking along -X", kQuarter, kQuarter, btVector3(-1, 0, 0)},
        {"right, looking along -X", 0.0f, kQuarter, btVector3(0, 1, 0)},
        {"back, looking along -Y", -kQuarter, 2 * kQuarter, btVector3(0, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CharacterSession s;
        auto character = s.spawn(btVector3(0, 0, kStandingCentre + 0.02f));
        s.frames(10);
        MovementState state = CharacterSession::input(MovementFlag::Moving, c.heading);
        state.yaw = c.yaw;
        character->setMovementState(state);
        s.frames(60);
        const btVector3 velocity = character->getVelocity();
        EXPECT_NEAR(velocity.x(), 4.0f * c.direction.x(), 0.2f);
        EXPECT_NEAR(velocity.y(), 4.0f * c.direction.y(), 0.2f);
    }
}

TEST(CharacterSimulation, JumpsAndLandsAgain)
{
    CharacterSession s;
    auto character = s.spawn(btVector3(0, 0, kStandingCentre + 0.02f));
    s.frames(10);
    const float standing = character->getPosition().z();
    EXPECT_NEAR(standing, kStandingCentre, 0.06f);
    character->setMovementState(CharacterSession::input(MovementFlag::Jump));
    s.frames(1);
    character->setMovementState(CharacterSession::input(0));
    float highest = standing;
    bool leftGround = false;
    for (int i = 0; i < 40; ++i) {
        s.frames(1);
        highest = std::max(highest, character->getPosition().z());
        leftGround |= !character->isOnGround();
    }
    EXPECT_TRUE(leftGround);
    // Jump speed 7 against gravity 20: about 7^2 / 40 = 1.2 up.
    EXPECT_NEAR(highest - standing, 49.0f / 40.0f, 0.2f);
    s.frames(20);
    EXPECT_TRUE(character->isOnGround());
    EXPECT_NEAR(character->getPosition().z(), standing, 0.06f);
}

TEST(CharacterSimulation, CrouchingLowersTheCapsuleAndTheSpeed)
{
    CharacterSession s;
    auto character = s.spawn(btVector3(0, 0, kStandingCentre + 0.02f));
    s.frames(10);
    const float standing = character->getPosition().z();
    character->setMovementState(CharacterSession::input(MovementFlag::Crouch));
    s.frames(5);
    EXPECT_TRUE(character->isCrouching());
    EXPECT_NEAR(character->getPosition().z(), standing - 0.3f, 0.03f);

    EXPECT_FLOAT_EQ(character->getWalkSpeed(), 3.0f);
}

// After crouching on flat ground the character gets a new input: it stands up again only where
// the standing capsule has room, and while crouched it rests on the ground without bouncing.
TEST(CharacterSimulation, CrouchedPostureFollowsInputAndRoom)
{
    constexpr float kCrouchedCentre = kStandingCentre - 0.3f;
    constexpr float kNorth = 1.5707964f;
    struct Case {
        const char* name;
        bool lowCeiling;  // a slab whose underside is at z = 1: room to crouch, not to stand
        std::uint8_t flags;
        bool crouching;
        float centre;
        float speed;
    };
    const std::vector<Case> cases = {
        {"released with room stands up", false, 0, false, kStandingCentre, 0.0f},
        {"released under a ceiling stays down", true, 0, true, kCrouchedCentre, 0.0f},
        {"held stays down", false, MovementFlag::Crouch, true, kCrouchedCentre, 0.0f},
        {"walks crouched", false, MovementFlag::Crouch | MovementFlag::Moving, true, kCrouchedCentre, 3.0f},
        {"walks on under a ceiling", true, MovementFlag::Moving, true, kCrouchedCentre, 3.0f},
        {"released walking stands up", false, MovementFlag::Moving, false, kStandingCentre, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CharacterSession s;
        auto character = s.spawn(btVector3(0, 0, kStandingCentre + 0.02f));
        s.frames(10);
        character->setMovementState(CharacterSession::input(MovementFlag::Crouch));
        s.frames(20);
        ASSERT_TRUE(character->isCrouching());
        // The ceiling comes once the character is down: standing, it would have been inside it.
        if (c.lowCeiling) {
            auto ceiling = s.registry->createStaticBody(at(-5.0f, -5.0f, 1.0f), 0);
            s.registry->attachShapeToBody(s.block({0, 0, 0}, {40, 40, 1}), ceiling, true);
        }
        character->setMovementState(CharacterSession::input(c.flags, kNorth));
        s.frames(20);
        for (int i = 0; i < 20; ++i) {
            s.frames(1);
            SCOPED_TRACE(i);
            ASSERT_NEAR(character->getPosition().z(), c.centre, 0.02f);
            ASSERT_TRUE(character->isOnGround());
        }
        EXPECT_EQ(character->isCrouching(), c.crouching);
        EXPECT_NEAR(character->getVelocity().y(), c.speed, 0.05f * c.speed + 0.02f);
    }
}

TEST(CharacterSimulation, StandsOnAMovingBody)
{
    CharacterSession s;
    // A 2 x 2 slab, 0.25 thick, floating at z = 1 and driven along +x at 1 unit per second.
    auto platform = s.registry->createDynamicBody(at(-1.0f, -1.0f, 1.0f), 0);
    s.registry->attachShapeToBody(s.block({0, 0, 0}, {8, 8, 1}), platform, true);
    const auto drive = [&] {
        btRigidBody* rb = s.registry->getBodyProxy(platform->getId())->getRigidBody();
        rb->setGravity(btVector3(0, 0, 0));
        rb->setLinearVelocity(btVector3(1.0f, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
        rb->activate(true);
    };
    s.frames(1, drive);
    auto character = s.spawn(btVector3(0, 0, 1.25f + kStandingCentre + 0.02f));
    s.frames(20, drive);
    ASSERT_TRUE(character->isOnGround());
    const float startCharacter = character->getPosition().x();
    const float startPlatform = s.registry->getBodyProxy(platform->getId())->getWorldTransform().getOrigin().x();
    s.frames(40, drive);
    const float platformMoved =
        s.registry->getBodyProxy(platform->getId())->getWorldTransform().getOrigin().x() - startPlatform;
    EXPECT_NEAR(platformMoved, 1.0f, 0.05f);
    EXPECT_NEAR(character->getPosition().x() - startCharacter, platformMoved, 0.1f);
    EXPECT_TRUE(character->isOnGround());
    EXPECT_NEAR(character->getPosition().z(), 1.25f + kStandingCentre, 0.06f);
}

TEST(CharacterSimulation, CreationLineNamesIdWorldPositionAndOwnerInItsOwnColour)
{
    struct Case {
        std::uint16_t world;
        btVector3 position;
        std::uint64_t owner;
        const char* rest;  // the line after "id=<id>, "
    };
    // The far-off position once cut the line short before the owner; it is filed in a world that
    // does not exist, so no physics sees it.
    const Case cases[] = {
        {0, {1.5f, -2.25f, 3.0f}, 76561, "world=0, pos=(1.50000,-2.25000,3.00000), ownerId=76561"},
        {0, {0.0f, 0.0f, 0.1f}, 0, "world=0, pos=(0.00000,0.00000,0.10000), ownerId=0"},
        {7,
         {-1e30f, 1e30f, -1e30f},
         18446744073709551615ull,
         "world=7, pos=(-1000000015047466219876688855040.00000,1000000015047466219876688855040.00000,"
         "-1000000015047466219876688855040.00000), ownerId=18446744073709551615"},
    };
    CharacterSession s;
    for (const Case& c : cases) {
        s.log.clear();
        auto character = s.registry->createCharacter(c.world, c.owner, "", c.position);
        ASSERT_TRUE(character);
        const std::string expected = "Created character: id=" + std::to_string(character->getId()) + ", " + c.rest;
        EXPECT_EQ(s.log.colourOf(expected), 11) << s.log.dump();
        EXPECT_EQ(s.log.lines().front().flags, LogFlag::Default);
    }
}

TEST(CharacterSimulation, RegistryFilesCharactersWithTheirControllers)
{
    CharacterSession s;
    auto character = s.spawn(btVector3(0, 0, 3));
    EXPECT_EQ(s.registry->getCharacter(character->getId()), character);
    EXPECT_TRUE(s.log.contains("Created character: id="));
    EXPECT_NE(character->getController()->getGhostObject()->getBroadphaseHandle(), nullptr);
    character->destroy();
    EXPECT_EQ(s.registry->getCharacter(character->getId()), character);
    s.frames(1);
    EXPECT_EQ(s.registry->getCharacter(character->getId()), nullptr);
    EXPECT_EQ(character->getController()->getGhostObject()->getBroadphaseHandle(), nullptr);
}

// A heavy block stands on a light one in front of the character, which walks into them and over
// them: the pair, knee high and top heavy, tips over as it is shoved along. Welded, they are one
// body: both blocks go along and stay face to face. Loose, the push takes the upper block away
// from the lower one.
TEST(CharacterSimulation, WalkingIntoAWeldedPairShovesBothBlocksAlongTogether)
{
    struct Case {
        const char* name;
        bool welded;
    };
    for (const Case& c : {Case{"welded", true}, Case{"loose", false}}) {
        SCOPED_TRACE(c.name);
        CharacterSession s;
        // Blocks of two kinds, which stay two shapes side by side.
        const auto blockOf = [&](std::uint8_t kind, float density) {
            return s.registry->createChildShape({0, 0, 0}, {0, 0, 1}, {1, 0, 0},
                                                std::make_shared<BoxShape>(uuidOf(kind), 0xFFFFFFFFu, Vec3i{1, 1, 1}, density, true));
        };
        // Block corners: the lower block on the ground 1 ahead of the character, the upper on it.
        auto lowerBody = s.registry->createDynamicBody(at(1.0f, -0.125f, kGroundSurface), 0);
        auto upperBody = s.registry->createDynamicBody(at(1.0f, -0.125f, kGroundSurface + 0.25f), 0);
        const auto lower = blockOf(1, 250.0f);
        const auto upper = blockOf(2, 1250.0f);
        s.registry->attachShapeToBody(lower, lowerBody, true);
        s.registry->attachShapeToBody(upper, upperBody, true);
        if (c.welded) ASSERT_TRUE(RigidBody::weldCreation(upper, mat4iTranslation({0, 0, 1}), lower, nullptr));
        ASSERT_EQ(upper->getParentBody() == lower->getParentBody(), c.welded);

        // The middle of a block in the world, where the physics has it.
        const auto middle = [&](const std::shared_ptr<ChildShape>& block) {
            const auto body = std::static_pointer_cast<RigidBody>(block->getParentBody());
            return s.registry->getBodyProxy(body->getId())->getWorldTransform() * block->getLocalTransform().getOrigin();
        };
        auto character = s.spawn(btVector3(0, 0, kStandingCentre + 0.02f));
        s.frames(20);
        const btVector3 lowerBefore = middle(lower), upperBefore = middle(upper);
        ASSERT_NEAR((upperBefore - lowerBefore).z(), 0.25f, 0.01f);

        // Along +x for a second, then standing until the blocks have come to rest.
        MovementState walk = CharacterSession::input(MovementFlag::Moving, 1.5707964f);
        walk.yaw = -1.5707964f;
        character->setMovementState(walk);
        s.frames(40);
        character->setMovementState(CharacterSession::input(0));
        s.frames(80);

        const float lowerMoved = middle(lower).x() - lowerBefore.x(), upperMoved = middle(upper).x() - upperBefore.x();
        const float apart = (middle(upper) - middle(lower)).length();
        if (c.welded) {
            EXPECT_GT(lowerMoved, 0.8f) << "the lower block stayed behind";
            EXPECT_GT(upperMoved, 0.8f) << "the upper block stayed behind";
            EXPECT_NEAR(apart, 0.25f, 0.02f) << "the welded blocks came apart";
        } else {
            EXPECT_GT(std::max(lowerMoved, upperMoved), 0.8f) << "the walk shoved nothing";
            EXPECT_GT(apart, 0.5f) << "the loose blocks went along together";
        }
    }
}
