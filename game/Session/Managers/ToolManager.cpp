/*
 * Gives tools their client-side behaviour and carries tool events to it. Loading the database
 * records which content folder a script tool's file lies in, and createToolImplementation builds a
 * LuaTool only for tools with such a record, so loading must come before script tools are bound.
 * Events from the network and from equipment changes meet in onToolStateEvent, which finds the
 * tool by id and passes the event to its implementation. The local player's toolbox is held weakly
 * and kept in step with tool ownership, while preview models are loaded on first use and cached by
 * tool uuid.
 */
#include "game/Session/Managers/ToolManager.h"

#include <algorithm>
#include <filesystem>

#include <json/json.h>

#include "VorlixCommon/Audio/AudioManagerInterface.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/DirectoryManager.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/MessageManager.h"
#include "VorlixCommon/Network/PlayerBase.h"
#include "VorlixCommon/ObjectModel/Characters/Character.h"
#include "VorlixCommon/ObjectModel/GOMBase.h"
#include "VorlixCommon/Scripting/LuaManager.h"
#include "VorlixCommon/Scripting/LuaVM.h"
#include "VorlixCommon/Tools/Tool.h"
#include "VorlixCommon/Tools/ToolNetworkData.h"
#include "VorlixCommon/Tools/ToolStateEvent.h"
#include "VorlixCommon/renderer/Renderable.h"
#include "VorlixCommon/renderer/RenderableLoader.h"
#include "game/Character/AnimatedCharacter.h"
#include "game/ObjectModel/CharacterGraphics.h"
#include "game/ObjectModel/GameObjectManager.h"
#include "game/Player/MyPlayer.h"
#include "game/Session/Managers/PlayerManager.h"
#include "game/Tools/ClientToolBase.h"
#include "game/Tools/ConnectTool.h"
#include "game/Tools/HandbookTool.h"
#include "game/Tools/LiftTool.h"
#include "game/Tools/LocalPlayerTools.h"
#include "game/Tools/LuaTool.h"
#include "game/Tools/PaintTool.h"
#include "game/Tools/SledgehammerTool.h"
#include "game/Tools/WeldTool.h"

// Set by the constructor; the destructor clears it only while it still names the manager being
// destroyed.
ToolManager* g_vorlixToolManager = nullptr;

namespace {

// Tool previews are drawn like parts.
constexpr const char* kPreviewMaterials = "$GAME_DATA/Objects/Materials/partmaterials.json";

// The kind keys in the order that decides a definition's kind.
constexpr const char* kToolKindKeys[] = {"script", "connect", "sledgehammer", "lift", "paint", "handbook", "weld"};

// The first key found in array order wins, so a definition with both "script" and "lift" is a
// script tool. The result points to a string literal and needs no freeing; null means no known
// kind or a definition that is not an object.
const char* toolKindOf(const Json::Value& definition)
{
    if (!definition.isObject()) return nullptr;
    for (const char* key : kToolKindKeys)
        if (definition.isMember(key)) return key;
    return nullptr;
}

// Gives an empty string when the script block or the field is missing or of another type. The
// definition itself must be an object, which the callers know from toolKindOf having returned
// "script".
std::string scriptField(const Json::Value& definition, const char* field)
{
    const Json::Value& script = definition["script"];
    if (!script.isObject() || !script[field].isString()) return {};
    return script[field].asString();
}

}  // namespace

// The receiver captures this manager by its bare pointer, so it must not outlive it; the
// destructor unregisters it.
ToolManager::ToolManager()
{
    g_vorlixToolManager = this;
    if (g_vorlixMessageManager != nullptr)
        g_vorlixMessageManager->registerReceiver(MessageManager::Receiver_ToolManager,
                                                 [this](BitStream& payload) { onToolMessage(payload); });
}

ToolManager::~ToolManager()
{
    if (g_vorlixMessageManager != nullptr) g_vorlixMessageManager->unregisterReceiver(MessageManager::Receiver_ToolManager);
    if (g_vorlixToolManager == this) g_vorlixToolManager = nullptr;
}

