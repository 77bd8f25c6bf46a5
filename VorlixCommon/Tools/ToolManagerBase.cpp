/*
 * Ties tool definitions, tools and their behaviours together. A definition parsed from JSON is
 * looked up by uuid when a tool is added, to build its network data, and again when a behaviour is
 * bound; virtual factories make both, so a subclass picks the concrete types. The frame phases
 * walk the tool map and pass over tools with no behaviour. onGameTick queues the ids of tools with
 * dirty values, writeNextDirtyTool takes them off again, and readToolState applies such values on
 * the server.
 */
#include "VorlixCommon/Tools/ToolManagerBase.h"

#include <algorithm>

#include <json/json.h>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/LogRateLimiter.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/NetObjManager.h"
#include "VorlixCommon/ObjectModel/UniqueIdProvider.h"
#include "VorlixCommon/Tools/IToolImpl.h"
#include "VorlixCommon/Tools/Tool.h"
#include "VorlixCommon/Tools/ToolNetworkData.h"
#include "VorlixCommon/Tools/ToolStateEvent.h"

ToolManagerBase* g_vorlixToolManagerBase = nullptr;

namespace {
// A plain function, so its condition is evaluated on each call. onGameTick relies on that: it
// removes tools inside the argument.
void toolManagerAssert(bool condition, const char* text, int line)
{
    if (!condition) assertFailed(text, "ToolManagerBase", line);
}
}  // namespace

ToolManagerBase::ToolManagerBase() { g_vorlixToolManagerBase = this; }

ToolManagerBase::~ToolManagerBase()
{
    // If another manager has registered itself since, its pointer is left in place.
    if (g_vorlixToolManagerBase == this) g_vorlixToolManagerBase = nullptr;
}

// ---- Definitions ------------------------------------------------------------------------------------

void ToolManagerBase::loadToolDatabase() { parseToolDatabase(kToolDatabasePath); }

void ToolManagerBase::parseToolDatabase(const std::string& path)
{
    const std::string text = readTextFile(path);
    if (text.empty()) {
        LOG_ERROR("Unable to read file: ", path);
        return;
    }
    Json::CharReaderBuilder builder;
    builder["collectComments"] = true;
    Json::Value root;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // A file can parse and still hold, say, an array at the top. It is refused here, because
    // JsonCpp's lookup by name needs an object.
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject()) {
        LOG_ERROR("Unable to parse file: ", path);
        return;
    }
    // A missing "toolList" gives a null value, which is no array, so the load ends without a log
    // line.
    const Json::Value& list = root["toolList"];
    if (!list.isArray()) return;
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        const Json::Value& entry = list[i];
        // An entry that is no object and one without "uuid" both give a null value here, and so
        // take the same path as malformed text.
        const Json::Value& uuidText = entry.isObject() ? entry["uuid"] : Json::Value::nullSingleton();
        Uuid uuid;
        try {
            if (!uuidText.isString()) throw BadUuidCast();
            uuid = uuidFromString(uuidText.asString());
        } catch (const BadUuidCast&) {
            // One bad entry must not cost the session its other tools.
            LOG_ERROR("Invalid uuid in ", path, ": tool entry ", i, " skipped");
            continue;
        }
        // Nil is the kind of a replica whose creation data has not been read. A definition filed
        // under it would match such tools.
        if (uuid.isNil()) {
            LOG_ERROR("Invalid uuid in ", path, ": tool entry ", i, " skipped");
            continue;
        }
        // The map gets its own copy of the entry, since root is gone when this function returns.
        m_definitions.set(uuid, std::make_shared<const Json::Value>(entry));
    }
}

std::vector<Uuid> ToolManagerBase::getToolUuids() const
{
    std::vector<Uuid> uuids;
    for (std::uint32_t i = 0; i < m_definitions.count(); ++i) uuids.push_back(m_definitions.keyAt(i));
    return uuids;
}

