/*
 * Turns a requested interface into a concrete object, through one makeSubsystem specialization per
 * interface and plain functions where the caller has arguments to pass. Most specializations hand
 * a name to makeJournaledShared, while a few use std::make_shared directly. The implementing class
 * is fixed at compile time except for the pop-ups, where it depends on whether g_vorlixGuiSystem
 * exists at the call. The callbacks built here look up the g_vorlix globals when they run, not
 * when they are created. The caller owns the result and does the remaining start-up, such as
 * initialize() or start().
 */
#include "game/Application/SubsystemFactory.h"

#include <MyGUI_FactoryManager.h>

#include "game/Application/GameRenderStateManager.h"
#include "game/Application/StandInServices.h"
#include "game/Content/SteamWorkshopManager.h"
#include "game/Content/UserGeneratedContentManager.h"
#include "game/Session/Managers/InventoryItemDescriptions.h"
#include "VorlixCommon/Gui/HyperTextBox.h"
#include "VorlixCommon/Gui/ScrollViewPanel.h"
#include "VorlixCommon/Gui/StackPanel.h"
#include "VorlixCommon/Gui/WrapPanel.h"
#include "game/Gui/GuiManager.h"
#include "game/Gui/GuiPopUpManager.h"
#include "game/Gui/GuiSystem.h"
#include "game/Services/GameAudioManager.h"
#include "VorlixCommon/Network/Client2ServerEvents.h"
#include "VorlixCommon/Network/DirectTransport.h"
#include "game/Network/LiveNetwork.h"
#include "VorlixCommon/Triggers/AreaTriggerManager.h"
#include "game/Session/Managers/ChatCommands.h"
#include "VorlixCommon/Effects/EffectManager.h"
#include "game/States/GameState.h"
#include "VorlixCommon/Effects/ParticleSystemManager.h"
#include "VorlixCommon/SaveGame/BlobDataUuidManager.h"
#include "game/Session/Managers/GenericDataManager.h"
#include "game/Session/Managers/ScriptDataManager.h"
#include "VorlixCommon/Projectiles/ProjectileManager.h"
#include "game/Session/GenericProjectileChannel.h"
#include "game/Session/SessionProjectileServices.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/Requests/SessionRequestServices.h"
#include "game/Session/Managers/ClientUnitManager.h"
#include "game/Session/Managers/PlayerManager.h"
#include "VorlixCommon/Terrain/HarvestableManager.h"
#include "game/Session/SessionJournal.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "VorlixCommon/ObjectModel/Containers/ContainerManager2.h"
#include "game/Session/ClientWorld.h"
#include "game/Settings/GameSettings.h"
#include "game/Session/GenericDataStore.h"
#include "game/Player/MyPlayer.h"
#include "game/Session/GameInstance.h"
#include "game/Session/Managers/ToolManager.h"
#include "game/Session/StandInManagers.h"
#include "game/States/PlayState.h"
#include "game/States/MenuState.h"
#include "game/Gui/TileEditor/TileEditorGui.h"
#include "game/States/MapEditorState.h"
#include "game/States/TileEditorState.h"

// The definitions are loaded before the pointer is handed out, so no caller sees a manager on
// which loadDefinitions has not run.
template <>
std::shared_ptr<HarvestableManager> makeSubsystem<HarvestableManager>()
{
    auto manager = makeJournaledShared<HarvestableManager>("HarvestableManager");
    manager->loadDefinitions();
    return manager;
}

template <>
std::shared_ptr<Client2ServerEvents> makeSubsystem<Client2ServerEvents>()
{
    return makeJournaledShared<Client2ServerEvents>("Client2ServerEvents");
}

template <>
std::shared_ptr<BlobDataUuidManager> makeSubsystem<BlobDataUuidManager>()
{
    return makeJournaledShared<BlobDataUuidManager>("BlobDataUuidManager");
}

template <>
std::shared_ptr<AreaTriggerManager> makeSubsystem<AreaTriggerManager>()
{
    return makeJournaledShared<AreaTriggerManager>("AreaTriggerManager");
}

template <>
std::shared_ptr<ChatCommands> makeSubsystem<ChatCommands>()
{
    return makeJournaledShared<ChatCommands>("ChatCommands");
}

template <>
std::shared_ptr<InventoryItemDescriptions> makeSubsystem<InventoryItemDescriptions>()
{
    return makeJournaledShared<InventoryItemDescriptions>("InventoryItemDescriptions");
}