// Accepts only paths that start with a folder variable: "$GAME_DATA/Scripts/a.lua" gives the key
// "$GAME_DATA", provided the file really lies in that folder. The key is written on success only,
// so a refused path leaves the caller's string untouched.
bool ToolManager::resolveScriptContent(const std::string& path, std::string& contentKey)
{
    if (g_vorlixDirectoryManager == nullptr || path.empty() || path[0] != '$') return false;
    const std::size_t slash = path.find('/');
    if (slash == std::string::npos) return false;
    const std::string variable = path.substr(0, slash);
    const std::string folder = g_vorlixDirectoryManager->getPathVariable(variable);
    if (folder.empty()) return false;
    const std::string expanded = g_vorlixDirectoryManager->expandPath(path);
    if (expanded.empty()) return false;
    std::error_code error;
    // Canonical paths have their links and ".." parts resolved, so the comparison below sees real
    // locations. The call fails for a path that does not exist, which means a missing script file
    // is refused here too.
    const std::filesystem::path root = std::filesystem::canonical(folder, error);
    if (error) return false;
    // Links included: a link inside the folder that leads out of it does not count.
    const std::filesystem::path file = std::filesystem::canonical(expanded, error);
    if (error) return false;
    const auto mismatch = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (mismatch.first != root.end()) return false;
    contentKey = variable;
    return true;
}

// The base class loads first, then the script tools are checked and their files run. A refused or
// failing script is logged and the loop goes on, so one bad tool does not stop the others.
void ToolManager::loadToolDatabase()
{
    ToolManagerBase::loadToolDatabase();
    for (const Uuid& uuid : getToolUuids()) {
        const Json::Value& definition = *findDefinition(uuid);
        const char* kind = toolKindOf(definition);
        if (kind == nullptr || std::string(kind) != "script") continue;
        const std::string file = scriptField(definition, "file");
        if (file.empty()) continue;
        std::string contentKey;
        if (!resolveScriptContent(file, contentKey)) {
            // Code outside every content folder would run without a content's sandbox: never.
            LOG_ERROR("Script tool ", uuid, ": '", printablePath(file), "' lies outside every content folder; not run");
            continue;
        }
        // Recorded before the VM is looked at, so the tool can still get its LuaTool when no VM is
        // running or the file fails to run.
        m_scriptContent[uuid] = contentKey;
        if (g_vorlixLuaManager == nullptr || !g_vorlixLuaManager->getCurrentVM()) continue;
        const Uuid env = g_vorlixLuaManager->getContentEnvironment(file);
        if (!g_vorlixLuaManager->getCurrentVM()->doFile(file, env)) LOG_ERROR("Script tool ", uuid, ": '", file, "' failed to run");
    }
}

// Null means the tool has no behaviour: no known kind, an unreadable uuid, or a script file that
// was not accepted at load. Script tools are looked up by uuid in the record made by
// loadToolDatabase, so asking for one before loading gives null.
std::shared_ptr<IToolImpl> ToolManager::createToolImplementation(const Json::Value& definition)
{
    const char* kind = toolKindOf(definition);
    if (kind == nullptr) return nullptr;
    if (std::string(kind) == "script") {
        // A script tool whose file was refused at load gets no behaviour, so its script never runs.
        Uuid uuid;
        try {
            uuid = uuidFromString(definition["uuid"].asString());
        } catch (const BadUuidCast&) {
            return nullptr;
        }
        const auto content = m_scriptContent.find(uuid);
        if (content == m_scriptContent.end()) return nullptr;
        return std::make_shared<LuaTool>(scriptField(definition, "file"), scriptField(definition, "class"), content->second);
    }
    if (std::string(kind) == "connect") return std::make_shared<ConnectTool>();
    if (std::string(kind) == "weld") return std::make_shared<WeldTool>();
    if (std::string(kind) == "lift") return std::make_shared<LiftTool>();
    if (std::string(kind) == "paint") return std::make_shared<PaintTool>();
    if (std::string(kind) == "sledgehammer") return std::make_shared<SledgehammerTool>();
    if (std::string(kind) == "handbook") return std::make_shared<HandbookTool>();
    // The branches above cover every key in kToolKindKeys, so this is reached only if a key is
    // added there without a branch of its own.
    return std::make_shared<ClientToolBase>();
}

// Looks for the "paint" key directly, not through toolKindOf, so the order of the kinds plays no
// part. Other definitions have no network data and get null.
std::unique_ptr<IToolNetworkData> ToolManager::createToolNetworkData(const Json::Value& definition)
{
    if (definition.isObject() && definition.isMember("paint")) return std::make_unique<PaintToolNetworkData>();
    return nullptr;
}

