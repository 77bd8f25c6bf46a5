#pragma once
// A generator whose answers the test chooses, and a gate that holds its cell builds until the
// test lets them go.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "VorlixCommon/Terrain/TerrainGenerator.h"

namespace terraintest {

// Closed: every build that reaches it waits until open() is called.
class Gate {
public:
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Blocks until n builds wait at the gate.
    void awaitWaiting(int n)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_waiting >= n; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_waiting = 0;
};

class TestGenerator : public terrain::ITerrainGenerator {
public:
    using Height = std::function<float(std::int32_t x, std::int32_t y)>;
    explicit TestGenerator(Height height = [](std::int32_t, std::int32_t) { return 0.0f; }) : m_height(std::move(height)) {}

    void initialize() override {}
    void create(std::uint32_t, const terrain::CellBounds&) override {}
    void load() override {}
    void lock() override
    {
        if (m_locked.exchange(true)) overlapped = true;
    }
    void unlock() override { m_locked = false; }
    float getHeightAt(std::int32_t x, std::int32_t y, std::int32_t) override { return m_height(x, y); }
    terrain::PackedColor getColorAt(int, int, int) override { return 0xFFFFFFFFu; }
    void getMaterialAt(int, int, int, std::uint32_t& first, std::uint32_t& second) override { first = second = 0; }
    std::int8_t getClutterIdxAt(int, int) override { return -1; }
    // The material at a cell's corner is asked by that cell alone (heights are shared at borders).
    std::string getEffectMaterialAt(std::int32_t x, std::int32_t y) override
    {
        if (x == m_firstX && y == m_firstY) {
            if (gate) gate->wait();
            if (failing && failing->load()) throw std::runtime_error("tile data unreadable");
        }
        return material ? material(x, y) : std::string();
    }
    const std::vector<terrain::TerrainAssetInstance>& getAssetsForCell(std::int32_t cx, std::int32_t cy, std::int32_t) override
    {
        return assets[{cx, cy}];
    }
    const std::vector<terrain::TerrainResourceInstance>& getResourcesForCell(std::int32_t cx, std::int32_t cy) override
    {
        ++resourceQueries;
        return resources[{cx, cy}];
    }
    const std::vector<terrain::TerrainCreationInstance>& getCreationsForCell(std::int32_t cx, std::int32_t cy) override
    {
        ++creationQueries;
        return creations[{cx, cy}];
    }

    // Building cell (cx, cy) waits at the gate and throws while failing is set.
    void holdCell(std::int32_t cx, std::int32_t cy)
    {
        m_firstX = cx * 64;
        m_firstY = cy * 64;
    }

    std::function<std::string(std::int32_t, std::int32_t)> material;
    std::map<std::pair<int, int>, std::vector<terrain::TerrainAssetInstance>> assets;
    std::map<std::pair<int, int>, std::vector<terrain::TerrainResourceInstance>> resources;
    std::map<std::pair<int, int>, std::vector<terrain::TerrainCreationInstance>> creations;
    Gate* gate = nullptr;
    std::atomic<bool>* failing = nullptr;
    std::atomic<int> resourceQueries{0};
    std::atomic<int> creationQueries{0};
    std::atomic<bool> overlapped{false};

private:
    Height m_height;
    std::atomic<bool> m_locked{false};
    std::int32_t m_firstX = 1 << 30;
    std::int32_t m_firstY = 1 << 30;
};

}  // namespace terraintest
