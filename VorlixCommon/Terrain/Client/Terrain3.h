#pragma once
// The client terrain: the ground a player sees, kept up to date around a streaming centre. It
// owns the surface (height-field patches), the assets (rocks, trees) and the clutter (grass); every generator read and every CPU-side build happens
// in a background load on the task layer, and the main thread then only registers and
// unregisters what changed.
//
// Calling order: init with the components the world's terrain type has, setSharedSource, loadNow
// at the entry point; each frame of the simulation step setCenter and update; each frame on the
// main thread before drawing applyResults; release before the terrain is dropped (and before the
// frame renderer whose processor holds its patches goes). A load starts at most every 0.25 s and
// never while the last one runs; while it runs, setCenter is ignored and applyResults finds
// nothing. The destructor waits for a running load, so a terrain dropped mid-load never leaves a
// load working on freed memory.
#include <atomic>
#include <cstdint>
#include <memory>

#include "VorlixCommon/Framework/Task.h"
#include "VorlixCommon/Framework/TaskManager.h"
#include "VorlixCommon/Terrain/TerrainGenerator.h"

namespace rend {
class RenderableProcessor;
}

namespace terrain {

class ITerrainGenerator;
class Terrain3Assets;
class Terrain3Clutter;
class Terrain3Surface;

class Terrain3 : public Task {
public:
    static constexpr float kLoadInterval = 0.25f;
    // The centre moves on an axis only when the new value is this far away.
    static constexpr std::int32_t kCenterHysteresis = 4;

    // Patches go to the processor; null means the current frame renderer's scene processor.
    explicit Terrain3(rend::RenderableProcessor* processor = nullptr);
    ~Terrain3() override;
    Terrain3(const Terrain3&) = delete;
    Terrain3& operator=(const Terrain3&) = delete;

    // The background load.
    void execute(float dt) override;

    // The clutter fills the table with its kinds (uuid -> index); the caller hands it to the
    // generator before the first load.
    virtual void init(bool withSurface, bool withAssets, bool withClutter, ClutterTable& clutterTable);
    void init(bool withSurface, bool withAssets, bool withClutter);
    // Waits for a running load, then drops the components (the generator stays).
    virtual void release();
    void setSharedSource(std::shared_ptr<ITerrainGenerator> generator);
    // One load and apply on the calling thread, for the first picture.
    virtual void loadNow(std::int32_t x, std::int32_t y);
    virtual void setCenter(std::int32_t x, std::int32_t y);
    virtual void update(float dt);
    // Applies a finished load's results; true when there were any.
    virtual bool applyResults(float dt);

    // v rounded to an odd number away from zero: 6 -> 7, 0 -> -1, -2 -> -3.
    static std::int32_t roundToOdd(std::int32_t value);
    // Shared by every client terrain of the process.
    static float& loadThrottleTimer();

    bool isLoading() const { return m_loadHandle.isStarted() && !m_loadHandle.isDone(); }
    bool resultsReady() const { return m_bResultsReady.load(); }
    std::int32_t centerX() const { return m_iCenterX; }
    std::int32_t centerY() const { return m_iCenterY; }
    const std::shared_ptr<Terrain3Surface>& surface() const { return m_surface; }
    const std::shared_ptr<Terrain3Assets>& assets() const { return m_assets; }
    const std::shared_ptr<Terrain3Clutter>& clutter() const { return m_clutter; }
    const std::shared_ptr<ITerrainGenerator>& generator() const { return m_generator; }
    // Loads started by update since construction.
    std::uint32_t loadsStarted() const { return m_uLoadsStarted; }

private:
    void load();
    void prepare();
    void applyComponents();
    void waitForLoad();

    std::shared_ptr<Terrain3Surface> m_surface;
    std::shared_ptr<Terrain3Assets> m_assets;
    std::shared_ptr<Terrain3Clutter> m_clutter;
    std::shared_ptr<ITerrainGenerator> m_generator;
    std::atomic<bool> m_bResultsReady{false};
    std::int32_t m_iCenterX = 0;
    std::int32_t m_iCenterY = 0;
    TaskHandle m_loadHandle;
    rend::RenderableProcessor* m_pProcessor = nullptr;
    std::uint32_t m_uLoadsStarted = 0;
};

}  // namespace terrain
