// The cell lists of TerrainEntities: which objects a cell's asset lists and blueprint list hold,
// and the objects a loaded cell's lists bring back.
#include <algorithm>
#include <cmath>

#include "VorlixCommon/Framework/Console.h"
#include "editor/BlueprintManager.h"
#include "editor/OrdwrightAssetManager.h"
#include "editor/TerrainEntities.h"

namespace ordwright {

// Sorts the objects into one bucket per cell, row by row, so cell (cx, cy) is at cy * width + cx.
// Buckets hold indices into m_objects and are valid only while that list keeps its order. Negative
// sizes count as 0.
TerrainEntities::CellMembers TerrainEntities::cellMembers(int width, int height)
{
    CellMembers members(std::size_t(std::max(0, width)) * std::size_t(std::max(0, height)));
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        const EntityRef& e = m_objects[i];
        const int system = e.system->getSystemType();
        if (system != AssetSystem && system != BlueprintSystem)
            continue;
        // A blueprint belongs to the cell of its origin, not of the centre its transform reports.
        const glm::vec3 p =
            system == AssetSystem ? e.system->getTransform(e.id).m_position : blueprintPlacement(e.id).m_position;
        // Written as a negated "inside" test so that a NaN coordinate, which fails every
        // comparison, is skipped before the conversion to int. The upper edge is excluded: a width
        // of 2 takes x below 128.
        if (!(p.x >= 0.0f && p.y >= 0.0f && p.x < 64.0f * float(width) && p.y < 64.0f * float(height)))
            continue;
        const int cx = int(std::floor(p.x / 64.0f)), cy = int(std::floor(p.y / 64.0f));
        // The same test the writers apply, so a bucket leaves out objects they would reject.
        if (isInCell(p, cx, cy))
            members[std::size_t(cy) * std::size_t(width) + std::size_t(cx)].push_back(i);
    }
    return members;
}

namespace {

std::vector<std::size_t> everyObject(std::size_t count)
{
    std::vector<std::size_t> all(count);
    for (std::size_t i = 0; i < count; ++i)
        all[i] = i;
    return all;
}

}  // namespace

// Considers every object. The version below filters by system and cell again, so passing the
// cell's bucket instead only saves time.
bool TerrainEntities::writeCellAssets(std::vector<std::uint8_t>& out, int cx, int cy, int sizeClass,
                                      std::uint32_t& count, std::string& error)
{
    return writeCellAssets(out, cx, cy, sizeClass, count, error, everyObject(m_objects.size()));
}

bool TerrainEntities::writeCellBlueprints(std::vector<std::uint8_t>& out, int cx, int cy, std::uint32_t& count,
                                          std::string& error)
{
    return writeCellBlueprints(out, cx, cy, count, error, everyObject(m_objects.size()));
}

// Appends the assets of one cell and one size class to out. On failure it returns false; records
// appended earlier stay in out, and count covers only those.
bool TerrainEntities::writeCellAssets(std::vector<std::uint8_t>& out, int cx, int cy, int sizeClass,
                                      std::uint32_t& count, std::string& error, const std::vector<std::size_t>& members)
{
    count = 0;
    // Records are relative to the cell's corner: in cell (2, 1) the origin is (128, 64, 0), so an
    // asset at x = 130 is stored at x = 2 and its height is unchanged.
    const glm::vec3 origin(float(64 * cx), float(64 * cy), 0.0f);
    for (std::size_t index : members) {
        const EntityRef& e = m_objects[index];
        if (e.system->getSystemType() != AssetSystem)
            continue;
        const Transform t = e.system->getTransform(e.id);
        if (!isInCell(t.m_position, cx, cy))
            continue;
        const Bounds b = m_assetManager->getAssetBounds(e.system->getName(e.id));
        // The class comes from the squared length of the scaled box diagonal: a 2 by 3 by 6 box at
        // scale 2 gives 16 + 36 + 144 = 196. An asset with an empty box is classed as length 0.
        const glm::vec3 diagonal = b.isEmpty() ? glm::vec3(0.0f) : (b.max - b.min) * t.m_scale;
        if (assetSizeClass(glm::dot(diagonal, diagonal)) != sizeClass)
            continue;
        AssetRecord record;
        record.position = t.m_position - origin;
        record.rotation = t.m_rotation;
        record.scale = t.m_scale.x;
        record.name = e.system->getName(e.id);
        record.properties = m_assetManager->getProperties(e.id);
        if (!appendAssetRecord(out, record, error))
            return false;
        ++count;
    }
    return true;
}

// Works as the asset writer does, but without size classes, and stores the placement of the
// blueprint's origin, which addCellBlueprints hands back to addBlueprint.
bool TerrainEntities::writeCellBlueprints(std::vector<std::uint8_t>& out, int cx, int cy, std::uint32_t& count,
                                          std::string& error, const std::vector<std::size_t>& members)
{
    count = 0;
    const glm::vec3 origin(float(64 * cx), float(64 * cy), 0.0f);
    for (std::size_t index : members) {
        const EntityRef& e = m_objects[index];
        if (e.system->getSystemType() != BlueprintSystem)
            continue;
        const Transform placement = blueprintPlacement(e.id);
        if (!isInCell(placement.m_position, cx, cy))
            continue;
        BlueprintRecord record;
        record.position = placement.m_position - origin;
        record.rotation = placement.m_rotation;
        record.name = e.system->getName(e.id);
        if (!appendBlueprintRecord(out, record, error))
            return false;
        ++count;
    }
    return true;
}

void TerrainEntities::addCellAssets(int cx, int cy, const std::vector<AssetRecord>& records)
{
    const glm::vec3 origin(float(64 * cx), float(64 * cy), 0.0f);
    for (const AssetRecord& record : records) {
        // Works on a copy because try_emplace adds only the keys that are absent: values saved in
        // the record win over the asset's defaults.
        PropertyMap properties = record.properties;
        for (const auto& [key, value] : m_assetManager->getDefaultProperties(record.name))
            properties.try_emplace(key, value);
        addAsset(record.name, record.position + origin, record.rotation, record.scale, properties);
    }
}

// Undoes the shift made on writing, so x = 2 in cell (2, 1) becomes 130 again. Blueprint records
// are given no scale, hence the unit scale here.
void TerrainEntities::addCellBlueprints(int cx, int cy, const std::vector<BlueprintRecord>& records)
{
    const glm::vec3 origin(float(64 * cx), float(64 * cy), 0.0f);
    for (const BlueprintRecord& record : records)
        addBlueprint(record.name, makeTransform(record.position + origin, record.rotation, glm::vec3(1.0f)));
}

// Counts the assets and blueprints that no cell of a width by height tile would hold; objects of
// other systems are ignored.
std::size_t TerrainEntities::countObjectsOutside(int width, int height)
{
    std::size_t outside = 0;
    for (const EntityRef& e : m_objects) {
        const int type = e.system->getSystemType();
        if (type != AssetSystem && type != BlueprintSystem)
            continue;
        const glm::vec3 p = type == AssetSystem ? e.system->getTransform(e.id).m_position : blueprintPlacement(e.id).m_position;
        // floor rather than a plain cast, which rounds towards zero: x = -0.5 must give cell -1
        // and count as outside, not fall into cell 0.
        const int cx = static_cast<int>(std::floor(p.x / 64.0f)), cy = static_cast<int>(std::floor(p.y / 64.0f));
        if (cx < 0 || cy < 0 || cx >= width || cy >= height || !isInCell(p, cx, cy))
            ++outside;
    }
    return outside;
}

}  // namespace ordwright
