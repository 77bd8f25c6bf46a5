#pragma once
// A player's lift: a scissor platform on a grid cell whose level runs from 0 to 20 cells above
// its base. The server decides the level; every peer moves its copy of the platform toward it at
// the same fixed speed and carries the static bodies resting on it. In the physics of its world
// the lift is two kinematic rigid bodies: the base with its column, and the moving platform.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/Aligned16.h"
#include "VorlixCommon/Framework/Vec3i.h"
#include "VorlixCommon/ObjectModel/NetObj.h"
#include "VorlixCommon/Physics/PhysicsQueries.h"

class AudioEventInterface;
class BodyPhysicsProxy;
class LiftPhysicsProxy;
class RigidBody;
class StaticBody;

class Lift : public NetObj {
public:
    static constexpr std::int32_t kMaxLevel = 20;
    // Levels per fixed tick: 6.5 levels (1.625 world units) per second at 40 ticks per second.
    static constexpr float kStep = 0.16250001f;
    static constexpr float kPlatformSpeed = 1.625f;
    static constexpr float kCell = 0.25f;
    static constexpr std::size_t kCreationDataBytes = 26;

    // Creates the lift's usage sound; the audio manager installs its own at start-up. The default
    // answers an empty pointer, and the lift is silent.
    static std::function<std::shared_ptr<AudioEventInterface>(const std::string&)> s_createAudioEvent;

    Lift(std::int32_t id, std::uint16_t worldId, const std::uint64_t& ownerId);
    // For replication: the creation data fills in the rest.
    explicit Lift(std::int32_t id);
    ~Lift() override;

    NetObjType getNetObjType() const override { return NetObjType::Lift; }
    NetObjTypeId getTypeId() const override { return NetObjTypeId::None; }
    bool isPersistent() const override { return true; }
    std::int32_t getTickStatePriority() const override { return 0; }
    std::int32_t getTickStatePriorityBonus(std::uint64_t) const override { return 0; }
    // Server: refuses (with an assertion) while bodies still ride on the lift; release or destroy
    // them first.
    void destroy() override;

    // Owner, world, cell (one reversed 12-byte block) and level: 26 bytes, network and save alike.
    void writeCreationData(BitStream& stream, bool toDatabase) const override;
    void readCreationData(BitStream& stream, bool fromDatabase) override;
    // The level (int32). A short read is reported and changes nothing.
    void writeUpdateState(BitStream& stream, bool toDatabase, bool withCreate) const override;
    void readUpdateState(BitStream& stream, bool fromDatabase) override;

    // Builds both physics proxies (not yet in a world; the first tick adds them) and the sound.
    void initialize();
    // Takes both proxies out of the physics of the lift's world; safe to call twice.
    void removeFromWorld();

    // ---- Level and direction --------------------------------------------------------------------
    // Server: the level clamped to 0..20; marks the lift changed when the value changed.
    void setLevel(std::int32_t level);
    // Server, once per frame: while the owner holds a direction, the next level is asked for as
    // soon as the platform is within one step of the current one. A direction let go of before
    // it moved the platform still moves it one level: a tap of the key counts.
    void applyDirection();
    // The owner's client: -1 down, 0 hold, +1 up (any other value counts by its sign). A hold
    // asked for while a direction is still waiting to be sent waits until that has gone out, so
    // a key pressed and let go between two ticks still sends its direction.
    void setRequestedDirection(std::int32_t direction);
    bool isActionPending() const { return m_bActionPending; }
    // The action has been written: a hold that waited for it is the next action.
    void clearActionPending();
    // The action is the owner's direction (int32: -1 down, 0 hold, +1 up).
    void writeAction(BitStream& stream) const;
    // Server: the direction becomes the active one, taken by its sign, so a peer that sends any
    // other value still moves the platform one level at a time. False on a short read (nothing
    // changes).
    [[nodiscard]] bool readAction(BitStream& stream);

    // Once per fixed tick on every peer: moves the platform one step toward the level, places the
    // proxies and carries the bodies.
    void applyTick();

    // ---- Carried bodies -------------------------------------------------------------------------
    void addBody(const std::shared_ptr<StaticBody>& body);
    void removeBody(const std::shared_ptr<StaticBody>& body);
    // Server: the body as a new dynamic body with its origin moved by offset, or empty. The body
    // leaves the lift either way.
    std::shared_ptr<RigidBody> releaseBody(const btVector3& offset, const std::shared_ptr<StaticBody>& body);
    void destroyBody(const std::shared_ptr<StaticBody>& body);
    void releaseAllBodies();
    void destroyAllBodies();
    // True when some body of the body's creation has a cell in the 4 x 4 x 1 layer on the
    // platform top.
    bool isCreationOnLift(const std::shared_ptr<RigidBody>& body) const;
    void validateBodies();
    void moveBodies(float step);

