// Key reduction, key search and sampling of bone tracks; combining animation sets.
#include "VorlixCommon/Resources/AnimationResource.h"
#include "VorlixCommon/Resources/BoneTrack.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using resource::BoneTrack;

namespace {

// A query time with the answer wanted: the index of the last key at or before it, and how far the
// time lies from there towards the next key. With keys 0, 1 and 2, time 1.25 gives index 1 and
// (1.25 - 1) / (2 - 1) = 0.25; from the last key on, the fraction is 0.
struct FindKeyCase {
    float time;
    int index;
    float fraction;
};

class FindKeyTest : public ::testing::TestWithParam<FindKeyCase> {};

TEST_P(FindKeyTest, GivesIntervalAndFraction)
{
    const std::vector<float> times = {0.0f, 1.0f, 2.0f};
    const auto [index, fraction] = BoneTrack::findKey(times, GetParam().time);
    EXPECT_EQ(index, GetParam().index);
    EXPECT_FLOAT_EQ(fraction, GetParam().fraction);
}

// Before the first key the first key holds (never the last: that would jump the pose).
INSTANTIATE_TEST_SUITE_P(KeyTimes012, FindKeyTest,
                         ::testing::Values(FindKeyCase{0.5f, 0, 0.5f}, FindKeyCase{1.0f, 1, 0.0f},
                                           FindKeyCase{1.25f, 1, 0.25f}, FindKeyCase{2.0f, 2, 0.0f},
                                           FindKeyCase{5.0f, 2, 0.0f}, FindKeyCase{-1.0f, 0, 0.0f},
                                           FindKeyCase{0.0f, 0, 0.0f}));

// times and xs run in parallel and need the same length, since the test indexes both with one
// counter. The name becomes part of the test's name, so it must be unique and made of letters and
// digits.
struct SampleCase {
    const char* name;
    std::vector<float> times;
    std::vector<float> xs;  // position x of each key
    float at;
    float expectedX;
};

class PositionSampleTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(PositionSampleTest, SamplesChannel)
{
    BoneTrack track("bone");
    for (std::size_t k = 0; k < GetParam().times.size(); ++k)
        track.addPositionKey(GetParam().times[k], {GetParam().xs[k], 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(track.getPosition(GetParam().at).x, GetParam().expectedX);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PositionSampleTest,
    ::testing::Values(SampleCase{"Empty", {}, {}, 0.5f, 0.0f}, SampleCase{"OneKeyEarly", {1.0f}, {4.0f}, -3.0f, 4.0f},
                      SampleCase{"OneKeyLate", {1.0f}, {4.0f}, 9.0f, 4.0f},
                      SampleCase{"Between", {0.0f, 2.0f}, {0.0f, 1.0f}, 0.5f, 0.25f},
                      SampleCase{"BeforeFirst", {1.0f, 2.0f}, {3.0f, 7.0f}, 0.0f, 3.0f},
                      SampleCase{"AfterLast", {1.0f, 2.0f}, {3.0f, 7.0f}, 8.0f, 7.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// A channel without keys has to be neutral in the bone's transform: no offset, scale one, no turn.
// A scale of zero would collapse the bone.
TEST(BoneTrackTest, EmptyChannelsSampleIdentity)
{
    const BoneTrack track("bone");
    EXPECT_EQ(track.getPosition(0.3f), glm::vec3(0.0f));
    EXPECT_EQ(track.getScale(0.3f), glm::vec3(1.0f));
    const glm::quat q = track.getRotation(0.3f);
    // The glm constructor takes w first, so this is the identity rotation.
    EXPECT_EQ(q, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(track.getFirstPosition(), glm::vec3(0.0f));
    EXPECT_EQ(track.getFirstScale(), glm::vec3(1.0f));
    EXPECT_EQ(track.getFirstRotation(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

TEST(BoneTrackTest, KeysOnTheLineAreDropped)
{
    BoneTrack track("bone");
    track.addPositionKey(0.0f, {0, 0, 0});
    track.addPositionKey(1.0f, {1, 0, 0});
    track.addPositionKey(2.0f, {2, 0, 0});
    // The line from x = 0 at time 0 to x = 2 at time 2 passes through 1 at time 1, which is what
    // the middle key holds, so it goes when the third key arrives.
    ASSERT_EQ(track.positionTimes(), (std::vector<float>{0.0f, 2.0f}));
    EXPECT_EQ(track.positions()[1], glm::vec3(2, 0, 0));
    // A line from time 0 to this key would give 5 * 2 / 3 = 3.33 at time 2 instead of the stored
    // 2, so the key at 2 has to stay.
    track.addPositionKey(3.0f, {5, 0, 0});
    EXPECT_EQ(track.positionTimes(), (std::vector<float>{0.0f, 2.0f, 3.0f}));
}

TEST(BoneTrackTest, RotationKeysOnTheArcAreDroppedAndOthersKept)
{
    BoneTrack track("bone");
    const glm::vec3 z(0, 0, 1);
    track.addRotationKey(0.0f, glm::angleAxis(0.0f, z));
    track.addRotationKey(1.0f, glm::angleAxis(0.5f, z));
    track.addRotationKey(2.0f, glm::angleAxis(1.0f, z));
    EXPECT_EQ(track.rotationTimes(), (std::vector<float>{0.0f, 2.0f}));
    // An even turn from 0 at time 0 to 0.2 at time 3 would stand at 0.13 rad at time 2, not at the
    // stored 1.0, so that key is kept.
    track.addRotationKey(3.0f, glm::angleAxis(0.2f, z));
    EXPECT_EQ(track.rotationTimes().size(), 3u);
}

TEST(BoneTrackTest, RotationTakesTheShorterArc)
{
    BoneTrack track("bone");
    const glm::vec3 z(0, 0, 1);
    track.addRotationKey(0.0f, glm::angleAxis(0.2f, z));
    // The same orientation as +0.4 rad, written with a negative dot product.
    track.addRotationKey(1.0f, -glm::angleAxis(0.4f, z));
    const glm::quat half = track.getRotation(0.5f);
    // A quaternion and its negative are the same rotation, hence the absolute value. Blending the
    // two keys without flipping one would go the long way round and give a dot product near 0
    // here.
    EXPECT_NEAR(std::fabs(glm::dot(half, glm::angleAxis(0.3f, z))), 1.0f, 1e-5f);
}

class AnimationSetTest : public ::testing::Test {
protected:
    static AnimationResource* animation(const std::string& name, float duration, std::vector<std::string> bones)
    {
        AnimationResource* a = AnimationResource::create(name, duration);
        for (const std::string& bone : bones) {
            // The track's own name records which animation it came from, while it is registered
            // under the plain bone name; the tests read the origin back through getBoneName.
            auto track = std::make_shared<BoneTrack>(bone + "@" + name);
            a->setBoneTrack(bone, track);
        }
        return a;
    }
    testsupport::RecordingConsole console;
};

TEST_F(AnimationSetTest, MergeNameJoinsAnimationsFirstTrackWins)
{
    AnimationSet source;
    source.setAnimation("a", animation("a", 3.0f, {"X", "Y"}));
    source.setAnimation("b", animation("b", 5.0f, {"Y", "Z"}));
    source.setLooping(true);
    AnimationSet target;
    // Bone Y is in both animations and comes from "a"; only Z is taken from "b". The result is
    // filed under "M" but keeps the name and the 3 second length of "a", not the 5 seconds of "b".
    target.addAnimations(source, "M");
    EXPECT_EQ(console.count("Merging multiple animations in to animation with name 'M'"), 1);
    ASSERT_EQ(target.animations().size(), 1u);
    const AnimationResource* merged = target.getAnimation("M");
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->getName(), "a");
    EXPECT_FLOAT_EQ(merged->getDuration(), 3.0f);
    EXPECT_TRUE(merged->isLooping());
    EXPECT_EQ(merged->getBoneTrack("X")->getBoneName(), "X@a");
    EXPECT_EQ(merged->getBoneTrack("Y")->getBoneName(), "Y@a");
    EXPECT_EQ(merged->getBoneTrack("Z")->getBoneName(), "Z@b");
    // Clones share tracks: the source keeps its own.
    EXPECT_EQ(merged->getBoneTrack("X"), source.getAnimation("a")->getBoneTrack("X"));
}

TEST_F(AnimationSetTest, WithoutMergeNamePresentTracksStay)
{
    AnimationSet target;
    target.setAnimation("walk", animation("walk", 1.0f, {"X"}));
    AnimationSet other;
    other.setAnimation("walk", animation("walk", 2.0f, {"X", "Y"}));
    target.addAnimations(other, nullptr);
    EXPECT_EQ(console.count("Merging"), 0);
    const AnimationResource* walk = target.getAnimation("walk");
    EXPECT_EQ(walk->getBoneTrack("X")->getBoneName(), "X@walk");
    // Both X tracks are called "X@walk", so the name above cannot tell them apart; comparing
    // pointers shows that the target kept its own.
    EXPECT_NE(walk->getBoneTrack("X"), other.getAnimation("walk")->getBoneTrack("X"));
    EXPECT_EQ(walk->getBoneTrack("Y"), other.getAnimation("walk")->getBoneTrack("Y"));
    EXPECT_FLOAT_EQ(walk->getDuration(), 1.0f);
    EXPECT_EQ(target.getAnimation("run"), nullptr);
}

}  // namespace
