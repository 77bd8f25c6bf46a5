/*
 * Converts paths and text one unit at a time and keeps no state between calls. The file name
 * lookup works on a slash-converted copy, while the UTF-16 conversion folds backslashes itself as
 * it encodes, so its result needs no second pass.
 */
#include "game/Gui/Creations/PathText.h"

#include <algorithm>
#include <locale>
#include <stdexcept>

std::string toForwardSlashes(const std::string& path)
{
    std::string result = path;
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

std::string getFileName(const std::string& path)
{
    // The conversion swaps one byte for one byte, so an index found in the copy also fits the
    // original: "a\b.png" gives 1 and returns "b.png".
    const std::string::size_type slash = toForwardSlashes(path).find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string wideToUtf8Path(const std::u16string& path)
{
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        std::uint32_t code = path[i];
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (i + 1 >= path.size() || path[i + 1] < 0xDC00 || path[i + 1] > 0xDFFF)
                throw std::range_error("wideToUtf8Path: unpaired surrogate");
            // The pre-increment consumes the low surrogate; otherwise the next pass would meet it
            // alone and throw. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (std::uint32_t(path[++i]) - 0xDC00);
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            throw std::range_error("wideToUtf8Path: unpaired surrogate");
        }
        if (code < 0x80) {
            out += char(code == '\\' ? '/' : code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }
    return out;
}

std::string toLowerCase(const std::string& text)
{
    const std::locale locale;
    const auto& facet = std::use_facet<std::ctype<char>>(locale);
    std::string result = text;
    for (char& c : result) c = facet.tolower(c);
    return result;
}
