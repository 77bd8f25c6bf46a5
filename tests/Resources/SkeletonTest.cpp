// Skeleton evaluation, skeleton animations (time, weights, masks, manual poses) and the
// skeleton resource rebuilt from untrusted node lists.
#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Resources/AnimationResource.h"
#include "VorlixCommon/Resources/MCO.h"
#include "VorlixCommon/Resources/Skeleton.h"
#include "VorlixCommon/Resources/SkeletonAnimation.h"
#include "support/TestSupport.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace {

const glm::vec3 kZ(0.0f, 0.0f, 1.0f);

// Compares element by element with a tolerance, since products of rotations carry rounding errors.
// glm indexes columns first, so actual[3] is the translation, and the message names the failing
// element in that order.
void expectMatrixNear(const glm::mat4& actual, const glm::mat4& expected)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(actual[c][r], expected[c][r], 1e-5f) << "column " << c << " row " << r;
}

// A chain root -> arm -> hand: each node one unit above its parent, arm turned 0.5 rad about Z.
MCO chainData()
{
    MCO data;
    // The nodes stand in depth-first order and the last field is the child count: root claims arm,
    // arm claims hand, hand claims none. A node added here needs its parent's count raised too, or
    // SkeletonResource::create returns null, as SkeletonResourceTreeTest shows.
    data.nodes = {{"root", glm::mat4(1.0f), 1},
                  {"arm", glm::translate(glm::mat4(1.0f), {0, 1, 0}) * glm::mat4_cast(glm::angleAxis(0.5f, kZ)), 1},
                  {"hand", glm::translate(glm::mat4(1.0f), {0, 1, 0}), 0}};
    data.boneBinds = {{"arm", glm::translate(glm::mat4(1.0f), {0, -1, 0})}, {"hand", glm::mat4(1.0f)}};
    return data;
}

class SkeletonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // gtest skips the test body when an ASSERT fails in SetUp, so the tests may use the
        // resource and the three bones unchecked.
        resource = SkeletonResource::create(chainData());
        ASSERT_TRUE(resource);
        skeleton.setSkeletonResource(*resource);
        ASSERT_EQ(skeleton.getBoneCount(), 3u);
    }
    // An animation of the given name whose single track turns "arm" to the angle at every time.
    AnimationResource* addArmAnimation(const std::string& name, float angle, float duration = 2.0f)
    {
        AnimationResource* animation = AnimationResource::create(name, duration);
        auto track = std::make_shared<resource::BoneTrack>("arm");
        // The position key repeats arm's bind translation, so the angle is the one difference from
        // the bind pose. With a single key at time 0 there is nothing to interpolate.
        track->addPositionKey(0.0f, {0, 1, 0});
        track->addRotationKey(0.0f, glm::angleAxis(angle, kZ));
        animation->setBoneTrack("arm", track);
        set.setAnimation(name, animation);
        return animation;
    }

    // Members are destroyed in reverse order, so the skeleton goes before the set and the resource
    // it was given. The console comes first and therefore already records while SetUp runs.
    testsupport::RecordingConsole console;
    std::unique_ptr<SkeletonResource> resource;
    AnimationSet set;
    Skeleton skeleton;
};

TEST_F(SkeletonTest, WithoutAnimationsBonesTakeTheBindPose)
{
    skeleton.updateAnimations(glm::mat4(1.0f));
    const glm::mat4 arm = glm::translate(glm::mat4(1.0f), {0, 1, 0}) * glm::mat4_cast(glm::angleAxis(0.5f, kZ));
    expectMatrixNear(skeleton.getBone("root")->matrix, glm::mat4(1.0f));
    expectMatrixNear(skeleton.getBone("arm")->matrix, arm);
    // A bone's matrix is its parent's matrix times its own local one, so arm's turn swings hand
    // sideways: its origin is (-sin 0.5, 1 + cos 0.5), about (-0.479, 1.878), not (0, 2).
    expectMatrixNear(skeleton.getBone("hand")->matrix, arm * glm::translate(glm::mat4(1.0f), {0, 1, 0}));
    expectMatrixNear(skeleton.getBoneWorldMatrix(*skeleton.getBone("hand")), skeleton.getBone("hand")->matrix);
    EXPECT_FALSE(skeleton.isAnimating());
}

