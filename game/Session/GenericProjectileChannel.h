#pragma once
// Blob channel 3 of the session's generic data: fire records from the server to every client, and
// from a client to the server. Looks the session's store up on every use, so it can be made
// before the store and outlive it.
#include "VorlixCommon/Projectiles/ProjectileServices.h"

class BlobDataManager;

class GenericProjectileChannel : public ProjectileChannel {
public:
    static constexpr std::uint8_t kChannel = 3;

    void setData(const ProjectileBlob& blob, std::uint8_t flags) override;
    void sendToServer(const ProjectileBlob& blob) override;
    int popReceivedData(std::uint16_t worldId, ProjectileBlob& blob) override;
    void clearReceivedData() override;
    int popClientData(ProjectileBlob& blob) override;
    void clearClientData() override;

private:
    static BlobDataManager* store();
};
