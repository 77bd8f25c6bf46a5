#pragma once
// The character description: the JSON text that says how a character looks. Peers read it into a
// buffer of 2047 bytes and a terminator, and the server sends each player's text to everyone, so
// the server takes only texts of that size and of the described form.
#include <string>

// The built-in description of a character that has none of its own, as compact JSON: version 1,
// then the kind's six part meshes (chest, feet, hair, hands, head, legs) and the kind's name.
inline std::string defaultCharacterCustomizationJson(bool female)
{
    const std::string kind = female ? "char_female" : "char_male";
    std::string text = "{\"version\":";
    text += std::to_string(1);
    text += ",\"character\":{\"features\":{";
    const char* const parts[] = {"chest", "feet", "hair", "hands", "head", "legs"};
    for (const char* part : parts) {
        if (text.back() != '{')
            text += ',';
        text += std::string("\"") + part + "\":{\"name\":\"" + kind + "_" + part + "01\"}";
    }
    text += "},\"name\":\"" + kind + "\"}}";
    return text;
}

namespace CharacterCustomization {

inline constexpr std::size_t kMaxBytes = 2047;

// The built-in male description: version 1, then the kind's six part meshes and its name.
const std::string& defaultText();

// True for a text of at most kMaxBytes that is one JSON object with the integer "version" 1 and,
// when it has a "character" member, an object whose "name" is a text and whose "features" are
// objects each naming its mesh with a text "name". Other members are passed on unread.
bool isAcceptable(const std::string& text);

}  // namespace CharacterCustomization
