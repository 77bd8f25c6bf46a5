#pragma once
// What the game keeps to show one character besides its model: the animation flags the object
// manager sets every tick, the one-off animations its events start, the surface it walks on and
// its name tag. The model, the animation blending and the ragdoll are drawn from this state by
// the renderer; nothing here touches the GPU.
#include <cstdint>
#include <memory>
#include <vector>

#include <LinearMath/btVector3.h>

class Character;

class CharacterGraphics {
public:
    // Kinds of character event that start a one-off animation; 6 (the jump) only sets the
    // trigger.
    static constexpr std::uint8_t kJumpEvent = 6;

    // What the walk animation follows, as the last frame set it.
    struct Locomotion {
        bool grounded = true;
        bool crouching = false;
        btVector3 position{0, 0, 0};
        btVector3 velocity{0, 0, 0};
        float surface = 0.0f;
    };

    struct AnimationState {
        bool crouch = false;
        bool sprint = false;
        // Set by a jump; the animation consumes it.
        bool eventTrigger = false;
    };

    // Makes the state fresh: no animations, no events, a name tag to build.
    void initialize();
    // An empty pointer lets go of the character (removal).
    void setCharacterData(const std::shared_ptr<Character>& character);
    // The character must have been let go first.
    void shutdown();
    const std::shared_ptr<Character>& getCharacter() const { return m_character; }

    void onEvent(std::uint8_t kind);
    // Per frame and per synchronisation of a remote character.
    void synchronizedUpdate(float dt);
    void onTicks(std::uint32_t tickCount);
    void preRender(float dt, bool grounded, bool crouching, const btVector3& position, const btVector3& velocity);
    const Locomotion& getLocomotion() const { return m_locomotion; }
    void rebuildNameTag() { ++m_nameTagBuilds; }

    AnimationState& animationState() { return m_animation; }
    const AnimationState& animationState() const { return m_animation; }
    // One-off animations started since the last take, oldest first.
    std::vector<std::uint8_t> takeStartedAnimations();
    // The surface under the character as the last synchronisation found it (0: none).
    std::int32_t getSurface() const { return m_surface; }
    std::uint32_t getTicksSeen() const { return m_ticksSeen; }
    float getTimeShown() const { return m_timeShown; }
    std::uint32_t getUpdates() const { return m_updates; }
    std::uint32_t getNameTagBuilds() const { return m_nameTagBuilds; }
    bool isInitialized() const { return m_initialized; }

private:
    std::shared_ptr<Character> m_character;
    AnimationState m_animation;
    Locomotion m_locomotion;
    std::vector<std::uint8_t> m_startedAnimations;
    std::int32_t m_surface = 0;
    std::uint32_t m_ticksSeen = 0;
    float m_timeShown = 0.0f;
    std::uint32_t m_updates = 0;
    std::uint32_t m_nameTagBuilds = 0;
    bool m_initialized = false;
};
