#pragma once
// The client's request queues. Tools, windows, the local player and scripts push records; the
// network client drains every queue once per frame that runs a game tick, one message per record.
#include <cstdint>
#include <deque>
#include <vector>

#include "VorlixCommon/Network/ProtocolMessages.h"
#include "VorlixCommon/Network/RequestRecords.h"

class Client2ServerEvents {
public:
    Client2ServerEvents();
    ~Client2ServerEvents();
    Client2ServerEvents(const Client2ServerEvents&) = delete;
    Client2ServerEvents& operator=(const Client2ServerEvents&) = delete;

    std::deque<std::uint32_t> m_createWorld;                   // 161
    std::deque<std::uint32_t> m_worldCreated;                  // 162
    std::deque<std::vector<TransactionRecord>> m_transactions;  // 163
    std::deque<std::uint32_t> m_exportCreation;                // 156
    std::deque<BuildRecord> m_build;                           // 146
    std::deque<RemoveRecord> m_remove;                         // 147
    std::deque<PaintRecord> m_paint;                           // 148
    std::deque<JointPaintRecord> m_paintJoint;                 // 149
    std::deque<std::uint32_t> m_removeJoint;                   // 150
    std::deque<PlaceLiftRecord> m_placeLift;                   // 151
    std::deque<std::uint32_t> m_clearLift;                     // 152
    std::deque<HitRecord> m_hit;                               // 153
    std::deque<ConnectRecord> m_connect;                       // 154
    std::deque<ImportCreationRequest> m_importCreation;        // 155
    std::deque<WeldRequest> m_mergeBodies;                     // 157
    std::deque<WeldRequest> m_weldShapes;                      // 158
    std::deque<WeldRequest> m_weldJoint;                       // 159
    std::deque<HeldItemRequest> m_heldItem;                    // 160

    // Empties every queue into messages, in the order the server expects them: 146 to 154, 155,
    // 156, 157 to 160, 161, 162, 163. A transaction batch of more than 255 records is logged and
    // dropped. Each message is handed to send (packet bytes, byte count).
    template <typename Send>
    void drain(Send&& send);

private:
    template <typename Queue, typename Write, typename Send>
    static void drainQueue(Queue& queue, std::uint8_t id, Write&& write, Send& send);
};

extern Client2ServerEvents* g_vorlixClient2ServerEvents;

#include "VorlixCommon/Network/Client2ServerEvents.inl"
