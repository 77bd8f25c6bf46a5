// Locomotion: which directional, jump and shuffle animations carry weight for a move, how the
// body follows the view yaw, landing, the velocity history, and the blend record the tools read.
#include <cmath>
#include <map>

#include <gtest/gtest.h>
#include <glm/gtc/constants.hpp>

#include "CharacterRig.h"
#include "VorlixCommon/Audio/AudioEventRecorder.h"
#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Resources/Skeleton.h"
#include "VorlixCommon/Resources/SkeletonAnimation.h"
#include "game/Character/AnimatedCharacter.h"
#include "game/Character/AnimatedCharacterMovement.h"
#include "game/Character/AnimatedCharacterSound.h"
#include "support/TestSupport.h"

namespace {

using S = AnimatedCharacterShared;

// The clips that acting() and the mask check go through. Idle, jump, land and shuffle clips are
// not in the list, so an empty acting() says nothing about those.
const char* const kDirectional[] = {"crouch_fwd", "crouch_bwd", "crouch_fwd_left45", "crouch_fwd_right45", "crouch_left", "crouch_right",
                                    "crouch_bwd_left45", "crouch_bwd_right45", "sprint", "sprint_left_45", "sprint_right_45", "run",
                                    "run_bwd", "run_left", "run_right", "run_bwd_right", "run_bwd_left"};

// Drives the movement of a real character built on the test rig. The tests write the public state,
// such as directions, blends and timers, run a step, and read back weights and clocks. Movement
// and shared state come from the same character, so a value written through one pointer is seen by
// the other.
class MovementTest : public ::testing::Test {
protected:
    // Some tests call this again inside their loops to give a case a new character with no timers
    // or yaw left over. The recorder is not emptied here, so a test that counts sounds per case
    // has to clear it itself.
    void SetUp() override
    {
        m_character = std::make_shared<AnimatedCharacter>();
        m_character->initialize(m_rig.services(), "char_male", false, false);
        // The events are made by m_audio, which is declared before the character and is therefore
        // destroyed after it.
        m_character->sound->createEvents([&](const std::string& name) { return m_audio.create(name); });
        m_movement = m_character->movement;
        m_shared = m_character->shared;
        // Starts on the ground; the jump test clears this itself once the jump has begun.
        m_movement->grounded = true;
    }

    // Weights of the animations that act on the pose: enabled and above the blending bound.
    std::map<std::string, float> acting()
    {
        std::map<std::string, float> out;
        for (const char* name : kDirectional) {
            const SkeletonAnimation& animation = *m_shared->skeleton()->getAnimation(name, true);
            // Both conditions are needed: the far side of a mirrored pair can be enabled with a
            // negative weight, and such a clip must not count as acting.
            if (animation.enabled && animation.weight > 1.1920929e-07f) out[name] = animation.weight;
        }
        return out;
    }

