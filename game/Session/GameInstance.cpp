/*
 * Builds, runs and tears down one game session. The start-up methods are polled: each call does
 * one piece of work and reports progress, and a later call that finds nothing left reports done.
 * In play, advanceTicks turns frame time into ticks, synchronizedUpdate prepares the managers and
 * barriers, execute runs the session beside the worlds' physics tasks, and synchronize gathers the
 * results. cleanupGameObjects saves and empties the worlds, after which cleanup releases the
 * managers in an order set by the pointers they hold to each other.
 */
#include "game/Session/GameInstance.h"

#include <unistd.h>

#include <glm/gtc/type_ptr.hpp>

#include "VorlixCommon/Constants/ProjectileFiles.h"
#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Physics/PhysicsTickState.h"
#include "VorlixCommon/Scripting/SessionScriptBlobStore.h"
#include "game/Settings/GameSettings.h"
#include "game/Application/SubsystemFactory.h"
#include "game/SaveGame/SessionSave.h"
#include "game/Services/AudioManager.h"
#include "game/Services/ContentManager.h"
#include "game/Services/WorkshopManager.h"
#include "VorlixCommon/Triggers/AreaTriggerManager.h"
#include "VorlixCommon/SaveGame/BlobDataUuidManager.h"
#include "game/Session/Managers/ChatCommands.h"
#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "game/Session/Managers/ClientUnitManager.h"
#include "game/Session/ClientWorld.h"
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"
#include "VorlixCommon/Effects/EffectManager.h"
#include "game/Session/Managers/GenericDataManager.h"
#include "game/Gui/GuiManager.h"
#include "VorlixCommon/Terrain/HarvestableManager.h"
#include "game/Session/Managers/InventoryItemDescriptions.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "game/Application/Vorlix.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/ObjectModel/NetObj.h"
#include "game/Player/MyPlayer.h"
#include "game/States/GameState.h"
#include "VorlixCommon/Effects/ParticleSystemManager.h"
#include "game/Session/Managers/PlayerManager.h"
#include "game/Session/ScriptSenders.h"
#include "VorlixCommon/Projectiles/ProjectileManager.h"
#include "VorlixCommon/Requests/RequestManager.h"
#include "game/Session/Managers/ScriptDataManager.h"
#include "game/Session/Managers/ToolManager.h"
#include "VorlixCommon/renderer/TransformManager.h"

// Session-wide values that other code reads without holding the GameInstance. The tick values are
// written by advanceTicks and the thread hash by beginSessionStep.
std::uint64_t g_localUserId = 0;
EGameMode g_eGameMode = EGameMode::Error;
std::uint32_t g_uTicksThisFrame = 0;
float g_fTickRemainder = 0.0f;
std::uint32_t g_uLastTickCount = 0;
std::uint32_t g_uPreviousTickCount = 0;
std::uint32_t g_simulationThreadHash = 0;

GuiManager* g_vorlixGuiManager = nullptr;

namespace {
// Called at both ends of a session, so that neither a new session nor code running after the old
// one sees its tick number or physics counters.
void clearTickGlobals()
{
    g_uCurrentTick = 0;
    g_uTicksThisFrame = 0;
    g_fTickRemainder = 0.0f;
    g_uPreviousTickCount = 0;
    g_physicsTickState = PhysicsTickState{};
}

void logDone(const char* text) { logWithColour(LogColour::Highlight, text); }
}  // namespace

std::uint32_t currentThreadHash()
{
    // Hashes the kernel's thread id in the FNV-1a manner, one byte at a time from the lowest: xor
    // the byte in, then multiply, with the 32-bit product wrapping around.
    auto id = static_cast<std::uint32_t>(::gettid());
    std::uint32_t hash = 2166136261u;
    for (int i = 0; i < 4; ++i) {
        hash ^= (id >> (8 * i)) & 0xFFu;
        hash *= 16777619u;
    }
    return hash;
}

GameInstance::GameInstance(bool isServer, bool newWorld, const GameInfo& gameInfo, SessionServices services)
    : m_bIsServer(isServer), m_bNewWorld(newWorld), m_gameInfo(gameInfo), m_services(services)
{
    clearTickGlobals();
    // A host knows its game mode from the start, while a client begins with the Error mode and
    // gets the real one through setGameInfo.
    VORLIX_ASSERT(m_bIsServer == ( m_gameInfo.m_eGameMode != EGameMode::Error ));
}

GameInstance::~GameInstance()
{
    clearTickGlobals();
    // The global is cleared only while it still points at this session's GUI.
    if (m_guiManager && g_vorlixGuiManager == m_guiManager.get()) g_vorlixGuiManager = nullptr;
    // The world manager does not own its worlds' lifetime; a session destroyed without its
    // clean-up still frees them. The rest go in the reverse of the member order.
    m_frameWorldTasks.clear();
    // The client world unhooks its callbacks from its world as it goes: it goes first.
    m_clientWorld.reset();
    if (m_worldManager) m_worldManager->deleteWorlds();
}

// --- Start-up -----------------------------------------------------------------------------

