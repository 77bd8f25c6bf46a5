#pragma once
// The solid ground of one world, on the server and on every client: the 64 x 64-unit cells
// around the world's characters, each built in a background job from one of the world's
// generators, added to the world's objects on the main thread and to its physics just before a
// step, and thrown away when no character is near.
//
// A cell passes three threads, with one list per hand-over so that no list is written by two
// threads in one frame phase: updateAreas (simulation side) creates cells and starts their jobs;
// onGameTick (main thread) takes the finished ones; updatePhysics (physics task) moves bodies in
// and out; synchronize (main thread, simulation joined) destroys the removed cells.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "VorlixCommon/Framework/Aligned16.h"
#include "VorlixCommon/Framework/MathTypes.h"
#include "VorlixCommon/Physics/IntPos.h"
#include "VorlixCommon/Terrain/Cell.h"
#include "platform/tasks/TaskLayer.h"

class PhysicsBase;

namespace terrain {

class Visited;

struct TerrainPhysicsSettings {
    bool surface = false;
    bool assets = false;
    bool resources = false;  // server only
    bool creations = false;  // server only
    std::uint16_t worldId = 0;
    std::int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;  // inclusive cell bounds
};

// An inclusive rectangle of cells.
struct CellRect {
    std::int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// The world's generators; each is used by one job at a time, claimed through its busy flag.
struct TerrainGeneratorPool {
    explicit TerrainGeneratorPool(std::vector<std::shared_ptr<ITerrainGenerator>> list);
    // Spins (yielding) until a generator is free; returns its index.
    std::size_t acquire();
    void release(std::size_t index);

    std::vector<std::shared_ptr<ITerrainGenerator>> generators;
    std::unique_ptr<std::atomic<std::uint32_t>[]> busy;
};

class SimplePhysicsTerrain : public Aligned16Base {
public:
    // visitedStore: where the server's visit record is kept; a client (neither resources nor
    // creations) keeps none. assets may be null: no asset bodies are made then.
    SimplePhysicsTerrain(const TerrainPhysicsSettings& settings, std::vector<std::shared_ptr<ITerrainGenerator>> generators,
                         PhysicsBase* physics, std::shared_ptr<const AssetCollisionSource> assets = nullptr);
    virtual ~SimplePhysicsTerrain();
    SimplePhysicsTerrain(const SimplePhysicsTerrain&) = delete;
    SimplePhysicsTerrain& operator=(const SimplePhysicsTerrain&) = delete;

    void updateAreas(const std::vector<CellRect>& areas);
    void setObserverPositions(std::vector<Vec3f> positions) { m_vecObserverPositions = std::move(positions); }
    void updateAroundObservers();
    void onGameTick();
    void updatePhysics();
    void synchronize();
    // Builds every cell of the area before it returns, then never changes again.
    void loadAreaAndFreeze(const CellRect& area);

    bool isFrozen() const { return m_bFrozen; }
    const TerrainPhysicsSettings& getSettings() const { return m_settings; }
    // Cells wanted now (being built or finished), by position.
    const std::map<IntPos, Cell*>& getCells() const { return m_mapCells; }
    std::size_t getProcessingCount() const { return m_vecProcessingCells.size(); }
    std::size_t getTaskCount() const { return m_vecTasks.size(); }
    Visited* getVisited() const { return m_pVisited.get(); }
    // Blocks until every started job has finished (they are still polled by onGameTick).
    void waitForTasks();

    // The cell of a world coordinate: floor(coordinate / 64).
    static std::int32_t cellOf(float coordinate);

private:
    struct TaskRecord {
        Cell* cell = nullptr;
        platform::tasks::JobHandle job;
    };

    void onCellFinished(Cell* cell);
    // A job that threw: its cell is dropped and requested again at the next update.
    void onCellFailed(Cell* cell, const std::exception_ptr& error);
    void pollTasks();
    void enterMaterialCell(Cell* cell);
    void leaveMaterialCell(Cell* cell);
    void destroyCell(Cell* cell);

    TerrainPhysicsSettings m_settings;
    PhysicsBase* m_pPhysicsBase;
    std::shared_ptr<Visited> m_pVisited;
    std::shared_ptr<const AssetCollisionSource> m_pAssetPhysics;
    bool m_bFrozen = false;
    std::shared_ptr<TerrainGeneratorPool> m_generatorPool;
    std::vector<TaskRecord> m_vecTasks;
    std::map<IntPos, Cell*> m_mapCells;
    std::vector<Cell*> m_vecProcessingCells;
    std::vector<Cell*> m_vecFinishedCells;
    std::vector<Cell*> m_vecCellsToRemove;
    std::vector<Cell*> m_vecRemovedCells;
    std::vector<Vec3f> m_vecObserverPositions;
};

}  // namespace terrain
