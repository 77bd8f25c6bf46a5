#include "game/Player/CameraRig.h"

#include <algorithm>
#include <cmath>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/Physics/Physics.h"
#include "VorlixCommon/renderer/FrameTargets.h"
#include "game/Player/VehicleCamera.h"
#include "VorlixCommon/Effects/EffectManager.h"
#include "game/Session/TickGlobals.h"
#include "game/Settings/GameSettings.h"

namespace {

// Seconds per game tick, and the ticks per second that turn the tick remainder into ticks.
constexpr float kRigTickSeconds = 0.025f;
constexpr double kRigTicksPerSecond = 40.0;

// Turns a vector given in the character's yaw frame into the world about Z.
btVector3 yawFrameToWorld(const btVector3& v, float yaw)
{
    const float c = std::cos(yaw);
    const float s = std::sin(yaw);
    return btVector3(v.x() * c - v.y() * s, v.y() * c + v.x() * s, v.z());
}

// The fraction of the way along `delta` the camera sphere travels before it touches the world;
// 1 when nothing is in the way or there is no client physics.
float sweepCamera(const btVector3& from, const btVector3& delta)
{
    if (g_vorlixPhysics == nullptr || g_vorlixPhysics->m_pBase == nullptr) return 1.0f;
    return g_vorlixPhysics->m_pBase->cameraSweep(from, delta);
}

// The renderer's field of view for the "FOV" step. The step comes from a file the player can
// edit, so it is held to the renderer's range: a stray value must not turn into a field of
// view past 90 degrees that the projection would take as it is.
float baseFieldOfView()
{
    std::int32_t step = 0;
    if (g_vorlixGameSettings != nullptr) g_vorlixGameSettings->getInt("FOV", step);
    return rend::gameFieldOfView(step, 0.0f);
}

}  // namespace

CameraSubject CameraSubject::fromCharacter(const Character& character)
{
    CameraSubject subject;
    subject.position = character.getPosition();
    subject.velocity = character.getVelocity();
    SeatAxes seat;
    subject.seatPosition = findSeatAxes(character, seat) ? seat.point : character.getPosition();
    subject.yaw = character.getViewYaw();
    subject.viewDirection = character.getViewDirection();
    subject.crouching = character.isCrouching();
    subject.seated = character.isSeated();
    return subject;
}

CameraRig::CameraRig(EffectManager* effects)
{
    if (effects == nullptr) return;
    dust = effects->createEffect("AtmosphericDust");
    if (dust) dust->start();
}

CameraRig::~CameraRig()
{
    if (dust) dust->destroy();
}

void CameraRig::addShake(float amount) { shakeAmount = std::max(shakeAmount, amount); }