    testsupport::RecordingConsole m_console;
    AudioEventRecorder m_audio;
    characterrig::Rig m_rig;
    std::shared_ptr<AnimatedCharacter> m_character;
    std::shared_ptr<AnimatedCharacterMovement> m_movement;
    std::shared_ptr<AnimatedCharacterShared> m_shared;
};

// One character goes through the cases in turn, so a case also shows that the clips of the case
// before it have dropped out.
TEST_F(MovementTest, DirectionalWeightsFollowTheMoveDirection)
{
    // The component of a 45 degree direction of length one: 0.5 + 0.5 = 1. Squared it gives the
    // 0.5 expected of both run clips on the diagonal.
    const float h = std::sqrt(0.5f);
    struct Case {
        const char* name;
        glm::vec3 direction;
        float crouch;
        float sprint;
        std::map<std::string, float> weights;
    };
    // Crouching and sprinting have clips of their own for 45 degrees, so a diagonal there is one
    // clip at full weight, while running shares it between two. In the last case crouch takes 0.5
    // first, and sprint takes half of what remains: 0.5 * 0.5 = 0.25, leaving 0.25 to the run.
    const std::vector<Case> cases = {
        {"forward", {0, 1, 0}, 0, 0, {{"run", 1.0f}}},
        {"backward", {0, -1, 0}, 0, 0, {{"run_bwd", 1.0f}}},
        {"right", {1, 0, 0}, 0, 0, {{"run_right", 1.0f}}},
        {"left", {-1, 0, 0}, 0, 0, {{"run_left", 1.0f}}},
        {"forward right at 45 degrees", {h, h, 0}, 0, 0, {{"run", 0.5f}, {"run_right", 0.5f}}},
        {"crouched forward", {0, 1, 0}, 1, 0, {{"crouch_fwd", 1.0f}}},
        {"crouched left", {-1, 0, 0}, 1, 0, {{"crouch_left", 1.0f}}},
        {"crouched back right at 45 degrees", {h, -h, 0}, 1, 0, {{"crouch_bwd_right45", 1.0f}}},
        {"crouched forward left at 45 degrees", {-h, h, 0}, 1, 0, {{"crouch_fwd_left45", 1.0f}}},
        {"sprinting forward", {0, 1, 0}, 0, 1, {{"sprint", 1.0f}}},
        {"sprinting forward right at 45 degrees", {h, h, 0}, 0, 1, {{"sprint_right_45", 1.0f}}},
        {"half crouched, half sprinting forward", {0, 1, 0}, 0.5f, 0.5f, {{"crouch_fwd", 0.5f}, {"sprint", 0.25f}, {"run", 0.25f}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        m_movement->smoothedDirection = test.direction;
        // Moves with y below zero count as backward. A purely sideways move has y at zero and so
        // keeps the forward side.
        m_movement->forwardBlend = test.direction.y < 0.0f ? 0.0f : 1.0f;
        m_shared->crouchBlend = test.crouch;
        m_shared->sprintBlend = test.sprint;
        // Called directly with the smoothed direction already in place, so the weights belong to
        // exactly this direction and need no frames to settle.
        m_movement->updateDirectional(0.0f, 1.0f, m_shared->locomotionMask);
        const auto weights = acting();
        // The loop below looks only at the expected names; comparing the sizes is what catches an
        // additional clip that still carries weight.
        EXPECT_EQ(weights.size(), test.weights.size());
        for (const auto& [name, weight] : test.weights) {
            // Must stop the test here, because at() on a missing name would throw.
            ASSERT_TRUE(weights.count(name)) << name;
            EXPECT_NEAR(weights.at(name), weight, 1e-5f) << name;
        }
        // The mask has to be set on the clips without weight too, not just on those that act in
        // this case.
        for (const char* name : kDirectional) EXPECT_EQ(m_shared->skeleton()->getAnimation(name, true)->mask, m_shared->locomotionMask);
    }
}

TEST_F(MovementTest, TheFarSideOfAMirroredPairIsOnWithANegativeWeight)
{
    m_shared->crouchBlend = 1.0f;
    m_movement->smoothedDirection = glm::vec3(1, 0, 0);
    m_movement->updateDirectional(0.0f, 1.0f, m_shared->locomotionMask);
    const SkeletonAnimation& left = *m_shared->skeleton()->getAnimation("crouch_left", true);
    EXPECT_TRUE(left.enabled);
    // With x at 1 the left clip gets the negated weight of the move to the right, and it stays
    // enabled.
    EXPECT_FLOAT_EQ(left.weight, -1.0f);
    // The skeleton's blending ignores it: the bone it would move takes no weight from it.
    EXPECT_EQ(left.getWeight(hashName64("jnt_left_arm")), -1.0f);
}

TEST_F(MovementTest, StandingStillFacingTheViewGivesNoLocomotion)
{
    // Neither a move nor a yaw target is set, so the total locomotion weight returned by update()
    // is exactly zero from the first frame.
    for (int frame = 0; frame < 10; ++frame) EXPECT_EQ(m_movement->update(0.02f, 0.0f), 0.0f);
    EXPECT_TRUE(acting().empty());
    // Set by hand, since the movement's update() is run here without the character's preRender(),
    // which advances this blend. With no locomotion the whole weight of 1 goes to the idles, split
    // 0.5 and 0.5.
    m_shared->crouchBlend = 0.5f;
    m_movement->update(0.02f, 0.0f);
    EXPECT_FLOAT_EQ(m_shared->locomotionBlend[S::CrouchIdleWeight], 0.5f);
    EXPECT_FLOAT_EQ(m_shared->locomotionBlend[S::IdleWeight], 0.5f);
    EXPECT_FLOAT_EQ(m_shared->locomotionBlend[S::RunForwardWeight], 0.0f);
}

// The record is indexed by the elements of the shared state. A case lists just the elements it
// cares about, and those it leaves out are not checked.
TEST_F(MovementTest, LocomotionBlendRecordForTheTools)
{
    struct Case {
        const char* name;
        glm::vec3 direction;
        float crouch;
        float sprint;
        std::map<std::size_t, float> elements;
    };
    const std::vector<Case> cases = {
        {"running forward", {0, 1, 0}, 0, 0, {{S::IdleWeight, 0}, {S::RunForwardWeight, 1}, {S::RunBackwardWeight, 0}, {S::SprintWeight, 0}}},
        {"running backward", {0, -1, 0}, 0, 0, {{S::IdleWeight, 0}, {S::RunForwardWeight, 0}, {S::RunBackwardWeight, 1}}},
        {"sprinting", {0, 1, 0}, 0, 1, {{S::IdleWeight, 0}, {S::RunForwardWeight, 0}, {S::SprintWeight, 1}}},
        {"crouched forward", {0, 1, 0}, 1, 0, {{S::IdleWeight, 0}, {S::CrouchForwardWeight, 1}, {S::CrouchBackwardWeight, 0}, {S::CrouchIdleWeight, 0}}},
        {"crouched backward", {0, -1, 0}, 1, 0, {{S::CrouchForwardWeight, 0}, {S::CrouchBackwardWeight, 1}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        m_movement->smoothedDirection = test.direction;
        // The wanted and the smoothed direction are set to the same value, so the smoothing inside
        // update() has no distance to cover and a single frame gives the final weights.
        m_shared->moveDirection = test.direction;
        m_shared->crouchBlend = test.crouch;
        m_shared->sprintBlend = test.sprint;
        const float total = m_movement->update(0.01f, 0.0f);
        // Crouching or sprinting only redistributes the weight: at full speed the total stays 1,
        // which leaves nothing for the idles.
        EXPECT_NEAR(total, 1.0f, 1e-4f);
        for (const auto& [element, value] : test.elements) EXPECT_NEAR(m_shared->locomotionBlend[element], value, 1e-4f) << element;
        // The clocks are compared exactly because the record has to hold the same values as the
        // movement, not ones from an earlier frame.
        EXPECT_EQ(m_shared->locomotionBlend[S::RunTime], m_movement->runClock);
        EXPECT_EQ(m_shared->locomotionBlend[S::CrouchTime], m_movement->crouchClock);
    }
}

TEST_F(MovementTest, TheBodyFollowsTheViewWithinAThirdOfAHalfTurn)
{
    struct Case {
        const char* name;
        std::vector<float> yaws;
        float maxTurn;
    };
    const float pi = glm::pi<float>();
    // In the first case the view jumps by 2 radians a step, more than the limit of pi / 3, about
    // 1.047. In the wrap cases the yaws are 0.1 apart the short way but about 6.18 apart as plain
    // numbers. A difference taken without wrapping would end at the limit and break the bound of
    // 0.2.
    for (const Case& test : {Case{"a fast turn", {0.0f, 2.0f, 4.0f, 6.0f}, pi / 3.0f},
                             Case{"across the wrap", {pi - 0.05f, -pi + 0.05f, -pi + 0.1f}, 0.2f},
                             Case{"back across the wrap", {-pi + 0.05f, pi - 0.05f}, 0.2f}}) {
        SCOPED_TRACE(test.name);
        SetUp();
        m_shared->bodyYawTarget = test.yaws.front();
        // Two seconds of frames let the body settle on the first yaw, so the turns measured below
        // come from the later steps alone.
        for (int frame = 0; frame < 100; ++frame) m_movement->update(0.02f, 0.0f);
        for (float yaw : test.yaws) {
            m_shared->bodyYawTarget = yaw;
            // A millisecond is too short for the body to catch up, so the turn stays close to its
            // largest value for this step.
            m_movement->update(0.001f, 0.0f);
            EXPECT_LE(std::abs(m_movement->turn), test.maxTurn + 1e-5f) << yaw;
            // The limit of pi / 3 maps to 1, so a turn of 0.5 reads as 0.5 * 3 / pi, about 0.477.
            EXPECT_FLOAT_EQ(m_movement->normalizedTurn, std::clamp(m_movement->turn * 3.0f / pi, -1.0f, 1.0f));
        }
    }
}

TEST_F(MovementTest, TurningOnTheSpotShufflesTowardsTheTurn)
{
    // One radian lies within the limit of pi / 3, and a positive turn is one to the left.
    m_shared->bodyYawTarget = 1.0f;
    m_movement->update(0.001f, 0.0f);
    ASSERT_GT(m_movement->normalizedTurn, 0.0f);
    Skeleton& skeleton = *m_shared->skeleton();
    EXPECT_GT(skeleton.getAnimation("shuffle_left", true)->weight, 0.0f);
    // The shuffles are a mirrored pair like the directional clips: the side away from the turn
    // gets a negative weight. The crouched shuffle is at zero because the crouch blend is zero.
    EXPECT_LT(skeleton.getAnimation("shuffle_right", true)->weight, 0.0f);
    EXPECT_EQ(skeleton.getAnimation("crouch_shuffle_left", true)->weight, 0.0f);
}

TEST_F(MovementTest, OnlyALandingAfterATenthOfASecondAirborneStartsTheLandPose)
{
    struct Case {
        float inAirTime;
        float fallSpeed;
        bool lands;
        float strength;
    };
    // The bound is exclusive: exactly 0.1 seconds does not land. Among the landings the strength
    // falls with the speed, from 1 at 5 down through 0.5 at 1, and is still 0.2 with no fall speed
    // at all.
    for (const Case& test : {Case{0.05f, -5.0f, false, 0.0f}, Case{0.1f, -5.0f, false, 0.0f}, Case{0.3f, -5.0f, true, 1.0f},
                             Case{0.3f, -1.0f, true, 0.5f}, Case{0.3f, 0.0f, true, 0.2f}}) {
        SCOPED_TRACE(test.inAirTime);
        SetUp();
        // The recorder outlives the character that SetUp() replaces, so the sounds of earlier
        // cases would otherwise be counted again.
        m_audio.clear();
        m_movement->inAirTime = test.inAirTime;
        m_movement->fallVelocity = glm::vec3(0, 0, test.fallSpeed);
        m_movement->land();
        // The jump ends in each case, even when the time in the air was too short for a land pose.
        EXPECT_FALSE(m_movement->jumping);
        // A timer of -1 means that no land pose is running, and 0 that it has just started.
        EXPECT_EQ(m_movement->landTimer, test.lands ? 0.0f : -1.0f);
        EXPECT_EQ(m_audio.count("Character land", "start"), test.lands ? 1u : 0u);
        if (test.lands) {
            EXPECT_FLOAT_EQ(m_movement->landStrength, test.strength);
            EXPECT_EQ(m_movement->inAirTime, 0.0f);
        }
    }
}

TEST_F(MovementTest, AJumpPlaysThenTheBodyFallsAndLands)
{
    // The character's update() turns the trigger into a running jump. The ground is taken away
    // only afterwards, as in a jump from standing.
    m_character->jumpTriggered = true;
    m_character->update();
    m_movement->grounded = false;
    Skeleton& skeleton = *m_shared->skeleton();
    m_movement->update(0.05f, 0.0f);
    EXPECT_TRUE(skeleton.getAnimation("jump", true)->enabled);
    EXPECT_FLOAT_EQ(m_shared->locomotionBlend[S::JumpWeight], 1.0f);
    // The jump clip lasts a second; then the body is in the air and falling.
    for (int frame = 0; frame < 30; ++frame) {
        // There is no physics in this test, so it supplies the air time and the velocity samples
        // that the movement needs to see a fall.
        m_movement->characterAirTime += 0.05f;
        m_movement->addVelocitySample(glm::vec3(0, 0, -4));
        m_movement->update(0.05f, 0.0f);
    }
    EXPECT_EQ(m_movement->jumpTimer, -1.0f);
    EXPECT_FALSE(skeleton.getAnimation("jump", true)->enabled);
    EXPECT_GT(skeleton.getAnimation("jump_down", true)->weight, 0.9f);
    EXPECT_GT(m_movement->inAirTime, 0.1f);
    m_movement->fallVelocity = m_movement->meanVelocity;
    m_movement->grounded = true;
    // land() only starts the timer and the sound; the update() after it is what enables the clip.
    // The fall velocity has to be set before, since the strength comes from it.
    m_movement->land();
    m_movement->update(0.05f, 0.0f);
    EXPECT_TRUE(skeleton.getAnimation("jump_land", true)->enabled);
    EXPECT_FLOAT_EQ(m_movement->landStrength, 1.0f);
    EXPECT_EQ(m_audio.count("Character land", "start"), 1u);
}

TEST_F(MovementTest, VelocityHistoryMeasuresFallAndBumps)
{
    struct Case {
        const char* name;
        std::vector<float> heights;
        float reversal;
    };
    // A fall that goes one way gives a reversal close to zero, 1 - 10 / 11 or about 0.09.
    // Velocities that change sign with each sample give the full 1.
    for (const Case& test : {Case{"steady fall", {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12}, 1.0f - 10.0f / 11.0f},
                             Case{"bumps", {1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1}, 1.0f}}) {
        SCOPED_TRACE(test.name);
        SetUp();
        glm::vec3 sum(0.0f);
        for (float z : test.heights) {
            // The sideways part is constant and only z varies, so the reversal comes from the
            // vertical motion alone.
            m_movement->addVelocitySample(glm::vec3(1, 0, z));
            sum += glm::vec3(1, 0, z);
        }
        EXPECT_EQ(m_movement->sampleCount, 12u);
        EXPECT_NEAR(m_movement->verticalReversal, test.reversal, 1e-5f);
        EXPECT_NEAR(m_movement->meanVelocity.x, sum.x / 11.0f, 1e-5f);
        EXPECT_NEAR(m_movement->meanVelocity.z, sum.z / 11.0f, 1e-4f);
        EXPECT_EQ(m_movement->lastVelocity, glm::vec3(1, 0, test.heights.back()));
    }
}

TEST_F(MovementTest, CyclesWrapAtTheirClipLengthAndAZeroLengthClipHoldsThem)
{
    // The lengths are overwritten after the character has been set up, so that the test does not
    // depend on the rig's clips.
    m_movement->durations[AnimatedCharacterMovement::RunDuration] = 0.5f;
    m_movement->durations[AnimatedCharacterMovement::CrouchForwardDuration] = 0.0f;
    // This is 1.3 seconds of frames, more than twice the run length of 0.5.
    for (int frame = 0; frame < 100; ++frame) m_movement->update(0.013f, 0.0f);
    EXPECT_GE(m_movement->runClock, 0.0f);
    EXPECT_LT(m_movement->runClock, 0.5f);
    // Wrapping by a length of zero would give NaN, which would then stay in the clock; it has to
    // be held at zero instead.
    EXPECT_EQ(m_movement->crouchClock, 0.0f);
    // Footsteps are found from the sound's own copy of the clock, so it must be equal to the
    // movement's.
    EXPECT_EQ(m_character->sound->runClock, m_movement->runClock);
}

TEST_F(MovementTest, RagDollDisablesEveryLocomotionAnimation)
{
    m_shared->moveDirection = glm::vec3(0, 1, 0);
    m_movement->smoothedDirection = glm::vec3(0, 1, 0);
    m_movement->update(0.02f, 0.0f);
    // Without a clip acting beforehand, the check after disableAll() would pass without showing
    // anything.
    ASSERT_FALSE(acting().empty());
    m_movement->disableAll();
    EXPECT_TRUE(acting().empty());
}

}  // namespace