// The pointer belongs to m_definitions: it is for use while the entry stays there, not for
// deleting.
const Json::Value* ToolManagerBase::findDefinition(const Uuid& typeId) const
{
    auto found = m_definitions.find(typeId);
    return found.found() ? found.value().get() : nullptr;
}

// ---- Tools --------------------------------------------------------------------------------------------

std::shared_ptr<Tool> ToolManagerBase::createTool(const Uuid& typeId, std::int32_t ownerPlayerId)
{
    if (!SharedCore::isServer()) {
        LOG_ERROR("Attempted to run ToolManagerBase::createTool on client O.o");
        toolManagerAssert(false, "\"Attempted to run ToolManagerBase::createTool on client O.o\" && false", __LINE__);
        return nullptr;
    }
    const std::int32_t id =
        g_vorlixUniqueIdProvider != nullptr ? g_vorlixUniqueIdProvider->getNextId(UniqueIdKind::Tool) : 0;
    auto tool = std::make_shared<Tool>(id, typeId);
    tool->setSelf(tool);
    tool->checkTypeId();
    // The data goes on before the owner, so a tool box that takes the tool sees it whole.
    addTool(tool);
    // The tool starts at kNoOwner, so giving it to player 3 reports a change from -1. It is in the
    // map by then, and a handler can find it with getTool.
    tool->setOwner(ownerPlayerId);
    tool->markChanged();
    return tool;
}

void ToolManagerBase::createPlayerTools(std::int32_t playerId)
{
    // On a client, each kind logs its own error and no tool is made.
    for (const Uuid& uuid : getToolUuids()) (void)createTool(uuid, playerId);
}

void ToolManagerBase::addTool(const std::shared_ptr<Tool>& tool)
{
    if (!tool) return;
    // The kind must be known by now. A tool that still has the nil kind finds no definition and
    // gets no network data, and its update state is then read as the owner alone. Adding a tool a
    // second time replaces its network data, so the values it held are lost.
    const Json::Value* definition = findDefinition(tool->getToolTypeId());
    tool->setNetworkData(definition != nullptr ? createToolNetworkData(*definition) : nullptr);
    m_tools.set(static_cast<std::uint32_t>(tool->getId()), tool);
}

std::shared_ptr<Tool> ToolManagerBase::getTool(std::uint32_t toolId) const
{
    auto found = m_tools.find(toolId);
    return found.found() ? found.value() : nullptr;
}

// Tools that arrived as 12, 4, 9 come back as 4, 9, 12, so the result does not depend on arrival
// order.
std::vector<std::shared_ptr<Tool>> ToolManagerBase::getPlayerTools(std::int32_t playerId) const
{
    std::vector<std::shared_ptr<Tool>> tools;
    for (std::uint32_t i = 0; i < m_tools.count(); ++i)
        if (m_tools.valueAt(i)->getPlayerId() == playerId) tools.push_back(m_tools.valueAt(i));
    // The map keeps them in the order they arrived, which replication does not fix.
    std::sort(tools.begin(), tools.end(), [](const auto& a, const auto& b) { return a->getId() < b->getId(); });
    return tools;
}

// Takes the first match in map order. With two tools of one kind, unlike getPlayerTools, the lower
// id does not decide.
std::shared_ptr<Tool> ToolManagerBase::findPlayerTool(const Uuid& typeId, std::int32_t playerId) const
{
    for (std::uint32_t i = 0; i < m_tools.count(); ++i) {
        const std::shared_ptr<Tool>& tool = m_tools.valueAt(i);
        if (tool->getPlayerId() == playerId && tool->getToolTypeId() == typeId) return tool;
    }
    return nullptr;
}

std::shared_ptr<IToolImpl> ToolManagerBase::createImplementation(const Uuid& typeId)
{
    const Json::Value* definition = findDefinition(typeId);
    return definition != nullptr ? createToolImplementation(*definition) : nullptr;
}

