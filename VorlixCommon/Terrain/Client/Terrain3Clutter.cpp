/*
 * Decides which clutter cells are wanted around the viewer and drives the manager that builds and
 * draws them. update builds the missing cells at once and queues their keys, and apply then
 * releases, registers and uploads. The manager calls back into sample while a cell is built, so a
 * generator has to be set before update does anything. The level field of a CellKey holds the
 * sample subset here, so one ground cell can appear under up to four keys.
 */
#include "VorlixCommon/Terrain/Client/Terrain3Clutter.h"

#include <cmath>


namespace terrain {

Terrain3Clutter::Terrain3Clutter(rend::RenderableProcessor* processor) : m_pProcessor(processor) {}

Terrain3Clutter::~Terrain3Clutter()
{
    if (m_manager) {
        for (const CellKey& key : m_visible) {
            auto found = m_manager->cells().find(key);
            if (found == m_manager->cells().end())
                continue;
            m_manager->releaseCell(found->second);
            m_manager->cells().erase(found);
        }
    }
    m_manager.reset();
    m_generator.reset();
}

void Terrain3Clutter::init(ClutterTable& table, const std::string& definitionPath)
{
    m_manager = std::make_shared<Terrain3ClutterManager>(kCellSize, kSubsetDistances, m_pProcessor);
    // The sampler keeps a pointer to this object, so the manager must not build cells after this
    // object is gone.
    m_manager->init(
        table,
        [this](IntPos cell, FloatPos offset, float& height, unsigned& colour, Vec3f& normal) {
            return sample(cell, offset, height, colour, normal);
        },
        definitionPath);
}

bool Terrain3Clutter::checkFoliageSetting()
{
    if (!m_manager)
        return false;
    std::int32_t level = 0;
    if (m_foliage)
        level = m_foliage();
    if (level == m_manager->densityLevel())
        return false;
    // The level is set first because the pattern is computed from it. The queued cells stay in the
    // manager until apply releases them, so apply has to run before update asks for the same keys,
    // or buildCell would append to the old instances.
    m_manager->setDensityLevel(level);
    m_manager->rebuildSamplePattern();
    m_removed.insert(m_removed.end(), m_visible.begin(), m_visible.end());
    m_visible.clear();
    return true;
}

bool Terrain3Clutter::inRing(std::int32_t subset, std::int32_t dx, std::int32_t dy)
{
    // For subset 2 the window is 7, so r is 3 and the limit 16: offset (3, 3) gives 18 and is out,
    // (3, 2) gives 13 and is in. For subset 1 the corner (2, 2) gives 8 against 9 and stays.
    const std::int32_t r = kWindowSizes[subset] / 2;
    return std::abs(dx) <= r && std::abs(dy) <= r && dx * dx + dy * dy <= (r + 1) * (r + 1);
}

void Terrain3Clutter::update(float x, float y)
{
    if (!m_manager || !m_generator)
        return;
    const auto cx = static_cast<std::int32_t>(std::floor(x * 0.03125f));
    const auto cy = static_cast<std::int32_t>(std::floor(y * 0.03125f));
    std::set<CellKey> stale = m_visible;
    for (std::int32_t s = 0; s < 4; ++s) {
        const std::int32_t n = kWindowSizes[s];
        const std::int32_t r = n / 2;
        for (std::int32_t j = 0; j < n; ++j) {
            for (std::int32_t i = 0; i < n; ++i) {
                if (!inRing(s, i - r, j - r))
                    continue;
                const CellKey key{cx - r + i, cy - r + j, s, 0};
                if (m_visible.count(key) == 0) {
                    ClutterCell& cell = m_manager->cells()[key];
                    m_manager->buildCell(key, cell);
                    m_added.push_back(key);
                    m_visible.insert(key);
                }
                stale.erase(key);
            }
        }
    }
    for (const CellKey& key : stale) {
        m_removed.push_back(key);
        m_visible.erase(key);
    }
}

void Terrain3Clutter::apply()
{
    if (!m_manager)
        return;
    // Releasing comes before erasing because the scene holds plain pointers to the cell's
    // renderables.
    for (const CellKey& key : m_removed) {
        auto found = m_manager->cells().find(key);
        if (found == m_manager->cells().end())
            continue;
        m_manager->releaseCell(found->second);
        m_manager->cells().erase(found);
    }
    for (const CellKey& key : m_added)
        m_manager->registerCell(key);
    m_manager->uploadDirtyCells();
}

void Terrain3Clutter::clearLists()
{
    m_added.clear();
    m_removed.clear();
}

int Terrain3Clutter::sample(IntPos cell, FloatPos offset, float& height, unsigned& colour, Vec3f& normal)
{
    if (!m_generator)
        return -1;
    const float wx = static_cast<float>(cell.x * kCellSize) + offset.x;
    const float wy = static_cast<float>(cell.y * kCellSize) + offset.y;
    // The clutter index is looked up on a grid of half units: wx = 10.3 falls in column 20.
    const std::int8_t index = m_generator->getClutterIdxAt(static_cast<int>(std::floor(2.0f * wx)),
                                                           static_cast<int>(std::floor(2.0f * wy)));
    // A negative index means nothing grows here, and the output values are left as the caller set
    // them.
    if (index >= 0) {
        height = m_generator->getHeightInterpolated(wx, wy, 0);
        normal = m_generator->getNormalInterpolated(wx, wy, 0);
        colour = m_generator->getColorInterpolated(wx, wy, 0);
    }
    return index;
}

}  // namespace terrain
