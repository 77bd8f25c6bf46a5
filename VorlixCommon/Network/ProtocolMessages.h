#pragma once
// Payload forms of the messages that are more than one record block. Each write appends the
// payload after the id byte; each read fails (and the caller drops the message) when the payload
// is cut short or a size exceeds its cap or the bytes present.
#include <cstdint>
#include <string>
#include <vector>

#include "VorlixCommon/Framework/Uuid.h"
#include "VorlixCommon/Network/BitStream.h"

// Compares a password or passphrase without stopping at the first difference, so the time
// taken tells a guesser nothing.
bool sameSecret(const std::string& a, const std::string& b);

// 134 and 135: tag, name, text.
struct ChatLine {
    std::string tag;
    std::string name;
    std::string text;
    friend bool operator==(const ChatLine&, const ChatLine&) = default;
};
void writeChatLine(BitStream& out, const ChatLine& line);
[[nodiscard]] bool readChatLine(BitStream& in, ChatLine& line);

// 139: player name, character customisation text.
struct CharacterData {
    std::string name;
    std::string characterJson;
};
void writeCharacterData(BitStream& out, const CharacterData& data);
[[nodiscard]] bool readCharacterData(BitStream& in, CharacterData& data);

// 167. A reader that finds no input bytes keeps 0, 0, 0, 64 (level pitch).
struct InputStateMessage {
    std::uint32_t tick = 0;
    std::uint8_t movementFlags = 0;
    std::uint8_t angle1 = 0;
    std::uint8_t angle2 = 0;
    std::uint8_t angle3 = 64;
    friend bool operator==(const InputStateMessage&, const InputStateMessage&) = default;
};
void writeInputState(BitStream& out, const InputStateMessage& input);
[[nodiscard]] bool readInputState(BitStream& in, InputStateMessage& input);
// A yaw-like angle in radians: 256 steps per turn, wrapped into 0..255.
std::uint8_t quantizeAngle(float radians);
// A pitch in radians from -pi/2 to pi/2: 64 is level, clamped to 0..128.
std::uint8_t quantizePitch(float radians);

// 141 from the server: reason, and with reason 1 the index of the first differing checksum. The
// peer-to-peer connect refusal carries no reason byte.
struct JoinRefusalMessage {
    bool hasReason = true;
    std::uint8_t reason = 0;
    std::uint32_t index = 0;
};
void writeJoinRefusal(BitStream& out, const JoinRefusalMessage& refusal);
void readJoinRefusal(BitStream& in, JoinRefusalMessage& refusal);

// 176: count, then the values.
void writeChecksums(BitStream& out, const std::vector<std::uint32_t>& values);

// 155 from a client and 156 from the server: the uncompressed size and the compressed bytes of a
// creation text. The text is at most kMaxCreationTextBytes (a creation of some ten thousand
// blocks writes over 1 MiB), its packed bytes fit one message, and no more of them than LZ4 can
// make of a text of that size.
constexpr std::uint32_t kMaxCreationTextBytes = 16u * 1024u * 1024u;
struct CompressedText {
    std::uint32_t uncompressedSize = 0;
    std::vector<std::uint8_t> compressed;
};
void writeCompressedText(BitStream& out, const CompressedText& text);
[[nodiscard]] bool readCompressedText(BitStream& in, CompressedText& text);
// LZ4 block form; false for a text over the cap or one that packs into more than a message holds.
bool compressText(const std::string& text, CompressedText& out);
bool decompressText(const CompressedText& in, std::string& text);

// 163: one container transaction.
struct TransactionOperand {
    Uuid item;
    std::int32_t quantity = 0;
    std::uint16_t firstIndex = 0;
    std::uint16_t slotIndex = 0;
    std::uint32_t containerId = 0;
    friend bool operator==(const TransactionOperand&, const TransactionOperand&) = default;
};
struct TransactionRecord {
    std::uint8_t type = 0;
    TransactionOperand a, b;
    bool flag = false;
    friend bool operator==(const TransactionRecord&, const TransactionRecord&) = default;
};
constexpr std::size_t kMaxTransactionCount = 255;
// False (nothing written) for more than 255 records.
bool writeTransactionBatch(BitStream& out, const std::vector<TransactionRecord>& batch);
[[nodiscard]] bool readTransactionBatch(BitStream& in, std::vector<TransactionRecord>& batch);

// 157, 158, 159: ids, then for welds the 4 x 4 matrix as one 64-byte block.
struct WeldRequest {
    std::uint32_t idA = 0;
    std::uint32_t idB = 0;
    std::uint32_t jointId = 0;  // 159 only
    float matrix[16] = {};
};
void writeWeld(BitStream& out, std::uint8_t id, const WeldRequest& weld);
[[nodiscard]] bool readWeld(BitStream& in, std::uint8_t id, WeldRequest& weld);

// 160: character id, held item uuid, instance id.
struct HeldItemRequest {
    std::uint32_t characterId = 0;
    Uuid item;
    std::int32_t instanceId = -1;
    friend bool operator==(const HeldItemRequest&, const HeldItemRequest&) = default;
};
void writeHeldItem(BitStream& out, const HeldItemRequest& item);
[[nodiscard]] bool readHeldItem(BitStream& in, HeldItemRequest& item);

// 155 from a client: lift id, then the compressed creation text.
struct ImportCreationRequest {
    std::uint32_t liftId = 0;
    CompressedText creation;
};
void writeImportCreation(BitStream& out, const ImportCreationRequest& request);
[[nodiscard]] bool readImportCreation(BitStream& in, ImportCreationRequest& request);
