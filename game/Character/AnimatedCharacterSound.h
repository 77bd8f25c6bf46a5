#pragma once
// The movement sounds of one character: footsteps timed to the run and crouch cycles, crouching
// and getting up, jump and land. Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

class AudioEventInterface;
struct AnimatedCharacterShared;

class AnimatedCharacterSound {
public:
    enum Event : std::size_t { Movement = 0, MovementCrouched, Jump, Land, Crouch, GetUp, EventCount };
    // The audio manager's event creation; an empty result leaves that sound silent.
    using CreateEvent = std::function<std::shared_ptr<AudioEventInterface>(const std::string& eventName)>;

    static constexpr const char* kEventNames[EventCount] = {"Character movement", "Character movement crouched",
                                                            "Character jump",     "Character land",
                                                            "Character crouch",   "Character get up"};
    // Footsteps fall on these frames of a cycle played at 30 frames per second.
    static constexpr std::int32_t kStepFrames[2] = {8, 17};
    static constexpr std::int32_t kCrouchedStepFrames[2] = {5, 11};

    explicit AnimatedCharacterSound(std::shared_ptr<AnimatedCharacterShared> shared);

    void createEvents(const CreateEvent& create);
    // Once per rendered frame after the pose. surface: the ground's surface index.
    void update(bool grounded, bool crouched, const glm::vec3& position, const glm::vec3& velocity, float surface);

    void startEvent(Event event);
    void stopEvent(Event event);
    const std::shared_ptr<AudioEventInterface>& event(Event event) const { return m_events[event]; }

    std::shared_ptr<AnimatedCharacterShared> shared;
    float runClock = 0.0f;
    float crouchClock = 0.0f;
    bool lastCrouched = false;

private:
    std::array<std::shared_ptr<AudioEventInterface>, EventCount> m_events;
    // The cycle frame of the previous update: a step starts when the frame changes into a step
    // frame, not on every rendered frame that falls on it (at high frame rates a cycle frame
    // spans several rendered frames).
    std::int32_t m_lastFrame = -1;
};