// Gives -1 while there is no local player or it has no record yet. Callers that compare owners
// must rule out -1 first, or an owner of -1 would match a missing player.
std::int32_t ToolManager::localPlayerId() const
{
    const PlayerBase* player = g_vorlixMyPlayer != nullptr ? g_vorlixMyPlayer->getPlayer() : nullptr;
    return player != nullptr ? static_cast<std::int32_t>(player->getId()) : -1;
}

// Does nothing until attachLocalPlayer has set the toolbox, or after that toolbox is gone.
// Implementations that are not a ClientToolBase are left out by the cast.
void ToolManager::addLocalTool(const std::shared_ptr<Tool>& tool)
{
    const std::shared_ptr<LocalPlayerTools> local = m_localTools.lock();
    if (!local || !tool) return;
    auto implementation = std::dynamic_pointer_cast<ClientToolBase>(bindImplementation(tool));
    if (implementation) local->toolBox().addClientTool(implementation, localPlayerId());
}

// Tools the player already owns are added here; later ones arrive through onToolOwnerChanged.
// Without a player record none can be listed yet, and the toolbox starts empty.
std::shared_ptr<LocalPlayerTools> ToolManager::attachLocalPlayer(MyPlayer& player)
{
    Inventory::Services services;
    // Equipping is the local player's own sound: a one-shot that follows the player.
    services.playSound = [](const std::string& name) {
        if (g_vorlixAudioManagerInterface != nullptr) g_vorlixAudioManagerInterface->playEvent(name);
    };
    auto local = std::make_shared<LocalPlayerTools>(std::move(services));
    // Must come before the loop, since addLocalTool reaches the toolbox through this pointer. It
    // is weak, so this manager does not keep the toolbox alive.
    m_localTools = local;
    player.setTools(local);
    if (const PlayerBase* record = player.getPlayer())
        for (const auto& tool : getPlayerTools(static_cast<std::int32_t>(record->getId()))) addLocalTool(tool);
    return local;
}

// Expects the tool to carry its new owner already, with the old one passed in. For local player 3,
// a change from 3 to 5 removes the tool from the toolbox, and one from 5 to 3 adds it.
void ToolManager::onToolOwnerChanged(std::uint32_t toolId, std::int32_t previousOwner)
{
    const std::shared_ptr<Tool> tool = getTool(toolId);
    const std::int32_t local = localPlayerId();
    if (!tool || local == -1) return;
    const std::shared_ptr<LocalPlayerTools> tools = m_localTools.lock();
    if (previousOwner == local && tools) {
        if (auto implementation = std::dynamic_pointer_cast<ClientToolBase>(tool->getImplementation()))
            tools->toolBox().removeClientTool(implementation);
    }
    if (tool->getPlayerId() == local) addLocalTool(tool);
}

// The character's model takes the new item whoever owns it, while the local inventory follows only
// the local user's own character. The events go out last, "equip" to the new tool before "unequip"
// to the old one. An item with a negative instance id names no tool and sends no event.
void ToolManager::onEquippedToolChanged(Character& character, const ItemData& newItem, const ItemData& oldItem)
{
    const std::shared_ptr<Tool> newTool = newItem.instanceId >= 0 ? getTool(static_cast<std::uint32_t>(newItem.instanceId)) : nullptr;
    const std::shared_ptr<Tool> oldTool = oldItem.instanceId >= 0 ? getTool(static_cast<std::uint32_t>(oldItem.instanceId)) : nullptr;
    if (g_vorlixGameObjectManager != nullptr) {
        if (const auto graphics = g_vorlixGameObjectManager->getCharacterGraphics(character.getId()))
            if (const auto& model = graphics->getAnimatedCharacter()) model->setEquippedItem(newItem);
    }
    if (g_vorlixMyPlayer != nullptr) {
        const PlayerBase* player = g_vorlixMyPlayer->getPlayer();
        if (player != nullptr && player->getUserId() == character.getOwnerId()) g_vorlixMyPlayer->tools().onEquippedItemChanged(newItem);
    }
    if (newTool) onToolStateEvent(ToolStateEvent(static_cast<std::uint32_t>(newTool->getId()), "equip"));
    if (oldTool) onToolStateEvent(ToolStateEvent(static_cast<std::uint32_t>(oldTool->getId()), "unequip"));
}

