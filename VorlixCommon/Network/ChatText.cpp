#include "VorlixCommon/Network/ChatText.h"

#include <cctype>

namespace chattext {

bool isColourCode(const std::string& text, std::size_t at)
{
    if (at + 7 > text.size() || text[at] != '#') return false;
    for (std::size_t i = at + 1; i < at + 7; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

std::string escapePlayerText(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '#') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '#') {
            out += "##";
            ++i;
        } else if (isColourCode(text, i)) {
            out += '#';
        } else {
            out += "##";
        }
    }
    return out;
}

std::size_t characterLength(unsigned char leadByte)
{
    if (leadByte >= 0xF0 && leadByte < 0xF8) return 4;
    if (leadByte >= 0xE0) return leadByte < 0xF0 ? 3 : 1;
    if (leadByte >= 0xC0) return 2;
    return 1;
}

std::string cutAtCharacter(const std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    // Back up over continuation bytes to the start of the character the cut falls in; that
    // character goes unless it ends exactly at the cut.
    std::size_t start = end;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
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
        const std::size_t close = text[i + 1] == '{' ? text.find('}', i + 2) : std::string::npos;
        if (close == std::string::npos) {
            out += '#';
            continue;
        }
        const std::string tag = text.substr(i + 2, close - i - 2);
        const std::string replaced = lookup ? lookup(tag) : std::string();
        out += replaced.empty() ? text.substr(i, close - i + 1) : replaced;
        i = close;
    }
    return out;
}

}  // namespace chattext
