// Turning a scene's node animations into mesh-data records: key folding, skipped channels and
// animations, rest tracks for unanimated skeleton nodes.
#include "VorlixCommon/Resources/AnimationResource.h"
#include "VorlixCommon/Resources/MCO.h"
#include "support/TestSupport.h"

#include <assimp/scene.h>
#include <gtest/gtest.h>

namespace {

// Builds small Assimp scenes by hand and checks the records importAnimations makes of them.
// channel, animation and scene nest into each other, and each hands its heap objects to the next,
// so the finished scene frees them all. channel sets key k at tick k with only x filled in and
// adds no rotation or scale keys, which the first test relies on. The node list in the mesh data,
// not the scene alone, decides which unanimated nodes get a rest track.
aiNodeAnim* channel(const char* node, std::vector<float> xs)
{
    auto* c = new aiNodeAnim();
    c->mNodeName = aiString(node);
    c->mNumPositionKeys = unsigned(xs.size());
    c->mPositionKeys = new aiVectorKey[xs.size()];
    for (std::size_t k = 0; k < xs.size(); ++k)
        c->mPositionKeys[k] = aiVectorKey(double(k), aiVector3D(xs[k], 0, 0));
    return c;
}

// The duration is always 3 ticks, matching the last of four keys. The tick rate stays at Assimp's
// default of 0 unless a test sets it.
aiAnimation* animation(const char* name, std::vector<aiNodeAnim*> channels)
{
    auto* a = new aiAnimation();
    a->mName = aiString(name);
    a->mDuration = 3.0;
    a->mNumChannels = unsigned(channels.size());
    a->mChannels = new aiNodeAnim*[channels.size()];
    for (std::size_t c = 0; c < channels.size(); ++c)
        a->mChannels[c] = channels[c];
    return a;
}

// Scene: root -> X -> Y, Y placed at (0, 2, 0).
std::unique_ptr<aiScene> scene(std::vector<aiAnimation*> animations)
{
    // Deleting the scene also deletes its nodes, animations and channels, so the arrays and
    // objects here must come from new and must not be shared between scenes.
    auto s = std::make_unique<aiScene>();
    s->mRootNode = new aiNode("root");
    auto* x = new aiNode("X");
    auto* y = new aiNode("Y");
    // Translation writes into its second argument and returns it, so the node's matrix serves as
    // its own output.
    y->mTransformation = aiMatrix4x4::Translation(aiVector3D(0, 2, 0), y->mTransformation);
    s->mRootNode->addChildren(1, &x);
    x->addChildren(1, &y);
    s->mNumAnimations = unsigned(animations.size());
    s->mAnimations = new aiAnimation*[animations.size()];
    for (std::size_t a = 0; a < animations.size(); ++a)
        s->mAnimations[a] = animations[a];
    return s;
}

TEST(AnimationImportTest, FoldsKeysAndAddsRestTracks)
{
    testsupport::RecordingConsole console;
    MCO data;
    // X and Y are both skeleton nodes, but only X is animated below, so Y needs a rest track.
    data.nodes = {{"X", glm::mat4(1.0f), 1}, {"Y", glm::mat4(1.0f), 0}};
    const auto s = scene({animation("walk", {channel("X", {1, 2, 2, 2})})});
    ASSERT_TRUE(importAnimations(data, *s, false));
    ASSERT_EQ(data.animations.size(), 1u);
    const AnimationData& walk = data.animations[0];
    ASSERT_EQ(walk.tracks.size(), 2u);
    // Of the keys 1, 2, 2, 2 the one at tick 2 equals both neighbours and is dropped. The last key
    // stays, so the track still ends at 3.
    EXPECT_EQ(walk.tracks[0].positionTimes, (std::vector<float>{0.0f, 1.0f, 3.0f}));
    EXPECT_TRUE(walk.tracks[0].rotationTimes.empty());
    EXPECT_EQ(walk.tracks[1].name, "Y");
    ASSERT_EQ(walk.tracks[1].positions.size(), 1u);
    // The single key of Y's track comes from the node's own transform in the scene.
    EXPECT_EQ(walk.tracks[1].positions[0], glm::vec3(0, 2, 0));
    EXPECT_EQ(walk.tracks[1].scales[0], glm::vec3(1.0f));

    // The set samples the empty rotation channel as identity.
    const auto set = createAnimationSet(data);
    const auto track = set->getAnimation("walk")->getBoneTrack("X");
    EXPECT_EQ(track->getRotation(1.5f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    // Halfway between the keys 1 at time 0 and 2 at time 1.
    EXPECT_FLOAT_EQ(track->getPosition(0.5f).x, 1.5f);
}

TEST(AnimationImportTest, TicksBecomeSeconds)
{
    // Keys at ticks 0, 1, 2, 3 of a 3-tick animation.
    struct Case {
        double ticksPerSecond;
        float duration;
        float lastKey;
    };
    // A rate of 0 counts as one tick per second. Otherwise ticks are divided by the rate: 3 / 25
    // gives 0.12 seconds for both the duration and the last key.
    const Case cases[] = {{0.0, 3.0f, 3.0f}, {1.0, 3.0f, 3.0f}, {1000.0, 0.003f, 0.003f}, {25.0, 0.12f, 0.12f}};
    for (const Case& c : cases) {
        testsupport::RecordingConsole console;
        MCO data;
        // Four different values, so no key is folded away and the last one can be compared.
        aiAnimation* clip = animation("walk", {channel("X", {1, 2, 3, 4})});
        clip->mTicksPerSecond = c.ticksPerSecond;
        const auto s = scene({clip});
        ASSERT_TRUE(importAnimations(data, *s, false));
        ASSERT_EQ(data.animations.size(), 1u);
        EXPECT_FLOAT_EQ(data.animations[0].duration, c.duration) << c.ticksPerSecond;
        ASSERT_EQ(data.animations[0].tracks[0].positionTimes.size(), 4u);
        EXPECT_FLOAT_EQ(data.animations[0].tracks[0].positionTimes.back(), c.lastKey) << c.ticksPerSecond;
    }
}

TEST(AnimationImportTest, MissingNodesAndCombinedAnimationsAreSkipped)
{
    testsupport::RecordingConsole console;
    // The data lists no skeleton nodes, so no rest tracks are added and "ghosts", whose channels
    // find no node, ends with no tracks.
    MCO data;
    const auto s = scene({animation("ghosts", {channel("Nobody", {1}), channel("Nothing", {2})}),
                          animation("combinedAnim_0", {channel("X", {1})}), animation("kept", {channel("X", {1})})});
    importAnimations(data, *s, true);
    EXPECT_EQ(console.count("could not find node : 'Nobody"), 1) << console.dump();
    EXPECT_EQ(console.count("could not find node : 'Nothing"), 1);
    EXPECT_EQ(console.count("Skiped to import animation 'ghosts' it has no bone tracks."), 1);
    ASSERT_EQ(data.animations.size(), 1u);
    EXPECT_EQ(data.animations[0].name, "kept");

    MCO other;
    // With false the combined animation is kept as well, which makes two; "ghosts" is still left
    // out for having no tracks.
    importAnimations(other, *s, false);
    EXPECT_EQ(other.animations.size(), 2u);
}

}  // namespace
