/*
 * Keeps the loaded asset cells in step with the viewer and turns each difference into work for the
 * instance table. update compares the wanted cells with m_cells, while loadCell and removeCell
 * only note new instances in m_added and dropped ids in m_removed. apply replays both lists on the
 * table but leaves them filled, so prepare has to run before the next round or the same changes
 * would be applied twice.
 */
#include "VorlixCommon/Terrain/Client/Terrain3Assets.h"

#include <cmath>
#include <set>

#include "VorlixCommon/Audio/AudioManagerInterface.h"
#include "VorlixCommon/Terrain/Client/AssetRendering.h"

namespace terrain {

Terrain3Assets::Terrain3Assets(rend::RenderableProcessor* processor) : m_pProcessor(processor) {}

Terrain3Assets::~Terrain3Assets()
{
    // removeAll does nothing without a table, so it has to run before the pointer is dropped.
    removeAll();
    m_table.reset();
}

void Terrain3Assets::init()
{
    auto table = std::make_shared<StaticAssetRendering>(true, m_pProcessor);
    table->loadAssetDatabase(StaticAssetRendering::kDatabasePath, StaticAssetRendering::kMaterialPath);
    init(std::move(table));
}

void Terrain3Assets::init(std::shared_ptr<StaticAssetRendering> table) { m_table = std::move(table); }

std::int32_t Terrain3Assets::levelFor(std::int32_t cellX, std::int32_t cellY, float x, float y)
{
    // Distance is measured to the cell's centre. With the viewer at (0, 0), cell (1, 0) has its
    // centre at (96, 32), so d2 is 9216 + 1024 = 10240, just over 10000, and the level is 1.
    const auto centreX = static_cast<float>(cellX * kCellSize + kCellSize / 2);
    const auto centreY = static_cast<float>(cellY * kCellSize + kCellSize / 2);
    const float d2 = (centreX - x) * (centreX - x) + (centreY - y) * (centreY - y);
    for (std::int32_t level = 0; level < 4; ++level)
        if (d2 <= kLevelBounds[level]) return level;
    return -1;
}

void Terrain3Assets::update(const std::shared_ptr<ITerrainGenerator>& generator, float x, float y)
{
    if (!generator)
        return;
    // floor keeps negative positions in the right cell: x = -1 gives cell -1, where a plain cast
    // would give 0.
    const auto cx = static_cast<std::int32_t>(std::floor(x * 0.015625f));
    const auto cy = static_cast<std::int32_t>(std::floor(y * 0.015625f));
    std::set<CellKey> stale;
    for (const auto& [key, ids] : m_cells)
        stale.insert(key);
    for (std::int32_t j = 0; j < 2 * kWindowRadius + 1; ++j) {
        for (std::int32_t i = 0; i < 2 * kWindowRadius + 1; ++i) {
            const std::int32_t X = cx - kWindowRadius + i, Y = cy - kWindowRadius + j;
            const std::int32_t level = levelFor(X, Y, x, y);
            if (level < 0)
                continue;
            // The level is part of the key, so a cell whose level changes is loaded as a new entry
            // while its old one stays in stale and is removed below.
            const CellKey key{X, Y, level, 0};
            loadCell(key, *generator);
            stale.erase(key);
        }
    }
    for (const CellKey& key : stale)
        removeCell(key);
}

void Terrain3Assets::refresh(const std::vector<CellKey>& keys, const std::shared_ptr<ITerrainGenerator>& generator)
{
    if (!generator)
        return;
    for (const CellKey& key : keys) {
        // loadCell skips a key that is already held, so the old entry has to go first.
        removeCell(key);
        loadCell(key, *generator);
    }
}

void Terrain3Assets::loadCell(const CellKey& key, ITerrainGenerator& generator)
{
    if (m_cells.count(key) != 0)
        return;
    // The entry is made even when the generator returns no placements, so an empty cell is not
    // asked for again on the next update.
    std::vector<std::uint32_t>& ids = m_cells[key];
    for (const TerrainAssetInstance& placed : generator.getAssetsForCell(key.x, key.y, key.level)) {
        const std::uint32_t id = m_uNextId++;
        TerrainAssetInstance instance = placed;
        // Placements arrive relative to the cell's corner; the table and the audio manager get
        // world positions.
        instance.pos.x += static_cast<float>(key.x * kCellSize);
        instance.pos.y += static_cast<float>(key.y * kCellSize);
        m_added.emplace(id, std::move(instance));
        ids.push_back(id);
    }
}

void Terrain3Assets::removeCell(const CellKey& key)
{
    auto found = m_cells.find(key);
    if (found == m_cells.end())
        return;
    m_removed.insert(m_removed.end(), found->second.begin(), found->second.end());
    m_cells.erase(found);
}

void Terrain3Assets::apply()
{
    if (!m_table || (m_added.empty() && m_removed.empty()))
        return;
    for (std::uint32_t id : m_removed)
        m_table->removeInstance(id);
    for (const auto& [id, instance] : m_added) {
        m_table->addInstance(id, instance.uuid, instance.pos, instance.rot, instance.scale, instance.slopeNormal,
                             instance.colors);
        // Asked for every instance, drawn or not: the audio objects decide which kinds sound.
        if (g_vorlixAudioManagerInterface) g_vorlixAudioManagerInterface->addAssetPosition(instance.uuid.toString(), instance.pos);
    }
}

void Terrain3Assets::prepare()
{
    m_removed.clear();
    m_added.clear();
}

void Terrain3Assets::removeAll()
{
    if (!m_table)
        return;
    for (const auto& [key, ids] : m_cells)
        for (std::uint32_t id : ids)
            m_table->removeInstance(id);
    // Ids queued by removeCell are no longer in m_cells, yet the table may still hold them if
    // apply has not run since.
    for (std::uint32_t id : m_removed)
        m_table->removeInstance(id);
    m_cells.clear();
}

}  // namespace terrain
