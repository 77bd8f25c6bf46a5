// Tool animation on a character as others see it: tool changes and their fades, the built-in use
// animations, animations and bone rotations driven by name, camera wishes and scripted tool
// renderables.
#include <cmath>

#include <gtest/gtest.h>
#include <glm/gtc/constants.hpp>

#include "CharacterRig.h"
#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Resources/Skeleton.h"
#include "VorlixCommon/Resources/SkeletonAnimation.h"
#include "game/Character/AnimatedCharacter.h"
#include "game/Character/ThirdPersonAnimation.h"
#include "support/TestSupport.h"

namespace {

// These tests drive a character's tool animation object directly and read the result from its own
// fields, from the mesh's sub meshes and from the skeleton's animations. A test picks a tool or
// starts a use, sets weights, rotations or renderables, and then calls update with a chosen time
// step, which moves the fades and clocks on. The preRender test goes through the whole character
// instead, because the bone overrides are read from the skeleton. The fixture's handles all belong
// to one character, and tests that loop over cases call SetUp again to start each case with a
// fresh one.
class ThirdPersonAnimationTest : public ::testing::Test {
protected:
    // The handles are taken from the character built here, so a repeated call leaves none of them
    // on the previous case's character. The rig and the console are not renewed and keep what they
    // have recorded.
    void SetUp() override
    {
        m_character = std::make_shared<AnimatedCharacter>();
        m_character->initialize(m_rig.services(), "char_male", false, false);
        m_tool = m_character->thirdPersonAnimation;
        m_shared = m_character->shared;
        m_mesh = m_shared->mesh.get();
    }

    // The result is dereferenced unchecked, so the name must be a clip the skeleton has. A lookup
    // that may fail has to call getAnimation itself and compare with nullptr.
    SkeletonAnimation& animation(const char* name) { return *m_shared->skeleton()->getAnimation(name, true); }
    // A slot without a sub mesh counts as not shown, and hasSubMesh is asked first so that
    // getSubMesh gets only slots that exist. A false result therefore does not prove that the
    // model was loaded.
    bool shown(std::int32_t slot) { return m_mesh->hasSubMesh(std::uint32_t(slot)) && m_mesh->getSubMesh(std::uint32_t(slot)).visible; }