std::shared_ptr<IToolImpl> ToolManagerBase::bindImplementation(const std::shared_ptr<Tool>& tool)
{
    if (!tool) return nullptr;
    // Repeated calls hand back the same behaviour and do not initialise it again.
    if (tool->getImplementation()) return tool->getImplementation();
    std::shared_ptr<IToolImpl> implementation = createImplementation(tool->getToolTypeId());
    // Reached both for a uuid with no definition and for a definition the factory makes nothing
    // from.
    if (!implementation) {
        toolManagerAssert(false, "pToolImplementation", __LINE__);
        return nullptr;
    }
    // The tool has no behaviour yet while initialize runs, so a call to bindImplementation from
    // inside it would make a second one.
    implementation->initialize(tool);
    tool->setImplementation(implementation);
    return implementation;
}

bool ToolManagerBase::setToolScriptRef(std::uint32_t toolId, std::int32_t ref)
{
    const std::shared_ptr<Tool> tool = getTool(toolId);
    if (!tool) return false;
    // Without a behaviour the ref is dropped and the result is still true: it tells whether the
    // tool exists, not whether the ref was kept.
    if (tool->getImplementation()) tool->getImplementation()->setScriptRef(ref);
    return true;
}

// ---- Phases ---------------------------------------------------------------------------------------------

void ToolManagerBase::synchronizedUpdate(float dt)
{
    for (std::uint32_t i = 0; i < m_tools.count(); ++i)
        if (const auto& implementation = m_tools.valueAt(i)->getImplementation()) implementation->synchronizedUpdate(dt);
}

void ToolManagerBase::update(float dt)
{
    // The behaviour is held by reference to the tool's own pointer, so it must not unbind itself
    // during the call.
    for (std::uint32_t i = 0; i < m_tools.count(); ++i)
        if (const auto& implementation = m_tools.valueAt(i)->getImplementation()) implementation->update(dt);
}

void ToolManagerBase::synchronize(float)
{
    for (std::uint32_t i = 0; i < m_tools.count(); ++i)
        if (const auto& implementation = m_tools.valueAt(i)->getImplementation()) implementation->synchronize();
}

void ToolManagerBase::onGameTick(std::uint32_t)
{
    // Removal waits until the walk is over, so the index loop does not run over a map that shrinks
    // under it.
    std::vector<std::uint32_t> destroyed;
    for (std::uint32_t i = 0; i < m_tools.count(); ++i) {
        const std::shared_ptr<Tool>& tool = m_tools.valueAt(i);
        if (g_vorlixNetObjManager != nullptr) g_vorlixNetObjManager->onNetObjChanged(tool);
        // The flag stays set until writeNextDirtyTool has written the values, so ticks that pass
        // before then push the id again.
        if (tool->getNetworkData() != nullptr && tool->getNetworkData()->isDirty())
            m_dirtyTools.push(static_cast<std::uint32_t>(tool->getId()));
        if (tool->wantsDestruction()) destroyed.push_back(static_cast<std::uint32_t>(tool->getId()));
    }
    for (std::uint32_t id : destroyed) {
        // A behaviour still bound hears of its end before the tool goes.
        if (const std::shared_ptr<Tool> tool = getTool(id); tool && tool->getImplementation()) {
            tool->getImplementation()->destroy();
            tool->setImplementation(nullptr);
        }
        // The map gives up its reference here; the tool itself lives on while someone else holds
        // one.
        toolManagerAssert(m_tools.remove(id), "count", __LINE__);
    }
}

void ToolManagerBase::cleanUp()
{
    // Behaviours end while the map is still whole, so a destroy() can look up other tools.
    // Definitions and queued dirty ids stay; an id whose tool is gone is dropped when
    // writeNextDirtyTool reaches it.
    for (std::uint32_t i = 0; i < m_tools.count(); ++i) {
        const std::shared_ptr<Tool>& tool = m_tools.valueAt(i);
        if (!tool->getImplementation()) continue;
        tool->getImplementation()->destroy();
        tool->setImplementation(nullptr);
        toolManagerAssert(tool->getImplementation() == nullptr, "m_pToolImplementation == nullptr", __LINE__);
    }
    m_tools.clear();
}

