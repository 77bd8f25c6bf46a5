#pragma once
// Language tags and their texts, read from tag files of lines "<tag> <text>".
#include <map>
#include <string>

class TagTable {
public:
    // Adds the file's entries, replacing the values of tags already present. False, with the
    // table unchanged, when the file is missing, unreadable or empty. The path may start with a
    // path variable. Invalid UTF-8 is read as U+FFFD.
    //
    // Each entry is the first run of non-blank characters (blank lines and leading blanks are
    // skipped), then one separating space, then the text up to the line end. A second space or a
    // tab after the tag belongs to the text.
    bool load(const std::string& path);

    // The text of the tag, or the tag itself when no file defined it.
    std::u16string lookup(const std::u16string& tag) const;

    std::size_t size() const { return m_tags.size(); }

private:
    void parse(const std::u16string& text);

    // Ordered by UTF-16 code units.
    std::map<std::u16string, std::u16string> m_tags;
};
