/*
 * Answers questions about the running session and carries out the changes asked of it. Objects are
 * looked up by id in the globals on each call, and the results are handed back as values. In the
 * steps that have a hook, a set hook takes over the whole step and the globals are not touched. A
 * missing manager or object gives a neutral result such as an empty list, zero, identity or no
 * value. Cutting and destroying shapes comes first; settleBody then deals with what is left of the
 * body, and the lift id it returns is the kind validateLiftBodies takes.
 */
#include "VorlixCommon/Requests/SessionRequestServices.h"

#include "VorlixCommon/Requests/RequestManager.h"

#include <list>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "VorlixCommon/Constants/ScriptCallbacks.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/Network/UuidNetworkMap.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Lift/Lift.h"
#include "VorlixCommon/ObjectModel/Shapes/Shape.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeEntry.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Physics/BodyPhysicsProxy.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsMaterialManager.h"
#include "VorlixCommon/Physics/PhysicsQueries.h"
#include "VorlixCommon/World/WorldManager.h"

namespace {

// Precondition: the child has a shape, because uuid, colour and mass are read through getShape().
// The box and the grid position come from the child itself.
RequestChildShape describe(const ChildShape& child)
{
    RequestChildShape out;
    out.id = child.getId();
    const Shape& shape = *child.getShape();
    out.shapeUuid = shape.getUuid();
    out.isBlock = child.isBlock();
    out.color = shape.getColor();
    out.mass = shape.getMass();
    out.box = child.getCellBox();
    out.gridPosition = child.getPosition();
    return out;
}

// Gives null both without an object manager and for an id it does not find, so callers need one
// test. A non-null result also proves that g_vorlixGOMBase is set, which is why removeBlockRegion,
// destroyChildShape and settleBody use it unchecked afterwards.
std::shared_ptr<RigidBody> liveBody(std::int32_t bodyId)
{
    return g_vorlixGOMBase != nullptr ? g_vorlixGOMBase->getBody(bodyId) : nullptr;
}

// Always yields a material, never an absence: without a material manager it is the built-in
// default. The result is a reference to an object held elsewhere, so callers copy the field they
// need.
const PhysicsMaterial& materialOf(const Uuid& shapeUuid)
{
    if (g_vorlixPhysicsMaterialManager == nullptr)
        return getDefaultPhysicsMaterial();
    // A uuid without a definition takes the material of the empty name: the default one.
    const std::string name = g_vorlixShapeManager != nullptr && g_vorlixShapeManager->findShapeEntry(shapeUuid)
                                 ? g_vorlixShapeManager->getPhysicsMaterial(shapeUuid)
                                 : std::string();
    return g_vorlixPhysicsMaterialManager->getMaterial(name);
}

}  // namespace

bool SessionRequestServices::isServer() const { return SharedCore::isServer(); }

bool SessionRequestServices::bodyExists(std::int32_t bodyId) const { return liveBody(bodyId) != nullptr; }

// Children waiting for destruction are left out, so positions in this list are not the indices
// childShapeAt takes. With shapes A, B and C where B is waiting, the result is A and C: C sits at
// 1 here but at index 2 there.
std::vector<RequestChildShape> SessionRequestServices::childShapes(std::int32_t bodyId) const
{
    std::vector<RequestChildShape> out;
    if (const auto body = liveBody(bodyId)) {
        for (const auto& child : body->getShapes())
            if (!child->wantsDestruction())
                out.push_back(describe(*child));
    }
    return out;
}

// No value covers three cases: no object manager, an unknown id, and a child without a shape,
// which describe could not read.
std::optional<RequestChildShape> SessionRequestServices::childShape(std::int32_t childShapeId) const
{
    const auto child = g_vorlixGOMBase != nullptr ? g_vorlixGOMBase->getChildShape(childShapeId) : nullptr;
    if (!child || !child->getShape())
        return std::nullopt;
    return describe(*child);
}

// Prefers the physics proxy's transform and falls back to the body's own when there is no proxy.
// An unknown body gives identity, which looks like a body at the origin; bodyExists tells the two
// apart.
btTransform SessionRequestServices::bodySimulationTransform(std::int32_t bodyId) const
{
    if (const auto proxy = g_vorlixGOMBase != nullptr ? g_vorlixGOMBase->getBodyProxy(bodyId) : nullptr)
        return proxy->getWorldTransform();
    const auto body = liveBody(bodyId);
    return body ? body->getWorldTransform() : btTransform::getIdentity();
}

float SessionRequestServices::bodyMass(std::int32_t bodyId) const
{
    const auto body = liveBody(bodyId);
    return body ? body->getMass() : 0.0f;
}

