/*
 * Keeps the grass of a tile as one byte per sample in row-major cells and converts it to and from
 * per-cell file sections. Edits and reads change the samples and set a dirty flag; drawing code is
 * told of changes only through `rebuildCells`, which clears that flag and calls the listener.
 * Sample bytes are positions in the item list, so that list has to be in place before painting,
 * point lookups, or reading sections that carry a uuid table. `resize` must also come first, since
 * without cells writes and reads of sections are turned down.
 */
#include "editor/TerrainGrass.h"

#include <array>

#include <algorithm>
#include <cmath>
#include <map>

#include <json/json.h>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Framework/FileUtils.h"
#include "editor/TerrainSurface.h"

namespace ordwright {

namespace {

bool rawSamples(std::uint32_t fileVersion) { return fileVersion < 2 || fileVersion > 999999; }

}  // namespace

void TerrainGrass::loadItems(const std::string& clutterPath)
{
    m_items.clear();
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    const std::string text = readTextFile(clutterPath);
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (text.empty() || !reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject()) {
        LOG_ERROR("Failed to read the clutter list ", clutterPath);
        return;
    }
    const Json::Value& list = root["clutterList"];
    if (!list.isArray())
        return;
    // Indices are one byte and 255 means none.
    for (const Json::Value& entry : list) {
        if (m_items.size() >= kNone)
            break;
        // A skipped entry takes no index: if the second of three entries is bad, the third becomes
        // item 1.
        if (!entry.isObject() || !entry["name"].isString() || !entry["uuid"].isString())
            continue;
        const auto uuid = tryUuidFromString(entry["uuid"].asString());
        if (uuid)
            m_items.push_back({entry["name"].asString(), *uuid});
    }
}

void TerrainGrass::getClutterNames(std::vector<std::string>& names) const
{
    for (const Item& item : m_items)
        names.push_back(item.name);
}

void TerrainGrass::resize(int sizeX, int sizeY)
{
    // Integer division drops a partial cell at the edge: a size of 200 gives 3 cells, and anything
    // below 64 gives none.
    m_width = std::max(0, sizeX / 64);
    m_height = std::max(0, sizeY / 64);
    m_cells.assign(static_cast<std::size_t>(m_width) * m_height, std::vector<std::uint8_t>(kSampleCount, kNone));
    m_bDirty = true;
}

void TerrainGrass::clear()
{
    m_cells.clear();
    m_width = m_height = 0;
    // The ranges are inclusive, so 0 to -1 holds no cell and a loop over it runs zero times.
    if (m_refreshListener)
        m_refreshListener(0, -1, 0, -1);
}

void TerrainGrass::rebuildCells(int x0, int x1, int y0, int y1)
{
    // Cleared before the listener runs, so a change marked dirty inside the callback stays marked.
    m_bDirty = false;
    if (m_refreshListener)
        m_refreshListener(x0, x1, y0, y1);
}

// Null outside the tile. The pointer is good only until `resize` or `clear` replaces the cells.
std::vector<std::uint8_t>* TerrainGrass::cell(int x, int y)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return nullptr;
    return &m_cells[static_cast<std::size_t>(y) * m_width + x];
}

const std::vector<std::uint8_t>* TerrainGrass::cell(int x, int y) const
{
    // The cast shares the bounds test; the other overload changes no member, and the result
    // becomes const again on return.
    return const_cast<TerrainGrass*>(this)->cell(x, y);
}

std::uint8_t TerrainGrass::sample(int cellX, int cellY, int sx, int sy) const
{
    const auto* samples = cell(cellX, cellY);
    if (samples == nullptr || sx < 0 || sy < 0 || sx >= kSamples || sy >= kSamples)
        return kNone;
    return (*samples)[static_cast<std::size_t>(sy) * kSamples + sx];
}

