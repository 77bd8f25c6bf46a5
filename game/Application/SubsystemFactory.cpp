#include "game/Application/SubsystemFactory.h"

#include <MyGUI_FactoryManager.h>

#include "game/Application/StandInServices.h"
#include "game/Gui/Widgets/StandInPanels.h"
#include "VorlixCommon/Network/DirectTransport.h"
#include "game/Network/LiveNetwork.h"
#include "game/Session/StandInManagers.h"
#include "game/States/PlayState.h"
#include "game/States/StandInStates.h"

template <>
std::shared_ptr<HarvestableManager> makeSubsystem<HarvestableManager>()
{
    return std::make_shared<StandInHarvestableManager>();
}

template <>
std::shared_ptr<Client2ServerEvents> makeSubsystem<Client2ServerEvents>()
{
    return std::make_shared<StandInClient2ServerEvents>();
}

template <>
std::shared_ptr<BlobDataUuidManager> makeSubsystem<BlobDataUuidManager>()
{
    return std::make_shared<StandInBlobDataUuidManager>();
}

template <>
std::shared_ptr<AreaTriggerManager> makeSubsystem<AreaTriggerManager>()
{
    return std::make_shared<StandInAreaTriggerManager>();
}

template <>
std::shared_ptr<ChatCommands> makeSubsystem<ChatCommands>()
{
    return std::make_shared<StandInChatCommands>();
}

template <>
std::shared_ptr<InventoryItemDescriptions> makeSubsystem<InventoryItemDescriptions>()
{
    return std::make_shared<StandInInventoryItemDescriptions>();
}

template <>
std::shared_ptr<RequestManager> makeSubsystem<RequestManager>()
{
    return std::make_shared<StandInRequestManager>();
}

template <>
std::shared_ptr<ContainerManager2> makeSubsystem<ContainerManager2>()
{
    return std::make_shared<StandInContainerManager2>();
}

template <>
std::shared_ptr<ProjectileManager> makeSubsystem<ProjectileManager>()
{
    return std::make_shared<StandInProjectileManager>();
}

template <>
std::shared_ptr<ToolManager> makeSubsystem<ToolManager>()
{
    return std::make_shared<StandInToolManager>();
}

template <>
std::shared_ptr<ClientUnitManager> makeSubsystem<ClientUnitManager>()
{
    return std::make_shared<StandInClientUnitManager>();
}

template <>
std::shared_ptr<PlayerManager> makeSubsystem<PlayerManager>()
{
    return std::make_shared<StandInPlayerManager>();
}

template <>
std::shared_ptr<MyPlayer> makeSubsystem<MyPlayer>()
{
    return std::make_shared<StandInMyPlayer>();
}

template <>
std::shared_ptr<ClientWorld> makeSubsystem<ClientWorld>()
{
    return std::make_shared<StandInClientWorld>();
}

template <>
std::shared_ptr<MessageManager> makeSubsystem<MessageManager>()
{
    return std::make_shared<StandInMessageManager>();
}

template <>
std::shared_ptr<GuiManager> makeSubsystem<GuiManager>()
{
    return std::make_shared<StandInGuiManager>();
}

template <>
std::shared_ptr<LuaManager> makeSubsystem<LuaManager>()
{
    return std::make_shared<StandInLuaManager>();
}

template <>
std::shared_ptr<ScriptDataManager> makeSubsystem<ScriptDataManager>()
{
    return std::make_shared<StandInScriptDataManager>();
}

template <>
std::shared_ptr<GenericDataManager> makeSubsystem<GenericDataManager>()
{
    return std::make_shared<StandInGenericDataManager>();
}

template <>
std::shared_ptr<ParticleSystemManager> makeSubsystem<ParticleSystemManager>()
{
    return std::make_shared<StandInParticleSystemManager>();
}

template <>
std::shared_ptr<EffectManager> makeSubsystem<EffectManager>()
{
    return std::make_shared<StandInEffectManager>();
}
template <>
std::shared_ptr<AudioManager> makeSubsystem<AudioManager>()
{
    return std::make_shared<StandInAudioManager>();
}

template <>
std::shared_ptr<ContentManager> makeSubsystem<ContentManager>()
{
    return std::make_shared<StandInContentManager>();
}

template <>
std::shared_ptr<PopUpManager> makeSubsystem<PopUpManager>()
{
    return std::make_shared<StandInPopUpManager>();
}

template <>
std::shared_ptr<WorkshopManager> makeSubsystem<WorkshopManager>()
{
    return std::make_shared<StandInWorkshopManager>();
}

std::shared_ptr<ResourceManager> makeResourceManager(std::int32_t textureQuality)
{
    return std::make_shared<StandInResourceManager>(textureQuality);
}

std::shared_ptr<RenderStateManager> makeRenderStateManager(AppPlatform* platform)
{
    return std::make_shared<StandInRenderStateManager>(platform);
}

std::shared_ptr<MenuState> makeMenuState(GameStartupParams* params) { return std::make_shared<StandInMenuState>(params); }

std::shared_ptr<GameState> makeTileEditorState(GameStartupParams* params)
{
    return std::make_shared<StandInTileEditorState>(params);
}

std::shared_ptr<GameState> makeMapEditorState(GameStartupParams* params)
{
    return std::make_shared<StandInMapEditorState>(params);
}

NetworkFactory makeNetworkFactory()
{
    NetworkFactory factory;
    factory.makeListenServer = [](std::uint64_t storeUserId) -> std::shared_ptr<ListenServer> {
        std::shared_ptr<platform::store::PeerLink> link;
        if (storeUserId != 0 && !(link = openStoreLink(storeUserId))) return nullptr;
        return std::make_shared<LiveListenServer>(link, kDefaultConnectionPassword);
    };
    factory.makeClient = [](std::uint64_t storeUserId,
                            const std::shared_ptr<ListenServer>& ownServer) -> std::shared_ptr<SessionConnection> {
        auto server = std::dynamic_pointer_cast<LiveListenServer>(ownServer);
        // A host's client shares its server's link: one link per user.
        std::shared_ptr<platform::store::PeerLink> link = server ? server->storeLink() : nullptr;
        if (storeUserId != 0 && !link && !(link = openStoreLink(storeUserId))) return nullptr;
        return std::make_shared<LiveConnection>(link, kDefaultConnectionPassword, server, "Player");
    };
    return factory;
}

namespace {
template <typename WidgetType>
void createWidget(MyGUI::IObject*& object)
{
    object = new WidgetType();
}
}  // namespace

void registerProgramWidgets(MyGUI::FactoryManager& factories)
{
    factories.registerFactory("Widget", "WrapPanel", MyGUI::newDelegate(&createWidget<StandInWidgets::WrapPanel>));
    factories.registerFactory("Widget", "StackPanel", MyGUI::newDelegate(&createWidget<StandInWidgets::StackPanel>));
    factories.registerFactory("Widget", "ScrollViewPanel",
                              MyGUI::newDelegate(&createWidget<StandInWidgets::ScrollViewPanel>));
    factories.registerFactory("Widget", "HyperTextBox", MyGUI::newDelegate(&createWidget<StandInWidgets::HyperTextBox>));
}