// The request manager reaches players and effect sets through hooks. They capture nothing and test
// the globals on each call, so this can run before the player, object and effect managers exist.
template <>
std::shared_ptr<RequestManager> makeSubsystem<RequestManager>()
{
    auto services = std::make_shared<SessionRequestServices>();
    // Builds a new list on each call. Without a player manager the list is empty, which is not
    // treated as an error.
    services->playersHook = [] {
        std::vector<RequestPlayer> players;
        if (g_vorlixPlayerManager == nullptr) return players;
        for (const auto& player : g_vorlixPlayerManager->getAllPlayers()) {
            // The position starts as nullopt, and a player without a usable character is still
            // listed. With three players, one of whose characters is being destroyed, the result
            // has three entries and two positions.
            RequestPlayer entry{player->getUserId(), std::nullopt};
            const auto character = g_vorlixGOMBase != nullptr ? g_vorlixGOMBase->getCharacter(player->getCharacterId()) : nullptr;
            // A character can still be found while it waits for destruction, so finding it is not
            // enough to report its position.
            if (character && !character->wantsDestruction()) entry.characterPosition = character->getPosition();
            players.push_back(entry);
        }
        return players;
    };
    // Debris budgets come from the effect sets this process loaded.
    services->effectSetMaxInstancesHook = [](const std::string& name) -> std::optional<std::uint32_t> {
        if (g_vorlixEffectManager == nullptr) return std::nullopt;
        // Sets are looked up by the 64-bit hash of the name, not by the string itself.
        const EffectSetDefinition* set = g_vorlixEffectManager->findEffectSet(hashName64(name));
        // An unknown set gives nullopt, which the receiver can tell apart from a known set whose
        // maxInstances is 0.
        if (set == nullptr) return std::nullopt;
        return set->maxInstances;
    };
    // The pointer is moved away here, so both hooks have to be set above this line.
    return makeJournaledShared<RequestManager>("RequestManager", std::move(services));
}

template <>
std::shared_ptr<ContainerManager2> makeSubsystem<ContainerManager2>()
{
    return makeJournaledShared<ContainerManager2>("ContainerManager2");
}

template <>
std::shared_ptr<ProjectileManager> makeSubsystem<ProjectileManager>()
{
    // Both collaborators are created for this one manager, so a second call shares nothing with
    // the first.
    return makeJournaledShared<ProjectileManager>("ProjectileManager", std::make_shared<SessionProjectileServices>(),
                                                  std::make_shared<GenericProjectileChannel>());
}

template <>
std::shared_ptr<ToolManager> makeSubsystem<ToolManager>()
{
    return makeJournaledShared<ToolManager>("ToolManager");
}

template <>
std::shared_ptr<ClientUnitManager> makeSubsystem<ClientUnitManager>()
{
    return makeJournaledShared<ClientUnitManager>("ClientUnitManager");
}

template <>
std::shared_ptr<PlayerManager> makeSubsystem<PlayerManager>()
{
    return makeJournaledShared<PlayerManager>("PlayerManager");
}

// g_localUserId is read when this runs, so it has to hold the local user's id before the player is
// made.
template <>
std::shared_ptr<MyPlayer> makeSubsystem<MyPlayer>()
{
    return makeJournaledShared<MyPlayer>("MyPlayer", g_localUserId);
}

template <>
std::shared_ptr<ClientWorld> makeSubsystem<ClientWorld>()
{
    return makeJournaledShared<ClientWorld>("ClientWorld");
}

template <>
std::shared_ptr<MessageManager> makeSubsystem<MessageManager>()
{
    return makeJournaledShared<MessageManager>("MessageManager");
}

template <>
std::shared_ptr<GuiManager> makeSubsystem<GuiManager>()
{
    return makeJournaledShared<GuiManager>("GuiManager");
}

template <>
std::shared_ptr<LuaManager> makeSubsystem<LuaManager>()
{
    return std::make_shared<LuaManager>();
}

template <>
std::shared_ptr<ScriptDataManager> makeSubsystem<ScriptDataManager>()
{
    return makeJournaledShared<ScriptDataManager>("ScriptDataManager");
}

// The object is a GenericDataStore, but the name passed along is that of the interface. The
// shared_ptr converts to the base type on return.
template <>
std::shared_ptr<GenericDataManager> makeSubsystem<GenericDataManager>()
{
    return makeJournaledShared<GenericDataStore>("GenericDataManager");
}

template <>
std::shared_ptr<ParticleSystemManager> makeSubsystem<ParticleSystemManager>()
{
    return makeJournaledShared<ParticleSystemManager>("ParticleSystemManager");
}

template <>
std::shared_ptr<EffectManager> makeSubsystem<EffectManager>()
{
    return makeJournaledShared<EffectManager>("EffectManager");
}
// The shared_ptr keeps the deleter of the concrete class it was created with, so releasing it
// through the interface pointer destroys the whole GameAudioManager.
template <>
std::shared_ptr<AudioManager> makeSubsystem<AudioManager>()
{
    return std::make_shared<GameAudioManager>();
}

template <>
std::shared_ptr<ContentManager> makeSubsystem<ContentManager>()
{
    return std::make_shared<UserGeneratedContentManager>();
}

template <>
std::shared_ptr<PopUpManager> makeSubsystem<PopUpManager>()
{
    // Pop-ups need the GUI to be seen and answered; without one the recording stand-in takes them.
    if (g_vorlixGuiSystem == nullptr) return std::make_shared<StandInPopUpManager>();
    auto popUps = std::make_shared<GuiPopUpManager>();
    // The view is built from a reference to the manager, so the manager has to exist first and
    // receives its view in a second step.
    popUps->setView(makeMyGuiPopUpView(*popUps));
    return popUps;
}

