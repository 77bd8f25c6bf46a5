#pragma once
// Path and text helpers shared by the creation screens, the menus and the content code. Paths
// are byte strings; the slash and the backslash are the only separators.
#include <string>

std::string toForwardSlashes(const std::string& path);
// The part after the last separator (extension kept); empty for an empty path or one that ends in
// a separator.
std::string getFileName(const std::string& path);
// UTF-8 with forward slashes. Throws std::range_error for an unpaired surrogate.
std::string wideToUtf8Path(const std::u16string& path);
// Byte by byte under the global locale; multi-byte sequences are not treated as characters.
std::string toLowerCase(const std::string& text);
