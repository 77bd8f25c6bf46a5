#pragma once
// What the request manager needs of the world it changes: bodies and their child shapes, the
// shape and material databases, lifts, the physics of the current world, players and the effect
// channels. The session implements it over its object manager; tests implement it with fakes.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/Framework/Vec3i.h"
#include "VorlixCommon/ObjectModel/Shapes/CellBox.h"
#include "VorlixCommon/renderer/TaggedValue.h"

class BitStream;

// Effect parameters by parameter name; std::map keeps them in name order on the wire.
using EffectParameters = std::map<std::string, TaggedValue>;

struct RequestChildShape {
    std::int32_t id = 0;
    Uuid shapeUuid;
    bool isBlock = false;
    std::uint32_t color = 0;
    float mass = 0.0f;
    // The shape's cell box already turned onto its placement axes, and its grid position.
    CellBox box;
    Vec3i gridPosition;
};

// The outcome of cutting a region out of one block child shape.
struct BlockCut {
    bool done = false;
    // Removed cells [first, last), body grid coordinates.
    Vec3i first;
    Vec3i last;
};

struct RequestPlayer {
    std::uint64_t userId = 0;
    // The character's stored world position; none without a character.
    std::optional<btVector3> characterPosition;
};

struct RequestRayHit {
    enum class Kind { None, Character, ChildShape } kind = Kind::None;
    std::int32_t objectId = 0;     // character id or body id
    std::int32_t childShapeIndex = 0;
};

class RequestManagerServices {
public:
    virtual ~RequestManagerServices() = default;

    virtual bool isServer() const = 0;

    // ---- Bodies and child shapes (absent or marked for destruction: false / empty) -------------
    virtual bool bodyExists(std::int32_t bodyId) const = 0;
    virtual std::vector<RequestChildShape> childShapes(std::int32_t bodyId) const = 0;
    virtual std::optional<RequestChildShape> childShape(std::int32_t childShapeId) const = 0;
    // Body grid (cell x 0.25) to world, as the physics simulates the body now.
    virtual btTransform bodySimulationTransform(std::int32_t bodyId) const = 0;
    virtual float bodyMass(std::int32_t bodyId) const = 0;
    // Cuts [regionMin, regionMax) out of each block, retires the old child shapes (joints
    // detached, marked for destruction) and puts the remaining pieces in the body only after
    // every block is cut: a piece attached earlier could merge with a block still waiting, and
    // cells of the region would survive. One result per block, in order.
    virtual std::vector<BlockCut> removeBlockRegion(std::int32_t bodyId, const std::vector<std::int32_t>& childShapeIds,
                                                    const Vec3i& regionMin, const Vec3i& regionMax) = 0;
    // Removes, detaches and retires one child shape; false when that failed.
    virtual bool destroyChildShape(std::int32_t bodyId, std::int32_t childShapeId) = 0;
    // After a tick's removals: an emptied body is taken off its lift and destroyed, any other is
    // split into its connected pieces and its cells registered again. Returns the lift the body
    // rested on, 0 for none.
    virtual std::uint32_t settleBody(std::int32_t bodyId) = 0;
    virtual void validateLiftBodies(std::uint32_t liftId) = 0;

    // ---- Shape and material data ------------------------------------------------------------------
    virtual std::optional<int> qualityLevel(const Uuid& shapeUuid) const = 0;
    // Effect set named by the material of the shape under `key` ("destroyEffectProjectile" ...),
    // with the "Default" material's value when that is empty.
    virtual std::string materialEffectName(const Uuid& shapeUuid, const std::string& key) const = 0;
    virtual float materialSoundId(const Uuid& shapeUuid) const = 0;
    // 16-bit network id of a shape uuid, 0 for none.
    virtual std::uint16_t renderableId(const Uuid& shapeUuid) const = 0;

    // ---- Effects ----------------------------------------------------------------------------------
    // Whether the effect sets are loaded; without them a named effect cannot be checked and is
    // sent as named.
    virtual bool knowsEffectSets() const { return true; }
    // "maxInstances" of an effect set, none when the set does not exist.
    virtual std::optional<std::uint32_t> effectSetMaxInstances(const std::string& name) const = 0;
    virtual void sendEffect(const std::string& name, const EffectParameters* parameters, const btVector3& position,
                            const btQuaternion& rotation) = 0;
    virtual void queueEffectMessageToUser(std::uint64_t userId, const BitStream& message) = 0;
    virtual std::vector<RequestPlayer> players() const = 0;

    // ---- Impulses ---------------------------------------------------------------------------------
    virtual RequestRayHit rayTest(const btVector3& from, const btVector3& to) const = 0;
    virtual bool characterExists(std::int32_t characterId) const = 0;
    virtual void addCharacterImpulse(std::int32_t characterId, const btVector3& impulse) = 0;
    // The child shape at an index of a body; none when either is missing.
    virtual std::optional<RequestChildShape> childShapeAt(std::int32_t bodyId, std::int32_t index) const = 0;
    // Applies the impulse at the child shape (the physics works out the lever from the shape's
    // place in its body).
    virtual void pushChildShapeImpulse(std::int32_t bodyId, std::int32_t childShapeId, const btVector3& impulse) = 0;
};
