// The session's projectile services in a real world: a player's shot starts inside the shooter's
// own capsule, passes through it and strikes what stands in front.
#include <gtest/gtest.h>

#include "Projectiles/ProjectileTestSupport.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/Physics/PhysicsProxy.h"
#include "game/Session/SessionProjectileServices.h"

using namespace projectiletest;

namespace {

// The standing capsule's centre stands 0.7 above what it stands on.
constexpr float kStandingCentreHeight = 0.72f;

// The session's services, noting which characters a hit pushed.
class PushNotingServices : public SessionProjectileServices {
public:
    bool pushCharacter(std::int32_t characterId, const btVector3& impulse) override
    {
        pushed.push_back(characterId);
        return SessionProjectileServices::pushCharacter(characterId, impulse);
    }
    std::vector<std::int32_t> pushed;
};

struct ShooterWorld {
    ShooterWorld()
    {
        manager = std::make_unique<ProjectileManager>(services, channel);
        manager->loadDefinitionText(kDefinitions);
        manager->addWorld(0, &session.physics());
        manager->setCurrentWorld(0);
    }
    ~ShooterWorld() { manager.reset(); }

    std::shared_ptr<Character> spawn(const btVector3& position)
    {
        return session.registry->createCharacter(session.worlds->getSessionWorld()->getWorldId(), 76561, "", position);
    }
    void runFrame()
    {
        session.runFrames(1);
        manager->onGameTick();
        manager->update(0);
    }

    registrytest::ServerSession session;
    std::shared_ptr<PushNotingServices> services = std::make_shared<PushNotingServices>();
    std::shared_ptr<RecordingChannel> channel = std::make_shared<RecordingChannel>();
    std::unique_ptr<ProjectileManager> manager;
};

}  // namespace

TEST(SessionProjectileServices, APlayersShotPassesItsOwnCapsuleAndHitsTheCharacterInFront)
{
    ShooterWorld world;
    auto shooter = world.spawn(btVector3(0, 0, kStandingCentreHeight));
    auto target = world.spawn(btVector3(4, 0, kStandingCentreHeight));
    ASSERT_TRUE(shooter && target);
    world.runFrame();

    world.manager->fire("pebble", ProjectileOwnerKind_Player, std::uint32_t(shooter->getId()),
                        btVector3(0, 0, kStandingCentreHeight + 0.3f), btVector3(40, 0, 0), kNoPoint, kNoPoint, 0);
    for (int i = 0; i < 8; ++i) world.runFrame();

    // Erased after its hit, and the hit was the target: the shooter was not pushed.
    EXPECT_EQ(world.manager->getCurrentWorld()->getInstanceCount(), 0u);
    EXPECT_EQ(world.services->pushed, std::vector<std::int32_t>{target->getId()});
}

TEST(SessionProjectileServices, TheShooterIsFoundOnlyWhileItsCharacterExists)
{
    ShooterWorld world;
    auto shooter = world.spawn(btVector3(0, 0, kStandingCentreHeight));
    world.runFrame();
    SessionProjectileServices services;
    const btCollisionObject* rayObject = nullptr;
    ASSERT_TRUE(services.findCharacter(shooter->getId(), rayObject));
    ASSERT_NE(rayObject, nullptr);
    EXPECT_EQ(PhysicsProxy::fromObject(rayObject)->getProxyType(), PhysicsProxyType::Character);
    EXPECT_FALSE(services.findCharacter(shooter->getId() + 1000, rayObject));
}
