/*
 * Makes random identifiers and converts them to and from their 36-character text. The parsers
 * build on one another: tryUuidFromString does the decoding, uuidFromString turns its empty result
 * into an exception, and uuidFromScriptText applies a stricter pattern before calling it. Parsing
 * and printing must agree on where the dashes stand, which one states as text positions and the
 * other as byte indexes.
 */
#include "VorlixCommon/Framework/Uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <ostream>
#include <random>
#include <regex>
#include <system_error>

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr std::size_t kTextLength = 36;

bool isDashPosition(std::size_t index)
{
    return index == 8 || index == 13 || index == 18 || index == 23;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes on
// from done until the buffer is full. The fallback also starts at done and keeps the bytes already
// drawn.
void fillFromSystem(std::uint8_t* out, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = ::getrandom(out + done, size - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            // No kernel source: fall back to the library's device, which is also non-deterministic.
            std::random_device device;
            for (; done < size; ++done) out[done] = static_cast<std::uint8_t>(device());
            return;
        }
        done += static_cast<std::size_t>(got);
    }
}

}  // namespace

Uuid Uuid::generateRandom()
{
    std::array<std::uint8_t, kSize> bytes{};
    fillFromSystem(bytes.data(), bytes.size());
    // Only the high four bits are fixed, so 0xF7 becomes 0x47 and the text shows a 4 at index 14.
    // The next line leaves 8, 9, a or b at index 19.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return Uuid(bytes);
}

std::string Uuid::toString() const
{
    std::string text;
    text.reserve(kTextLength);
    for (std::size_t i = 0; i < kSize; ++i) {
        text.push_back(kHexDigits[m_bytes[i] >> 4]);
        text.push_back(kHexDigits[m_bytes[i] & 0x0F]);
        if (i == 3 || i == 5 || i == 7 || i == 9) text.push_back('-');
    }
    return text;
}

std::ostream& operator<<(std::ostream& stream, const Uuid& uuid)
{
    const std::streamsize width = stream.width();
    const auto adjust = stream.flags() & std::ios_base::adjustfield;
    const std::streamsize pad = width > static_cast<std::streamsize>(kTextLength)
        ? width - static_cast<std::streamsize>(kTextLength)
        : 0;
    // Cleared before the text is inserted, or the string's own inserter would pad a second time. A
    // width of 40 gives four fill characters.
    stream.width(0);
    const char fill = stream.fill();
    if (adjust != std::ios_base::left) {
        for (std::streamsize i = 0; i < pad; ++i) stream.put(fill);
    }
    stream << uuid.toString();
    if (adjust == std::ios_base::left) {
        for (std::streamsize i = 0; i < pad; ++i) stream.put(fill);
    }
    return stream;
}

std::optional<Uuid> tryUuidFromString(std::string_view text)
{
    if (text.size() != kTextLength) return std::nullopt;
    std::array<std::uint8_t, Uuid::kSize> bytes{};
    std::size_t byteIndex = 0;
    for (std::size_t i = 0; i < kTextLength;) {
        if (isDashPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        // Each group has an even number of digits, so a pair never straddles a dash and i + 1
        // stays within the 36 characters checked above. "a7" gives (10 << 4) | 7 = 0xA7.
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[byteIndex++] = static_cast<std::uint8_t>((high << 4) | low);
        i += 2;
    }
    return Uuid(bytes);
}

Uuid uuidFromString(std::string_view text)
{
    if (auto uuid = tryUuidFromString(text)) return *uuid;
    throw BadUuidCast();
}

std::optional<Uuid> uuidFromScriptText(std::string_view text)
{
    static const std::regex pattern(
        "[a-f0-9]{8}-[a-f0-9]{4}-4[a-f0-9]{3}-[89aAbB][a-f0-9]{3}-[a-f0-9]{12}");
    // Tested before the pattern, which demands a 4 as version digit and would turn the nil text
    // away.
    if (text.empty() || text == "00000000-0000-0000-0000-000000000000") return Uuid();
    if (!std::regex_match(text.begin(), text.end(), pattern)) return std::nullopt;
    return tryUuidFromString(text);
}
