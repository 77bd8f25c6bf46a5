// One character's model and pose: which parts it loads, the bone masks, the per-frame blends of
// idle, crouch idle and spine twist, the jump trigger, the equipped tool and the rag doll.
#include <cmath>

#include <gtest/gtest.h>

#include "CharacterRig.h"
#include "VorlixCommon/Audio/AudioEventRecorder.h"
#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Resources/Skeleton.h"
#include "VorlixCommon/Resources/SkeletonAnimation.h"
#include "game/Character/AnimatedCharacter.h"
#include "game/Character/AnimatedCharacterMovement.h"
#include "game/Character/AnimatedCharacterSound.h"
#include "game/Character/ThirdPersonAnimation.h"
#include "support/TestSupport.h"

namespace {

// Builds whole characters on the rig and steps them through preRender() and update(). There is no
// SetUp(): a test makes as many characters as it needs, and they share the one rig, whose load
// lists keep growing until they are cleared.
class AnimatedCharacterTest : public ::testing::Test {
protected:
    std::shared_ptr<AnimatedCharacter> makeCharacter(const std::string& data = "char_male", bool local = false, bool crouching = false)
    {
        auto character = std::make_shared<AnimatedCharacter>();
        character->initialize(m_rig.services(), data, local, crouching);
        return character;
    }

    // The result is dereferenced unchecked, so it is meant for clips that the rig has and for
    // characters with a skeleton.
    static SkeletonAnimation& animation(AnimatedCharacter& character, const char* name)
    {
        return *character.shared->skeleton()->getAnimation(name, true);
    }

    // The fallback of -1 tells a bone that is absent from the mask apart from one that is present
    // with weight zero.
    static float maskWeight(const BoneBlendMask& mask, const char* bone) { return mask.getWeight(hashName64(bone), -1.0f); }

