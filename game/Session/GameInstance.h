#pragma once
// One play session: owns the managers of a running game, creates them in resumable start-up
// steps, runs the per-frame phases and cleans them up in a fixed order.
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "game/Application/GameInfo.h"
#include "VorlixCommon/Framework/Barrier.h"
#include "VorlixCommon/Framework/TaskManager.h"
#include "VorlixCommon/Network/UuidNetworkMap.h"
#include "VorlixCommon/ObjectModel/Shapes/ShapeManager.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsMaterialManager.h"
#include "VorlixCommon/World/World.h"
#include "VorlixCommon/World/WorldManager.h"
#include "game/ObjectModel/GameObjectManager.h"
#include "game/Session/SessionJournal.h"
#include "game/Session/TickGlobals.h"
#include "game/States/GameState.h"

class AreaTriggerManager;
class AudioManager;
class ContentManager;
class WorkshopManager;
class BlobDataUuidManager;
class ChatCommands;
class Client2ServerEvents;
class ClientUnitManager;
class ClientWorld;
class ContainerManager2;
class EffectManager;
class GenericDataManager;
class GuiManager;
class HarvestableManager;
class InventoryItemDescriptions;
class LuaManager;
class MessageManager;
class MyPlayer;
class ParticleSystemManager;
class PlayerManager;
class ProjectileManager;
class RequestManager;
class ScriptDataManager;
class SessionScriptBlobStore;
class SessionSave;
class ToolManager;
class TransformManager;

// The local user's network id; the play state stores it when it starts connecting.
extern std::uint64_t g_localUserId;
// Game mode of the running session; EGameMode::Error when there is none.
extern EGameMode g_eGameMode;

// Services that live outside the session.
struct SessionServices {
    AudioManager* audioManager = nullptr;
    ContentManager* contentManager = nullptr;
    WorkshopManager* workshopManager = nullptr;
    // Contact pools of every world's physics; tests use small ones (the default pools take a
    // noticeable moment and memory per world).
    std::int32_t worldContactPoolSize = PhysicsBase::kContactPoolSize;
};

class GameInstance : public Task {
public:
    // Length of a game tick in seconds (40 ticks per second).
    static constexpr float kTickLength = 0.025f;

    GameInstance(bool isServer, bool newWorld, const GameInfo& gameInfo, SessionServices services = {});
    ~GameInstance() override;

    // Start-up steps. Each creates what is still missing, one group per call.
    void initLuaManager(LoadStepResult& result);
    void initCoreManagers(LoadStepResult& result);
    void initEffects(LoadStepResult& result);
    void checkRequiredContent(LoadStepResult& result);
    void loadShapeSets(LoadStepResult& result);
    void initProjectiles(LoadStepResult& result);
    void initGui(LoadStepResult& result);
    void waitForInitData(LoadStepResult& result);
    void logReceivedInitData();
    void initClientWorld(LoadStepResult& result);
    void initPlayerManager(LoadStepResult& result);
    void initLocalPlayer(LoadStepResult& result);
    void setServerId(LoadStepResult& result, std::uint64_t serverId);
    void setGameInfo(const GameInfo& gameInfo);
    void showWelcomeMessage();
    void cleanupGameObjects();
    void cleanup();

    // Per-frame phases.
    std::uint32_t advanceTicks(float dt);
    void synchronizedUpdate(float dt);
    void preRender(float dt);
    void execute(float dt) override;
    // The session's step in its three parts, as execute runs them on the session's task: the
    // work before the ticks (scripts' update, the worlds' terrain), each tick's (controllers'
    // evaluate, scripts' fixed update, projectile flight), and the work after them (client
    // scripts, tools, the local player). Between a two-tick frame's ticks execute meets the
    // worlds' tasks at the tick barriers and hands over the registry's fields.
    void beginSessionStep(float dt);
    void runSessionTick(std::uint32_t tick);
    void endSessionStep(float dt);
    void synchronize(float dt);
    // Appends the physics task of every world, in the world manager's order.
    void collectWorldTasks(std::list<Task*>& tasks);

    bool isServer() const { return m_bIsServer; }
    const GameInfo& gameInfo() const { return m_gameInfo; }
    std::uint32_t tickCount() const { return m_uTickCount; }
    std::uint32_t droppedTicks() const { return m_uDroppedTicks; }
    std::uint32_t ticksThisFrame() const { return m_uTicksThisFrame; }
    float tickAccumulator() const { return m_fTickAccumulator; }
    // The renderer's game-mode flag, set when the welcome message is shown.
    bool rendererGameModeFlag() const { return m_bRendererGameMode; }

