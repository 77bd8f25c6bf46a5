// The game's audio event instances keep their whole state whether or not a device plays them,
// drive one voice of the device while they play, and the recorder sees every operation.
#include <gtest/gtest.h>

#include "VorlixCommon/Audio/AudioEvent.h"
#include "VorlixCommon/Audio/AudioEventRecorder.h"
#include "VorlixCommon/Constants/Hooks.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/OpenAlAudioDevice.h"

using namespace platform::audio;

namespace {
std::uint64_t g_clock = 0;
std::uint64_t testClock() { return g_clock; }
}  // namespace

TEST(AudioEvent, PlaysOneVoiceThatFollowsTheEvent)
{
    SilentAudioDevice device;
    ASSERT_TRUE(device.open(""));
    AudioEvent event({"Horn", true, 0.0f}, &device, testClock);
    EXPECT_FALSE(event.isPlaying());
    event.set3DAttributes({1, 2, 3}, {0, 0, 1}, {0, 1, 0}, {0, 0, 1});
    event.start();
    ASSERT_TRUE(event.isPlaying());
    ASSERT_EQ(device.getPlayed().size(), 1u);
    const VoiceId voice = device.getPlayed()[0].voice;
    EXPECT_TRUE(device.getPlayed()[0].request.looping);
    EXPECT_EQ(device.getPlayed()[0].request.position, (Vec3{1, 2, 3}));

    event.setVolume(0.25f);
    event.set3DAttributes({4, 5, 6}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    EXPECT_EQ(device.getSettings(voice), (VoiceSettings{{4, 5, 6}, {1, 0, 0}, 0.25f, 1.0f}));
    // Starting again restarts: the old voice ends, a new one plays.
    event.start();
    EXPECT_EQ(device.getStopped(), std::vector<VoiceId>{voice});
    event.stop(true);
    EXPECT_FALSE(event.isPlaying());
    EXPECT_EQ(device.getStopped().size(), 2u);
}

TEST(AudioEvent, KeepsItsStateWithoutADevice)
{
    AudioEvent event({"Radio", true, 0.0f}, nullptr, testClock);
    event.start();
    EXPECT_TRUE(event.isPlaying());
    event.setVolume(2.0f);
    EXPECT_EQ(event.getVolume(), 1.0f);
    event.setVolume(-1.0f);
    EXPECT_EQ(event.getVolume(), 0.0f);
    event.requestStop(false);
    EXPECT_FALSE(event.isPlaying());
    // A released instance plays nothing, whatever is asked of it.
    event.release(false);
    event.start();
    EXPECT_FALSE(event.isPlaying());
    EXPECT_TRUE(event.isReleased());
}

TEST(AudioEvent, SmoothedParametersAverageTheirLastValues)
{
    struct Case {
        const char* name;
        std::int32_t window;  // 0: no smoothing asked
        std::vector<float> values;
        float heard;
    };
    const Case cases[] = {
        {"unsmoothed takes the last", 0, {1, 2, 3}, 3.0f},
        {"a new window starts as zeros", 4, {8}, 2.0f},
        {"a full window of one value is that value", 4, {8, 8, 8, 8}, 8.0f},
        {"window of 2 drops the oldest", 2, {1, 2, 3, 5}, 4.0f},
        {"never set is 0", 5, {}, 0.0f},
    };
    for (const Case& c : cases) {
        AudioEvent event({"SequenceController", true, 0.0f}, nullptr, testClock);
        if (c.window) event.setParameterSmoothing("velocity", c.window);
        for (float value : c.values) event.setParameter("velocity", value);
        EXPECT_FLOAT_EQ(event.getParameter("velocity"), c.heard) << c.name;
    }
    // Asking for smoothing again keeps the window as it is, and a value set before the window
    // existed stays heard until the next setting.
    AudioEvent event({"SequenceController", true, 0.0f}, nullptr, testClock);
    event.setParameter("load", 6);
    event.setParameterSmoothing("load", 2);
    EXPECT_FLOAT_EQ(event.getParameter("load"), 6.0f);
    event.setParameter("load", 6);
    event.setParameterSmoothing("load", 6);
    event.setParameter("load", 6);
    EXPECT_FLOAT_EQ(event.getParameter("load"), 6.0f) << "the window of 2 is full of sixes";
}

TEST(AudioEvent, TimelineFollowsTheClockModuloTheLength)
{
    SilentAudioDevice device;
    device.open("");
    AudioEvent radio({"Radio", true, 2.5f}, &device, testClock);
    g_clock = 7300;
    radio.syncTimeline();
    EXPECT_FLOAT_EQ(radio.getTimelinePosition(), 2.3f);
    // An event of unknown length stays at its start.
    AudioEvent plain({"Horn", true, 0.0f}, &device, testClock);
    plain.syncTimeline();
    EXPECT_EQ(plain.getTimelinePosition(), 0.0f);
}

TEST(AudioEventRecorder, ServesTheHooksAndRecordsEveryOperation)
{
    {
        AudioEventRecorder recorder;
        recorder.refuse("Brake");
        EXPECT_EQ(controllerCreateAudioEventHook("Brake"), nullptr);
        auto horn = controllerCreateAudioEventHook("Horn");
        ASSERT_TRUE(horn);
        EXPECT_EQ(liftCreateAudioEventHook("Lift usage")->getName(), "Lift usage");
        horn->start();
        horn->setParameter("pitch", 0.75f);
        horn->stop(true);
        controllerPlayAudioHook("Lever on", {1, 0, 0}, {}, false);

        const auto calls = recorder.calls();
        ASSERT_EQ(calls.size(), 4u);
        EXPECT_EQ(calls[0].operation, "start");
        EXPECT_EQ(calls[1].key, "pitch");
        EXPECT_FLOAT_EQ(calls[1].value, 0.75f);
        EXPECT_EQ(calls[2].operation, "stop");
        EXPECT_EQ(calls[2].value, 1.0f);
        EXPECT_EQ(calls[3].event, "Lever on");
        EXPECT_EQ(calls[3].operation, "playOneShot");
        EXPECT_EQ(recorder.instances("Horn").size(), 1u);
    }
    // Gone with the recorder: the hooks answer nobody again.
    EXPECT_EQ(controllerCreateAudioEventHook("Horn"), nullptr);
}

// Without a sound loaded, or without an output device at all, the OpenAL device plays nothing
// and says so; it never fails the caller.
TEST(OpenAlAudioDevice, IsSilentWithoutDeviceOrSound)
{
    OpenAlAudioDevice device;
    EXPECT_EQ(device.play({"Horn"}), 0u);
    EXPECT_FALSE(device.loadSound("Horn", "/nonexistent/horn.wav"));
    device.open("");
    EXPECT_EQ(device.play({"Horn"}), 0u);
    EXPECT_FALSE(device.isPlaying(0));
    device.stop(12345);
    device.close();
    EXPECT_FALSE(device.isOpen());
}
