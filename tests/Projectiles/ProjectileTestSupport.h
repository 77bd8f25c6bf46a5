/*
 * The services fake answers lookups from maps that a test fills and appends outgoing calls to
 * vectors for later checks; the channel fake does the same for blobs. ProjectileWorld shares both
 * with its manager, so a test can prepare input and read results through the same pointers while
 * the manager runs. It loads two small definitions and registers the session's physics as world 0.
 * The tick counters changed by setTicks live outside these types, so they carry over from one
 * world to the next.
 */
#pragma once
// Recording fakes of what the projectile system reaches outside itself, and a server session with
// a real world in which projectiles fly against bodies of blocks.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ObjectModel/RegistryTestSupport.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeEntry.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/Physics/PhysicsMaterialManager.h"
#include "VorlixCommon/Projectiles/DestructionRequests.h"
#include "VorlixCommon/Projectiles/ProjectileManager.h"
#include "support/TestSupport.h"

namespace projectiletest {

// btVector3's default constructor leaves its values unset; a zero point is spelled out.
inline const btVector3 kNoPoint(0.0f, 0.0f, 0.0f);

// Arguments of one playEvent3D call, except the second vector, which is not kept.
struct PlayedSound {
    std::string name;
    ProjectileSoundParameters parameters;
    btVector3 position;
    bool flag = false;
};

// Shared by particle systems and effects. Rotations are not kept, and entries from
// createParticleSystem have default parameters.
struct PlayedEffect {
    std::string name;
    ProjectileEffectParameters parameters;
    btVector3 position;
};

class RecordingServices : public ProjectileServices {
public:
    std::uint64_t localUserId() const override { return userId; }
    std::optional<std::int32_t> localCharacterId() const override { return characterId; }
    bool findSender(std::uint64_t id, Sender& sender) const override
    {
        // On a miss the sender is left untouched, so its contents mean something only after a true
        // result.
        auto it = senders.find(id);
        if (it == senders.end()) return false;
        sender = it->second;
        return true;
    }
    bool findCharacter(std::int32_t id, const btCollisionObject*& rayObject) const override
    {
        // A key mapped to null still counts as found: the call returns true and hands out a null
        // ray object. Only a missing key means that the character doesn't exist.
        auto it = characters.find(id);
        if (it == characters.end()) return false;
        rayObject = it->second;
        return true;
    }
    bool pushCharacter(std::int32_t id, const btVector3& impulse) override
    {
        // Uses count because operator[] would insert the character and make later lookups find it.
        // A push on an unknown id is refused and leaves no record.
        if (!characters.count(id)) return false;
        characterPushes.emplace_back(id, impulse);
        return true;
    }
    bool hasAudio() const override { return audio; }
    void playEvent3D(const std::string& name, const ProjectileSoundParameters& parameters, const btVector3& position,
                     const btVector3&, bool flag) override
    {
        sounds.push_back({name, parameters, position, flag});
    }
    void createParticleSystem(const std::string& name, const btVector3& position, const btQuaternion&) override
    {
        particles.push_back({name, {}, position});
    }
    void playEffect(const std::string& name, const ProjectileEffectParameters& parameters, const btVector3& position,
                    const btVector3&, const btQuaternion&) override
    {
        effects.push_back({name, parameters, position});
    }
    void queueBlockDestruction(const BlockDestructionRequest& request) override { blockRequests.push_back(request); }
    void queueShapeDestruction(const ShapeDestructionRequest& request) override { shapeRequests.push_back(request); }

    std::uint64_t userId = 0;
    std::optional<std::int32_t> characterId;
    std::map<std::uint64_t, Sender> senders;
    std::map<std::int32_t, const btCollisionObject*> characters;
    std::vector<std::pair<std::int32_t, btVector3>> characterPushes;
    // Only changes what hasAudio reports; playEvent3D records its calls either way.
    bool audio = true;
    std::vector<PlayedSound> sounds;
    std::vector<PlayedEffect> particles;
    std::vector<PlayedEffect> effects;
    std::vector<BlockDestructionRequest> blockRequests;
    std::vector<ShapeDestructionRequest> shapeRequests;
};

// Blob channel 3 as queues: what this process published or sent, and what arrives.
class RecordingChannel : public ProjectileChannel {
public:
    struct Published {
        ProjectileBlob blob;
        std::uint8_t flags = 0;
    };
    void setData(const ProjectileBlob& blob, std::uint8_t flags) override { published.push_back({blob, flags}); }
    void sendToServer(const ProjectileBlob& blob) override { sent.push_back(blob); }
    // Returns 0 when a blob was handed out and 1 when none is waiting for that world. It takes the
    // oldest match and leaves other worlds' blobs in place: with blobs queued for worlds 1, 0, 0,
    // asking for world 0 removes the second one.
    int popReceivedData(std::uint16_t worldId, ProjectileBlob& blob) override
    {
        for (auto it = received.begin(); it != received.end(); ++it) {
            if (it->worldId != worldId) continue;
            blob = *it;
            // Erasing invalidates the iterator, so the blob is copied out first and the loop is
            // left straight after.
            received.erase(it);
            return 0;
        }
        return 1;
    }
    void clearReceivedData() override { received.clear(); }
    // Same return codes as popReceivedData, but strictly first in, first out, whatever world the
    // blob belongs to.
    int popClientData(ProjectileBlob& blob) override
    {
        if (fromClients.empty()) return 1;
        blob = fromClients.front();
        fromClients.pop_front();
        return 0;
    }
    void clearClientData() override { fromClients.clear(); }

