#pragma once
// How the client shows one character: where its model stands this frame (extrapolated between
// ticks, or in its seat), the animation flags the object manager sets every tick, the one-off
// animations its events start, the surface it walks on and the floating name tag over another
// player's head. The ray-test object of the character follows the drawn position, so that rays
// hit the character where it is seen. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <LinearMath/btVector3.h>

#include "VorlixCommon/Resources/AnimatedMesh.h"
#include "game/Character/AnimatedCharacterSound.h"
#include "game/ObjectModel/CharacterNameTag.h"

class AnimatedCharacter;
class Character;
class RagDoll2;
class ThirdPersonAnimation;
class btCollisionObject;
struct RaycastResult;

class CharacterGraphics {
public:
    // Kinds of character event that start a one-off animation; 6 (the jump) only sets the
    // trigger.
    static constexpr std::uint8_t kJumpEvent = 6;
    // Model origin below the drawn (capsule centre) position: the model stands on its feet.
    static constexpr float kStandingDrop = 0.7f;
    static constexpr float kCrouchingDrop = 0.4f;
    // Tag anchor above the hips.
    static constexpr float kTagRise = 1.0f;
    static constexpr float kTagRiseLow = 0.95f;

    // What the graphics reach outside themselves; every member may be empty. The session
    // installs the game's own with setDefaultServices; graphics made later take a copy.
    struct Services {
        // The GUI that makes the name tags; none (or null) makes none.
        std::function<MyGUI::Gui*()> gui;
        CharacterNameTag::Overlay overlay;
        // The active camera; false when there is none (no tags are shown then).
        std::function<bool(CharacterNameTag::Camera& camera)> camera;
        // The name of the player whose character has this id; empty when unknown.
        std::function<std::string(std::int32_t characterId)> playerName;
        // One ray through the client physics skipping `ignored`; true on a hit.
        std::function<bool(const btVector3& from, const btVector3& delta, const btCollisionObject* ignored, RaycastResult& hit)>
            rayTest;
        // The local player's own character's ray object, which no tag ray stops at.
        std::function<const btCollisionObject*()> ownRayObject;
        // Ticks run this frame and the time since the last tick, seconds.
        std::function<std::uint32_t()> ticksThisFrame;
        std::function<float()> tickRemainder;
        // The local user's id (0 before it is known).
        std::function<std::uint64_t()> localUserId;
        // How the animated character loads its renderables; no loader: no model.
        std::function<AnimatedMesh::Services()> meshServices;
        // The audio events of the character's sounds; empty leaves them silent.
        AnimatedCharacterSound::CreateEvent createSound;
        // Whether the developer's rag-doll rebuild key is held (a "-dev" session only).
        std::function<bool()> rebuildRagDollHeld;
    };
    static void setDefaultServices(Services services);
    // The game's own services; their camera is the one the play state shows through (see
    // setCameraSource).
    static Services gameServices();
    // The play state's view and projection, while it shows the world; empty otherwise.
    static void setCameraSource(std::function<bool(CharacterNameTag::Camera& camera)> source);

    // Where the model of the character stands this frame and which way it looks.
    struct ModelPose {
        btVector3 position{0, 0, 0};
        float pitch = 0.0f;
        float yaw = 0.0f;
        btVector3 moveDirection{0, 0, 0};
        float bodyYawTarget = 0.0f;
    };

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

    CharacterGraphics();
    explicit CharacterGraphics(Services services);
    virtual ~CharacterGraphics();
    CharacterGraphics(const CharacterGraphics&) = delete;
    CharacterGraphics& operator=(const CharacterGraphics&) = delete;

    // Makes the state fresh: no animations, no events, a new name tag.
    void initialize();
    // The drawn model, made before the character is set; its sounds are created with it.
    void createAnimatedCharacter();
    // An empty pointer lets go of the character (removal). A character builds the model.
    void setCharacterData(const std::shared_ptr<Character>& character);
    // The character must have been let go first; the rag doll, the model and the name tag go.
    void shutdown();
    const std::shared_ptr<Character>& getCharacter() const { return m_character; }

    void onEvent(std::uint8_t kind);
    // Per frame and per synchronisation of a remote character.
    void synchronizedUpdate(float dt);
    void onTicks(std::uint32_t tickCount);
    void preRender(float dt, bool grounded, bool crouching, const btVector3& position, const btVector3& velocity);
    // After each client physics step: the rag doll, while there is one, follows the seat.
    void followSeat();
    const Locomotion& getLocomotion() const { return m_locomotion; }
    void rebuildNameTag();

    // The position drawn this frame: the seat's while seated, else the last tick's position
    // carried on by the velocity over the time since that tick, and one more half tick (0.025 s)
    // when the frame ran two ticks.
    static btVector3 drawnPosition(const Character& character, std::uint32_t ticksThisFrame, float tickRemainder);
    // The surface index of the material under the character's feet, -1 when unknown.
    static std::int32_t groundMaterial(const Character& character);

    const std::shared_ptr<AnimatedCharacter>& getAnimatedCharacter() const { return m_animatedCharacter; }
    std::shared_ptr<ThirdPersonAnimation> getThirdPersonAnimation() const;
    // The rag doll while the character sits; empty otherwise.
    std::shared_ptr<RagDoll2> getRagDoll() const;
    bool isCrouching() const;
    bool isSprinting() const;

    // The character's crouch and sprint flags, once a game tick: the drawn figure crouches and
    // sprints with them.
    void setMovementFlags(bool crouch, bool sprint);
    AnimationState& animationState() { return m_animation; }
    const AnimationState& animationState() const { return m_animation; }
    // One-off animations started since the last take, oldest first.
    std::vector<std::uint8_t> takeStartedAnimations();
    // The surface under the character as the last synchronisation with ticks found it; kept
    // when it found none.
    std::int32_t getSurface() const { return m_surface; }
    const ModelPose& getModelPose() const { return m_pose; }
    const btVector3& getDrawnPosition() const { return m_drawnPosition; }
    const CharacterNameTag& getNameTag() const { return m_nameTag; }
    float getWindStrength() const { return m_windStrength; }
    std::uint32_t getTicksSeen() const { return m_ticksSeen; }
    float getTimeShown() const { return m_timeShown; }
    std::uint32_t getUpdates() const { return m_updates; }
    std::uint32_t getNameTagBuilds() const { return m_nameTag.getBuilds(); }
    bool isInitialized() const { return m_initialized; }

private:
    bool isLocal() const;
    MyGUI::Gui* gui() const { return m_services.gui ? m_services.gui() : nullptr; }
    void moveRayObject();
    void updateNameTag();
    void updateSeat();
    bool hipsPosition(glm::vec3& position) const;

    Services m_services;
    std::shared_ptr<Character> m_character;
    std::shared_ptr<AnimatedCharacter> m_animatedCharacter;
    // The rag doll the animated character made through our factory, as its own type.
    std::weak_ptr<RagDoll2> m_ragDoll;
    AnimationState m_animation;
    Locomotion m_locomotion;
    ModelPose m_pose;
    btVector3 m_drawnPosition{0, 0, 0};
    CharacterNameTag m_nameTag;
    std::vector<std::uint8_t> m_startedAnimations;
    std::int32_t m_surface = 0;
    float m_windStrength = 0.0f;
    std::uint32_t m_ticksSeen = 0;
    float m_timeShown = 0.0f;
    std::uint32_t m_updates = 0;
    bool m_initialized = false;
};
