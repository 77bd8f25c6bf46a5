/*
 * Turns the rig's finished pose into the values other systems take: view matrix, look ray and
 * audio listeners. Those read the rig as it stands, so CameraRig::update has to run before them in
 * a frame. The shake strength goes the other way and is fed into the rig.
 */
#include "game/Player/CameraView.h"

#include "VorlixCommon/Physics/Physics.h"
#include "game/Player/CameraRig.h"
#include "game/Settings/GameSettings.h"

namespace {

platform::audio::Vec3 listenerVector(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

}  // namespace

Mat4f lookAtView(const btVector3& eye, const btVector3& direction, const btVector3& up)
{
    const btVector3 f = direction.normalized();
    // The up vector need not be at a right angle to the direction, as u is worked out anew, but
    // the two must not be parallel: their cross product would have no length to normalise.
    const btVector3 s = f.cross(up).normalized();
    const btVector3 u = s.cross(f);
    Mat4f view;
    view.m = {s.x(), u.x(), -f.x(), 0.0f,  //
              s.y(), u.y(), -f.y(), 0.0f,  //
              s.z(), u.z(), -f.z(), 0.0f,  //
              -s.dot(eye), -u.dot(eye), f.dot(eye), 1.0f};
    return view;
}

bool castLookRay(Physics* physics, const CameraRig& rig, const btCollisionObject* ownCharacter, RaycastResult& result)
{
    // Cleared first, so a hit from an earlier frame does not outlive the early return.
    result = RaycastResult{};
    if (physics == nullptr || physics->m_pBase == nullptr) return false;
    return physics->rayTestShapeIndex(rig.headPosition, rig.viewDirection * kLookReach, ownCharacter, result);
}

float smoothStepLerp(float a, float b, float t) { return a + (b - a) * (3.0f * t * t - 2.0f * t * t * t); }

float cameraShakeStrength(const btVector3& source, const btVector3& listener, float strength, float radius)
{
    bool enabled = false;
    if (g_vorlixGameSettings != nullptr) g_vorlixGameSettings->getBool("CameraShake", enabled);
    if (!enabled) return 0.0f;
    const float d2 = source.distance2(listener);
    const float r2 = radius * radius;
    // Also keeps a zero radius from dividing by zero.
    if (d2 >= r2) return 0.0f;
    // The fade runs on squared distance: at half the radius 1 - 0.25 = 0.75 goes in and 0.84375 of
    // the strength comes out.
    return smoothStepLerp(0.0f, strength, 1.0f - d2 / r2);
}

CameraListeners computeListeners(const CameraRig& rig, const btVector3& characterPosition,
                                 const btVector3& characterVelocity, bool crouching)
{
    CameraListeners listeners;
    listeners.camera.position = listenerVector(rig.eyePosition);
    listeners.camera.velocity = listenerVector(characterVelocity);
    listeners.camera.forward = listenerVector(rig.viewDirection);
    listeners.camera.up = listenerVector(rig.up);
    listeners.player = listeners.camera;
    listeners.player.position = listenerVector(characterPosition + rig.up * (crouching ? 0.4f : 0.7f));
    return listeners;
}
