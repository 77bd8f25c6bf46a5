#pragma once
// The character description: the JSON text that says how a character looks. Peers read it into a
// buffer of 2047 bytes and a terminator, and the server sends each player's text to everyone, so
// the server takes only texts of that size and of the described form.
#include <string>

namespace CharacterCustomization {

inline constexpr std::size_t kMaxBytes = 2047;

// The built-in male description: version 1, then the kind's six part meshes and its name.
const std::string& defaultText();

// True for a text of at most kMaxBytes that is one JSON object with the integer "version" 1 and,
// when it has a "character" member, an object whose "name" is a text and whose "features" are
// objects each naming its mesh with a text "name". Other members are passed on unread.
bool isAcceptable(const std::string& text);

}  // namespace CharacterCustomization
