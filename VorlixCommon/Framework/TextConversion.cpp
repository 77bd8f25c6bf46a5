/*
 * Converts between UTF-8 and UTF-16 one code point at a time: each direction decodes its input,
 * puts U+FFFD where that fails, and passes the result to the other encoding's append helper,
 * except that ASCII bytes are copied straight to UTF-16. The validity check runs both directions
 * in turn, so changing either one changes what counts as valid.
 */
#include "VorlixCommon/Framework/TextConversion.h"


#include <algorithm>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Code points above 0xFFFF become a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper
// bits 0x3D give D83D and lower ten bits 0x200 give DE00. The caller must already have replaced
// lone surrogates and values above 0x10FFFF.
void appendUtf16(std::u16string& out, char32_t cp)
{
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

// A real U+FFFD in the text (EF BF BD) comes back as the same three bytes, so it still counts as
// valid.
bool isValidUtf8(const std::string& text)
{
    // Every malformed sequence decodes to U+FFFD, which encodes back to other bytes.
    return wideToNarrow(narrowToWide(text)) == text;
}

std::u16string narrowToWide(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        // C0 and C1 could only begin overlong forms and F5 upward would exceed U+10FFFF, so they
        // keep length 0, as do stray continuation bytes.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2; cp = lead & 0x1F; minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3; cp = lead & 0x0F; minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4; cp = lead & 0x07; minimum = 0x10000;
        }
        // A bad lead byte, or a sequence cut short, costs one replacement per maximal bad part
        // and decoding resumes at the first byte that is not a continuation of it.
        std::size_t consumed = 1;
        bool valid = length != 0;
        while (valid && consumed < length) {
            if (i + consumed >= size || (bytes[i + consumed] & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            // For E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC. For E2 82 41 the loop stops with
            // two bytes consumed, so the 41 is still read as 'A'.
            cp = (cp << 6) | (bytes[i + consumed] & 0x3F);
            ++consumed;
        }
        if (valid && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
        appendUtf16(out, valid ? cp : kReplacement);
        i += consumed;
    }
    return out;
}

std::string wideToNarrow(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        char32_t cp = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra step of i keeps
                // the low half from being read again as unpaired.
                cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            } else {
                cp = kReplacement;
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            cp = kReplacement;
        }
        appendUtf8(out, cp);
    }
    return out;
}

std::string toBackslashes(std::string text)
{
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

std::string toForwardSlashes(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// Replacing slashes before decoding cannot damage a character, because every byte of a multi-byte
// UTF-8 sequence is 0x80 or above.
std::u16string utf8ToWide(const std::string& path)
{
    return narrowToWide(toBackslashes(path));
}
