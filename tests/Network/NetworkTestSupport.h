/*
 * Converts packet bytes to lowercase hex text and back, and provides a send interface that stores
 * packets instead of transmitting them. Both send overloads pass through one private record step,
 * which appends to a public list in call order. A test hands the recorder to the code it
 * exercises, then reads that list, comparing bytes directly or as hex.
 */
#pragma once
// Helpers the network tests share: hex forms of packets and a send interface that records.
#include <cstdint>
#include <string>
#include <vector>

#include "VorlixCommon/Network/BitStream.h"
#include "VorlixCommon/Network/NetworkSendInterface.h"

namespace nettest {

inline std::string toHex(const std::uint8_t* data, std::size_t size)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        // The high half of the byte comes first, so 0x2F becomes "2f".
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}
inline std::string toHex(const BitStream& s) { return toHex(s.getData(), s.getNumberOfBytesUsed()); }
inline std::string toHex(const std::vector<std::uint8_t>& v) { return toHex(v.data(), v.size()); }

// Spaces are ignored.
inline std::vector<std::uint8_t> fromHex(const std::string& hex)
{
    std::vector<std::uint8_t> out;
    std::string digits;
    for (char c : hex)
        if (c != ' ')
            digits.push_back(c);
    // Digits are taken in pairs, so an odd last digit is dropped: "0a1" gives the single byte
    // 0x0a. A pair that starts with no hex digit makes std::stoul throw.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(std::uint8_t(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// Reverses whole bytes, not digits: "01 02 ff" becomes "ff0201".
inline std::string reversedHex(const std::string& hex)
{
    auto bytes = fromHex(hex);
    return toHex(std::vector<std::uint8_t>(bytes.rbegin(), bytes.rend()));
}

struct SentPacket {
    std::uint64_t user;
    std::vector<std::uint8_t> data;
    std::uint8_t channel;
    bool reliable;
    // An empty packet reads as id 0, the same as one whose first byte is 0.
    std::uint8_t id() const { return data.empty() ? 0 : data[0]; }
};

class RecordingSend : public NetworkSendInterface {
public:
    bool send(const std::uint64_t* pUserId, const void* data, std::uint32_t byteCount, std::uint8_t channel) override
    {
        return record(pUserId, data, byteCount, channel, true);
    }
    bool send(const std::uint64_t* pUserId, const void* data, std::uint32_t byteCount, std::uint8_t channel,
              bool) override
    {
        return record(pUserId, data, byteCount, channel, false);
    }
    std::vector<SentPacket> sent;

private:
    bool record(const std::uint64_t* pUserId, const void* data, std::uint32_t byteCount, std::uint8_t channel,
                bool reliable)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // The bytes are copied, so an entry stays valid after the caller reuses its buffer. A null
        // user pointer is recorded as user 0.
        sent.push_back({pUserId ? *pUserId : 0, std::vector<std::uint8_t>(bytes, bytes + byteCount), channel, reliable});
        return true;
    }
};

}  // namespace nettest