TEST_F(SkeletonTest, EnabledAnimationTurnsTheBoneAndItsChildren)
{
    addArmAnimation("wave", 1.5f);
    skeleton.setAnimationSet(&set);
    SkeletonAnimation* wave = skeleton.getAnimation("wave", false);
    ASSERT_NE(wave, nullptr);
    wave->enabled = true;
    skeleton.updateAnimations(glm::mat4(1.0f));
    // The animated angle replaces the bind angle and is not added to it: arm ends at 1.5 rad, not
    // at 0.5 + 1.5 = 2.0.
    const glm::mat4 arm = glm::translate(glm::mat4(1.0f), {0, 1, 0}) * glm::mat4_cast(glm::angleAxis(1.5f, kZ));
    expectMatrixNear(skeleton.getBone("arm")->matrix, arm);
    expectMatrixNear(skeleton.getBone("hand")->matrix, arm * glm::translate(glm::mat4(1.0f), {0, 1, 0}));
    EXPECT_TRUE(skeleton.isAnimating());
}

TEST_F(SkeletonTest, FirstReferenceAnimationSetsReferencePoseAndNegativeMaskKeepsBind)
{
    // Both animations are references and both turn arm, so the angle found in
    // arm.referenceRotation tells which one set it: 1.0 for "first", 2.0 for "second".
    addArmAnimation("first", 1.0f)->setReference(true);
    addArmAnimation("second", 2.0f)->setReference(true);
    skeleton.getAnimation("second", true);  // "second" enters the map first
    skeleton.setAnimationSet(&set);
    skeleton.getAnimation("first", false)->enabled = true;
    skeleton.getAnimation("second", false)->enabled = true;
    skeleton.updateAnimations(glm::mat4(1.0f));
    Skeleton::Bone& arm = *skeleton.getBone("arm");
    EXPECT_NEAR(glm::angle(arm.referenceRotation), 2.0f, 1e-5f);

    // The mask has one entry, for arm, with weight -1. A negative weight takes "second" out of the
    // choice for this bone, so the next reference animation, "first", supplies the angle 1.0.
    auto mask = std::make_shared<BoneBlendMask>(1, -1.0f);
    mask->hashes[0] = hashName64("arm");
    skeleton.getAnimation("second", false)->mask = mask;
    skeleton.updateAnimations(glm::mat4(1.0f));
    EXPECT_NEAR(glm::angle(arm.referenceRotation), 1.0f, 1e-5f);
    mask->weights[0] = 0.0f;  // exactly 0 still lets it set the reference pose
    skeleton.updateAnimations(glm::mat4(1.0f));
    EXPECT_NEAR(glm::angle(arm.referenceRotation), 2.0f, 1e-5f);
}

TEST_F(SkeletonTest, GetAnimationCreatesOnlyWhenAsked)
{
    EXPECT_EQ(skeleton.getAnimation("missing", false), nullptr);
    SkeletonAnimation* created = skeleton.getAnimation("missing", true);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->getResource(), nullptr);
    EXPECT_EQ(skeleton.getAnimation("missing", false), created);
    // The reset must not destroy the entry: the same pointer is written to below, and isAnimating
    // has to see that weight.
    skeleton.resetAnimations();
    EXPECT_FALSE(skeleton.isAnimating());
    created->weight = 0.3f;
    EXPECT_TRUE(skeleton.isAnimating());  // a disabled animation with weight still counts
}

