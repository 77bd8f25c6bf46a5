/*
 * Serialises a tool's kind, owner and network values, and reports owner changes to the global tool
 * manager. The kind travels in the creation data, the owner in the update state. Network values
 * follow the owner in the network form alone, so writer and reader must agree on the form and on
 * whether data is attached.
 */
#include "VorlixCommon/Tools/Tool.h"

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Tools/IToolImpl.h"
#include "VorlixCommon/Tools/ToolManagerBase.h"
#include "VorlixCommon/Tools/ToolNetworkData.h"

Tool::Tool(std::int32_t id, const Uuid& typeId) : NetObj(id), m_typeId(typeId) {}

Tool::~Tool() = default;

void Tool::writeCreationData(BitStream& stream, bool) const { stream.write(m_typeId); }

void Tool::readCreationData(BitStream& stream, bool)
{
    Uuid typeId;
    if (stream.read(typeId)) m_typeId = typeId;
}

void Tool::writeUpdateState(BitStream& stream, bool toDatabase, bool) const
{
    stream.write(m_iOwner);
    if (m_pNetworkData && !toDatabase) m_pNetworkData->write(stream);
}

void Tool::readUpdateState(BitStream& stream, bool fromDatabase)
{
    const std::int32_t previous = m_iOwner;
    std::int32_t owner = m_iOwner;
    if (stream.read(owner)) {
        m_iOwner = owner;
        if (m_pNetworkData && !fromDatabase) (void)m_pNetworkData->read(stream);
    }
    // Tested after the owner and values are in, so the handler sees the new state. Owner -1
    // becoming 3 reports previous = -1; reading 3 again reports nothing.
    if (m_iOwner != previous && g_vorlixToolManagerBase != nullptr)
        g_vorlixToolManagerBase->onToolOwnerChanged(static_cast<std::uint32_t>(getId()), previous);
    bumpRevision();
}

void Tool::checkTypeId() const
{
    if (m_typeId.isNil()) assertFailed("m_typeId != UuidNil", "Tool", __LINE__);
}

void Tool::setOwner(std::int32_t playerId)
{
    if (!SharedCore::isServer()) assertFailed("SharedCore::isServer()", "Tool", __LINE__);
    const std::int32_t previous = m_iOwner;
    // Stored before the call below, so a handler that asks getPlayerId() gets the new owner.
    m_iOwner = playerId;
    if (previous != playerId && g_vorlixToolManagerBase != nullptr)
        g_vorlixToolManagerBase->onToolOwnerChanged(static_cast<std::uint32_t>(getId()), previous);
}

void Tool::setNetworkData(std::unique_ptr<IToolNetworkData> data) { m_pNetworkData = std::move(data); }
