#pragma once
// The per-level value lists of adjustable parts (piston speeds, spring stiffnesses): read from a
// definition array, never empty, and every level number from a peer or a save clamped into them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <json/value.h>

namespace LevelList {

constexpr std::size_t kMaxLevels = 255;

// The member `key` of each element of `levels` (fallback when missing); one fallback level for an
// empty or missing array. Empty optional (with the error logged) for kMaxLevels entries or more.
std::optional<std::vector<float>> read(const Json::Value& levels, const char* key, float fallback,
                                       const std::string& tooLongText);

inline std::uint8_t clamp(std::uint32_t level, const std::vector<float>& values)
{
    if (values.empty()) return 0;
    return static_cast<std::uint8_t>(level < values.size() ? level : values.size() - 1);
}

// An unsigned member, or the fallback when it is missing or not a non-negative integer.
std::uint32_t readUnsigned(const Json::Value& object, const char* key, std::uint32_t fallback);

}  // namespace LevelList
