/*
 * Parses the JSON text of asset files and reads entry ids, logging failures at the position the
 * caller passes in.
 */
#include "VorlixCommon/Terrain/AssetJson.h"

#include <memory>
#include <sstream>

#include "VorlixCommon/Framework/Console.h"

namespace terrain {

bool parseAssetJson(const std::string& text, const char* message, Json::Value& out, const char* file, int line)
{
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["collectComments"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    out = Json::Value();
    if (reader->parse(text.data(), text.data() + text.size(), &out, &errors)) return true;
    // Gives the log line a reason even when the reader reports none.
    if (errors.empty()) errors = "* empty or unreadable file\n";
    logErrorAt(file, line, 0u, message, errors);
    // A failed parse can leave a half-filled value; callers get null instead.
    out = Json::Value();
    return false;
}

bool readAssetUuid(const Json::Value& entry, const std::string& source, Uuid& out, const char* file, int line)
{
    const std::string text = textOf(memberOf(entry, "uuid"));
    if (const std::optional<Uuid> parsed = tryUuidFromString(text)) {
        out = *parsed;
        return true;
    }
    // At most 64 characters of the bad text are quoted, which bounds the log line.
    logErrorAt(file, line, 0u, "Invalid UUID {", text.substr(0, 64), "} in '", source, "'");
    return false;
}

}  // namespace terrain
