// The sensor in a small real physics world: what its sweep sees, how button, switch and colour
// modes turn that into an output, its vision volume, projectile triggers and its state channels.
#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "ObjectModel/RegistryTestSupport.h"
#include "VorlixCommon/Interactables/ControllerCycle.h"
#include "VorlixCommon/Interactables/LogicController.h"
#include "VorlixCommon/Interactables/SensorController.h"
#include "VorlixCommon/Physics/PhysicsQueries.h"

using namespace controllertest;
using registrytest::at;

namespace {

// The sensor's part fills cell (0, 0, 0) of a body at this height, so its centre, from which the
// tests measure, lies at 10.125.
constexpr float kBodyZ = 10.0f;

// Holds a server session with one sensor on a static body and steps it by hand. The session is
// declared before everything that lives in it, because members are released in reverse order: the
// pointers to bodies and sensor go first, the session after them.
class SensorWorld {
public:
    SensorWorld()
    {
        hostBody = session.registry->createStaticBody(at(0, 0, kBodyZ), 0);
        hostPart = session.part({0, 0, 0}, {1, 1, 1});
        session.registry->attachShapeToBody(hostPart, hostBody, true);
        sensor = make<SensorController>(500);
        // The sensor has to be known in two places: the registry runs its game tick and
        // synchronisation, while ControllerCycle is handed the fixture's own list.
        session.registry->addController(sensor);
        hostPart->setController(sensor);
        controllers.push_back(sensor);
    }

    // Takes the path of a player's edit: the request is held as pending, written as client state
    // and read back by the same sensor, which puts it in force. That needs no frame, but the tests
    // run one before they look at the vision box again.
    void configure(std::uint8_t range, bool buttonMode, bool colorMode = false, std::uint32_t color = 0)
    {
        SensorSettings settings;
        settings.range = range;
        settings.buttonMode = buttonMode;
        settings.colorMode = colorMode;
        settings.color = color;
        sensor->requestSettings(settings);
        BitStream request;
        sensor->writeClientState(request);
        BitStream in = readerOf(request);
        sensor->readClientState(in);
    }

    // A block of the target body at cell height k above the sensor's cell.
    void placeTarget(int k, std::uint32_t colour = 0xFFFFFFFFu)
    {
        // The target is a body of its own with the same origin as the host, so k counts from the
        // sensor's cell: k = 4 puts the block's floor at 11.0.
        target = session.registry->createStaticBody(at(0, 0, kBodyZ), 0);
        targetBlock = session.block({0, 0, k}, {1, 1, 1}, 1, colour);
        session.registry->attachShapeToBody(targetBlock, target, true);
    }
    void removeTarget()
    {
        session.registry->destroyChildShape(targetBlock->getId(), target);
        target.reset();
        targetBlock.reset();
    }

    // One frame of one tick in the session's order; `projectiles` runs where the projectile
    // system does, after evaluate.
    bool frame(const std::function<void()>& projectiles = {})
    {
        g_physicsTickState.ticksThisFrame = 1;
        g_physicsTickState.tickNumber += 1;
        g_physicsTickState.frameDeltaTime = kPhysicsTickSeconds;
        // The registry runs the controllers' game tick and synchronisation itself.
        session.registry->onGameTick(1);
        // Evaluate runs before the physics step, so it works with what was seen in the frame
        // before; physicsTick follows the step and picks up its result. Swapping them would upset
        // the one-tick delay that the expected sequences count on.
        ControllerCycle::evaluateTick(controllers);
        if (projectiles) projectiles();
        session.physics().execute(kPhysicsTickSeconds);
        ControllerCycle::physicsTick(controllers);
        session.physics().updateInterpolation();
        session.registry->synchronize(kPhysicsTickSeconds, 1);
        // Read at the end of the frame, so a projectile hit, which comes after evaluate, shows at
        // once, while a block first seen by this frame's step shows in the next frame.
        return sensor->isActive();
    }
    std::vector<bool> frames(int count)
    {
        std::vector<bool> out;
        for (int i = 0; i < count; ++i) out.push_back(frame());
        return out;
    }