    // ---- Placing a creation ---------------------------------------------------------------------
    // The cell of the creation's grid that goes on the centre of the platform top.
    static Vec3i computePlacementBox(const std::list<std::shared_ptr<BodyPhysicsProxy>>& proxies, const Vec3i& min,
                                     const Vec3i& max);
    static bool testColumn(const std::list<std::shared_ptr<BodyPhysicsProxy>>& proxies, std::int32_t dx,
                           std::int32_t dy, const Vec3i& centre, Vec3i& result);
    // The lowest free level (0..19) for the creation, and whether the lift's own column is free
    // (terrain not counted). False with level 0 when no level is free or the world is unknown.
    static bool placeCreation(const CollisionObjectSet& ignored, const Vec3i& min, const Vec3i& max,
                              std::int32_t rotation, const Vec3i& liftCell, const Vec3i& anchor, std::int32_t& level,
                              std::uint16_t worldId);
    // Server: the bodies become static bodies on the platform, rotated by the "PropZ" rotation.
    void placeBodies(const std::set<std::shared_ptr<RigidBody>>& bodies, std::int32_t rotation, const Vec3i& anchor);
    // Server: imported bodies keep their kind and are moved onto the platform.
    void attachBodies(const std::list<std::shared_ptr<RigidBody>>& bodies, const Vec3i& anchor);
    // The transform that puts the creation frame's point 0.25 anchor on the platform top centre.
    btTransform placementTransform(std::int32_t rotation, const Vec3i& anchor) const;

    // ---- Physics --------------------------------------------------------------------------------
    void updatePhysicsProxies();
    void collectRigidBodies(CollisionObjectSet& objects) const;

    // ---- State ----------------------------------------------------------------------------------
    std::uint16_t getWorldId() const { return m_uWorldId; }
    std::uint64_t getOwnerId() const { return m_ownerId; }
    const Vec3i& getPosition() const { return m_position; }
    void setPosition(const Vec3i& cell) { m_position = cell; }
    std::int32_t getLevel() const { return m_level; }
    float getHeight() const { return m_height; }
    // The platform height the game draws, in levels; moves towards the level frame by frame.
    float getDisplayHeight() const { return m_displayHeight; }
    void setDisplayHeight(float height) { m_displayHeight = height; }
    float getLastStep() const { return m_lastStep; }
    std::int32_t getActiveDirection() const { return m_activeDirection; }
    std::int32_t getRequestedDirection() const { return m_requestedDirection; }
    const Vec3i& getAnchor() const { return m_anchor; }
    bool isSoundPlaying() const { return m_bSoundPlaying; }
    const std::set<std::shared_ptr<StaticBody>>& getBodies() const { return m_bodySet_s; }
    const std::shared_ptr<LiftPhysicsProxy>& getBaseProxy() const { return m_baseProxy; }
    const std::shared_ptr<LiftPhysicsProxy>& getPlatformProxy() const { return m_platformProxy; }
    const btCylinderShapeZ* getColumnShape() const { return m_pColumnShape; }
    // Sets the target level, the height and the previous level together (creation and loading).
    void resetLevel(std::int32_t level);
    void setPendingCreation(const std::shared_ptr<void>& creation) { m_pendingCreation = creation; }
    std::shared_ptr<void> getPendingCreation() const { return m_pendingCreation; }

    static std::int32_t clampLevel(std::int64_t level);

private:
    void buildProxy(bool platform);
    void updateSound(bool changed, float step, float level);

    std::uint16_t m_uWorldId = 0xffff;
    std::uint64_t m_ownerId = 0;
    Vec3i m_position;
    std::int32_t m_level = 0;
    std::int32_t m_activeDirection = 0;
    std::int32_t m_requestedDirection = 0;
    bool m_bActionPending = false;
    bool m_bHoldWaiting = false;
    // Server: the last direction received that has not moved the platform yet.
    std::int32_t m_owedDirection = 0;
    Vec3i m_anchor;
    float m_displayHeight = 0.0f;
    float m_previousLevel = 0.0f;
    std::set<std::shared_ptr<StaticBody>> m_bodySet_s;
    float m_height = 0.0f;
    float m_lastStep = 0.0f;
    std::shared_ptr<LiftPhysicsProxy> m_baseProxy;
    btBoxShape* m_pBaseBoxX = nullptr;
    btBoxShape* m_pBaseBoxY = nullptr;
    btCylinderShapeZ* m_pColumnShape = nullptr;
    btCompoundShape* m_pBaseCompound = nullptr;
    std::shared_ptr<LiftPhysicsProxy> m_platformProxy;
    btBoxShape* m_pPlatformBoxX = nullptr;
    btBoxShape* m_pPlatformBoxY = nullptr;
    btCompoundShape* m_pPlatformCompound = nullptr;
    std::shared_ptr<AudioEventInterface> m_usageSound;
    // Whether the usage sound would be playing; kept even without an audio event so that the
    // start and stop rules hold the same on a silent peer.
    bool m_bSoundPlaying = false;
    std::shared_ptr<void> m_pendingCreation;
};
