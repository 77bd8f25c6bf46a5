// Every message the client and server exchange, as bytes on the wire: written by our writers and
// read back by our readers from the literal bytes.
#include <gtest/gtest.h>

#include <functional>

#include "Network/NetworkTestSupport.h"
#include "VorlixCommon/Network/NetworkIds.h"
#include "VorlixCommon/Network/ProtocolMessages.h"
#include "VorlixCommon/Network/RequestRecords.h"
#include "VorlixCommon/Network/SessionDescription.h"

using nettest::fromHex;
using nettest::reversedHex;
using nettest::toHex;

namespace {

// Sixteen different bytes, 0 to 15, so a UUID whose bytes are reversed, shifted or swapped by
// halves cannot pass for the right one.
Uuid countingUuid()
{
    std::array<std::uint8_t, 16> bytes{};
    for (int i = 0; i < 16; ++i)
        bytes[std::size_t(i)] = std::uint8_t(i);
    return Uuid(bytes);
}

// One row of the table. write makes the bytes that payloadHex must equal, and readsBack gets those
// literal bytes in a stream without the id, so the two directions are checked apart from each
// other.
struct WireCase {
    std::string name;
    std::function<void(BitStream&)> write;  // the payload after the id byte
    std::uint8_t id;
    // Spaces just set the fields apart. The test passes the text through fromHex and toHex, which
    // drops them before the comparison.
    std::string payloadHex;
    // Reads the literal payload; true when it gives back what write wrote.
    std::function<bool(BitStream&)> readsBack;
};

// GoogleTest finds this by argument-dependent lookup, so a failing row prints its name and not a
// dump of the struct's bytes.
void PrintTo(const WireCase& c, std::ostream* out) { *out << c.name; }

// Makes a row for a type that has writeRecord, readRecord and operator==. Both lambdas hold their
// own copy of the record, because they run long after this function has returned.
template <typename Record>
WireCase recordCase(std::string name, std::uint8_t id, Record record, std::string payloadHex)
{
    return {std::move(name), [record](BitStream& out) { writeRecord(out, record); }, id, std::move(payloadHex),
            [record](BitStream& in) {
                Record read;
                // The whole record is compared, so a field that the sample leaves at its default
                // must come back with that default too.
                return readRecord(in, read) && read == record;
            }};
}

// For messages that carry one 32-bit number. Its four bytes differ, so the payload 0a0b0c0d shows
// that the highest byte travels first.
WireCase u32Case(std::string name, std::uint8_t id)
{
    return {std::move(name), [](BitStream& out) { out.write(std::uint32_t(0x0A0B0C0D)); }, id, "0a0b0c0d",
            [](BitStream& in) {
                std::uint32_t v = 0;
                return in.read(v) && v == 0x0A0B0C0Du;
            }};
}

// For messages that are an id and nothing more: write adds no bits, and the reading side checks
// that none are left.
WireCase emptyCase(std::string name, std::uint8_t id)
{
    return {std::move(name), [](BitStream&) {}, id, "", [](BitStream& in) { return in.getNumberOfUnreadBits() == 0; }};
}

// Shared by the table row, the byte order test and the cut record test, so a changed field here
// also needs a changed kBuildImage.
BuildRecord sampleBuild()
{
    BuildRecord r;
    r.targetId = 1;
    r.hostChildShapeId = 2;
    r.targetType = 4;
    r.shapeUuid = countingUuid();
    r.position = {1, 2, 3};
    r.xAxis = {1, 0, 0};
    r.zAxis = {0, 0, 1};
    // The z value has different outer bytes, 7f and 01. In the image it reads 0100007f, so 7f is
    // the very last byte, which BuildRecordTravelsLastByteFirst looks for at the front of the
    // stream.
    r.blockSize = {1, 1, 0x7F000001};
    return r;
}

// The build record's little-endian image, field by field as its layout gives it.
const char* kBuildImage =
    "01000000 02000000 04 000102030405060708090a0b0c0d0e0f 000000"
    "010000000200000003000000 010000000000000000000000 000000000000000001000000"
    "000000000000000000000000 01000000010000000100007f";

// Used for writing and again for comparing in the GameInfo row. genericDataKeys stays empty, so
// the row also covers a list that is nothing but a zero count.
SessionDescription sampleDescription()
{
    SessionDescription d;
    d.saveVersion = 22;
    d.gameMode = 1;
    d.seed = 0x12345678;
    d.content.push_back({countingUuid(), 0x0102030405060708ull});
    d.scriptDataKeys.push_back({5, 0xFFFF, 4});
    d.devMode = true;
    return d;
}

std::vector<WireCase> wireCases()
{
    std::vector<WireCase> cases;
    // The first entry names std::pair and so fixes the type of the list. The braced entries after
    // it are converted to that type; without it the loop would not compile.
    for (auto [name, id] : {std::pair{"JoinRequest", ID_C_JOIN_REQUEST}, {"JoinAccepted", ID_C_JOIN_ACCEPTED},
                            {"ChecksumsOk", ID_C_CHECKSUMS_OK}, {"ServerShutdown", ID_C_SERVER_SHUTDOWN},
                            {"Kicked", ID_C_KICKED}, {"ListPlayers", ID_C_LIST_PLAYERS},
                            {"ConnectAccept", ID_C_P2P_CONNECT_ACCEPT}})
        cases.push_back(emptyCase(name, id));
    for (auto [name, id] : {std::pair{"RemoveJoint", ID_C_REMOVE_JOINT}, {"ClearLift", ID_C_CLEAR_LIFT},
                            {"ExportCreation", ID_C_EXPORT_CREATION}, {"CreateWorld", ID_C_CREATE_WORLD},
                            {"WorldCreated", ID_C_WORLD_CREATED}})
        cases.push_back(u32Case(name, id));

    // The empty first string still takes its two length bytes, 0000. The other two are 0002 426f
    // and 0002 6869.
    const ChatLine chat{"", "Bo", "hi"};
    // Both ids share one layout, so one payload serves for the two rows.
    for (auto id : {ID_C_CHAT, ID_C_CHAT_MESSAGE}) {
        // The id is a loop variable here and not a constant, so the braces would reject it as a
        // narrowing conversion without the explicit cast to a byte.
        cases.push_back({id == ID_C_CHAT ? "Chat" : "ChatMessage", [chat](BitStream& out) { writeChatLine(out, chat); },
                         std::uint8_t(id), "0000 0002 426f 0002 6869", [chat](BitStream& in) {
                             ChatLine read;
                             return readChatLine(in, read) && read == chat;
                         }});
    }
    // A string is a 16-bit byte count followed by its bytes: "ab" gives 0002 6162. The reader
    // passes the longest length it will take.
    cases.push_back({"BuildReply", [](BitStream& out) { out.writeString16("ab"); }, ID_C_BUILD_REPLY, "0002 6162",
                     [](BitStream& in) {
                         std::string s;
                         return in.readString16(s, kMaxTextBytes) && s == "ab";
                     }});
    cases.push_back({"CharacterData", [](BitStream& out) { writeCharacterData(out, {"Bo", "{}"}); },
                     ID_C_CHARACTER_DATA, "0002 426f 0002 7b7d", [](BitStream& in) {
                         CharacterData d;
                         return readCharacterData(in, d) && d.name == "Bo" && d.characterJson == "{}";
                     }});
    cases.push_back({"P2PConnect", [](BitStream& out) { out.writeString16("pw"); }, ID_C_P2P_CONNECT, "0002 7077",
                     [](BitStream& in) {
                         std::string s;
                         return in.readString16(s, kMaxPassphraseBytes) && s == "pw";
                     }});
    // Reason 0 is a single byte with no index behind it, so {true, 0, 0} gives 00.
    cases.push_back({"RefusedPlain", [](BitStream& out) { writeJoinRefusal(out, {true, 0, 0}); }, ID_C_JOIN_REFUSED, "00",
                     [](BitStream& in) {
                         JoinRefusalMessage m;
                         readJoinRefusal(in, m);
                         return m.hasReason && m.reason == 0;
                     }});
    // Reason 1 is followed by the index as 32 bits, so {true, 1, 2} gives 01 00000002.
    cases.push_back({"RefusedChecksum", [](BitStream& out) { writeJoinRefusal(out, {true, 1, 2}); }, ID_C_JOIN_REFUSED,
                     "01 00000002", [](BitStream& in) {
                         JoinRefusalMessage m;
                         readJoinRefusal(in, m);
                         return m.reason == 1 && m.index == 2;
                     }});
    // Without a reason nothing follows the id. The reader must tell this empty payload from reason
    // 0, which has one byte.
    cases.push_back({"RefusedConnect", [](BitStream& out) { writeJoinRefusal(out, {false, 0, 0}); }, ID_C_JOIN_REFUSED,
                     "", [](BitStream& in) {
                         JoinRefusalMessage m;
                         readJoinRefusal(in, m);
                         return !m.hasReason;
                     }});
    // The count goes first, then the values in list order. The row reads the three numbers one by
    // one with the stream itself.
    cases.push_back({"Checksums", [](BitStream& out) { writeChecksums(out, {0x11223344u, 0xAABBCCDDu}); },
                     ID_C_CHECKSUMS, "00000002 11223344 aabbccdd", [](BitStream& in) {
                         std::uint32_t n = 0, a = 0, b = 0;
                         return in.read(n) && in.read(a) && in.read(b) && n == 2 && a == 0x11223344u && b == 0xAABBCCDDu;
                     }});
    // A 32-bit number, then four single bytes; the last, 64, is 40 in hex.
    // InputStateWithoutInputBytesKeepsLevelPitch covers the message that stops after the number.
    cases.push_back({"InputState", [](BitStream& out) { writeInputState(out, {0x01020304u, 5, 1, 2, 64}); },
                     ID_C_INPUT_STATE, "01020304 05 01 02 40", [](BitStream& in) {
                         InputStateMessage m;
                         return readInputState(in, m) && m == InputStateMessage{0x01020304u, 5, 1, 2, 64};
                     }});
    // The content entry splits its UUID around the 64-bit number: bytes 7 down to 0, then the
    // number, then bytes 15 down to 8. After the script key (5, ffff, 4) comes the zero count of
    // the empty list. The closing 80 is the devMode bit, written into the top of an otherwise zero
    // byte.
    cases.push_back({"GameInfo", [](BitStream& out) { sampleDescription().serialize(out); }, ID_C_GAME_INFO,
                     "00000016 00000001 12345678 00000001 0706050403020100 0102030405060708 0f0e0d0c0b0a0908"
                     " 00000001 00000005 ffff 04 00000000 80",
                     [](BitStream& in) {
                         SessionDescription d;
                         const SessionDescription want = sampleDescription();
                         return d.deserialize(in) && d.saveVersion == 22 && d.gameMode == 1 && d.seed == want.seed &&
                                d.content == want.content && d.scriptDataKeys == want.scriptDataKeys &&
                                d.genericDataKeys.empty() && d.devMode;
                     }});

    // The image is kept in field order, which is easy to compare with the struct, and reversedHex
    // turns it end to end into the order on the wire.
    cases.push_back(recordCase("Build", ID_C_BUILD_SHAPE, sampleBuild(), reversedHex(kBuildImage)));
    // In the image, three zero bytes follow the one-byte type, so that regionMin starts on a
    // multiple of four: 4 + 4 + 1 + 3 = 12.
    RemoveRecord remove;
    remove.targetId = 9;
    remove.childShapeId = -1;
    remove.targetType = 5;
    remove.regionMin = {1, 2, 3};
    remove.regionMax = {4, 5, 6};
    cases.push_back(recordCase("Remove", ID_C_REMOVE_SHAPE, remove,
                               reversedHex("09000000 ffffffff 05 000000 010000000200000003000000 040000000500000006000000")));
    // childShapeId's place and regionMin are not set here and stand as zeros in the image. The
    // colour ff0000ff reads the same in both directions; the next row uses one that does not.
    PaintRecord paint;
    paint.bodyId = 3;
    paint.targetType = 4;
    paint.regionMax = {1, 1, 1};
    paint.color = 0xFF0000FFu;
    cases.push_back(recordCase("Paint", ID_C_PAINT_SHAPE, paint,
                               reversedHex("03000000 00000000 04 000000 000000000000000000000000 010000000100000001000000 ff0000ff")));
    // Reversing the whole image puts the last field first and each number highest byte first:
    // {0x01020304, 0xAABBCCDD} leaves as aabbccdd 01020304.
    cases.push_back(recordCase("PaintJoint", ID_C_PAINT_JOINT, JointPaintRecord{0x01020304u, 0xAABBCCDDu},
                               "aabbccdd 01020304"));
    // Position, level, rotation and body id are 32-bit numbers, and -1 is ffffffff. The offset is
    // made of floats: 1.0f is 3f800000, which the little-endian image shows as 0000803f.
    PlaceLiftRecord lift;
    lift.position = {1, -1, 2};
    lift.level = 3;
    lift.rotation = 1;
    lift.bodyId = -1;
    lift.offset = {1.0f, 0.0f, 0.0f};
    cases.push_back(recordCase("PlaceLift", ID_C_PLACE_LIFT, lift,
                               reversedHex("01000000 ffffffff 02000000 03000000 01000000 ffffffff 0000803f 00000000 00000000")));
    // The zero groups in the image are the parts not set here. 2000.0f is 44fa0000 and 1000.0f is
    // 447a0000, so the image ends in 0000fa44 00007a44 and the wire starts with 447a0000.
    HitRecord hit;
    hit.targetId = 7;
    hit.targetType = 4;
    hit.hitPosition = {1.0f, 0.0f, 0.0f};
    hit.impactMass = 2000.0f;
    hit.impulseStrength = 1000.0f;
    cases.push_back(recordCase("Hit", ID_C_HIT, hit,
                               reversedHex("07000000 000000000000000000000000 04 000000 0000803f0000000000000000"
                                           " 000000000000000000000000 000000000000000000000000 0000fa44 00007a44")));
    // Three 32-bit numbers, last field first; the small 0x11 still takes four bytes, 00000011.
    cases.push_back(recordCase("Connect", ID_C_CONNECTION, ConnectRecord{0x11, 0x01020304u, 0x0A0B0C0Du},
                               "0a0b0c0d 01020304 00000011"));
    // The image ends in zero bytes after the single 05, so on the wire these zeros come first.
    cases.push_back(recordCase("ImportResult", ID_C_IMPORT_RESULT, ImportResultRecord{0x01020304u, countingUuid(), 5},
                               reversedHex("04030201 000102030405060708090a0b0c0d0e0f 05 000000000000000000000000000000")));
    // The lift id, the unpacked size, the number of packed bytes and then the bytes. Reading
    // carries the block without unpacking it, so two made-up bytes will do beside a size of 3.
    cases.push_back({"ImportCreation",
                     [](BitStream& out) { writeImportCreation(out, {1, CompressedText{3, {0xAA, 0xBB}}}); },
                     ID_C_IMPORT_CREATION, "00000001 00000003 00000002 aabb", [](BitStream& in) {
                         ImportCreationRequest r;
                         return readImportCreation(in, r) && r.liftId == 1 && r.creation.uncompressedSize == 3 &&
                                r.creation.compressed == std::vector<std::uint8_t>{0xAA, 0xBB};
                     }});
    cases.push_back({"CreationData", [](BitStream& out) { writeCompressedText(out, CompressedText{3, {0xAA}}); },
                     ID_C_CREATION_DATA, "00000003 00000001 aa", [](BitStream& in) {
                         CompressedText t;
                         return readCompressedText(in, t) && t.uncompressedSize == 3 && t.compressed.size() == 1;
                     }});
    // One WeldRequest serves three messages, and the id passed to writeWeld and readWeld selects
    // the fields that travel. A merge sends the two body ids alone, so both calls must be given
    // the same id.
    cases.push_back({"MergeBodies", [](BitStream& out) { writeWeld(out, ID_C_MERGE_BODIES, {1, 2, 0, {}}); },
                     ID_C_MERGE_BODIES, "00000001 00000002", [](BitStream& in) {
                         WeldRequest w;
                         return readWeld(in, ID_C_MERGE_BODIES, w) && w.idA == 1 && w.idB == 2;
                     }});
    auto identity = [] {
        // jointId is filled in for the WeldJoint row; the WeldShapes row sends the same request,
        // and its payload has no place for it.
        WeldRequest w{1, 2, 3, {}};
        // A step of five walks the diagonal of a 4 by 4 matrix: 0, 5, 10, 15. The empty braces
        // above have set the other floats to zero.
        for (int i = 0; i < 4; ++i)
            w.matrix[i * 5] = 1.0f;
        return w;
    }();
    // Column-major identity: the image holds 1.0f at floats 0, 5, 10 and 15.
    const std::string matrixImage = "0000803f 00000000 00000000 00000000 00000000 0000803f 00000000 00000000"
                                    " 00000000 00000000 0000803f 00000000 00000000 00000000 00000000 0000803f";
    // The ids are written in order and each on its own; the reversal applies to the matrix as one
    // block.
    cases.push_back({"WeldShapes", [identity](BitStream& out) { writeWeld(out, ID_C_WELD_SHAPES, identity); },
                     ID_C_WELD_SHAPES, "00000001 00000002 " + reversedHex(matrixImage), [](BitStream& in) {
                         WeldRequest w;
                         return readWeld(in, ID_C_WELD_SHAPES, w) && w.matrix[0] == 1.0f && w.matrix[5] == 1.0f &&
                                w.matrix[1] == 0.0f;
                     }});
    // Here the joint id travels too, between the two ids and the matrix.
    cases.push_back({"WeldJoint", [identity](BitStream& out) { writeWeld(out, ID_C_WELD_JOINT, identity); },
                     ID_C_WELD_JOINT, "00000001 00000002 00000003 " + reversedHex(matrixImage), [](BitStream& in) {
                         WeldRequest w;
                         return readWeld(in, ID_C_WELD_JOINT, w) && w.jointId == 3 && w.matrix[15] == 1.0f;
                     }});
    // Unlike the reversed records, the fields keep their order: slot 7, the UUID, then -1 as
    // ffffffff. The UUID itself goes out from byte 15 down to 0.
    cases.push_back({"HeldItem", [](BitStream& out) { writeHeldItem(out, {7, countingUuid(), -1}); }, ID_C_SET_HELD_ITEM,
                     "00000007 0f0e0d0c0b0a09080706050403020100 ffffffff", [](BitStream& in) {
                         HeldItemRequest r;
                         return readHeldItem(in, r) && r == HeldItemRequest{7, countingUuid(), -1};
                     }});
    TransactionRecord move;
    move.type = 0;
    move.a = {Uuid(), -1, 1, 2, 3};
    TransactionRecord drop;
    drop.type = 2;
    drop.a = {Uuid(), -1, 1, 9, 3};  // type 2 carries no slot index
    // The flag is a single bit, which is why the payload ends in 80: the top bit set and the rest
    // of the byte empty.
    drop.flag = true;
    // The leading 02 is the number of records. The first one, type 0, has 0002 as its slot index;
    // the second, type 2, goes straight from 0001 to 00000003.
    cases.push_back({"Transactions", [=](BitStream& out) { writeTransactionBatch(out, {move, drop}); },
                     ID_C_CONTAINER_TRANSACTION,
                     "02 00 00000000000000000000000000000000 ffffffff 0001 0002 00000003"
                     " 02 00000000000000000000000000000000 ffffffff 0001 00000003 80",
                     [=](BitStream& in) {
                         std::vector<TransactionRecord> batch;
                         // The 9 was not sent, so it cannot come back. The expected record has
                         // slot index 0 in its place, while batch[0] must equal move unchanged.
                         TransactionRecord dropRead = drop;
                         dropRead.a.slotIndex = 0;
                         return readTransactionBatch(in, batch) && batch.size() == 2 && batch[0] == move &&
                                batch[1] == dropRead;
                     }});
    // A broadcast record is a type byte, a 32-bit length counted in bits and then the payload, so
    // one payload byte has length 8. The server tests build their relay packets in this layout.
    cases.push_back({"Broadcast", [](BitStream& out) {
                         out.write(std::uint8_t(0));
                         out.write(std::uint32_t(8));
                         out.write(std::uint8_t(0xAB));
                     },
                     ID_C_BROADCAST, "00 00000008 ab", [](BitStream& in) {
                         // type starts as 1 so that a read which stored nothing could not pass for
                         // the expected 0.
                         std::uint8_t type = 1, payload = 0;
                         std::uint32_t bits = 0;
                         return in.read(type) && in.read(bits) && in.read(payload) && type == 0 && bits == 8 &&
                                payload == 0xAB;
                     }});
    return cases;
}

class MessageTable : public ::testing::TestWithParam<WireCase> {};

TEST_P(MessageTable, WritesTheBytesAndReadsThemBack)
{
    const WireCase& c = GetParam();
    BitStream out;
    // The row holds only the payload, so the id byte is put in front here and again in the
    // expected text.
    out.write(c.id);
    c.write(out);
    const std::string wanted = toHex(fromHex(c.payloadHex));
    EXPECT_EQ(toHex(out), toHex(&c.id, 1) + wanted);

    // Reading starts from the literal text and not from out: a writer and a reader that share one
    // mistake would otherwise agree with each other.
    const std::vector<std::uint8_t> bytes = fromHex(c.payloadHex);
    BitStream in(bytes.data(), bytes.size());
    EXPECT_TRUE(c.readsBack(in));
}

// GoogleTest needs these names to be unique and made of letters, digits and underscores, so a new
// row's name must keep to that.
INSTANTIATE_TEST_SUITE_P(Network, MessageTable, ::testing::ValuesIn(wireCases()),
                         [](const auto& info) { return info.param.name; });

TEST(MessageTable, BuildRecordTravelsLastByteFirst)
{
    BitStream out;
    writeRecord(out, sampleBuild());
    // The size is 88: two 32-bit ids, the type byte, the UUID and three filler bytes make 28, and
    // five groups of twelve bytes follow. It is an ASSERT because the next line reads from the
    // buffer.
    ASSERT_EQ(out.getNumberOfBytesUsed(), BuildRecord::kSize);
    EXPECT_EQ(out.getData()[0], 0x7F);  // byte 87 of the image: blockSize.z's top byte
}

TEST(MessageTable, CutRecordsAreRefused)
{
    BitStream out;
    writeRecord(out, sampleBuild());
    // One byte short, 87 of 88. As the record travels backwards, the missing byte is the lowest
    // one of targetId, the first field.
    BitStream cut(out.getData(), BuildRecord::kSize - 1);
    BuildRecord read;
    EXPECT_FALSE(readRecord(cut, read));
    // A refused read must leave the record at its defaults and not half filled.
    EXPECT_EQ(read, BuildRecord{});
}

TEST(MessageTable, InputStateWithoutInputBytesKeepsLevelPitch)
{
    // Just the leading 32-bit number. The four bytes after it may be missing: the read succeeds
    // with zeros and 64 in the last field.
    const auto bytes = fromHex("00000007");
    BitStream in(bytes.data(), bytes.size());
    InputStateMessage m;
    ASSERT_TRUE(readInputState(in, m));
    EXPECT_EQ(m, (InputStateMessage{7, 0, 0, 0, 64}));
}

// A full turn is 256 steps for both functions. The angle wraps: -pi/2 is -64 steps, which gives
// 192, and 2 pi gives 0. The pitch adds 64 and stays within 0 to 128: -pi/4 gives 64 - 32 = 32,
// and 2 pi ends at 128.
TEST(MessageTable, AnglesQuantise)
{
    struct Case {
        float radians;
        std::uint8_t angle;
        std::uint8_t pitch;
    };
    const float pi = 3.14159265f;
    for (const Case& c : {Case{0.0f, 0, 64}, Case{pi / 2, 64, 128}, Case{-pi / 2, 192, 0}, Case{2 * pi, 0, 128},
                          Case{-pi / 4, 224, 32}}) {
        EXPECT_EQ(quantizeAngle(c.radians), c.angle) << c.radians;
        EXPECT_EQ(quantizePitch(c.radians), c.pitch) << c.radians;
    }
}

TEST(MessageTable, TransactionBatchOverTheLimitIsNotWritten)
{
    BitStream out;
    // The count is one byte, so 255 records are the most it can tell. A 256th would turn the count
    // into 0.
    EXPECT_TRUE(writeTransactionBatch(out, std::vector<TransactionRecord>(255)));
    EXPECT_EQ(out.getData()[0], 255);
    BitStream over;
    EXPECT_FALSE(writeTransactionBatch(over, std::vector<TransactionRecord>(256)));
    // The limit is checked before the first bit is written, so the caller's stream is not left
    // with half a message.
    EXPECT_EQ(over.getNumberOfBitsUsed(), 0u);
}

TEST(MessageTable, CompressedSizesAreCappedAndCheckedAgainstTheBytesPresent)
{
    struct Case {
        const char* name;
        const char* hex;
    };
    // The sizes lie just past their limits: 01000001 is 16 MiB plus one, 00100001 is 1 MiB plus
    // one. In the last case all 17 bytes are there, but LZ4 needs at most n + n/255 + 16 bytes for
    // n, which is 16 for a size of 0.
    for (const Case& c : {Case{"size over 16 MiB", "01000001 00000001 aa"}, Case{"count over the bytes", "00000010 00000005 aabb"},
                          Case{"count over 1 MiB", "00000010 00100001 aa"},
                          Case{"count over what LZ4 makes of the size", "00000000 00000011 aabbccddeeff00112233445566778899aa"}}) {
        const auto bytes = fromHex(c.hex);
        BitStream in(bytes.data(), bytes.size());
        CompressedText text;
        EXPECT_FALSE(readCompressedText(in, text)) << c.name;
    }
    CompressedText text;
    // The block is first shown to unpack correctly, so the failure at the end can come from
    // nothing but the changed size.
    ASSERT_TRUE(compressText(std::string(5000, 'x'), text));
    std::string back;
    ASSERT_TRUE(decompressText(text, back));
    EXPECT_EQ(back, std::string(5000, 'x'));
    text.uncompressedSize = 4999;  // a size that does not match the data
    EXPECT_FALSE(decompressText(text, back));
}

}  // namespace
