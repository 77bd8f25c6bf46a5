/*
 * Runs the streaming cycle of surface, assets and clutter around a centre. update clears the
 * components' lists and starts a background load, execute fills them under the generator's lock,
 * and applyResults hands them to the components' apply step. m_bResultsReady passes the lists
 * between the threads: while it is set, update neither clears them nor starts another load.
 */
#include "VorlixCommon/Terrain/Client/Terrain3.h"

#include <cstdlib>
#include <exception>

#include "VorlixCommon/Framework/Console.h"
#include "VorlixCommon/Terrain/Client/Terrain3Assets.h"
#include "VorlixCommon/Terrain/Client/Terrain3Clutter.h"
#include "VorlixCommon/Terrain/Client/Terrain3Surface.h"
#include "VorlixCommon/Terrain/TerrainGenerator.h"

namespace terrain {

Terrain3::Terrain3(rend::RenderableProcessor* processor) : m_pProcessor(processor) {}

Terrain3::~Terrain3()
{
    waitForLoad();
    m_generator.reset();
    m_clutter.reset();
    m_assets.reset();
    m_surface.reset();
}

float& Terrain3::loadThrottleTimer()
{
    static float timer = 0.0f;
    return timer;
}

// Integer division truncates towards zero, so odd values of either sign map to themselves: 7 gives
// 2 * 3 + 1 = 7, and -3 gives 2 * -1 - 1 = -3.
std::int32_t Terrain3::roundToOdd(std::int32_t value)
{
    return value > 0 ? 2 * (value / 2) + 1 : 2 * (value / 2) - 1;
}

// The destructor calls this, and an exception leaving a destructor would end the process, so a
// failed load is only logged.
void Terrain3::waitForLoad()
{
    if (!m_loadHandle.isStarted())
        return;
    try {
        m_loadHandle.wait();
    } catch (const std::exception& e) {
        LOG_ERROR("Terrain load failed: ", e.what());
    }
}

void Terrain3::init(bool withSurface, bool withAssets, bool withClutter)
{
    ClutterTable unused;
    init(withSurface, withAssets, withClutter, unused);
}

void Terrain3::init(bool withSurface, bool withAssets, bool withClutter, ClutterTable& clutterTable)
{
    // A load finished before release may have left the flag set, and the new components have no
    // results to apply.
    m_bResultsReady.exchange(false);
    if (withSurface) {
        m_surface = std::make_shared<Terrain3Surface>(m_pProcessor);
        m_surface->init();
    }
    if (withAssets) {
        m_assets = std::make_shared<Terrain3Assets>(m_pProcessor);
        m_assets->init();
    }
    if (withClutter) {
        m_clutter = std::make_shared<Terrain3Clutter>(m_pProcessor);
        m_clutter->init(clutterTable);
    }
}

void Terrain3::release()
{
    waitForLoad();
    m_clutter.reset();
    m_assets.reset();
    m_surface.reset();
}

void Terrain3::setSharedSource(std::shared_ptr<ITerrainGenerator> generator)
{
    m_generator = std::move(generator);
    // The clutter keeps the generator itself, while the surface and the assets are given it with
    // each load.
    if (m_clutter)
        m_clutter->setGenerator(m_generator);
}

void Terrain3::load()
{
    const auto x = static_cast<float>(m_iCenterX);
    const auto y = static_cast<float>(m_iCenterY);
    if (m_surface)
        m_surface->update(m_generator, x, y);
    if (m_assets)
        m_assets->update(m_generator, x, y);
    if (m_clutter)
        m_clutter->update(x, y);
}

void Terrain3::prepare()
{
    if (m_surface)
        m_surface->prepare();
    if (m_assets)
        m_assets->prepare();
    if (m_clutter)
        m_clutter->clearLists();
}

void Terrain3::applyComponents()
{
    if (m_surface)
        m_surface->applyChanges();
    if (m_assets)
        m_assets->apply();
    if (m_clutter)
        m_clutter->apply();
}

void Terrain3::execute(float)
{
    // A load that throws keeps what it built up to there: the surface's lists match its maps
    // after every patch, so those results are applied like a whole load's.
    try {
        if (m_generator) {
            TerrainGeneratorLock lock(*m_generator);
            load();
        }
    } catch (const std::exception& e) {
        LOG_ERROR("Terrain load failed: ", e.what());
    }
    // Set after a failed load too; otherwise the next update would clear the partial lists
    // unapplied.
    m_bResultsReady.store(true);
}

// Does not wait for a background load, so none may be running.
void Terrain3::loadNow(std::int32_t x, std::int32_t y)
{
    setCenter(x, y);
    if (m_generator) {
        TerrainGeneratorLock lock(*m_generator);
        load();
    }
    applyComponents();
    // Clears the lists just applied, so that they are not applied a second time.
    prepare();
}

void Terrain3::setCenter(std::int32_t x, std::int32_t y)
{
    if (isLoading())
        return;
    const std::int32_t cx = roundToOdd(x);
    const std::int32_t cy = roundToOdd(y);
    // With the centre at 7, x = 9 differs by 2 and is ignored, while x = 10 rounds to 11, differs
    // by 4 and moves it.
    if (std::abs(cx - m_iCenterX) >= kCenterHysteresis)
        m_iCenterX = cx;
    if (std::abs(cy - m_iCenterY) >= kCenterHysteresis)
        m_iCenterY = cy;
}

void Terrain3::update(float dt)
{
    float& timer = loadThrottleTimer();
    if (!isLoading() && !m_bResultsReady.load()) {
        prepare();
        // A new density drops every cell at the next apply; the load after it builds them again.
        if (m_clutter && m_clutter->checkFoliageSetting())
            m_bResultsReady.exchange(true);
        // The flag is tested again because the density check above may just have set it. Time also
        // accumulates during a load, so after a long one the next can start without a further
        // wait.
        if (timer > kLoadInterval && !m_bResultsReady.load()) {
            ++m_uLoadsStarted;
            runTaskAsync(m_loadHandle, this, false);
            timer = 0.0f;
        }
    }
    timer += dt;
}

bool Terrain3::applyResults(float)
{
    if (!m_bResultsReady.load())
        return false;
    applyComponents();
    // Cleared only after the apply, so that update cannot empty the lists while they are being
    // read.
    return m_bResultsReady.exchange(false);
}

}  // namespace terrain
