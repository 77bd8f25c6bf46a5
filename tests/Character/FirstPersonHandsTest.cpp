// The first-person hands: the walking bob by gait, frame length and sway weight; the sway under
// mouse look and movement input; the camera shake; the camera adjustment's fade; the built-in use
// clips on our first-person model; and which tool models a tool may load.
#include <cmath>
#include <filesystem>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/ObjectModel/Characters/CharacterMovement.h"
#include "VorlixCommon/Resources/AnimationResource.h"
#include "VorlixCommon/Resources/ResourceManager.h"
#include "VorlixCommon/Resources/Skeleton.h"
#include "VorlixCommon/Resources/SkeletonAnimation.h"
#include "VorlixCommon/renderer/RenderableLoader.h"
#include "game/Character/FirstPersonHands.h"
#include "game/Session/TickGlobals.h"
#include "support/TestSupport.h"

// Drives FirstPersonHands frame by frame and compares the numbers it reports with values worked
// out by hand. The earlier tests build hands without a model: updateSway turns look, input and
// gait into bob and sway, while preRender advances the camera blend, so the two are stepped apart.
// The HandsModel fixture then loads the real model, and there the tests serve a pending skeleton
// request with serveSkeletonRequest before preRender advances the clips. The process-wide
// g_cacheFolder declared here is pointed at a temporary folder for each fixture test and put back
// afterwards.
extern std::string g_cacheFolder;