    registrytest::ServerSession session;
    HookRecorder hooks;
    std::shared_ptr<StaticBody> hostBody;
    std::shared_ptr<ChildShape> hostPart;
    std::shared_ptr<SensorController> sensor;
    std::vector<std::shared_ptr<ControllerBase>> controllers;
    std::shared_ptr<StaticBody> target;
    std::shared_ptr<ChildShape> targetBlock;
};

struct ReachCase {
    std::uint8_t range;
    int cell;
    bool seen;
};

class SensorReachTest : public ::testing::TestWithParam<ReachCase> {};

}  // namespace

// The part's centre is 0.125 above its cell's floor; a block k cells up starts 0.25 k above it.
TEST_P(SensorReachTest, SeesWhatLiesWithinItsRange)
{
    // At range 10 the reach is 2.567 from the part's centre. A block at cell 10 starts 2.5 - 0.125
    // = 2.375 above the centre and is seen; at cell 11 it starts at 2.625 and is not.
    const ReachCase& c = GetParam();
    SensorWorld world;
    world.configure(c.range, true);
    world.frame();
    world.placeTarget(c.cell);
    const std::vector<bool> out = world.frames(4);
    EXPECT_EQ(out.back(), c.seen);
    EXPECT_TRUE(world.session.log.asserts.empty());
}

// The cases sit on both sides of the border. At range 1 the reach is 0.317: cell 1 starts at
// 0.125, cell 2 at 0.375.
INSTANTIATE_TEST_SUITE_P(Ranges, SensorReachTest,
                         ::testing::Values(ReachCase{10, 1, true}, ReachCase{10, 2, true}, ReachCase{10, 10, true},
                                           ReachCase{10, 11, false}, ReachCase{10, 14, false},
                                           ReachCase{20, 20, true}, ReachCase{1, 1, true}, ReachCase{1, 2, false},
                                           // A range of 0 is taken as the least, 1.
                                           ReachCase{0, 1, true}, ReachCase{0, 2, false}));

// The reach grows by 0.25 per step of range on top of 0.067. reachFor does not raise 0 to 1
// itself: 0.067 would not get to a block at cell 1, which starts 0.125 away, yet a sensor set to 0
// sees it.
TEST(SensorReachTest, ReachOfARange)
{
    EXPECT_NEAR(SensorController::reachFor(10), 2.567f, 0.001f);
    EXPECT_NEAR(SensorController::reachFor(0), 0.067f, 0.001f);
}

