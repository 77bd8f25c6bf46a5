#pragma once
// The engine side of tools. On the server it creates one Tool per tool kind for every player,
// offers the tools to replication and prunes destroyed ones; on every peer it keeps all tools of
// the session by object id, binds a behaviour (IToolImpl) to the tools that need one and fans
// the frame's phases out to those behaviours. It also carries the two tool protocols: message 172
// (a client's tool network data) and tool state events (broadcast receiver type 0).
//
// The tool map changes only in the synchronized phase and on the main thread; update runs on the
// simulation chore and only calls into the behaviours.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/Map.h"
#include "VorlixCommon/Framework/Queue.h"
#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/ObjectModel/Containers/Container2.h"

namespace Json {
class Value;
}
class BitStream;
class Character;
class IToolImpl;
class IToolNetworkData;
class Tool;

class ToolManagerBase {
public:
    static constexpr const char* kToolDatabasePath = "$GAME_DATA/Character/tool_database.json";

    ToolManagerBase();
    virtual ~ToolManagerBase();
    ToolManagerBase(const ToolManagerBase&) = delete;
    ToolManagerBase& operator=(const ToolManagerBase&) = delete;

    virtual void loadToolDatabase();
    // Reads the definitions of the file at path. A missing, empty or malformed file logs an error
    // and adds nothing; an entry whose "uuid" is not a uuid is logged and skipped.
    void parseToolDatabase(const std::string& path);
    virtual void cleanUp();
    virtual void synchronizedUpdate(float dt);
    virtual void onGameTick(std::uint32_t ticks);
    virtual void update(float dt);
    virtual void synchronize(float dt);
    virtual void onToolOwnerChanged(std::uint32_t toolId, std::int32_t previousOwner) = 0;
    virtual void onEquippedToolChanged(Character& character, const ItemData& newItem, const ItemData& oldItem) {}
    virtual std::shared_ptr<IToolImpl> createToolImplementation(const Json::Value& definition) = 0;
    virtual std::unique_ptr<IToolNetworkData> createToolNetworkData(const Json::Value& definition) = 0;

    // ---- Definitions ---------------------------------------------------------------------------
    // Definition order.
    std::vector<Uuid> getToolUuids() const;
    // Null when no definition has the uuid.
    const Json::Value* findDefinition(const Uuid& typeId) const;
    bool isToolUuid(const Uuid& typeId) const { return findDefinition(typeId) != nullptr; }

    // ---- Tools ---------------------------------------------------------------------------------
    // Server only: a new tool of the kind owned by the player (empty, with an error, on a client).
    std::shared_ptr<Tool> createTool(const Uuid& typeId, std::int32_t ownerPlayerId);
    // One tool of every definition, in definition order.
    void createPlayerTools(std::int32_t playerId);
    // Attaches the kind's network data and files the tool under its id.
    void addTool(const std::shared_ptr<Tool>& tool);
    std::shared_ptr<Tool> getTool(std::uint32_t toolId) const;
    std::vector<std::shared_ptr<Tool>> getPlayerTools(std::int32_t playerId) const;
    std::shared_ptr<Tool> findPlayerTool(const Uuid& typeId, std::int32_t playerId) const;
    std::uint32_t getToolCount() const { return m_tools.count(); }
    const Map<std::uint32_t, std::shared_ptr<Tool>>& getToolMap() const { return m_tools; }
    std::shared_ptr<IToolImpl> createImplementation(const Uuid& typeId);
    // The tool's behaviour, made and initialised on first use; empty (with an assertion) for a
    // kind without one.
    std::shared_ptr<IToolImpl> bindImplementation(const std::shared_ptr<Tool>& tool);
    // A script instance was made for the tool; false for an unknown tool.
    bool setToolScriptRef(std::uint32_t toolId, std::int32_t ref);

    // ---- Message 172 ---------------------------------------------------------------------------
    bool hasDirtyTools() const { return !m_dirtyTools.empty(); }
    // Client: takes the next dirty tool id and writes the id and the tool's values. False, with
    // nothing written, when that tool is gone: then no message may go out.
    bool writeNextDirtyTool(BitStream& stream);
    // Server: the values the sender's client sent for one of its tools. A tool of another player,
    // an unknown tool, and values that do not fill the message exactly are refused with a log
    // line and change nothing. True when the message was taken.
    bool readToolState(std::uint32_t toolId, BitStream& stream, std::int32_t senderPlayerId);

    // ---- Tool state events from clients -----------------------------------------------------------
    // Server: whether one receiver-type-0 payload that a client sent may go on to the others: a
    // valid event, complete and with nothing after it, for a tool the sender's player owns.
    // Otherwise false, with the reason.
    bool acceptToolStateRecord(BitStream payload, std::int32_t senderPlayerId, std::string& refusal) const;

protected:
    Map<Uuid, std::shared_ptr<const Json::Value>> m_definitions{1};
    Map<std::uint32_t, std::shared_ptr<Tool>> m_tools{1};
    Queue<std::uint32_t> m_dirtyTools{1, 1};
};

// Null while no session holds a tool manager.
extern ToolManagerBase* g_vorlixToolManagerBase;
