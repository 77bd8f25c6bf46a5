/*
 * Collects small typed records under one mutex, sends them as packets and hands records to the
 * handler registered for their type. A broadcast record waits in m_broadcast, is sent and copied
 * to m_local by sendBroadcasts, and reaches this machine's handlers through deliverLocal and
 * dispatch. Records for one user wait in that user's own stream and are either sent to them or,
 * for the host's user, moved to m_local. So local delivery of a broadcast depends on the send
 * having run first.
 */
#include "VorlixCommon/Network/MessageManager.h"

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/Network/NetworkSendInterface.h"

MessageManager* g_vorlixMessageManager = nullptr;

MessageManager::MessageManager() { g_vorlixMessageManager = this; }

MessageManager::~MessageManager()
{
    // A manager made later has overwritten the pointer, and destroying the earlier one must not
    // clear it.
    if (g_vorlixMessageManager == this)
        g_vorlixMessageManager = nullptr;
}

void MessageManager::registerReceiver(std::uint8_t type, Handler handler)
{
    // One handler per type: the assignment below replaces a handler still in place, so a type is
    // unregistered before it is registered again.
    VORLIX_ASSERT(m_receiverMap.find(type) == m_receiverMap.end());
    m_receiverMap[type] = std::move(handler);
}

void MessageManager::appendRecord(BitStream& stream, std::uint8_t type, const BitStream& payload)
{
    stream.write(type);
    // The size counts bits, so a payload need not end on a byte: 13 bits of payload make a record
    // of 8 + 32 + 13 = 53 bits.
    stream.write(std::uint32_t(payload.getNumberOfBitsUsed()));
    stream.writeRawBits(payload.getData(), payload.getNumberOfBitsUsed());
}

void MessageManager::queueMessage(std::uint8_t type, const BitStream& payload)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    appendRecord(m_broadcast, type, payload);
}

void MessageManager::queueMessageForUser(std::uint64_t userId, const BitStream& payload)
{
    // The same lock as the broadcast stream: effects are queued from the simulation's threads.
    std::lock_guard<std::mutex> lock(m_mutex);
    appendRecord(m_userStreams[userId], Receiver_EffectManager, payload);
}

namespace {
BitStream packetOf(std::uint8_t id, const BitStream& records)
{
    BitStream packet;
    packet.write(id);
    packet.writeRawBits(records.getData(), records.getNumberOfBitsUsed());
    return packet;
}
}  // namespace

void MessageManager::sendPending(NetworkSendInterface& send)
{
    // Each half takes the mutex for itself; holding it here would lock a non-recursive mutex
    // twice.
    sendBroadcasts(send);
    sendUserMessages(send);
}

void MessageManager::sendBroadcasts(NetworkSendInterface& clientSend)
{
    // Queued from the simulation's threads as well.
    std::lock_guard<std::mutex> lock(m_mutex);
    // With server id 0 the records stay queued, and their local delivery waits with them.
    if (m_broadcast.getNumberOfBitsUsed() > 0 && m_uServerId != 0) {
        const BitStream packet = packetOf(ID_C_BROADCAST_FROM_CLIENT, m_broadcast);
        clientSend.send(&m_uServerId, packet.getData(), std::uint32_t(packet.getNumberOfBytesUsed()), Client2GameServerCh);
        m_local.writeRawBits(m_broadcast.getData(), m_broadcast.getNumberOfBitsUsed());
        m_broadcast.reset();
    }
}

void MessageManager::sendUserMessages(NetworkSendInterface& send)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& [userId, stream] : m_userStreams) {
        // A stream emptied by an earlier send stays in the map; without this test its user would
        // get a packet holding only the id byte.
        if (stream.getNumberOfBitsUsed() == 0)
            continue;
        if (userId == m_uHostUserId) {
            m_local.writeRawBits(stream.getData(), stream.getNumberOfBitsUsed());
        } else {
            const BitStream packet = packetOf(ID_C_BROADCAST, stream);
            const std::uint64_t target = userId;
            send.send(&target, packet.getData(), std::uint32_t(packet.getNumberOfBytesUsed()), GameServer2ClientCh);
        }
        stream.reset();
    }
}

void MessageManager::dispatch(BitStream& stream)
{
    std::uint64_t effects = 0;
    for (;;) {
        std::uint8_t type = 0;
        std::uint32_t bits = 0;
        // Also the normal way out, when no further type can be read. A record claiming 100 bits
        // with 60 left ends the loop before its handler sees anything.
        if (!stream.read(type) || !stream.read(bits) || bits > stream.getNumberOfUnreadBits())
            break;
        BitStream payload;
        // The handler gets its own copy, so reading too little or too much does not shift the next
        // record. A type without a handler is passed over the same way.
        payload.writeFrom(stream, bits);
        if (type == Receiver_EffectManager)
            ++effects;
        auto it = m_receiverMap.find(type);
        if (it != m_receiverMap.end())
            it->second(payload);
    }
    if (effects > 0) {
        m_effectRecordsReceived += effects;
        logInfo("Effect records received: ", effects, " (", m_effectRecordsReceived, " in all)");
    }
}

void MessageManager::deliverLocal()
{
    BitStream local;
    {
        // Handlers may queue again: they run without the lock.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_local.getNumberOfBitsUsed() == 0)
            return;
        local = std::move(m_local);
        // A moved-from stream has no promised content, so the next records start in a new one.
        m_local = BitStream();
    }
    dispatch(local);
}
