/*
 * Keeps a map of wanted cells in step with the requested areas and passes raw Cell pointers from
 * list to list until they are deleted. A new cell sits in the map, in m_vecProcessingCells and in
 * a task record until pollTasks finds its job done and moves it to m_vecFinishedCells or deletes
 * it. A built cell that is no longer wanted goes through m_vecCellsToRemove to m_vecRemovedCells.
 * A frame has to run onGameTick, updatePhysics and synchronize in that order, because the lists
 * filled by the first are read by the second and emptied by the last.
 */
#include "VorlixCommon/Terrain/SimplePhysicsTerrain.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "VorlixCommon/Framework/Assert.h"
#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Physics/PhysicsBase.h"
#include "VorlixCommon/Physics/PhysicsMaterialManager.h"
#include "VorlixCommon/Terrain/Visited.h"

namespace terrain {

namespace {

#define TERRAIN_ASSERT(condition) \
    do { if (!(condition)) ::assertFailed(#condition, ::logSourceName(__FILE__), __LINE__); } while (0)

// Removes the first occurrence by moving the last element into its place.
bool swapRemove(std::vector<Cell*>& list, Cell* cell)
{
    // The order of the list is not kept: removing B from {A, B, C, D} leaves {A, D, C}. A cell
    // that is not listed changes nothing and gives false.
    const auto it = std::find(list.begin(), list.end(), cell);
    if (it == list.end()) return false;
    *it = list.back();
    list.pop_back();
    return true;
}

}  // namespace

// The flag array is sized from the member generators, not from the moved-from parameter, so
// generators must stay declared before busy in the struct.
TerrainGeneratorPool::TerrainGeneratorPool(std::vector<std::shared_ptr<ITerrainGenerator>> list)
    : generators(std::move(list)), busy(new std::atomic<std::uint32_t>[generators.size()])
{
    for (std::size_t i = 0; i < generators.size(); ++i) busy[i].store(0);
}

std::size_t TerrainGeneratorPool::acquire()
{
    for (;;) {
        for (std::size_t i = 0; i < generators.size(); ++i) {
            // fetch_or returns the old value, so a 0 means this caller set the flag and owns the
            // generator; a 1 leaves the flag as it was.
            if ((busy[i].fetch_or(1) & 1) == 0) return i;
        }
        // Every generator is taken: let the jobs that hold them run.
        std::this_thread::yield();
    }
}

void TerrainGeneratorPool::release(std::size_t index) { busy[index].store(0); }

// The factor is 1/64. Floor, unlike a plain cast, keeps negative coordinates apart from cell 0:
// 130 gives 2, while -10 gives -0.156 and so -1.
std::int32_t SimplePhysicsTerrain::cellOf(float coordinate) { return std::int32_t(std::floor(coordinate * 0.015625f)); }

SimplePhysicsTerrain::SimplePhysicsTerrain(const TerrainPhysicsSettings& settings,
                                           std::vector<std::shared_ptr<ITerrainGenerator>> generators, PhysicsBase* physics,
                                           std::shared_ptr<const AssetCollisionSource> assets)
    : m_settings(settings), m_pPhysicsBase(physics), m_pAssetPhysics(std::move(assets)),
      m_generatorPool(std::make_shared<TerrainGeneratorPool>(std::move(generators)))
{
    if (m_settings.resources || m_settings.creations) m_pVisited = std::make_shared<Visited>(m_settings.worldId, g_visitedBlobStore);
}

SimplePhysicsTerrain::~SimplePhysicsTerrain()
{
    // Both lists are expected to be empty here, which holds when synchronize has run since the
    // last tick.
    TERRAIN_ASSERT(m_vecRemovedCells.empty());
    TERRAIN_ASSERT(m_vecFinishedCells.empty());
    updateAreas({});
    TERRAIN_ASSERT(m_mapCells.empty());
    // Cells still being built have left the map but belong to their jobs. Once the jobs are done,
    // pollTasks finds no map entry for them and deletes them; deleting one earlier would free
    // memory its job is writing to.
    waitForTasks();
    pollTasks();
    for (Cell* cell : m_vecCellsToRemove) leaveMaterialCell(cell);
    m_vecRemovedCells.insert(m_vecRemovedCells.end(), m_vecCellsToRemove.begin(), m_vecCellsToRemove.end());
    m_vecCellsToRemove.clear();
    TERRAIN_ASSERT(m_vecProcessingCells.empty());
    // A finished cell that never reached synchronize is in the physics and also listed as
    // removed now (it left m_mapCells above); destroy each once.
    for (Cell* cell : m_vecRemovedCells) {
        if (m_pPhysicsBase) cell->removeFromPhysics(*m_pPhysicsBase);
        destroyCell(cell);
    }
    m_vecRemovedCells.clear();
    m_vecFinishedCells.clear();
}

void SimplePhysicsTerrain::updateAroundObservers()
{
    if (m_bFrozen) return;
    std::vector<CellRect> areas;
    areas.reserve(m_vecObserverPositions.size());
    for (const Vec3f& p : m_vecObserverPositions) {
        const std::int32_t cx = cellOf(p.x), cy = cellOf(p.y);
        // A block of 3 x 3 cells around the observer: x = 130, y = -10 is cell (2, -1) and asks
        // for x 1 to 3, y -2 to 0.
        areas.push_back(CellRect{cx - 1, cy - 1, cx + 1, cy + 1});
    }
    updateAreas(areas);
}

// Starts with every mapped cell marked stale, crosses off those the areas still cover and starts a
// job for each position without a cell. Areas may overlap, since a cell created for one is found
// in the map by the next. An empty list drops every cell.
void SimplePhysicsTerrain::updateAreas(const std::vector<CellRect>& areas)
{
    std::vector<Cell*> stale;
    stale.reserve(m_mapCells.size());
    for (const auto& [position, cell] : m_mapCells) stale.push_back(cell);

    for (const CellRect& area : areas) {
        const std::int32_t y0 = std::max(area.minY, m_settings.minY), y1 = std::min(area.maxY, m_settings.maxY);
        const std::int32_t x0 = std::max(area.minX, m_settings.minX), x1 = std::min(area.maxX, m_settings.maxX);
        for (std::int32_t y = y0; y <= y1; ++y) {
            for (std::int32_t x = x0; x <= x1; ++x) {
                const auto found = m_mapCells.find(IntPos{x, y});
                if (found != m_mapCells.end()) {
                    swapRemove(stale, found->second);
                    continue;
                }
                // The 0xFF stands in only when both resources and creations are off, so neither
                // test below depends on it.
                const std::uint8_t visited = m_pVisited ? m_pVisited->update(x, y, 0) : 0xFF;
                std::uint32_t content = 0;
                if (m_settings.surface) content |= CellContent_Surface;
                if (m_settings.assets) content |= CellContent_Assets;
                if (m_settings.resources && !(visited & Visited::kResourcesSpawned)) content |= CellContent_Resources;
                if (m_settings.creations && !(visited & Visited::kCreationsSpawned)) content |= CellContent_Creations;
                Cell* cell = new Cell(x, y, m_settings.worldId, content);

                // The job holds its own references to the pool and the asset source. The cell is a
                // plain pointer, so it must not be deleted before the job is done.
                std::shared_ptr<TerrainGeneratorPool> pool = m_generatorPool;
                std::shared_ptr<const AssetCollisionSource> assets = m_pAssetPhysics;
                TaskRecord record;
                record.cell = cell;
                record.job = platform::tasks::startJob([cell, pool, assets] {
                    // Without generators the job ends without an error, and the cell counts as
                    // finished though nothing was generated.
                    if (pool->generators.empty()) return;
                    const std::size_t index = pool->acquire();
                    ITerrainGenerator& generator = *pool->generators[index];
                    struct Held {
                        TerrainGeneratorPool& pool;
                        ITerrainGenerator& generator;
                        std::size_t index;
                        ~Held()
                        {
                            // Runs also when generate throws. The unlock comes before the release,
                            // as another job may claim the generator as soon as its flag is
                            // cleared.
                            generator.unlock();
                            pool.release(index);
                        }
                    };
                    generator.lock();
                    const Held held{*pool, generator, index};
                    cell->generate(generator, assets.get());
                });
                m_vecTasks.push_back(std::move(record));
                m_vecProcessingCells.push_back(cell);
                m_mapCells.emplace(IntPos{x, y}, cell);
            }
        }
    }

    for (Cell* cell : stale) {
        const auto found = m_mapCells.find(IntPos{cell->getX(), cell->getY()});
        if (found == m_mapCells.end()) {
            ::assertFailed("itrMap != m_mapCells.end()", ::logSourceName(__FILE__), __LINE__);
            continue;
        }
        // A cell whose job is still running only leaves the map; onCellFinished or onCellFailed
        // deletes it later. If its position is wanted again meanwhile, a second cell is created
        // there.
        if (std::find(m_vecProcessingCells.begin(), m_vecProcessingCells.end(), cell) == m_vecProcessingCells.end())
            m_vecCellsToRemove.push_back(cell);
        m_mapCells.erase(found);
    }
}

void SimplePhysicsTerrain::pollTasks()
{
    for (TaskRecord& record : m_vecTasks) {
        if (!record.job.isDone()) continue;
        Cell* cell = record.cell;
        // A null cell marks the record as handled, so the erase below drops it and no job is
        // reported twice.
        record.cell = nullptr;
        if (std::exception_ptr error = record.job.error())
            onCellFailed(cell, error);
        else
            onCellFinished(cell);
    }
    m_vecTasks.erase(std::remove_if(m_vecTasks.begin(), m_vecTasks.end(), [](const TaskRecord& r) { return r.cell == nullptr; }),
                     m_vecTasks.end());
}

void SimplePhysicsTerrain::onGameTick()
{
    if (m_bFrozen) return;
    pollTasks();
    if (m_pVisited) m_pVisited->save();
    // Removed cells leave the material lookup now, before synchronize frees them.
    for (Cell* cell : m_vecCellsToRemove) leaveMaterialCell(cell);
    // Cells dropped by updateAreas after this point wait for the next tick, so this frame's
    // synchronize cannot free one that has not left the physics yet.
    m_vecRemovedCells.insert(m_vecRemovedCells.end(), m_vecCellsToRemove.begin(), m_vecCellsToRemove.end());
    m_vecCellsToRemove.clear();
    // The list is read here but emptied in synchronize; a second tick before that would add the
    // same cells to the world again.
    for (Cell* cell : m_vecFinishedCells) {
        cell->addToWorld();
        enterMaterialCell(cell);
    }
}

void SimplePhysicsTerrain::onCellFinished(Cell* cell)
{
    swapRemove(m_vecProcessingCells, cell);
    const auto found = m_mapCells.find(IntPos{cell->getX(), cell->getY()});
    // Comparing the pointer matters as well as the position: the entry may be a newer cell,
    // requested after this one was dropped.
    if (found == m_mapCells.end() || found->second != cell) {
        destroyCell(cell);
        return;
    }
    // Spawning is recorded only for a finished cell that is still wanted. One that failed or was
    // dropped while building leaves no mark, so its resources and creations are requested again
    // next time.
    if (m_pVisited) {
        std::uint8_t bits = 0;
        if (cell->getContent() & CellContent_Resources) bits |= Visited::kResourcesSpawned;
        if (cell->getContent() & CellContent_Creations) bits |= Visited::kCreationsSpawned;
        m_pVisited->update(cell->getX(), cell->getY(), bits);
    }
    m_vecFinishedCells.push_back(cell);
}

void SimplePhysicsTerrain::onCellFailed(Cell* cell, const std::exception_ptr& error)
{
    std::string what = "unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    LOG_ERROR_CH(LogFlag::Terrain, "Terrain cell (", cell->getX(), ", ", cell->getY(), ") failed to build: ", what);
    swapRemove(m_vecProcessingCells, cell);
    // Leaving the map makes the next update request the cell again.
    const auto found = m_mapCells.find(IntPos{cell->getX(), cell->getY()});
    // A newer cell at the same position keeps its entry.
    if (found != m_mapCells.end() && found->second == cell) m_mapCells.erase(found);
    destroyCell(cell);
}

void SimplePhysicsTerrain::updatePhysics()
{
    if (m_bFrozen || !m_pPhysicsBase) return;
    // Both lists are left as they are, since synchronize still needs the removed cells in order to
    // delete them.
    for (Cell* cell : m_vecRemovedCells) cell->removeFromPhysics(*m_pPhysicsBase);
    for (Cell* cell : m_vecFinishedCells) cell->addToPhysics(*m_pPhysicsBase);
}

void SimplePhysicsTerrain::synchronize()
{
    if (m_bFrozen) return;
    // Deleting is right only after updatePhysics has taken these cells out of the physics.
    for (Cell* cell : m_vecRemovedCells) destroyCell(cell);
    m_vecRemovedCells.clear();
    m_vecFinishedCells.clear();
}

void SimplePhysicsTerrain::waitForTasks()
{
    for (const TaskRecord& record : m_vecTasks) {
        // Errors are taken when the record is polled.
        while (!record.job.waitFor(std::chrono::milliseconds(100))) {
        }
    }
}

void SimplePhysicsTerrain::loadAreaAndFreeze(const CellRect& area)
{
    // Runs the steps of a whole frame in one call. The wait lets onGameTick collect every cell at
    // once, and the frozen flag is set last because onGameTick and updatePhysics return early when
    // it is set.
    updateAreas({area});
    waitForTasks();
    onGameTick();
    updatePhysics();
    if (!m_bFrozen) {
        for (Cell* cell : m_vecRemovedCells) destroyCell(cell);
        m_vecRemovedCells.clear();
        m_vecFinishedCells.clear();
    }
    m_bFrozen = true;
}

void SimplePhysicsTerrain::enterMaterialCell(Cell* cell)
{
    // Only cells with a surface are entered into the material lookup.
    if (g_vorlixPhysicsMaterialManager && cell->getSurface())
        g_vorlixPhysicsMaterialManager->insertTerrainCell(IntPos{cell->getX(), cell->getY()}, cell);
}

void SimplePhysicsTerrain::leaveMaterialCell(Cell* cell)
{
    if (g_vorlixPhysicsMaterialManager) g_vorlixPhysicsMaterialManager->removeTerrainCell(IntPos{cell->getX(), cell->getY()}, cell);
}

void SimplePhysicsTerrain::destroyCell(Cell* cell) { delete cell; }

}  // namespace terrain
