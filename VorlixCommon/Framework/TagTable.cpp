/*
 * Fills a map of tags from a text file and answers lookups from it. load reads and widens the
 * whole file before parse touches the map, and parse walks the text once, taking a tag and its
 * value on each turn.
 */
#include "VorlixCommon/Framework/TagTable.h"

#include "VorlixCommon/Framework/FileUtils.h"
#include "VorlixCommon/Framework/TextConversion.h"

namespace {

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

}  // namespace

bool TagTable::load(const std::string& path)
{
    const std::u16string text = narrowToWide(readTextFile(path));
    if (text.empty()) return false;
    parse(text);
    return true;
}

void TagTable::parse(const std::u16string& text)
{
    const std::size_t size = text.size();
    std::size_t pos = 0;
    while (pos < size) {
        while (pos < size && isBlank(text[pos])) ++pos;
        const std::size_t tagStart = pos;
        while (pos < size && !isBlank(text[pos])) ++pos;
        // Trailing blanks at the end of the file leave no tag; nothing is entered for them.
        if (pos == tagStart) break;
        std::u16string tag = text.substr(tagStart, pos - tagStart);

        // A tag directly before a line end gets an empty text: "A\nB x" gives A nothing and B "x",
        // because the line end is not skipped here.
        if (pos < size && text[pos] == u' ') ++pos;
        const std::size_t valueStart = pos;
        while (pos < size && text[pos] != u'\n' && text[pos] != u'\r') ++pos;
        // A tag that occurs twice keeps its last text.
        m_tags[std::move(tag)] = text.substr(valueStart, pos - valueStart);
    }
}

std::u16string TagTable::lookup(const std::u16string& tag) const
{
    const auto found = m_tags.find(tag);
    return found == m_tags.end() ? tag : found->second;
}