void GameInstance::initLuaManager(LoadStepResult& result)
{
    // A manager that exists marks its step as finished. The call that makes it reports progress
    // and the next call reports done.
    if (m_luaManager) {
        result = LoadStepResult::done();
        return;
    }
    logInfo(m_bIsServer ? "Initializing LuaManager as server..." : "Initializing LuaManager as client...");
    m_luaManager = makeSubsystem<LuaManager>();
    m_luaManager->initialize(m_bIsServer, g_bDevMode);
    // Script data of the session's world reaches this side's instances.
    m_luaManager->setCurrentWorld(0);
    logDone("LuaManager initialized");
    result = LoadStepResult::inProgress(1.0f);
}

void GameInstance::initCoreManagers(LoadStepResult& result)
{
    // Each block is guarded by the object it makes last, so a call that finds that object moves on
    // to the next block. The progress reported runs 0.1, 0.2, 0.8 and 1.0, and done comes in a
    // later call.
    if (!m_shapeManager) {
        if (!m_uniqueIdProvider) {
            logInfo("Initializing UniqueIdProvider...");
            m_uniqueIdProvider = makeJournaledShared<UniqueIdProvider>("UniqueIdProvider");
        }
        if (!m_uuidNetworkMap) m_uuidNetworkMap = makeJournaled<UuidNetworkMap>("UuidNetworkMap");
        if (!m_transformManager) m_transformManager = makeJournaledShared<TransformManager>("TransformManager");
        if (!m_messageManager) {
            logInfo("Initializing MessageManager...");
            m_messageManager = makeSubsystem<MessageManager>();
        }
        logInfo("Initializing ShapeManager...");
        // Reads the part materials and the rotation sets of the game data.
        m_shapeManager = makeJournaledShared<ShapeManager>("ShapeManager");
        result = LoadStepResult::inProgress(0.1f);
        return;
    }
    if (!m_toolManager) {
        // The container manager is made before the tool manager, whose creation closes this block;
        // were the order turned round, the guard above would skip the containers.
        if (!m_containerManager) {
            logInfo("Initializing ContainerManager...");
            m_containerManager = makeSubsystem<ContainerManager2>();
        }
        logInfo("Initializing ToolManager...");
        m_toolManager = makeSubsystem<ToolManager>();
        m_toolManager->loadToolDatabase();
        result = LoadStepResult::inProgress(0.2f);
        return;
    }
    if (!m_harvestableManager) {
        if (!m_gameObjectManager) {
            logInfo("Initializing GameObjectManager...");
            m_gameObjectManager = makeJournaledShared<GameObjectManager>("GameObjectManager");
        }
        logInfo("Initializing HarvestableManager...");
        m_harvestableManager = makeSubsystem<HarvestableManager>();
        result = LoadStepResult::inProgress(0.8f);
        return;
    }
    // From here to the area triggers everything is made in a single call. The separate null checks
    // let a repeated call pick up what is still absent without replacing what exists.
    if (!m_worldManager) {
        logInfo("Initializing WorldManager...");
        m_worldManager = makeJournaled<WorldManager>("WorldManager", m_services.worldContactPoolSize);
    }
    if (!m_scriptDataManager) {
        logInfo("Initializing ScriptDataManager...");
        m_scriptDataManager = makeSubsystem<ScriptDataManager>();
    }
    if (!m_requestManager) {
        logInfo("Initializing RequestManager...");
        m_requestManager = makeSubsystem<RequestManager>();
    }
    if (!m_blobDataUuidManager) {
        logInfo("Initializing BlobDataUuidManger...");
        m_blobDataUuidManager = makeSubsystem<BlobDataUuidManager>();
    }
    // The store keeps plain pointers to the script data and blob uuid managers, so both must exist
    // by now. It also needs the Lua manager, which initLuaManager makes; without one the store is
    // left out.
    if (!m_scriptBlobStore && m_luaManager) {
        m_scriptBlobStore = std::make_unique<SessionScriptBlobStore>(m_scriptDataManager.get(), m_blobDataUuidManager.get());
        // Scripts see the sender of a client message as its player.
        m_scriptBlobStore->setSenderPlayer(scriptSenderPlayer);
        m_luaManager->setBlobStore(m_scriptBlobStore.get());
    }
    if (!m_genericDataManager) {
        logInfo("Initializing GenericDataManager...");
        m_genericDataManager = makeSubsystem<GenericDataManager>();
    }
    // Ends the call so that the save below is opened in a call of its own, once all the managers
    // it draws on are there.
    if (!m_areaTriggerManager) {
        logInfo("Initializing AreaTriggerManager...");
        m_areaTriggerManager = makeSubsystem<AreaTriggerManager>();
        result = LoadStepResult::inProgress(1.0f);
        return;
    }
    // Only a host with a save path opens a save. Since m_sessionSave is set even when open fails,
    // the failure is reported once and the file is not opened again by another call.
    if (m_bIsServer && !m_sessionSave && !m_gameInfo.m_savePath.empty()) {
        m_sessionSave = std::make_unique<SessionSave>(*m_gameObjectManager, m_scriptDataManager.get(),
                                                      m_genericDataManager->saveStore(), m_blobDataUuidManager.get());
        // A refused file is named in the log and in the pop-up the save shows.
        result = m_sessionSave->open(m_gameInfo)
                     ? LoadStepResult::inProgress(1.0f)
                     : LoadStepResult::failed("the save file '" + m_gameInfo.m_savePath + "' cannot be used", true);
        return;
    }
    result = LoadStepResult::done();
}