namespace {

using Motion = FirstPersonHands::Motion;

// Crouching is an argument of its own because Motion keeps it outside the movement flags. The
// direction stays at Motion's default unless Moving is set, so moving(0) describes a figure
// standing still.
Motion moving(std::uint8_t flags, bool crouching = false, float airTime = 0.0f)
{
    Motion motion;
    motion.movementFlags = flags;
    motion.crouching = crouching;
    if (flags & MovementFlag::Moving)
        motion.moveDirection = glm::vec3(0.0f, 1.0f, 0.0f);
    motion.airTime = airTime;
    return motion;
}

// Without a model: the sway, bob and shake values only.
AnimatedMesh::Services noModel() { return {}; }

struct GaitCase {
    const char* name;
    Motion motion;
    // The bob phase gained per second of steady frames, and the amplitude it settles at.
    float phasePerSecond;
    // In these rows it is the gait's speed over the sprint speed of 8: walking 4 / 8 = 0.5, aiming
    // 2.5 / 8 = 0.3125.
    float settledAmplitude;
};

class HandsGait : public ::testing::TestWithParam<GaitCase> {};

// 150 frames of 1/50 s make 3 s, so walking must reach a phase of 4 / 1.2 x 3 = 10. That is more
// than a full turn of 2 pi, so the reported phase has to keep growing without being wrapped. The
// phase runs at full speed from the first frame, while the amplitude needs the frames to ease in
// from zero.
TEST_P(HandsGait, BobPhaseAndAmplitudeFollowTheGaitSpeed)
{
    const GaitCase& gait = GetParam();
    FirstPersonHands hands(noModel());
    const float dt = 1.0f / 50.0f;
    for (int frame = 0; frame < 150; ++frame)
        hands.updateSway(glm::vec3(0.0f), glm::vec3(0.0f), gait.motion, dt);
    EXPECT_NEAR(hands.getBobPhase(), gait.phasePerSecond * 3.0f, 1e-3f);
    EXPECT_NEAR(hands.getBobAmplitude(), gait.settledAmplitude, 1e-3f);
}

// Walk 4 (stride 1.2), crouch 3, aim 2.5 and sprint 8 (stride 1.8666667); the speed fades out
// within 0.2 s in the air.
INSTANTIATE_TEST_SUITE_P(
    Gaits, HandsGait,
    ::testing::Values(GaitCase{"Standing", moving(0), 0.0f, 0.0f},
                      GaitCase{"Walking", moving(MovementFlag::Moving), 4.0f / 1.2f, 0.5f},
                      GaitCase{"Sprinting", moving(MovementFlag::Moving | MovementFlag::Sprint), 8.0f / 1.8666667f, 1.0f},
                      GaitCase{"Crouching", moving(MovementFlag::Moving, true), 3.0f / 1.2f, 0.375f},
                      GaitCase{"CrouchingOutranksSprint", moving(MovementFlag::Moving | MovementFlag::Sprint, true),
                               3.0f / 1.2f, 0.375f},
                      GaitCase{"AimingOutranksAll",
                               moving(MovementFlag::Moving | MovementFlag::Sprint | MovementFlag::Aim, true),
                               2.5f / 1.2f, 0.3125f},
                      GaitCase{"ATenthOfASecondInTheAir", moving(MovementFlag::Moving, false, 0.1f), 2.0f / 1.2f,
                               0.25f},
                      GaitCase{"LongInTheAir", moving(MovementFlag::Moving, false, 0.2f), 0.0f, 0.0f}),
    [](const ::testing::TestParamInfo<GaitCase>& info) { return info.param.name; });

// All three lengths must give the result of a 0.05 s frame: phase 0.05 x 8 / 1.8666667 = 0.214 and
// amplitude 0.45, the first step from zero towards 1 at a rate of 9 per second. Without the cap a
// one second hitch would make the hands jump.
TEST(HandsBob, ALongFrameAdvancesTheBobByAtMostFiftyMilliseconds)
{
    for (float dt : {0.05f, 0.2f, 1.0f}) {
        FirstPersonHands hands(noModel());
        hands.updateSway(glm::vec3(0.0f), glm::vec3(0.0f), moving(MovementFlag::Moving | MovementFlag::Sprint), dt);
        EXPECT_NEAR(hands.getBobPhase(), 0.05f * 8.0f / 1.8666667f, 1e-5f) << dt;
        EXPECT_NEAR(hands.getBobAmplitude(), 1.0f * 0.05f * 9.0f, 1e-5f) << dt;
    }
}

TEST(HandsBob, StandingStillTheBobDiesAwayAndThePhaseStops)
{
    FirstPersonHands hands(noModel());
    for (int frame = 0; frame < 100; ++frame)
        hands.updateSway(glm::vec3(0.0f), glm::vec3(0.0f), moving(MovementFlag::Moving), 0.02f);
    // Proves that there was a bob to lose; otherwise the checks below would pass on hands that
    // never moved.
    ASSERT_GT(hands.getBobAmplitude(), 0.4f);
    const float phase = hands.getBobPhase();
    for (int frame = 0; frame < 100; ++frame)
        hands.updateSway(glm::vec3(0.0f), glm::vec3(0.0f), moving(0), 0.02f);
    // Compared exactly, since a speed of zero must add nothing at all to the phase, not merely
    // very little.
    EXPECT_EQ(hands.getBobPhase(), phase);
    EXPECT_LT(hands.getBobAmplitude(), 0.001f);
    // The bob is scaled by its amplitude, so with no look or input the whole sway has to vanish
    // along with it.
    EXPECT_LT(glm::length(hands.getSwayTotal()), 0.001f);
}

struct SwayWeightCase {
    float weight;
    // The side-to-side offset swings between these while walking steadily (amplitude 0.5).
    float lowX, highX;
};

class HandsSwayWeight : public ::testing::TestWithParam<SwayWeightCase> {};

// Records the extremes of the x offset over the second half of a 3 s walk. By then the phase runs
// from about 5 to 10, which passes both 2 pi, where the cosine is 1, and 3 pi, where it is -1. A
// shorter run could miss one of the extremes.
TEST_P(HandsSwayWeight, ScalesTheSideToSideBob)
{
    const SwayWeightCase& row = GetParam();
    FirstPersonHands hands(noModel());
    // Only the last argument, the sway weight, matters here: preRender is not called, so the
    // camera blend never starts.
    hands.setCameraAdjustment(glm::vec3(0.0f), 55.0f, 0.0f, row.weight);
    float low = 1e9f, high = -1e9f;
    for (int frame = 0; frame < 600; ++frame) {
        hands.updateSway(glm::vec3(0.0f), glm::vec3(0.0f), moving(MovementFlag::Moving), 0.005f);
        // The first 1.5 s are left out because the amplitude is still easing towards 0.5 and would
        // blur the limits.
        if (frame < 300)
            continue;
        low = std::min(low, hands.getSwayTotal().x);
        high = std::max(high, hands.getSwayTotal().x);
    }
    EXPECT_NEAR(low, row.lowX, 0.003f);
    EXPECT_NEAR(high, row.highX, 0.003f);
}

// x = (0.6 w + cos phi) x 0.1 w x amplitude.
INSTANTIATE_TEST_SUITE_P(Weights, HandsSwayWeight,
                         ::testing::Values(SwayWeightCase{1.0f, -0.02f, 0.08f}, SwayWeightCase{0.5f, -0.0175f, 0.0325f},
                                           SwayWeightCase{0.0f, 0.0f, 0.0f}));

// One frame of look or input must push the sway along the expected axis, and two seconds of rest
// must then bring it back. Fresh hands for each case keep one push from leaking into the next.
TEST(HandsSway, FollowsMouseLookAndSettlesBack)
{
    struct Case {
        glm::vec3 look;
        glm::vec3 input;
        glm::vec3 direction;
    };
    const Case cases[] = {
        {{0.02f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {{-0.02f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}},
        {{0.0f, 0.03f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        // Movement input pushes through the accumulated velocity, in its own direction.
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.01f}, {0.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        FirstPersonHands hands(noModel());
        hands.updateSway(c.look, c.input, moving(0), 1.0f / 60.0f);
        const glm::vec3 sway = hands.getSwayTotal();
        ASSERT_GT(glm::length(sway), 0.0f);
        // The dot product of unit vectors is 1 only when they point the same way, so this checks
        // the direction and leaves the strength open.
        EXPECT_NEAR(glm::dot(glm::normalize(sway), c.direction), 1.0f, 1e-4f);
        EXPECT_LT(glm::length(sway), 0.5f);
        for (int frame = 0; frame < 120; ++frame)
            hands.updateSway(glm::vec3(0.0f), glm::vec3(0.0f), moving(0), 1.0f / 60.0f);
        // Offset and velocity are checked separately: an offset passing through zero while the
        // velocity is still large would not have settled.
        EXPECT_LT(glm::length(hands.getSwayOffset()), 1e-4f);
        EXPECT_LT(glm::length(hands.getSwayVelocity()), 1e-4f);
    }
}

// Two limits apply: the stored offset is held to a length of 6, and the total shown stays below
// 0.5 however large the look is. The lower bound of 0.49 shows that the total really is pressed
// against its limit. The second flick reuses the same hands, so the limits must also hold when the
// sway is thrown from one extreme to the other.
TEST(HandsSway, AHugeFlickStaysWithinItsLimits)
{
    FirstPersonHands hands(noModel());
    for (const glm::vec3 look : {glm::vec3(500.0f, -300.0f, 0.0f), glm::vec3(-1e6f, 0.0f, 0.0f)}) {
        hands.updateSway(look, glm::vec3(0.0f), moving(0), 1.0f / 60.0f);
        EXPECT_LE(glm::length(hands.getSwayOffset()), 6.0f + 1e-4f);
        EXPECT_LT(glm::length(hands.getSwayTotal()), 0.5f);
        EXPECT_GT(glm::length(hands.getSwayTotal()), 0.49f);
    }
}

// With no look, input or bob, any sway seen here comes from the shake. A shake of 40 keeps 40 x
// 0.87890625 = 35.15625 after the frame, yet the sway stays under 0.5. The shake of 0.0004 is
// neither applied nor reduced.
TEST(HandsShake, DiesAwayWithinItsBoundsAndAFaintOneIsIgnored)
{
    struct Case {
        float shake;
        float after;  // one frame of 1/60 s: the share 0.9375^2 remains
        bool moves;
    };
    const Case cases[] = {{1.0f, 0.87890625f, true}, {40.0f, 35.15625f, true}, {0.0004f, 0.0004f, false}};
    g_uCurrentTick = 1234;
    g_fTickRemainder = 0.01f;
    for (const Case& c : cases) {
        FirstPersonHands hands(noModel());
        hands.setShake(c.shake);
        hands.updateSway(glm::vec3(0.0f), glm::vec3(0.0f), moving(0), 1.0f / 60.0f);
        // The tolerance is relative, so the row of 40 and the row of 0.0004 are held to the same
        // precision.
        EXPECT_NEAR(hands.getShake(), c.after, c.after * 1e-4f);
        EXPECT_EQ(glm::length(hands.getSwayTotal()) > 0.0f, c.moves) << c.shake;
        EXPECT_LT(glm::length(hands.getSwayTotal()), 0.5f);
    }
    // These globals belong to the whole process, so they go back to zero for the tests that run
    // later.
    g_uCurrentTick = 0;
    g_fTickRemainder = 0.0f;
}

// A step closes 8 x dt of the remaining gap: 0.05 s gives 0.4, then 0.4 + 0.6 x 0.4 = 0.64. A 1 s
// step would close eight times the gap, so the share is capped at 1. Setting the adjustment again
// carries the blend on instead of restarting it.
TEST(HandsCamera, TheAdjustmentFadesInAndOutAtEightPerSecond)
{
    struct Step {
        bool set;
        float dt;
        float blend;
    };
    const Step steps[] = {
        {true, 0.05f, 0.4f},     {true, 0.05f, 0.64f}, {true, 1.0f, 1.0f},  // clamped, not overshooting
        {false, 0.05f, 0.6f},    {false, 0.05f, 0.36f}, {false, 1.0f, 0.0f},
    };
    FirstPersonHands hands(noModel());
    for (const Step& step : steps) {
        if (step.set)
            hands.setCameraAdjustment({0.1f, 0.2f, 0.3f}, 40.0f, 3.0f, 0.5f);
        else
            hands.clearCameraAdjustment();
        hands.preRender(step.dt);
        EXPECT_NEAR(hands.getCameraBlend(), step.blend, 1e-5f);
        // The third argument, 3, multiplies the blend and the product is capped at 1: a blend of
        // 0.36 gives 1.08 and so still counts as full weight.
        EXPECT_NEAR(hands.getFirstPersonCameraWeight(), std::min(step.blend * 3.0f, 1.0f), 1e-5f);
    }
    // Clearing only lowers the blend; the field of view and the offset keep the values last set.
    EXPECT_EQ(hands.getCameraFieldOfView(), 40.0f);
    EXPECT_EQ(hands.getCameraOffset(), glm::vec3(0.1f, 0.2f, 0.3f));
}

// The hands over our first-person model, loaded without a GPU.
class HandsModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registered before anything is loaded, since the model paths begin with this variable.
        ASSERT_TRUE(m_directories.addPathVariable("$GAME_DATA", std::string(VORLIX_DATA_DIR) + "/Data"));
        m_previousCache = g_cacheFolder;
        g_cacheFolder = (std::filesystem::path(m_cache.path()) / "Cache").string();
        std::filesystem::create_directories(std::filesystem::path(g_cacheFolder) / "Mesh");
        m_resources = std::make_unique<ResourceManager>(0);
        m_resources->setTaskManager(nullptr);
        AnimatedMesh::Services services;
        services.resources = m_resources.get();
        // The loader keeps a record of the paths it is asked for, which lets a test tell a cached
        // model from a fresh load. It captures the fixture, so the hands must not outlive it.
        services.loadRenderable = [this](const std::string& path, const AnimatedMesh::LoadOptions& options) {
            m_loaded.push_back(path);
            std::shared_ptr<RenderableMetaData> meta;
            return RenderableUtil::loadRenderable(path, meta, false, RenderableLoadOptions{options.materialsPath});
        };
        m_hands = std::make_unique<FirstPersonHands>(services);
        m_hands->initialize();
        m_hands->serveSkeletonRequest();
        // A fatal failure in SetUp keeps the test body from running, so the tests may use the
        // skeleton without checking it again.
        ASSERT_NE(m_hands->getMesh()->getSkeleton(), nullptr) << m_log.dump();
    }

    void TearDown() override
    {
        // The hands go first because they were given a plain pointer to the resource manager.
        m_hands.reset();
        m_resources.reset();
        g_cacheFolder = m_previousCache;
    }

    bool shown(std::int32_t id) { return m_hands->getMesh()->getSubMesh(std::uint32_t(id)).visible; }

    // Plays frames until the use clip ends; false when it has not ended after two seconds.
    bool playOut()
    {
        // An empty clip name is how the hands report that no use is running. The limit of 120
        // frames keeps a clip that never ends from hanging the test.
        for (int frame = 0; frame < 120 && !m_hands->getUseAnimation().empty(); ++frame) {
            m_hands->serveSkeletonRequest();
            m_hands->preRender(1.0f / 60.0f);
        }
        return m_hands->getUseAnimation().empty();
    }

    // Declared first and so destroyed last, which lets it record messages from the other members
    // while they are torn down.
    testsupport::RecordingConsole m_log;
    testsupport::TempFolder m_cache;
    DirectoryManager m_directories;
    std::string m_previousCache;
    std::unique_ptr<ResourceManager> m_resources;
    std::unique_ptr<FirstPersonHands> m_hands;
    std::vector<std::string> m_loaded;
};

TEST_F(HandsModel, StartsWithArmsAndHandsAndTheBuiltInToolsHidden)
{
    for (std::int32_t id = 1; id <= 5; ++id)
        ASSERT_TRUE(m_hands->getMesh()->hasSubMesh(std::uint32_t(id))) << id << "\n" << m_log.dump();
    EXPECT_TRUE(shown(FirstPersonHands::kArms));
    EXPECT_TRUE(shown(FirstPersonHands::kHands));
    for (std::int32_t id : {3, 4, 5})
        EXPECT_FALSE(shown(id)) << id;
    // Visibility has two levels: the arms and hands are marked as shown, but the mesh as a whole
    // stays hidden until there is something to pose them.
    EXPECT_FALSE(m_hands->getMesh()->isVisible());
    for (const char* bone : {"root_jnt", "jnt_right_hand", "jnt_right_weapon", "jnt_left_forearm"})
        EXPECT_NE(m_hands->getMesh()->getSkeleton()->getBone(bone), nullptr) << bone;
    EXPECT_EQ(m_log.errorCount(), 0) << m_log.dump();
}

// A repeated event switches between its two clips, and a different event starts at its first clip
// again: after three uses of event 1, event 2 begins with impactdriver_use. Event and sub-mesh
// numbers differ, as event 1 shows sub-mesh 3.
TEST_F(HandsModel, UseEventsAlternateTheirTwoClipsOnTheirOwnTool)
{
    struct Case {
        std::int32_t event;
        std::int32_t subMesh;
        const char* clip;
    };
    const Case cases[] = {
        {1, 3, "smallhammer_use"}, {1, 3, "smallhammer_use2"}, {1, 3, "smallhammer_use"},
        {2, 4, "impactdriver_use"}, {2, 4, "impactdriver_use2"},
        {5, 5, "crowbar_use"},     {5, 5, "crowbar_use2"},     {5, 5, "crowbar_use"},
    };
    for (const Case& c : cases) {
        m_hands->playUseAnimation(c.event);
        EXPECT_EQ(m_hands->getUseAnimation(), c.clip);
        EXPECT_EQ(m_hands->getUseSubMesh(), c.subMesh);
        EXPECT_TRUE(shown(c.subMesh));
        for (std::int32_t other : {3, 4, 5})
            if (other != c.subMesh)
                EXPECT_FALSE(shown(other)) << c.clip << " shows " << other;
    }
    // Had one of these been taken for the crowbar's event, the clip would have changed to
    // crowbar_use2.
    for (std::int32_t ignored : {0, 3, 4, 6, -1}) {
        m_hands->playUseAnimation(ignored);
        EXPECT_EQ(m_hands->getUseAnimation(), "crowbar_use") << ignored;
    }
}

TEST_F(HandsModel, AUseClipHidesTheToolUntilItEndsAndASecondUseRestartsIt)
{
    // The tool must be equipped before its models are set, because models for another tool are not
    // shown.
    m_hands->setEquippedToolId(7);
    m_hands->setToolRenderables(7, {"$GAME_DATA/Character/Char_Tools/Char_crowbar/char_crowbar_fp.rend"});
    ASSERT_EQ(m_hands->getToolSubMeshes().size(), 1u);
    const std::int32_t tool = m_hands->getToolSubMeshes()[0];
    EXPECT_TRUE(shown(tool));
    // Serves any request left by the setup, so the one seen below comes from playUseAnimation.
    m_hands->serveSkeletonRequest();
    m_hands->setFirstPersonVisible(true);

    m_hands->playUseAnimation(1);
    EXPECT_FALSE(shown(tool));
    EXPECT_TRUE(shown(FirstPersonHands::kSmallHammer));
    EXPECT_TRUE(m_hands->isSkeletonRequested());
    m_hands->serveSkeletonRequest();
    m_hands->preRender(0.1f);
    // setReady was never called, so a running use clip is enough to show the hands.
    EXPECT_TRUE(m_hands->getMesh()->isVisible());
    SkeletonAnimation* first = m_hands->getMesh()->getSkeleton()->getAnimation("smallhammer_use", false);
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->getTime(), 0.1f, 1e-5f);

    // Again while it runs: the running clip is rewound, the tool models stay as they are.
    m_hands->playUseAnimation(1);
    // The second use needs no new skeleton request; it stops the first clip at time zero and moves
    // on to the other one.
    EXPECT_FALSE(m_hands->isSkeletonRequested());
    EXPECT_EQ(first->getTime(), 0.0f);
    EXPECT_FALSE(first->enabled);
    EXPECT_EQ(m_hands->getUseAnimation(), "smallhammer_use2");
    EXPECT_FALSE(shown(tool));
    EXPECT_TRUE(shown(FirstPersonHands::kSmallHammer));

    // The lambda runs only when the assertion fails, and then reports how far the clip got.
    ASSERT_TRUE(playOut()) << [this] {
        SkeletonAnimation* clip = m_hands->getMesh()->getSkeleton()->getAnimation(m_hands->getUseAnimation(), false);
        return m_hands->getUseAnimation() + (clip ? " at " + std::to_string(clip->getTime()) + " of " +
                                                        std::to_string(clip->getResource()->getDuration())
                                                  : std::string(" missing"));
    }();
    EXPECT_TRUE(shown(tool));
    EXPECT_FALSE(shown(FirstPersonHands::kSmallHammer));
    // Zero means that no built-in tool is in use.
    EXPECT_EQ(m_hands->getUseSubMesh(), 0);
    EXPECT_FALSE(m_hands->getMesh()->isVisible());
}

// Adds the conditions one at a time: wanting the first-person view is not enough, nor is being
// ready; a clip must also be enabled. Taking the view away hides the hands again although the clip
// still runs.
TEST_F(HandsModel, WithoutAPosingToolTheHandsStayHidden)
{
    m_hands->setFirstPersonVisible(true);
    m_hands->setEquippedToolId(3);
    m_hands->setToolRenderables(3, {"$GAME_DATA/Character/Char_Tools/Char_smallhammer/char_smallhammer_fp.rend"});
    m_hands->serveSkeletonRequest();
    m_hands->preRender(0.016f);
    EXPECT_FALSE(m_hands->getMesh()->isVisible()) << "not ready";
    m_hands->setReady(true);
    m_hands->preRender(0.016f);
    EXPECT_FALSE(m_hands->getMesh()->isVisible()) << "no clip plays";
    SkeletonAnimation* clip = m_hands->getMesh()->getSkeleton()->getAnimation("crowbar_use", false);
    ASSERT_NE(clip, nullptr);
    // Enabled on the skeleton directly, so the hands see a posing clip without a use animation
    // having been started.
    clip->enabled = true;
    m_hands->preRender(0.016f);
    EXPECT_TRUE(m_hands->getMesh()->isVisible());
    m_hands->setFirstPersonVisible(false);
    m_hands->preRender(0.016f);
    EXPECT_FALSE(m_hands->getMesh()->isVisible());
}

TEST_F(HandsModel, ToolModelsLoadOncePerToolChangeAndOnlyFromContentFolders)
{
    const std::string hammer = "$GAME_DATA/Character/Char_Tools/Char_smallhammer/char_smallhammer_fp.rend";
    const std::string driver = "$GAME_DATA/Character/Char_Tools/Char_impactdriver/char_impactdriver_fp.rend";
    m_hands->setEquippedToolId(4);
    m_hands->setCameraAdjustment(glm::vec3(0.0f), 50.0f, 1.0f, 0.25f);

    // Another tool than the equipped one: only the sway weight goes back to 1.
    m_hands->setToolRenderables(9, {hammer});
    EXPECT_EQ(m_hands->getSwayWeight(), 1.0f);
    EXPECT_EQ(m_hands->getShownToolId(), -1);
    EXPECT_TRUE(m_hands->getToolSubMeshes().empty());

    m_hands->setToolRenderables(4, {hammer, driver, hammer});
    EXPECT_EQ(m_hands->getShownToolId(), 4);
    // New models are numbered after the five built-in sub-meshes. The repeated hammer keeps its
    // place in the list but shares sub-mesh 6.
    EXPECT_EQ(m_hands->getToolSubMeshes(), (std::vector<std::int32_t>{6, 7, 6}));
    EXPECT_FALSE(m_hands->isReady());

    // Already shown: nothing changes.
    const std::size_t loads = m_loaded.size();
    // The list is ignored because tool 4 is already shown; a changed list takes effect only with a
    // change of tool.
    m_hands->setToolRenderables(4, {driver});
    EXPECT_EQ(m_hands->getToolSubMeshes(), (std::vector<std::int32_t>{6, 7, 6}));
    EXPECT_EQ(m_loaded.size(), loads);

    // A new tool: the old models hide, cached ones come back without a load, and names outside
    // every content folder are refused.
    m_log.clear();
    m_hands->setEquippedToolId(5);
    m_hands->setToolRenderables(5, {driver, "/etc/passwd", "$GAME_DATA/../../secret.rend", "relative/tool.rend"});
    EXPECT_EQ(m_hands->getToolSubMeshes(), (std::vector<std::int32_t>{7}));
    // The driver comes from the cache, and the three refused names never reach the loader.
    EXPECT_EQ(m_loaded.size(), loads);
    EXPECT_EQ(m_log.count("Path outside its content folder"), 3) << m_log.dump();
    EXPECT_FALSE(shown(6));
    EXPECT_TRUE(shown(7));

    m_hands->setToolParameter({0.1f, 0.2f, 0.3f, 1.0f});
    // The colour goes to the models of the tool now shown; the hidden hammer from the earlier tool
    // stays white.
    EXPECT_EQ(m_hands->getMesh()->getSubMesh(7).color, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(m_hands->getMesh()->getSubMesh(6).color, glm::vec4(1.0f));
}

TEST_F(HandsModel, AToolShowsAtMostEightModels)
{
    const std::string driver = "$GAME_DATA/Character/Char_Tools/Char_impactdriver/char_impactdriver_fp.rend";
    m_hands->setEquippedToolId(2);
    m_hands->setToolRenderables(2, std::vector<std::string>(20, driver));
    // The limit counts entries in the list, not distinct files: twenty copies of one path still
    // leave eight.
    EXPECT_EQ(m_hands->getToolSubMeshes().size(), FirstPersonHands::kMaxModelsPerTool);
    EXPECT_TRUE(m_log.contains("only the first 8 are shown")) << m_log.dump();
}

TEST_F(HandsModel, TheModelSitsBelowTheEyeAndMovesWithTheSway)
{
    // updateSway also places the mesh, so a call without any sway gives the rest position: y =
    // -4.5 x 0.25 = -1.125 and z = -0.3.
    m_hands->updateSway(glm::vec3(0.0f), glm::vec3(0.0f), moving(0), 0.016f);
    const Transform rest = m_hands->getMesh()->getTransform();
    // Turned to face down the view, a quarter of model size, 4.5 units below and 1.2 behind.
    EXPECT_NEAR(rest.m_position.x, 0.0f, 1e-5f);
    EXPECT_NEAR(rest.m_position.y, -4.5f * 0.25f, 1e-5f);
    EXPECT_NEAR(rest.m_position.z, -1.2f * 0.25f, 1e-5f);
    EXPECT_EQ(rest.m_scale, glm::vec3(0.25f));
    // A half turn about y has a quaternion y of 1 or -1, and both signs mean the same rotation.
    EXPECT_NEAR(std::abs(rest.m_rotation.y), 1.0f, 1e-5f);

    m_hands->updateSway(glm::vec3(0.5f, 0.5f, 0.0f), glm::vec3(0.0f), moving(0), 0.016f);
    const Transform swayed = m_hands->getMesh()->getTransform();
    const glm::vec3 total = m_hands->getSwayTotal();
    EXPECT_NEAR(swayed.m_position.x, total.x * 0.25f, 1e-5f);
    // The sway is added before scaling, and y is negated: a positive y sway lowers the model,
    // while a positive x sway moves it towards +x.
    EXPECT_NEAR(swayed.m_position.y, -(total.y + 4.5f) * 0.25f, 1e-5f);
    EXPECT_GT(total.x, 0.0f);
}

}  // namespace
