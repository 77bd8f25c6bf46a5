// The camera rig: zoom, followed position, shake, field of view, the first-person eye and the
// third-person distance with its sweeps against the world, and the dust at the eye.
#include "PlayerCameraSupport.h"

#include "game/Player/CameraRig.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

using namespace cameratest;

namespace {

// Feeds a CameraRig hand-built subjects, zoom steps, poses and frame times through update(), then
// checks the positions, directions, field of view and shake it leaves in its public fields.
// standing() builds the subject and settle() removes the two values that ease over time, height
// and zoom, so that one update can be judged against a worked figure; the tests of the easing
// itself leave settle() out. Where extrapolation or sway is tested, setClock() has to run before
// update(), which reads the tick and its remainder. Each table case gets a rig of its own, so
// nothing eased carries over into the next.
constexpr float kPi = std::numbers::pi_v<float>;

// Standing at `position`, looking along the yaw with no pitch.
CameraSubject standing(const btVector3& position, float yaw = 0.0f)
{
    // Yaw 0 looks along +Y and a yaw of pi / 2 along -X; expected offsets below rely on that turn.
    // The seat point equals the position, so a test that only sets `seated` keeps the same
    // followed point. The view direction has no pitch and must be replaced by a test that wants
    // one.
    CameraSubject subject;
    subject.position = position;
    subject.seatPosition = position;
    subject.yaw = yaw;
    subject.viewDirection = btVector3(-std::sin(yaw), std::cos(yaw), 0.0f);
    return subject;
}

// The weight goes through unclamped, so that cases can hand the rig 3 or -1 and see how it limits
// them. The default field of view of 45 equals the rig's plain value at setting 0, so a pose given
// only for its distance or offset doesn't shift the view angle.
CameraBlend weighted(float weight, float distance = 0.0f, float fieldOfView = 45.0f, btVector3 offset = btVector3(0, 0, 0))
{
    return CameraBlend{weight, distance, fieldOfView, offset};
}

// Compares the length of the whole difference, not each axis, and doesn't stop the test on
// failure, so the remaining cases of a table still run.
void expectNear(const btVector3& actual, const btVector3& expected, float tolerance = 1e-5f)
{
    EXPECT_LT((actual - expected).length(), tolerance) << "(" << actual.x() << ", " << actual.y() << ", " << actual.z()
                                                      << ") vs (" << expected.x() << ", " << expected.y() << ", "
                                                      << expected.z() << ")";
}

// A rig that already follows the subject (no height easing) at a settled zoom.
void settle(CameraRig& rig, const CameraSubject& subject, std::int32_t zoomStep)
{
    // Has to pick the same point that update() will follow, the seat when seated. Otherwise the
    // height would still be on its way there after the one update a test makes.
    rig.basePosition = subject.seated ? subject.seatPosition : subject.position;
    rig.smoothZoom = float(zoomStep);
}

using CameraRigTest = CameraTest;

TEST_F(CameraRigTest, ThirdPersonDistanceFromZoomFactorAndAnimation)
{
    struct Case {
        const char* name;
        std::int32_t zoomStep;
        float factor;
        CameraBlend animation;
        float distance;
    };
    // The plain distances fit 0.5 + (factor - 0.5) * (t + t * t) / 2 with t = step / 10, held at 1
    // from step 10 on. Step 5 on foot, where the factor is 4, gives 0.5 + 3.5 * 0.375 = 1.8125. An
    // animation blends from that towards its own distance by weight: half of 4 plus half of 1 is
    // 2.5, which is what the long expression comes to. The result stays between 0.5 and the
    // factor.
    const std::vector<Case> cases = {
        {"step 1 on foot", 1, CameraRig::kOnFootDistanceFactor, {}, 0.6925f},
        {"step 5 on foot", 5, CameraRig::kOnFootDistanceFactor, {}, 1.8125f},
        {"step 10 on foot reaches the factor", 10, CameraRig::kOnFootDistanceFactor, {}, 4.0f},
        {"step 20 on foot stops at the factor", 20, CameraRig::kOnFootDistanceFactor, {}, 4.0f},
        {"step 10 seated", 10, CameraRig::kSeatedDistanceFactor, {}, 12.0f},
        {"animation fully in", 10, CameraRig::kOnFootDistanceFactor, weighted(1.0f, 2.5f), 2.5f},
        {"animation weight above 1 counts as 1", 10, CameraRig::kOnFootDistanceFactor, weighted(3.0f, 2.5f), 2.5f},
        {"animation half in", 10, CameraRig::kOnFootDistanceFactor, weighted(0.5f, 1.0f), 0.5f * 1 * 2 * 4 * 0.5f + 0.5f},
        {"animation never nearer than 0.5", 10, CameraRig::kOnFootDistanceFactor, weighted(1.0f, 0.1f), 0.5f},
        {"animation never beyond the factor", 10, CameraRig::kOnFootDistanceFactor, weighted(1.0f, 30.0f), 4.0f},
        {"negative weight is no animation", 1, CameraRig::kOnFootDistanceFactor, weighted(-1.0f, 3.0f), 0.6925f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraRig rig;
        const CameraSubject subject = standing(btVector3(1, 2, 3), 0.4f);
        settle(rig, subject, c.zoomStep);
        rig.update(subject, c.animation, CameraBlend{}, c.zoomStep, c.factor, 1.0f / 60.0f);
        // The head point lies 0.75 ahead of the pivot the eye backs away from.
        const btVector3 back = rig.headPosition - rig.eyePosition;
        // Taking off the 0.75 between head point and pivot leaves the distance proper. The cross
        // product below is zero only if the eye lies exactly on the view line through the head
        // point, so a sideways slip can't hide behind a correct distance.
        EXPECT_NEAR(back.dot(rig.viewDirection) - 0.75f, c.distance, 1e-5f);
        expectNear(back.cross(rig.viewDirection), btVector3(0, 0, 0));
    }
}

TEST_F(CameraRigTest, ThirdPersonLooksOverTheRightShoulderOrWhereTheAnimationSays)
{
    struct Case {
        const char* name;
        float yaw;
        bool crouching;
        CameraBlend animation;
        btVector3 offset;  // of the head point from the followed position, before the 0.25 back
    };
    // The animation's offset replaces the shoulder's 0.375 by weight but adds to the height. At a
    // yaw of pi / 2, (0.5, 1.0) turns into (-1.0, 0.5), and 0.2 raises 0.575 to 0.775. At half
    // weight, half the shoulder, 0.1875, remains beside half of the 2.0 ahead.
    const std::vector<Case> cases = {
        {"standing, facing +Y", 0.0f, false, {}, btVector3(0.375f, 0, 0.575f)},
        {"crouching", 0.0f, true, {}, btVector3(0.375f, 0, 0.275f)},
        {"facing -X: right is +Y", kPi / 2, false, {}, btVector3(0, 0.375f, 0.575f)},
        {"animation offset turned by the yaw", kPi / 2, false, weighted(1.0f, 2.0f, 45.0f, btVector3(0.5f, 1.0f, 0.2f)),
         btVector3(-1.0f, 0.5f, 0.775f)},
        {"animation half in", 0.0f, false, weighted(0.5f, 2.0f, 45.0f, btVector3(0, 2.0f, 0)),
         btVector3(0.1875f, 1.0f, 0.575f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraRig rig;
        CameraSubject subject = standing(btVector3(1, 2, 3), c.yaw);
        subject.crouching = c.crouching;
        // The zoom step only has to be above 0 to select third person; the head point checked here
        // doesn't depend on the distance behind it.
        settle(rig, subject, 4);
        rig.update(subject, c.animation, CameraBlend{}, 4, CameraRig::kOnFootDistanceFactor, 1.0f / 60.0f);
        expectNear(rig.headPosition, subject.position + c.offset - subject.viewDirection * 0.25f);
    }
}

TEST_F(CameraRigTest, FieldOfViewFromTheSettingAndBlendedPoses)
{
    struct Case {
        const char* name;
        std::int32_t zoomStep;
        std::optional<std::int32_t> fovSetting;
        CameraBlend animation;
        CameraBlend hands;
        float fieldOfView;
    };
    // The plain value is 45 plus 5 for each step of the setting, so 10 gives 95. Only a blended
    // value is held within 10 to 90, which is why 95 survives while the hands' weight is 0. Hands
    // at half weight towards 5 give 22.5 + 2.5 = 25. First person listens to the hands alone and
    // third person to the animation alone.
    const std::vector<Case> cases = {
        {"first person, no setting", 0, std::nullopt, {}, {}, 45.0f},
        {"first person, step 2", 0, 2, {}, {}, 55.0f},
        {"the plain value is not clamped", 0, 10, {}, {}, 95.0f},
        {"hands fully in, clamped high", 0, 0, {}, weighted(1.0f, 0, 120.0f), 90.0f},
        {"hands fully in, clamped low", 0, 0, {}, weighted(1.0f, 0, 2.0f), 10.0f},
        {"hands half in", 0, 0, {}, weighted(0.5f, 0, 5.0f), 25.0f},
        {"hands out", 0, 10, {}, weighted(0.0f, 0, 20.0f), 95.0f},
        {"first person ignores the animation", 0, 0, weighted(1.0f, 1.0f, 20.0f), {}, 45.0f},
        {"third person, plain", 3, 10, {}, {}, 95.0f},
        {"third person, animation half in", 3, 0, weighted(0.5f, 1.0f, 65.0f), {}, 55.0f},
        {"third person, animation clamped", 3, 0, weighted(1.0f, 1.0f, 200.0f), {}, 90.0f},
        {"third person ignores the hands", 3, 0, {}, weighted(1.0f, 0, 20.0f), 45.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameSettings* store = g_vorlixGameSettings;
        // The case without a setting has to stay first. Each pass ends by storing 0, so in any
        // later place it would read that 0 instead of finding nothing stored.
        if (c.fovSetting) store->setInt("FOV", *c.fovSetting);
        CameraRig rig;
        const CameraSubject subject = standing(btVector3(0, 0, 0));
        settle(rig, subject, c.zoomStep);
        rig.update(subject, c.animation, c.hands, c.zoomStep, CameraRig::kOnFootDistanceFactor, 1.0f / 60.0f);
        EXPECT_FLOAT_EQ(rig.fieldOfView, c.fieldOfView);
        store->setInt("FOV", 0);
    }
}

TEST_F(CameraRigTest, ZoomEasesOutFromStepOne)
{
    CameraRig rig;
    const CameraSubject subject = standing(btVector3(0, 0, 0));
    // Step 0 is first person and puts the eased zoom at 1 at once, wherever it stood. Zooming out
    // again therefore starts from the nearest third-person step and not from the old 7.
    rig.smoothZoom = 7.0f;
    rig.update(subject, {}, {}, 0, CameraRig::kOnFootDistanceFactor, 1.0f / 120.0f);
    EXPECT_EQ(rig.smoothZoom, 1.0f);
    rig.update(subject, {}, {}, 3, CameraRig::kOnFootDistanceFactor, 1.0f / 120.0f);
    // A frame of 1/120 s keeps five sixths of the remaining gap: from 1 towards 3 the gap of 2
    // shrinks to 1.6667, so the zoom reaches 1.3333.
    EXPECT_NEAR(rig.smoothZoom, 1.0f + (1.0f - 0.8333333f) * 2.0f, 1e-5f);
    for (int i = 0; i < 300; ++i) rig.update(subject, {}, {}, 3, CameraRig::kOnFootDistanceFactor, 1.0f / 120.0f);
    EXPECT_NEAR(rig.smoothZoom, 3.0f, 1e-4f);
}

TEST_F(CameraRigTest, FollowedPositionIsExtrapolatedOnFootAndTheSeatWhenSeated)
{
    struct Case {
        const char* name;
        bool seated;
        std::uint32_t ticks;
        float remainder;
        float x;
    };
    // The position is carried on by velocity times the remainder, plus 0.025 s for each tick after
    // the frame's first. With two ticks and a remainder of 0.01 that is 0.035 s, so x = 1 + 4 *
    // 0.035 = 1.14. A frame without a tick adds the remainder alone, never a negative tick.
    const std::vector<Case> cases = {
        {"into the tick", false, 1, 0.01f, 1.0f + 4.0f * 0.01f},
        {"no tick this frame", false, 0, 0.02f, 1.0f + 4.0f * 0.02f},
        {"several ticks: one tick further", false, 2, 0.01f, 1.0f + 4.0f * 0.035f},
        {"seated: the seat point as it is", true, 2, 0.01f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setClock(100, c.remainder, c.ticks);
        CameraRig rig;
        CameraSubject subject = standing(btVector3(1, 2, 3));
        subject.velocity = btVector3(4, 0, 0);
        // The seat is far from the position on both axes, so following the wrong one of the two
        // shows at once. The velocity must have no effect on a seated subject.
        subject.seatPosition = btVector3(10, 20, 3);
        subject.seated = c.seated;
        settle(rig, subject, 0);
        rig.update(subject, {}, {}, 0, CameraRig::kOnFootDistanceFactor, 1.0f / 60.0f);
        EXPECT_NEAR(rig.basePosition.x(), c.x, 1e-5f);
        EXPECT_NEAR(rig.basePosition.y(), c.seated ? 20.0f : 2.0f, 1e-5f);
    }
}

TEST_F(CameraRigTest, OnlyTheHeightIsEased)
{
    CameraRig rig;
    const CameraSubject subject = standing(btVector3(5, 6, 3));
    // A new rig starts at height 0 and isn't settled here. In 1/120 s the height keeps two thirds
    // of its gap, so it rises from 0 to 1 on the way to 3, while x and y arrive in the same
    // update.
    rig.update(subject, {}, {}, 0, CameraRig::kOnFootDistanceFactor, 1.0f / 120.0f);
    EXPECT_FLOAT_EQ(rig.basePosition.x(), 5.0f);
    EXPECT_FLOAT_EQ(rig.basePosition.y(), 6.0f);
    EXPECT_NEAR(rig.basePosition.z(), 3.0f * (1.0f - 0.6666667f), 1e-5f);
    // Half a second in one frame or in sixty ends at the same height.
    CameraRig once;
    CameraRig often;
    once.update(subject, {}, {}, 0, CameraRig::kOnFootDistanceFactor, 0.5f);
    for (int i = 0; i < 60; ++i) often.update(subject, {}, {}, 0, CameraRig::kOnFootDistanceFactor, 0.5f / 60.0f);
    EXPECT_NEAR(once.basePosition.z(), often.basePosition.z(), 1e-4f);
}

TEST_F(CameraRigTest, ShakeSwaysWithinItsBoundsAndDiesAway)
{
    CameraRig rig;
    // Facing -X: right is +Y, the horizontal forward -X.
    const CameraSubject subject = standing(btVector3(0, 0, 0), kPi / 2);
    btVector3 low(0, 0, 0);
    btVector3 high(0, 0, 0);
    // The sway follows the clock and not the frame time, which is 0 here. Stepping through 2000
    // ticks samples enough of its course to come close to the extremes. Height and strength are
    // set anew each time, so that every sample is taken at full strength.
    for (std::uint32_t tick = 0; tick < 2000; ++tick) {
        setClock(tick, 0.0125f, 1);
        settle(rig, subject, 0);
        rig.shakeAmount = 1.0f;
        rig.update(subject, {}, {}, 0, CameraRig::kOnFootDistanceFactor, 0.0f);
        const btVector3 sway = rig.shakenPosition - rig.basePosition;
        // setMin and setMax work on each axis by itself, so the two vectors gather the bounds of
        // the whole sway and needn't be points it ever passed through.
        low.setMin(sway);
        high.setMax(sway);
    }
    // The vertical bounds aren't symmetric: the eye is thrown up further than down. With this yaw,
    // y holds the sideways sway and x the one along the view.
    EXPECT_NEAR(high.z(), 1.45f, 0.01f);
    EXPECT_NEAR(low.z(), -0.6f, 0.01f);
    EXPECT_NEAR(high.y(), 0.175f, 0.005f);
    EXPECT_NEAR(low.y(), -0.175f, 0.005f);
    EXPECT_NEAR(high.x(), 0.3f, 0.005f);
    EXPECT_NEAR(low.x(), -0.3f, 0.005f);

    rig.shakeAmount = 1.0f;
    rig.update(subject, {}, {}, 0, CameraRig::kOnFootDistanceFactor, 1.0f / 120.0f);
    // From full strength, 1/120 s takes away a sixteenth.
    EXPECT_NEAR(rig.shakeAmount, 0.9375f, 1e-6f);
}

TEST_F(CameraRigTest, AWeakShakeIsIgnoredAndKept)
{
    setClock(17, 0.01f, 1);
    CameraRig rig;
    const CameraSubject subject = standing(btVector3(0, 0, 0));
    settle(rig, subject, 0);
    rig.shakeAmount = 0.001f;
    rig.update(subject, {}, {}, 0, CameraRig::kOnFootDistanceFactor, 1.0f / 60.0f);
    // Compared exactly, because a sway merely scaled by 0.001 would still move the eye a little.
    // Below the threshold the sway and the decay are both skipped, so the amount stays as it was.
    EXPECT_EQ(rig.shakenPosition, rig.basePosition);
    EXPECT_EQ(rig.shakeAmount, 0.001f);
}

TEST_F(CameraRigTest, AddedShakeKeepsTheStronger)
{
    CameraRig rig;
    rig.addShake(0.4f);
    rig.addShake(0.2f);
    // Shakes don't add up: 0.4 and 0.2 leave 0.4 and not 0.6, so many small shakes at once can't
    // build up into a violent one.
    EXPECT_EQ(rig.shakeAmount, 0.4f);
    rig.addShake(0.7f);
    EXPECT_EQ(rig.shakeAmount, 0.7f);
}

TEST_F(CameraRigTest, FirstPersonEyeWithTheSeatedDropAndTheHands)
{
    struct Case {
        const char* name;
        bool seated;
        bool crouching;
        btVector3 targetUp;
        CameraBlend hands;
        btVector3 eye;  // from the followed position, before the 0.25 back along the view
    };
    // When seated, the eye sits 0.425 along the seat's up vector from a point 0.15 above the
    // followed position. Upright that makes 0.15 + 0.425 = 0.575, the standing height; with up
    // along +X it gives (0.425, 0, 0.15). The hands' offset is added on top, 0.575 + 0.3 = 0.875,
    // and a weight of 2 moves the eye no further than 1 does.
    const std::vector<Case> cases = {
        {"standing", false, false, btVector3(0, 0, 1), {}, btVector3(0, 0, 0.575f)},
        {"crouching", false, true, btVector3(0, 0, 1), {}, btVector3(0, 0, 0.275f)},
        {"seated upright: where the standing eye is", true, false, btVector3(0, 0, 1), {}, btVector3(0, 0, 0.575f)},
        {"seated, tilted with the vehicle: swings about a lower point", true, false, btVector3(1, 0, 0), {},
         btVector3(0.425f, 0, 0.15f)},
        {"hands move the eye", false, false, btVector3(0, 0, 1), weighted(1.0f, 0, 45.0f, btVector3(0.1f, 0.2f, 0.3f)),
         btVector3(0.1f, 0.2f, 0.875f)},
        {"hands half in, weight above 1 counts as 1", false, false, btVector3(0, 0, 1),
         weighted(2.0f, 0, 45.0f, btVector3(0.1f, 0.2f, 0.3f)), btVector3(0.1f, 0.2f, 0.875f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraRig rig;
        CameraSubject subject = standing(btVector3(1, 2, 3));
        subject.seated = c.seated;
        subject.crouching = c.crouching;
        settle(rig, subject, 0);
        // Set before the single update, and the expected eye uses it in full: the seated eye
        // follows the target up vector without easing.
        rig.targetUp = c.targetUp;
        // The animation is passed at full weight on purpose: at zoom step 0 it must not move the
        // eye, and head and eye must be the same point.
        rig.update(subject, weighted(1.0f, 3.0f), c.hands, 0, CameraRig::kOnFootDistanceFactor, 1.0f / 60.0f);
        expectNear(rig.eyePosition, subject.position + c.eye - subject.viewDirection * 0.25f);
        EXPECT_EQ(rig.headPosition, rig.eyePosition);
    }
}

TEST_F(CameraRigTest, DirectionsFollowTheCharacter)
{
    CameraRig rig;
    CameraSubject subject = standing(btVector3(0, 0, 0), 0.3f);
    const float pitch = 0.5f;
    // The same yaw as the subject's, raised by the pitch; scaling the horizontal part by
    // cos(pitch) keeps the length at 1.
    subject.viewDirection = btVector3(-std::sin(0.3f) * std::cos(pitch), std::cos(0.3f) * std::cos(pitch), std::sin(pitch));
    rig.update(subject, {}, {}, 0, CameraRig::kOnFootDistanceFactor, 1.0f / 60.0f);
    expectNear(rig.viewDirection, subject.viewDirection);
    // Up is perpendicular to the view and leans back as the view looks up.
    EXPECT_NEAR(rig.up.dot(rig.viewDirection), 0.0f, 1e-6f);
    // With a pitch of 0.5 the up vector keeps cos(0.5) = 0.878 of its height and points backwards
    // over the ground, which the negative product with the horizontal forward below confirms.
    EXPECT_NEAR(rig.up.z(), std::cos(pitch), 1e-6f);
    EXPECT_LT(rig.up.dot(btVector3(-std::sin(0.3f), std::cos(0.3f), 0)), 0.0f);
}

TEST_F(CameraRigTest, SweepsKeepTheThirdPersonEyeOutOfWalls)
{
    // Standing at the origin facing +Y: the head point is (0, -0.25, 0.575), the shoulder pivot
    // (0.375, -1, 0.575), and at step 10 the free eye is 4 behind the pivot.
    struct Case {
        const char* name;
        std::optional<std::pair<btVector3, btVector3>> wall;
        bool dynamicWall;
        btVector3 eye;
        btVector3 head;
    };
    const btVector3 shoulderHead(0.375f, -0.25f, 0.575f);
    // The camera sphere has a radius of 0.2. Against the wall face at y = -3 the eye stops at
    // -2.8, 1.8 behind the pivot instead of 4. Against the face at y = -0.6 the first sweep, from
    // head to pivot, ends at y = -0.4 after 0.15 of its 0.75; a fifth of the shoulder's 0.375 is x
    // = 0.075. Head and eye then share that point.
    const std::vector<Case> cases = {
        {"nothing in the way", std::nullopt, false, btVector3(0.375f, -5.0f, 0.575f), shoulderHead},
        {"wall behind the pivot shortens the distance", std::make_pair(btVector3(-50, -4, -50), btVector3(50, -3, 50)), false,
         btVector3(0.375f, -2.8f, 0.575f), shoulderHead},
        // The eye stops on the head-pivot line, where the camera sphere touches the wall.
        {"wall between head and pivot", std::make_pair(btVector3(-50, -2, -50), btVector3(50, -0.6f, 50)), false,
         btVector3(0.075f, -0.4f, 0.575f), btVector3(0.075f, -0.4f, 0.575f)},
        {"bodies that move are no walls", std::make_pair(btVector3(-50, -4, -50), btVector3(50, -3, 50)), true,
         btVector3(0.375f, -5.0f, 0.575f), shoulderHead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rig isn't handed this world, yet its sweeps find it, so the world has to exist
        // before update() and outlive the call.
        ClientPhysics world;
        if (c.wall) {
            physicstest::Ground& wall = world.addWall(c.wall->first, c.wall->second);
            if (c.dynamicWall) {
                btCollisionObject* object = wall.proxy->getRigidBody();
                // Only the static flag differs from the case with the same box above, so that flag
                // decides whether a body stops the camera.
                object->setCollisionFlags(object->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
            }
        }
        CameraRig rig;
        const CameraSubject subject = standing(btVector3(0, 0, 0));
        settle(rig, subject, 10);
        rig.update(subject, {}, {}, 10, CameraRig::kOnFootDistanceFactor, 1.0f / 60.0f);
        expectNear(rig.eyePosition, c.eye, 1e-3f);
        expectNear(rig.headPosition, c.head, 1e-3f);
    }
}

TEST_F(CameraRigTest, TheDustPlaysAtTheEyeForTheRigsWholeLife)
{
    // Declared outside the inner block so that it outlives the rig, and its records can still be
    // read after the rig has destroyed the effect.
    RecordingEffectManager effects;
    {
        CameraRig rig(&effects);
        ASSERT_EQ(effects.names, std::vector<std::string>{"AtmosphericDust"});
        const auto& dust = effects.effects.front();
        EXPECT_EQ(dust->starts, 1);
        const CameraSubject subject = standing(btVector3(1, 2, 3));
        settle(rig, subject, 0);
        rig.update(subject, {}, {}, 0, CameraRig::kOnFootDistanceFactor, 1.0f / 60.0f);
        // Creating the rig starts the dust but gives it no position; each update places it once,
        // at the eye it has just worked out. The reference `dust` stays valid because no second
        // effect is added.
        ASSERT_EQ(dust->positions.size(), 1u);
        EXPECT_EQ(dust->positions.back(), (Vec3f{rig.eyePosition.x(), rig.eyePosition.y(), rig.eyePosition.z()}));
        EXPECT_EQ(dust->destroys, 0);
    }
    // The effect is destroyed exactly once, with the rig, and was never started again by an update
    // in between.
    EXPECT_EQ(effects.effects.front()->destroys, 1);
    EXPECT_EQ(effects.effects.front()->starts, 1);
}

}  // namespace