void GameInstance::initEffects(LoadStepResult& result)
{
    if (!m_particleSystemManager) {
        logInfo("Initializing ParticleSystemManager...");
        m_particleSystemManager = makeSubsystem<ParticleSystemManager>();
        // The renderer is attached before initialize runs, and the resources are loaded later, in
        // initClientWorld.
        m_particleSystemManager->attachRenderer();
        m_particleSystemManager->initialize();
        logDone("ParticleSystemManager initialized");
        result = LoadStepResult::inProgress(0.5f);
        return;
    }
    if (!m_effectManager) {
        logInfo("Initializing EffectManager...");
        m_effectManager = makeSubsystem<EffectManager>();
        m_effectManager->initialize();
        logDone("EffectManager initialized");
        // The request manager comes from initCoreManagers, so that step has to run before this one
        // for the effects to be bound.
        if (m_requestManager) m_requestManager->bindEffects();
        result = LoadStepResult::inProgress(0.75f);
        return;
    }
    if (!m_physicsMaterialManager) {
        m_physicsMaterialManager = makeJournaledShared<PhysicsMaterialManager>("PhysicsMaterialManager");
        m_physicsMaterialManager->load();
        result = LoadStepResult::inProgress(0.9f);
        return;
    }
    // Collision audio belongs to the audio manager of the services, not to a member here, so that
    // manager is asked whether it exists. A session without audio skips the step.
    if (m_services.audioManager != nullptr && !m_services.audioManager->hasCollisionAudio()) {
        logInfo("Initializing CollisionAudio...");
        m_services.audioManager->createCollisionAudio();
        logDone("CollisionAudio initialized");
        result = LoadStepResult::inProgress(1.0f);
        return;
    }
    result = LoadStepResult::done();
}

void GameInstance::checkRequiredContent(LoadStepResult& result)
{
    if (m_services.workshopManager == nullptr) {
        result = LoadStepResult::done();
        return;
    }
    float progress = 0.0f;
    // The content list is passed by reference and may grow here by the dependencies of its items.
    // initClientWorld later compares the loaded count with this grown list.
    int answer = m_services.workshopManager->checkRequiredItems(m_gameInfo.m_vecContent, progress);
    if (answer == 0) {
        result = LoadStepResult::done();
    } else if (answer == 2 || answer == 3) {
        // The workshop's message names the item that cannot be had.
        result = LoadStepResult::failed(answer == 2 ? "a content item this game uses is not published and not here"
                                                    : "a content item this game uses cannot be downloaded",
                                        true);
    } else {
        // Every answer other than 0, 2 and 3 counts as still fetching, so the caller asks again.
        result = LoadStepResult::inProgress(progress);
    }
}

void GameInstance::loadShapeSets(LoadStepResult& result)
{
    if (m_shapeManager && !m_shapeManager->areShapeSetsLoaded()) {
        m_shapeManager->loadShapeSets();
        // The flag is set here after the load and is what keeps the next call from loading the
        // sets a second time.
        m_shapeManager->setShapeSetsLoaded(true);
        logInfo("Loaded creative blocks and parts...");
        result = LoadStepResult::inProgress(0.5f);
        return;
    }
    result = LoadStepResult::done();
}

void GameInstance::initProjectiles(LoadStepResult& result)
{
    if (m_projectileManager) {
        result = LoadStepResult::done();
        return;
    }
    logInfo("Initializing ProjectileSystem...");
    m_projectileManager = makeSubsystem<ProjectileManager>();
    // All definition files are read in this one call, so the step has no progress in between.
    for (const std::string& path : projectileDefinitionFiles) m_projectileManager->loadDefinitionFile(path);
    logDone("ProjectileSystem initialized");
    result = LoadStepResult::inProgress(1.0f);
}

void GameInstance::initGui(LoadStepResult& result)
{
    if (!m_guiManager) {
        logInfo("Initializing GuiManager...");
        m_guiManager = makeSubsystem<GuiManager>();
        // The global is set before initialize, so code that runs inside initialize already finds
        // the GUI through it.
        g_vorlixGuiManager = m_guiManager.get();
        m_guiManager->initialize();
        logDone("GuiManager initialized");
        result = LoadStepResult::inProgress(0.9f);
        return;
    }
    // The commands are registered in a later call than the GUI's creation, when the GUI manager is
    // complete.
    if (!m_chatCommands) {
        m_chatCommands = makeSubsystem<ChatCommands>();
        m_chatCommands->registerCommands();
        result = LoadStepResult::inProgress(1.0f);
        return;
    }
    result = LoadStepResult::done();
}

void GameInstance::waitForInitData(LoadStepResult& result)
{
    // Stops at the first key that has not arrived, script data before generic data. The progress
    // therefore tells which group is awaited, 0.5 or 1.0, and not how much has come. With both
    // lists empty the step is done at once.
    for (std::uint64_t key : m_gameInfo.m_initializationScriptDataKeys) {
        if (!m_scriptDataManager || !m_scriptDataManager->hasBlob(key)) {
            result = LoadStepResult::inProgress(0.5f);
            return;
        }
    }
    for (std::uint64_t key : m_gameInfo.m_initializationGenericDataKeys) {
        if (!m_genericDataManager || !m_genericDataManager->hasKey(key)) {
            result = LoadStepResult::inProgress(1.0f);
            return;
        }
    }
    result = LoadStepResult::done();
}

