#pragma once
// The request manager's view of a play session: bodies, child shapes and lifts of the object
// manager, the shape and physics material databases, the shape network ids, the current world's
// physics and the message manager's effect records. The players and the effect sets' limits
// belong to subsystems the game owns: it installs them in the hooks (without players nobody gets
// debris; without limits each debris set allows 64). A set hook replaces the default of its step.
#include <functional>

#include "VorlixCommon/Requests/RequestManagerServices.h"

class SessionRequestServices : public RequestManagerServices {
public:
    std::function<std::optional<std::uint32_t>(const std::string& name)> effectSetMaxInstancesHook;
    std::function<void(const std::string& name, const EffectParameters* parameters, const btVector3& position,
                       const btQuaternion& rotation)>
        sendEffectHook;
    std::function<void(std::uint64_t userId, const BitStream& message)> queueEffectMessageHook;
    std::function<std::vector<RequestPlayer>()> playersHook;
    std::function<RequestRayHit(const btVector3& from, const btVector3& to)> rayTestHook;
    std::function<void(std::int32_t characterId, const btVector3& impulse)> characterImpulseHook;
    std::function<void(std::int32_t bodyId, std::int32_t childShapeId, const btVector3& impulse)> shapeImpulseHook;

    bool isServer() const override;
    bool bodyExists(std::int32_t bodyId) const override;
    std::vector<RequestChildShape> childShapes(std::int32_t bodyId) const override;
    std::optional<RequestChildShape> childShape(std::int32_t childShapeId) const override;
    btTransform bodySimulationTransform(std::int32_t bodyId) const override;
    float bodyMass(std::int32_t bodyId) const override;
    std::vector<BlockCut> removeBlockRegion(std::int32_t bodyId, const std::vector<std::int32_t>& childShapeIds,
                                            const Vec3i& regionMin, const Vec3i& regionMax) override;
    bool destroyChildShape(std::int32_t bodyId, std::int32_t childShapeId) override;
    std::uint32_t settleBody(std::int32_t bodyId) override;
    void validateLiftBodies(std::uint32_t liftId) override;
    std::optional<int> qualityLevel(const Uuid& shapeUuid) const override;
    std::string materialEffectName(const Uuid& shapeUuid, const std::string& key) const override;
    float materialSoundId(const Uuid& shapeUuid) const override;
    std::uint16_t renderableId(const Uuid& shapeUuid) const override;

    bool knowsEffectSets() const override { return static_cast<bool>(effectSetMaxInstancesHook); }
    std::optional<std::uint32_t> effectSetMaxInstances(const std::string& name) const override;
    void sendEffect(const std::string& name, const EffectParameters* parameters, const btVector3& position,
                    const btQuaternion& rotation) override;
    void queueEffectMessageToUser(std::uint64_t userId, const BitStream& message) override;
    std::vector<RequestPlayer> players() const override;
    RequestRayHit rayTest(const btVector3& from, const btVector3& to) const override;
    bool characterExists(std::int32_t characterId) const override;
    void addCharacterImpulse(std::int32_t characterId, const btVector3& impulse) override;
    std::optional<RequestChildShape> childShapeAt(std::int32_t bodyId, std::int32_t index) const override;
    void pushChildShapeImpulse(std::int32_t bodyId, std::int32_t childShapeId, const btVector3& impulse) override;
};