TEST_F(SkeletonTest, DuplicateNodeNameDropsItsSubtreeWithOneError)
{
    MCO data;
    // Read depth first, root has two children named a; the first holds b and the second holds c.
    // The counts use up all five nodes, so the resource itself is created.
    data.nodes = {{"root", glm::mat4(1.0f), 2}, {"a", glm::mat4(1.0f), 1}, {"b", glm::mat4(1.0f), 0},
                  {"a", glm::mat4(1.0f), 1},    {"c", glm::mat4(1.0f), 0}};
    const auto duplicate = SkeletonResource::create(data);
    ASSERT_TRUE(duplicate);
    Skeleton other;
    other.setSkeletonResource(*duplicate);
    // Root, the first a and b remain. The node c goes with its dropped parent and adds no message
    // of its own.
    EXPECT_EQ(other.getBoneCount(), 3u);
    EXPECT_EQ(other.getBone("c"), nullptr);
    EXPECT_EQ(console.count("There is already a bone with the name: 'a' in this skeleton!"), 1);
}

TEST_F(SkeletonTest, WriteStopsAtTheLastSlotInBothForms)
{
    MCO data = chainData();
    // Thirty binds are more than fit at the end: from slot 1000 there is room for slots 1000 to
    // 1023, so 24 of the 30 are written. A slot is 16 floats, one matrix.
    data.boneBinds.assign(30, {"hand", glm::mat4(1.0f)});
    const auto wide = SkeletonResource::create(data);
    Skeleton other;
    other.setSkeletonResource(*wide);
    other.updateAnimations(glm::mat4(1.0f));
    std::vector<float> slots((Skeleton::kMaxBoneMatrices + 1) * 16, -7.0f);
    EXPECT_EQ(other.writeBoneMatrices(slots.data(), 1000), 24u);
    EXPECT_NE(slots[1023 * 16], -7.0f);
    EXPECT_EQ(slots[1024 * 16], -7.0f);
    // A start beyond the last slot must write nothing at all, as slot 5000 lies outside the
    // vector.
    EXPECT_EQ(other.writeBoneMatrices(slots.data(), 5000), 0u);

    std::vector<SkeletonResource::BindEntry> entries(Skeleton::kMaxBoneMatrices + 1, wide->bindEntries()[0]);
    // There are 1025 entries, one above the limit, all alike, so their number is the one thing
    // that can end the write.
    std::vector<unsigned> table(entries.size(), 2u);
    // Slot 1023 still holds the first form's matrix; without the refill, the check for a written
    // slot would pass even if this form wrote nothing.
    std::fill(slots.begin(), slots.end(), -7.0f);
    EXPECT_EQ(other.writeBoneMatrices(slots.data(), entries, table.data(), unsigned(entries.size())),
              Skeleton::kMaxBoneMatrices);
    EXPECT_NE(slots[1023 * 16], -7.0f);
    EXPECT_EQ(slots[1024 * 16], -7.0f);
}

TEST_F(SkeletonTest, UnboundEntryIsReportedAndOthersWritten)
{
    MCO data = chainData();
    data.boneBinds.push_back({"ghost", glm::mat4(1.0f)});
    const auto withGhost = SkeletonResource::create(data);
    Skeleton other;
    other.setSkeletonResource(*withGhost);
    EXPECT_EQ(console.count("Cound not bind bone by name: ghost"), 1);
    other.updateAnimations(glm::mat4(1.0f));
    std::vector<float> slots(3 * 16, -7.0f);
    // The unbound entry counts towards the 3, so the result is the number of slots passed, not of
    // matrices stored. Its own slot keeps the -7, and arm and hand stay in the slots their list
    // positions give them.
    EXPECT_EQ(other.writeBoneMatrices(slots.data(), 0), 3u);
    EXPECT_EQ(console.count("Failed to access bone at index: "), 1);
    EXPECT_EQ(slots[2 * 16], -7.0f);
    // Skinning matrix of "arm": bone matrix times its offset.
    const glm::mat4 expected = other.getBone("arm")->matrix * glm::translate(glm::mat4(1.0f), {0, -1, 0});
    // Floats 12 and 13 are x and y of the translation column: (sin 0.5, 1 - cos 0.5), about
    // (0.479, 0.122).
    EXPECT_NEAR(slots[12], expected[3][0], 1e-5f);
    EXPECT_NEAR(slots[13], expected[3][1], 1e-5f);
}