void GameInstance::logReceivedInitData()
{
    logInfo("Received ", m_gameInfo.m_initializationScriptDataKeys.size(), " chunks of script initialization data");
    logInfo("Received ", m_gameInfo.m_initializationGenericDataKeys.size(), " chunks of generic initialization data");
}

void GameInstance::initClientWorld(LoadStepResult& result)
{
    // The session's mods first: the client world's creation drawing takes the block types of the
    // shape database as they are when it is made, so a mod's blocks must be in it by then.
    ContentManager* content = m_services.contentManager;
    // Equal counts mean the mods are all loaded and the step passes on. Otherwise loadContent runs
    // and its answer decides between progress and failure.
    if (content != nullptr && content->loadedCount() != m_gameInfo.m_vecContent.size()) {
        const int loaded = content->loadContent(m_gameInfo.m_vecContent);
        if (loaded == 1) {
            // The content's own pop-up names the two and the uuid they share.
            result = LoadStepResult::failed("two of the game's mods, or a mod and the game, define the same item", true);
        } else if (loaded == 3) {
            result = LoadStepResult::failed("a mod of this game could not be loaded");
        } else if (loaded != 0) {
            // Any other answer that is not 0 is reported as a mod that is not installed.
            result = LoadStepResult::failed("a mod of this game is not installed");
        } else {
            result = LoadStepResult::inProgress(0.05f);
        }
        return;
    }
    // initialize copies the block types of the shape manager into its set-up, so this call must
    // come after the mods and the shape sets.
    if (!m_clientWorld) {
        m_clientWorld = makeSubsystem<ClientWorld>();
        m_clientWorld->initialize();
        result = LoadStepResult::inProgress(0.1f);
        return;
    }
    if (!m_client2ServerEvents) {
        m_client2ServerEvents = makeSubsystem<Client2ServerEvents>();
        result = LoadStepResult::inProgress(0.15f);
        return;
    }
    // The particle manager is made in initEffects but loads its resources here, guarded by its own
    // flag since the manager already exists.
    if (m_particleSystemManager && !m_particleSystemManager->areResourcesLoaded()) {
        m_particleSystemManager->loadResources();
        result = LoadStepResult::inProgress(0.42f);
        return;
    }
    if (!m_inventoryItemDescriptions) {
        m_inventoryItemDescriptions = makeSubsystem<InventoryItemDescriptions>();
        m_inventoryItemDescriptions->load();
        result = LoadStepResult::inProgress(0.5f);
        return;
    }
    // Not guarded by a null check of its own: it runs in each call that gets this far, including
    // those that load the textures below.
    if (m_containerManager) m_containerManager->initCreativeInventory();
    // The block texture arrays, one tiling class per call; blocks are drawn from them in play,
    // in the item previews and as flying pieces.
    if (m_shapeManager) {
        // Status 0 fails, 1 asks for another call and any other value goes on. The arrays' own
        // progress fills the stretch from 0.5 to 0.7, so half of them loaded shows as 0.6.
        const ShapeManager::LoadStepResult arrays = m_shapeManager->loadTextureArrays();
        if (arrays.status == 0) {
            result = LoadStepResult::failed("the block textures could not be loaded");
            return;
        }
        if (arrays.status == 1) {
            result = LoadStepResult::inProgress(arrays.progress * 0.2f + 0.5f);
            return;
        }
    }

    // The world manager's current world is the one the client world shows, set only by the local
    // player's step, so the session world tells whether the first world exists.
    if (m_worldManager && m_worldManager->getSessionWorld() == nullptr) {
        // The new-world flag, mode, seed and text come from the game info, so a client needs its
        // setGameInfo before this point.
        m_worldManager->createWorld(m_bNewWorld, static_cast<std::int32_t>(m_gameInfo.m_eGameMode),
                                    static_cast<std::uint32_t>(m_gameInfo.m_iSeed), m_gameInfo.m_secondText);
        result = LoadStepResult::inProgress(0.95f);
        return;
    }
    // The last piece reports done in the same call, unlike the earlier ones.
    if (!m_clientUnitManager) {
        m_clientUnitManager = makeSubsystem<ClientUnitManager>();
        m_clientUnitManager->initialize();
        // The host's way to clear its world of units: each goes five seconds later.
        if (m_guiManager && m_bIsServer) {
            // The command holds a weak pointer, because the GUI keeps the command while cleanup
            // destroys the unit manager first. Used after that, it finds no manager and does
            // nothing.
            m_guiManager->registerChatCommand("/killunits", [units = std::weak_ptr(m_clientUnitManager)](const std::string&) {
                if (const auto manager = units.lock())
                    logInfo("Units set to go: ", manager->queueAllUnitsForDestruction());
            });
        }
    }
    result = LoadStepResult::done();
}