// Only constructs the manager. Vorlix::initialize then calls start() and startSecondStep(), in
// that order.
template <>
std::shared_ptr<WorkshopManager> makeSubsystem<WorkshopManager>()
{
    return std::make_shared<SteamWorkshopManager>();
}

// Vorlix passes the "TextureQuality" setting here. A later change goes through setTextureQuality
// on the same manager, not through a new one.
std::shared_ptr<ResourceManager> makeResourceManager(std::int32_t textureQuality)
{
    return std::make_shared<ResourceManager>(textureQuality);
}

// The result still needs init() with the client size; Vorlix::initialize gives up with code 5 when
// that fails.
std::shared_ptr<RenderStateManager> makeRenderStateManager(AppPlatform* platform)
{
    return std::make_shared<GameRenderStateManager>(platform);
}

// Vorlix passes the address of one member to all its states and goes on filling it in after they
// are created, so the struct must outlive them.
std::shared_ptr<MenuState> makeMenuState(GameStartupParams* params) { return std::make_shared<MenuState>(params); }

// The state receives a function that makes the editor GUI, not a finished one, so no TileEditorGui
// is built until the state calls it with its leave guard.
std::shared_ptr<GameState> makeTileEditorState(GameStartupParams* params)
{
    return std::make_shared<TileEditorState>(params, [](tilebuilder::TileEditorGui::LeaveGuard guard) {
        return std::make_unique<tilebuilder::TileEditorGui>(std::move(guard));
    });
}

std::shared_ptr<GameState> makeMapEditorState(GameStartupParams* params)
{
    return std::make_shared<MapEditorState>(params);
}

namespace {
// Starts from the default, so there is a password even without game settings. The factory
// callbacks call this themselves, so the setting is read when a server or connection is made, not
// when the factory is.
std::string connectionPassword()
{
    std::string password = kDefaultConnectionPassword;
    if (g_vorlixGameSettings != nullptr) g_vorlixGameSettings->getString("ConnectionPassword", password);
    return password;
}
}  // namespace

// Both callbacks capture nothing, so the factory can be copied and kept freely. Either may return
// null when the store link cannot be opened, and callers have to check for that.
NetworkFactory makeNetworkFactory()
{
    NetworkFactory factory;
    factory.makeListenServer = [](std::uint64_t storeUserId) -> std::shared_ptr<ListenServer> {
        std::shared_ptr<platform::store::PeerLink> link;
        // An id of 0 stops the test at once: no link is opened and the server gets a null one. For
        // any other id, a failed open returns null instead of a server without its link.
        if (storeUserId != 0 && !(link = openStoreLink(storeUserId))) return nullptr;
        return std::make_shared<LiveListenServer>(link, connectionPassword());
    };
    factory.makeClient = [](std::uint64_t storeUserId,
                            const std::shared_ptr<ListenServer>& ownServer,
                            const std::string& playerName) -> std::shared_ptr<SessionConnection> {
        // The cast gives null both for no server and for a server of another class; either way the
        // client is treated as having none of its own.
        auto server = std::dynamic_pointer_cast<LiveListenServer>(ownServer);
        // A host's client shares its server's link: one link per user.
        std::shared_ptr<platform::store::PeerLink> link = server ? server->storeLink() : nullptr;
        // The order of the tests matters. A host whose server has a link stops at !link and opens
        // no second one; a joining client with a non-zero id has no link yet and opens its own.
        if (storeUserId != 0 && !link && !(link = openStoreLink(storeUserId))) return nullptr;
        return std::make_shared<LiveConnection>(link, connectionPassword(), server, playerName);
    };
    return factory;
}

namespace {
// Gives one plain function per widget type, all with the same signature, which is what newDelegate
// needs. The new object is handed out through the reference, and its ownership goes with it.
template <typename WidgetType>
void createWidget(MyGUI::IObject*& object)
{
    object = new WidgetType();
}
}  // namespace

// MyGUI finds a factory by category and type name, so this has to run before a layout that uses
// one of these names is loaded. Renaming a string here breaks such layouts at run time, not at
// compile time.
void registerProgramWidgets(MyGUI::FactoryManager& factories)
{
    factories.registerFactory("Widget", "WrapPanel", MyGUI::newDelegate(&createWidget<MyGUI::WrapPanel>));
    factories.registerFactory("Widget", "StackPanel", MyGUI::newDelegate(&createWidget<MyGUI::StackPanel>));
    factories.registerFactory("Widget", "ScrollViewPanel",
                              MyGUI::newDelegate(&createWidget<MyGUI::ScrollViewPanel>));
    factories.registerFactory("Widget", "HyperTextBox", MyGUI::newDelegate(&createWidget<MyGUI::HyperTextBox>));
}
