#include "TileEditorCommon/Entities.h"

#include <algorithm>
#include <cmath>

#include "VorlixCommon/Terrain/TileFormat.h"

namespace tilebuilder {

int Entities::addAsset(const Uuid& asset, const Vec3f& position, const Quatf& rotation, float scale,
                       const std::map<std::string, std::uint32_t>& colors)
{
    if (asset.isNil()) return 0;
    Entity entity;
    entity.id = m_nextId++;
    entity.system = TileEditorSystemType::Asset;
    entity.asset = asset;
    entity.transform = {position, rotation, scale};
    entity.colors = colors;
    m_entities.push_back(std::move(entity));
    return m_entities.back().id;
}

int Entities::addBlueprint(const std::string& name, const EntityTransform& transform)
{
    if (name.empty()) return 0;
    Entity entity;
    entity.id = m_nextId++;
    entity.system = TileEditorSystemType::Blueprint;
    entity.name = name;
    entity.transform = transform;
    m_entities.push_back(std::move(entity));
    return m_entities.back().id;
}

bool Entities::remove(int id)
{
    const auto found = std::find_if(m_entities.begin(), m_entities.end(), [id](const Entity& e) { return e.id == id; });
    if (found == m_entities.end()) return false;
    m_entities.erase(found);
    return true;
}

void Entities::clear()
{
    m_entities.clear();
    m_nextId = 1;
}

Entity* Entities::getEntity(int id)
{
    const auto found = std::find_if(m_entities.begin(), m_entities.end(), [id](const Entity& e) { return e.id == id; });
    return found == m_entities.end() ? nullptr : &*found;
}

bool Entities::cellOf(const Vec3f& p, int cellsX, int cellsY, int& cellX, int& cellY)
{
    if (!(p.z > -kHeightLimit && p.z < kHeightLimit)) return false;
    if (!(p.x >= 0.0f && p.y >= 0.0f && p.x <= 64.0f * float(cellsX) && p.y <= 64.0f * float(cellsY))) return false;
    // The lower cell of a shared border takes it; the tile's far border belongs to the last cell.
    cellX = std::min(int(std::floor(p.x / 64.0f)), cellsX - 1);
    cellY = std::min(int(std::floor(p.y / 64.0f)), cellsY - 1);
    if (cellX > 0 && p.x == 64.0f * float(cellX)) --cellX;
    if (cellY > 0 && p.y == 64.0f * float(cellY)) --cellY;
    return true;
}

std::size_t Entities::writeCellAssets(std::uint8_t* out, std::size_t capacity, int cellX, int cellY, int sizeClass,
                                      std::uint32_t& count, int cellsX, int cellsY) const
{
    count = 0;
    if (sizeClass < 0 || sizeClass > 3) return 0;
    tile::ByteWriter writer(out, capacity);
    const float lo = kSizeClassLimits[sizeClass], hi = kSizeClassLimits[sizeClass + 1];
    for (const Entity& e : m_entities) {
        if (e.system != TileEditorSystemType::Asset) continue;
        int cx, cy;
        if (!cellOf(e.transform.position, cellsX, cellsY, cx, cy) || cx != cellX || cy != cellY) continue;
        const float d2 = (m_assetBounds ? m_assetBounds(e.asset) : 0.0f) * e.transform.scale * e.transform.scale;
        const bool last = sizeClass == 3;
        if (!(d2 >= lo * lo && (last || d2 < hi * hi))) continue;
        tile::AssetRecord record;
        record.position[0] = e.transform.position.x - 64.0f * float(cellX);
        record.position[1] = e.transform.position.y - 64.0f * float(cellY);
        record.position[2] = e.transform.position.z;
        const Quatf& q = e.transform.rotation;
        record.rotation[0] = q.x, record.rotation[1] = q.y, record.rotation[2] = q.z, record.rotation[3] = q.w;
        record.scale[0] = record.scale[1] = record.scale[2] = e.transform.scale;
        record.uuid = e.asset;
        record.colors = e.colors;
        tile::writeAssetRecord(writer, record);
        ++count;
    }
    if (writer.failed()) count = 0;
    return writer.failed() ? 0 : writer.position();
}

std::size_t Entities::writeCellBlueprints(std::uint8_t* out, std::size_t capacity, int cellX, int cellY,
                                          std::uint32_t& count, int cellsX, int cellsY) const
{
    count = 0;
    tile::ByteWriter writer(out, capacity);
    for (const Entity& e : m_entities) {
        if (e.system != TileEditorSystemType::Blueprint) continue;
        int cx, cy;
        if (!cellOf(e.transform.position, cellsX, cellsY, cx, cy) || cx != cellX || cy != cellY) continue;
        tile::BlueprintRecord record;
        record.position[0] = e.transform.position.x - 64.0f * float(cellX);
        record.position[1] = e.transform.position.y - 64.0f * float(cellY);
        record.position[2] = e.transform.position.z;
        const Quatf& q = e.transform.rotation;
        record.rotation[0] = q.x, record.rotation[1] = q.y, record.rotation[2] = q.z, record.rotation[3] = q.w;
        record.name = e.name;
        if (tile::writeBlueprintRecord(writer, record)) ++count;
    }
    if (writer.failed()) count = 0;
    return writer.failed() ? 0 : writer.position();
}

bool Entities::readCellAssets(const std::uint8_t* data, std::size_t size, int cellX, int cellY, std::uint32_t count,
                              std::uint32_t version)
{
    tile::ByteCursor cursor(data, size);
    tile::AssetRecord record;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!tile::readAssetRecord(cursor, version, record)) return false;
        const Vec3f position{record.position[0] + 64.0f * float(cellX), record.position[1] + 64.0f * float(cellY),
                             record.position[2]};
        const Quatf rotation{record.rotation[0], record.rotation[1], record.rotation[2], record.rotation[3]};
        addAsset(record.uuid, position, rotation, record.scale[0], record.colors);
    }
    return true;
}

bool Entities::readCellBlueprints(const std::uint8_t* data, std::size_t size, int cellX, int cellY, std::uint32_t count)
{
    tile::ByteCursor cursor(data, size);
    tile::BlueprintRecord record;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!tile::readBlueprintRecord(cursor, record)) return false;
        EntityTransform transform;
        transform.position = {record.position[0] + 64.0f * float(cellX), record.position[1] + 64.0f * float(cellY),
                              record.position[2]};
        transform.rotation = {record.rotation[0], record.rotation[1], record.rotation[2], record.rotation[3]};
        transform.scale = 1.0f;
        addBlueprint(record.name, transform);
    }
    return true;
}

}  // namespace tilebuilder
