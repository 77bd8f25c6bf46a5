/*
 * Reads level lists and level numbers from JSON, replacing missing or unusable values with a
 * fallback so that a list it returns has at least one entry.
 */
#include "VorlixCommon/Interactables/LevelList.h"

#include "VorlixCommon/Framework/Console.h"

namespace LevelList {

std::optional<std::vector<float>> read(const Json::Value& levels, const char* key, float fallback,
                                       const std::string& tooLongText)
{
    std::vector<float> values;
    if (levels.isArray()) {
        // 254 entries pass and 255 are refused, so every level index fits in a byte.
        if (levels.size() >= kMaxLevels) {
            LOG_ERROR(tooLongText, kMaxLevels);
            return std::nullopt;
        }
        for (const Json::Value& entry : levels) {
            const Json::Value& value = entry.isObject() ? entry[key] : Json::Value::nullSingleton();
            values.push_back(value.isNumeric() ? value.asFloat() : fallback);
        }
    }
    if (values.empty()) values.push_back(fallback);
    return values;
}

std::uint32_t readUnsigned(const Json::Value& object, const char* key, std::uint32_t fallback)
{
    if (!object.isObject()) return fallback;
    const Json::Value& value = object[key];
    if (value.isUInt()) return value.asUInt();
    // An integer too large for 32 bits, such as 5000000000, saturates, and clamp then turns it
    // into the last level.
    if (value.isUInt64()) return 0xFFFFFFFFu;
    return fallback;
}

}  // namespace LevelList
