#pragma once
// The session's projectile services: what projectiles destroy goes to the request manager, to be
// carried out at its next tick; a hit's particles and effect play through the session's particle
// system and effect managers. The other services keep the base's do-nothing forms until their
// subsystems are built.
#include "VorlixCommon/Effects/EffectManager.h"
#include "VorlixCommon/Effects/ParticleSystemManager.h"
#include "VorlixCommon/Projectiles/DestructionRequests.h"
#include "VorlixCommon/Projectiles/ProjectileServices.h"
#include "VorlixCommon/Requests/RequestManager.h"

class SessionProjectileServices : public ProjectileServices {
public:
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
    void createParticleSystem(const std::string& name, const btVector3& position, const btQuaternion& rotation) override
    {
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
        EffectNamedParameters values;
        for (const auto& [parameter, value] : parameters)
            values[parameter] = value.isColor ? makeColourValue(value.color) : makeNumberValue(value.value);
        g_vorlixEffectManager->playEffect(name, values, Vec3f{position.x(), position.y(), position.z()},
                                          Vec3f{velocity.x(), velocity.y(), velocity.z()},
                                          glm::quat(rotation.w(), rotation.x(), rotation.y(), rotation.z()));
    }
};
