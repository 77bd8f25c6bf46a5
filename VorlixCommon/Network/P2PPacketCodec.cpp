#include "VorlixCommon/Network/P2PPacketCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <lz4.h>

#include "VorlixCommon/Network/NetworkIds.h"

namespace {

void putLE(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

std::uint32_t getLE(const std::uint8_t* p, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= std::uint32_t(p[i]) << (8 * i);
    return value;
}

// The bytes an LZ4 block decodes to, read from its sequences' own length fields without decoding
// it; false when the block ends inside a sequence or would decode to more than limit.
bool lz4DecodedBytes(const std::uint8_t* p, std::size_t n, std::size_t limit, std::size_t& bytes)
{
    const auto length = [&](std::size_t& at, std::size_t base) -> std::size_t {
        if (base != 15)
            return base;
        std::size_t sum = base;
        for (;;) {
            if (at >= n)
                return SIZE_MAX;
            const std::uint8_t b = p[at++];
            sum += b;
            if (b != 255 || sum > limit)
                return sum;
        }
    };
    bytes = 0;
    std::size_t at = 0;
    while (at < n) {
        const std::uint8_t token = p[at++];
        const std::size_t literals = length(at, token >> 4);
        if (literals == SIZE_MAX || literals > n - at)
            return false;
        at += literals;
        bytes += literals;
        if (at == n)
            return bytes <= limit;  // the last sequence has no match
        if (n - at < 2)
            return false;
        at += 2;
        const std::size_t match = length(at, token & 15u);
        if (match == SIZE_MAX)
            return false;
        bytes += match + 4;
        if (bytes > limit)
            return false;
    }
    return false;
}

}  // namespace

bool compressP2PPacket(const std::uint8_t* data, std::uint32_t byteCount, std::vector<std::uint8_t>& out)
{
    out.clear();
    if (data == nullptr || byteCount == 0 || byteCount > kMaxMessageBytes)
        return false;
    out.resize(1 + std::size_t(LZ4_compressBound(int(byteCount - 1))));
    out[0] = data[0];
    const int written = LZ4_compress_default(reinterpret_cast<const char*>(data + 1), reinterpret_cast<char*>(out.data() + 1),
                                             int(byteCount - 1), int(out.size() - 1));
    if (written < 0 || (written == 0 && byteCount > 1)) {
        out.clear();
        return false;
    }
    out.resize(1 + std::size_t(written));
    return true;
}

bool decompressP2PPacket(const std::uint8_t* data, std::uint32_t byteCount, std::vector<std::uint8_t>& out,
                         std::uint32_t limit)
{
    limit = std::min(limit, kMaxMessageBytes);
    out.clear();
    if (data == nullptr || byteCount == 0 || byteCount > kP2PCompressBound + 1)
        return false;
    if (limit == 0)
        return false;
    if (byteCount == 1) {
        out.assign(1, data[0]);
        return true;
    }
    // Sized by what the block says it holds: a tiny packet never costs a buffer of the largest.
    std::size_t bytes = 0;
    if (!lz4DecodedBytes(data + 1, byteCount - 1, limit - 1, bytes))
        return false;
    out.resize(1 + bytes);
    out[0] = data[0];
    const int got = LZ4_decompress_safe(reinterpret_cast<const char*>(data + 1), reinterpret_cast<char*>(out.data() + 1),
                                        int(byteCount - 1), int(bytes));
    if (got < 0 || std::size_t(got) != bytes) {
        out.clear();
        return false;
    }
    return true;
}

std::vector<std::vector<std::uint8_t>> splitP2PPacket(const std::vector<std::uint8_t>& packet, std::uint32_t splitId)
{
    std::vector<std::vector<std::uint8_t>> pieces;
    const auto total = std::uint32_t(packet.size());
    const std::uint32_t count = (total + 1196) / kP2PPieceData;
    std::uint32_t offset = 0;
    for (std::uint32_t index = 0; index < count; ++index) {
        std::vector<std::uint8_t> piece;
        piece.push_back(ID_C_P2P_SPLIT_PACKET);
        putLE(piece, splitId, 4);
        putLE(piece, index, 2);
        if (index == 0)
            putLE(piece, total, 4);
        const std::uint32_t room = index == 0 ? kP2PFirstPieceData : kP2PPieceData;
        const std::uint32_t take = std::min(room, total - offset);
        piece.insert(piece.end(), packet.begin() + offset, packet.begin() + offset + take);
        offset += take;
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

std::vector<std::uint8_t> P2PSplitAssembler::addPiece(const std::uint8_t* data, std::uint32_t byteCount)
{
    if (data == nullptr || byteCount < 7 || data[0] != ID_C_P2P_SPLIT_PACKET)
        return {};
    const std::uint32_t splitId = getLE(data + 1, 4);
    const std::uint32_t index = getLE(data + 5, 2);
    if (splitId < m_uCurrentSplit)
        return {};
    if (splitId > m_uCurrentSplit || m_pieceBytes.empty()) {
        m_uCurrentSplit = splitId;
        m_uExpected = 0xFFFFFFFFu;
        m_uReceived = 0;
        m_uTotal = 0;
        m_pieceBytes.assign(kMaxPieces, -1);
    }
    // No packet the sender makes has a piece this far out.
    if (index >= kMaxPieces)
        return {};
    std::uint32_t offset = 0;
    const std::uint8_t* payload = nullptr;
    std::uint32_t payloadBytes = 0;
    // A piece longer than its place would write over the next piece's.
    if (index == 0 ? byteCount < 11 || byteCount - 11 > kP2PFirstPieceData : byteCount - 7 > kP2PPieceData)
        return {};
    if (index == 0) {
        const std::uint32_t total = getLE(data + 7, 4);
        if (total == 0 || total > kP2PCompressBound + 1)
            return {};
        m_uTotal = total;
        m_uExpected = (total + 1196) / kP2PPieceData;
        payload = data + 11;
        payloadBytes = byteCount - 11;
    } else {
        offset = kP2PFirstPieceData + kP2PPieceData * (index - 1);
        payload = data + 7;
        payloadBytes = byteCount - 7;
    }
    // Pieces ahead of piece 0 land in a buffer sized for the largest packet.
    if (m_buffer.size() < kP2PCompressBound + 1)
        m_buffer.resize(kP2PCompressBound + 1);
    if (offset < m_buffer.size()) {
        const std::size_t take = std::min<std::size_t>(payloadBytes, m_buffer.size() - offset);
        std::memcpy(m_buffer.data() + offset, payload, take);
    }
    // A piece sent again fills its own place again; it is counted once, or a repeated piece
    // would stand in for one that never came.
    if (m_pieceBytes[index] < 0)
        ++m_uReceived;
    m_pieceBytes[index] = std::int32_t(payloadBytes);
    if (m_uExpected == 0xFFFFFFFFu || m_uReceived < m_uExpected)
        return {};
    // Every piece of the packet is there, and each with the bytes of its place: a short piece
    // would leave bytes of an earlier packet in the gap.
    for (std::uint32_t i = 0; i < m_uExpected; ++i) {
        const std::uint32_t start = i == 0 ? 0 : kP2PFirstPieceData + kP2PPieceData * (i - 1);
        const std::uint32_t room = i == 0 ? kP2PFirstPieceData : kP2PPieceData;
        if (m_pieceBytes[i] != std::int32_t(std::min(room, m_uTotal - start)))
            return {};
    }
    std::vector<std::uint8_t> whole(m_buffer.begin(), m_buffer.begin() + m_uTotal);
    m_uExpected = 0xFFFFFFFFu;
    m_uReceived = 0;
    m_pieceBytes.assign(kMaxPieces, -1);
    return whole;
}
