#pragma once
// Moves one character's capsule through its world once per physics step: a ghost object swept
// against what it overlaps. It climbs small steps, slides along walls, sticks to the ground when
// walking down, slides down slopes steeper than 60 degrees, falls with a soft and a hard speed
// limit, rides on moving bodies, is pushed out of penetrations and pushes loose bodies away.
#include <map>

#include "VorlixCommon/Framework/Aligned16.h"
#include "VorlixCommon/Physics/CharacterControllerBase.h"

class CharacterController : public CharacterControllerBase, public Aligned16Base {
public:
    CharacterController(std::int32_t characterId, float stepHeight = 0.1f, float gravity = 20.0f,
                        float groundBlend = 0.8f, float airBlend = 0.975f);
    ~CharacterController() override;
    CharacterController(const CharacterController&) = delete;
    CharacterController& operator=(const CharacterController&) = delete;

    // One movement step (the dynamics world calls it after the step's rigid bodies moved).
    void updateAction(btCollisionWorld* world, btScalar dt) override;
    void debugDraw(btIDebugDraw*) override {}

    btPairCachingGhostObject* getGhostObject() override { return m_ghostObject; }
    btCollisionObject* getRayObject() override { return m_rayObject; }
    btConvexShape* getConvexShape() override { return m_convexShape; }
    std::int32_t getCharacterId() const override { return m_characterId; }
    void teleport(const btVector3& position) override;

    // The capsules are the character's; the controller never frees them.
    void setShapes(btConvexShape* capsule, btCollisionShape* rayCapsule);
    bool isStandingOnGround() const { return m_onGround && m_verticalVelocity == 0.0f && m_verticalOffset == 0.0f; }
    void jump();
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    void setTargetVelocity(const btVector3& velocity) { m_targetVelocity = velocity; }
    // Impulses in newton seconds on a body of mass 75, applied at the next step.
    void addImpulse(const btVector3& impulse) { m_pendingImpulse += impulse; }
    void resetGround();
    const btVector3& getStepStartPosition() const { return m_stepStartPosition; }
    void setStepStartPosition(const btVector3& position) { m_stepStartPosition = position; }
    btVector3 getPosition() const { return m_ghostObject->getWorldTransform().getOrigin(); }

    float getVerticalVelocity() const { return m_verticalVelocity; }
    const btVector3& getVelocity() const { return m_velocity; }
    const btVector3& getGroundVelocity() const { return m_groundVelocity; }
    const btCollisionObject* getGroundObject() const { return m_groundObject; }
    const btVector3& getGroundPoint() const { return m_groundPoint; }
    bool isOnGroundContact() const { return m_onGround; }

    static constexpr float kJumpSpeed = 7.0f;
    static constexpr float kFallSpeed = 55.0f;
    static constexpr float kMaxSpeed = 100.0f;

private:
    struct PushRecord {
        btVector3 normalSum{0, 0, 0};
        btVector3 pointSum{0, 0, 0};
        float depthSum = 0.0f;
        std::int32_t count = 0;
    };

    void updateGroundContact(btCollisionWorld* world);
    void moveStep(btVector3& pos, float dt);
    void stepUp(btVector3& pos);
    void stepForward(btVector3& pos, const btVector3& move);
    void stepDown(btVector3& pos, float dt);
    void resolvePenetrations(btVector3& pos, float dt);
    void recordPush(btCollisionObject* object, const btVector3& normal, const btVector3& point, float depth);
    void applyPushes();
    void setGhostOrigin(const btVector3& pos);
    // The closest hit of the capsule swept from -> to with the filter; fraction 1 without one.
    struct SweepHit {
        bool hit = false;
        float fraction = 1.0f;
        btVector3 normal{0, 0, 0};
    };
    SweepHit sweep(const btVector3& from, const btVector3& to, const btVector3& up, float minSlopeDot, bool clearBit16);
    float halfHeight() const;

    std::int32_t m_characterId;
    float m_gravity;
    float m_groundBlend;
    float m_airBlend;
    std::int32_t m_steepContactLimit = 1;
    float m_fallSpeed = kFallSpeed;
    float m_maxSpeed = kMaxSpeed;
    float m_stepHeight;
    int m_upAxis = 2;
    btPairCachingGhostObject* m_ghostObject = nullptr;
    btConvexShape* m_convexShape = nullptr;
    btCollisionObject* m_rayObject = nullptr;
    btCollisionShape* m_rayShape = nullptr;
    float m_verticalVelocity = 0.0f;
    float m_verticalOffset = 0.0f;
    float m_jumpSpeed = kJumpSpeed;
    float m_maxSlopeCosine;
    btVector3 m_velocity{0, 0, 0};
    btVector3 m_targetVelocity{0, 0, 0};
    btVector3 m_pendingImpulse{0, 0, 0};
    float m_currentStepOffset = 0.0f;
    btManifoldArray m_manifoldArray;
    bool m_wasOnGround = false;
    bool m_wasJumping = false;
    bool m_enabled = true;
    btVector3 m_groundVelocity{0, 0, 0};
    btVector3 m_lowestContactDirection{0, 0, 0};
    bool m_onGround = false;
    std::int32_t m_steepContactCount = 0;
    const btCollisionObject* m_groundObject = nullptr;
    std::int32_t m_groundIndex = -1;
    btVector3 m_groundPoint{0, 0, 0};
    btVector3 m_stepStartPosition{0, 0, 0};
    std::map<btRigidBody*, PushRecord> m_pushes;
};