    testsupport::RecordingConsole m_console;
    characterrig::Rig m_rig;
};

TEST_F(AnimatedCharacterTest, CharacterDataPicksTheBodySetAndEveryPartSharesTheBase)
{
    struct Case {
        const char* data;
        const char* set;
    };
    // The text char_male may stand anywhere in the data, as in the second case, and its case
    // matters. Whatever does not contain it, the empty string included, gives the female set.
    for (const Case& test : {Case{"char_male", "male"}, Case{"{\"body\":\"xx/char_male_02\"}", "male"}, Case{"", "female"},
                             Case{"char_female", "female"}, Case{"Char_Male", "female"}}) {
        SCOPED_TRACE(test.data);
        // The rig keeps the paths of the characters made before, so the lists are emptied to hold
        // this one's loads alone.
        m_rig.loaded.clear();
        m_rig.materials.clear();
        auto character = makeCharacter(test.data);
        const std::string set = test.set;
        const std::string folder = "$GAME_DATA/Character/Char_Classic/Char_classic_" + set + "/char_classic_" + set + "_";
        // The order is part of the check: the base comes first, because the other parts share its
        // skeleton, then seven body parts, then three tools.
        const std::vector<std::string> expected = {characterrig::kBase,
                                                   folder + "head.rend",
                                                   folder + "chest.rend",
                                                   folder + "hands.rend",
                                                   folder + "feet.rend",
                                                   folder + "legs.rend",
                                                   folder + "hair.rend",
                                                   folder + "backpack.rend",
                                                   "$GAME_DATA/Character/Char_Tools/Char_smallhammer/char_smallhammer_tp.rend",
                                                   "$GAME_DATA/Character/Char_Tools/Char_impactdriver/char_impactdriver_tp.rend",
                                                   "$GAME_DATA/Character/Char_Tools/Char_crowbar/char_crowbar_tp.rend"};
        EXPECT_EQ(m_rig.loaded, expected);
        for (const std::string& materials : m_rig.materials)
            EXPECT_EQ(materials, "$GAME_DATA/Character/Materials/charactermaterials.json");
        AnimatedMesh& mesh = *character->shared->mesh;
        // Nothing is equipped yet, so slots 10 to 12 start hidden while the body parts are shown.
        for (std::uint32_t slot : {1u, 7u}) EXPECT_TRUE(mesh.getSubMesh(slot).visible);
        for (std::uint32_t slot : {10u, 11u, 12u}) EXPECT_FALSE(mesh.getSubMesh(slot).visible) << slot;
        EXPECT_EQ(character->shared->boneCount, characterrig::kBones.size());
    }
}

TEST_F(AnimatedCharacterTest, RenderFlagsTellTheLocalPlayerFromOthers)
{
    // Both values have bit 0x02 in common; the local player adds 0x40 and other players add 0x80.
    EXPECT_EQ(makeCharacter("char_male", true)->renderFlags, 0x42u);
    EXPECT_EQ(makeCharacter("char_male", false)->renderFlags, 0x82u);
    // The flags must also reach the sub meshes, since a part left with other flags would be
    // treated differently from the rest of the body.
    EXPECT_EQ(makeCharacter("char_male", true)->shared->mesh->getSubMesh(3).passMask, 0x42u);
}

TEST_F(AnimatedCharacterTest, MasksSplitTheSkeletonAtTheSpine)
{
    auto character = makeCharacter();
    const AnimatedCharacterShared& shared = *character->shared;
    struct Case {
        const char* bone;
        float upper;
        float spine;
    };
    // The upper body begins at jnt_spine2, one bone above the start of the spine mask. The arms
    // belong to the upper body but not to the spine, while hair and face are in neither and so
    // fall to the lower body.
    for (const Case& test : {Case{"root_jnt", 0, 0}, Case{"jnt_hips", 0, 0}, Case{"jnt_spine1", 0, 1}, Case{"jnt_spine2", 1, 1},
                             Case{"jnt_spine3", 1, 1}, Case{"jnt_neck", 1, 1}, Case{"jnt_head", 1, 1}, Case{"jnt_hair", 0, 0},
                             Case{"jnt_hair_tip", 0, 0}, Case{"jnt_face", 0, 0}, Case{"jnt_left_arm", 1, 0},
                             Case{"jnt_left_hand", 1, 0}, Case{"jnt_left_leg", 0, 0}, Case{"jnt_right_leg", 0, 0}}) {
        SCOPED_TRACE(test.bone);
        EXPECT_EQ(maskWeight(*shared.upperBodyMask, test.bone), test.upper);
        // Upper and lower weights add up to 1 for a bone, so that clips split between the two
        // masks cover the skeleton without a gap or an overlap.
        EXPECT_EQ(maskWeight(*shared.lowerBodyMask, test.bone), 1.0f - test.upper);
        EXPECT_EQ(maskWeight(*shared.spineMask, test.bone), test.spine);
        EXPECT_EQ(maskWeight(*shared.fullBodyMask, test.bone), 1.0f);
        EXPECT_EQ(maskWeight(*shared.toolMask, test.bone), test.upper);
    }
    // Entry i is bone i, so the masks can be composed index by index.
    Skeleton& skeleton = *shared.skeleton();
    for (unsigned i = 0; i < skeleton.getBoneCount(); ++i) EXPECT_EQ(shared.upperBodyMask->hashes[i], skeleton.getBone(i)->node->nameHash);

    // A copy, because composeMask() writes into the mask it is given and the shared upper body
    // mask must stay as it is.
    BoneBlendMask composed = *shared.upperBodyMask;
    // The first factor goes to the upper body and the second to the rest: jnt_neck gets 0.25 and
    // jnt_left_leg 0.75.
    shared.composeMask(composed, 0.25f, 0.75f);
    EXPECT_FLOAT_EQ(composed.getWeight(hashName64("jnt_neck"), -1), 0.25f);
    EXPECT_FLOAT_EQ(composed.getWeight(hashName64("jnt_left_leg"), -1), 0.75f);
}

TEST_F(AnimatedCharacterTest, ARigWithoutTheNamedBonesGivesAMaskOfZeros)
{
    AnimatedCharacterShared shared;
    MCO data;
    data.nodes.push_back({"Elsewhere", glm::mat4(1.0f), 1});
    data.nodes.push_back({"Other", glm::mat4(1.0f), 0});
    auto resource = SkeletonResource::create(data);
    AnimatedMesh::Services services;
    // Stands in for the loader: whatever path is asked for, it returns a renderable whose skeleton
    // has just the two unrelated bones.
    services.loadRenderable = [&](const std::string&, const AnimatedMesh::LoadOptions&) {
        auto renderable = std::make_shared<rend::Renderable>(false, 1, 1);
        renderable->m_lods[0].skeleton = resource.get();
        return renderable;
    };
    shared.mesh = std::make_shared<AnimatedMesh>(services);
    // The masks are built from the skeleton of the base mesh, so that mesh has to be in place
    // before buildMasks().
    ASSERT_TRUE(shared.mesh->setBaseRenderable("", "x", "", 0, true));
    shared.buildMasks();
    // With no spine bone to start from, the upper body is empty. The lower body is its complement
    // and takes both bones, so the masks still cover the rig.
    EXPECT_EQ(shared.upperBodyMask->weights, (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(shared.lowerBodyMask->weights, (std::vector<float>{1.0f, 1.0f}));
}

TEST_F(AnimatedCharacterTest, CrouchAndSprintBlendsTakeAnEighthOfASecond)
{
    auto character = makeCharacter();
    AnimatedCharacterShared& shared = *character->shared;
    shared.crouching = true;
    shared.sprinting = true;
    // Four frames make 0.1 seconds, and 0.1 / 0.125 = 0.8. The fifth frame completes the eighth of
    // a second.
    for (int frame = 0; frame < 4; ++frame) character->preRender(0.025f);
    EXPECT_NEAR(shared.crouchBlend, 0.8f, 1e-5f);
    EXPECT_NEAR(shared.sprintBlend, 0.8f, 1e-5f);
    character->preRender(0.025f);
    EXPECT_FLOAT_EQ(shared.crouchBlend, 1.0f);
    EXPECT_FLOAT_EQ(shared.sprintBlend, 1.0f);
    // A whole second would add 8 at this rate, so this frame shows that the blend stops at 1.
    character->preRender(1.0f);
    EXPECT_FLOAT_EQ(shared.crouchBlend, 1.0f);
    shared.crouching = false;
    shared.sprinting = false;
    // The way back runs at the same rate: five frames of 0.025 bring both blends from 1 to zero.
    for (int frame = 0; frame < 5; ++frame) character->preRender(0.025f);
    EXPECT_NEAR(shared.crouchBlend, 0.0f, 1e-6f);
    EXPECT_NEAR(shared.sprintBlend, 0.0f, 1e-6f);
}

TEST_F(AnimatedCharacterTest, IdleCrouchIdleAndTwistFollowTheState)
{
    struct Case {
        const char* name;
        bool crouching;
        glm::vec3 move;
        float idle;
        float crouchIdle;
    };
    // Idle and crouch idle share the weight that locomotion leaves over. Standing still the crouch
    // blend decides which gets it; at full movement nothing is left for either.
    for (const Case& test : {Case{"standing still", false, {0, 0, 0}, 1.0f, 0.0f}, Case{"crouching still", true, {0, 0, 0}, 0.0f, 1.0f},
                             Case{"crouching on the move", true, {0, 1, 0}, 0.0f, 0.0f}, Case{"running", false, {0, 1, 0}, 0.0f, 0.0f}}) {
        SCOPED_TRACE(test.name);
        auto character = makeCharacter();
        AnimatedCharacterShared& shared = *character->shared;
        shared.crouching = test.crouching;
        shared.moveDirection = test.move;
        // Long enough for the move direction's smoothing and the blends to settle.
        for (int frame = 0; frame < 200; ++frame) character->preRender(0.02f);
        // The tolerance is wide because the smoothed direction approaches its target and need not
        // reach it exactly.
        EXPECT_NEAR(animation(*character, "idle").weight, test.idle, 1e-3f);
        EXPECT_NEAR(animation(*character, "crouch_idle").weight, test.crouchIdle, 1e-3f);
        if (test.crouchIdle > 0.5f) EXPECT_TRUE(animation(*character, "crouch_idle").enabled);
        // The twist stays on in all four states, limited to the spine mask. Time 1 is its neutral
        // point, which it holds here because the body already faces the view.
        SkeletonAnimation& twist = animation(*character, "spine_turn");
        EXPECT_TRUE(twist.enabled);
        EXPECT_EQ(twist.mask, shared.spineMask);
        EXPECT_FLOAT_EQ(twist.getTime(), 1.0f);
    }
}

TEST_F(AnimatedCharacterTest, TheBodyLagsTheViewAndTheSpineTwistMakesUpTheRest)
{
    auto character = makeCharacter();
    // The view yaw and the body's target are moved together, and a single short frame lets the
    // body cover only part of the way. What remains is the turn that the spine has to show.
    character->shared->bodyYawTarget = 0.5f;
    character->yaw = 0.5f;
    character->preRender(0.01f);
    // The clip time moves away from 1 by turn * 0.63661975. A turn of 0.3 gives about 0.809, and
    // the largest turn of pi / 3 gives about 0.333, so the time stays above the start of the clip.
    const float turn = character->movement->turn;
    // With a turn of zero the checks below would hold even if the twist and the model ignored it.
    ASSERT_GT(turn, 0.0f);
    // The twist plays towards the start of the clip for a turn to the left.
    EXPECT_NEAR(animation(*character, "spine_turn").getTime(), 1.0f - turn * 0.63661975f, 1e-5f);
    // The model faces yaw - turn: its rotation is about Z by (yaw - turn + pi) after standing up.
    const glm::quat expected = glm::angleAxis(0.5f - turn + glm::pi<float>(), glm::vec3(0, 0, 1)) *
                               glm::angleAxis(glm::half_pi<float>(), glm::vec3(1, 0, 0));
    const glm::quat actual = character->shared->mesh->getTransform().m_rotation;
    // A quaternion and its negative are the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(expected, actual)), 1.0f, 1e-5f);
    EXPECT_EQ(character->shared->mesh->getTransform().m_scale, glm::vec3(0.25f));
}

TEST_F(AnimatedCharacterTest, AJumpTriggerStartsTheJumpOnce)
{
    // Declared before the character so that it is destroyed after the events that report to it.
    AudioEventRecorder audio;
    auto character = makeCharacter();
    character->sound->createEvents([&](const std::string& name) { return audio.create(name); });
    AnimatedCharacterMovement& movement = *character->movement;
    // These fields are given values that a jump must reset; on a new character some of the checks
    // below could pass by default.
    movement.jumping = false;
    movement.crouchClock = 0.4f;
    movement.landTimer = 0.2f;
    movement.inAirTime = 1.0f;
    character->jumpTriggered = true;
    character->update();
    EXPECT_FALSE(character->jumpTriggered);
    EXPECT_TRUE(movement.jumping);
    // Zero means that the jump has just started, whereas -1, as in the land timer below, means not
    // running. A land pose in progress must end, or it would overlap the jump.
    EXPECT_EQ(movement.jumpTimer, 0.0f);
    EXPECT_EQ(movement.crouchClock, 0.0f);
    EXPECT_EQ(movement.landTimer, -1.0f);
    EXPECT_EQ(movement.inAirTime, 0.0f);
    EXPECT_EQ(audio.count("Character jump", "start"), 1u);
    // Both step cycles are told to stop, whichever was playing, so that no footstep carries on
    // into the jump.
    EXPECT_EQ(audio.count("Character movement", "requestStop"), 1u);
    EXPECT_EQ(audio.count("Character movement crouched", "requestStop"), 1u);
    for (const AudioCall& call : audio.calls("Character movement", "requestStop")) EXPECT_EQ(call.value, 0.0f) << "stops with a fade-out";
    // The first update() used up the trigger, so this one must not start the jump again.
    character->update();
    EXPECT_EQ(audio.count("Character jump", "start"), 1u);
}

TEST_F(AnimatedCharacterTest, OnlyAToolItemEquipsATool)
{
    const Uuid tool = Uuid::generateRandom();
    const Uuid block = Uuid::generateRandom();
    auto character = makeCharacter();
    // The character cannot tell a tool from another item by itself; this lookup decides.
    character->setToolLookup([&](const Uuid& item) { return item == tool; });
    struct Case {
        Uuid item;
        std::int32_t instance;
        std::int32_t equipped;
    };
    // The block after the tool shows that an item which is no tool takes the earlier tool away,
    // and the last case does the same with an empty hand. An id of -1 means that no tool is
    // equipped.
    for (const Case& test : {Case{tool, 17, 17}, Case{block, 4, -1}, Case{tool, 18, 18}, Case{Uuid(), -1, -1}}) {
        character->setEquippedItem(ItemData{test.item, test.instance, 0});
        // The item is remembered in each case, even when it is not a tool and the animation gets
        // -1.
        EXPECT_EQ(character->equippedItem.instanceId, test.instance);
        EXPECT_EQ(character->thirdPersonAnimation->equippedToolId, test.equipped);
    }
}

// A rag doll without physics that writes its calls to a journal, so that a test can check which
// were made and in what order. It holds the journal by reference, so the journal must outlive the
// character.
class RecordingRagDoll : public CharacterRagDoll {
public:
    explicit RecordingRagDoll(std::vector<std::string>& journal) : m_journal(journal) {}
    // Records the name, the sex and the parameter as one line, such as "load seat.json male 7".
    // The mesh and the transform are ignored.
    void load(const std::shared_ptr<AnimatedMesh>&, const Transform&, const std::string& name, bool male, std::uint32_t parameter) override
    {
        m_journal.push_back("load " + name + (male ? " male " : " female ") + std::to_string(parameter));
    }
    void addToWorld() override { m_journal.push_back("add"); }
    void removeFromWorld() override { m_journal.push_back("remove"); }
    void applyToSkeleton() override { m_journal.push_back("apply"); }

private:
    std::vector<std::string>& m_journal;
};

TEST_F(AnimatedCharacterTest, ARagDollHoldsTheSkeletonUntilReleased)
{
    std::vector<std::string> journal;
    auto character = makeCharacter();
    // The journal is declared before the character, so it is still there when the character lets
    // go of its rag doll.
    character->setRagDollFactory([&] { return std::make_shared<RecordingRagDoll>(journal); });
    AnimatedCharacterShared& shared = *character->shared;
    shared.moveDirection = glm::vec3(0, 1, 0);
    // One second of running gives the run clip weight, so that there is something for the rag doll
    // to switch off.
    for (int frame = 0; frame < 50; ++frame) character->preRender(0.02f);
    ASSERT_TRUE(animation(*character, "run").enabled);
    // Set by hand so that the reset in createRagDoll() can be seen.
    character->thirdPersonAnimation->toolBlend = 1.0f;

    character->createRagDoll("seat.json", true, 7);
    EXPECT_EQ(journal, (std::vector<std::string>{"load seat.json male 7", "add"}));
    EXPECT_TRUE(shared.ragDollActive);
    EXPECT_EQ(character->thirdPersonAnimation->toolBlend, 0.0f);
    // Copies to compare with later: while the rag doll is active, neither the blend record nor the
    // turn may move.
    const auto blend = shared.locomotionBlend;
    const float turn = character->movement->turn;
    journal.clear();
    character->preRender(0.02f);
    character->preRender(0.02f);
    // Each preRender() lets the rag doll pose the skeleton once. The animation clips must be off,
    // as they would otherwise write to the same bones.
    EXPECT_EQ(journal, (std::vector<std::string>{"apply", "apply"}));
    EXPECT_FALSE(animation(*character, "run").enabled);
    EXPECT_FALSE(animation(*character, "idle").enabled);
    EXPECT_EQ(shared.locomotionBlend, blend);
    EXPECT_EQ(character->movement->turn, turn);
    EXPECT_EQ(character->thirdPersonAnimation->toolBlend, 0.0f);

    // The developer rebuild happens only while the owner reports the key.
    journal.clear();
    character->update(false);
    EXPECT_TRUE(journal.empty());
    // The rebuild takes the old rag doll out of the world before it loads again, and repeats the
    // name, sex and parameter given to createRagDoll().
    character->update(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"remove", "load seat.json male 7", "add"}));

    journal.clear();
    character->releaseRagDoll();
    EXPECT_EQ(journal, (std::vector<std::string>{"remove"}));
    EXPECT_FALSE(shared.ragDollActive);
    EXPECT_EQ(character->getRagDoll(), nullptr);
    EXPECT_TRUE(character->ragDollName.empty());
    // The move direction was kept all along, so the run comes back in the first frame after the
    // release.
    character->preRender(0.02f);
    EXPECT_TRUE(animation(*character, "run").enabled);
    // Still just the "remove" entry: a released rag doll is no longer applied to the skeleton.
    EXPECT_TRUE(journal.size() == 1);
}

TEST_F(AnimatedCharacterTest, AMeshWithoutSkeletonIsStillShownAndHidden)
{
    auto character = std::make_shared<AnimatedCharacter>();
    // The rig is asked for services without a skeleton, so the code that fetches animations or
    // bones has nothing to work on.
    character->initialize(m_rig.services(false), "char_male", false, false);
    ASSERT_EQ(character->shared->skeleton(), nullptr);
    EXPECT_EQ(character->shared->boneCount, 0u);
    character->visible = false;
    // A move direction makes sure that the frame would have locomotion to blend, which must be
    // skipped without a skeleton.
    character->shared->moveDirection = glm::vec3(1, 0, 0);
    // The visible flag reaches the mesh only here, so preRender() has to pass it on even when
    // there is no pose to compute.
    character->preRender(0.02f);
    EXPECT_FALSE(character->shared->mesh->isVisible());
    character->visible = true;
    character->preRender(0.02f);
    EXPECT_TRUE(character->shared->mesh->isVisible());
}

}  // namespace
