#pragma once
// A headless server session for registry and world tests: id provider, world manager with one
// flat world (real physics, small contact pools), the object registry, and helpers that build
// bodies of unit blocks the way the server's build handling does and run frames.
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

#include "ObjectModel/NetObjTestSupport.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/ObjectModel/Bodies/DynamicBody.h"
#include "VorlixCommon/ObjectModel/Bodies/StaticBody.h"
#include "VorlixCommon/ObjectModel/ChildShape.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/ObjectModel/Shapes/BoxShape.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "VorlixCommon/World/World.h"
#include "VorlixCommon/World/WorldManager.h"

namespace registrytest {

constexpr std::int32_t kSmallContactPool = 4096;

inline Uuid uuidOf(std::uint8_t tag)
{
    std::array<std::uint8_t, Uuid::kSize> bytes{};
    bytes[0] = 0x40;
    bytes[15] = tag;
    return Uuid(bytes);
}

// Lowest world z of a body's simulated shapes, child by child (a rotated compound's own box is
// loose).
inline float lowestZ(const RigidBody& body)
{
    const btRigidBody& rb = *body.getBodyProxy()->getRigidBody();
    const auto& compound = static_cast<const btCompoundShape&>(*rb.getCollisionShape());
    float lowest = 1e30f;
    for (int i = 0; i < compound.getNumChildShapes(); ++i) {
        btVector3 lo, hi;
        compound.getChildShape(i)->getAabb(rb.getWorldTransform() * compound.getChildTransform(i), lo, hi);
        lowest = std::min(lowest, lo.z());
    }
    return lowest;
}

// Where things rest on the session world's flat ground: its cells' triangles lie 0.02 below the
// terrain height 0 and their collision margin of 0.04 reaches 0.02 above it.
constexpr float kGroundSurface = 0.02f;

inline btTransform at(float x, float y, float z)
{
    return btTransform(btQuaternion::getIdentity(), btVector3(x, y, z));
}

// Objects made by the server. Without a world, bodies live in world 0 with no physics.
class ServerSession {
public:
    // gameMode and seed: the session world's (1 is the flat world, 0 the tile island).
    explicit ServerSession(bool withWorld = true, std::int32_t gameMode = 1, std::uint32_t seed = 7)
    {
        if (withWorld) {
            // The world's ground comes from the game's own terrain script.
            if (g_vorlixDirectoryManager == nullptr) {
                directories = std::make_unique<DirectoryManager>();
                (void)directories->addPathVariable("$GAME_DATA", VORLIX_DATA_DIR "/Data");
            }
            worlds = std::make_unique<WorldManager>(kSmallContactPool);
            worlds->createWorld(true, gameMode, seed, "");
        }
        registry = std::make_unique<GOMBase>();
        g_physicsTickState = PhysicsTickState{};
    }
    ~ServerSession()
    {
        registry->cleanUp();
        registry.reset();
        if (worlds) {
            for (auto& [id, world] : worlds->getWorlds()) world->cleanUp();
            worlds->deleteWorlds();
        }
        worlds.reset();
        directories.reset();
    }

    PhysicsBase& physics() const { return *worlds->getSessionWorld()->getPhysicsBase(); }

    std::shared_ptr<ChildShape> block(const Vec3i& cell, const Vec3i& size = {1, 1, 1}, std::uint8_t kind = 1,
                                      std::uint32_t colour = 0xFFFFFFFFu)
    {
        auto shape = std::make_shared<BoxShape>(uuidOf(kind), colour, size, 500.0f, true);
        return registry->createChildShape(cell, {0, 0, 1}, {1, 0, 0}, shape);
    }
    std::shared_ptr<ChildShape> part(const Vec3i& cell, const Vec3i& size)
    {
        auto shape = std::make_shared<BoxShape>(uuidOf(9), 0xFF0000FFu, size, 500.0f, false);
        return registry->createChildShape(cell, {0, 0, 1}, {1, 0, 0}, shape);
    }

    // Unit blocks attached one by one, so that equal neighbours merge as they do when built.
    template <typename Body>
    std::shared_ptr<Body> build(std::shared_ptr<Body> body, std::initializer_list<Vec3i> cells, std::uint8_t kind = 1)
    {
        for (const Vec3i& cell : cells) registry->attachShapeToBody(block(cell, {1, 1, 1}, kind), body, true);
        return body;
    }
    std::shared_ptr<StaticBody> staticBody(const btTransform& transform, std::initializer_list<Vec3i> cells)
    {
        return build(registry->createStaticBody(transform, 0), cells);
    }
    std::shared_ptr<DynamicBody> dynamicBody(const btTransform& transform, std::initializer_list<Vec3i> cells)
    {
        return build(registry->createDynamicBody(transform, 0), cells);
    }

    // One frame of one tick as the session runs it: registry tick, the world's physics task,
    // synchronisation.
    void runFrames(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            g_physicsTickState.ticksThisFrame = 1;
            g_physicsTickState.tickNumber += 1;
            g_physicsTickState.frameDeltaTime = kPhysicsTickSeconds;
            registry->onGameTick(1);
            physics().execute(kPhysicsTickSeconds);
            physics().updateInterpolation();
            registry->synchronize(kPhysicsTickSeconds, 1);
        }
    }

    std::vector<std::shared_ptr<RigidBody>> liveBodies() const
    {
        std::vector<std::shared_ptr<RigidBody>> bodies;
        const auto& map = registry->getBodyMap();
        for (std::uint32_t i = 0; i < map.count(); ++i) {
            if (!map.valueAt(i)->wantsDestruction()) bodies.push_back(map.valueAt(i));
        }
        return bodies;
    }

    testsupport::RecordingConsole log{testsupport::AssertMode::Record};
    testsupport::ServerScope server;
    UniqueIdProvider ids;
    std::unique_ptr<DirectoryManager> directories;
    std::unique_ptr<WorldManager> worlds;
    std::unique_ptr<GOMBase> registry;
};

}  // namespace registrytest
