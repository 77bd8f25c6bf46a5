// Without a sound hook of its own, the request handling plays through the audio layer: a build
// sounds on the host's audio events, parameters and all.
#include <gtest/gtest.h>

#include "Requests/RequestTestSupport.h"
#include "VorlixCommon/Audio/AudioEventRecorder.h"

using namespace requesttest;

namespace {

TEST(RequestSounds, ABuildPlaysItsEventsThroughTheAudioLayer)
{
    RequestWorld w;
    RequestServices services = w.requests->services();
    services.playAudio = nullptr;
    ClientCommunication requests(services);
    AudioEventRecorder audio;

    ASSERT_TRUE(requests.handleBuildShape(RequestWorld::block(2, 0, {0, 0, 4}), kAlice));
    EXPECT_EQ(audio.count("Construction - Block placed", "start"), 1u);
    EXPECT_EQ(audio.count("Collision - Single", "start"), 1u);
    const auto material = audio.calls("Collision - Single", "setParameter");
    ASSERT_EQ(material.size(), 3u);
    std::set<std::string> keys;
    for (const AudioCall& call : material) keys.insert(call.key);
    EXPECT_EQ(keys, (std::set<std::string>{"Material", "Size", "Velocity"}));
    const auto placed = audio.calls("Collision - Single", "set3DAttributes");
    ASSERT_EQ(placed.size(), 1u);
    // The block's centre: cell (0, 0, 4) of a body at the origin.
    EXPECT_FLOAT_EQ(placed[0].position.z, 1.125f);
    // Each one-shot ends by itself once played.
    EXPECT_EQ(audio.count("Collision - Single", "release"), 1u);
}

TEST(RequestSounds, WithoutAnAudioLayerRequestsAreSilentAndStillServed)
{
    RequestWorld w;
    RequestServices services = w.requests->services();
    services.playAudio = nullptr;
    ClientCommunication requests(services);
    EXPECT_TRUE(requests.handleBuildShape(RequestWorld::block(2, 0, {0, 0, 4}), kAlice));
    EXPECT_EQ(w.bodies().size(), 1u);
}

}  // namespace
