#pragma once
// The game's tool manager: it knows the tool kinds of the tool database, makes their behaviours
// and network data, runs each script tool's file once at load, hands the local player's tools to
// its tool box, and turns equip changes and received tool state events into the behaviours'
// state events.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "VorlixCommon/Tools/ToolManagerBase.h"

class BitStream;
class LocalPlayerTools;
namespace rend {
class Renderable;
}
class MyPlayer;
struct ToolStateEvent;

class ToolManager : public ToolManagerBase {
public:
    using Rotation = std::array<std::array<float, 3>, 3>;

    // Registers the tool state events' receiver (type 0) with the session's message manager.
    ToolManager();
    ~ToolManager() override;

    // The base load, then each kind's preparation: a script tool's file runs once, when it lies
    // inside a content folder.
    void loadToolDatabase() override;
    void onToolOwnerChanged(std::uint32_t toolId, std::int32_t previousOwner) override;
    void onEquippedToolChanged(Character& character, const ItemData& newItem, const ItemData& oldItem) override;
    std::shared_ptr<IToolImpl> createToolImplementation(const Json::Value& definition) override;
    std::unique_ptr<IToolNetworkData> createToolNetworkData(const Json::Value& definition) override;

    // Receiver type 0: the valid byte, then the event. A payload cut short is dropped.
    void onToolMessage(BitStream& payload);
    void onToolStateEvent(const ToolStateEvent& event);

    // The inventory's preview rotation of a tool item: rows (-1, 0, 0), (0, 0, 1), (0, 1, 0)
    // unless the definition's "previewRotation" holds nine numbers (listed column by column).
    Rotation getPreviewRotation(const Uuid& toolUuid) const;
    // The model the item windows turn for a tool item: the definition's "previewRenderable", read
    // once per tool kind with the parts' materials. Empty for a kind without one, or that is no
    // tool (which is not remembered). Callers draw a renderable of their own with its levels: the
    // one kept here is shared.
    std::shared_ptr<rend::Renderable> getPreviewRenderable(const Uuid& toolUuid) const;
    // The world of the tool's owner's character; 0, with an error, when any link is missing.
    std::uint16_t getToolWorldId(std::uint32_t toolId) const;

    // Gives the local player its tool box and inventory view and files the tools it already owns.
    std::shared_ptr<LocalPlayerTools> attachLocalPlayer(MyPlayer& player);
    std::shared_ptr<LocalPlayerTools> getLocalTools() const { return m_localTools.lock(); }

    // Whether a script may run: a path that starts with a registered path variable ("$GAME_DATA",
    // a content's variable) and, resolved with its links, stays inside that variable's folder.
    // contentKey is the variable then.
    static bool resolveScriptContent(const std::string& path, std::string& contentKey);

private:
    std::int32_t localPlayerId() const;
    void addLocalTool(const std::shared_ptr<Tool>& tool);

    std::weak_ptr<LocalPlayerTools> m_localTools;
    // The content of each script tool kind whose file was found inside one.
    std::map<Uuid, std::string> m_scriptContent;
    mutable std::map<Uuid, std::shared_ptr<rend::Renderable>> m_previewRenderables;
};

extern ToolManager* g_vorlixToolManager;
