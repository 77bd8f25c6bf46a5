// Welding one creation onto another (158, 159) and the item a character holds (160).
#include <cmath>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"
#include "VorlixCommon/ObjectModel/Bodies/RigidBody.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Joints/Joint.h"
#include "VorlixCommon/ObjectModel/RecordLimits.h"
#include "VorlixCommon/Requests/ClientCommunication.h"

// Accepts only whole-cell moves combined with quarter turns. The output is written at the very
// end, so a refused matrix leaves the caller's transform untouched.
bool ClientCommunication::gridTransformFromMatrix(const float (&matrix)[16], IntTransform& transform)
{
    // Row order: rows 0-2 are the images of the x, y and z axes, row 3 the offset in cells.
    std::int32_t v[16];
    for (int i = 0; i < 16; ++i) {
        const float f = matrix[i];
        // These tests must come before the cast: converting a NaN or a float too large for the
        // integer type is undefined behaviour. Zero and negative whole numbers pass.
        if (!std::isfinite(f) || f != std::trunc(f) || std::fabs(f) > float(recordlimits::kMaxGridExtent))
            return false;
        v[i] = static_cast<std::int32_t>(f);
    }
    if (v[3] != 0 || v[7] != 0 || v[11] != 0 || v[15] != 1) return false;
    IntTransform t;
    // The input's rows become columns here. A quarter turn about z has v[1] = 1 and v[4] = -1,
    // which gives m[1][0] = 1 and m[0][1] = -1. An offset of (2, 0, -3) in v[12] to v[14] lands in
    // m[0][3], m[1][3] and m[2][3].
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) t.m[column][row] = v[row * 4 + column];
        t.m[row][3] = v[12 + row];
        t.m[3][row] = 0;
    }
    t.m[3][3] = 1;
    // A proper quarter-turn rotation: each axis maps to a distinct unit axis and the images of x
    // and y give that of z by the right-hand rule. A mirror would turn parts inside out.
    const Vec3i x = mat4iRotateVector(t, {1, 0, 0});
    const Vec3i y = mat4iRotateVector(t, {0, 1, 0});
    const Vec3i z = mat4iRotateVector(t, {0, 0, 1});
    if (Vec3i::toAxis(x) == 0 || Vec3i::toAxis(y) == 0 || Vec3i::toAxis(z) == 0) return false;
    // For a mirror with x to (-1, 0, 0) and y, z unchanged, the cross product is (0, 0, -1), not
    // z, so it is refused. Two axes mapped to the same one give a zero vector and fail as well.
    const Vec3i cross(x.y * y.z - x.z * y.y, x.z * y.x - x.x * y.z, x.x * y.y - x.y * y.x);
    if (!(cross == z)) return false;
    transform = t;
    return true;
}

bool ClientCommunication::handleWeldShapes(std::uint32_t shapeIdA, std::uint32_t shapeIdB, const float (&matrix)[16],
                                           std::uint64_t senderUserId)
{
    return weld(shapeIdA, shapeIdB, nullptr, matrix, senderUserId);
}

bool ClientCommunication::handleWeldJoint(std::uint32_t shapeIdA, std::uint32_t shapeIdB, std::uint32_t jointId,
                                          const float (&matrix)[16], std::uint64_t senderUserId)
{
    return weld(shapeIdA, shapeIdB, &jointId, matrix, senderUserId);
}

// Shared by both weld requests; a null jointId means a weld without a joint. Every check runs
// before weldCreation, so a refused request changes nothing.
bool ClientCommunication::weld(std::uint32_t shapeIdA, std::uint32_t shapeIdB, const std::uint32_t* jointId,
                               const float (&matrix)[16], std::uint64_t senderUserId)
{
    RequestSender sender;
    if (!acceptSender(senderUserId, "Weld request", sender)) return false;
    GOMBase& registry = *m_services.registry;
    // An object waiting for destruction is treated like one that was not found.
    const auto live = [](auto object) { return object && !object->wantsDestruction() ? object : nullptr; };
    const auto shapeA = live(registry.getChildShape(static_cast<std::int32_t>(shapeIdA)));
    const auto shapeB = live(registry.getChildShape(static_cast<std::int32_t>(shapeIdB)));
    const auto joint = jointId != nullptr ? live(registry.getJoint(static_cast<std::int32_t>(*jointId))) : nullptr;
    if (!shapeA || !shapeB) {
        LOG_INFO_REMOTE("Weld request from user ", senderUserId, " refused: a child shape is gone");
        return false;
    }
    IntTransform transform;
    if (!gridTransformFromMatrix(matrix, transform)) {
        LOG_INFO_REMOTE("Weld request from user ", senderUserId, " refused: the transform is no grid transform");
        return false;
    }
    const auto bodyA = std::dynamic_pointer_cast<RigidBody>(shapeA->getParentBody());
    const auto bodyB = std::dynamic_pointer_cast<RigidBody>(shapeB->getParentBody());
    if (!bodyA || !bodyB) return false;
    // Both picked shapes within the sender's reach; every body that moves may be changed by it.
    for (const auto& [shape, body] : {std::pair{shapeA, bodyA}, std::pair{shapeB, bodyB}}) {
        const btVector3 where = body->getWorldTransform() * shape->getLocalTransform().getOrigin();
        if (!withinReach(sender, body->getWorldId(), where, "Weld request")) return false;
    }
    // The whole creation of the first shape is attached to the second, so one body in it that the
    // sender may not change refuses the weld.
    RigidBody::BodySet creationA;
    bodyA->getCreationBodies(creationA);
    for (const auto& body : creationA) {
        if (!mayChangeBody(*body, senderUserId, "Weld request")) return false;
    }
    if (!mayChangeBody(*bodyB, senderUserId, "Weld request")) return false;
    return RigidBody::weldCreation(shapeA, transform, shapeB, joint);
}

// The character must belong to the sender, and mayHoldItem must then confirm the item, before the
// character is changed. A nil item with instance -1 passes and so empties the hand.
bool ClientCommunication::handleSetHeldItem(const HeldItemRequest& request, std::uint64_t senderUserId)
{
    const auto character = m_services.registry->getCharacter(static_cast<std::int32_t>(request.characterId));
    if (!character || character->wantsDestruction()) return false;
    if (character->getOwnerId() != senderUserId) {
        LOG_INFO_REMOTE("Held item request from user ", senderUserId, " refused: character ", request.characterId,
                " belongs to user ", character->getOwnerId());
        return false;
    }
    if (!mayHoldItem(request.item, request.instanceId, senderUserId)) return false;
    EquippedTool item;
    item.uuid = request.item;
    // The -1 for no instance wraps to 4294967295 in the unsigned field.
    item.toolId = static_cast<std::uint32_t>(request.instanceId);
    character->setEquippedTool(item);
    return true;
}