    // Whether the session holds a given manager (for the play state and tests).
    GuiManager* guiManager() const { return m_guiManager.get(); }
    MyPlayer* myPlayer() const { return m_myPlayer.get(); }
    WorldManager* worldManager() const { return m_worldManager.get(); }
    ScriptDataManager* scriptDataManager() const { return m_scriptDataManager.get(); }
    GenericDataManager* genericDataManager() const { return m_genericDataManager.get(); }
    PlayerManager* playerManager() const { return m_playerManager.get(); }
    ClientUnitManager* clientUnitManager() const { return m_clientUnitManager.get(); }
    Client2ServerEvents* client2ServerEvents() const { return m_client2ServerEvents.get(); }
    ShapeManager* shapeManager() const { return m_shapeManager.get(); }
    GameObjectManager* gameObjectManager() const { return m_gameObjectManager.get(); }
    MessageManager* messageManager() const { return m_messageManager.get(); }
    EffectManager* effectManager() const { return m_effectManager.get(); }
    // The host's save file; none for a client or a host without a save path.
    SessionSave* sessionSave() const { return m_sessionSave.get(); }
    // A host's players' and units' records into the save's queue, before a save that leaving
    // waits for; again at clean-up.
    void storeLeavingRecords();

private:
    void syncProjectileWorlds();
    bool m_bIsServer;
    bool m_bNewWorld;
    GameInfo m_gameInfo;
    SessionServices m_services;

    std::shared_ptr<UniqueIdProvider> m_uniqueIdProvider;
    std::shared_ptr<TransformManager> m_transformManager;
    std::shared_ptr<ContainerManager2> m_containerManager;
    std::shared_ptr<GameObjectManager> m_gameObjectManager;
    std::shared_ptr<HarvestableManager> m_harvestableManager;
    std::shared_ptr<ProjectileManager> m_projectileManager;
    std::shared_ptr<ToolManager> m_toolManager;
    std::shared_ptr<ClientUnitManager> m_clientUnitManager;
    std::shared_ptr<ShapeManager> m_shapeManager;
    JournaledPtr<WorldManager> m_worldManager;
    std::shared_ptr<PlayerManager> m_playerManager;
    std::shared_ptr<MyPlayer> m_myPlayer;
    std::shared_ptr<ClientWorld> m_clientWorld;
    std::shared_ptr<Client2ServerEvents> m_client2ServerEvents;
    JournaledPtr<UuidNetworkMap> m_uuidNetworkMap;
    std::shared_ptr<MessageManager> m_messageManager;
    std::shared_ptr<GuiManager> m_guiManager;
    std::shared_ptr<ChatCommands> m_chatCommands;
    std::shared_ptr<LuaManager> m_luaManager;
    std::shared_ptr<ScriptDataManager> m_scriptDataManager;
    // Scripts' storage and messages on the script data and uuid stores; outlived by neither.
    std::unique_ptr<SessionScriptBlobStore> m_scriptBlobStore;
    std::shared_ptr<GenericDataManager> m_genericDataManager;
    std::shared_ptr<BlobDataUuidManager> m_blobDataUuidManager;
    std::shared_ptr<InventoryItemDescriptions> m_inventoryItemDescriptions;
    std::shared_ptr<ParticleSystemManager> m_particleSystemManager;
    std::shared_ptr<EffectManager> m_effectManager;
    std::shared_ptr<PhysicsMaterialManager> m_physicsMaterialManager;
    std::shared_ptr<RequestManager> m_requestManager;
    std::shared_ptr<AreaTriggerManager> m_areaTriggerManager;
    std::unique_ptr<SessionSave> m_sessionSave;

    std::uint32_t m_uTickCount = 0;
    float m_fTickAccumulator = 0.0f;
    std::uint32_t m_uDroppedTicks = 0;
    std::uint32_t m_uTicksThisFrame = 0;
    // The worlds' physics tasks of this frame, taken when the barriers are armed, so the
    // threshold (tasks + 1) always matches the parties that will wait, even when a world comes
    // or goes before the tasks are gathered. Held shared so a task outlives its world until the
    // frame that scheduled it is over.
    std::vector<std::shared_ptr<PhysicsBase>> m_frameWorldTasks;
    bool m_bRendererGameMode = false;
};