// ---- Message 172 ----------------------------------------------------------------------------------------

bool ToolManagerBase::writeNextDirtyTool(BitStream& stream)
{
    toolManagerAssert(!m_dirtyTools.empty(), "m_dirtyTools.Count() > 0", __LINE__);
    if (m_dirtyTools.empty()) return false;
    // Taken off before the lookup, so a vanished tool cannot block the queue. With 5 and 8 queued
    // and 5 gone, the first call returns false and the second writes 8. False therefore does not
    // mean the queue is empty.
    const std::uint32_t id = m_dirtyTools.pop();
    const std::shared_ptr<Tool> tool = getTool(id);
    if (!tool) return false;
    stream.write(id);
    if (IToolNetworkData* data = tool->getNetworkData()) {
        data->write(stream);
        // Cleared once the values are written; a later change that sets it again is queued by the
        // next game tick.
        data->setDirty(false);
    }
    return true;
}

bool ToolManagerBase::readToolState(std::uint32_t toolId, BitStream& stream, std::int32_t senderPlayerId)
{
    // The id is already off the stream, so what is left in it is the values alone.
    const std::shared_ptr<Tool> tool = getTool(toolId);
    if (!tool) {
        LOG_INFO_REMOTE("Tool state of player ", senderPlayerId, " refused: no tool ", toolId);
        return false;
    }
    if (tool->getPlayerId() != senderPlayerId) {
        LOG_INFO_REMOTE("Tool state of player ", senderPlayerId, " refused: tool ", toolId, " belongs to player ",
                        tool->getPlayerId());
        return false;
    }
    IToolNetworkData* data = tool->getNetworkData();
    // For a kind without network data the message counts as taken: its bits stay unread and the
    // tool is not marked changed.
    if (data == nullptr) return true;
    // Read once into a fresh copy first: a short or overlong message leaves the tool untouched.
    const Json::Value* definition = findDefinition(tool->getToolTypeId());
    std::unique_ptr<IToolNetworkData> probe = definition != nullptr ? createToolNetworkData(*definition) : nullptr;
    BitStream probeStream(stream);
    // Up to 7 spare bits pass as padding to a whole byte. A 32-bit colour in 4 bytes leaves 0 and
    // is taken; in 5 bytes it leaves 8 and is refused. The trial read uses a copy, so the stream
    // still stands at the first value for the real read.
    if (!probe || !probe->read(probeStream) || probeStream.getNumberOfUnreadBits() >= 8) {
        LOG_INFO_REMOTE("Tool state of player ", senderPlayerId, " refused: malformed values for tool ", toolId);
        return false;
    }
    (void)data->read(stream);
    tool->markChanged();
    return true;
}

// The payload comes by value, so the caller's stream keeps its position and can still be passed on
// whole. The checks run in a fixed order and the first that fails sets the reason; on success
// refusal is not touched.
bool ToolManagerBase::acceptToolStateRecord(BitStream payload, std::int32_t senderPlayerId, std::string& refusal) const
{
    ToolStateEvent event;
    if (!event.readPayload(payload)) {
        refusal = "truncated event";
        return false;
    }
    // A valid byte other than 1 reads without error, so it has to be caught separately here.
    if (!event.valid) {
        refusal = "invalid event";
        return false;
    }
    // Tool 7 with state "use" takes 1 + 4 + 1 + 3 = 9 bytes; a tenth leaves 8 unread bits and is
    // refused.
    if (payload.getNumberOfUnreadBits() >= 8) {
        refusal = "bytes after the event";
        return false;
    }
    const std::shared_ptr<Tool> tool = getTool(event.toolId);
    if (!tool) {
        refusal = "no tool " + std::to_string(event.toolId);
        return false;
    }
    if (tool->getPlayerId() != senderPlayerId) {
        refusal = "tool " + std::to_string(event.toolId) + " belongs to player " + std::to_string(tool->getPlayerId());
        return false;
    }
    return true;
}
