/*
 * Checks that a character description is JSON of the accepted form and keeps one copy of the
 * built-in one. The cheap size and byte tests come before parsing, and the structure is checked
 * only once the text has parsed.
 */
#include "VorlixCommon/ObjectModel/Characters/CharacterCustomization.h"

#include <memory>

#include <json/json.h>

namespace CharacterCustomization {

const std::string& defaultText()
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const std::string kDefault = defaultCharacterCustomizationJson(false);
    return kDefault;
}

namespace {

bool isNamedObject(const Json::Value& value)
{
    // The object test must come first: jsoncpp's member access fails on a text or a number.
    return value.isObject() && value.isMember("name") && value["name"].isString();
}

bool hasAcceptableCharacter(const Json::Value& root)
{
    // A missing character or features member is accepted; one that is present must have the right
    // form.
    if (!root.isMember("character")) return true;
    const Json::Value& character = root["character"];
    if (!isNamedObject(character)) return false;
    if (!character.isMember("features")) return true;
    const Json::Value& features = character["features"];
    if (!features.isObject()) return false;
    for (const std::string& part : features.getMemberNames()) {
        if (!isNamedObject(features[part])) return false;
    }
    return true;
}

}  // namespace

bool isAcceptable(const std::string& text)
{
    if (text.empty() || text.size() > kMaxBytes) return false;
    Json::CharReaderBuilder builder;
    // Strict mode also refuses comments, repeated keys and text after the root value.
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    // A text with a zero byte would be cut short by every peer's reader.
    if (text.find('\0') != std::string::npos) return false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return false;
    if (!root.isObject() || !root.isMember("version") || !root["version"].isIntegral()) return false;
    if (root["version"].asLargestInt() != 1) return false;
    return hasAcceptableCharacter(root);
}

}  // namespace CharacterCustomization