TEST(SensorModeTest, ButtonModeFollowsOneTickAfterThePhysicsStep)
{
    SensorWorld world;
    world.configure(10, true);
    EXPECT_EQ(world.frames(2), (std::vector<bool>{false, false}));
    world.placeTarget(4);
    // The target's proxy joins in the next frame's tick; its physics step sees it and the output
    // follows one tick later.
    EXPECT_EQ(world.frames(3), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(world.sensor->getTickStatePriorityBonus(0), 0);
    // The next frame still evaluates the last step that saw the block, so the output stays on once
    // more. That frame's own step finds nothing, and the evaluate after it turns the output off.
    world.removeTarget();
    EXPECT_EQ(world.frames(3), (std::vector<bool>{true, false, false}));
}

// A block coming into view flips the output; staying in view or leaving does not. The first entry
// turns it on, it holds through the removal, and the second entry turns it off, one frame after
// the block is placed in both cases.
TEST(SensorModeTest, SwitchModeTogglesOncePerEntry)
{
    SensorWorld world;
    world.configure(10, false);
    world.frame();
    world.placeTarget(3);
    EXPECT_EQ(world.frames(5), (std::vector<bool>{false, true, true, true, true}));
    world.removeTarget();
    EXPECT_EQ(world.frames(3), (std::vector<bool>{true, true, true}));
    world.placeTarget(3);
    EXPECT_EQ(world.frames(3), (std::vector<bool>{true, false, false}));
}

struct ColourCase {
    std::uint32_t sensorColour;
    std::uint32_t blockColour;
    bool seen;
};

class SensorColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(SensorColourTest, CountsOnlyTheMatchingPaint)
{
    const ColourCase& c = GetParam();
    SensorWorld world;
    world.configure(10, true, true, c.sensorColour);
    world.frame();
    world.placeTarget(3, c.blockColour);
    EXPECT_EQ(world.frames(4).back(), c.seen);
}

// The last pair differs by a single step in the lowest byte, which is red, and is still refused:
// the colours are compared exactly, without tolerance.
INSTANTIATE_TEST_SUITE_P(Paint, SensorColourTest,
                         ::testing::Values(ColourCase{0xFF0000FFu, 0xFF0000FFu, true},
                                           ColourCase{0xFF0000FFu, 0xFF00FF00u, false},
                                           ColourCase{0xFF80FF00u, 0xFF80FF00u, true},
                                           ColourCase{0xFF80FF00u, 0xFF80FF01u, false}));

TEST(SensorVolumeTest, VisionBoxRunsInFrontOfTheFace)
{
    SensorWorld world;
    world.configure(10, true);
    world.frames(2);
    ASSERT_NE(world.sensor->getVisionProxy(), nullptr);
    const float centre = kBodyZ + 0.125f;
    // Sends a ray along x through the middle of the cell at a height above the part's centre. It
    // takes the closest hit, so the answer is false both when nothing is hit and when another kind
    // of proxy comes first.
    const auto visionAt = [&](float height) {
        PhysicsHit hit;
        const bool any = world.session.physics().rayTestClosest(EPhysicsCastWorld::TickRaycastWorld,
                                                                btVector3(-1.0f, 0.125f, centre + height),
                                                                btVector3(2.0f, 0.0f, 0.0f), hit);
        return any && hit.proxyType == PhysicsProxyType::Vision;
    };
    EXPECT_FALSE(visionAt(0.05f));
    EXPECT_TRUE(visionAt(0.2f));
    EXPECT_TRUE(visionAt(2.5f));
    EXPECT_FALSE(visionAt(2.75f));

    // The box follows new settings within one frame: range 4 reaches 4 * 0.25 + 0.067 = 1.067, so
    // 1.0 lies inside it and 1.2 outside.
    world.configure(4, true);
    world.frame();
    EXPECT_TRUE(visionAt(1.0f));
    EXPECT_FALSE(visionAt(1.2f));

    world.sensor->destroy();
    world.frame();
    EXPECT_EQ(world.sensor->getVisionProxy(), nullptr);
    EXPECT_FALSE(visionAt(0.5f));
}

TEST(SensorProjectileTest, ButtonModePulsesOnceAndSwitchModeToggles)
{
    SensorWorld world;
    world.configure(10, true);
    world.frame();
    // Two hits in one frame have to count as a single pulse. If each hit flipped the output, the
    // second would undo the first and the frame would end with it off.
    const auto twoHits = [&] {
        world.sensor->triggerFromProjectile();
        world.sensor->triggerFromProjectile();
    };
    EXPECT_TRUE(world.frame(twoHits));
    EXPECT_EQ(world.sensor->getTickStatePriorityBonus(0), 0);
    EXPECT_FALSE(world.frame());

    // The button pulse is over, so switch mode starts from off: a hit turns the output on, a frame
    // without a hit keeps it, and the next hit turns it off.
    world.configure(10, false);
    EXPECT_TRUE(world.frame([&] { world.sensor->triggerFromProjectile(); }));
    EXPECT_TRUE(world.frame());
    EXPECT_FALSE(world.frame([&] { world.sensor->triggerFromProjectile(); }));
}

TEST(SensorProjectileTest, IgnoredWhileDetectingAndInColourMode)
{
    SensorWorld world;
    world.configure(10, false);
    world.frame();
    world.placeTarget(3);
    world.frames(3);
    ASSERT_TRUE(world.sensor->isActive());
    EXPECT_TRUE(world.frame([&] { world.sensor->triggerFromProjectile(); }));

    SensorWorld coloured;
    coloured.configure(10, true, true, 0xFF0000FFu);
    coloured.frame();
    EXPECT_FALSE(coloured.frame([&] { coloured.sensor->triggerFromProjectile(); }));
}

TEST(SensorSoundTest, AudioFollowsTheOutputWhenEnabled)
{
    SensorWorld world;
    SensorSettings settings;
    settings.audioEnabled = true;
    world.sensor->requestSettings(settings);
    BitStream request;
    world.sensor->writeClientState(request);
    BitStream in = readerOf(request);
    world.sensor->readClientState(in);
    world.frame();
    world.placeTarget(2);
    world.frames(3);
    world.removeTarget();
    world.frames(3);
    // Six frames give two sounds: they come with a change of the output, not with each frame it
    // lasts.
    EXPECT_EQ(world.hooks.sounds, (std::vector<std::string>{"Sensor on", "Sensor off"}));
    ASSERT_EQ(world.hooks.soundPositions.size(), 2u);
    EXPECT_NEAR(world.hooks.soundPositions[0].z, kBodyZ + 0.125f, 1e-4f);
}

class SensorStateTest : public ::testing::Test {
protected:
    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    testsupport::ServerScope server;
    FakeLinks links;
};

TEST_F(SensorStateTest, SettingsPackRangeAndColourIntoOneWord)
{
    auto sensor = links.add<SensorController>(1);
    SensorSettings settings;
    settings.range = 12;
    settings.color = 0x00800FF0u;  // alpha is not carried
    settings.buttonMode = false;
    settings.audioEnabled = true;
    settings.colorMode = true;
    sensor->requestSettings(settings);
    BitStream request;
    sensor->writeClientState(request);
    // Range and colour form one word, highest byte first: 0x0C is 12, then blue 0x80, green 0x0F
    // and red 0xF0. The flags follow as bits: 0x60 is 0110 0000, and its two set bits are the
    // audio and colour flags.
    EXPECT_EQ(bytesOf(request), (std::vector<std::uint8_t>{0x0C, 0x80, 0x0F, 0xF0, 0x60}));
    BitStream in = readerOf(request);
    sensor->readClientState(in);
    EXPECT_EQ(sensor->getSettings().color, 0xFF800FF0u);

    BitStream update;
    sensor->writeUpdateState(update, false, false);
    auto client = make<SensorController>(1);
    BitStream updateIn = readerOf(update);
    client->readUpdateState(updateIn, false);
    EXPECT_EQ(client->getSettings().range, 12);
    EXPECT_EQ(client->getSettings().color, 0xFF800FF0u);
    EXPECT_FALSE(client->getSettings().buttonMode);
    EXPECT_TRUE(client->getSettings().colorMode);
    EXPECT_EQ(client->getPendingSettings().range, 12);
}

TEST_F(SensorStateTest, JsonColourIsSixHexDigitsRedFirst)
{
    auto sensor = links.add<SensorController>(1);
    Json::Value stored;
    stored["color"] = "#00ff80";
    stored["range"] = 7;
    // Loading fills the pending settings and marks them dirty; they come into force with the write
    // and read below. In "#00ff80" red is 00, green ff and blue 80, and with red in the lowest
    // byte and full alpha that makes 0xFF80FF00.
    sensor->loadJson(stored, 4, true);
    EXPECT_TRUE(sensor->isClientStateDirty());
    EXPECT_EQ(sensor->getPendingSettings().color, 0xFF80FF00u);
    EXPECT_EQ(sensor->getPendingSettings().range, 7);
    EXPECT_TRUE(sensor->getPendingSettings().buttonMode);

    BitStream request;
    sensor->writeClientState(request);
    BitStream in = readerOf(request);
    sensor->readClientState(in);
    Json::Value saved;
    sensor->saveJson(saved);
    EXPECT_EQ(saved["color"].asString(), "00ff80");
    EXPECT_EQ(saved["range"].asUInt(), 7u);

    auto bare = links.add<SensorController>(2);
    bare->loadJson(Json::Value(Json::objectValue), 4, true);
    EXPECT_EQ(bare->getPendingSettings().color, 0xFFFFFFFFu);
    EXPECT_EQ(bare->getPendingSettings().range, 10);
}

TEST_F(SensorStateTest, NothingConnectsIntoASensorAndFullMeansAlert)
{
    HookRecorder hooks;
    auto sensor = links.add<SensorController>(1);
    auto lever = links.add<LogicController>(2);
    EXPECT_FALSE(lever->connectController(sensor));
    // Ids 10 to 264 keep clear of the sensor's 1 and the lever's 2. All 255 children connect
    // without an alert; the one expected below comes from asking a full sensor for free slots.
    for (std::uint32_t id = 10; id < 10 + 255; ++id) ASSERT_TRUE(sensor->connectController(links.add<LogicController>(id)));
    EXPECT_EQ(sensor->getFreeChildSlots(ConnectionType_Logic, true), 0);
    EXPECT_EQ(hooks.alerts, std::vector<std::string>{"#{ALERT_MAX_CONNECTIONS_SENSOR}"});
}