int TerrainGrass::sample(int cellX, int cellY, float px, float py, float& height, std::uint32_t& colour,
                         glm::vec3& normal) const
{
    // Two samples per unit: px 10.3 gives sample 20. The clamp puts px 64.0, which would be 128,
    // into the last sample, 127.
    const int sx = std::clamp(static_cast<int>(2.0f * px), 0, kSamples - 1);
    const int sy = std::clamp(static_cast<int>(2.0f * py), 0, kSamples - 1);
    const std::uint8_t item = sample(cellX, cellY, sx, sy);
    // Raw sections are copied in without checking their indices, so a sample can name an item the
    // list does not have.
    if (item == kNone || item >= m_items.size())
        return -1;
    // Without a surface, or when -1 is returned, the three outputs are left unwritten, so the
    // caller has to give them values beforehand.
    if (m_pSurface != nullptr) {
        const float x = 64.0f * float(cellX) + px, y = 64.0f * float(cellY) + py;
        height = m_pSurface->heightAt(x / 2.0f, y / 2.0f);
        normal = m_pSurface->normalAt(x, y);
        colour = m_pSurface->colourAt(x, y);
    }
    return item;
}

void TerrainGrass::paint(const std::vector<std::int32_t>& selection, const BrushStroke& stroke, bool erase)
{
    // Written as a negated comparison so that a NaN radius is turned away too. Erasing never looks
    // at the selection, so it may be empty then.
    if (!(stroke.radius > 0.0f) || (selection.empty() && !erase))
        return;
    // Samples lie every half unit; a sample takes part when its step weight reaches one half.
    const int s0x = std::max(0, static_cast<int>((stroke.x - stroke.radius) * 2.0f));
    // The upper bounds are exclusive: x 10 with radius 2 covers samples 16 to 24. Clamping to the
    // tile's samples is what lets the loop use the result of `cell` without a null test.
    const int s1x = std::min(m_width * kSamples, static_cast<int>((stroke.x + stroke.radius) * 2.0f) + 1);
    const int s0y = std::max(0, static_cast<int>((stroke.y - stroke.radius) * 2.0f));
    const int s1y = std::min(m_height * kSamples, static_cast<int>((stroke.y + stroke.radius) * 2.0f) + 1);
    for (int sy = s0y; sy < s1y; ++sy) {
        for (int sx = s0x; sx < s1x; ++sx) {
            const float dx = sx * 0.5f - stroke.x, dy = sy * 0.5f - stroke.y;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d > stroke.radius)
                continue;
            // t falls from 1 at the centre to 0 at the rim. With no brush and strength 1, radius 4
            // therefore sets samples up to 2 units from the centre.
            const float t = std::max(0.0f, 1.0f - d / stroke.radius);
            const float w = (stroke.brush != nullptr ? stroke.brush->weight(t) : t) * stroke.strength;
            if (w < 0.5f)
                continue;
            auto* samples = cell(sx / kSamples, sy / kSamples);
            std::uint8_t& value = (*samples)[static_cast<std::size_t>(sy % kSamples) * kSamples + sx % kSamples];
            if (erase) {
                value = kNone;
            } else {
                // The choice depends only on position and selection size, so repeating a stroke
                // gives the same pattern. With three items, sample (1, 1) gives 20 % 3, the third
                // one.
                const std::int32_t item = selection[static_cast<std::size_t>(sx * 7 + sy * 13) % selection.size()];
                // A selected number outside the list leaves the sample as it was.
                if (item >= 0 && item < static_cast<std::int32_t>(m_items.size()))
                    value = static_cast<std::uint8_t>(item);
            }
        }
    }
    m_bDirty = true;
}

// Values beyond the list, `kNone` among them, are marked in `used` but not counted, so the count
// equals the number of table entries `writeCell` emits.
std::size_t TerrainGrass::usedItems(const std::vector<std::uint8_t>& samples, std::array<bool, 256>& used) const
{
    used.fill(false);
    for (std::uint8_t value : samples)
        used[value] = true;
    std::size_t count = 0;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        count += used[i] ? 1 : 0;
    return count;
}

// Uses the same formula as `writeCell`, so a buffer of this size fits as long as samples and items
// stay unchanged. Three kinds in use give 1 + 51 + 16384 = 16436 bytes.
std::size_t TerrainGrass::sectionSize(int x, int y) const
{
    const auto* samples = cell(x, y);
    if (samples == nullptr)
        return 0;
    std::array<bool, 256> used;
    return 1 + 17 * usedItems(*samples, used) + kSampleCount;
}