void ToolManager::onToolMessage(BitStream& payload)
{
    ToolStateEvent event;
    // A truncated event reaches no tool.
    if (!event.readPayload(payload)) {
        // Rate limited, so a run of damaged messages cannot fill the log.
        VORLIX_LOG_LIMITED(LogColour::Plain, LogFlag::Network,
                           logChannel(LogFlag::Network, "Truncated tool state event dropped"));
        return;
    }
    onToolStateEvent(event);
}

void ToolManager::onToolStateEvent(const ToolStateEvent& event)
{
    // Every peer's events pass here, each logged as a plain line (peers' floods are cut short
    // by the host's per-client event budget before they reach this).
    logInfo(event.toString());
    // Checked after the logging above, so an invalid event still shows in the log but goes no
    // further. An event for an id with no tool here is dropped the same way, without an error.
    if (!event.valid) return;
    const std::shared_ptr<Tool> tool = getTool(event.toolId);
    if (!tool) return;
    if (const std::shared_ptr<IToolImpl> implementation = bindImplementation(tool)) (void)implementation->onToolStateEvent(event);
}

// Any missing or malformed definition gives the default rotation, so the caller needs no error
// path. Entries after the ninth are ignored.
ToolManager::Rotation ToolManager::getPreviewRotation(const Uuid& toolUuid) const
{
    Rotation rotation{{{-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}}};
    const Json::Value* definition = findDefinition(toolUuid);
    if (definition == nullptr || !definition->isObject()) return rotation;
    const Json::Value& values = (*definition)["previewRotation"];
    if (!values.isArray() || values.size() < 9) return rotation;
    // All nine values are checked before the first is written; otherwise a bad one halfway would
    // leave a mix of the default and the definition's matrix.
    for (Json::ArrayIndex i = 0; i < 9; ++i)
        if (!values[i].isNumeric()) return rotation;
    // The definition lists the matrix column by column, while the result is indexed by row first.
    // Values 0 to 2 fill the first column, and value 5, with column 1 and row 2, goes to
    // rotation[2][1].
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) rotation[row][column] = values[Json::ArrayIndex(3 * column + row)].asFloat();
    return rotation;
}

// Null means an unknown tool, no model or a failed load. An unknown tool is not cached, so it can
// still be found once its definition has been loaded.
std::shared_ptr<rend::Renderable> ToolManager::getPreviewRenderable(const Uuid& toolUuid) const
{
    const auto cached = m_previewRenderables.find(toolUuid);
    if (cached != m_previewRenderables.end()) return cached->second;
    const Json::Value* definition = findDefinition(toolUuid);
    if (definition == nullptr) return nullptr;
    std::shared_ptr<rend::Renderable> renderable;
    // The shared null value stands in when the definition is not an object, and a missing key
    // reads as null too, so the string test below covers both cases.
    const Json::Value& path = definition->isObject() ? (*definition)["previewRenderable"] : Json::Value::nullSingleton();
    // A kind without a model reads nothing: an empty path is no file to complain about.
    if (path.isString() && !path.asString().empty()) {
        RenderableLoadOptions options;
        options.materialListPath = kPreviewMaterials;
        std::shared_ptr<RenderableMetaData> meta;
        renderable = RenderableUtil::loadRenderable(path.asString(), meta, true, options);
    }
    // A null result is stored as well, so a missing or broken model is tried once and not again at
    // each request.
    m_previewRenderables.emplace(toolUuid, renderable);
    return renderable;
}

// Follows the tool to its owner, to the owner's character and to that character's world. If a link
// is missing it logs an error and returns 0, which is also the number of a real world, so the
// value alone does not tell a failure.
std::uint16_t ToolManager::getToolWorldId(std::uint32_t toolId) const
{
    const std::shared_ptr<Tool> tool = getTool(toolId);
    const PlayerBase* player = tool && g_vorlixPlayerManager != nullptr ? g_vorlixPlayerManager->getPlayer(tool->getPlayerId()) : nullptr;
    const std::shared_ptr<Character> character = player != nullptr ? player->getCharacter() : nullptr;
    if (!character) {
        LOG_ERROR("Can not find world id for tool id: ", toolId);
        return 0;
    }
    return character->getWorldId();
}
