/*
 * Declares the functions through which the application obtains its services, states and
 * networking, using forward declarations so that including it pulls in no subsystem header. A
 * caller names the interface as the template argument of makeSubsystem, or calls a named function
 * when there is something to pass in. Objects come back in a shared_ptr, and any further start-up
 * is left to the caller.
 */
#pragma once
// The one place that chooses which class implements each subsystem interface. Subsystems that
// are not built yet get their stand-ins here; nothing else names a stand-in class.
#include <cstdint>
#include <memory>

namespace MyGUI {
class FactoryManager;
}

// Incomplete types are enough to declare these functions, even for NetworkFactory, which is
// returned by value. Code that calls makeNetworkFactory or uses a returned object has to include
// the full definition itself.
class AppPlatform;
class AudioManager;
class ContentManager;
class GameState;
class MenuState;
class PopUpManager;
class RenderStateManager;
class ResourceManager;
class WorkshopManager;
struct GameStartupParams;
struct NetworkFactory;

class AreaTriggerManager;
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
class ToolManager;

// The general template has no body, so asking for an interface without a specialization compiles
// but fails at link time.
template <typename Interface>
std::shared_ptr<Interface> makeSubsystem();

// A specialization must be declared before its first use in each source file that uses it. A new
// interface therefore needs a forward declaration above, a line here and a definition in the .cpp.
template <>
std::shared_ptr<HarvestableManager> makeSubsystem<HarvestableManager>();
template <>
std::shared_ptr<Client2ServerEvents> makeSubsystem<Client2ServerEvents>();
template <>
std::shared_ptr<BlobDataUuidManager> makeSubsystem<BlobDataUuidManager>();
template <>
std::shared_ptr<AreaTriggerManager> makeSubsystem<AreaTriggerManager>();
template <>
std::shared_ptr<ChatCommands> makeSubsystem<ChatCommands>();
template <>
std::shared_ptr<InventoryItemDescriptions> makeSubsystem<InventoryItemDescriptions>();
template <>
std::shared_ptr<RequestManager> makeSubsystem<RequestManager>();
template <>
std::shared_ptr<ContainerManager2> makeSubsystem<ContainerManager2>();
template <>
std::shared_ptr<ProjectileManager> makeSubsystem<ProjectileManager>();
template <>
std::shared_ptr<ToolManager> makeSubsystem<ToolManager>();
template <>
std::shared_ptr<ClientUnitManager> makeSubsystem<ClientUnitManager>();
template <>
std::shared_ptr<PlayerManager> makeSubsystem<PlayerManager>();
template <>
std::shared_ptr<MyPlayer> makeSubsystem<MyPlayer>();
template <>
std::shared_ptr<ClientWorld> makeSubsystem<ClientWorld>();
template <>
std::shared_ptr<MessageManager> makeSubsystem<MessageManager>();
template <>
std::shared_ptr<GuiManager> makeSubsystem<GuiManager>();
template <>
std::shared_ptr<LuaManager> makeSubsystem<LuaManager>();
template <>
std::shared_ptr<ScriptDataManager> makeSubsystem<ScriptDataManager>();
template <>
std::shared_ptr<GenericDataManager> makeSubsystem<GenericDataManager>();
template <>
std::shared_ptr<ParticleSystemManager> makeSubsystem<ParticleSystemManager>();
template <>
std::shared_ptr<EffectManager> makeSubsystem<EffectManager>();
template <>
std::shared_ptr<AudioManager> makeSubsystem<AudioManager>();
template <>
std::shared_ptr<ContentManager> makeSubsystem<ContentManager>();
template <>
std::shared_ptr<PopUpManager> makeSubsystem<PopUpManager>();
template <>
std::shared_ptr<WorkshopManager> makeSubsystem<WorkshopManager>();

// A named function because makeSubsystem takes no arguments.
std::shared_ptr<ResourceManager> makeResourceManager(std::int32_t textureQuality);
// The platform clears and presents the frames.
std::shared_ptr<RenderStateManager> makeRenderStateManager(AppPlatform* platform);

// Keeps the MenuState type in its result, while the two editor states come back as plain GameState
// pointers.
std::shared_ptr<MenuState> makeMenuState(GameStartupParams* params);
std::shared_ptr<GameState> makeTileEditorState(GameStartupParams* params);
std::shared_ptr<GameState> makeMapEditorState(GameStartupParams* params);

// The session's client connection and the host's listen server.
NetworkFactory makeNetworkFactory();

// The program's own widget types, under the names the layouts use.
void registerProgramWidgets(MyGUI::FactoryManager& factories);
