#pragma once
// A body that the simulation moves: mass, centre of mass and inertia from its shapes. The server
// is authoritative and sends its pose and velocities as tick states; a client keeps the last ten
// it received and re-plays the one of the wanted tick onto its own copy.
#include <array>
#include <cstdint>

#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"

// One received tick state. The transform is the simulated rigid body's own (its centre-of-mass
// frame), not the body frame.
struct TickStateRecord {
    std::uint32_t tick = 0;
    btTransform transform = btTransform::getIdentity();
    btVector3 linearVelocity{0, 0, 0};   // world units per second
    btVector3 angularVelocity{0, 0, 0};  // radians per second
    // Bit 7: awake on the server; bits 0-6: low 7 bits of the body's revision when written.
    std::uint8_t flags = 0;
};

// A ring of the last ten tick states.
class TickStateHistory {
public:
    static constexpr int kSize = 10;

    enum Lookup : int {
        None = 0,       // empty history
        TooOld = 1,     // target before every record: the oldest
        Exact = 2,      // a record of exactly the target tick
        TooNew = 3,     // target after the newest compared record
        Between = 4,    // target between two records: the older one, not interpolated
    };

    void push(const TickStateRecord& record);
    Lookup find(std::uint32_t target, TickStateRecord& record) const;
    int getCount() const { return m_count; }
    bool empty() const { return m_count == 0; }
    // k = 0 is the newest.
    const TickStateRecord& newest(int k) const { return m_records[((m_writeIndex - 1 - k) % kSize + kSize) % kSize]; }

private:
    std::array<TickStateRecord, kSize> m_records{};
    int m_count = 0;
    int m_writeIndex = 0;
};

// The 13-float motion block: rotation quaternion x, y, z, w; origin x, y, z; linear velocity
// x, y, z; angular velocity x, y, z (416 bits, big-endian floats).
void writeBodyMotion(BitStream& stream, const btTransform& transform, const btVector3& linearVelocity,
                     const btVector3& angularVelocity);
// False, outputs unchanged, when fewer than 416 bits remain, or when the values are no motion a
// body in a world can have (an origin out of range, a value that is not finite); the 416 bits are
// consumed then all the same.
bool readBodyMotion(BitStream& stream, btTransform& transform, btVector3& linearVelocity, btVector3& angularVelocity);

class DynamicBody : public RigidBody {
public:
    // Client copy from a replication record.
    explicit DynamicBody(std::int32_t id) : RigidBody(id) {}
    // Server, made by the registry.
    DynamicBody(std::int32_t id, std::uint16_t worldId, const btTransform& transform) : RigidBody(id, worldId, transform) {}

    NetObjTypeId getTypeId() const override { return NetObjTypeId::DynamicBody; }
    std::int32_t getTickStatePriority() const override { return 2; }
    // 0 beyond 64 units of the observer's character, else 3, or 30 for a body that has just woken.
    std::int32_t getTickStatePriorityBonus(std::uint64_t observerUserId) const override;
    // World id and motion: 432 bits.
    void writeCreationData(BitStream& stream, bool toDatabase) const override;
    void readCreationData(BitStream& stream, bool fromDatabase) override;
    // Network form only: the low 8 bits of the revision.
    void writeUpdateState(BitStream& stream, bool toDatabase, bool withCreate) const override;
    void readUpdateState(BitStream& stream, bool fromDatabase) override;
    // Motion of the simulated rigid body and the flags byte: 424 bits.
    void writeTickState(BitStream& stream) const override;
    void readTickState(std::int32_t tick, BitStream& stream) override;

    bool isDynamic() const override { return true; }
    std::shared_ptr<BodyPhysicsProxy> rebuildPhysics(bool merge) override;
    void updateFromPhysics(bool clearMark) override;

    // Client: applies the received state of one tick to the simulated rigid body.
    void applyTickState(std::int32_t tickOffset);

    const TickStateHistory& getTickStates() const { return m_tickStates; }
    std::uint8_t getLastUpdateRevision() const { return m_lastUpdateRevision; }
    // Set by the server's hammer-hit handler; cleared by updateFromPhysics(true).
    std::uint8_t m_hitMark = 0;

private:
    TickStateHistory m_tickStates;
    std::uint8_t m_lastUpdateRevision = 0;
};

// Server: a new dynamic body that takes over every shape of a static body, its stored transform
// moved by offset. Empty for any other body, or one that is being destroyed.
std::shared_ptr<DynamicBody> makeDynamicFromStatic(const std::shared_ptr<RigidBody>& body, const btVector3& offset);
