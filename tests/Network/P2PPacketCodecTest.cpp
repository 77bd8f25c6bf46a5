#include <gtest/gtest.h>

#include <random>

#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/Network/P2PPacketCodec.h"

namespace {

std::vector<std::uint8_t> noise(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes)
        b = std::uint8_t(random());
    return bytes;
}

TEST(P2PPacketCodec, IdByteStaysAndTheRestRoundTrips)
{
    std::vector<std::uint8_t> message(3000, 7);
    message[0] = ID_C_NETOBJ_UPDATES;
    std::vector<std::uint8_t> packed, back;
    ASSERT_TRUE(compressP2PPacket(message.data(), std::uint32_t(message.size()), packed));
    EXPECT_EQ(packed[0], ID_C_NETOBJ_UPDATES);
    EXPECT_LT(packed.size(), message.size());
    ASSERT_TRUE(decompressP2PPacket(packed.data(), std::uint32_t(packed.size()), back));
    EXPECT_EQ(back, message);
    const std::uint8_t one = ID_C_JOIN_REQUEST;
    ASSERT_TRUE(compressP2PPacket(&one, 1, packed));
    ASSERT_TRUE(decompressP2PPacket(packed.data(), std::uint32_t(packed.size()), back));
    EXPECT_EQ(back, std::vector<std::uint8_t>{one});
}

// A packet decodes into a buffer of the size its block says, not one of the largest message: a
// flood of tiny packets must not cost a megabyte of writing each. Sizes at the edges of LZ4's
// extended length fields, runs and noise, up to the limit.
TEST(P2PPacketCodec, APacketDecodesIntoWhatItsBlockHolds)
{
    struct Case {
        std::size_t size;
        bool runs;
    };
    for (const Case& c : std::vector<Case>{{2, false}, {16, false}, {19, true}, {270, true}, {271, false}, {5000, true},
                                           {70000, false}, {kMaxMessageBytes, true}, {kMaxMessageBytes, false}}) {
        std::vector<std::uint8_t> message = c.runs ? std::vector<std::uint8_t>(c.size, 9) : noise(c.size, unsigned(c.size));
        message[0] = ID_C_CHAT;
        std::vector<std::uint8_t> packed, back;
        ASSERT_TRUE(compressP2PPacket(message.data(), std::uint32_t(message.size()), packed)) << c.size;
        ASSERT_TRUE(decompressP2PPacket(packed.data(), std::uint32_t(packed.size()), back)) << c.size;
        EXPECT_EQ(back, message) << c.size;
        EXPECT_LE(back.capacity(), c.size + 64) << c.size << ": decoded into a buffer larger than the message";
        // Cut short, the block says less than it holds or ends inside a sequence.
        packed.pop_back();
        EXPECT_FALSE(decompressP2PPacket(packed.data(), std::uint32_t(packed.size()), back) && back == message) << c.size;
    }
}

TEST(P2PPacketCodec, HostileCompressedDataIsDropped)
{
    std::vector<std::uint8_t> back;
    for (unsigned seed = 0; seed < 200; ++seed) {
        auto bytes = noise(1 + seed * 7, seed);
        (void)decompressP2PPacket(bytes.data(), std::uint32_t(bytes.size()), back);
        EXPECT_LE(back.size(), kMaxMessageBytes);
    }
    // One literal, then a match at offset 1 whose length runs past 1 MiB.
    std::vector<std::uint8_t> bomb = {ID_C_CHAT, 0x1F, 'a', 0x01, 0x00};
    bomb.insert(bomb.end(), 4200, 0xFF);
    bomb.push_back(0x00);
    EXPECT_FALSE(decompressP2PPacket(bomb.data(), std::uint32_t(bomb.size()), back));
}

TEST(P2PPacketCodec, SplitPieceSizesFollowTheTotal)
{
    struct Case {
        std::size_t total;
        std::vector<std::size_t> pieceData;
    };
    for (const Case& c : {Case{2383, {1189, 1193, 1}}, Case{1201, {1189, 12}}, Case{1189, {1189}}}) {
        const auto packet = noise(c.total, unsigned(c.total));
        const auto pieces = splitP2PPacket(packet, 1);
        ASSERT_EQ(pieces.size(), c.pieceData.size()) << c.total;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].size(), c.pieceData[i] + (i == 0 ? 11 : 7)) << c.total << " piece " << i;
            EXPECT_LE(pieces[i].size(), kP2PMaxPiece);
        }
        // id, split id 1, index 0, total: little-endian
        EXPECT_EQ(pieces[0][0], ID_C_P2P_SPLIT_PACKET);
        EXPECT_EQ(pieces[0][1], 1);
        EXPECT_EQ(pieces[0][7], std::uint8_t(c.total));
        EXPECT_EQ(pieces[0][8], std::uint8_t(c.total >> 8));
    }
}

