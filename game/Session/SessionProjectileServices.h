#pragma once
// The session's projectile services: what projectiles destroy goes to the request manager, to be
// carried out at its next tick. The other services keep the base's do-nothing forms until their
// subsystems are built.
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
};