void GameInstance::initPlayerManager(LoadStepResult& result)
{
    if (m_playerManager) {
        result = LoadStepResult::done();
        return;
    }
    logInfo("Initializing PlayerManager...");
    m_playerManager = makeSubsystem<PlayerManager>();
    m_playerManager->loadPlayer();
    result = LoadStepResult::inProgress(1.0f);
}

void GameInstance::initLocalPlayer(LoadStepResult& result)
{
    if (m_myPlayer) {
        result = LoadStepResult::done();
        return;
    }
    // Waiting is reported as progress, both for the player manager and, below, for the record of
    // the local user, so the caller keeps polling.
    if (!m_playerManager) {
        result = LoadStepResult::inProgress(0.5f);
        return;
    }
    // Asked again in every waiting call until a player with the local user id is known.
    m_playerManager->loadPlayer();
    if (!m_playerManager->hasPlayer(g_localUserId)) {
        result = LoadStepResult::inProgress(0.5f);
        return;
    }
    m_myPlayer = makeSubsystem<MyPlayer>();
    // The effect and audio services are handed over before initialize, so that it can already use
    // them.
    m_myPlayer->setSessionServices(m_effectManager.get(), m_services.audioManager);
    m_myPlayer->initialize();
    if (m_toolManager) m_toolManager->attachLocalPlayer(*m_myPlayer);
    // Without a character the position falls back to zero, and the terrain starts loading around
    // the origin.
    Vec3f spawn = m_myPlayer->getCharacter() ? m_myPlayer->getPosition() : Vec3f{};
    // Shows world 0, which initClientWorld creates, and so needs that step done. From here on the
    // client world has an attached world, as its per-tick and per-frame methods assert.
    if (m_clientWorld) m_clientWorld->setWorld(m_worldManager ? m_worldManager->getWorld(0) : nullptr, spawn);
    result = LoadStepResult::inProgress(1.0f);
}

void GameInstance::setServerId(LoadStepResult& result, std::uint64_t serverId)
{
    // An id of 0 means none has been set. The first call sets it and reports progress; later calls
    // leave the stored id untouched.
    if (m_messageManager && m_messageManager->getServerId() == 0) {
        m_messageManager->setServerId(serverId);
        result = LoadStepResult::inProgress(1.0f);
        return;
    }
    result = LoadStepResult::done();
}

void GameInstance::setGameInfo(const GameInfo& gameInfo)
{
    // Only a joining client takes its game info late, replacing the whole record. The host's was
    // given to the constructor.
    VORLIX_ASSERT(!m_bIsServer);
    m_gameInfo = gameInfo;
}

void GameInstance::showWelcomeMessage()
{
    m_bRendererGameMode = m_gameInfo.m_eGameMode == EGameMode::Creative;
    logInfo("Showing welcome message");
    if (m_guiManager) {
        m_guiManager->addChatMessage("", "", "#7eddde#{CHAT_WELCOME_MESSAGE_LINE1}\n#{CHAT_WELCOME_MESSAGE_LINE2}");
        m_guiManager->showWelcomeWindow(m_bNewWorld);
    }
}

// --- Clean-up -----------------------------------------------------------------------------

void GameInstance::storeLeavingRecords()
{
    // The players keep where their characters were for the next session.
    if (m_playerManager && SharedCore::isServer()) m_playerManager->saveAllPlayers();
    // As with the players, only the server side stores units.
    if (m_clientUnitManager && SharedCore::isServer()) m_clientUnitManager->saveAllUnits();
}

void GameInstance::cleanupGameObjects()
{
    logInfo("Cleaning up game objects");
    // Again here: a way out that asked nothing (a signal, a lost host) has not stored them yet.
    storeLeavingRecords();
    // Waits for the save to finish while the objects and worlds it records still exist. If it
    // fails the loss is logged and the clean-up goes on.
    if (m_sessionSave && !m_sessionSave->saveAndWait(m_uTickCount))
        LOG_ERROR("The last save failed, what was done since the save before is lost: ", m_sessionSave->database().failureReason());
    // The client world is detached first, so that no callback or drawing touches a world while it
    // is emptied.
    if (m_clientWorld) m_clientWorld->setWorld(nullptr, Vec3f{});
    if (m_playerManager) m_playerManager->clear();
    if (m_worldManager) {
        // Two separate passes: the objects of all worlds are unloaded before the first world is
        // cleaned up.
        for (const auto& [id, world] : m_worldManager->getWorlds()) {
            if (m_gameObjectManager) m_gameObjectManager->unloadWorld(id);
        }
        for (const auto& [id, world] : m_worldManager->getWorlds()) world->cleanUp();
    }
}

