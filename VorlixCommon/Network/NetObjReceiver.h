#pragma once
// The client's side of replication: reads the update records of message 165 the moment they
// arrive, keeps the tick-state messages (166) until the frame's next game tick, and hands every
// record to NetObjUtil.
//
// Each record is read from its own copy, bounded by the record's stated size, and the message is
// read on from that stated end, so a payload shorter or longer than its size costs that record
// only. A record whose object cannot be found or made (or of an unknown kind) ends the message:
// the records after it are not applied, and the logged summary marks the place.
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "VorlixCommon/Network/BitStream.h"

class TickLag;

class NetObjReceiver {
public:
    explicit NetObjReceiver(std::shared_ptr<TickLag> tickLag) : m_tickLag(std::move(tickLag)) {}

    // The stream stands after the message id byte.
    void receiveUpdates(BitStream& stream);
    void queueTickStates(BitStream& stream);
    // Applies the queued tick states, oldest message first; clientTick is the game tick at the
    // start of the frame's ticks.
    void processTickStates(std::uint32_t clientTick);

    std::size_t pendingTickStateMessages() const { return m_pending.size(); }

private:
    std::shared_ptr<TickLag> m_tickLag;
    std::list<BitStream> m_pending;
};
