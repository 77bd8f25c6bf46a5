/*
 * Forwards projectile lookups and requests to the session's global managers, converting Bullet
 * vectors and quaternions to the engine's and glm's types on the way. The class adds no state:
 * each call reads the global pointer afresh, so a manager may be absent at one call and present at
 * the next. Lookups report a missing manager, player or character through their return value and
 * write their out parameters only on success. Requests for destruction, sound, particles or
 * effects return nothing, so without their manager they are dropped unnoticed.
 */
#pragma once
// The session's projectile services: what projectiles destroy goes to the request manager, to be
// carried out at its next tick; a hit's particles and effect play through the session's particle
// system and effect managers, its sounds through the game's audio manager; shooters and pushed
// characters are the session's players and characters. The other services keep the base's
// do-nothing forms until their subsystems are built.
#include "VorlixCommon/Audio/AudioManagerInterface.h"
#include "VorlixCommon/Effects/EffectManager.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/Physics/CharacterController.h"
#include "VorlixCommon/Effects/ParticleSystemManager.h"
#include "VorlixCommon/Projectiles/DestructionRequests.h"
#include "VorlixCommon/Projectiles/ProjectileServices.h"
#include "VorlixCommon/Requests/RequestManager.h"
#include "game/Session/Managers/PlayerManager.h"

class SessionProjectileServices : public ProjectileServices {
public:
    std::uint64_t localUserId() const override { return Character::s_localUserId; }
    std::optional<std::int32_t> localCharacterId() const override
    {
        const PlayerBase* player = g_vorlixPlayerManager ? g_vorlixPlayerManager->getPlayerByUserId(localUserId()) : nullptr;
        // A negative character id means that the player has no character at the moment, so the
        // caller gets no value instead of an id that matches nothing.
        if (player == nullptr || player->getCharacterId() < 0) return std::nullopt;
        return player->getCharacterId();
    }
    bool findSender(std::uint64_t userId, Sender& sender) const override
    {
        const PlayerBase* player = g_vorlixPlayerManager ? g_vorlixPlayerManager->getPlayerByUserId(userId) : nullptr;
        // The shared pointer keeps the character alive while its fields are copied into sender. A
        // player without a character ends in the same false as an unknown user.
        const std::shared_ptr<Character> character = player ? player->getCharacter() : nullptr;
        if (!character) return false;
        sender.characterId = character->getId();
        sender.worldId = character->getWorldId();
        sender.position = character->getPosition();
        return true;
    }
    // The shooter's capsule in the tick-raycast world, so that its own shots pass through it.
    bool findCharacter(std::int32_t characterId, const btCollisionObject*& rayObject) const override
    {
        const std::shared_ptr<Character> character = g_vorlixGOMBase ? g_vorlixGOMBase->getCharacter(characterId) : nullptr;
        if (!character) return false;
        // A character without a controller still counts as found: the result is true with a null
        // rayObject, so callers must test the pointer as well as the return value.
        rayObject = character->getController() ? character->getController()->getRayObject() : nullptr;
        return true;
    }
    bool pushCharacter(std::int32_t characterId, const btVector3& impulse) override
    {
        const std::shared_ptr<Character> character = g_vorlixGOMBase ? g_vorlixGOMBase->getCharacter(characterId) : nullptr;
        // False means that no such character was found and no impulse was applied.
        if (!character) return false;
        character->addImpulse(impulse);
        return true;
    }
    void queueBlockDestruction(const BlockDestructionRequest& request) override
    {
        if (g_vorlixRequestManager != nullptr)
            g_vorlixRequestManager->requestBlockRegion(request);
    }
    void queueShapeDestruction(const ShapeDestructionRequest& request) override
    {
        if (g_vorlixRequestManager != nullptr)
            g_vorlixRequestManager->requestShapeDestruction(request);
    }
    bool hasAudio() const override { return g_vorlixAudioManagerInterface != nullptr; }
    void playEvent3D(const std::string& name, const ProjectileSoundParameters& parameters, const btVector3& position,
                     const btVector3& velocity, bool broadcast) override
    {
        // An empty name stands for no sound, so projectiles without one can call this without a
        // check of their own.
        if (g_vorlixAudioManagerInterface != nullptr && !name.empty())
            g_vorlixAudioManagerInterface->playEvent3D(name, parameters, Vec3f{position.x(), position.y(), position.z()},
                                                       Vec3f{velocity.x(), velocity.y(), velocity.z()}, broadcast);
    }
    void createParticleSystem(const std::string& name, const btVector3& position, const btQuaternion& rotation) override
    {
        // As with sounds, an empty name plays nothing. The glm::quat constructor takes w first,
        // while Bullet's takes it last; passing x, y, z, w here would give a wrong rotation.
        if (g_vorlixParticleSystemManager != nullptr && !name.empty())
            g_vorlixParticleSystemManager->createParticleSystem(
                name, glm::vec3(position.x(), position.y(), position.z()),
                glm::quat(rotation.w(), rotation.x(), rotation.y(), rotation.z()));
    }
    void playEffect(const std::string& name, const ProjectileEffectParameters& parameters, const btVector3& position,
                    const btVector3& velocity, const btQuaternion& rotation) override
    {
        if (g_vorlixEffectManager == nullptr)
            return;
        // Each parameter keeps its name, and isColor decides which field is read: color for a
        // colour value, otherwise value for a number.
        EffectNamedParameters values;
        for (const auto& [parameter, value] : parameters)
            values[parameter] = value.isColor ? makeColourValue(value.color) : makeNumberValue(value.value);
        g_vorlixEffectManager->playEffect(name, values, Vec3f{position.x(), position.y(), position.z()},
                                          Vec3f{velocity.x(), velocity.y(), velocity.z()},
                                          glm::quat(rotation.w(), rotation.x(), rotation.y(), rotation.z()));
    }
};