void GameInstance::cleanup()
{
    // The save holds a reference to the object manager and plain pointers to the data managers, so
    // it goes before all of them.
    m_sessionSave.reset();
    // Drops this session's hold on the worlds' physics tasks, which would otherwise keep them
    // alive past deleteWorlds. None of them may be running by now.
    m_frameWorldTasks.clear();
    m_chatCommands.reset();
    m_harvestableManager.reset();
    if (m_projectileManager) {
        m_projectileManager->clear();
        m_projectileManager.reset();
    }
    if (m_gameObjectManager) {
        m_gameObjectManager->cleanUp();
        m_gameObjectManager.reset();
    }
    if (m_toolManager) {
        logInfo("Cleaning up ToolManager");
        m_toolManager->cleanUp();
        m_toolManager.reset();
    }
    m_containerManager.reset();
    // Mirrors initEffects: the audio manager stays, only the part made for this session is
    // destroyed.
    if (m_services.audioManager != nullptr && m_services.audioManager->hasCollisionAudio()) {
        logInfo("Cleaning up CollisionAudio");
        m_services.audioManager->destroyCollisionAudio();
    }
    m_physicsMaterialManager.reset();
    if (m_particleSystemManager) {
        logInfo("Cleaning up ParticleSystemManager");
        m_particleSystemManager->cleanup();
        m_particleSystemManager.reset();
    }
    // The player goes before the client world, and both go before the worlds are deleted, since
    // the client world holds a plain pointer to its world.
    if (m_myPlayer) {
        logInfo("Cleaning up MyPlayer");
        m_myPlayer->cleanUp();
        m_myPlayer.reset();
    }
    if (m_clientWorld) {
        logInfo("Cleaning up ClientWorld");
        m_clientWorld->cleanUp();
        m_clientWorld.reset();
    }
    if (m_playerManager) {
        logInfo("Cleaning up PlayerManager");
        m_playerManager.reset();
    }
    if (m_worldManager) {
        logInfo("Cleaning up WorldManager");
        // Resetting the world manager alone would not free the worlds, so they are deleted
        // explicitly.
        m_worldManager->deleteWorlds();
        m_worldManager.reset();
    }
    m_client2ServerEvents.reset();
    if (m_shapeManager) {
        logInfo("Cleaning up ShapeManager");
        // The mods are unloaded while the shape manager that holds their items still exists.
        if (m_services.contentManager != nullptr) m_services.contentManager->unloadContent(m_gameInfo.m_vecContent);
        m_shapeManager.reset();
    }
    m_transformManager.reset();
    m_uuidNetworkMap.reset();
    m_uniqueIdProvider.reset();
    if (m_clientUnitManager) {
        logInfo("Cleaning up UnitManager");
        m_clientUnitManager->cleanUp();
        m_clientUnitManager.reset();
    }
    // Lua holds a plain pointer to the blob store, and the store holds plain pointers to the
    // script data and blob uuid managers. Hence the order: Lua, then the store, then those two.
    if (m_luaManager) {
        logInfo("Cleaning up LuaManager and Interfaces");
        m_luaManager.reset();
    }
    m_scriptBlobStore.reset();
    m_inventoryItemDescriptions.reset();
    if (m_scriptDataManager) {
        logInfo("Cleaning up ScriptDataManager");
        m_scriptDataManager.reset();
    }
    if (m_requestManager) {
        logInfo("Cleaning up RequestManager");
        m_requestManager.reset();
    }
    if (m_blobDataUuidManager) {
        logInfo("Cleaning up BlobDataUuidManager");
        m_blobDataUuidManager.reset();
    }
    if (m_genericDataManager) {
        logInfo("Cleaning up GenericDataManager");
        m_genericDataManager.reset();
    }
    if (m_guiManager) {
        logInfo("Cleaning up GuiManager");
        m_guiManager->cleanUp();
        // Cleared between cleanUp and the reset, so the GUI can still be found during its own
        // clean-up but the global never points at a destroyed object.
        if (g_vorlixGuiManager == m_guiManager.get()) g_vorlixGuiManager = nullptr;
        m_guiManager.reset();
    }
    if (m_messageManager) {
        logInfo("Cleaning up MessageManager");
        m_messageManager.reset();
    }
    if (m_effectManager) {
        logInfo("Cleaning up EffectManager");
        m_effectManager.reset();
    }
    if (m_areaTriggerManager) {
        logInfo(" Cleaning up AreaTriggerManager");
        m_areaTriggerManager.reset();
    }
    // Last, when the mods that came from these items have been unloaded.
    if (m_services.workshopManager != nullptr) m_services.workshopManager->releaseSessionItems();
}

// --- Per-frame phases ---------------------------------------------------------------------

std::uint32_t GameInstance::advanceTicks(float dt)
{
    m_fTickAccumulator += dt;
    m_uTicksThisFrame = 0;
    // Turns the saved-up time into at most two ticks. If it amounts to 3.4 tick lengths, two ticks
    // run, one is dropped below and 0.4 stays for the next frame.
    while (m_fTickAccumulator >= kTickLength && m_uTicksThisFrame < 2) {
        ++m_uTickCount;
        m_fTickAccumulator -= kTickLength;
        ++m_uTicksThisFrame;
        g_uCurrentTick = m_uTickCount;
    }
    // A slow frame never runs more than two ticks: the rest is dropped, not caught up.
    while (m_fTickAccumulator >= kTickLength) {
        m_fTickAccumulator -= kTickLength;
        // Dropped ticks are counted apart and do not raise m_uTickCount, so tick numbers stay
        // without gaps and game time falls behind real time.
        ++m_uDroppedTicks;
    }
    g_uTicksThisFrame = m_uTicksThisFrame;
    // Frames without a tick leave both values alone, so they describe the last two frames that
    // ticked. After frames of 1, 0 and 2 ticks, the last count is 2 and the previous one 1.
    if (m_uTicksThisFrame != 0) {
        g_uPreviousTickCount = g_uLastTickCount;
        g_uLastTickCount = m_uTicksThisFrame;
    }
    // The remainder is less than one tick length here, since both loops stop only below it or hand
    // over to the one that does.
    g_fTickRemainder = m_fTickAccumulator;
    // The physics reads the same counters; written before this frame's physics tasks start.
    g_physicsTickState.tickNumber = m_uTickCount;
    g_physicsTickState.ticksThisFrame = m_uTicksThisFrame;
    g_physicsTickState.timeSinceTick = m_fTickAccumulator;
    // The full frame time, including any part whose ticks were dropped.
    g_physicsTickState.frameDeltaTime = dt;
    return m_uTicksThisFrame;
}

