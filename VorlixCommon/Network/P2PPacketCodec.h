#pragma once
// The peer-to-peer transport's packet form: byte 0 is the message id, the rest the LZ4 block
// compression of the message's bytes 1..n-1. A compressed unreliable packet over 1200 bytes goes
// as split pieces (message 180): u8 180, u32 split id, u16 piece index, for piece 0 the u32 total
// size, then up to 1189 (piece 0) or 1193 data bytes; the fields little-endian.
#include <cstdint>
#include <vector>

#include "VorlixCommon/Network/NetworkIds.h"

constexpr std::uint32_t kP2PMaxPiece = 1200;
constexpr std::uint32_t kP2PFirstPieceData = 1189;
constexpr std::uint32_t kP2PPieceData = 1193;
// The LZ4 bound of a 1 MiB message.
constexpr std::uint32_t kP2PCompressBound = 1052704;

// False for an empty message or one over 1 MiB.
bool compressP2PPacket(const std::uint8_t* data, std::uint32_t byteCount, std::vector<std::uint8_t>& out);
// False (out emptied) when the data is not valid LZ4 or would grow past limit bytes (at most
// 1 MiB); the block's length is read first, so a packet over the limit costs no decoding.
bool decompressP2PPacket(const std::uint8_t* data, std::uint32_t byteCount, std::vector<std::uint8_t>& out,
                         std::uint32_t limit = kMaxMessageBytes);

// (total + 1196) / 1193 pieces, in index order.
std::vector<std::vector<std::uint8_t>> splitP2PPacket(const std::vector<std::uint8_t>& packet, std::uint32_t splitId);

// The receiving side of split packets: follows the newest split id.
class P2PSplitAssembler {
public:
    // A complete compressed packet once its last piece arrived; empty otherwise. Pieces of older
    // splits, pieces outside the buffer and totals above it are dropped; a piece received twice
    // counts once, and a packet completes only when each of its pieces has its full length.
    std::vector<std::uint8_t> addPiece(const std::uint8_t* data, std::uint32_t byteCount);

private:
    // The pieces of the largest packet.
    static constexpr std::uint32_t kMaxPieces = (kP2PCompressBound + 1 + 1196) / kP2PPieceData;

    std::uint32_t m_uCurrentSplit = 0;
    std::uint32_t m_uTotal = 0;
    std::uint32_t m_uExpected = 0xFFFFFFFFu;
    std::uint32_t m_uReceived = 0;
    // Data bytes of each piece of the current split, -1 for a piece not yet received.
    std::vector<std::int32_t> m_pieceBytes;
    std::vector<std::uint8_t> m_buffer;
};
