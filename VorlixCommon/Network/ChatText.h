#pragma once
// The text rules a chat line goes by on both sides. A line's text is shown through the GUI's
// markup: "#rrggbb" starts a colour, "##" is a plain "#" and "#{TAG}" is replaced by the
// language's text of TAG. Players may colour their words, but may not make their text read like
// the game's own messages, so the server escapes every other "#" of what a player sends.
#include <cstddef>
#include <functional>
#include <string>

namespace chattext {

// "#rrggbb" starts at text[at].
bool isColourCode(const std::string& text, std::size_t at);
// A player's text as the server relays it: colour codes and "##" stay, every other "#" (so
// every "#{") becomes "##". The result is at most maxBytes long: escaping makes a text longer,
// so the cut is made here, after the last whole character, colour code or "##" that fits.
std::string escapePlayerText(const std::string& text, std::size_t maxBytes);
// The text with every byte that does not begin or continue a well-formed UTF-8 character
// (stray continuations, cut sequences, overlong forms, surrogates, values above U+10FFFF)
// replaced by U+FFFD.
std::string toValidUtf8(const std::string& text);
// The text's first bytes, at most maxBytes, ending on a character boundary of its UTF-8.
std::string cutAtCharacter(const std::string& text, std::size_t maxBytes);
// Byte length of the UTF-8 character that starts with this byte (1 for a stray byte).
std::size_t characterLength(unsigned char leadByte);
// "#{TAG}" replaced by lookup(TAG) in one pass; "##" is skipped whole, so an escaped tag stays
// text. A lookup that gives an empty text leaves the tag as it was.
std::string replaceTags(const std::string& text, const std::function<std::string(const std::string& tag)>& lookup);

}  // namespace chattext
