#pragma once
// What client and server send through: a reliable send and an unreliable one (which may be split
// into pieces on the peer-to-peer transport) to a 64-bit user id on one of the four channels.
#include <cstdint>

class NetworkSendInterface {
public:
    virtual ~NetworkSendInterface() = default;
    // Reliable, ordered on the channel.
    virtual bool send(const std::uint64_t* pUserId, const void* data, std::uint32_t byteCount, std::uint8_t channel) = 0;
    // Unreliable, sequenced on the channel.
    virtual bool send(const std::uint64_t* pUserId, const void* data, std::uint32_t byteCount, std::uint8_t channel,
                      bool bSplitPacket) = 0;
    // False once the user is known to be gone (closed its link or connection); a send to it
    // then fails without anything being wrong here.
    virtual bool canReach(std::uint64_t userId) const { return true; }

    // Bytes handed to the sends, and bytes they put on the wire (after compression).
    std::uint64_t m_uBytesRequested = 0;
    std::uint64_t m_uBytesSent = 0;
};