TEST(P2PPacketCodec, AssemblerRebuildsOnlyAfterTheLastPieceAndFollowsTheNewestSplit)
{
    const auto packet = noise(2383, 3);
    const auto pieces = splitP2PPacket(packet, 5);
    P2PSplitAssembler assembler;
    EXPECT_TRUE(assembler.addPiece(pieces[2].data(), std::uint32_t(pieces[2].size())).empty());
    EXPECT_TRUE(assembler.addPiece(pieces[0].data(), std::uint32_t(pieces[0].size())).empty());
    EXPECT_EQ(assembler.addPiece(pieces[1].data(), std::uint32_t(pieces[1].size())), packet);

    // A piece of an older split is dropped; a newer split replaces an unfinished one.
    const auto newer = splitP2PPacket(noise(1500, 4), 7);
    EXPECT_TRUE(assembler.addPiece(newer[0].data(), std::uint32_t(newer[0].size())).empty());
    EXPECT_TRUE(assembler.addPiece(pieces[1].data(), std::uint32_t(pieces[1].size())).empty());
    EXPECT_EQ(assembler.addPiece(newer[1].data(), std::uint32_t(newer[1].size())), noise(1500, 4));
}

TEST(P2PPacketCodec, RepeatedOrShortPiecesNeverCompleteAPacket)
{
    // Three pieces; in each case one of them is never received whole.
    const auto packet = noise(2383, 9);
    const auto pieces = splitP2PPacket(packet, 3);
    auto cut = pieces[1];
    cut.resize(cut.size() - 100);
    struct Case {
        const char* name;
        std::vector<std::vector<std::uint8_t>> arrivals;
    };
    const Case cases[] = {
        {"piece 1 twice, piece 2 missing", {pieces[0], pieces[1], pieces[1]}},
        {"piece 0 twice, piece 1 missing", {pieces[0], pieces[2], pieces[0]}},
        {"piece 2 twice ahead of piece 0, piece 1 missing", {pieces[2], pieces[2], pieces[0]}},
        {"piece 1 cut short", {pieces[0], cut, pieces[2]}},
    };
    for (const Case& c : cases) {
        P2PSplitAssembler assembler;
        for (const auto& piece : c.arrivals)
            EXPECT_TRUE(assembler.addPiece(piece.data(), std::uint32_t(piece.size())).empty()) << c.name;
    }
    // The missing piece arriving late still completes the packet as it was sent.
    P2PSplitAssembler assembler;
    for (const auto& piece : {pieces[0], pieces[1], pieces[1]})
        (void)assembler.addPiece(piece.data(), std::uint32_t(piece.size()));
    EXPECT_EQ(assembler.addPiece(pieces[2].data(), std::uint32_t(pieces[2].size())), packet);
}

TEST(P2PPacketCodec, HostilePiecesNeverWriteOutsideTheBuffer)
{
    P2PSplitAssembler assembler;
    // Piece 0 claiming more than the buffer, a far piece index, cut headers.
    std::vector<std::vector<std::uint8_t>> hostile = {
        {ID_C_P2P_SPLIT_PACKET, 1, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1},
        {ID_C_P2P_SPLIT_PACKET, 2, 0, 0, 0, 0xFF, 0xFF, 9, 9, 9},
        {ID_C_P2P_SPLIT_PACKET, 2, 0},
        {ID_C_P2P_SPLIT_PACKET, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& piece : hostile)
        EXPECT_TRUE(assembler.addPiece(piece.data(), std::uint32_t(piece.size())).empty());
    for (unsigned seed = 0; seed < 300; ++seed) {
        auto piece = noise(7 + seed % 40, seed);
        piece[0] = ID_C_P2P_SPLIT_PACKET;
        auto whole = assembler.addPiece(piece.data(), std::uint32_t(piece.size()));
        EXPECT_LE(whole.size(), kP2PCompressBound + 1);
    }
}

}  // namespace
