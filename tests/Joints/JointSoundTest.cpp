// The sounds of springs and pistons in a session with the real physics world: each plays while
// it moves, with the parameters the sound banks expect, sits between its two attachment cells,
// falls silent when a side comes off and is let go when the joint dies.
#include <gtest/gtest.h>

#include <cmath>

#include "Joints/JointSessionSupport.h"
#include "VorlixCommon/Audio/AudioEventRecorder.h"
#include "VorlixCommon/ObjectModel/Joints/PistonJoint.h"
#include "VorlixCommon/ObjectModel/Joints/SpringJoint.h"

using namespace registrytest;

namespace {

const Uuid kJointPart = uuidOf(20);

// The base's attachment cell is (0, 0, 1) of a static body at the origin of x and y, z = 3.
constexpr float kCellAX = 0.125f;
constexpr float kCellAZ = 3.0f + 1.0f * 0.25f + 0.125f;

void expectBetweenTheCells(const AudioCall& placement, const Joint& joint)
{
    EXPECT_NEAR(placement.position.x, kCellAX, 0.01f);
    EXPECT_NEAR(placement.position.y, kCellAX, 0.01f);
    EXPECT_NEAR(placement.position.z, kCellAZ + joint.getCurrentLength(true) * 0.5f, 0.01f);
}

}  // namespace

TEST(JointSound, SpringPlaysItsCompressionRateWhileLoadedAndGoesWithTheJoint)
{
    AudioEventRecorder audio;
    JointSession s;
    auto base = s.staticBody(at(0, 0, 3), {{0, 0, 0}});
    auto load = s.dynamicBody(at(0, 0, 4.25f), {{0, 0, 0}});
    auto spring = s.registry->createSpringJoint(kJointPart, 0xFFFFFFFFu);
    spring->setSpringLength(4);
    spring->setStiffness(150.0f);  // soft: the block presses it in
    s.mount(spring, base, {0, 0, 1}, load, {0, 0, 0});
    ASSERT_EQ(audio.instances("Suspension").size(), 1u);
    EXPECT_EQ(spring->getAudioEvent(), audio.instances("Suspension").front());

    s.runFrames(3);
    // Each frame: the rate of compression per second, times ten, unclamped.
    bool heardPressing = false;
    for (int frame = 0; frame < 40; ++frame) {
        const float before = spring->getCompression();
        s.runFrames(1);
        const auto velocity = audio.calls("Suspension", "setParameter");
        ASSERT_FALSE(velocity.empty());
        EXPECT_EQ(velocity.back().key, "velocity");
        EXPECT_NEAR(velocity.back().value, (spring->getCompression() - before) / kPhysicsTickSeconds * 10.0f, 1e-3f);
        heardPressing = heardPressing || velocity.back().value > 1.0f;
    }
    EXPECT_TRUE(heardPressing);
    EXPECT_GT(spring->getCompression(), 0.1f);
    // Started once and kept playing.
    EXPECT_EQ(audio.count("Suspension", "start"), 1u);
    EXPECT_TRUE(spring->getAudioEvent()->isPlaying());
    expectBetweenTheCells(audio.calls("Suspension", "set3DAttributes").back(), *spring);

    // The load comes off side B: the spring is incomplete, silent and reads no compression.
    load->getShapes().front()->detachJoints({0, 0, 0});
    s.runFrames(1);
    ASSERT_FALSE(spring->isComplete());
    EXPECT_EQ(spring->getCompression(), 0.0f);
    EXPECT_EQ(audio.count("Suspension", "requestStop"), 1u);
    EXPECT_FALSE(spring->getAudioEvent()->isPlaying());
    s.runFrames(2);
    EXPECT_EQ(audio.count("Suspension", "requestStop"), 1u);

    // Taken off side A the joint dies and lets its sound go.
    base->getShapes().front()->detachJoints({0, 0, 1});
    base->markChanged();
    s.runFrames(2);
    spring.reset();
    EXPECT_EQ(audio.count("Suspension", "release"), 1u);
    EXPECT_TRUE(audio.instances("Suspension").front()->isReleased());
}

