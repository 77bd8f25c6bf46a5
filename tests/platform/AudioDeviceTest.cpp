/*
 * Checks that the silent device hands out voice ids and records requests only between open and
 * close, and that its listener and device name outlast a close.
 */
#include "platform/audio/AudioDevice.h"

#include <gtest/gtest.h>

using namespace platform::audio;

TEST(AudioSilentDevice, RecordsPlayRequestsOnlyWhileOpen)
{
    SilentAudioDevice device;
    AudioDevice& base = device;
    const PlayRequest horn{"Horn", {1.0f, 2.0f, 3.0f}, 0.5f, 1.2f, true};
    EXPECT_FALSE(base.isOpen());
    EXPECT_EQ(base.play(horn), 0u);

    ASSERT_TRUE(base.open(""));
    const VoiceId first = base.play(horn);
    const VoiceId second = base.play({"Button on", {}, 1.0f, 1.0f, false});
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    base.close();
    EXPECT_EQ(base.play(horn), 0u);

    // The horn was requested three times and the button once, yet two entries are expected: the
    // requests made before open and after close returned 0 and must leave no record.
    const auto played = device.getPlayed();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].voice, first);
    EXPECT_EQ(played[0].request, horn);
    EXPECT_EQ(played[1].request.sound, "Button on");
}

TEST(AudioSilentDevice, KeepsTheListener)
{
    SilentAudioDevice device;
    EXPECT_EQ(device.getListener(), ListenerAttributes{});
    const ListenerAttributes moved{{1, 2, 3}, {0, 0, -9.8f}, {1, 0, 0}, {0, 0, 1}};
    device.setListener(moved);
    EXPECT_EQ(device.getListener(), moved);
    // Closing the device does not forget where the listener is.
    device.open("default");
    device.close();
    EXPECT_EQ(device.getListener(), moved);
    EXPECT_EQ(device.getDeviceName(), "default");
}
