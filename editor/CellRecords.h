#pragma once
// The bytes of a tile cell's asset and blueprint lists, little-endian and unpadded:
//   asset:     f32 x, y (relative to the cell's corner), z; f32 quaternion x, y, z, w; f32 scale;
//              u8 name length, name; u8 property count, then per property u8 key length, key,
//              u32 packed colour (red in the low byte)
//   blueprint: f32 x, y, z; f32 quaternion x, y, z, w; u8 name length, name
// A list is its records back to back; the record count lives in the cell's record in the file.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace ordwright {

using PropertyMap = std::map<std::string, std::uint32_t>;

struct AssetRecord {
    // Relative to the cell's corner in x and y.
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float scale = 1.0f;
    std::string name;
    // In key order; a key read twice keeps its last value.
    PropertyMap properties;
};

struct BlueprintRecord {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::string name;
};

// The u8 length fields hold at most this.
constexpr std::size_t kMaxRecordText = 255;
constexpr std::size_t kMaxRecordProperties = 255;

// Appends a record; false with a reason (and nothing appended) when a name, a key or the
// property count does not fit its u8 field.
bool appendAssetRecord(std::vector<std::uint8_t>& out, const AssetRecord& record, std::string& error);
bool appendBlueprintRecord(std::vector<std::uint8_t>& out, const BlueprintRecord& record, std::string& error);

// Reads exactly `count` records; false (and `records` left as given) when the bytes end early
// or hold a non-finite number.
bool parseAssetRecords(const std::uint8_t* bytes, std::size_t size, std::uint32_t count,
                       std::vector<AssetRecord>& records);
bool parseBlueprintRecords(const std::uint8_t* bytes, std::size_t size, std::uint32_t count,
                           std::vector<BlueprintRecord>& records);

// The asset list (0 to 3) of an asset whose scaled bounds have this squared diagonal length:
// class k holds t[k] <= d < t[k + 1] with t = {0, 8, 24, 72, FLT_MAX}.
int assetSizeClass(float squaredDiagonal);

// Whether a position lies in cell (cx, cy): x0 <= x < x0 + 64 likewise for y, |z| < 8192.
bool isInCell(const glm::vec3& position, int cx, int cy);

}  // namespace ordwright
