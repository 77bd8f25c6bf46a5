/*
 * Places one character's sound events at its position and starts them from its state: footsteps
 * from the cycle clocks, crouch and get-up from a change of stance. The clocks must be set before
 * each update, which only reads them.
 */
#include "game/Character/AnimatedCharacterSound.h"

#include <cmath>

#include "VorlixCommon/Audio/AudioEventInterface.h"
#include "game/Character/AnimatedCharacterShared.h"

AnimatedCharacterSound::AnimatedCharacterSound(std::shared_ptr<AnimatedCharacterShared> sharedState) : shared(std::move(sharedState)) {}

void AnimatedCharacterSound::createEvents(const CreateEvent& create)
{
    // An empty function clears every event, and later calls skip null ones.
    for (std::size_t i = 0; i < EventCount; ++i) m_events[i] = create ? create(kEventNames[i]) : nullptr;
}

void AnimatedCharacterSound::startEvent(Event which)
{
    if (m_events[which]) m_events[which]->start();
}

void AnimatedCharacterSound::stopEvent(Event which)
{
    if (m_events[which]) m_events[which]->requestStop(false);
}

void AnimatedCharacterSound::update(bool grounded, bool crouched, const glm::vec3& position, const glm::vec3& velocity, float surface)
{
    // Returning here leaves the last stance untouched, so a change made meanwhile sounds on the
    // first update afterwards.
    if (shared && shared->ragDollActive) {
        stopEvent(Movement);
        stopEvent(MovementCrouched);
        return;
    }
    const Vec3f at{position.x, position.y, position.z};
    const Vec3f speed{velocity.x, velocity.y, velocity.z};
    for (const auto& event : m_events)
        if (event) event->set3DAttributes(at, speed, Vec3f{0.0f, 1.0f, 0.0f}, Vec3f{0.0f, 0.0f, 1.0f});
    for (Event which : {Movement, MovementCrouched, Jump, Land})
        if (m_events[which]) m_events[which]->setParameter("surface", surface);

    // Truncates to a whole frame: 0.27 s gives 8, a step frame when running.
    const std::int32_t frame = std::int32_t((crouched ? crouchClock : runClock) * 29.999998f);
    const bool frameChanged = frame != m_lastFrame;
    // Recorded even while standing or airborne, so touching down within an already current step
    // frame starts no step.
    m_lastFrame = frame;

    if (crouched != lastCrouched) {
        startEvent(crouched ? Crouch : GetUp);
        lastCrouched = crouched;
    }

    const bool moving = shared && (shared->moveDirection.x != 0.0f || shared->moveDirection.y != 0.0f);
    if (moving && grounded) {
        const std::int32_t* steps = crouched ? kCrouchedStepFrames : kStepFrames;
        if (frameChanged && (frame == steps[0] || frame == steps[1])) startEvent(crouched ? MovementCrouched : Movement);
    } else {
        stopEvent(Movement);
        stopEvent(MovementCrouched);
    }
}
