#pragma once
// A player's body in a world: a standing or crouching capsule moved by its CharacterController,
// replicated to every client (never saved). The server takes the owner's input; clients play the
// received per-tick input and positions back at a delayed tick and pull their own simulation
// towards them.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <BulletCollision/CollisionShapes/btCapsuleShape.h>

#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/ObjectModel/Characters/CharacterCustomization.h"
#include "VorlixCommon/ObjectModel/Characters/CharacterMovement.h"
#include "VorlixCommon/ObjectModel/NetObj.h"

class CharacterController;
class CharacterPhysicsProxy;
class ControllerBase;

// A capsule whose bounds reach a little further, so that contacts just outside it enter the
// ghost object's pair cache.
class CharacterCapsuleShape : public btCapsuleShapeZ {
public:
    BT_DECLARE_ALIGNED_ALLOCATOR();
    CharacterCapsuleShape(btScalar radius, btScalar cylinderHeight, const btVector3& aabbExpansion)
        : btCapsuleShapeZ(radius, cylinderHeight), m_aabbExpansion(aabbExpansion)
    {
    }
    void getAabb(const btTransform& transform, btVector3& aabbMin, btVector3& aabbMax) const override
    {
        btCapsuleShapeZ::getAabb(transform, aabbMin, aabbMax);
        aabbMin -= m_aabbExpansion;
        aabbMax += m_aabbExpansion;
    }

private:
    btVector3 m_aabbExpansion;
};

// What a player's character did that the other players' views show (tool animations, the jump).
enum class ECharacterEvent : std::uint8_t {
    BuildRequested = 1,
    BuildOnBearingRequested = 2,
    RemovalStarted = 3,
    RemovalAbandoned = 4,
    RemovalDone = 5,
    Jump = 6,
};

struct EquippedTool {
    Uuid uuid;
    std::uint32_t toolId = 0xFFFFFFFFu;
};

class Character : public NetObj {
public:
    static constexpr float kMass = 75.0f;
    static constexpr std::size_t kMaxCustomizationBytes = CharacterCustomization::kMaxBytes;

    // Server: a new character of the owner at the position.
    Character(std::int32_t id, std::uint16_t worldId, std::uint64_t ownerId, const btVector3& position);
    // Client: filled by readCreationData.
    explicit Character(std::int32_t id);
    ~Character() override;

    NetObjType getNetObjType() const override { return NetObjType::Character; }
    NetObjTypeId getTypeId() const override { return NetObjTypeId::Character; }
    bool isPersistent() const override { return false; }
    std::int32_t getTickStatePriority() const override { return 1000; }
    // Network forms only.
    void writeCreationData(BitStream& stream, bool toDatabase) const override;
    void readCreationData(BitStream& stream, bool fromDatabase) override;
    void writeUpdateState(BitStream& stream, bool toDatabase, bool withCreate) const override;
    void readUpdateState(BitStream& stream, bool fromDatabase) override;
    void writeTickState(BitStream& stream) const override;
    void readTickState(std::int32_t tick, BitStream& stream) override;

    // Shapes, controller and proxy; before the registry adds the character to its world.
    void initialize();
    void onGameTick();
    void synchronizedUpdate(float dt);

    MovementState getMovementState() const;
    // Server: the owner's input; bits 5..7 of the flags keep their stored values.
    void setMovementState(const MovementState& state);
    float getWalkSpeed() const;
    btVector3 getViewDirection() const;
    btVector3 getMoveDirection() const;

    std::shared_ptr<ControllerBase> getSeatController() const;
    bool isSeated() const;
    bool setSeatController(const std::shared_ptr<ControllerBase>& controller);
    void setEquippedTool(const EquippedTool& tool);
    void addImpulse(const btVector3& impulse) { m_pendingImpulse += impulse; }
    // Queues {id, event} for the object managers of every participant.
    void broadcastEvent(std::uint8_t event) const;
    // Where a standing capsule swept from `from` along `delta` through world 0 first touches
    // something (from + delta when nothing; from when there is no world 0).
    static btVector3 sweepCapsule(const btVector3& from, const btVector3& delta);

    const std::shared_ptr<CharacterController>& getController() const { return m_controller; }
    const btVector3& getPosition() const { return m_position; }
    const btVector3& getVelocity() const { return m_velocity; }
    // Where the character is drawn while seated: the seat's centre as the frame shows it.
    const btVector3& getSeatPosition() const { return m_seatPosition; }
    std::uint16_t getWorldId() const { return m_uWorldId; }
    std::uint64_t getOwnerId() const { return m_ownerId; }
    bool isOnGround() const { return m_onGround; }
    bool isCrouching() const { return m_crouching; }
    bool hasJumped() const { return m_jumped; }
    void clearJumped() { m_jumped = false; }
    float getAirTime() const { return m_airTime; }
    const std::string& getCustomization() const { return m_customization; }
    // False (text unchanged) for a text longer than the buffer the peers read it into.
    bool setCustomization(const std::string& text);
    const EquippedTool& getEquippedTool() const { return m_equippedTool; }
    float getViewYaw() const { return m_viewYaw; }
    float getViewPitch() const { return m_viewPitch; }
    // The local player's view, every frame; other players' views come with their input.
    void setViewAngles(float yaw, float pitch)
    {
        m_viewYaw = yaw;
        m_viewPitch = pitch;
    }

    // The process's own player: its character keeps the view angles its player sets. Set by the
    // session once the user is known.
    static std::uint64_t s_localUserId;
    static const std::string& defaultCustomization();

private:
    void updateCrouch();
    void setShapes(int posture);
    // The seat's child shape centre at the seat body's simulated (or drawn) transform.
    bool seatPoint(bool interpolated, btVector3& point, btVector3* velocity) const;

    std::uint16_t m_uWorldId = 0xFFFF;
    std::uint64_t m_ownerId = 0;
    btVector3 m_position{0, 0, 0};
    btVector3 m_velocity{0, 0, 0};
    btVector3 m_previousVelocity{0, 0, 0};
    btVector3 m_velocityChange{0, 0, 0};
    btVector3 m_seatPosition{0, 0, 0};
    MovementState m_movementState;
    float m_viewYaw = 0.0f;
    float m_viewPitch = 0.0f;
    std::int32_t m_seatControllerId = -1;
    bool m_onGround = true;
    bool m_crouching = false;
    bool m_jumped = false;
    float m_airTime = 0.0f;
    EquippedTool m_equippedTool;
    EquippedTool m_previousTool;
    bool m_toolChanged = false;
    std::unique_ptr<TickBuffer<MovementState>> m_movementStateBuffer;
    std::unique_ptr<TickBuffer<btVector3>> m_positionBuffer;
    // [0] standing, [1] crouching.
    std::array<std::unique_ptr<CharacterCapsuleShape>, 2> m_capsules;
    std::array<std::unique_ptr<btCapsuleShapeZ>, 2> m_rayCapsules;
    std::shared_ptr<CharacterController> m_controller;
    std::shared_ptr<CharacterPhysicsProxy> m_physicsProxy;
    std::string m_customization;
    btVector3 m_pendingImpulse{0, 0, 0};
};
