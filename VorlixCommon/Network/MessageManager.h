#pragma once
// Small typed messages between the managers of every participant. A record is a receiver type
// (u8), a payload size in bits (u32) and the payload; records follow each other without
// separators. Records queued here go to the server (175), which relays them, and are delivered
// locally once; records for one user go to that user alone.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "VorlixCommon/Network/BitStream.h"

class NetworkSendInterface;

class MessageManager {
public:
    enum ReceiverType : std::uint8_t {
        Receiver_ToolManager = 0,
        Receiver_ClientUnitManager = 1,
        Receiver_AudioManager = 2,
        Receiver_GameObjectManager = 3,
        Receiver_EffectManager = 4,
    };
    using Handler = std::function<void(BitStream& payload)>;

    MessageManager();
    ~MessageManager();
    MessageManager(const MessageManager&) = delete;
    MessageManager& operator=(const MessageManager&) = delete;

    void registerReceiver(std::uint8_t type, Handler handler);
    // A receiver that goes away before the manager takes its handler with it.
    void unregisterReceiver(std::uint8_t type) { m_receiverMap.erase(type); }
    // Any thread.
    void queueMessage(std::uint8_t type, const BitStream& payload);
    // Any thread; an effect record (receiver type 4) for one user.
    void queueMessageForUser(std::uint64_t userId, const BitStream& payload);
    // Set once the client knows its server; the broadcast stream waits until then.
    void setServerId(std::uint64_t serverId) { m_uServerId = serverId; }
    std::uint64_t getServerId() const { return m_uServerId; }
    // The host's own user, whose per-user records are delivered locally.
    void setHostUserId(std::uint64_t userId) { m_uHostUserId = userId; }
    // The frame's sends: the broadcast stream to the server (the client's side; 175, which the
    // server relays to everyone else) and the per-user streams to their users (the server's
    // side). Both sides of a host share one manager, so each part goes out through its own
    // side's connection.
    void sendPending(NetworkSendInterface& send);
    void sendBroadcasts(NetworkSendInterface& clientSend);
    void sendUserMessages(NetworkSendInterface& serverSend);
    // Reads records until the stream ends or a record is cut short.
    void dispatch(BitStream& stream);
    // Dispatches and empties the local stream.
    void deliverLocal();
    // Effect records (receiver type 4) dispatched so far, whether anything took them or not. A
    // dispatch that brings some logs how many, so a run can tell who was sent effects.
    std::uint64_t effectRecordsReceived() const { return m_effectRecordsReceived; }

    const BitStream& broadcastStream() const { return m_broadcast; }

private:
    static void appendRecord(BitStream& stream, std::uint8_t type, const BitStream& payload);

    std::uint64_t m_uServerId = 0;
    std::uint64_t m_uHostUserId = 0;
    std::mutex m_mutex;
    BitStream m_broadcast;
    BitStream m_local;
    std::map<std::uint64_t, BitStream> m_userStreams;
    std::map<std::uint8_t, Handler> m_receiverMap;
    std::uint64_t m_effectRecordsReceived = 0;
};

extern MessageManager* g_vorlixMessageManager;
