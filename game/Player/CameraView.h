#pragma once
// What the local player derives from its camera each frame: the view matrix for the renderer,
// the look ray the tools use, the two audio listeners, and the strength of a camera shake.
#include <cstdint>

#include <LinearMath/btVector3.h>

#include "VorlixCommon/Physics/PhysicsQueries.h"
#include "game/States/GameState.h"
#include "platform/audio/AudioDevice.h"

class btCollisionObject;
class CameraRig;
class Physics;

// How far the player reaches with tools and the use key, in world units.
constexpr float kLookReach = 7.5f;

// The right-handed look-at matrix from the eye along the direction with the given up vector, in
// the renderer's column-major layout (columns (s, u', -f, 0) transposed into rows per axis).
Mat4f lookAtView(const btVector3& eye, const btVector3& direction, const btVector3& up);

// The look ray: from the rig's head position along its view direction for kLookReach units,
// through the client world and the drawn bodies, passing through the player's own character.
// Also false (result invalid) without physics.
bool castLookRay(Physics* physics, const CameraRig& rig, const btCollisionObject* ownCharacter, RaycastResult& result);

// a + (b - a) * (3t^2 - 2t^3).
float smoothStepLerp(float a, float b, float t);

// The shake a camera at `listener` feels from one at `source`: the full strength at the source,
// falling smoothly to nothing at the radius and beyond. 0 while "CameraShake" is off or missing.
float cameraShakeStrength(const btVector3& source, const btVector3& listener, float strength, float radius);

struct CameraListeners {
    platform::audio::ListenerAttributes camera;
    platform::audio::ListenerAttributes player;
};

// The camera listener sits at the eye; the player listener at the character's head height (0.4
// crouched, else 0.7 along the rig's up). Both move with the character and face the view.
CameraListeners computeListeners(const CameraRig& rig, const btVector3& characterPosition,
                                 const btVector3& characterVelocity, bool crouching);