TEST(JointSound, PistonSoundsWhileTravellingAndStopsAtItsTarget)
{
    AudioEventRecorder audio;
    JointSession s;
    auto base = s.staticBody(at(0, 0, 3), {{0, 0, 0}});
    auto head = s.dynamicBody(at(0, 0, 3.5f), {{0, 0, 0}});
    auto piston = s.registry->createPistonJoint(kJointPart, 0xFFFFFFFFu);
    piston->setPistonLength(6);
    s.mount(piston, base, {0, 0, 1}, head, {0, 0, 0});
    ASSERT_EQ(audio.instances("Piston").size(), 1u);
    s.runFrames(5);
    // At rest at its target: nothing started.
    EXPECT_EQ(audio.count("Piston", "start"), 0u);

    struct Leg {
        float target;
        float direction;
    };
    const std::vector<Leg> legs = {{5.0f, 1.0f}, {2.0f, 0.0f}};
    for (std::size_t leg = 0; leg < legs.size(); ++leg) {
        SCOPED_TRACE(legs[leg].target);
        audio.clear();
        piston->driveState().targetLength = legs[leg].target;
        piston->driveState().speed = 6.0f;
        s.runFrames(20);
        // On its way: playing, with the direction of travel, a speed within 0..1 and the height.
        EXPECT_EQ(audio.count("Piston", "start"), 1u);
        EXPECT_TRUE(piston->getAudioEvent()->isPlaying());
        const auto heights = audio.calls("Piston", "setParameter");
        ASSERT_GE(heights.size(), 3u);
        for (const AudioCall& call : heights) {
            if (call.key == "direction") EXPECT_EQ(call.value, legs[leg].direction);
            if (call.key == "velocity") EXPECT_TRUE(call.value > 0.0f && call.value <= 1.0f) << call.value;
        }
        EXPECT_EQ(heights.back().key, "height");
        EXPECT_NEAR(heights.back().value, piston->getExtension(), 1e-6f);
        expectBetweenTheCells(audio.calls("Piston", "set3DAttributes").back(), *piston);

        s.runFrames(120);
        ASSERT_NEAR(piston->getCurrentLength(false) * 4.0f, legs[leg].target, 0.1f);
        // Arrived: stopped once, through its release cue, and no parameter changes after that.
        EXPECT_EQ(audio.count("Piston", "stop"), 1u);
        EXPECT_EQ(audio.calls("Piston", "stop").front().value, 1.0f);
        EXPECT_FALSE(piston->getAudioEvent()->isPlaying());
        const auto all = audio.calls();
        std::size_t stopAt = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i].operation == "stop") stopAt = i;
        }
        for (std::size_t i = stopAt; i < all.size(); ++i) EXPECT_NE(all[i].operation, "setParameter");
        // It is still placed, so a restart sounds where the piston is.
        EXPECT_EQ(all.back().operation, "set3DAttributes");
    }
}

TEST(JointSound, JointsWithoutASoundWorkSilently)
{
    struct Case {
        const char* name;
        bool withAudio;  // false: the default hooks, as on a server
    };
    for (const Case c : {Case{"audio refuses the events", true}, Case{"no audio at all", false}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<AudioEventRecorder> audio;
        if (c.withAudio) {
            audio = std::make_unique<AudioEventRecorder>();
            audio->refuse("Suspension");
            audio->refuse("Piston");
        }
        JointSession s;
        auto base = s.staticBody(at(0, 0, 3), {{0, 0, 0}});
        auto load = s.dynamicBody(at(0, 0, 4.25f), {{0, 0, 0}});
        auto pistonBase = s.staticBody(at(2, 0, 3), {{0, 0, 0}});
        auto head = s.dynamicBody(at(2, 0, 3.5f), {{0, 0, 0}});
        auto spring = s.registry->createSpringJoint(kJointPart, 0xFFFFFFFFu);
        spring->setSpringLength(4);
        spring->setStiffness(150.0f);
        s.mount(spring, base, {0, 0, 1}, load, {0, 0, 0});
        auto piston = s.registry->createPistonJoint(kJointPart, 0xFFFFFFFFu);
        piston->setPistonLength(4);
        s.mount(piston, pistonBase, {0, 0, 1}, head, {0, 0, 0});
        piston->driveState().targetLength = 3.0f;
        piston->driveState().speed = 6.0f;
        EXPECT_EQ(spring->getAudioEvent(), nullptr);
        EXPECT_EQ(piston->getAudioEvent(), nullptr);
        s.runFrames(80);
        EXPECT_GT(spring->getCompression(), 0.1f);
        EXPECT_NEAR(piston->getCurrentLength(false) * 4.0f, 3.0f, 0.1f);
        if (audio) EXPECT_TRUE(audio->calls().empty());
    }
}
