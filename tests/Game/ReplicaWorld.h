#pragma once
// What each process of a multi-process session test loads: the authored shape database, the
// flat world and the game's registry; and one frame of one tick as the session runs it.
#include <memory>
#include <string>

#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Network/UuidNetworkMap.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "VorlixCommon/World/World.h"
#include "VorlixCommon/World/WorldManager.h"
#include "game/ObjectModel/GameObjectManager.h"

namespace replicatest {

constexpr std::int32_t kContactPool = 4096;

class ReplicaWorld {
public:
    // ownGameData false: the caller's directory manager names "$GAME_DATA" (scripts are read
    // from there); the shape database is the authored one either way.
    explicit ReplicaWorld(bool ownGameData = true)
    {
        const std::string data = VORLIX_DATA_DIR;
        if (ownGameData) {
            m_directories = std::make_unique<DirectoryManager>();
            (void)m_directories->addPathVariable("$GAME_DATA", data + "/Data");
        }
        if (g_vorlixDirectoryManager != nullptr)
            (void)g_vorlixDirectoryManager->addPathVariable("$SURVIVAL_DATA", data + "/Survival");
        shapes = std::make_unique<ShapeManager>(data + "/Data");
        shapes->loadShapeSets();
        worlds = std::make_unique<WorldManager>(kContactPool);
        worlds->createWorld(true, 1, 7, "");
        g_physicsTickState = PhysicsTickState{};
        registry = std::make_unique<GameObjectManager>();
    }
    ~ReplicaWorld()
    {
        if (registry) registry->cleanUp();
        registry.reset();
        for (auto& [id, world] : worlds->getWorlds()) world->cleanUp();
        worlds->deleteWorlds();
    }

    PhysicsBase& physics() const { return *worlds->getSessionWorld()->getPhysicsBase(); }

    // One frame of one tick, numbered tick.
    void runTick(std::uint32_t tick)
    {
        g_physicsTickState.ticksThisFrame = 1;
        g_physicsTickState.tickNumber = tick;
        g_physicsTickState.frameDeltaTime = kPhysicsTickSeconds;
        registry->onGameTick(1);
        registry->applyTick(1);
        physics().execute(kPhysicsTickSeconds);
        physics().updateInterpolation();
        registry->synchronize(kPhysicsTickSeconds, 1);
    }

private:
    std::unique_ptr<DirectoryManager> m_directories;
    UuidNetworkMap m_networkMap;
    UniqueIdProvider m_ids;

public:
    std::unique_ptr<ShapeManager> shapes;
    std::unique_ptr<WorldManager> worlds;
    std::unique_ptr<GameObjectManager> registry;
};

}  // namespace replicatest