// The result has one entry per requested id, in the same order, so a caller can match them by
// index. Entries of skipped blocks, or all of them when the body is missing, keep the BlockCut
// defaults.
std::vector<BlockCut> SessionRequestServices::removeBlockRegion(std::int32_t bodyId,
                                                                const std::vector<std::int32_t>& childShapeIds,
                                                                const Vec3i& regionMin, const Vec3i& regionMax)
{
    std::vector<BlockCut> cuts(childShapeIds.size());
    const auto body = liveBody(bodyId);
    if (!body)
        return cuts;
    std::vector<std::shared_ptr<ChildShape>> remaining;
    for (std::size_t i = 0; i < childShapeIds.size(); ++i) {
        const auto block = g_vorlixGOMBase->getChildShape(childShapeIds[i]);
        // Only blocks that hang on this very body are cut; an id of another body's block or of a
        // part that is no block is passed over.
        if (!block || !block->isBlock() || block->getParentBody() != body)
            continue;
        std::list<std::shared_ptr<ChildShape>> pieces;
        // The block is not shrunk in place. What survives the cut comes back as new pieces, and
        // the original is then taken off the body, freed of its joints and destroyed.
        block->removeBlockRegion(regionMin, regionMax, pieces, cuts[i].first, cuts[i].last);
        g_vorlixGOMBase->detachShapeFromBody(block, body, true);
        block->detachAllJoints();
        block->destroy();
        remaining.insert(remaining.end(), pieces.begin(), pieces.end());
        cuts[i].done = true;
    }
    // Pieces go on only after the loop, when every cut block has left the body, so no replacement
    // meets an original that is still attached.
    for (const auto& piece : remaining)
        g_vorlixGOMBase->attachShapeToBody(piece, body, true);
    return cuts;
}

bool SessionRequestServices::destroyChildShape(std::int32_t bodyId, std::int32_t childShapeId)
{
    const auto body = liveBody(bodyId);
    return body && g_vorlixGOMBase->destroyChildShape(childShapeId, body);
}

// Called once shapes have been removed: an empty body is destroyed, any other goes to
// separateBody. Returns the id of the lift the body stood on, or 0 for no lift or no body.
std::uint32_t SessionRequestServices::settleBody(std::int32_t bodyId)
{
    const auto body = liveBody(bodyId);
    if (!body)
        return 0;
    // The lift is found before the body is destroyed or separated, while the body can still name
    // it.
    std::shared_ptr<Lift> lift;
    if (body->isOnLift()) {
        if (const auto onLift = std::dynamic_pointer_cast<StaticBody>(body))
            lift = g_vorlixGOMBase->getLift(onLift->getLiftId());
    }
    if (body->getShapeCount() == 0) {
        // A lift is set only when the dynamic cast above succeeded, so the static cast to
        // StaticBody holds here.
        if (lift)
            lift->removeBody(std::static_pointer_cast<StaticBody>(body));
        body->destroy();
    } else {
        g_vorlixGOMBase->separateBody(body);
    }
    return lift ? static_cast<std::uint32_t>(lift->getId()) : 0;
}

void SessionRequestServices::validateLiftBodies(std::uint32_t liftId)
{
    if (const auto lift = g_vorlixGOMBase != nullptr ? g_vorlixGOMBase->getLift(static_cast<std::int32_t>(liftId))
                                                     : nullptr)
        lift->validateBodies();
}

// No value means the shape is unknown, which keeps it distinct from a known shape of level 0.
std::optional<int> SessionRequestServices::qualityLevel(const Uuid& shapeUuid) const
{
    const ShapeEntry* entry = g_vorlixShapeManager != nullptr ? g_vorlixShapeManager->findShapeEntry(shapeUuid) : nullptr;
    if (entry == nullptr)
        return std::nullopt;
    return entry->m_qualityLevel;
}

// Only the exact key "destroyEffectProjectile" selects the projectile effect; any other key
// selects the hammer one. A material without a name for that effect borrows the default
// material's, and the result is empty if that has none either.
std::string SessionRequestServices::materialEffectName(const Uuid& shapeUuid, const std::string& key) const
{
    const auto pick = [&key](const PhysicsMaterial& material) {
        return key == "destroyEffectProjectile" ? material.destroyEffectProjectile : material.destroyEffectHammer;
    };
    std::string name = pick(materialOf(shapeUuid));
    if (name.empty())
        name = pick(getDefaultPhysicsMaterial());
    return name;
}

float SessionRequestServices::materialSoundId(const Uuid& shapeUuid) const
{
    return materialOf(shapeUuid).destroySoundMaterialId;
}

std::uint16_t SessionRequestServices::renderableId(const Uuid& shapeUuid) const
{
    return g_vorlixUuidNetworkMap != nullptr ? g_vorlixUuidNetworkMap->getUint16(UuidNetworkDomain_Shape, shapeUuid)
                                             : 0;
}

// No value can mean no hook or a set the hook does not know; knowsEffectSets separates the two.
std::optional<std::uint32_t> SessionRequestServices::effectSetMaxInstances(const std::string& name) const
{
    return effectSetMaxInstancesHook ? effectSetMaxInstancesHook(name) : std::nullopt;
}

