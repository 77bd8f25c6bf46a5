#pragma once
// How the terrain asset and harvestable loaders read their JSON files.
#include <json/json.h>

#include <string>

#include "VorlixCommon/Framework/Uuid.h"

namespace terrain {

// Parses text with comments allowed. False, with the error "<message><reader's errors>" logged
// under the caller's source position, when it does not parse; a missing file reads as empty text
// and fails the same way.
bool parseAssetJson(const std::string& text, const char* message, Json::Value& out, const char* file, int line);

// The uuid of an entry. A missing or malformed one is logged ("Invalid UUID {<text>} in
// '<source>'", at the caller's position) and gives false; the caller skips the entry.
bool readAssetUuid(const Json::Value& entry, const std::string& source, Uuid& out, const char* file, int line);

// Outside files may put any value anywhere; these never throw where jsoncpp's own accessors would.
// The member of an object, null for a missing key or a value that is not an object.
inline const Json::Value& memberOf(const Json::Value& value, const char* key)
{
    if (!value.isObject()) return Json::Value::nullSingleton();
    const Json::Value* found = value.find(key, key + std::char_traits<char>::length(key));
    return found ? *found : Json::Value::nullSingleton();
}
// A string value's text; empty for any other value.
inline std::string textOf(const Json::Value& value) { return value.isString() ? value.asString() : std::string(); }
// A number as a float; the fallback for any other value.
inline float floatOf(const Json::Value& value, float fallback) { return value.isNumeric() ? value.asFloat() : fallback; }

// The elements of a list value: an array's in order, an object's members in key order, none for
// any other value.
template <typename Visit>
void forEachAssetElement(const Json::Value& list, Visit&& visit)
{
    if (!list.isArray() && !list.isObject()) return;
    for (const Json::Value& element : list) visit(element);
}

}  // namespace terrain
