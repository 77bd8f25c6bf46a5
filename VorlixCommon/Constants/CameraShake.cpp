#include "VorlixCommon/Constants/CameraShake.h"

namespace {

void noCameraShake(const Vec3f&, float, float) {}

}  // namespace

// A plain function pointer target is held without a heap allocation, so the object is complete
// before any code that might shake the camera runs.
std::function<void(const Vec3f&, float, float)> g_cameraShakeCallback = noCameraShake;

void resetCameraShakeCallback()
{
    g_cameraShakeCallback = noCameraShake;
}