void GameInstance::synchronizedUpdate(float dt)
{
    // The list is rebuilt each frame, and collectWorldTasks hands out plain pointers from it. It
    // must therefore stay unchanged while the frame's tasks run.
    m_frameWorldTasks.clear();
    if (m_worldManager) {
        for (const auto& [id, world] : m_worldManager->getWorlds()) m_frameWorldTasks.push_back(world->getPhysicsBase());
    }

    // The managers get one call with the number of ticks, not one call per tick, and are skipped
    // in frames without a tick.
    if (m_uTicksThisFrame > 0) {
        const std::uint32_t ticks = m_uTicksThisFrame;
        if (m_myPlayer) {
            SessionJournal::note("MyPlayer::onGameTick");
            m_myPlayer->onGameTick(ticks);
        }
        if (m_requestManager) {
            SessionJournal::note("RequestManager::onGameTick");
            m_requestManager->onGameTick(ticks);
        }
        if (m_gameObjectManager) {
            SessionJournal::note("GameObjectManager::onGameTick");
            m_gameObjectManager->onGameTick(ticks);
        }
        if (m_worldManager) m_worldManager->onGameTick(ticks);
        if (m_projectileManager) {
            // Before the projectile tick, so that a world added since the last one already has its
            // projectile state.
            syncProjectileWorlds();
            SessionJournal::note("ProjectileManager::onGameTick");
            m_projectileManager->onGameTick(ticks);
        }
        if (m_containerManager) {
            SessionJournal::note("ContainerManager2::onGameTick");
            m_containerManager->onGameTick(ticks);
        }
        if (m_playerManager) {
            SessionJournal::note("PlayerManager::onGameTick");
            m_playerManager->onGameTick(ticks);
        }
        if (m_clientWorld) {
            SessionJournal::note("ClientWorld::onGameTick");
            m_clientWorld->onGameTick(ticks);
        }
        if (m_toolManager) {
            SessionJournal::note("ToolManager::onGameTick");
            m_toolManager->onGameTick(ticks);
        }
        if (m_clientUnitManager) {
            SessionJournal::note("ClientUnitManager::onGameTick");
            m_clientUnitManager->onGameTick(ticks);
        }

        // One party per world task plus the session thread that runs execute: two worlds make
        // three. A threshold that did not match would let the barrier open too early or leave the
        // threads waiting, so it is set before the tasks start.
        const auto parties = static_cast<std::uint32_t>(m_frameWorldTasks.size() + 1);
        g_tickDoneBarrier.setThreshold(parties);
        g_tickResumeBarrier.setThreshold(parties);
    }

    // Runs in every frame, ticks or not, because drawing falls between ticks and needs fresh
    // in-between positions each time.
    if (m_worldManager) {
        for (const auto& [id, world] : m_worldManager->getWorlds()) world->getPhysicsBase()->updateInterpolation();
    }
    // Local messages are delivered before the updates below, which can thus act on them in the
    // same frame.
    if (m_messageManager) m_messageManager->deliverLocal();

    if (m_gameObjectManager) {
        SessionJournal::note("GameObjectManager::synchronizedUpdate");
        m_gameObjectManager->synchronizedUpdate(dt);
    }
    if (m_myPlayer) {
        SessionJournal::note("MyPlayer::synchronizedUpdate");
        m_myPlayer->synchronizedUpdate(dt);
    }
    if (m_toolManager) {
        SessionJournal::note("ToolManager::synchronizedUpdate");
        m_toolManager->synchronizedUpdate(dt);
    }
    if (m_guiManager) {
        SessionJournal::note("GuiManager::synchronizedUpdate");
        m_guiManager->synchronizedUpdate(dt);
    }
}

// Every loaded world has its projectile state; the current one follows the world the client shows.
void GameInstance::syncProjectileWorlds()
{
    if (!m_worldManager) return;
    for (const auto& [id, world] : m_worldManager->getWorlds()) {
        m_projectileManager->addWorld(id, world->getPhysicsBase().get());
    }
    // Without a current world an empty optional is passed, as 0 is a valid world id.
    const World* current = m_worldManager->getCurrentWorld();
    m_projectileManager->setCurrentWorld(current ? std::optional<std::uint16_t>(current->getWorldId()) : std::nullopt);
}

