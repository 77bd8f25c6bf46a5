#pragma once
// Conversions between the engine's UTF-8 text (file paths included) and UTF-16 for libraries
// that want it. wchar_t is 32-bit here, so the wide form is std::u16string.
#include <string>

// UTF-8 -> UTF-16. Malformed input never throws: each bad sequence becomes U+FFFD.
std::u16string narrowToWide(const std::string& text);
// UTF-16 -> UTF-8. An unpaired surrogate becomes U+FFFD.
std::string wideToNarrow(const std::u16string& text);
// Whether the text is well-formed UTF-8 throughout (no stray, cut, overlong or surrogate forms).
bool isValidUtf8(const std::string& text);

std::string toBackslashes(std::string text);
std::string toForwardSlashes(std::string text);

// A path in Windows form: backslashes, then UTF-16.
std::u16string utf8ToWide(const std::string& path);
