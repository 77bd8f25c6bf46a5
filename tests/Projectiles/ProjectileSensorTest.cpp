// A projectile crossing a sensor's vision volume on its way to a block behind it.
#include <gtest/gtest.h>

#include "Interactables/ControllerTestSupport.h"
#include "Projectiles/ProjectileTestSupport.h"
#include "VorlixCommon/Interactables/ControllerCycle.h"
#include "VorlixCommon/Interactables/SensorController.h"

using namespace projectiletest;
using registrytest::at;

namespace {

constexpr float kBodyZ = 10.0f;
constexpr std::int32_t kShooter = 3;

class SensorInTheWay : public ::testing::Test {
protected:
    SensorInTheWay()
    {
        // A sensor part facing up at z = 10, its vision volume above it; a block wall behind it
        // at x = 2.
        auto host = world.session.registry->createStaticBody(at(0, 0, kBodyZ), 0);
        auto part = world.session.part({0, 0, 0}, {1, 1, 1});
        world.session.registry->attachShapeToBody(part, host, true);
        sensor = controllertest::make<SensorController>(500);
        world.session.registry->addController(sensor);
        part->setController(sensor);
        controllers.push_back(sensor);
        SensorSettings settings;
        settings.range = 10;
        settings.buttonMode = true;
        sensor->requestSettings(settings);
        BitStream request;
        sensor->writeClientState(request);
        BitStream in = controllertest::readerOf(request);
        sensor->readClientState(in);

        auto wall = world.session.registry->createStaticBody(at(0, 0, 0), 0);
        for (int z = 40; z <= 48; ++z) {
            for (int y = -4; y <= 4; ++y) {
                world.session.registry->attachShapeToBody(world.session.block({8, y, z}, {1, 1, 1}, 2), wall, true);
            }
        }
        for (int i = 0; i < 2; ++i) frame();
    }

    // One frame of one tick with the projectile step where the session runs it.
    bool frame()
    {
        g_physicsTickState.ticksThisFrame = 1;
        g_physicsTickState.tickNumber += 1;
        world.session.registry->onGameTick(1);
        world.manager->onGameTick();
        ControllerCycle::evaluateTick(controllers);
        world.manager->update(0);
        world.session.physics().execute(kPhysicsTickSeconds);
        ControllerCycle::physicsTick(controllers);
        world.session.physics().updateInterpolation();
        world.session.registry->synchronize(kPhysicsTickSeconds, 1);
        return sensor->isActive();
    }

    // Fires across the vision volume, 1 unit above the sensor, towards the wall; true when the
    // sensor was on in any frame until the wall was hit.
    bool shootAcross()
    {
        world.manager->fire("pellet", ProjectileOwnerKind_Player, kShooter, btVector3(-2, 0.125f, kBodyZ + 1.0f),
                            btVector3(40, 0, 0), kNoPoint, kNoPoint, 0);
        bool sawSensor = false;
        for (int i = 0; i < 8; ++i) sawSensor = frame() || sawSensor;
        return sawSensor;
    }

    ProjectileWorld world;
    std::shared_ptr<SensorController> sensor;
    std::vector<std::shared_ptr<ControllerBase>> controllers;
};

TEST_F(SensorInTheWay, TheSweepTriggersTheSensorAndHitsTheBlockBehindIt)
{
    world.services->characters[kShooter] = nullptr;
    EXPECT_TRUE(shootAcross());
    ASSERT_EQ(world.services->particles.size(), 1u);
    EXPECT_NEAR(world.services->particles[0].position.x(), 2.0f, 0.01f);
}

TEST_F(SensorInTheWay, AfterTheShooterIsGoneTheHitStillCountsButTheSensorIsLeftAlone)
{
    EXPECT_FALSE(shootAcross());
    EXPECT_EQ(world.services->particles.size(), 1u);
}

}  // namespace
