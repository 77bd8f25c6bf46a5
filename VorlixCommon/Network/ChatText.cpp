/*
 * Escapes and cuts player text, repairs UTF-8 and fills in language tags; the functions share no
 * state and work on their arguments alone. escapePlayerText walks a text unit by unit and asks
 * isColourCode and characterLength how many bytes belong together. cutAtCharacter also uses
 * characterLength, to tell whether the character at the cut is complete. replaceTags reads the
 * same "#" markup and keeps "##" doubled, so a tag escaped earlier passes through it as text.
 */
#include "VorlixCommon/Network/ChatText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace chattext {

bool isColourCode(const std::string& text, std::size_t at)
{
    // The length test comes first, so text[at] is read only when seven bytes are there: "#12ab" at
    // 0 gives 7 > 5 and is no code.
    if (at + 7 > text.size() || text[at] != '#') return false;
    for (std::size_t i = at + 1; i < at + 7; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

std::string escapePlayerText(const std::string& text, std::size_t maxBytes)
{
    std::string out;
    out.reserve(std::min(text.size() + 8, maxBytes));
    for (std::size_t i = 0; i < text.size();) {
        // One unit: what it reads, and what it becomes.
        std::size_t read = 1;
        std::string unit;
        if (text[i] != '#') {
            // A character whole, but never more than its lead and continuation bytes: a cut
            // sequence must not swallow the "#" after it unescaped.
            const std::size_t length = characterLength(static_cast<unsigned char>(text[i]));
            while (read < length && i + read < text.size() && (static_cast<unsigned char>(text[i + read]) & 0xC0) == 0x80)
                ++read;
            unit = text.substr(i, read);
        } else if (i + 1 < text.size() && text[i + 1] == '#') {
            // A pair is taken before a colour code is looked for: "##ff0000" is an escaped "#"
            // followed by the plain text "ff0000".
            read = 2;
            unit = "##";
        } else if (isColourCode(text, i)) {
            read = 7;
            unit = text.substr(i, 7);
        } else {
            unit = "##";
        }
        // Ends at the first unit that does not fit instead of trying shorter ones after it. "a#b"
        // with maxBytes 2 gives "a": "##" would make 3 bytes, and the "b" is not pulled forward.
        if (out.size() + unit.size() > maxBytes)
            break;
        out += unit;
        i += read;
    }
    return out;
}

std::string toValidUtf8(const std::string& text)
{
    static const char* const kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t low = 0;  // the smallest value of that length: anything below is overlong
        if (lead < 0x80) {
            out += text[i++];
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            low = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = 0x10000;
        }
        // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82
        // AC starts with 2, then each continuation adds six bits, which gives 0x20AC.
        std::uint32_t value = length == 0 ? 0 : lead & (0x7Fu >> length);
        std::size_t taken = 1;
        while (length != 0 && taken < length && i + taken < text.size() &&
               (static_cast<unsigned char>(text[i + taken]) & 0xC0) == 0x80) {
            value = (value << 6) | (static_cast<unsigned char>(text[i + taken]) & 0x3F);
            ++taken;
        }
        // E0 80 80 has the right shape but decodes to 0, below 0x800, so it is refused as
        // overlong.
        if (length == 0 || taken != length || value < low || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            // Only the lead goes: the bytes after it are read again on their own.
            out += kReplacement;
            ++i;
            continue;
        }
        out.append(text, i, length);
        i += length;
    }
    return out;
}

std::size_t characterLength(unsigned char leadByte)
{
    // Bytes from 0xF8 up start no character and count as 1, like a stray continuation, so a caller
    // that steps by this length still advances.
    if (leadByte >= 0xF0 && leadByte < 0xF8) return 4;
    if (leadByte >= 0xE0) return leadByte < 0xF0 ? 3 : 1;
    if (leadByte >= 0xC0) return 2;
    return 1;
}

std::string cutAtCharacter(const std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes) return text;
    // The text is longer than maxBytes here, so text[end] exists: it is the first byte that would
    // be cut off.
    std::size_t end = maxBytes;
    // Back up over continuation bytes to the start of the character the cut falls in; that
    // character goes unless it ends exactly at the cut.
    std::size_t start = end;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    // "a" followed by E2 82 AC, cut at 3: start backs up to 1, and 1 + 3 > 3, so only "a" is kept.
    if (start + characterLength(static_cast<unsigned char>(text[start])) > end) end = start;
    return text.substr(0, end);
}

std::string replaceTags(const std::string& text, const std::function<std::string(const std::string& tag)>& lookup)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '#' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        if (text[i + 1] == '#') {
            out += "##";
            ++i;
            continue;
        }
        // Without a closing brace the "#" is copied alone and the scan goes on behind it; colour
        // codes pass through the same way.
        const std::size_t close = text[i + 1] == '{' ? text.find('}', i + 2) : std::string::npos;
        if (close == std::string::npos) {
            out += '#';
            continue;
        }
        const std::string tag = text.substr(i + 2, close - i - 2);
        const std::string replaced = lookup ? lookup(tag) : std::string();
        out += replaced.empty() ? text.substr(i, close - i + 1) : replaced;
        // Continues behind the brace, so "#{...}" inside a looked-up text is not replaced in turn.
        i = close;
    }
    return out;
}

}  // namespace chattext