std::size_t TerrainGrass::writeCell(std::uint8_t* buffer, std::size_t capacity, int x, int y) const
{
    const auto* samples = cell(x, y);
    if (samples == nullptr)
        return 0;
    // One pass over the samples finds the items the table lists.
    std::array<bool, 256> used;
    const std::size_t size = 1 + 17 * usedItems(*samples, used) + kSampleCount;
    // Tested before the first byte goes out, so a buffer that is too small stays untouched.
    if (size > capacity)
        return 0;
    // The entry count is recovered from the size: for 16436 bytes, 51 / 17 = 3.
    std::uint8_t* out = buffer;
    *out++ = static_cast<std::uint8_t>((size - 1 - kSampleCount) / 17);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (!used[i])
            continue;
        *out++ = static_cast<std::uint8_t>(i);
        std::copy(m_items[i].uuid.bytes().begin(), m_items[i].uuid.bytes().end(), out);
        out += Uuid::kSize;
    }
    // Samples keep this list's indices; the table before them lets a reader with another order
    // translate them.
    std::copy(samples->begin(), samples->end(), out);
    return size;
}

// Unlike a section, this takes in the whole item list, used or not, and neither names nor cell
// dimensions.
void TerrainGrass::appendImage(std::vector<std::uint8_t>& out) const
{
    for (const Item& item : m_items)
        out.insert(out.end(), item.uuid.bytes().begin(), item.uuid.bytes().end());
    for (const std::vector<std::uint8_t>& samples : m_cells)
        out.insert(out.end(), samples.begin(), samples.end());
}

bool TerrainGrass::isReadable(const std::uint8_t* bytes, std::size_t size, std::uint32_t fileVersion)
{
    if (bytes == nullptr)
        return false;
    if (rawSamples(fileVersion))
        return size >= kSampleCount;
    // The size is tested before the count byte is read. A count of 2 needs 16419 bytes; extra
    // bytes at the end are accepted and ignored.
    return size >= 1 && size >= 1 + 17 * std::size_t(bytes[0]) + kSampleCount;
}

bool TerrainGrass::readCell(const std::uint8_t* bytes, std::size_t size, int x, int y, std::uint32_t fileVersion)
{
    auto* samples = cell(x, y);
    // Everything that can fail is settled here, before the first sample changes.
    if (samples == nullptr || !isReadable(bytes, size, fileVersion))
        return false;
    if (rawSamples(fileVersion)) {
        // Raw indices are taken over without translation, as there is no table to map them by.
        for (std::size_t i = 0; i < kSampleCount; ++i) {
            if (bytes[i] != kNone)
                (*samples)[i] = bytes[i];
        }
        m_bDirty = true;
        return true;
    }
    // The file's indices are the writer's; its table maps them to this list through the uuids.
    // An index the table does not name, or a kind this list lacks, reads as no grass.
    std::array<std::uint8_t, 256> local;
    local.fill(kNone);
    const std::size_t count = bytes[0];
    for (std::size_t e = 0; e < count; ++e) {
        const std::uint8_t* entry = bytes + 1 + 17 * e;
        std::array<std::uint8_t, Uuid::kSize> raw;
        std::copy(entry + 1, entry + 17, raw.begin());
        const Uuid uuid(raw);
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i].uuid == uuid) {
                // If the file calls a kind 4 and it is item 1 here, each 4 in the samples becomes
                // 1.
                local[entry[0]] = static_cast<std::uint8_t>(i);
                break;
            }
        }
    }
    // Set after the table is read, so an entry that claims index 255 cannot turn empty samples
    // into grass.
    local[kNone] = kNone;
    const std::uint8_t* in = bytes + 1 + 17 * count;
    std::uint8_t* out = samples->data();
    for (std::size_t i = 0; i < kSampleCount; ++i)
        out[i] = local[in[i]];
    m_bDirty = true;
    return true;
}

}  // namespace ordwright