void CameraRig::update(const CameraSubject& subject, const CameraBlend& thirdPerson, const CameraBlend& hands,
                       std::int32_t zoomStep, float factor, float dt)
{
    // Exponential smoothing in 1/120 s units: the same motion per second at any frame rate.
    const float d = dt * 120.0f;
    const float eyeHeight = subject.crouching ? 0.4f : 0.7f;
    const float remainder = g_fTickRemainder;

    // A switch to third person starts from step 1 and eases outwards.
    if (zoomStep == 0) smoothZoom = 1.0f;
    else smoothZoom += (1.0f - std::pow(0.8333333f, d)) * (float(zoomStep) - smoothZoom);

    viewDirection = subject.viewDirection;
    const btVector3 right(std::cos(subject.yaw), std::sin(subject.yaw), 0.0f);
    up = right.cross(viewDirection);
    const btVector3 forward(-right.y(), right.x(), 0.0f);

    // On foot the character is drawn where it will be at this moment of the tick (one tick
    // further when the frame ran several), as its graphics extrapolate it.
    btVector3 p = subject.seatPosition;
    if (!subject.seated) {
        const float extra = g_uTicksThisFrame > 1 ? kRigTickSeconds : 0.0f;
        p = subject.position + subject.velocity * (remainder + extra);
    }
    // Only the height is smoothed, so steps and jumps do not jolt the view.
    basePosition.setX(p.x());
    basePosition.setY(p.y());
    basePosition.setZ(basePosition.z() + (1.0f - std::pow(0.6666667f, d)) * (p.z() - basePosition.z()));
    shakenPosition = basePosition;

    if (shakeAmount > kShakeThreshold) {
        const double t = double(g_uCurrentTick) + double(remainder) * kRigTicksPerSecond;
        const double s = shakeAmount;
        const double a = s * 0.175 * std::sin(0.77 * t + 0.89);
        const double b = s * 0.3 * std::sin(2.0 * t + 0.45);
        const double lift = std::sin(1.6 * t);
        // Upward swings are larger than downward ones.
        const double c = s * (lift > 0.0 ? 1.45 : 0.6) * lift;
        const Mat3 frame(right, forward, btVector3(0, 0, 1));
        shakenPosition += frame.transform(btVector3(float(a), float(b), float(c)));
        shakeAmount *= std::pow(0.9375f, d);
    }

    const float baseFov = baseFieldOfView();
    const btVector3 eyeLift = targetUp * (eyeHeight - 0.125f);

    if (zoomStep > 0) {
        const float w = std::min(thirdPerson.weight, 1.0f);
        const float z = 0.1f * smoothZoom;
        float distance = 0.0f;
        // Over the right shoulder.
        btVector3 offset = eyeLift + right * 0.375f;
        if (w <= 0.0f) {
            distance = 0.5f + 0.5f * z * (z + 1.0f) * (factor - 0.5f);
            fieldOfView = baseFov;
        } else {
            distance = 0.5f * z * (z + 1.0f) * factor * (1.0f - w) + thirdPerson.distance * w;
            offset = eyeLift + right * (0.375f * (1.0f - w)) + yawFrameToWorld(thirdPerson.offset, subject.yaw) * w;
            fieldOfView = std::clamp(thirdPerson.fieldOfView * w + baseFov * (1.0f - w), kMinBlendedFieldOfView,
                                     kMaxBlendedFieldOfView);
        }
        // A factor under the minimum must not invert the clamp's bounds.
        distance = std::clamp(distance, 0.5f, std::max(factor, 0.5f));

        const btVector3 head = shakenPosition + eyeLift - viewDirection * 0.25f;
        const btVector3 pivot = shakenPosition + offset - viewDirection;
        const float toPivot = sweepCamera(head, pivot - head);
        if (toPivot < 1.0f) {
            // The way from the head to the shoulder point is blocked: the eye stays on the head's
            // side of the obstacle.
            eyePosition = head + (pivot - head) * toPivot;
            headPosition = eyePosition;
        } else {
            const float back = sweepCamera(pivot, -viewDirection * distance);
            eyePosition = pivot - viewDirection * (distance * back);
            headPosition = shakenPosition + offset - viewDirection * 0.25f;
        }
    } else {
        // Upright, the seated eye is where the standing eye is; tilted with the vehicle it swings
        // about a point lower down.
        const float drop = subject.seated ? kSeatedEyeDrop : 0.0f;
        eyePosition = shakenPosition + targetUp * (eyeHeight - 0.125f - drop) - viewDirection * 0.25f + btVector3(0, 0, drop);
        const float w = std::min(hands.weight, 1.0f);
        if (w > 0.0f) {
            eyePosition += yawFrameToWorld(hands.offset, subject.yaw) * w;
            fieldOfView = std::clamp(hands.fieldOfView * w + baseFov * (1.0f - w), kMinBlendedFieldOfView, kMaxBlendedFieldOfView);
        } else {
            fieldOfView = baseFov;
        }
        headPosition = eyePosition;
    }

    if (dust) dust->setPosition(Vec3f{eyePosition.x(), eyePosition.y(), eyePosition.z()});
}
