#pragma once
// A fixed structure: built directly in the world or standing on a lift. Massless and static in
// the simulation, kinematic while a lift carries it. The target of structure merges: another
// body's shapes move into it, re-expressed on its grid.
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"

class StaticBody : public RigidBody {
public:
    explicit StaticBody(std::int32_t id) : RigidBody(id) {}
    StaticBody(std::int32_t id, std::uint16_t worldId, const btTransform& transform) : RigidBody(id, worldId, transform) {}

    NetObjTypeId getTypeId() const override { return NetObjTypeId::StaticBody; }
    // World id, rotation (one reversed 16-byte block: w, z, y, x) and origin: 240 bits.
    void writeCreationData(BitStream& stream, bool toDatabase) const override;
    void readCreationData(BitStream& stream, bool fromDatabase) override;
    void readDestroyData(BitStream& stream, bool fromDatabase) override;
    // The lift id as an int32, network and save alike.
    void writeUpdateState(BitStream& stream, bool toDatabase, bool withCreate) const override;
    void readUpdateState(BitStream& stream, bool fromDatabase) override;

    bool isStatic() const override { return true; }
    bool isOnLift() const override { return m_liftId > 0; }
    std::shared_ptr<BodyPhysicsProxy> rebuildPhysics(bool merge) override;
    void updateFromPhysics(bool clearMark) override;

    std::int32_t getLiftId() const { return m_liftId; }
    // Set by the lift when it takes the body on (its id) or lets it go (-1).
    void setLiftId(std::int32_t liftId) { m_liftId = liftId; }

    // Server. Moves every shape of source into this body on this body's grid and destroys source.
    // Refused (false, nothing changes) for an empty pointer, this body itself, a source that is
    // not static, in another world or already being destroyed.
    bool mergeBody(const std::shared_ptr<RigidBody>& source);
    // Server. As mergeBody, and every other body joined to source becomes a new dynamic body on the
    // same grid offset.
    bool mergeCreation(const std::shared_ptr<RigidBody>& source);

    // Server: the checks for a merge that a client names by two body ids (target first). Both
    // bodies must exist, differ, be static, share a world, stand on the same lift or on none, touch
    // face to face on the target's grid, and the source must lie within reach of the sender's
    // character. Each refusal is logged.
    static bool acceptClientMerge(const std::shared_ptr<NetObj>& target, const std::shared_ptr<NetObj>& source,
                                  const btVector3& senderPosition, float reach);

    // The offset of source's grid in this body's grid, in cells: the difference of the two
    // origins, each rounded to cells half away from zero.
    Vec3i gridOffsetOf(const RigidBody& source) const;

private:
    bool canMerge(const std::shared_ptr<RigidBody>& source) const;
    void moveShapesFrom(const std::shared_ptr<RigidBody>& source, const IntTransform& move);

    std::int32_t m_liftId = -1;
};

// Server: a new static body at transform that takes over every shape of a dynamic or ghost body.
// Empty for any other body, or one that is being destroyed.
std::shared_ptr<StaticBody> makeStaticFromBody(const std::shared_ptr<RigidBody>& body, const btTransform& transform);
