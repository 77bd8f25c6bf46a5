// What the player derives from its camera: the view matrix, the look ray, camera shakes felt at
// the player, and the audio listeners.
#include "PlayerCameraSupport.h"

#include "game/Player/CameraRig.h"
#include "game/Player/CameraView.h"
#include "game/Services/GameAudioManager.h"

#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <numbers>

using namespace cameratest;

namespace {

using CameraViewTest = CameraTest;

// The eye maps to the origin, the view direction to -Z, and the rotation keeps lengths.
void expectCameraAt(const Mat4f& view, const glm::vec3& eye, const glm::vec3& direction)
{
    // Both sides store the sixteen values column by column, so they can be taken over without
    // transposing.
    const glm::mat4 m = glm::make_mat4(view.m.data());
    // The eye goes in with w = 1, so the translation counts; the direction below has w = 0 and is
    // only rotated.
    EXPECT_NEAR(glm::length(glm::vec3(m * glm::vec4(eye, 1.0f))), 0.0f, 1e-4f);
    const glm::vec4 ahead = m * glm::vec4(glm::normalize(direction), 0.0f);
    EXPECT_NEAR(ahead.z, -1.0f, 1e-5f);
    const glm::mat3 rotation(m);
    // A mirrored basis would also send the view to -Z, but its determinant would be -1.
    EXPECT_NEAR(glm::determinant(rotation), 1.0f, 1e-5f);
}

TEST_F(CameraViewTest, ViewMatrixIsTheRightHandedLookAt)
{
    struct Case {
        btVector3 eye, direction, up;
    };
    const std::vector<Case> cases = {
        {btVector3(0, 0, 0), btVector3(0, 1, 0), btVector3(0, 0, 1)},
        {btVector3(3, -2, 7), btVector3(1, 1, -0.5f), btVector3(0, 0, 1)},
        // An unnormalised direction and a tilted up vector (the seat's).
        {btVector3(-10, 4, 2), btVector3(0, -3, 0), btVector3(0.3f, 0, 1).normalized()},
    };
    for (const Case& c : cases) {
        const glm::vec3 eye(c.eye.x(), c.eye.y(), c.eye.z());
        // glm takes a point to look at while lookAtView takes a direction, hence the sum. The
        // direction's length must not matter, as the case of length 3 shows.
        const glm::vec3 centre = eye + glm::vec3(c.direction.x(), c.direction.y(), c.direction.z());
        const glm::mat4 expected = glm::lookAtRH(eye, centre, glm::vec3(c.up.x(), c.up.y(), c.up.z()));
        const Mat4f view = lookAtView(c.eye, c.direction, c.up);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(view.m[i], (&expected[0][0])[i], 1e-5f) << i;
        expectCameraAt(view, eye, centre - eye);
    }
}

TEST_F(CameraViewTest, LookingAlongTheUpVectorStillGivesARotation)
{
    for (const btVector3& direction : {btVector3(0, 0, 1), btVector3(0, 0, -2), btVector3(1, 0, 0)}) {
        const btVector3 eye(1, 2, 3);
        // With up parallel to the view their cross product is zero, and normalising it would fill
        // the matrix with NaN. Another axis has to stand in, and it must work for a view along Z
        // as well as along X. Which roll results is left open: only eye, direction and handedness
        // are checked.
        const Mat4f view = lookAtView(eye, direction, direction.normalized());
        for (const float value : view.m) ASSERT_TRUE(std::isfinite(value));
        expectCameraAt(view, glm::vec3(1, 2, 3), glm::vec3(direction.x(), direction.y(), direction.z()));
    }
}

TEST_F(CameraViewTest, CameraShakeFallsOffSmoothlyToTheRadius)
{
    const btVector3 source(4, -2, 1);
    // Missing setting: shaking is off.
    EXPECT_EQ(cameraShakeStrength(source, source, 2.0f, 10.0f), 0.0f);

    struct Case {
        const char* name;
        int setting;
        float distance;
        float radius;
        float shake;
    };
    // The strength is 2 * (3 * f * f - 2 * f * f * f) with f = 1 - distance² / radius². At
    // distance 5 of 10, f is 0.75 and the result 1.6875. A radius of 0 must give 0 and not the NaN
    // of 0 / 0.
    const std::vector<Case> cases = {
        {"at the centre: full strength", 1, 0.0f, 10.0f, 2.0f},
        {"half way by squared distance", 1, std::sqrt(50.0f), 10.0f, 1.0f},
        {"a quarter of the squared radius", 1, 5.0f, 10.0f, 2.0f * (3 * 0.5625f - 2 * 0.421875f)},
        {"exactly at the radius: nothing", 1, 10.0f, 10.0f, 0.0f},
        {"beyond the radius", 1, 12.0f, 10.0f, 0.0f},
        {"zero radius", 1, 0.0f, 0.0f, 0.0f},
        {"shaking switched off", 0, 0.0f, 10.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.setInt("CameraShake", c.setting);
        // The vector (0.6, 0, 0.8) has length 1, so the listener stands exactly c.distance from
        // the source.
        const btVector3 listener = source + btVector3(0.6f, 0.0f, 0.8f) * c.distance;
        EXPECT_NEAR(cameraShakeStrength(source, listener, 2.0f, c.radius), c.shake, 1e-5f);
    }
}

TEST_F(CameraViewTest, ListenersFaceTheViewAtTheEyeAndAtTheHead)
{
    for (const bool crouching : {false, true}) {
        SCOPED_TRACE(crouching);
        CameraRig rig;
        rig.eyePosition = btVector3(1, 2, 3);
        rig.viewDirection = btVector3(0, 1, 0);
        // Not perpendicular to the view on purpose: both listeners must receive the up vector as
        // it is.
        rig.up = btVector3(0, 0.6f, 0.8f);
        const CameraListeners listeners = computeListeners(rig, btVector3(10, 20, 30), btVector3(4, 5, 6), crouching);
        const platform::audio::ListenerAttributes camera{{1, 2, 3}, {4, 5, 6}, {0, 1, 0}, {0, 0.6f, 0.8f}};
        EXPECT_EQ(listeners.camera, camera);
        const float height = crouching ? 0.4f : 0.7f;
        platform::audio::ListenerAttributes player = camera;
        // The head lies along the rig's up vector and not straight above the character: standing,
        // 0.7 of (0, 0.6, 0.8) gives (10, 20.42, 30.56). Apart from the position, both listeners
        // are the same.
        player.position = {10.0f, 20.0f + 0.6f * height, 30.0f + 0.8f * height};
        EXPECT_EQ(listeners.player, player);
    }
}

TEST_F(CameraViewTest, TheCameraListenerIsTheOutputsListener)
{
    auto device = std::make_unique<platform::audio::SilentAudioDevice>();
    // Taken before the device is moved into the manager, which owns it from then on; the pointer
    // is good only as long as `audio` lives.
    platform::audio::SilentAudioDevice* silent = device.get();
    GameAudioManager audio(std::move(device));
    audio.initialize();
    const platform::audio::ListenerAttributes camera{{1, 2, 3}, {4, 5, 6}, {1, 0, 0}, {0, 0, 1}};
    const platform::audio::ListenerAttributes player{{7, 8, 9}, {4, 5, 6}, {1, 0, 0}, {0, 0, 1}};
    audio.setCameraListener(camera);
    // Set last, so that a manager passing on whichever listener came latest would fail. The
    // player's listener stays in the manager and never becomes the device's.
    audio.setPlayerListener(player);
    // The listener crosses to the audio side at the frame's synchronisation.
    audio.update();
    audio.execute(0.0f);
    EXPECT_EQ(silent->getListener(), camera);
    EXPECT_EQ(audio.getPlayerListener(), player);
}

TEST_F(CameraViewTest, LookRayReachesSevenAndAHalfUnitsPastTheOwnCharacter)
{
    struct Case {
        const char* name;
        float wallNear;  // the wall spans y from here one unit further
        bool ignoreWall;
        bool hit;
        float fraction;
    };
    // The head is at y = 0 and looks along +Y, so wallNear is also the distance to the hit.
    // Divided by the reach of 7.5 it gives the fraction: 5 / 7.5 = 0.667. Walls at 7.4 and 7.6
    // enclose the limit from both sides.
    const std::vector<Case> cases = {
        {"wall in reach", 5.0f, false, true, 5.0f / kLookReach},
        {"wall just in reach", 7.4f, false, true, 7.4f / kLookReach},
        {"wall out of reach", 7.6f, false, false, 0.0f},
        {"the own character is looked through", 5.0f, true, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClientPhysics world;
        physicstest::Ground& wall = world.addWall(btVector3(-5, c.wallNear, -5), btVector3(5, c.wallNear + 1, 5));
        CameraRig rig;
        rig.headPosition = btVector3(0, 0, 0.5f);
        rig.viewDirection = btVector3(0, 1, 0);
        RaycastResult result;
        // The ray meets the proxy's interpolated query object, so that is the one to pass as
        // ignored, not its rigid body.
        const btCollisionObject* ignored = c.ignoreWall ? wall.proxy->getInterpolatedQueryObject() : nullptr;
        EXPECT_EQ(castLookRay(&world.physics, rig, ignored, result), c.hit);
        EXPECT_EQ(result.valid, c.hit);
        if (c.hit) {
            EXPECT_NEAR(result.fraction, c.fraction, 1e-4f);
            EXPECT_NEAR(result.pointWorld.y(), c.wallNear, 1e-4f);
        }
    }
    // Without a physics world the ray reports no hit instead of following the null pointer.
    RaycastResult result;
    CameraRig rig;
    EXPECT_FALSE(castLookRay(nullptr, rig, nullptr, result));
}

}  // namespace