    testsupport::RecordingConsole m_console;
    characterrig::Rig m_rig;
    std::shared_ptr<AnimatedCharacter> m_character;
    std::shared_ptr<ThirdPersonAnimation> m_tool;
    std::shared_ptr<AnimatedCharacterShared> m_shared;
    // Points into m_shared's mesh without owning it, so it has to be set again whenever m_shared
    // is.
    AnimatedMesh* m_mesh = nullptr;
};

// The built-in tools occupy slots 10 to 12 right after initialization. nextSlot is then 13, which
// is why the scripted renderables in later tests start there.
TEST_F(ThirdPersonAnimationTest, ToolModelsTakeTheirSlots)
{
    EXPECT_EQ(m_tool->smallhammerUse.slot, 10);
    EXPECT_EQ(m_tool->impactdriverUse.slot, 11);
    EXPECT_EQ(m_tool->crowbarUse.slot, 12);
    EXPECT_EQ(m_tool->nextSlot, 13);
    EXPECT_EQ(m_tool->renderFlags, 0x82u);
    EXPECT_EQ(m_mesh->getSubMesh(11).passMask, 0x82u);
}

TEST_F(ThirdPersonAnimationTest, ReEquippingTheSameToolKeepsItsBlendAndAnimations)
{
    m_tool->setTool(5);
    // The blend rises by 5 per second, so 0.1 s takes it from 0 to 0.5. A half-way value shows
    // whether the second setTool(5) restarts it.
    m_tool->update(0.1f);
    m_tool->setAnimationWeight("tool_idle", 0.0f, 1.0f);
    m_tool->setBoneRotation("jnt_neck", glm::vec3(0, 0, 10), 1.0f);
    m_tool->setTool(5);
    EXPECT_FLOAT_EQ(m_tool->toolBlend, 0.5f);
    EXPECT_EQ(m_tool->activeAnimations.size(), 1u);
    EXPECT_EQ(m_tool->boneAdjustments.size(), 1u);

    m_tool->setTool(6);
    EXPECT_EQ(m_tool->toolBlend, 0.0f);
    EXPECT_TRUE(m_tool->activeAnimations.empty());
    EXPECT_TRUE(m_tool->boneAdjustments.empty());
    // The old tool's clip moves to the fading list instead of being dropped, so that it can lose
    // its weight over the next updates rather than vanish in one frame.
    ASSERT_EQ(m_tool->fadingAnimations.size(), 1u);
    EXPECT_EQ(m_tool->fadingAnimations[0], &animation("tool_idle"));
}

TEST_F(ThirdPersonAnimationTest, ThePreviousToolsAnimationsFadeOutAtFivePerSecond)
{
    m_tool->setTool(5);
    // A full second brings the tool's blend to 1 first, so the clip is stored with its full weight
    // and the fade below starts from 1.
    m_tool->update(1.0f);
    m_tool->setAnimationWeight("tool_idle", 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(m_tool->update(0.0f), 1.0f);
    m_tool->setTool(6);
    // After 0.1 s at 5 per second, 1 - 0.5 = 0.5 is left and the clip must still be enabled. The
    // next 0.1 s uses up the rest, which disables the clip and takes it off the fading list.
    EXPECT_NEAR(m_tool->update(0.1f), 0.5f, 1e-5f);
    EXPECT_TRUE(animation("tool_idle").enabled);
    m_tool->update(0.1f);
    EXPECT_FALSE(animation("tool_idle").enabled);
    EXPECT_TRUE(m_tool->fadingAnimations.empty());
}

TEST_F(ThirdPersonAnimationTest, AnimationWeightScalesByToolBlendAndUse)
{
    struct Case {
        const char* name;
        float toolBlend;
        float useWeight;
        float weight;
        float stored;
        bool enabled;
    };
    for (const Case& test : {Case{"full", 1.0f, 0.0f, 1.0f, 1.0f, true}, Case{"blending in", 0.5f, 0.0f, 0.8f, 0.4f, true},
                             Case{"under a use", 1.0f, 0.75f, 1.0f, 0.25f, true}, Case{"zero", 1.0f, 0.0f, 0.0f, 0.0f, false}}) {
        SCOPED_TRACE(test.name);
        SetUp();
        m_tool->toolBlend = test.toolBlend;
        m_tool->useWeight = test.useWeight;
        m_tool->setAnimationWeight("tool_swing", 0.25f, test.weight);
        EXPECT_FLOAT_EQ(animation("tool_swing").weight, test.stored);
        EXPECT_EQ(animation("tool_swing").enabled, test.enabled);
        EXPECT_FLOAT_EQ(animation("tool_swing").getTime(), 0.25f);
    }
}

// A weight of -1 means "keep the weight", so a script can scrub a clip without knowing its blend.
// It must not wake a clip that a weight of 0 has disabled, which the last two calls check.
TEST_F(ThirdPersonAnimationTest, WeightMinusOneOnlyMovesTheTime)
{
    m_tool->toolBlend = 1.0f;
    m_tool->setAnimationWeight("tool_swing", 0.1f, 0.6f);
    m_tool->setAnimationWeight("tool_swing", 0.7f, -1.0f);
    EXPECT_FLOAT_EQ(animation("tool_swing").weight, 0.6f);
    EXPECT_TRUE(animation("tool_swing").enabled);
    EXPECT_FLOAT_EQ(animation("tool_swing").getTime(), 0.7f);
    m_tool->setAnimationWeight("tool_swing", 0.0f, 0.0f);
    m_tool->setAnimationWeight("tool_swing", 0.3f, -1.0f);
    EXPECT_FALSE(animation("tool_swing").enabled);
}

TEST_F(ThirdPersonAnimationTest, UnknownAnimationsAreIgnored)
{
    m_tool->setAnimationWeight("no_such_clip", 0.0f, 1.0f);
    EXPECT_TRUE(m_tool->activeAnimations.empty());
    // Confirms that the skeleton really lacks the clip, so the empty list above comes from an
    // unknown name.
    EXPECT_EQ(m_shared->skeleton()->getAnimation("no_such_clip", false), nullptr);
}

TEST_F(ThirdPersonAnimationTest, TheBuiltInUsePlaysTheClipOfThePosture)
{
    struct Case {
        float crouchBlend;
        float standing;
        float crouched;
    };
    // The crouch blend splits the use between the two clips: the standing one gets 1 - crouchBlend
    // and the crouched one crouchBlend. At 0.5 both run at half weight, and a clip with no share
    // is disabled.
    for (const Case& test : {Case{0.0f, 1.0f, 0.0f}, Case{1.0f, 0.0f, 1.0f}, Case{0.5f, 0.5f, 0.5f}}) {
        SCOPED_TRACE(test.crouchBlend);
        SetUp();
        m_shared->crouchBlend = test.crouchBlend;
        m_tool->playToolUse(m_tool->smallhammerUse);
        EXPECT_TRUE(shown(10));
        m_tool->update(0.2f);
        // An update applies the clock before moving it on. This second call therefore shows the
        // clips at 0.2 s, not 0.25 s, and by then the 0.1 s fade-in is complete.
        EXPECT_EQ(m_tool->update(0.05f), 1.0f);
        EXPECT_FLOAT_EQ(animation("smallhammer_use").weight, test.standing);
        EXPECT_FLOAT_EQ(animation("smallhammer_use_crouch").weight, test.crouched);
        EXPECT_EQ(animation("smallhammer_use").enabled, test.standing > 0.0f);
        EXPECT_EQ(animation("smallhammer_use_crouch").enabled, test.crouched > 0.0f);
        EXPECT_FLOAT_EQ(animation("smallhammer_use").getTime(), 0.2f);
    }
}

TEST_F(ThirdPersonAnimationTest, TheUseFadesInAndOutOverATenthOfASecond)
{
    // Both impactdriver clips last 0.8 s.
    m_tool->playToolUse(m_tool->impactdriverUse);
    struct Step {
        float dt;
        float useWeight;
        bool running;
    };
    // Each weight belongs to the time reached before the step: 0, 0.05, 0.1, 0.65, 0.75 and 0.85
    // s. At 0.05 s the fade-in gives 0.05 / 0.1 = 0.5, at 0.75 s the 0.05 s left also give 0.5,
    // and at 0.85 s the clip is over and the use ends.
    for (const Step& step : {Step{0.05f, 0.0f, true}, Step{0.05f, 0.5f, true}, Step{0.55f, 1.0f, true}, Step{0.1f, 1.0f, true},
                             Step{0.1f, 0.5f, true}, Step{0.1f, 0.0f, false}}) {
        m_tool->update(step.dt);
        EXPECT_NEAR(m_tool->useWeight, step.useWeight, 1e-4f);
        EXPECT_EQ(m_tool->currentUse != nullptr, step.running);
    }
    EXPECT_FALSE(shown(11));
    EXPECT_FALSE(animation("impactdriver_use").enabled);
}

TEST_F(ThirdPersonAnimationTest, TheUseEndsWithItsShorterClip)
{
    // smallhammer_use lasts 0.5 s, its crouched clip 0.6 s.
    m_tool->playToolUse(m_tool->smallhammerUse);
    m_tool->update(0.45f);
    m_tool->update(0.1f);
    EXPECT_NE(m_tool->currentUse, nullptr);
    // The step before was applied at 0.45 s and only then moved the clock to 0.55 s. This update
    // of no length sees 0.55 s, past the 0.5 s clip, and ends the use although the crouched clip
    // has 0.05 s to go.
    m_tool->update(0.0f);
    EXPECT_EQ(m_tool->currentUse, nullptr);
    EXPECT_FALSE(shown(10));
    EXPECT_FALSE(animation("smallhammer_use").enabled);
    EXPECT_FALSE(animation("smallhammer_use_crouch").enabled);
}

TEST_F(ThirdPersonAnimationTest, AUseWhileAnotherRunsSwitchesModelsAndRestarts)
{
    m_tool->playToolUse(m_tool->smallhammerUse);
    m_tool->update(0.2f);
    // The first update is applied at time 0, where the use still has no weight. It takes this
    // second one to enable the clip, so that switching has something to turn off.
    m_tool->update(0.1f);
    ASSERT_TRUE(animation("smallhammer_use").enabled);
    m_tool->playToolUse(m_tool->impactdriverUse);
    EXPECT_FALSE(shown(10));
    EXPECT_TRUE(shown(11));
    EXPECT_FALSE(animation("smallhammer_use").enabled);
    EXPECT_EQ(m_tool->useTime, 0.0f);
    m_tool->update(0.1f);
    // Starting the use that is already running also resets its clock, and its model must stay
    // visible.
    m_tool->playToolUse(m_tool->impactdriverUse);
    EXPECT_EQ(m_tool->useTime, 0.0f);
    EXPECT_TRUE(shown(11));
}

TEST_F(ThirdPersonAnimationTest, AUseWithoutClipsStillEnds)
{
    m_tool->playToolUse(m_tool->crowbarUse);
    EXPECT_TRUE(shown(12));
    // There is no clip to give the use a length, so it must not wait for one. Two short frames are
    // enough to end it and hide the model.
    m_tool->update(0.01f);
    m_tool->update(0.01f);
    EXPECT_EQ(m_tool->currentUse, nullptr);
    EXPECT_FALSE(shown(12));
}

TEST_F(ThirdPersonAnimationTest, CameraWishFadesWithinAnEighthOfASecondAfterAToolChange)
{
    m_tool->setTool(3);
    m_tool->update(1.0f);
    // The asked weight of 2 is clamped to 1. With the tool's blend at 1, the distance and field of
    // view arrive unscaled.
    m_tool->setCameraAdjustment(glm::vec3(1, 2, 3), 2.0f, 4.0f, 70.0f);
    EXPECT_EQ(m_tool->cameraWeight, 1.0f);
    EXPECT_EQ(m_tool->cameraDistance, 4.0f);
    EXPECT_EQ(m_tool->cameraFieldOfView, 70.0f);
    EXPECT_EQ(m_tool->cameraOffset, glm::vec3(1, 2, 3));
    // Half a second without a new wish changes nothing: the wish holds for as long as the tool
    // stays the same.
    for (int frame = 0; frame < 10; ++frame) m_tool->update(0.05f);
    EXPECT_EQ(m_tool->cameraWeight, 1.0f);

    m_tool->setTool(4);
    m_tool->setCameraAdjustment(glm::vec3(1, 2, 3), 1.0f, 4.0f, 70.0f);
    // Blended by the new tool's blend, which starts at 0.
    EXPECT_EQ(m_tool->cameraDistance, 0.0f);
    m_tool->setTool(5);
    // Five frames of 0.025 s make 0.125 s, the whole length of the fade. No wish is made after the
    // change to tool 5, since a new one would set the weight again.
    for (int frame = 0; frame < 5; ++frame) m_tool->update(0.025f);
    EXPECT_NEAR(m_tool->cameraWeight, 0.0f, 1e-6f);
}

TEST_F(ThirdPersonAnimationTest, EulerAnglesComposeXThenYThenZ)
{
    const float q = glm::half_pi<float>();
    const glm::vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    struct Case {
        glm::vec3 degrees;
        glm::quat expected;
    };
    for (const Case& test : {Case{{90, 0, 0}, glm::angleAxis(q, x)}, Case{{0, -90, 0}, glm::angleAxis(-q, y)},
                             Case{{90, 0, 90}, glm::angleAxis(q, x) * glm::angleAxis(q, z)},
                             Case{{30, 45, 60}, glm::angleAxis(q / 3, x) * glm::angleAxis(q / 2, y) * glm::angleAxis(2 * q / 3, z)},
                             Case{{0, 0, 0}, glm::quat(1, 0, 0, 0)}}) {
        m_tool->setBoneRotation("jnt_neck", test.degrees, 2.0f);
        // Each case names the same bone, so its adjustment is replaced and the list stays at one
        // entry. Only another bone adds a second.
        ASSERT_EQ(m_tool->boneAdjustments.size(), 1u);
        // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
        // The weights of 2 and -1 used here and below are clamped to 1 and 0.
        EXPECT_NEAR(std::abs(glm::dot(m_tool->boneAdjustments[0].rotation, test.expected)), 1.0f, 1e-5f)
            << test.degrees.x << " " << test.degrees.y << " " << test.degrees.z;
        EXPECT_EQ(m_tool->boneAdjustments[0].weight, 1.0f);
    }
    m_tool->setBoneRotation("jnt_head", glm::vec3(0), -1.0f);
    ASSERT_EQ(m_tool->boneAdjustments.size(), 2u);
    EXPECT_EQ(m_tool->boneAdjustments[1].weight, 0.0f);
}

TEST_F(ThirdPersonAnimationTest, BoneAdjustmentsOverrideOnlyBonesThatExist)
{
    m_tool->setBoneRotation("no_such_bone", glm::vec3(45, 0, 0), 1.0f);
    m_tool->setBoneRotation("jnt_left_arm", glm::vec3(0, 0, 0), 0.0f);
    m_character->preRender(0.02f);
    // A reference into the skeleton, not a copy, so the check after the second preRender reads the
    // new rotation through it.
    const ManualSkeletonAnimation& manual = m_shared->skeleton()->getManualAnimation();
    const Skeleton::Bone& arm = *m_shared->skeleton()->getBone("jnt_left_arm");
    // Weight 0 holds the animated rotation: idle bends the arm half a radian about X.
    ASSERT_EQ(manual.rotations.size(), 1u);
    ASSERT_TRUE(manual.rotations.count(arm.index));
    EXPECT_NEAR(std::abs(glm::dot(manual.rotations.at(arm.index), glm::angleAxis(0.5f, glm::vec3(1, 0, 0)))), 1.0f, 1e-4f);

    m_tool->setBoneRotation("jnt_left_arm", glm::vec3(0, 0, 90), 1.0f);
    m_character->preRender(0.02f);
    // Only a departure from the idle pose is asked for, not the full 90 degrees, because a single
    // 0.02 s frame has passed.
    EXPECT_GT(1.0f - std::abs(glm::dot(manual.rotations.at(arm.index), glm::angleAxis(0.5f, glm::vec3(1, 0, 0)))), 1e-3f);
}

TEST_F(ThirdPersonAnimationTest, ScriptedRenderablesShowOnTheSecondCallAndFollowTheTool)
{
    m_tool->setTool(9);
    const std::vector<std::string> paths = {"$CONTENT_1/Tools/gun.rend", "$CONTENT_1/Tools/scope.rend"};
    m_tool->setToolRenderables(8, paths);
    EXPECT_TRUE(m_tool->toolRenderables.empty()) << "another tool's call is ignored";
    m_tool->setToolRenderables(9, paths);
    EXPECT_EQ(m_tool->toolRenderables, (std::vector<std::int32_t>{13, 14}));
    EXPECT_EQ(m_tool->renderableToolId, 9);
    EXPECT_FALSE(shown(13));
    EXPECT_TRUE(m_mesh->getSubMesh(13).active);
    m_tool->setToolRenderables(9, paths);
    EXPECT_TRUE(shown(13));
    EXPECT_TRUE(shown(14));

    m_tool->setToolColor(glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(m_mesh->getSubMesh(14).color, glm::vec4(1, 0, 0, 1));

    // A built-in use hides them and shows them again when it ends.
    m_tool->playToolUse(m_tool->crowbarUse);
    EXPECT_FALSE(shown(13));
    m_tool->update(0.01f);
    m_tool->update(0.01f);
    EXPECT_TRUE(shown(13));

    // Another tool: the old renderables leave the skeleton and hide once the fade is over.
    m_tool->setTool(10);
    // Tool 9 set no animation, so there is nothing left to fade and one short frame is enough to
    // hide its models.
    m_tool->update(0.01f);
    EXPECT_FALSE(shown(13));
    m_tool->setToolRenderables(10, {"$CONTENT_1/Tools/scope.rend", "$CONTENT_1/Tools/knife.rend"});
    // A path that was loaded before gets its old slot back: the scope stays in 14 and only the
    // knife takes a new one, 15. That is why nextSlot ends at 16, and why 14 is active again while
    // 13 is not.
    EXPECT_EQ(m_tool->toolRenderables, (std::vector<std::int32_t>{14, 15}));
    EXPECT_FALSE(m_mesh->getSubMesh(13).active);
    EXPECT_TRUE(m_mesh->getSubMesh(14).active);
    EXPECT_EQ(m_tool->nextSlot, 16);
}

TEST_F(ThirdPersonAnimationTest, ScriptedRenderablePathsMustStayInContent)
{
    m_tool->setTool(9);
    // Both recorders are emptied after SetUp, so they hold just what the call below loads and
    // prints. Each of the five refused paths costs one console line and no slot, and the accepted
    // one still gets slot 13.
    m_rig.loaded.clear();
    m_console.clear();
    m_tool->setToolRenderables(9, {"/etc/passwd", "$CONTENT_1/../../secret.rend", "relative/file.rend", "$CONTENT_1\\x.rend", "",
                                   "$CONTENT_1/ok.rend"});
    EXPECT_EQ(m_rig.loaded, (std::vector<std::string>{"$CONTENT_1/ok.rend"}));
    EXPECT_EQ(m_tool->toolRenderables, (std::vector<std::int32_t>{13}));
    EXPECT_EQ(m_console.lines().size(), 5u) << m_console.dump();
}

TEST_F(ThirdPersonAnimationTest, AScriptCannotGrowTheMeshWithoutBound)
{
    std::vector<std::string> many;
    for (int i = 0; i < 40; ++i) many.push_back("$CONTENT_1/part" + std::to_string(i) + ".rend");
    std::int32_t tool = 100;
    for (int round = 0; round < 20; ++round) {
        m_tool->setTool(++tool);
        // Every round makes all 40 paths new, so no earlier slot can be reused. The 800 different
        // paths press on both limits, the one for a single tool and the one for the whole mesh.
        for (std::string& path : many) path += "x";
        m_tool->setToolRenderables(tool, many);
        EXPECT_LE(m_tool->toolRenderables.size(), ThirdPersonAnimation::kMaxToolRenderables);
    }
    // The total is reached exactly and then held. nextSlot must stop with it, or slots would be
    // used up without a renderable.
    EXPECT_EQ(m_tool->renderableSlots.size(), ThirdPersonAnimation::kMaxRenderableSlots);
    EXPECT_EQ(std::size_t(m_tool->nextSlot), ThirdPersonAnimation::kFirstToolRenderableSlot + ThirdPersonAnimation::kMaxRenderableSlots);
}

TEST_F(ThirdPersonAnimationTest, MasksGiveTheToolTheUpperBodyAndLegsByLocomotion)
{
    m_tool->toolBlend = 1.0f;
    m_tool->setAnimationWeight("tool_idle", 0.0f, 1.0f);
    // The argument is taken from the legs only: 1 - 0.25 leaves the leg 0.75 of the tool's pose,
    // while the neck keeps all of it.
    m_tool->applyMasks(0.25f);
    EXPECT_EQ(animation("tool_idle").mask, m_shared->toolMask);
    EXPECT_FLOAT_EQ(m_shared->toolMask->getWeight(hashName64("jnt_neck"), -1), 1.0f);
    EXPECT_FLOAT_EQ(m_shared->toolMask->getWeight(hashName64("jnt_left_leg"), -1), 0.75f);
}

}  // namespace
