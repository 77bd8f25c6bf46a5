#include "VorlixCommon/Network/NetObjReceiver.h"

#include <sstream>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/NetObjUtil.h"
#include "VorlixCommon/Network/ReplicationRecords.h"
#include "VorlixCommon/Network/TickLag.h"

namespace {

const char* kindLetters(NetObjUpdateKind kind)
{
    switch (kind) {
    case NetObjUpdateKind::PreUpdate: return "PU";
    case NetObjUpdateKind::Create: return "C";
    case NetObjUpdateKind::Destroy: return "R";
    case NetObjUpdateKind::Update: return "U";
    default: return "NULL";
    }
}

const char* typeName(NetObjType type)
{
    static const char* const kNames[] = {"Body", "Shape", "Joint", "Interactable", "Container",
                                         "Harvestable", "Character", "Lift", "Tool"};
    const auto index = static_cast<std::size_t>(type);
    return index < std::size(kNames) ? kNames[index] : "NULL";
}

// "Updates: C 2 Body:[5 6], U 2 Body:[5 6]." – runs of records of one kind and type.
class Summary {
public:
    void note(NetObjUpdateKind kind, NetObjType type, std::uint32_t id)
    {
        if (m_count > 0 && (kind != m_kind || type != m_type)) closeRun();
        m_kind = kind;
        m_type = type;
        m_ids << (m_count > 0 ? " " : "") << id;
        ++m_count;
        m_any = true;
    }
    void markError() { m_error = true; }
    void log()
    {
        if (!m_any) return;
        if (m_count > 0) closeRun();
        logWrite(m_text.str() + ".", 3, LogFlag::Network);
    }

private:
    void closeRun()
    {
        m_text << (m_runs++ > 0 ? ", " : "") << kindLetters(m_kind) << " " << m_count << " " << typeName(m_type) << ":["
               << m_ids.str() << "]";
        if (m_error) m_text << " <- ERROR HERE! ";
        m_error = false;
        m_ids.str("");
        m_count = 0;
    }

    std::ostringstream m_text{"Updates: ", std::ios::ate};
    std::ostringstream m_ids;
    NetObjUpdateKind m_kind = NetObjUpdateKind::None;
    NetObjType m_type = NetObjType::Body;
    std::uint32_t m_count = 0;
    std::uint32_t m_runs = 0;
    bool m_any = false;
    bool m_error = false;
};

struct Record {
    std::size_t start = 0;
    std::uint16_t size = 0;
    NetObjType type = NetObjType::Body;
    NetObjTypeId typeId = NetObjTypeId::None;
    NetObjUpdateKind kind = NetObjUpdateKind::None;
    std::uint32_t id = 0;
    BitStream payload;
};

// Reads the header and copies the payload, bounded by the stated size, into record.payload, and
// leaves the message at the record's stated end. False when no record starts here or its size
// cannot be right: the rest of the message cannot be framed.
bool nextRecord(BitStream& stream, Record& record, bool withKind)
{
    const std::uint32_t headerBytes =
        withKind ? ReplicationRecords::kUpdateHeaderBytes : ReplicationRecords::kTickStateHeaderBytes;
    if (!stream.alignReadToByteBoundary()) return false;
    record.start = stream.getReadOffset();
    if (!stream.read(record.size)) return false;
    if (record.size < headerBytes || std::size_t(record.size) * 8 > stream.getNumberOfUnreadBits() + 16) {
        LOG_ERROR_CH(LogFlag::Network, "Replication record of ", record.size, " bytes does not fit its message, ",
                     stream.getNumberOfUnreadBits() / 8 + 2, " bytes left; the rest is dropped");
        stream.setReadOffset(stream.getNumberOfBitsUsed());
        return false;
    }
    (void)stream.read(record.type);
    (void)stream.read(record.typeId);
    if (withKind) (void)stream.read(record.kind);
    (void)stream.read(record.id);
    record.payload = BitStream();
    record.payload.writeFrom(stream, (std::size_t(record.size) - headerBytes) * 8);
    return true;
}

}  // namespace

void NetObjReceiver::receiveUpdates(BitStream& stream)
{
    Summary summary;
    Record record;
    while (nextRecord(stream, record, true)) {
        if (record.type != NetObjType::Character) summary.note(record.kind, record.type, record.id);
        std::shared_ptr<NetObj> object;
        switch (record.kind) {
        case NetObjUpdateKind::Create:
            object = NetObjUtil::create(record.type, record.typeId, record.id, record.payload, false);
            break;
        case NetObjUpdateKind::PreUpdate:
            object = NetObjUtil::preUpdate(record.type, record.id);
            break;
        case NetObjUpdateKind::Update:
            object = NetObjUtil::update(record.type, record.id, record.payload, false);
            break;
        case NetObjUpdateKind::Destroy:
            object = NetObjUtil::remove(record.type, record.id, record.payload);
            break;
        default:
            assertFailed("0 && \"No!\"", "NetObjReceiver", __LINE__);
            break;
        }
        // Later records of the message may build on the one that failed (the shapes of a body
        // that could not be made, the update of a joint that was not prepared): none of them is
        // applied to a registry that no longer matches the server's.
        if (!object) {
            summary.markError();
            break;
        }
        // The payload reader should have used the whole record but its padding.
        const bool exact = record.payload.getNumberOfUnreadBits() < 8;
        if (!exact) assertFailed("bs.GetReadOffset() == bitOffset + size*8", "NetObjReceiver", __LINE__);
    }
    summary.log();
}

void NetObjReceiver::queueTickStates(BitStream& stream)
{
    const std::size_t unread = stream.getNumberOfUnreadBits();
    if (unread == 0) {
        assertFailed("bs.GetNumberOfUnreadBits() > 0", "NetObjReceiver", __LINE__);
        return;
    }
    BitStream copy;
    copy.writeFrom(stream, unread);
    m_pending.push_back(std::move(copy));
}

void NetObjReceiver::processTickStates(std::uint32_t clientTick)
{
    for (BitStream& stream : m_pending) {
        std::uint32_t serverTick = 0;
        std::uint32_t echoedTick = 0;
        if (!stream.read(serverTick) || !stream.read(echoedTick)) continue;
        if (m_tickLag) m_tickLag->addSample(echoedTick, serverTick, clientTick);
        Record record;
        while (nextRecord(stream, record, false)) {
            // An unknown object's record is passed over by its size.
            NetObjUtil::readTickState(record.type, record.id, serverTick, record.payload);
        }
    }
    m_pending.clear();
    if (m_tickLag) m_tickLag->update(clientTick);
}