void GameInstance::collectWorldTasks(std::list<Task*>& tasks)
{
    // The caller gets borrowed pointers; m_frameWorldTasks remains the holder.
    for (const auto& task : m_frameWorldTasks) tasks.push_back(task.get());
}

void GameInstance::preRender(float dt)
{
    // The player goes first, and its view matrix is handed to the particle system further down,
    // before the particles are prepared.
    if (m_myPlayer) m_myPlayer->preRender(dt);
    if (m_clientWorld) m_clientWorld->preRender(dt);
    if (m_gameObjectManager) m_gameObjectManager->preRender(dt);
    if (m_projectileManager) m_projectileManager->preRender(dt);
    if (m_effectManager) m_effectManager->preRender(dt);
    if (m_particleSystemManager) {
        if (m_myPlayer) m_particleSystemManager->setViewMatrix(glm::make_mat4(m_myPlayer->getViewMatrix().m.data()));
        // The fallback is the same vector that the client world returns when no world is attached.
        Vec3f direction = m_clientWorld ? m_clientWorld->getWorldVector() : Vec3f{1.0f, 0.0f, 0.0f};
        m_particleSystemManager->preRender(direction, dt);
    }
    if (m_guiManager) m_guiManager->preRender(dt);
}

void GameInstance::execute(float dt)
{
    beginSessionStep(dt);
    for (std::uint32_t tick = 0; tick < m_uTicksThisFrame; ++tick) {
        runSessionTick(tick);
        // The hand-over is needed only between two ticks. In a two-tick frame the session runs
        // tick 0, meets the worlds at the first barrier, exchanges results, releases them at the
        // second and runs tick 1. With one tick neither barrier is used.
        if (tick == 0 && m_uTicksThisFrame == 2) {
            g_tickDoneBarrier.wait();
            // Only the session runs between the barriers: controllers and joints may touch the
            // physics objects the worlds step, and take over what the first tick wrote.
            if (m_gameObjectManager) m_gameObjectManager->handOverBetweenTicks();
            g_tickResumeBarrier.wait();
        }
    }
    endSessionStep(dt);
}

void GameInstance::beginSessionStep(float dt)
{
    // Taken anew each step, so it matches the thread that runs this step even if the previous one
    // ran elsewhere.
    g_simulationThreadHash = currentThreadHash();

    // Particles stay on when the settings are absent. Any stored value other than 1 turns them
    // off.
    std::int32_t particles = 1;
    if (g_vorlixGameSettings != nullptr) g_vorlixGameSettings->getInt("Particles", particles);
    if (m_effectManager) m_effectManager->setParticlesEnabled(particles == 1);

    if (m_luaManager) m_luaManager->update(dt);
    if (m_worldManager) {
        // Every world is updated, not just the one the client shows.
        for (const auto& [id, world] : m_worldManager->getWorlds()) world->update(dt);
    }
}

void GameInstance::runSessionTick(std::uint32_t tick)
{
    // The controllers are evaluated before the scripts' fixed update, and projectiles advance
    // last, so a projectile fired by a script in this tick is already there. The tick argument is
    // the index within the frame, 0 or 1, not the session's tick number.
    if (m_gameObjectManager) m_gameObjectManager->evaluateControllers();
    if (m_luaManager) m_luaManager->fixedUpdate();
    if (m_projectileManager) m_projectileManager->advanceTick(tick);
}

void GameInstance::endSessionStep(float dt)
{
    // These run once a frame after the ticks, also in frames without any. The player is updated
    // before the client world, which then centres the terrain on the player's position.
    if (m_luaManager) m_luaManager->clientUpdate(dt);
    if (m_toolManager) m_toolManager->update(dt);
    if (m_myPlayer) m_myPlayer->update(dt);
    if (m_clientWorld) m_clientWorld->update(dt);
    if (m_clientUnitManager) m_clientUnitManager->update(dt);
}

void GameInstance::synchronize(float dt)
{
    // Worlds come first and the objects after them, so that the managers further down work from
    // results already taken over.
    if (m_worldManager) m_worldManager->synchronize(dt);
    if (m_gameObjectManager) {
        SessionJournal::note("GameObjectManager::synchronize");
        m_gameObjectManager->synchronize(dt, m_uTicksThisFrame);
    }
    if (m_myPlayer) m_myPlayer->synchronize(m_uTicksThisFrame);
    if (m_particleSystemManager) m_particleSystemManager->synchronize();
    if (m_effectManager) m_effectManager->synchronize();
    // Trigger callbacks found by the worlds' ticks reach the scripts while nothing runs them.
    if (m_areaTriggerManager) m_areaTriggerManager->deliverCallbacks();
    if (m_toolManager) m_toolManager->synchronize(dt);
    if (m_guiManager) m_guiManager->synchronize();
    if (m_clientUnitManager) m_clientUnitManager->synchronize();
    // Without a tick the data stores are not synchronized and the save is not advanced. In a
    // ticking frame the save comes last, after the script and generic data it stores have been
    // brought up to date.
    if (m_uTicksThisFrame > 0) {
        if (m_scriptDataManager) m_scriptDataManager->synchronize();
        if (m_genericDataManager) m_genericDataManager->synchronize();
        if (m_sessionSave) m_sessionSave->update(m_uTickCount);
    }
}
