#pragma once
// What the projectile system asks of the rest of the game: the local player, the characters, the
// sounds, effects and particles of a hit, the server's destruction queue, and blob channel 3 on
// which fire records travel. The base classes do nothing, which is what a process without that
// service gets (no audio device, no characters yet, no network).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btVector3.h>

class btCollisionObject;
class TerrainAssetPhysicsProxy;
struct BlockDestructionRequest;
struct ShapeDestructionRequest;

using ProjectileSoundParameters = std::map<std::string, float>;

// An effect parameter: a float, or a colour (0xAABBGGRR) for "Color".
struct ProjectileEffectValue {
    bool isColor = false;
    float value = 0.0f;
    std::uint32_t color = 0;
    friend bool operator==(const ProjectileEffectValue&, const ProjectileEffectValue&) = default;
};
using ProjectileEffectParameters = std::map<std::string, ProjectileEffectValue>;

class ProjectileServices {
public:
    virtual ~ProjectileServices() = default;

    // ---- Players and characters -----------------------------------------------------------------
    virtual std::uint64_t localUserId() const { return 0; }
    // The local player's character, when there is one.
    virtual std::optional<std::int32_t> localCharacterId() const { return std::nullopt; }
    // Server: where a connected user's character stands. False for an unknown user or one
    // without a character.
    struct Sender {
        std::int32_t characterId = 0;
        std::uint16_t worldId = 0;
        btVector3 position{0, 0, 0};
    };
    virtual bool findSender(std::uint64_t userId, Sender& sender) const
    {
        (void)userId;
        (void)sender;
        return false;
    }
    // False when no such character exists; otherwise its object in the tick-raycast world (null
    // without a character controller).
    virtual bool findCharacter(std::int32_t characterId, const btCollisionObject*& rayObject) const
    {
        (void)characterId;
        (void)rayObject;
        return false;
    }
    // Adds to the character's pending impulse; false when the character is gone.
    virtual bool pushCharacter(std::int32_t characterId, const btVector3& impulse)
    {
        (void)characterId;
        (void)impulse;
        return false;
    }

    // ---- Sounds, effects, particles --------------------------------------------------------------
    virtual bool hasAudio() const { return false; }
    virtual void playEvent3D(const std::string& name, const ProjectileSoundParameters& parameters,
                             const btVector3& position, const btVector3& velocity, bool flag)
    {
        (void)name, (void)parameters, (void)position, (void)velocity, (void)flag;
    }
    virtual void createParticleSystem(const std::string& name, const btVector3& position, const btQuaternion& rotation)
    {
        (void)name, (void)position, (void)rotation;
    }
    virtual void playEffect(const std::string& name, const ProjectileEffectParameters& parameters,
                            const btVector3& position, const btVector3& velocity, const btQuaternion& rotation)
    {
        (void)name, (void)parameters, (void)position, (void)velocity, (void)rotation;
    }

    // ---- Terrain assets ---------------------------------------------------------------------------
    // The material name and size value of the asset behind the proxy; false without asset data.
    virtual bool getTerrainAssetData(const TerrainAssetPhysicsProxy& proxy, std::string& materialName,
                                     float& size) const
    {
        (void)proxy, (void)materialName, (void)size;
        return false;
    }

    // ---- Server request queue -------------------------------------------------------------------
    virtual void queueBlockDestruction(const BlockDestructionRequest& request) { (void)request; }
    virtual void queueShapeDestruction(const ShapeDestructionRequest& request) { (void)request; }
};

// One blob of channel 3 with its key and, for what a client sent or the server relays, the user
// it came from (0: the server itself).
struct ProjectileBlob {
    std::uint32_t id = 0;
    std::uint16_t worldId = 0;
    std::uint64_t originUserId = 0;
    std::vector<std::uint8_t> bytes;
};

// Blob channel 3. Pop results: 0 one blob, 1 nothing left, 2 a blob that could not be unpacked
// (skipped).
class ProjectileChannel {
public:
    // Sent to every client in this frame, not kept; the host's own client does not get it.
    static constexpr std::uint8_t kFlagsServerFired = 28;
    // As above, and queued for the host's own client too.
    static constexpr std::uint8_t kFlagsRelayed = 20;

    virtual ~ProjectileChannel() = default;
    // Server.
    virtual void setData(const ProjectileBlob& blob, std::uint8_t flags) = 0;
    // Client: key {0, worldId, 3}.
    virtual void sendToServer(const ProjectileBlob& blob) = 0;
    virtual int popReceivedData(std::uint16_t worldId, ProjectileBlob& blob) = 0;
    virtual void clearReceivedData() = 0;
    // Server: what clients sent, with the sender in originUserId.
    virtual int popClientData(ProjectileBlob& blob) = 0;
    virtual void clearClientData() = 0;
};
