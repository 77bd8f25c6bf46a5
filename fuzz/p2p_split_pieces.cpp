// Split pieces (message 180) as a client's reassembler takes them off the unreliable channel, in
// any order, repeated or missing. Input: pieces, each a u16 length and that many bytes. A packet
// the reassembler gives back must be exactly what its split's pieces carried, every piece of it
// received at the length of its place; the packet then goes through decompression.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/Network/P2PPacketCodec.h"
#include "support/FuzzSupport.h"

namespace {

std::uint32_t getLE(const std::uint8_t* p, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= std::uint32_t(p[i]) << (8 * i);
    return value;
}

// What the pieces of the newest split carried, by index, the last copy of each.
struct Shadow {
    std::uint32_t split = 0;
    std::uint32_t total = 0;
    std::map<std::uint32_t, std::vector<std::uint8_t>> pieces;

    void add(const std::vector<std::uint8_t>& piece)
    {
        if (piece.size() < 7 || piece[0] != ID_C_P2P_SPLIT_PACKET)
            return;
        const std::uint32_t id = getLE(piece.data() + 1, 4);
        const std::uint32_t index = getLE(piece.data() + 5, 2);
        if (id < split)
            return;
        if (id > split) {
            split = id;
            total = 0;
            pieces.clear();
        }
        if (index == 0) {
            if (piece.size() < 11)
                return;
            const std::uint32_t claimed = getLE(piece.data() + 7, 4);
            if (claimed == 0 || claimed > kP2PCompressBound + 1 || piece.size() - 11 > kP2PFirstPieceData)
                return;
            total = claimed;
            pieces[0].assign(piece.begin() + 11, piece.end());
        } else if (piece.size() - 7 <= kP2PPieceData) {
            pieces[index].assign(piece.begin() + 7, piece.end());
        }
    }
    // The packet the pieces make, or empty while one is missing or has a wrong length.
    std::vector<std::uint8_t> whole() const
    {
        if (total == 0)
            return {};
        std::vector<std::uint8_t> out;
        const std::uint32_t count = (total + 1196) / kP2PPieceData;
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto it = pieces.find(i);
            const std::uint32_t start = i == 0 ? 0 : kP2PFirstPieceData + kP2PPieceData * (i - 1);
            const std::uint32_t room = i == 0 ? kP2PFirstPieceData : kP2PPieceData;
            const std::uint32_t expected = room < total - start ? room : total - start;
            if (it == pieces.end() || it->second.size() != expected)
                return {};
            out.insert(out.end(), it->second.begin(), it->second.end());
        }
        return out;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::InputReader in(data, size);
    P2PSplitAssembler assembler;
    Shadow shadow;
    std::vector<std::uint8_t> message;
    while (in.remaining() > 0) {
        const std::uint16_t length = in.take<std::uint16_t>();
        const std::string bytes = in.takeBytes(length % (kP2PMaxPiece + 64));
        const std::vector<std::uint8_t> piece(bytes.begin(), bytes.end());
        shadow.add(piece);
        const std::vector<std::uint8_t> packet = assembler.addPiece(piece.data(), std::uint32_t(piece.size()));
        if (packet.empty())
            continue;
        // Nothing but the bytes that were sent, and only once all of them came.
        if (packet != shadow.whole())
            std::abort();
        shadow.pieces.clear();
        shadow.total = 0;
        (void)decompressP2PPacket(packet.data(), std::uint32_t(packet.size()), message);
    }
    return 0;
}