// The hook receives the parameters pointer as it came, null included. The message path instead
// writes default parameters for null, and sends the name only as its 64-bit hash.
void SessionRequestServices::sendEffect(const std::string& name, const EffectParameters* parameters,
                                        const btVector3& position, const btQuaternion& rotation)
{
    if (sendEffectHook) {
        sendEffectHook(name, parameters, position, rotation);
        return;
    }
    // Every client plays it, the host's own included; the message is the one debris uses.
    if (g_vorlixMessageManager == nullptr)
        return;
    BitStream message;
    writeDebrisEffectMessage(message, hashName64(name), parameters ? *parameters : EffectParameters{}, position,
                             rotation);
    g_vorlixMessageManager->queueMessage(MessageManager::Receiver_EffectManager, message);
}

// With neither a hook nor a message manager the message is dropped silently.
void SessionRequestServices::queueEffectMessageToUser(std::uint64_t userId, const BitStream& message)
{
    if (queueEffectMessageHook)
        queueEffectMessageHook(userId, message);
    else if (g_vorlixMessageManager != nullptr)
        g_vorlixMessageManager->queueMessageForUser(userId, message);
}

std::vector<RequestPlayer> SessionRequestServices::players() const
{
    return playersHook ? playersHook() : std::vector<RequestPlayer>{};
}

RequestRayHit SessionRequestServices::rayTest(const btVector3& from, const btVector3& to) const
{
    if (rayTestHook)
        return rayTestHook(from, to);
    PhysicsBase* physics = g_vorlixWorldManager != nullptr ? g_vorlixWorldManager->getCurrentWorldPhysics() : nullptr;
    RaycastResult result;
    // The second argument is the ray's displacement, not its end point: from (1, 0, 0) to (4, 0,
    // 0) passes (3, 0, 0).
    if (physics == nullptr || !physics->rayTestShapeIndex(from, to - from, result) || !result.valid)
        return {};
    if (result.type == PhysicsProxyType::Character)
        return {RequestRayHit::Kind::Character, result.id, 0};
    if (result.type == PhysicsProxyType::Body)
        return {RequestRayHit::Kind::ChildShape, result.id, result.extra};
    // Hits on other proxy types count as no hit, even though something stood in the ray's way.
    return {};
}

bool SessionRequestServices::characterExists(std::int32_t characterId) const
{
    const auto character = g_vorlixGOMBase != nullptr ? g_vorlixGOMBase->getCharacter(characterId) : nullptr;
    return character && !character->wantsDestruction();
}

void SessionRequestServices::addCharacterImpulse(std::int32_t characterId, const btVector3& impulse)
{
    if (characterImpulseHook) {
        characterImpulseHook(characterId, impulse);
        return;
    }
    if (const auto character = g_vorlixGOMBase != nullptr ? g_vorlixGOMBase->getCharacter(characterId) : nullptr)
        character->addImpulse(impulse);
}

// The index runs over the body's full shape list, with children waiting for destruction included.
// For a body of 3 shapes 0 to 2 are valid; -1 and 3 give no value.
std::optional<RequestChildShape> SessionRequestServices::childShapeAt(std::int32_t bodyId, std::int32_t index) const
{
    const auto body = liveBody(bodyId);
    if (!body || index < 0 || index >= body->getShapeCount())
        return std::nullopt;
    return describe(*body->getShapes()[static_cast<std::size_t>(index)]);
}

void SessionRequestServices::pushChildShapeImpulse(std::int32_t bodyId, std::int32_t childShapeId,
                                                   const btVector3& impulse)
{
    if (shapeImpulseHook) {
        shapeImpulseHook(bodyId, childShapeId, impulse);
        return;
    }
    PhysicsBase* physics = g_vorlixWorldManager != nullptr ? g_vorlixWorldManager->getCurrentWorldPhysics() : nullptr;
    const auto body = liveBody(bodyId);
    const auto child = g_vorlixGOMBase != nullptr ? g_vorlixGOMBase->getChildShape(childShapeId) : nullptr;
    if (physics == nullptr || !body || !child)
        return;
    // The impulse and the offset both use world axes. For an unrotated body at (10, 0, 0), a child
    // origin of (1, 0, 0) and a centre of mass at (10.5, 0, 0), the point is 11 - 10.5, so (0.5,
    // 0, 0).
    ForceRequest request;
    request.bodyId = bodyId;
    request.vector = impulse;
    request.isWorldSpace = true;
    request.localFrame = child->getLocalTransform();
    // At the child shape, as an offset from the body's centre of mass; without a proxy the
    // physics finds no body and skips the push.
    if (const auto proxy = physics->getBodyPhysics(static_cast<std::uint32_t>(bodyId)); proxy && proxy->getRigidBody())
        request.point = body->getWorldTransform() * child->getLocalTransform().getOrigin() -
                        proxy->getRigidBody()->getCenterOfMassPosition();
    physics->pushImpulse(request);
}