    std::vector<Published> published;
    std::vector<ProjectileBlob> sent;
    std::deque<ProjectileBlob> received;
    std::deque<ProjectileBlob> fromClients;
};

// Wraps a serialised record as a channel blob, ready to be put in one of the channel's queues.
inline ProjectileBlob blobOf(const ProjectileNetRecord& record, std::uint16_t worldId, std::uint64_t origin,
                             std::uint32_t id = 0)
{
    const auto bytes = record.toBytes();
    return {id, worldId, origin, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

// Sets the session's tick counters as a frame with `ticks` pending ticks ending at `tick`.
inline void setTicks(std::uint32_t tick, std::uint32_t ticks = 1)
{
    // Only the counters change; no physics or registry step runs here.
    g_physicsTickState.tickNumber = tick;
    g_physicsTickState.ticksThisFrame = ticks;
}

// The pellet spells out its properties, while the pebble names just a mesh and so covers a
// definition with everything else left out.
inline constexpr const char* kDefinitions = R"({"projectiles": {
    "pellet": {"mesh": "$GAME_DATA/Objects/Mesh/pellet.rend", "mass": 2, "friction": 0.25, "radius": 0.5,
               "audiomass": 7680, "effect": "Pellet - Hit", "effectmaterial": "Plastic", "spin": 1},
    "pebble": {"mesh": "$GAME_DATA/Objects/Mesh/pebble.rend"}
}})";

// Block entries a projectile may break (destruction level 1) and one it may not.
inline const Uuid kBreakableBlock = registrytest::uuidOf(1);
// Registered with level 3 by ProjectileWorld, against level 1 for the other two entries.
inline const Uuid kToughBlock = registrytest::uuidOf(2);
// Registered as a box without the block flag, so it stands for a part rather than a block.
inline const Uuid kBreakablePart = registrytest::uuidOf(9);

// A server session with one flat world, a shape database, and a projectile manager with the
// recording fakes whose session world is the current one.
class ProjectileWorld {
public:
    // The shape database has to exist before addEntry uses it, and both fakes before the manager
    // that receives them. World 0 is added before it is made current.
    ProjectileWorld()
    {
        materials.loadFile(VORLIX_DATA_DIR "/Data/Objects/Database/physicsmaterials.json");
        shapes = std::make_unique<ShapeManager>(folder.path());
        addEntry(kBreakableBlock, ShapeFlag_Box | ShapeFlag_Block, 1);
        addEntry(kToughBlock, ShapeFlag_Box | ShapeFlag_Block, 3);
        addEntry(kBreakablePart, ShapeFlag_Box, 1);
        services = std::make_shared<RecordingServices>();
        channel = std::make_shared<RecordingChannel>();
        manager = std::make_unique<ProjectileManager>(services, channel);
        manager->loadDefinitionText(kDefinitions);
        manager->addWorld(0, &session.physics());
        manager->setCurrentWorld(0);
    }
    // The manager was given a pointer to the session's physics, so it goes while the session is
    // still alive. Being declared last, it would also be destroyed first by member order; keep it
    // that way.
    ~ProjectileWorld() { manager.reset(); }

    // The level is stored as the entry's quality level; fields not set here keep their defaults.
    void addEntry(const Uuid& uuid, std::uint32_t flags, std::int32_t level)
    {
        ShapeEntry entry;
        entry.m_uuid = uuid;
        entry.m_flags = flags;
        entry.m_qualityLevel = level;
        entry.m_physicsMaterial = "Wood";
        shapes->addShapeEntry(entry);
    }

    // One frame of one tick: the registry and physics as the session runs them, then the
    // projectile step of that tick.
    void runFrame()
    {
        // The session steps first, so projectiles are tested against bodies that have already
        // moved in this frame.
        session.runFrames(1);
        manager->onGameTick();
        manager->update(0);
    }

    // Declared before shapes, which is built from its path, so the folder outlives the shape
    // manager.
    testsupport::TempFolder folder;
    PhysicsMaterialManager materials;
    std::unique_ptr<ShapeManager> shapes;
    registrytest::ServerSession session;
    std::shared_ptr<RecordingServices> services;
    std::shared_ptr<RecordingChannel> channel;
    std::unique_ptr<ProjectileManager> manager;
};

}  // namespace projectiletest
