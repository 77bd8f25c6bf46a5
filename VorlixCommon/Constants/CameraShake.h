#pragma once
// The one way running effects shake the camera: world position, strength ("shakeStrength") and
// radius ("shakeRadius"). The local player installs its handler for its lifetime and puts the
// do-nothing function back when it is destroyed; a shake with no player does nothing. Never empty.
#include <functional>

struct Vec3f;

extern std::function<void(const Vec3f& position, float strength, float radius)> g_cameraShakeCallback;

void resetCameraShakeCallback();
