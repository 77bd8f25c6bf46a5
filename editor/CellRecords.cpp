/*
 * Turns asset and blueprint records into bytes and back, and sorts assets by size and positions by
 * cell. The append functions check the lengths first, then write through the small put helpers.
 * The parse functions read the same fields in the same order through a ByteCursor, so a field
 * added on one side must be added at the same place on the other. No state is kept between calls.
 */
#include "editor/CellRecords.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "VorlixCommon/Terrain/TileFormat.h"

namespace ordwright {

namespace {

void putU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    // Shifting instead of copying memory fixes the byte order on any host: 0x01020304 goes out as
    // 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void putF32(std::vector<std::uint8_t>& out, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    putU32(out, bits);
}

void putText(std::vector<std::uint8_t>& out, const std::string& text)
{
    // The length is cut to one byte here without a check, so callers must refuse longer text
    // first: 256 characters would be written with a length of 0.
    out.push_back(static_cast<std::uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

void putPlacement(std::vector<std::uint8_t>& out, const glm::vec3& position, const glm::quat& rotation)
{
    for (float v : {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w})
        putF32(out, v);
}

bool readPlacement(tile::ByteCursor& in, glm::vec3& position, glm::quat& rotation)
{
    float v[7];
    for (float& f : v)
        f = in.f32();
    for (float f : v) {
        if (!std::isfinite(f))
            return false;
    }
    position = {v[0], v[1], v[2]};
    // The bytes hold x, y, z, w, but the glm constructor takes w first, hence v[6] at the front.
    rotation = glm::quat(v[6], v[3], v[4], v[5]);
    return !in.failed();
}

}  // namespace

bool appendAssetRecord(std::vector<std::uint8_t>& out, const AssetRecord& record, std::string& error)
{
    if (record.name.size() > kMaxRecordText) {
        error = "asset name longer than 255 bytes: " + record.name.substr(0, 32) + "...";
        return false;
    }
    if (record.properties.size() > kMaxRecordProperties) {
        error = "asset " + record.name + " has more than 255 properties";
        return false;
    }
    // All keys are checked before the first byte is written; a refusal in the middle of writing
    // would leave half a record in out.
    for (const auto& [key, value] : record.properties) {
        if (key.size() > kMaxRecordText) {
            error = "property key longer than 255 bytes on asset " + record.name;
            return false;
        }
    }
    putPlacement(out, record.position, record.rotation);
    putF32(out, record.scale);
    putText(out, record.name);
    out.push_back(static_cast<std::uint8_t>(record.properties.size()));
    for (const auto& [key, value] : record.properties) {
        putText(out, key);
        putU32(out, value);
    }
    return true;
}

bool appendBlueprintRecord(std::vector<std::uint8_t>& out, const BlueprintRecord& record, std::string& error)
{
    if (record.name.size() > kMaxRecordText) {
        error = "blueprint name longer than 255 bytes: " + record.name.substr(0, 32) + "...";
        return false;
    }
    putPlacement(out, record.position, record.rotation);
    putText(out, record.name);
    return true;
}

bool parseAssetRecords(const std::uint8_t* bytes, std::size_t size, std::uint32_t count,
                       std::vector<AssetRecord>& records)
{
    tile::ByteCursor in(bytes, size);
    // Records gather here and reach the caller's list only after the last one has passed.
    std::vector<AssetRecord> parsed;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Every record takes at least 34 bytes: a count larger than the bytes allow is refused
        // before anything is reserved for it.
        if (in.remaining() < 34)
            return false;
        AssetRecord record;
        if (!readPlacement(in, record.position, record.rotation))
            return false;
        record.scale = in.f32();
        record.name = in.text(in.u8());
        const std::uint8_t properties = in.u8();
        for (std::uint8_t p = 0; p < properties && !in.failed(); ++p) {
            std::string key = in.text(in.u8());
            record.properties[key] = in.u32();
        }
        // One check covers the reads since the placement; the property loop also stops early once
        // the cursor has failed.
        if (in.failed() || !std::isfinite(record.scale))
            return false;
        parsed.push_back(std::move(record));
    }
    records.insert(records.end(), std::make_move_iterator(parsed.begin()), std::make_move_iterator(parsed.end()));
    return true;
}

bool parseBlueprintRecords(const std::uint8_t* bytes, std::size_t size, std::uint32_t count,
                           std::vector<BlueprintRecord>& records)
{
    tile::ByteCursor in(bytes, size);
    std::vector<BlueprintRecord> parsed;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The smallest record is 28 bytes of placement and a zero name length.
        if (in.remaining() < 29)
            return false;
        BlueprintRecord record;
        if (!readPlacement(in, record.position, record.rotation))
            return false;
        record.name = in.text(in.u8());
        if (in.failed())
            return false;
        parsed.push_back(std::move(record));
    }
    records.insert(records.end(), std::make_move_iterator(parsed.begin()), std::make_move_iterator(parsed.end()));
    return true;
}

int assetSizeClass(float squaredDiagonal)
{
    static constexpr float kLimits[5] = {0.0f, 8.0f, 24.0f, 72.0f, FLT_MAX};
    // Squares are compared, so no root is needed. A squared diagonal of 100 (length 10) is not
    // below 64 but is below 576, giving class 1; exactly 64 also gives 1.
    for (int k = 0; k < 3; ++k) {
        if (squaredDiagonal < kLimits[k + 1] * kLimits[k + 1])
            return k;
    }
    return 3;
}

bool isInCell(const glm::vec3& position, int cx, int cy)
{
    // The position is measured from the tile's origin here, not from the cell's corner. The upper
    // edge belongs to the next cell: x = 64 is in cell 1, not 0.
    const float x0 = float(64 * cx), y0 = float(64 * cy);
    return position.x >= x0 && position.x < x0 + 64.0f && position.y >= y0 && position.y < y0 + 64.0f &&
           position.z > -8192.0f && position.z < 8192.0f;
}

}  // namespace ordwright
