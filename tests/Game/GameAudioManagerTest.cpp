// The play session's audio manager: while it is up, parts and joints made in the session get
// events that play on its device; a load stops them all; once it is gone the hooks give nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "VorlixCommon/Audio/AudioEvent.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/UserJsonFile.h"
#include "VorlixCommon/ObjectModel/Joints/PistonJoint.h"
#include "VorlixCommon/ObjectModel/Joints/SpringJoint.h"
#include "game/Services/GameAudioManager.h"
#include "platform/audio/AudioDevice.h"
#include "support/TestSupport.h"

namespace {

using platform::audio::SilentAudioDevice;

bool wasStopped(const SilentAudioDevice& device, platform::audio::VoiceId voice)
{
    const auto stopped = device.getStopped();
    return std::find(stopped.begin(), stopped.end(), voice) != stopped.end();
}

}  // namespace

TEST(GameAudioManager, PartAndJointSoundsReachItsDeviceUntilItGoes)
{
    auto owned = std::make_unique<SilentAudioDevice>();
    SilentAudioDevice& device = *owned;
    auto manager = std::make_unique<GameAudioManager>(std::move(owned));
    // Before initialize nothing serves the hooks.
    EXPECT_EQ(controllerCreateAudioEventHook("Horn"), nullptr);
    manager->initialize();
    EXPECT_TRUE(device.isOpen());

    struct Case {
        const char* event;
        std::shared_ptr<AudioEventInterface> made;
    };
    auto piston = std::make_shared<PistonJoint>(7);
    auto spring = std::make_shared<SpringJoint>(8);
    std::vector<Case> cases = {{"Horn", controllerCreateAudioEventHook("Horn")},
                               {"Piston", piston->getAudioEvent()},
                               {"Suspension", spring->getAudioEvent()}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.event);
        ASSERT_NE(c.made, nullptr);
        c.made->start();
        ASSERT_FALSE(device.getPlayed().empty());
        const auto played = device.getPlayed().back();
        EXPECT_EQ(played.request.sound, c.event);
        EXPECT_TRUE(device.isPlaying(played.voice));
        c.made->setVolume(0.5f);
        EXPECT_EQ(device.getSettings(played.voice).volume, 0.5f);
        c.made->stop(true);
        EXPECT_TRUE(wasStopped(device, played.voice));
        c.made->start();
    }

    // A load: every playing sound stops at the next update, not before.
    manager->stopSoundsOnNextUpdate();
    for (const Case& c : cases) EXPECT_TRUE(c.made->isPlaying());
    manager->update();
    for (const Case& c : cases) EXPECT_FALSE(c.made->isPlaying()) << c.event;
    for (const auto& played : device.getPlayed()) EXPECT_FALSE(device.isPlaying(played.voice));

    // Parts outliving the manager keep harmless events: released, they never reach the device.
    const std::size_t playedBefore = device.getPlayed().size();
    cases.front().made->start();
    EXPECT_EQ(device.getPlayed().size(), playedBefore + 1);
    manager.reset();
    for (const Case& c : cases) {
        const auto event = std::dynamic_pointer_cast<AudioEvent>(c.made);
        ASSERT_NE(event, nullptr);
        ASSERT_TRUE(event->isReleased()) << c.event;
        c.made->start();
        c.made->syncTimeline();
        c.made->setVolume(0.2f);
        EXPECT_FALSE(c.made->isPlaying()) << c.event;
    }
    cases.clear();
    piston.reset();
    spring.reset();
    EXPECT_EQ(pistonJointCreateAudioEventHook("Piston"), nullptr);
    EXPECT_EQ(controllerCreateAudioEventHook("Horn"), nullptr);
}

// The hit and destroy sounds of every physics material, played as hammers, projectiles and
// collisions play them: with the material, the size and the speed of the blow. Each event has
// those parameters, so none is refused with an error line.
TEST(GameAudioManager, EveryMaterialsHitAndDestroySoundTakesItsParameters)
{
    testsupport::RecordingConsole console;
    auto owned = std::make_unique<SilentAudioDevice>();
    SilentAudioDevice& device = *owned;
    GameAudioManager manager(std::move(owned), std::string(VORLIX_SOURCE_DIR) + "/data/Data/Audio");
    manager.initialize();
    ASSERT_EQ(console.errorCount(), 0) << console.dump();

    Json::Value materials;
    std::string errors;
    ASSERT_TRUE(parseJsonText(readTextFile(std::string(VORLIX_SOURCE_DIR) + "/data/Data/Objects/Database/physicsmaterials.json"),
                              materials, errors))
        << errors;
    std::set<std::string> sounds;
    for (const Json::Value& material : materials["materials"]) {
        for (const char* key : {"hitSound", "destroySound"})
            if (material[key].isString()) sounds.insert(material[key].asString());
    }
    ASSERT_GE(sounds.size(), 2u);
    const std::map<std::string, float> blow{{"Material", 2.0f}, {"Size", 0.5f}, {"Velocity", 10.0f}};
    for (const std::string& sound : sounds) {
        SCOPED_TRACE(sound);
        const std::size_t before = device.getPlayed().size();
        manager.playEvent3D(sound, blow, Vec3f{1, 2, 3}, Vec3f{}, false);
        manager.update();
        manager.execute(0.016f);
        EXPECT_EQ(device.getPlayed().size(), before + 1);
    }
    EXPECT_EQ(console.count("Get parameter"), 0) << console.dump();
}