TEST_F(SkeletonTest, ManualPosesFollowBoneIndexAndRebuildClearsThem)
{
    ManualSkeletonAnimation& manual = skeleton.getManualAnimation();
    manual.enabled = true;
    Skeleton::Bone& hand = *skeleton.getBone("hand");
    manual.setBonePosition(hand, {0, 0, 0});
    EXPECT_FALSE(manual.hasBone(hand));
    manual.setBonePosition(hand, {0, 0, 0.001f});
    // The last value wins and is absolute in arm's space: hand ends 3 units above arm, not at its
    // bind distance plus 3, which would be 4.
    manual.setBonePosition(hand, {0, 3, 0});
    skeleton.updateAnimations(glm::mat4(1.0f));
    const glm::mat4 arm = skeleton.getBone("arm")->matrix;
    expectMatrixNear(hand.matrix, arm * glm::translate(glm::mat4(1.0f), {0, 3, 0}));

    // A rotation entry equal to the reference rotation is no change.
    manual.setBoneRotation(*skeleton.getBone("arm"), glm::angleAxis(0.5f, kZ));
    // getBoneRotation gives the difference from the reference rotation, so setting 0.5 on a bone
    // whose reference is 0.5 comes back as the identity. A quaternion and its negative are the
    // same rotation, hence the fabs on w.
    const glm::quat delta = manual.getBoneRotation(*skeleton.getBone("arm"));
    EXPECT_NEAR(std::fabs(delta.w), 1.0f, 1e-6f);

    // Setting a resource rebuilds the bones even when it is the same one. The manual poses must go
    // with the old bones, or hand would stay at 3, and the bones are looked up again below instead
    // of through the earlier reference.
    skeleton.setSkeletonResource(*resource);
    EXPECT_TRUE(manual.positions.empty());
    EXPECT_TRUE(manual.rotations.empty());
    skeleton.updateAnimations(glm::mat4(1.0f));
    expectMatrixNear(skeleton.getBone("hand")->matrix,
                     skeleton.getBone("arm")->matrix * glm::translate(glm::mat4(1.0f), {0, 1, 0}));
}

TEST_F(SkeletonTest, LazyPathUpdatesParentsFirstAndMarksDescendants)
{
    addArmAnimation("wave", 1.5f);
    skeleton.setAnimationSet(&set);
    skeleton.getAnimation("wave", false)->enabled = true;
    skeleton.updateAnimations(glm::mat4(1.0f));
    const glm::mat4 expected = skeleton.getBone("hand")->matrix;
    Skeleton fresh;
    fresh.setSkeletonResource(*resource);
    fresh.setAnimationSet(&set);
    fresh.getAnimation("wave", false)->enabled = true;
    fresh.updateAnimations(glm::mat4(1.0f));  // sets reference poses
    for (unsigned i = 0; i < fresh.getBoneCount(); ++i)
        fresh.getBone(i)->dirty = true;
    // The matrix of hand needs arm's, which needs root's. With all three dirty, asking for hand
    // alone must bring its parents up to date first; arm's cleared flag shows that it did.
    fresh.updateBoneTransform(glm::mat4(1.0f), *fresh.getBone("hand"));
    expectMatrixNear(fresh.getBone("hand")->matrix, expected);
    EXPECT_FALSE(fresh.getBone("arm")->dirty);
    fresh.getBone("root")->dirty = true;
    // A recomputed root makes every matrix below it stale, so the mark has to reach hand, two
    // levels down, and not just the direct child.
    fresh.updateBoneTransform(glm::mat4(1.0f), *fresh.getBone("root"));
    EXPECT_TRUE(fresh.getBone("hand")->dirty);
}

// One row runs setTime(start), then addTime(add), and compares getTime with expected. With a
// resource the length is 2, without one it is 1.
struct TimeCase {
    const char* name;
    bool withResource;
    bool looping;
    float start;
    float add;
    float expected;
};

class AnimationTimeTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(AnimationTimeTest, WrapsOrClamps)
{
    std::unique_ptr<AnimationResource> resource(AnimationResource::create("a", 2.0f));
    SkeletonAnimation animation(GetParam().withResource ? resource.get() : nullptr);
    animation.looping = GetParam().looping;
    animation.setTime(GetParam().start);
    animation.addTime(GetParam().add);
    EXPECT_FLOAT_EQ(animation.getTime(), GetParam().expected);
}

// Looping folds by the length: 5.0 - 2 * 2.0 = 1.0, -0.5 + 2.0 = 1.5 and 1.5 + 1.0 - 2.0 = 0.5.
// Without looping the time stops at either end. The lambda's result becomes part of the gtest
// name, so each name must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimationTimeTest,
    ::testing::Values(TimeCase{"LoopPastEnd", true, true, 5.0f, 0.0f, 1.0f},
                      TimeCase{"LoopBeforeStart", true, true, -0.5f, 0.0f, 1.5f},
                      TimeCase{"ClampPastEnd", true, false, 5.0f, 0.0f, 2.0f},
                      TimeCase{"ClampBeforeStart", true, false, -0.5f, 0.0f, 0.0f},
                      TimeCase{"AddLoops", true, true, 1.5f, 1.0f, 0.5f},
                      TimeCase{"NoResourceClampsAtOne", false, false, 0.0f, 1.5f, 1.0f},
                      TimeCase{"NoResourceLoopsAtOne", false, true, 0.0f, 1.5f, 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

struct WeightCase {
    const char* name;
    bool enabled;
    float weight;
    bool masked;  // mask holds only "A" at 0.25
    const char* bone;
    float expected;
};

class AnimationWeightTest : public ::testing::TestWithParam<WeightCase> {};

// The result is the weight times the mask's entry for the bone, 0.8 * 0.25 = 0.2. A bone the mask
// does not list keeps the full 0.8, and a disabled animation gives 0 with or without a mask.
TEST_P(AnimationWeightTest, CombinesWeightAndMask)
{
    SkeletonAnimation animation(nullptr);
    animation.enabled = GetParam().enabled;
    animation.weight = GetParam().weight;
    if (GetParam().masked) {
        animation.mask = std::make_shared<BoneBlendMask>(1, 0.25f);
        animation.mask->hashes[0] = hashName64("A");
        EXPECT_EQ(animation.mask->clone()->hashes, animation.mask->hashes);
    }
    EXPECT_FLOAT_EQ(animation.getWeight(hashName64(GetParam().bone)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnimationWeightTest,
                         ::testing::Values(WeightCase{"NoMask", true, 0.5f, false, "A", 0.5f},
                                           WeightCase{"Disabled", false, 0.5f, false, "A", 0.0f},
                                           WeightCase{"MaskedBone", true, 0.8f, true, "A", 0.2f},
                                           WeightCase{"OtherBone", true, 0.8f, true, "B", 0.8f},
                                           WeightCase{"DisabledMasked", false, 0.8f, true, "A", 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// A fixed delta with a chosen weight, to check the blending arithmetic alone.
class FixedAnimation : public SkeletonAnimationInterface {
public:
    // The defaults are a neutral delta: no offset, the identity rotation (this glm constructor
    // takes w first) and scale 1.
    float w = 1.0f;
    glm::vec3 p{0.0f};
    glm::quat q{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 s{1.0f};
    bool isEnabled() const override { return true; }
    float getWeight(std::uint64_t) const override { return w; }
    glm::vec3 getBonePosition(const Skeleton::Bone&) const override { return p; }
    glm::quat getBoneRotation(const Skeleton::Bone&) const override { return q; }
    glm::vec3 getBoneScale(const Skeleton::Bone&) const override { return s; }
    bool getBoneTransform(const Skeleton::Bone&, glm::vec3& position, glm::quat& rotation,
                          glm::vec3& scale) const override
    {
        position = p;
        rotation = q;
        scale = s;
        return true;
    }
    bool hasBone(const Skeleton::Bone&) const override { return true; }
};

TEST(ApplyAnimationTest, BlendsByWeight)
{
    Skeleton::Bone bone;
    FixedAnimation animation;
    animation.p = {2, 0, 0};
    animation.q = glm::angleAxis(1.0f, kZ);
    animation.s = glm::vec3(2.0f);
    glm::vec3 position(1, 0, 0), scale(1.0f);
    glm::quat rotation = glm::angleAxis(0.25f, kZ);

    animation.w = 0.0f;
    EXPECT_EQ(animation.applyAnimation(bone, position, rotation, scale), 0.0f);
    EXPECT_EQ(position, glm::vec3(1, 0, 0));

    animation.w = 0.5f;
    // The weight scales the delta, which is then put on top of the pose: position 1 + 0.5 * 2 = 2,
    // angle 0.25 + 0.5 * 1 = 0.75, and scale 1 times the halfway factor 1.5. Blending towards the
    // delta as a target would give position 1.5 instead.
    EXPECT_EQ(animation.applyAnimation(bone, position, rotation, scale), 0.5f);
    EXPECT_EQ(position, glm::vec3(2, 0, 0));
    EXPECT_EQ(scale, glm::vec3(1.5f));
    EXPECT_NEAR(glm::angle(rotation), 0.75f, 1e-5f);

    animation.w = 1.0f;
    animation.s = glm::vec3(1.0f);
    const glm::quat before = rotation;
    animation.applyAnimation(bone, position, rotation, scale);
    // At full weight the delta is multiplied on the right with no rounding from a partial turn, so
    // exact equality is required. Its scale factor is 1, so the earlier 1.5 stays.
    EXPECT_EQ(rotation, before * animation.q);
    EXPECT_EQ(scale, glm::vec3(1.5f));
}

struct TreeCase {
    const char* name;
    std::vector<std::uint32_t> childCounts;
    bool valid;
};

class SkeletonResourceTreeTest : public ::testing::TestWithParam<TreeCase> {};

TEST_P(SkeletonResourceTreeTest, UsesExactlyItsNodes)
{
    testsupport::RecordingConsole console;
    MCO data;
    for (std::size_t i = 0; i < GetParam().childCounts.size(); ++i)
        data.nodes.push_back({"n" + std::to_string(i), glm::mat4(1.0f), GetParam().childCounts[i]});
    data.boneBinds = {{"n0", glm::mat4(1.0f)}};
    const auto resource = SkeletonResource::create(data);
    EXPECT_EQ(bool(resource), GetParam().valid) << console.dump();
    if (resource) {
        EXPECT_EQ(resource->nodes().size(), data.nodes.size());
        EXPECT_EQ(resource->root()->name, "n0");
        for (std::size_t i = 1; i < resource->nodes().size(); ++i)
            EXPECT_NE(resource->nodes()[i]->parent, nullptr);
    } else {
        EXPECT_EQ(console.errorCount(), 1);
    }
}

// The counts must use up the list exactly. AsksForMore wants three children with two nodes left,
// and LeftOver gives n0 the child n1 and leaves n2 without a parent. HugeCount claims 4294967295
// children with one node left, so the count has to be held against the list and not taken at its
// word.
INSTANTIATE_TEST_SUITE_P(Cases, SkeletonResourceTreeTest,
                         ::testing::Values(TreeCase{"Chain", {1, 1, 0}, true}, TreeCase{"Fan", {2, 0, 0}, true},
                                           TreeCase{"AsksForMore", {3, 0, 0}, false},
                                           TreeCase{"HugeCount", {0xffffffffu, 0}, false},
                                           TreeCase{"LeftOver", {1, 0, 0}, false},
                                           TreeCase{"Single", {0}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SkeletonResourceTest, BindsWithoutNodesGiveNoRoot)
{
    MCO data;
    data.boneBinds = {{"a", glm::mat4(1.0f)}};
    const auto resource = SkeletonResource::create(data);
    ASSERT_TRUE(resource);
    // Binds alone make a valid resource, so callers of root() must be ready for null.
    EXPECT_EQ(resource->root(), nullptr);
    EXPECT_EQ(resource->bindEntries().size(), 1u);
    EXPECT_EQ(resource->bindEntries()[0].nameHash, hashName64("a"));
}

}  // namespace
